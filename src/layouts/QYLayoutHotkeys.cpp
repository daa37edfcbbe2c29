/*
 * Registers global hot keys for the layout actions and runs the settings page where the user
 * assigns them. The constructor installs one event handler, then registers what the settings hold;
 * a press arrives as a numbered id, is mapped to an action name and reaches the controller's
 * onAction later through LYMainAsync. Applying a combination keeps a fixed order: check for
 * conflicts, register, save, and only then drop the old registration, so a failure on the way
 * leaves the former hot key working. The engine's settings say what is saved and hotkeyRefs_ what
 * is registered; the two can differ.
 */
#include "layouts/QYLayoutHotkeys.h"

#include "base/Dispatch.h"
#include "base/QLNumber.h"
#include "input/LYCarbonKeys.h"
#include "input/LYKeyNames.h"
#include "layouts/QYEngine.h"
#include "layouts/QYSettingsController.h"
#include "platform/Platform.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYSurface.h"
#include "ui/QYText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// The Carbon masks of the check boxes of a row, in their order.
constexpr std::array<quint32, 4> kModifiers{LYCarbonControlKey, LYCarbonOptionKey, LYCarbonCommandKey,
                                            LYCarbonShiftKey};
// Wide enough for "⌃ Super" at the page's font.
constexpr double kModifierSpacing = 86;
// Bits outside this mask in a stored entry make reloadHotkeys refuse it, since no check box could
// show them.
constexpr quint32 kModifierMask =
    LYCarbonControlKey | LYCarbonOptionKey | LYCarbonCommandKey | LYCarbonShiftKey;
// Letters and digits have codes below this; they need a modifier so that
// typing is never taken over.
constexpr quint32 kFirstFunctionKeyCode = 51;

// A stored number as an unsigned 32-bit value; nullopt outside that range.
std::optional<quint32> unsigned32(const QJsonValue &value) {
    const double number = value.toDouble();
    if (number < 0 || number > 4294967295.0)
        return std::nullopt;
    return quint32(std::trunc(number));
}

// A code that is not among the choices could not be shown in the pop-up, so a stored one is
// refused as well.
bool offered(quint32 keyCode) {
    const auto &choices = QYLayoutHotkeys::keyChoices();
    return std::any_of(choices.begin(), choices.end(),
                       [&](const QYKeyChoice &c) { return c.code == keyCode; });
}

// The fallback keeps an alert from ending in nothing after its colon.
QString errorText(const LYError &error) {
    return error.description.isEmpty() ? QStringLiteral("未知错误") : error.description;
}

} // namespace

// The order is a contract: the position is the row's tag and the index into rowLabels(), and one
// more than it is the hot key's id. The names are also the keys under "hotkeys" in the settings,
// so renaming one orphans what users saved.
const std::array<QString, 3> &QYLayoutHotkeys::actionNames() {
    static const std::array<QString, 3> names{QStringLiteral("restoreAll"), QStringLiteral("storeAll"),
                                              QStringLiteral("menu")};
    return names;
}

// Same order as actionNames(); both are read with one index.
const std::array<QString, 3> &QYLayoutHotkeys::rowLabels() {
    static const std::array<QString, 3> labels{
        QStringLiteral("恢复全部窗口"), QStringLiteral("保存全部应用布局"), QStringLiteral("显示菜单")};
    return labels;
}

