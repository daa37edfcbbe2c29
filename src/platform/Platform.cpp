#include "platform/Platform.h"

#include <QtGlobal>

namespace {

template <typename Service> Service &required(Service *service, const char *name) {
    if (!service)
        qFatal("platform service %s is not installed", name);
    return *service;
}

} // namespace

Accessibility &LYPlatformRegistry::accessibility() const {
    return required(services.accessibility, "Accessibility");
}
Alerts &LYPlatformRegistry::alerts() const { return required(services.alerts, "Alerts"); }
Displays &LYPlatformRegistry::displays() const { return required(services.displays, "Displays"); }
InstanceChannel &LYPlatformRegistry::instanceChannel() const {
    return required(services.instanceChannel, "InstanceChannel");
}
WindowServer &LYPlatformRegistry::windowServer() const { return required(services.windowServer, "WindowServer"); }
Workspace &LYPlatformRegistry::workspace() const { return required(services.workspace, "Workspace"); }

LYPlatformRegistry &LYPlatform() {
    static LYPlatformRegistry registry;
    return registry;
}

void LYInstallPlatform(const LYPlatformServices &services) { LYPlatform().services = services; }
