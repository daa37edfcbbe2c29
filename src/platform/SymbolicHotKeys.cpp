/*
 * Returns the installed SymbolicHotKeys service; without one qFatal ends the program, so callers
 * need no null check.
 */
#include "platform/SymbolicHotKeys.h"

#include "platform/Platform.h"

#include <QtGlobal>

SymbolicHotKeys &LYPlatformRegistry::symbolicHotKeys() const {
    if (!services.symbolicHotKeys)
        qFatal("platform service SymbolicHotKeys is not installed");
    return *services.symbolicHotKeys;
}
