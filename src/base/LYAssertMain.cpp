/*
 * Ends the program through qFatal when called off the main thread.
 */
#include "base/LYAssertMain.h"

#include "base/Dispatch.h"

#include <QtGlobal>

void LYAssertMain(const char *text) {
    if (!LYIsMainThread())
        qFatal("%s", text);
}
