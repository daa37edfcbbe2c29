/*
 * Gives callers the installed Processes service by reference; a missing one is fatal.
 */
#include "platform/Processes.h"

#include "platform/Platform.h"

#include <QtGlobal>

Processes &LYPlatformRegistry::processes() const {
    if (!services.processes)
        qFatal("platform service Processes is not installed");
    return *services.processes;
}
