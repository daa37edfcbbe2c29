/*
 * Checks the hot key lookup tables against fixed values: names by key position, the listing order,
 * the translation between event flags and Carbon modifiers in both directions, and the texts of
 * reserved commands. The tests pass literals to plain functions and share no state, so neither
 * depends on the other having run.
 */
#include "input/LYCarbonKeys.h"
#include "input/LYPhysicalKeys.h"
#include "platform/HotKeys.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <tuple>

namespace {

TEST(KeyTables, NamesComeFromKeyPositionsOnly) {
    EXPECT_EQ(LYPhysicalKeys().size(), 36);
    EXPECT_EQ(QSet<QString>(LYPhysicalKeys().begin(), LYPhysicalKeys().end()).size(), 36);
    EXPECT_EQ(LYPhysicalKeys().value(0), "A");
    EXPECT_EQ(LYPhysicalKeys().value(18), "1");
    EXPECT_EQ(LYPhysicalKeys().value(16), "Y");
    EXPECT_FALSE(LYPhysicalKeys().contains(49)); // space
    EXPECT_FALSE(LYPhysicalKeys().contains(36)); // Return
    EXPECT_EQ(LYKeyOrder().mid(0, 12),
              QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "A", "S"}));
    EXPECT_EQ(LYKeyOrder().last(), "M");
    // Goes from name to code and back, so the two tables must agree on each listed key.
    for (const QString &key : LYKeyOrder())
        EXPECT_EQ(LYPhysicalKeys().value(*LYKeyCodeForName(key)), key);
}

TEST(KeyTables, KeysModifiersAndReservedCommands) {
    EXPECT_EQ(LYKeyCodeForKey("a"), 0u);
    EXPECT_EQ(LYKeyCodeForKey("1"), 18u);
    EXPECT_EQ(LYKeyCodeForKey("Y"), 16u);
    for (const char *bad : {"AA", "!", "", " "})
        EXPECT_EQ(LYKeyCodeForKey(bad), std::nullopt) << bad;

    // Carbon bits add up: 6912 in the first row is 4096 + 2048 + 512 + 256, the four single rows
    // together.
    const std::pair<quint64, quint32> modifiers[] = {
        {0x1E0000, 6912},
        {0x40000, 4096},
        {0x80000, 2048},
        {0x20000, 512},
        {0x100000, 256},
        {0, 0},
        {0x10000 | 0x800000 | 0x100 | 0x100000, 256}, // Caps Lock, Fn, device bits dropped
    };
    for (const auto &[flags, carbon] : modifiers)
        EXPECT_EQ(LYCarbonModifiersForEventFlags(flags), carbon) << flags;
    // The seventh row is left out: its dropped bits cannot come back, and 256 maps to 0x100000
    // alone.
    for (const auto &[flags, carbon] : std::span(modifiers).first(6))
        EXPECT_EQ(LYEventFlagsForCarbonModifiers(carbon), flags) << carbon;

    // An extra modifier ends the match: 2304 is 2048 + 256 and yields no text for key 13, though
    // 256 alone does.
    const std::tuple<quint32, quint32, std::optional<QString>> reserved[] = {
        {13, 256, "⌘W（Ctrl+W）关闭窗口"},
        {46, 256, "⌘M（Ctrl+M）最小化窗口"},
        {12, 256, "⌘Q（Ctrl+Q）退出应用"},
        {13, 2304, std::nullopt},
        {0, 256, std::nullopt},
        {12, 768, std::nullopt},
    };
    for (const auto &[keyCode, carbon, text] : reserved)
        EXPECT_EQ(LYReservedCommandForKeyCode(keyCode, carbon), text) << keyCode << " " << carbon;
}

} // namespace
