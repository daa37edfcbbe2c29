#pragma once

#include <QMetaType>
#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <memory>

// A handle on one Accessibility element (application, window, system-wide or
// a part of a window), held by value. Copies share one handle, so a messaging
// time-out set through one copy holds for all of them, as with the system's
// reference-counted elements; a fresh handle on the same element starts with
// the default time-out. Equality and hash compare the element, never the
// time-out. Safe to copy and destroy on any thread.
class LYAXElement {
  public:
    LYAXElement() = default; // no element
    // Made by an Accessibility implementation; `object` means what it says it means.
    LYAXElement(qint32 pid, quint64 object);

    bool isNull() const { return !state_; }
    qint32 pid() const;
    quint64 object() const;

    // Seconds; 0 means the global default. Features set it through
    // Accessibility::setMessagingTimeout, which checks the value.
    double messagingTimeout() const;
    void storeMessagingTimeout(double seconds) const;

    bool operator==(const LYAXElement &other) const;
    size_t hash() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

size_t qHash(const LYAXElement &element, size_t seed = 0);

template <> struct std::hash<LYAXElement> {
    size_t operator()(const LYAXElement &element) const { return element.hash(); }
};

Q_DECLARE_METATYPE(LYAXElement)
