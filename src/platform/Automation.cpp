/*
 * Hands out the installed Automation service by reference, ending the program when there is none.
 */
#include "platform/Automation.h"

#include "platform/Platform.h"

#include <QtGlobal>

Automation &LYPlatformRegistry::automation() const {
    if (!services.automation)
        qFatal("platform service Automation is not installed");
    return *services.automation;
}
