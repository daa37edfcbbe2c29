#include "platform/HotKeys.h"

#include "platform/Platform.h"

#include <QtGlobal>

HotKeys &LYPlatformRegistry::hotKeys() const {
    if (!services.hotKeys)
        qFatal("platform service not installed: HotKeys");
    return *services.hotKeys;
}
