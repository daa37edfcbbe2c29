/*
 * Lends out the registry's PropertyLists service, stopping in qFatal before a null pointer is
 * dereferenced.
 */
#include "platform/PropertyLists.h"

#include "platform/Platform.h"

#include <QtGlobal>

PropertyLists &LYPlatformRegistry::propertyLists() const {
    if (!services.propertyLists)
        qFatal("platform service PropertyLists is not installed");
    return *services.propertyLists;
}
