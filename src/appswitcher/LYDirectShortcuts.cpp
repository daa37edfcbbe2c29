/*
 * Turns application entries into system hot keys and runs the activation callback when one is
 * pressed. configureApplications sorts the entries into descriptors and validation errors, drops
 * registrations whose combination changed, and leaves registering to retryFailures, which a
 * repeating timer calls again while the handler or a hot key is missing. A press goes from
 * LYDirectEventHandler through receiveEvent, which drops repeats, to activate, which finds the
 * entry by its identity. Registrations are kept only while both enabled_ and available_ are true.
 */
#include "appswitcher/LYDirectShortcuts.h"

#include "base/Dispatch.h"
#include "base/QYIsolatedName.h"
#include "input/LYCarbonKeys.h"
#include "platform/Platform.h"

#include <QPointer>
#include <QStringList>

namespace {

constexpr double LYRetryInterval = 5.0;

} // namespace

LYDirectShortcuts::LYDirectShortcuts(Activation activation) : activation_(std::move(activation)) {}

// The installed handler holds a plain pointer to this object, so it has to be removed before the
// object goes.
LYDirectShortcuts::~LYDirectShortcuts() {
    removeRegistrations();
}

// Parses the list it is given and does not look at the registrations, so a combination counts as
// taken even while its hot key is not registered. Entries without a valid descriptor cannot
// conflict.
std::optional<QString> LYDirectShortcuts::conflictForKeyCode(quint32 keyCode, quint32 modifiers,
                                                             const QJsonArray &applications) {
    for (const QJsonValue &entry : applications) {
        const auto descriptor = LYDirectDescriptor(entry, nullptr);
        if (descriptor && descriptor->keyCode == keyCode && descriptor->modifiers == modifiers)
            return QStringLiteral(
                       "已分配给应用“%1”的直达快捷键。请先在“应用切换”中修改该组合，或将它改为“仅应用条”。")
                .arg(QYIsolatedName(entry.toObject().value("name").toString()));
    }
    return std::nullopt;
}

void LYDirectShortcuts::configureApplications(const QJsonArray &applications, bool enabled) {
    if (!LYIsMainThread()) {
        // Off the main thread the call is queued with copies of its arguments. The QPointer turns
        // it into nothing if this object is destroyed before it runs.
        LYMainAsync([self = QPointer(this), applications, enabled] {
            if (self)
                self->configureApplications(applications, enabled);
        });
        return;
    }
    // Collected in locals first: the old members are still needed below, to detect a change and to
    // find stale registrations.
    std::map<QString, QJsonObject> entries;
    std::map<QString, LYDirectShortcutDescriptor> descriptors;
    std::map<QString, QString> validationErrors;
    std::set<QString> signatures;
    qulonglong position = 0;
    for (const QJsonValue &element : applications) {
        // Counts skipped elements too, so each error key is unique: a bad third element gives
        // "invalid-3".
        ++position;
        // An object without modifiers has no direct shortcut, which is no error. An element that
        // is not an object goes on and is reported.
        if (element.isObject() && !element.toObject().contains("shortcutModifiers"))
            continue;
        QString reason;
        auto descriptor = LYDirectDescriptor(element, &reason);
        if (descriptor) {
            if (const auto reserved =
                    LYReservedCommandForKeyCode(descriptor->keyCode, descriptor->modifiers)) {
                reason = QStringLiteral("%1 是保留的窗口与应用操作，请增加其他修饰键").arg(*reserved);
                // Without its descriptor, a reserved combination takes the same error path as an
                // invalid entry.
                descriptor.reset();
            }
        }
        const QString name = LYDirectAppName(element);
        if (!descriptor) {
            validationErrors[QStringLiteral("invalid-%1").arg(position)] =
                QStringLiteral("%1：%2").arg(name, reason.isEmpty() ? QStringLiteral("快捷键无效") : reason);
            continue;
        }
        // The first entry wins. If two applications both have the signature "18:2048", the second
        // is reported and never registered.
        if (descriptors.count(descriptor->bundleID) || signatures.count(descriptor->signature)) {
            validationErrors[QStringLiteral("%1-duplicate-%2")
                                 .arg(descriptor->bundleID, QString::number(position))] =
                QStringLiteral("%1：快捷键或应用重复").arg(name);
            continue;
        }
        signatures.insert(descriptor->signature);
        entries[descriptor->bundleID] = element.toObject();
        descriptors[descriptor->bundleID] = *descriptor;
    }

    // An unchanged configuration leaves the live hot keys alone and does not register them again.
    if (enabled_ == enabled && entries == entries_ && descriptors == descriptors_ &&
        validationErrors == validationErrors_) {
        refreshSummary();
        return;
    }
    QStringList stale;
    for (const auto &[bundleID, reference] : references_) {
        const auto found = descriptors.find(bundleID);
        // descriptors_ still holds the old configuration here, with a descriptor for each
        // reference. An application whose entry changed but whose signature did not keeps its hot
        // key.
        if (found == descriptors.end() || found->second.signature != descriptors_.at(bundleID).signature)
            stale << bundleID;
    }
    // Done after the loop, because unregistering erases from references_. All stale combinations
    // are free before new ones are registered, so two applications can swap theirs.
    for (const QString &bundleID : stale)
        unregisterApplication(bundleID);

    entries_ = std::move(entries);
    descriptors_ = std::move(descriptors);
    validationErrors_ = std::move(validationErrors);
    enabled_ = enabled;
    std::erase_if(registrationErrors_,
                  [this](const auto &error) { return !descriptors_.count(error.first); });

    if (enabled_ && available_)
        retryFailures();
    else
        removeRegistrations();
    refreshSummary();
}

