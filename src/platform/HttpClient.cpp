/*
 * Hands out the installed HTTP client and aborts when there is none.
 */
#include "platform/HttpClient.h"

#include "platform/Platform.h"

#include <QtGlobal>

HttpClient &LYPlatformRegistry::http() const {
    if (!services.http)
        qFatal("platform service HttpClient is not installed");
    return *services.http;
}
