/*
 * Checks the texts that name shortcuts and modifiers: Mac glyphs first, then in full-width
 * parentheses the keys to press on this keyboard where they differ. The last test runs such texts
 * through the checker the page tests use, which must pass them and return those with Mac naming
 * alone.
 */
#include "input/LYKeyNames.h"

#include "platform/InputEvent.h"
#include "support/LYBareKeyNames.h"

#include <gtest/gtest.h>

namespace {

constexpr quint64 Control = LYEventFlagControl, Option = LYEventFlagOption, Shift = LYEventFlagShift,
                  Command = LYEventFlagCommand;

TEST(KeyNamesTest, ShortcutsShowTheMacsGlyphsThenTheKeysToPressHere) {
    // Caps Lock is left out of both texts, while Fn appears in the name but not in the title.
    // Parentheses are added when the keys differ: Delete becomes Backspace even without modifiers,
    // but F5 and ⇧Tab read the same on both keyboards and stay as they are. No flags and no key
    // give an empty text.
    const struct {
        quint64 flags;
        const char *key;
        const char *title; // LYShortcutTitle
        const char *name;  // LYShortcutName
    } cases[] = {
        {Control | Option | Shift | Command, "A", "⌃⌥⇧⌘A", "⌃⌥⇧⌘A（Super+Alt+Shift+Ctrl+A）"},
        {Command | LYEventFlagCapsLock, "1", "⌘1", "⌘1（Ctrl+1）"},
        {Control | Option, "", "⌃⌥", "⌃⌥（Super+Alt）"},
        {Command | LYEventFlagFunction, "Space", "⌘Space", "⌘fn Space（Ctrl+Fn+Space）"},
        {0, "Delete", "Delete", "Delete（Backspace）"},
        {Option | Command, "Delete", "⌥⌘Delete", "⌥⌘Delete（Alt+Ctrl+Backspace）"},
        {0, "F5", "F5", "F5"},
        {Shift, "Tab", "⇧Tab", "⇧Tab"},
        {0, "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LYShortcutTitle(c.flags, c.key), c.title);
        EXPECT_EQ(LYShortcutName(c.flags, c.key), c.name);
    }
}

TEST(KeyNamesTest, ModifiersAreNamedAsTheShortcutRecorderNamesThem) {
    // The title gives both names and the key title just the local one. Shift has the same name on
    // both sides, so its two texts are equal.
    const struct {
        quint64 flags;
        const char *title;    // LYModifierTitle
        const char *keyTitle; // LYModifierKeyTitle
    } cases[] = {
        {Control, "⌃ Control（Super）", "⌃ Super"},
        {Option, "⌥ Option（Alt）", "⌥ Alt"},
        {Shift, "⇧ Shift", "⇧ Shift"},
        {Command, "⌘ Command（Ctrl）", "⌘ Ctrl"},
        {Control | Option | Command, "⌃⌥⌘ Control + Option + Command（Super + Alt + Ctrl）",
         "⌃⌥⌘ Super + Alt + Ctrl"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(LYModifierTitle(c.flags), c.title);
        EXPECT_EQ(LYModifierKeyTitle(c.flags), c.keyTitle);
    }
    // The choices keep the order of the list passed in, here Command first, and the last is joined
    // with 或. A single choice gets no joining word.
    EXPECT_EQ(LYModifierAlternatives({Command, Control, Option}),
              "⌘ Command（Ctrl）、⌃ Control（Super）或 ⌥ Option（Alt）");
    EXPECT_EQ(LYModifierAlternatives({Shift}), "⇧ Shift");
}

// The check the pages' tests make: every name above passes, and the Mac's
// naming alone is caught wherever it stands.
TEST(KeyNamesTest, BareMacNamingIsCaughtAndTheseNamesPass) {
    const QStringList named{LYShortcutName(Control | Option | Shift | Command, "Delete"),
                            LYModifierTitle(Control | Option),
                            LYModifierKeyTitle(Control),
                            QStringLiteral("点击录制，按 %1 清除").arg(LYShortcutName(0, "Delete")),
                            QStringLiteral("启用应用直达快捷键（例如 %1）").arg(LYShortcutName(Command, "1")),
                            "⇧Tab 反向"};
    EXPECT_EQ(LYBareMacKeyNames(named), QStringList());
    // The checker returns the offending texts themselves, in order, so comparing with the whole
    // list proves each one is caught. The Delete sentence differs from the passing one above in
    // lacking （Backspace）, and ⌘1（例如） shows that parentheses without the local keys are not
    // enough.
    const QStringList bare{"⌃⌥  Control + Option",     "⌘",
                           "至少搭配 ⌘、⌃ 或 ⌥",       "请使用 Command、Control 或 Option",
                           "点击录制，按 Delete 清除", "⌘1（例如）"};
    EXPECT_EQ(LYBareMacKeyNames(bare), bare);
}

} // namespace
