#pragma once

#include "platform/LYAXElement.h"

#include <QString>
#include <functional>

// Notifications of one application's Accessibility elements (for example
// "AXFocusedWindowChanged" on its application element). Made by
// Accessibility::createObserver; destroying it stops every delivery, also of
// notifications already on their way.
class LYAXObserver {
  public:
    virtual ~LYAXObserver() = default;

    // Answers an Accessibility error number: 0, or -25202 for an element of
    // another process, -25209 when already registered, -25211 without trust.
    virtual int addNotification(const LYAXElement &element, const QString &notification) = 0;
    // 0, or -25210 when the pair was not registered.
    virtual int removeNotification(const LYAXElement &element, const QString &notification) = 0;

    // Runs on the main thread, once per delivered notification.
    std::function<void(const LYAXElement &element, const QString &notification)> onNotification;
};