void LYDirectShortcuts::setAvailable(bool available) {
    if (!LYIsMainThread()) {
        LYMainAsync([self = QPointer(this), available] {
            if (self)
                self->setAvailable(available);
        });
        return;
    }
    if (available == available_)
        return;
    available_ = available;
    if (!available_)
        removeRegistrations();
    else if (enabled_)
        retryFailures();
    refreshSummary();
}

void LYDirectShortcuts::rebuildRegistrations() {
    if (!LYIsMainThread()) {
        LYMainAsync([self = QPointer(this)] {
            if (self)
                self->rebuildRegistrations();
        });
        return;
    }
    // With references_ emptied, retryFailures registers every descriptor again, under new
    // identities.
    removeRegistrations();
    if (enabled_ && available_)
        retryFailures();
    refreshSummary();
}

void LYDirectShortcuts::stop() {
    if (!LYIsMainThread()) {
        LYMainAsync([self = QPointer(this)] {
            if (self)
                self->stop();
        });
        return;
    }
    // With both flags cleared, registering again takes configureApplications with enabled true as
    // well as setAvailable(true).
    enabled_ = false;
    available_ = false;
    removeRegistrations();
    refreshSummary();
}

LYOSStatus LYDirectShortcuts::receiveEvent(const LYHotKeyEvent &event) {
    if (event.eventClass != LYKeyboardEventClass ||
        (event.kind != LYHotKeyPressedKind && event.kind != LYHotKeyReleasedKind))
        return LYEventNotHandledErr;
    if (!event.hotKeyID || event.hotKeyID->signature != Signature)
        return LYEventNotHandledErr;
    const quint32 identity = event.hotKeyID->id;
    // Unregistering removes the identity from the map, so a late event for a dropped hot key is
    // not handled here.
    if (!applicationsByIdentity_.count(identity))
        return LYEventNotHandledErr;
    if (event.kind == LYHotKeyReleasedKind) {
        pressed_.erase(identity);
        return LYNoErr;
    }
    // A repeat of a held key; a press while paused is recorded too, so its
    // repeats stay dropped until the release.
    if (!pressed_.insert(identity).second)
        return LYNoErr;
    // Only the identity is queued, not the entry, so activate uses the entry configured when it
    // runs.
    if (enabled_ && available_) {
        if (LYIsMainThread())
            activate(identity);
        else
            LYMainAsync([self = QPointer(this), identity] {
                if (self)
                    self->activate(identity);
            });
    }
    return LYNoErr;
}

void LYDirectShortcuts::activate(quint32 identity) {
    // Checked again, since a queued press may arrive after the shortcuts were paused or turned
    // off.
    if (!enabled_ || !available_)
        return;
    const auto application = applicationsByIdentity_.find(identity);
    if (application == applicationsByIdentity_.end())
        return;
    const auto entry = entries_.find(application->second);
    if (entry == entries_.end() || !activation_)
        return;
    activation_(entry->second);
}

void LYDirectShortcuts::unregisterApplication(const QString &bundleID) {
    if (const auto reference = references_.find(bundleID); reference != references_.end()) {
        LYPlatform().hotKeys().unregisterHotKey(reference->second);
        references_.erase(reference);
    }
    if (const auto identity = identities_.find(bundleID); identity != identities_.end()) {
        applicationsByIdentity_.erase(identity->second);
        // Once the identity is gone receiveEvent ignores its release, so a held key has to be
        // forgotten here.
        pressed_.erase(identity->second);
        identities_.erase(identity);
    }
    registeredCount_ = quint32(references_.size());
}

void LYDirectShortcuts::removeRegistrations() {
    if (retryTimer_) {
        retryTimer_->invalidate();
        retryTimer_.reset();
    }
    // Each pass erases the first reference, so the loop ends when none is left.
    while (!references_.empty()) {
        const QString bundleID = references_.begin()->first; // a copy: the key dies with its entry
        unregisterApplication(bundleID);
    }
    registrationErrors_.clear();
    pressed_.clear();
    identities_.clear();
    applicationsByIdentity_.clear();
    registeredCount_ = 0;
    handlerError_.clear();
    if (eventHandler_) {
        LYPlatform().hotKeys().removeHandler(eventHandler_);
        eventHandler_ = 0;
    }
}

