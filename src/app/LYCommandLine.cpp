/*
 * Chooses the launch mode from the argument count and the first argument, and parses the owner's
 * process id by hand.
 */
#include "app/LYCommandLine.h"

#include "windowswitcher/LYHotkeyGuardian.h"

#include <cstdint>
#include <cstring>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

int32_t LYReadProcessID(const char *text) {
    while (isBlank(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // Unsigned arithmetic wraps by definition, which is the truncation wanted.
    std::uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + std::uint32_t(*text - '0');
    // Negating while still unsigned keeps the wrap defined: "-1" becomes 4294967295 and converts
    // to -1, and "4294967297" has already wrapped to 1.
    return int32_t(negative ? 0u - value : value);
}

LYLaunch LYReadCommandLine(int argc, const char *const *argv) {
    if (argc < 2)
        return {};
    const char *first = argv[1];
    if (argc == 4 && std::strcmp(first, WHGuardianOption) == 0)
        return {LYLaunchMode::Guardian, argv[2], LYReadProcessID(argv[3])};
    if (std::strcmp(first, "--import-manico") == 0)
        return {LYLaunchMode::Import, {}, 0};
    // Must come after the exact matches, which begin with "--" too. A guardian option with the
    // wrong number of arguments also ends here.
    if (std::strncmp(first, "--", 2) == 0)
        return {LYLaunchMode::Refusal, {}, 0};
    return {};
}
