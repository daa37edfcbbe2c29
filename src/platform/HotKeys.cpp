#include "platform/HotKeys.h"

#include "platform/Platform.h"

#include <QtGlobal>

HotKeys &LYPlatformRegistry::hotKeys() const {
    if (!services.hotKeys)
        qFatal("platform service HotKeys is not installed");
    return *services.hotKeys;
}