bool LYDirectShortcuts::installHandler() {
    HotKeys::HandlerRef reference = 0;
    const LYOSStatus status = LYPlatform().hotKeys().installHandler(
        LYHotKeyTarget::Application,
        {{LYKeyboardEventClass, LYHotKeyPressedKind}, {LYKeyboardEventClass, LYHotKeyReleasedKind}},
        [this](const LYHotKeyEvent &event) { return LYDirectEventHandler(event, this); }, &reference);
    // A null reference counts as failure even with a good status. The text set here also keeps the
    // retry timer wanted.
    if (status != LYNoErr || reference == 0) {
        handlerError_ = QStringLiteral("无法建立直达快捷键处理（%1）").arg(status);
        return false;
    }
    eventHandler_ = reference;
    handlerError_.clear();
    return true;
}

void LYDirectShortcuts::retryFailures() {
    if (!enabled_ || !available_)
        return;
    // The handler comes before the hot keys, so that no key is registered without a receiver. With
    // no descriptors none is installed.
    if (!eventHandler_ && !descriptors_.empty() && !installHandler()) {
        ensureRetryTimer();
        refreshSummary();
        return;
    }
    // Only missing ones are tried: with five descriptors and three references, two are registered
    // and the working ones stay untouched.
    for (const auto &[bundleID, descriptor] : descriptors_)
        if (!references_.count(bundleID))
            registerApplication(descriptor);
    registeredCount_ = quint32(references_.size());
    ensureRetryTimer();
    refreshSummary();
}

void LYDirectShortcuts::registerApplication(const LYDirectShortcutDescriptor &descriptor) {
    quint32 identity = nextIdentity_++;
    // Identity 0 is never used; when the counter gives 0, the next number is taken.
    if (identity == 0)
        identity = nextIdentity_++;
    HotKeys::HotKeyRef reference = 0;
    const LYOSStatus status =
        LYPlatform().hotKeys().registerHotKey(descriptor.keyCode, descriptor.modifiers, {Signature, identity},
                                              LYHotKeyTarget::Application, 0, &reference);
    if (status != LYNoErr || reference == 0) {
        // Each failed retry overwrites this text with the latest status, and a success erases it.
        // The entry is there because configureApplications fills entries_ and descriptors_ with
        // the same keys.
        registrationErrors_[descriptor.bundleID] =
            QStringLiteral("%1：组合可能被 Manico 或其它应用占用（%2）")
                .arg(LYDirectAppName(entries_.at(descriptor.bundleID)), QString::number(status));
        return;
    }
    references_[descriptor.bundleID] = reference;
    identities_[descriptor.bundleID] = identity;
    applicationsByIdentity_[identity] = descriptor.bundleID;
    registrationErrors_.erase(descriptor.bundleID);
}

void LYDirectShortcuts::ensureRetryTimer() {
    // Four references for five descriptors keep the timer going; the fifth success ends it.
    const bool wanted =
        enabled_ && available_ && (!handlerError_.isEmpty() || references_.size() < descriptors_.size());
    if (!wanted) {
        if (retryTimer_)
            retryTimer_->invalidate();
        retryTimer_.reset();
        return;
    }
    // A running timer is kept, so repeated failures neither restart it nor add a second one.
    if (!retryTimer_)
        retryTimer_ = LYTimer::scheduled(LYRetryInterval, true, [self = QPointer(this)] {
            if (self)
                self->retryFailures();
        });
}

// The first state that applies decides the text, so being turned off or paused hides the errors of
// single applications. With three registered, one invalid entry and one failed registration, it
// reports 3 enabled and 2 not.
void LYDirectShortcuts::refreshSummary() {
    registeredCount_ = quint32(references_.size());
    if (!enabled_) {
        statusSummary_ = QStringLiteral("应用直达快捷键已关闭");
        return;
    }
    if (descriptors_.empty() && validationErrors_.empty()) {
        statusSummary_ = QStringLiteral("尚未设置应用直达快捷键");
        return;
    }
    if (!available_) {
        statusSummary_ = QStringLiteral("会话不可用，应用直达快捷键已暂停");
        return;
    }
    if (!handlerError_.isEmpty()) {
        statusSummary_ = handlerError_;
        return;
    }
    QStringList texts;
    for (const auto &[key, text] : validationErrors_)
        texts << text;
    for (const auto &[bundleID, text] : registrationErrors_)
        texts << text;
    if (!texts.isEmpty())
        statusSummary_ = QStringLiteral("已启用 %1 个直达快捷键；%2 项未启用。%3")
                             .arg(registeredCount_)
                             .arg(texts.size())
                             .arg(texts.join(QStringLiteral("；")));
    else
        statusSummary_ = QStringLiteral("已启用 %1 个应用直达快捷键").arg(registeredCount_);
}

// userData must be the LYDirectShortcuts that installHandler passed as this; the cast does not
// check it.
LYOSStatus LYDirectEventHandler(const LYHotKeyEvent &event, void *userData) {
    return static_cast<LYDirectShortcuts *>(userData)->receiveEvent(event);
}
