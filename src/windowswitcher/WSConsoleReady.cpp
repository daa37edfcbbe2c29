/*
 * Forwards to the platform's console session check and keeps no result.
 */
#include "windowswitcher/WSConsoleReady.h"

#include "platform/LYConsoleSession.h"

bool WSConsoleReady() {
    return LYConsoleSessionReady();
}
