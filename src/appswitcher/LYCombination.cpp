/*
 * Turns the stored combination number into modifier bits of two kinds, Carbon masks and event
 * flags, through two parallel chains that must name the same modifiers for the same number.
 */
#include "appswitcher/LYCombination.h"

#include "base/QLNumber.h"
#include "platform/HotKeys.h"
#include "platform/InputEvent.h"

quint32 LYCombinationCarbonMask(const QJsonValue &combination) {
    // A value that QLNumber refuses counts as 0. The cases compare exact doubles, so 2.5 matches
    // none and ends at the last return, as 0 does.
    const double value = QLNumber(combination) ? combination.toDouble() : 0;
    if (value == 1)
        return LYCarbonOptionKey;
    if (value == 2)
        return LYCarbonControlKey;
    if (value == 3)
        return LYCarbonOptionKey | LYCarbonCommandKey;
    if (value == 4)
        return LYCarbonControlKey | LYCarbonOptionKey | LYCarbonCommandKey;
    return LYCarbonControlKey | LYCarbonOptionKey;
}

quint64 LYCombinationEventFlags(const QJsonValue &combination) {
    const double value = QLNumber(combination) ? combination.toDouble() : 0;
    if (value == 1)
        return LYEventFlagOption;
    if (value == 2)
        return LYEventFlagControl;
    if (value == 3)
        return LYEventFlagOption | LYEventFlagCommand;
    if (value == 4)
        return LYEventFlagControl | LYEventFlagOption | LYEventFlagCommand;
    return LYEventFlagControl | LYEventFlagOption;
}
