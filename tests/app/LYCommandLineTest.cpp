/*
 * Tables of inputs pin down two readers: one turns text into a 32-bit process ID, the other picks
 * a launch mode from the program's arguments. In these cases the first argument picks the mode;
 * the guardian mode also needs exactly two more, a path and a process ID.
 */
#include "app/LYCommandLine.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(LYCommandLineTest, ReadProcessID) {
    // Blanks and one sign may lead, reading stops at the first character that is not a digit, and
    // no digits give 0. Larger numbers keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1.
    const struct {
        const char *text;
        int32_t expected;
    } cases[] = {
        {"4242", 4242},
        {" \t\n42", 42},
        {"+7", 7},
        {"-5", -5},
        {"12abc", 12},
        {"12 34", 12},
        {"abc", 0},
        {"", 0},
        {"- 3", 0},
        {"--3", 0},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MIN},
        {"4294967297", 1},
        {"99999999999999999999", 1661992959},
        {"\u0661\u0662", 0}, // digits of other scripts are not decimal digits here
    };
    for (const auto &c : cases)
        EXPECT_EQ(LYReadProcessID(c.text), c.expected) << '"' << c.text << '"';
}

TEST(LYCommandLineTest, ReadCommandLine) {
    const struct {
        std::vector<const char *> arguments; // after the program name
        LYLaunchMode mode;
    } cases[] = {
        {{}, LYLaunchMode::Application},
        {{"-psn_0_12345"}, LYLaunchMode::Application},
        {{"-"}, LYLaunchMode::Application},
        {{"plain"}, LYLaunchMode::Application},
        {{"--import-manico"}, LYLaunchMode::Import},
        {{"--import-manico", "--version"}, LYLaunchMode::Import},
        {{"--window-hotkey-guardian", "/l", "1"}, LYLaunchMode::Guardian},
        {{"--window-hotkey-guardian", "/l"}, LYLaunchMode::Refusal},
        {{"--window-hotkey-guardian", "/l", "1", "x"}, LYLaunchMode::Refusal},
        {{"--version"}, LYLaunchMode::Refusal},
        {{"--"}, LYLaunchMode::Refusal},
        {{"plain", "--version"}, LYLaunchMode::Application},
    };
    for (const auto &c : cases) {
        std::vector<const char *> argv{"lanye"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(LYReadCommandLine(int(argv.size()), argv.data()).mode, c.mode)
            << (c.arguments.empty() ? "(none)" : c.arguments.front()) << " with " << c.arguments.size();
    }

    const char *guardian[] = {"lanye", "--window-hotkey-guardian", "/数据/window-hotkey-lease-A.plist",
                              " 77x"};
    // The owner's ID follows the rules tabled above: the blank is skipped and the x ends the
    // number, so " 77x" gives 77.
    const LYLaunch launch = LYReadCommandLine(4, guardian);
    EXPECT_EQ(launch.leasePath, "/数据/window-hotkey-lease-A.plist");
    EXPECT_EQ(launch.ownerPID, 77);
}

} // namespace
