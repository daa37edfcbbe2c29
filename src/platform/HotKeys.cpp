/*
 * Hands out the installed hot-key service and translates modifier sets between event flag bits and
 * Carbon masks, both directions reading one table.
 */
#include "platform/HotKeys.h"

#include "platform/InputEvent.h"
#include "platform/Platform.h"

#include <QtGlobal>
#include <utility>

HotKeys &LYPlatformRegistry::hotKeys() const {
    if (!services.hotKeys)
        qFatal("platform service HotKeys is not installed");
    return *services.hotKeys;
}

namespace {

constexpr std::pair<quint64, quint32> LYFlagConversions[] = {
    {LYEventFlagControl, LYCarbonControlKey},
    {LYEventFlagOption, LYCarbonOptionKey},
    {LYEventFlagShift, LYCarbonShiftKey},
    {LYEventFlagCommand, LYCarbonCommandKey},
};

} // namespace

// Flags 0x120000 (Shift and Command) give 512 | 256 = 768; Caps Lock has no row and drops out.
quint32 LYCarbonModifiersForEventFlags(quint64 flags) {
    quint32 carbon = 0;
    for (const auto &[flag, mask] : LYFlagConversions)
        if (flags & flag)
            carbon |= mask;
    return carbon;
}

// 4096 | 2048 gives 0x40000 | 0x80000 = 0xC0000; bits without a row are dropped.
quint64 LYEventFlagsForCarbonModifiers(quint32 modifiers) {
    quint64 flags = 0;
    for (const auto &[flag, mask] : LYFlagConversions)
        if (modifiers & mask)
            flags |= flag;
    return flags;
}
