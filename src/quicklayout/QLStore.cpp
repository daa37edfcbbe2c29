/*
 * Validates, loads and saves the layout document and answers lookups in it. QLValidDB is handed to
 * the store file as its check, so the document rules live in one place; it uses validRegion for
 * the regions and QLBinding for the hot keys. The constructor starts from the default document and
 * loads over it, and saveDB swaps the document in memory only after the file has been written. The
 * binding accessors convert without checking and count on a binding that has passed QLBinding.
 */
#include "quicklayout/QLStore.h"

#include "base/QLNumber.h"
#include "input/LYCarbonKeys.h"
#include "input/LYKeyNames.h"
#include "platform/HotKeys.h"
#include "platform/VirtualKeys.h"
#include "quicklayout/QLGeometry.h"
#include "quicklayout/QLPlan.h"
#include "quicklayout/QuickLayoutAction.h"

#include <QJsonArray>
#include <QSet>
#include <cmath>

namespace {

constexpr int kMaximumRegions = 300;
// Shift is left out on purpose: it may be added to a hot key but does not suffice alone.
constexpr quint32 kRequiredModifiers = LYCarbonControlKey | LYCarbonOptionKey | LYCarbonCommandKey;
constexpr quint32 kAllowedModifiers = kRequiredModifiers | LYCarbonShiftKey;

const QString kLoadWarning = QStringLiteral("自定义布局数据无法读取，原文件已保留；修复文件后重启再保存。");

bool nonEmpty(const QJsonValue &value) {
    return value.isString() && !value.toString().isEmpty();
}

// seen holds the ids of the regions already accepted, so the second of two regions with the same
// id is the one that fails.
bool validRegion(const QJsonValue &value, const QSet<QString> &seen) {
    if (!value.isObject())
        return false;
    const QJsonObject region = value.toObject();
    // A missing key yields an undefined value, which is not a string, so this also requires the
    // keys to exist. bundleID and title may be empty at this point.
    for (const char *key : {"id", "name", "scope", "bundleID", "title", "displayID", "placement"})
        if (!region.value(QLatin1String(key)).isString())
            return false;
    const QString scope = region.value("scope").toString();
    const QString placement = region.value("placement").toString();
    const QJsonValue scale = region.value("scale");
    // An empty bundleID is accepted for scope "active" but not for "application", which has to
    // name its application. scale may be a boolean or a number.
    return nonEmpty(region.value("id")) && nonEmpty(region.value("name")) &&
           !seen.contains(region.value("id").toString()) &&
           (scope == QLatin1String("active") ||
            (scope == QLatin1String("application") && nonEmpty(region.value("bundleID")))) &&
           (placement == QLatin1String("original") || placement == QLatin1String("current")) &&
           QLValidRect(region.value("rect")) && QLValidRect(region.value("screen")) &&
           (scale.isBool() || QLNumber(scale));
}

// The key's name where a binding has no caption.
QString keyName(quint32 keyCode) {
    switch (keyCode) {
    case LYKeyLeftArrow:
        return QStringLiteral("←");
    case LYKeyRightArrow:
        return QStringLiteral("→");
    case LYKeyDownArrow:
        return QStringLiteral("↓");
    case LYKeyUpArrow:
        return QStringLiteral("↑");
    case LYKeyReturn:
        return QStringLiteral("↩");
    case LYKeySpace:
        return QStringLiteral("空格");
    default:
        return QStringLiteral("键%1").arg(keyCode);
    }
}

} // namespace

bool QLBinding(const QJsonValue &value) {
    if (!value.isObject())
        return false;
    const QJsonValue keyCode = value.toObject().value("keyCode");
    const QJsonValue modifiers = value.toObject().value("modifiers");
    if (!QLNumber(keyCode) || !QLNumber(modifiers))
        return false;
    const double code = keyCode.toDouble();
    const double mask = modifiers.toDouble();
    // Fractions are refused, not rounded: 49.5 would otherwise turn into 49 in the accessors and
    // bind a different key from the one in the file.
    if (code < 0 || code > 126 || std::trunc(code) != code)
        return false;
    // The upper limit is the largest quint32, so the conversion below cannot overflow.
    if (mask < 0 || mask > 4294967295.0 || std::trunc(mask) != mask)
        return false;
    const quint32 bits = quint32(mask);
    // Control with Shift passes, Shift alone fails the first test, and any bit beyond the four
    // modifiers fails the second.
    return (bits & kRequiredModifiers) && !(bits & ~kAllowedModifiers);
}

