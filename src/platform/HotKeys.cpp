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

quint32 LYCarbonModifiersForEventFlags(quint64 flags) {
    quint32 carbon = 0;
    for (const auto &[flag, mask] : {std::pair{LYEventFlagControl, LYCarbonControlKey},
                                     {LYEventFlagOption, LYCarbonOptionKey},
                                     {LYEventFlagShift, LYCarbonShiftKey},
                                     {LYEventFlagCommand, LYCarbonCommandKey}})
        if (flags & flag)
            carbon |= mask;
    return carbon;
}