const QList<QYKeyChoice> &QYLayoutHotkeys::keyChoices() {
    // Built once, on first use. The codes follow no alphabetical order, so each table is paired
    // with its names by position: letters[1] is 11 and goes with "B", digits[0] is 29 and goes
    // with "0", functions[0] is 122 and goes with "F1".
    static const QList<QYKeyChoice> choices = [] {
        // Virtual key codes of the ANSI keyboard.
        const quint32 letters[] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                   45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
        const quint32 digits[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        const quint32 functions[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
        QList<QYKeyChoice> list;
        for (int i = 0; i < 26; ++i)
            list.append({letters[i], QString(QChar(u'A' + i))});
        for (int i = 0; i < 10; ++i)
            list.append({digits[i], QString::number(i)});
        for (int i = 0; i < 12; ++i)
            list.append({functions[i], QStringLiteral("F%1").arg(i + 1)});
        return list;
    }();
    return choices;
}

QYLayoutHotkeys::QYLayoutHotkeys(QYSettingsController &controller, QYEngine &engine)
    : controller_(controller), engine_(engine) {
    HotKeys::HandlerRef ref = 0;
    // The handler holds a guarded pointer, so an event that comes after this object is gone is
    // answered as not handled instead of reaching freed memory.
    QPointer<QYLayoutHotkeys> self(this);
    const LYOSStatus status = LYPlatform().hotKeys().installHandler(
        LYHotKeyTarget::Application, {{LYKeyboardEventClass, LYHotKeyPressedKind}},
        [self](const LYHotKeyEvent &event) { return self ? self->handle(event) : LYEventNotHandledErr; },
        &ref);
    // A zero reference counts as failure even with a success status. eventHandler_ then stays
    // empty, reloadHotkeys reports it, and registerAction turns down every request.
    if (status == LYNoErr && ref)
        eventHandler_ = ref;
    reloadHotkeys();
}

QYLayoutHotkeys::~QYLayoutHotkeys() {
    HotKeys &hotKeys = LYPlatform().hotKeys();
    // The hot keys go before the handler, so none stays registered without its receiver.
    for (const auto &[action, ref] : hotkeyRefs_)
        hotKeys.unregisterHotKey(ref);
    if (eventHandler_)
        hotKeys.removeHandler(*eventHandler_);
}

LYOSStatus QYLayoutHotkeys::handle(const LYHotKeyEvent &event) {
    // Other owners share the application target: their presses pass on.
    if (!event.hotKeyID || event.hotKeyID->signature != Signature)
        return LYEventNotHandledErr;
    // Ids start at 1, as registerAction numbers them: 3 is actionNames()[2], "menu", while 0 and 4
    // belong to no action.
    const quint32 id = event.hotKeyID->id;
    if (id < 1 || id > actionNames().size())
        return LYEventNotHandledErr;
    // The action never runs inside the event dispatch.
    QPointer<QYLayoutHotkeys> self(this);
    // The block runs later, so it carries its own copy of the name and checks that the object
    // still exists.
    LYMainAsync([self, action = actionNames()[id - 1]] {
        if (self && self->controller_.onAction)
            self->controller_.onAction(action);
    });
    return LYNoErr;
}

// Callers must check both the status and *result: zero means that nothing was registered. Nothing
// is recorded in hotkeyRefs_ here; the caller owns the new reference and has to store or
// unregister it.
LYOSStatus QYLayoutHotkeys::registerAction(const QString &action, quint32 keyCode, quint32 modifiers,
                                           HotKeys::HotKeyRef *result) {
    *result = 0;
    if (!eventHandler_)
        return LYEventInternalErr;
    const auto &names = actionNames();
    const auto found = std::find(names.begin(), names.end(), action);
    if (found == names.end())
        return LYParamErr;
    // "storeAll" is at index 1 and gets id 2; handle() subtracts the one again.
    const LYHotKeyID identity{Signature, quint32(found - names.begin()) + 1};
    return LYPlatform().hotKeys().registerHotKey(keyCode, modifiers, identity, LYHotKeyTarget::Application, 0,
                                                 result);
}

// Returns a copy, empty when the entry is missing or not an object. A change takes effect only
// when the copy is inserted into the settings again.
QJsonObject QYLayoutHotkeys::hotkeys() const {
    return engine_.settings().value(QStringLiteral("hotkeys")).toObject();
}

// Separates two kinds of bad data. An entry of the wrong shape gives nullopt and counts as no
// combination; numbers outside the 32-bit range give a combination that is present but can never
// be enabled, so the row shows it as not in effect.
std::optional<QYLayoutHotkeys::Combination> QYLayoutHotkeys::savedCombination(const QJsonObject &hotkeys,
                                                                              const QString &action) const {
    const QJsonValue entry = hotkeys.value(action);
    const QJsonValue keyCode = entry.toObject().value(QStringLiteral("keyCode"));
    const QJsonValue modifiers = entry.toObject().value(QStringLiteral("modifiers"));
    if (!entry.isObject() || !QLNumber(keyCode) || !QLNumber(modifiers))
        return std::nullopt;
    const std::optional<quint32> code = unsigned32(keyCode);
    const std::optional<quint32> mask = unsigned32(modifiers);
    // Out of 32-bit range: never an offered combination, and never equal to one.
    return Combination{code.value_or(quint32(-1)), mask.value_or(quint32(-1))};
}

// Does nothing for an action without a registration, which is the normal case when a first
// combination is applied.
void QYLayoutHotkeys::unregister(const QString &action) {
    const auto found = hotkeyRefs_.find(action);
    if (found == hotkeyRefs_.end())
        return;
    LYPlatform().hotKeys().unregisterHotKey(found->second);
    hotkeyRefs_.erase(found);
}

// Brings the registrations in line with the settings. One bad entry does not stop the others: its
// reason is collected and the loop goes on, and the saved entry is left as it is.
void QYLayoutHotkeys::reloadHotkeys() {
    // Everything is dropped before the settings are read, so an action that was changed or removed
    // there does not keep its earlier hot key.
    for (const auto &[action, ref] : hotkeyRefs_)
        LYPlatform().hotKeys().unregisterHotKey(ref);
    hotkeyRefs_.clear();

    QStringList reasons;
    if (!eventHandler_)
        reasons.append(QStringLiteral("全局快捷键事件处理器不可用。"));
    const QJsonObject saved = hotkeys();
    for (int index = 0; index < int(actionNames().size()); ++index) {
        const QString &action = actionNames()[index];
        const QString &name = rowLabels()[index];
        // Having no entry is the ordinary unset state and gives no message, unlike an entry that
        // cannot be read.
        if (!saved.contains(action))
            continue;
        const std::optional<Combination> combination = savedCombination(saved, action);
        if (!combination) {
            reasons.append(QStringLiteral("%1：保存的快捷键数据无效。").arg(name));
            continue;
        }
        const auto [keyCode, modifiers] = *combination;
        // Key code 0 ("A") with no modifiers is refused here, while 122 ("F1") with none passes.
        // The settings can come from an imported file, so the page's own checks are repeated.
        if (!offered(keyCode) || (modifiers & ~kModifierMask) ||
            (keyCode < kFirstFunctionKeyCode && modifiers == 0)) {
            reasons.append(QStringLiteral("%1：快捷键取值不受支持。").arg(name));
            continue;
        }
        if (const auto reserved = LYReservedCommandForKeyCode(keyCode, modifiers)) {
            reasons.append(QStringLiteral("%1：%2 为保留操作，未启用此组合。").arg(name, *reserved));
            continue;
        }
        HotKeys::HotKeyRef ref = 0;
        const LYOSStatus status = registerAction(action, keyCode, modifiers, &ref);
        if (status == LYNoErr && ref)
            hotkeyRefs_[action] = ref;
        else
            reasons.append(QStringLiteral("%1：注册失败（系统错误 %2），可能被其他应用或系统占用。")
                               .arg(name)
                               .arg(status));
    }
    // Kept as text because the constructor gets here before the page exists; buildPage shows it
    // later.
    registrationErrors_ = reasons.join(u'\n');
    if (hotkeyStatus_)
        hotkeyStatus_->setText(registrationErrors_.isEmpty()
                                   ? QStringLiteral("默认不设置快捷键。只有点击“应用”并成功注册后才会保存。")
                                   : registrationErrors_);
    syncHotkeyRows();
    turnStatusItemOn();
}

void QYLayoutHotkeys::turnStatusItemOn() {
    if (QCheckBox *box = controller_.checkbox(QStringLiteral("showStatusItem")))
        box->setChecked(true);
}

// Sets the controls to what is saved, which discards a choice the user has not applied.
void QYLayoutHotkeys::syncHotkeyRows() {
    const QJsonObject saved = hotkeys();
    for (int index = 0; index < int(hotkeyRows_.size()); ++index) {
        const Row &row = hotkeyRows_[index];
        if (!row.key)
            continue;
        const QString &action = actionNames()[index];
        const std::optional<Combination> combination = savedCombination(saved, action);
        // Back to the placeholder first, so that a saved code missing from the list does not leave
        // the previous key showing.
        row.key->setCurrentIndex(0);
        if (combination) {
            const int item = row.key->findData(combination->keyCode);
            if (item >= 0)
                row.key->setCurrentIndex(item);
        }
        for (size_t m = 0; m < kModifiers.size(); ++m)
            row.modifiers[m]->setChecked(combination && (combination->modifiers & kModifiers[m]));
        // Being registered decides first; a saved combination that is not registered reads as not
        // in effect, so the user can tell it from an unset one.
        row.state->setText(isActive(action) ? QStringLiteral("已启用")
                           : combination    ? QStringLiteral("未生效")
                                            : QStringLiteral("未设置"));
    }
}

// Gives the reason to show the user, or nullopt when the combination may be tried. Only the
// registration itself can tell whether another application holds it.
std::optional<QString> QYLayoutHotkeys::refusal(int index, Combination combination) const {
    std::optional<QString> reason;
    if (const auto reserved = LYReservedCommandForKeyCode(combination.keyCode, combination.modifiers))
        reason = QStringLiteral("%1 是保留操作。请选择其他按键或增加修饰键。").arg(*reserved);
    else if (controller_.shortcutConflict)
        reason = controller_.shortcutConflict(combination.keyCode, combination.modifiers);
    // Another layout action is named even when another feature also claims it.
    const QJsonObject saved = hotkeys();
    // The row's own saved combination is skipped, so applying it again is no conflict. The
    // comparison is with saved entries, so one that failed to register still keeps its combination
    // reserved.
    for (int other = 0; other < int(actionNames().size()); ++other) {
        if (other != index && savedCombination(saved, actionNames()[other]) == combination)
            reason = QStringLiteral("此组合已分配给“%1”。").arg(rowLabels()[other]);
    }
    return reason;
}

// The caller edits the settings in place and passes the copy it took before. engine_.save leaves
// memory alone on failure, so the edit is undone here; otherwise a later save would write it after
// all.
bool QYLayoutHotkeys::save(const QJsonObject &previous, LYError *error) {
    if (engine_.save(error))
        return true;
    engine_.settings() = previous;
    return false;
}

void QYLayoutHotkeys::applyHotkey(int tag) {
    if (tag < 0 || tag >= int(hotkeyRows_.size()) || !hotkeyRows_[tag].key)
        return;
    const Row &row = hotkeyRows_[tag];
    const QString &action = actionNames()[tag];
    // Validity is tested, not the value: the placeholder carries no data, whereas "A" carries the
    // code 0.
    const QVariant key = row.key->currentData();
    if (!key.isValid()) {
        controller_.alert(QStringLiteral("请先选择一个按键；如需取消快捷键，请点击“清除”。"));
        return;
    }
    Combination combination{key.toUInt(), 0};
    for (size_t m = 0; m < kModifiers.size(); ++m)
        if (row.modifiers[m]->isChecked())
            combination.modifiers |= kModifiers[m];
    if (combination.keyCode < kFirstFunctionKeyCode && combination.modifiers == 0) {
        controller_.alert(QStringLiteral("字母和数字快捷键至少需要一个修饰键，避免影响正常输入。"));
        return;
    }
    // Taken before any edit, as the state that save() goes back to.
    const QJsonObject previous = engine_.settings();
    // An active, unchanged combination needs no work. An unchanged one that is not active goes on,
    // so applying it again retries a registration that failed earlier.
    if (isActive(action) && savedCombination(hotkeys(), action) == combination)
        return;
    if (const std::optional<QString> reason = refusal(tag, combination)) {
        controller_.alert(QStringLiteral("快捷键未修改：%1\n原快捷键继续保留。").arg(*reason));
        syncHotkeyRows();
        return;
    }
    // Registered while the old hot key is still live and before anything is saved, so a
    // combination the system refuses never reaches the file. Both carry the same id and trigger
    // the same action until the old one is dropped.
    HotKeys::HotKeyRef ref = 0;
    const LYOSStatus status = registerAction(action, combination.keyCode, combination.modifiers, &ref);
    if (status != LYNoErr || !ref) {
        controller_.alert(
            QStringLiteral("快捷键注册失败（系统错误 "
                           "%1）。可能已被系统或其他应用占用；此组合没有保存，原快捷键继续保留。")
                .arg(status));
        syncHotkeyRows();
        return;
    }
    QJsonObject updated = hotkeys();
    // Stored as signed 64-bit because QJsonValue has no unsigned constructor; this holds every
    // 32-bit value.
    updated.insert(action, QJsonObject{{QStringLiteral("keyCode"), qint64(combination.keyCode)},
                                       {QStringLiteral("modifiers"), qint64(combination.modifiers)}});
    engine_.settings().insert(QStringLiteral("hotkeys"), updated);
    LYError error;
    if (!save(previous, &error)) {
        // The earlier hot key stays registered and saved; only the new one goes.
        LYPlatform().hotKeys().unregisterHotKey(ref);
        controller_.alert(QStringLiteral("快捷键未保存：%1").arg(errorText(error)));
        return;
    }
    // The old registration has to go before the new reference is stored: unregister looks it up by
    // action and would otherwise remove the new one.
    unregister(action);
    hotkeyRefs_[action] = ref;
    if (controller_.onChange)
        controller_.onChange();
    row.state->setText(QStringLiteral("已启用"));
    if (hotkeyStatus_)
        hotkeyStatus_->setText(
            QStringLiteral("快捷键已保存并启用。系统功能键可能还受键盘设置或 Fn 键影响。"));
}

// The hot key is released only after the settings are written, so a failed save leaves it both
// saved and working. Clearing an action that has none is harmless.
void QYLayoutHotkeys::clearHotkey(int tag) {
    if (tag < 0 || tag >= int(actionNames().size()))
        return;
    const QString &action = actionNames()[tag];
    const QJsonObject previous = engine_.settings();
    QJsonObject updated = hotkeys();
    updated.remove(action);
    engine_.settings().insert(QStringLiteral("hotkeys"), updated);
    // Without its hot key the menu is reached through the status item only.
    if (action == QStringLiteral("menu"))
        engine_.settings().insert(QStringLiteral("showStatusItem"), true);
    LYError error;
    if (!save(previous, &error)) {
        controller_.alert(QStringLiteral("快捷键未清除：%1").arg(errorText(error)));
        return;
    }
    unregister(action);
    if (controller_.onChange)
        controller_.onChange();
    syncHotkeyRows();
    turnStatusItemOn();
}

// ---- the page

void QYLayoutHotkeys::buildPage(QWidget *page) {
    // Frames are given with y up from the parent's bottom edge.
    const auto place = [](QWidget *view, QWidget *parent, double x, double y, double width, double height) {
        // Turns the bottom-based y into Qt's top-based one: in a card 96 high, a control at y 16
        // with height 30 gets its top at 96 - 16 - 30 = 50.
        QYPlace(view, parent, x, parent->height() - y - height, width, height);
    };
    for (int index = 0; index < int(hotkeyRows_.size()); ++index) {
        const QString &label = rowLabels()[index];
        // The card is placed before its contents, because their positions are computed from its
        // height. Cards step down by 114, to y 382, 268 and 154, which leaves 18 between them.
        auto *card = new QYSurface;
        place(card, page, 28, 382 - 114 * index, 704, 96);
        place(QYText(label, std::nullopt, 13, QFont::Medium), card, 18, 57, 480, 22);

        Row &row = hotkeyRows_[index];
        row.key = new QComboBox;
        row.key->setFont(QYSystemFont(13));
        // Must stay the first item and without data: syncHotkeyRows falls back to index 0, and
        // applyHotkey reads missing data as no key chosen.
        row.key->addItem(QStringLiteral("按键"));
        for (const QYKeyChoice &choice : keyChoices())
            row.key->addItem(choice.name, choice.code);
        row.key->setAccessibleName(label + QStringLiteral("的按键"));
        place(row.key, card, 18, 16, 88, 30);
        for (size_t m = 0; m < kModifiers.size(); ++m) {
            // Named by the key that gives it here; the title does not fit beside the others.
            const quint64 flag = LYEventFlagsForCarbonModifiers(kModifiers[m]);
            auto *box = new QCheckBox(LYModifierKeyTitle(flag));
            box->setToolTip(LYModifierTitle(flag));
            box->setAccessibleName(QStringLiteral("%1 的 %2 修饰键").arg(label, LYModifierTitle(flag)));
            // The boxes start at 126, 212, 298 and 384, each 80 wide, so the last ends at 464,
            // clear of the button at 502.
            place(box, card, 126 + kModifierSpacing * double(m), 19, kModifierSpacing - 6, 26);
            row.modifiers[m] = box;
        }
        auto *apply = new QPushButton(QStringLiteral("应用"));
        // The index is captured by value, since the loop variable is gone when the button is
        // clicked. Passing this as context ends the connection with the object.
        connect(apply, &QPushButton::clicked, this, [this, index] { applyHotkey(index); });
        place(apply, card, 502, 15, 78, 32);
        auto *clear = new QPushButton(QStringLiteral("清除"));
        connect(clear, &QPushButton::clicked, this, [this, index] { clearHotkey(index); });
        place(clear, card, 592, 15, 90, 32);
        row.state = QYText(QString(), QYColorRole::SecondaryLabel, 11, QFont::Normal);
        row.state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(row.state, card, 580, 57, 100, 20);
    }
    // Shows the problems found by a reload that ran before the page was built; later reloads write
    // to this label directly.
    hotkeyStatus_ = QYText(
        registrationErrors_.isEmpty()
            ? QStringLiteral("未设置的快捷键不会生效。若组合已被系统或其他应用占用，会保留原来的设置。")
            : registrationErrors_,
        QYColorRole::SecondaryLabel, 11, QFont::Normal);
    hotkeyStatus_->setWordWrap(true);
    place(hotkeyStatus_, page, 30, 31, 696, 82);
}

// Null until buildPage has made the row; the other methods test this pointer to see whether the
// page exists.
QComboBox *QYLayoutHotkeys::keyPopUp(int row) const {
    return hotkeyRows_.at(row).key;
}

// The index follows kModifiers: 0 Control, 1 Option, 2 Command, 3 Shift.
QCheckBox *QYLayoutHotkeys::modifierBox(int row, int index) const {
    return hotkeyRows_.at(row).modifiers.at(index);
}

QYLabel *QYLayoutHotkeys::stateLabel(int row) const {
    return hotkeyRows_.at(row).state;
}

QYLabel *QYLayoutHotkeys::hotkeyStatus() const {
    return hotkeyStatus_;
}