quint32 QLBindingKeyCode(const QJsonObject &binding) {
    return quint32(binding.value("keyCode").toDouble());
}

quint32 QLBindingModifiers(const QJsonObject &binding) {
    return quint32(binding.value("modifiers").toDouble());
}

QString QLBindingText(const QJsonObject &binding) {
    // A caption that is not a string counts as none.
    const QJsonValue label = binding.value("label");
    // Without a caption, key code 0 shows as "键0", while the arrows, Return and Space have their
    // own signs.
    const QString key = label.isString() ? label.toString() : keyName(QLBindingKeyCode(binding));
    return LYShortcutName(LYEventFlagsForCarbonModifiers(QLBindingModifiers(binding)), key);
}

bool QLValidDB(const QJsonValue &value) {
    if (!value.isObject())
        return false;
    const QJsonObject document = value.toObject();
    const QJsonValue version = document.value("version");
    if (!QLNumber(version) || version.toDouble() != 1 || !document.value("bindings").isObject() ||
        !document.value("regions").isArray())
        return false;
    const QJsonArray regions = document.value("regions").toArray();
    if (regions.size() > kMaximumRegions)
        return false;
    // Regions are checked before bindings because a binding may be keyed by a region id, and the
    // set has to be complete by then. Deleting a region but leaving its binding therefore makes
    // the whole document invalid.
    QSet<QString> regionIDs;
    for (const QJsonValue &region : regions) {
        if (!validRegion(region, regionIDs))
            return false;
        regionIDs.insert(region.toObject().value("id").toString());
    }
    QSet<QString> combinations;
    const QJsonObject bindings = document.value("bindings").toObject();
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        if (!QLBinding(it.value()) || (!QLAction(it.key()) && !regionIDs.contains(it.key())))
            return false;
        const QJsonObject binding = it.value().toObject();
        // Key code 49 with mask 4096 becomes "49:4096". The caption is not part of it, so two
        // bindings that differ only in their label still count as the same combination.
        const QString combination =
            QStringLiteral("%1:%2").arg(QLBindingKeyCode(binding)).arg(QLBindingModifiers(binding));
        if (combinations.contains(combination))
            return false;
        combinations.insert(combination);
    }
    return true;
}

// The defaults are in place before load runs, so a missing file needs no branch of its own; only a
// blocked load sets the warning.
QLStore::QLStore(QString path)
    : file_(std::move(path), {.maxBytes = kMaximumBytes}, QLValidDB), db_(defaultDocument()) {
    if (file_.load(&db_) == LYStoreFile::Load::Blocked)
        loadWarning_ = kLoadWarning;
}

QJsonObject QLStore::defaultDocument() {
    return QJsonObject{{"version", 1}, {"bindings", QJsonObject()}, {"regions", QJsonArray()}};
}

bool QLStore::saveDB(const QJsonObject &document, LYError *error) {
    QString message;
    switch (file_.write(document, &message)) {
    case LYStoreFile::Write::Written:
        // The only assignment after loading; every other outcome returns with the old document
        // still in force.
        db_ = document;
        return true;
    case LYStoreFile::Write::Blocked:
        // A blocked write repeats the warning set at load, since that is why the file must not be
        // replaced.
        return QLFail(error, loadWarning_);
    case LYStoreFile::Write::Invalid:
        return QLFail(error, QStringLiteral("布局数据无效，未保存。"));
    case LYStoreFile::Write::Unreadable:
        return QLFail(error, message);
    case LYStoreFile::Write::NoFolder:
        // File system failures carry the Cocoa domain instead of the quick layout's, with separate
        // codes for NoFolder and Failed.
        return LYFail(error, QStringLiteral("NSCocoaErrorDomain"), 513, message);
    case LYStoreFile::Write::Failed:
        break;
    }
    return LYFail(error, QStringLiteral("NSCocoaErrorDomain"), 512, message);
}

QString QLStore::label(const QString &key) const {
    // Actions are looked up first, so a region that had an action's id would show the action's
    // title.
    if (const QuickLayoutAction *action = QLAction(key))
        return action->title;
    if (const std::optional<QJsonObject> found = region(key))
        return found->value("name").toString();
    return QStringLiteral("自定义布局");
}

std::optional<QJsonObject> QLStore::region(const QString &id) const {
    // The first match is enough because validation keeps region ids unique. The result is a copy,
    // so editing it does not change the store.
    for (const QJsonValue &value : db_.value("regions").toArray()) {
        const QJsonObject region = value.toObject();
        if (region.value("id").toString() == id)
            return region;
    }
    return std::nullopt;
}
