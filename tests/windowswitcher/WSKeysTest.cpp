/*
 * Covers the switcher's key decisions as plain functions of a stored shortcut, a key code and
 * modifier flags. The tests go from matching a trigger, through its direction and whether it is
 * still held, to conflicts with other shortcuts and the keys used in the panel. Shift is the
 * recurring exception, since it reverses a trigger instead of making it a different one. The last
 * test covers which window scans the inventory may store.
 */
#include "windowswitcher/WSKeys.h"

#include "catalog/LYWindowError.h"
#include "platform/InputEvent.h"
#include "windowswitcher/LYSwitcherInventory.h"
#include "windowswitcher/WSDocument.h"

#include <gtest/gtest.h>

namespace {

constexpr quint64 command = LYEventFlagCommand, shift = LYEventFlagShift, option = LYEventFlagOption;

QJsonObject key(int code, quint64 modifiers) {
    return {{"key", code}, {"modifiers", double(modifiers)}};
}

} // namespace

TEST(WSKeys, TriggersMatchTheirShiftReverseAndBindingsOnlyExactly) {
    // "reverse" says whether added Shift still counts as a match: with it, ⇧⌘Tab matches a stored
    // ⌘Tab, and without it only the exact flags do. Other added modifiers, such as Option, fail
    // either way.
    const struct {
        const char *name;
        QJsonObject record;
        quint16 code;
        quint64 flags;
        bool reverse;
        bool matches;
    } cases[] = {
        {"⌘Tab", key(48, command), 48, command, true, true},
        {"⇧⌘Tab as the reverse", key(48, command), 48, command | shift, true, true},
        {"⇧⌘Tab without reverse", key(48, command), 48, command | shift, false, false},
        {"⌥⌘Tab", key(48, command), 48, command | option, true, false},
        {"Tab alone", key(48, command), 48, 0, true, false},
        {"another key", key(48, command), 50, command, true, false},
        {"a trigger stored with Shift", key(50, command | shift), 50, command | shift, true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WSMatching(c.record, c.code, c.flags, c.reverse), c.matches) << c.name;

    // The step is 1 forwards and -1 backwards, judged by whether Shift was added to the stored
    // modifiers, not by Shift being down.
    EXPECT_EQ(WSTriggerStep(key(48, command), command), 1);
    EXPECT_EQ(WSTriggerStep(key(48, command), command | shift), -1);
    // Stored with Shift, pressing it with Shift goes forwards.
    EXPECT_EQ(WSTriggerStep(key(50, command | shift), command | shift), 1);
}

// Shift is left out of the test and the other stored modifiers must all be down. ⇧⌘Tab therefore
// stays held on Command alone, while ⌥⌘Tab is released as soon as Option goes up.
TEST(WSKeys, ReleasingShiftAloneKeepsTheTriggerHeld) {
    EXPECT_TRUE(WSTriggerHeld(key(48, command), command));
    EXPECT_TRUE(WSTriggerHeld(key(48, command | shift), command));
    EXPECT_FALSE(WSTriggerHeld(key(48, command), shift));
    EXPECT_FALSE(WSTriggerHeld(key(48, command | option), command));
}

TEST(WSKeys, ConflictNamesTheTriggerOnlyWhileEnabled) {
    QJsonObject settings = WSDefaultSettings();
    settings["enabled"] = true;
    // These modifiers are Carbon bits, unlike the event flags used above: 256 is Command, 512
    // Shift and 2048 Option. So 768 is ⇧⌘, and the backward form of a trigger counts as taken too.
    EXPECT_EQ(WSTriggerConflict(settings, 48, 256), "全部窗口切换");
    EXPECT_EQ(WSTriggerConflict(settings, 48, 768), "全部窗口切换");
    EXPECT_EQ(WSTriggerConflict(settings, 50, 256), "当前应用窗口切换");
    EXPECT_EQ(WSTriggerConflict(settings, 48, 2048 | 256), std::nullopt);
    EXPECT_EQ(WSTriggerConflict(settings, 18, 256), std::nullopt);
    // A disabled switcher claims nothing, so the same ⌘Tab is free for others.
    settings["enabled"] = false;
    EXPECT_EQ(WSTriggerConflict(settings, 48, 256), std::nullopt);
}

TEST(WSKeys, PanelKeysWhileOpeningOnlyStepCommitOrCancel) {
    const QJsonObject bindings = WSDefaultSettings().value("bindings").toObject();
    using K = WSPanelKey;
    // An expected value holds the kind, a signed step and the name of a binding. While the panel
    // is opening, a key without a use is swallowed, so ⌘W closes nothing; once it is open, such a
    // key is ignored. Up steps by one window during opening, whereas Down in the open panel moves
    // by rows. ⌘Left still steps although Command is down.
    const struct {
        const char *name;
        bool opening;
        quint16 code;
        quint64 flags;
        WSPanelKey expected;
    } cases[] = {
        {"opening Return", true, 36, 0, {K::Commit, 0, {}}},
        {"opening keypad Enter", true, 76, 0, {K::Commit, 0, {}}},
        {"opening Escape", true, 53, 0, {K::Cancel, 0, {}}},
        {"opening ⇧Tab", true, 48, shift, {K::Step, -1, {}}},
        {"opening Right", true, 124, 0, {K::Step, 1, {}}},
        {"opening Up", true, 126, 0, {K::Step, -1, {}}},
        {"opening ⌘W is only swallowed", true, 13, command, {K::Swallow, 0, {}}},
        {"opening Page Down is only swallowed", true, 121, 0, {K::Swallow, 0, {}}},
        {"panel Tab", false, 48, 0, {K::Step, 1, {}}},
        {"panel ⇧Tab", false, 48, shift, {K::Step, -1, {}}},
        {"panel ⌥Tab", false, 48, option, {K::Ignore, 0, {}}},
        {"panel ⌘W closes", false, 13, command, {K::Execute, 0, "close"}},
        {"panel W alone", false, 13, 0, {K::Ignore, 0, {}}},
        {"panel Page Up", false, 116, 0, {K::Page, -1, {}}},
        {"panel ⌘Left", false, 123, command, {K::Step, -1, {}}},
        {"panel Down", false, 125, 0, {K::StepRows, 1, {}}},
        {"panel Return", false, 36, 0, {K::Commit, 0, {}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WSKeyInPanel(c.opening, c.code, c.flags, bindings), c.expected) << c.name;
}

TEST(SwitcherInventory, OnlyUnfilteredScansWithoutErrorOrWithError3AreStored) {
    // An empty application stands for a scan of all windows. A scan limited to one application is
    // refused even without an error, and of the three error codes only LYWindowErrorUnplaced
    // leaves a full scan storable.
    const struct {
        const char *name;
        QString application;
        std::optional<int> error;
        bool stored;
    } cases[] = {
        {"all, no error", {}, std::nullopt, true},
        {"all, error 3", {}, LYWindowErrorUnplaced, true},
        {"all, error 2", {}, LYWindowErrorIncomplete, false},
        {"all, error 1", {}, LYWindowErrorNoAccessibility, false},
        {"one application, no error", "com.example.Mail", std::nullopt, false},
        {"one application, error 3", "com.example.Mail", LYWindowErrorUnplaced, false},
    };
    for (const auto &c : cases) {
        const std::optional<LYError> error =
            c.error ? std::optional(LYWindowError(*c.error)) : std::optional<LYError>();
        EXPECT_EQ(LYSwitcherInventory::storable(c.application, error), c.stored) << c.name;
    }
}
