/*
 * Keeps one process-wide set of service pointers and turns them into references on request.
 * LYInstallPlatform fills the set; the accessors, reached through LYPlatform(), read it afresh on
 * every call. Installation must therefore come before the first use.
 */
#include "platform/Platform.h"

#include <QtGlobal>

namespace {

// Its pointers start out null, so an accessor called before installation aborts.
LYPlatformRegistry registry;

// qFatal does not return, so the dereference below is reached only with a non-null pointer.
template <typename Service> Service &require(Service *service, const char *name) {
    if (!service)
        qFatal("platform service %s is not installed", name);
    return *service;
}

} // namespace

Accessibility &LYPlatformRegistry::accessibility() const {
    return require(services.accessibility, "Accessibility");
}

Alerts &LYPlatformRegistry::alerts() const {
    return require(services.alerts, "Alerts");
}

Bundle &LYPlatformRegistry::bundle() const {
    return require(services.bundle, "Bundle");
}

Bundles &LYPlatformRegistry::bundles() const {
    return require(services.bundles, "Bundles");
}

Displays &LYPlatformRegistry::displays() const {
    return require(services.displays, "Displays");
}

EventTap &LYPlatformRegistry::eventTap() const {
    return require(services.eventTap, "EventTap");
}

Compositor &LYPlatformRegistry::compositor() const {
    return require(services.compositor, "Compositor");
}

InstanceChannel &LYPlatformRegistry::instanceChannel() const {
    return require(services.instanceChannel, "InstanceChannel");
}

LoginItem &LYPlatformRegistry::loginItem() const {
    return require(services.loginItem, "LoginItem");
}

OwnWindows &LYPlatformRegistry::ownWindows() const {
    return require(services.ownWindows, "OwnWindows");
}

Pasteboard &LYPlatformRegistry::pasteboard() const {
    return require(services.pasteboard, "Pasteboard");
}

ScreenCapture &LYPlatformRegistry::screenCapture() const {
    return require(services.screenCapture, "ScreenCapture");
}

Session &LYPlatformRegistry::session() const {
    return require(services.session, "Session");
}

Spaces &LYPlatformRegistry::spaces() const {
    return require(services.spaces, "Spaces");
}

Updates &LYPlatformRegistry::updates() const {
    return require(services.updates, "Updates");
}

WindowServer &LYPlatformRegistry::windowServer() const {
    return require(services.windowServer, "WindowServer");
}

WindowServerEvents &LYPlatformRegistry::windowServerEvents() const {
    return require(services.windowServerEvents, "WindowServerEvents");
}

Workspace &LYPlatformRegistry::workspace() const {
    return require(services.workspace, "Workspace");
}

// The same object on every call: a kept registry reference also sees services installed later.
LYPlatformRegistry &LYPlatform() {
    return registry;
}

// Replaces the whole set: a pointer left null here drops the earlier service. Only pointers are
// copied, so the service objects must outlive their use, and references handed out before still
// lead to the old ones. There is no lock, so no other thread may be asking for a service
// meanwhile.
void LYInstallPlatform(const LYPlatformServices &services) {
    registry.services = services;
}
