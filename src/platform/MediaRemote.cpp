/*
 * Hands out the installed now-playing service and aborts when there is none.
 */
#include "platform/MediaRemote.h"

#include "platform/Platform.h"

#include <QtGlobal>

MediaRemote &LYPlatformRegistry::mediaRemote() const {
    if (!services.mediaRemote)
        qFatal("platform service MediaRemote is not installed");
    return *services.mediaRemote;
}
