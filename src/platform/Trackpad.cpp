/*
 * Resolves the registry's Trackpad service to a reference, treating its absence as fatal.
 */
#include "platform/Trackpad.h"

#include "platform/Platform.h"

#include <QtGlobal>

Trackpad &LYPlatformRegistry::trackpad() const {
    if (!services.trackpad)
        qFatal("platform service Trackpad is not installed");
    return *services.trackpad;
}
