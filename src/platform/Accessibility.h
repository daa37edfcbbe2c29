#pragma once

#include "platform/LYAXElement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class LYAXObserver;

// Accessibility error numbers as the system reports them; some appear in
// user-visible texts, so they keep the system's values.
inline constexpr int LYAXErrorSuccess = 0;
inline constexpr int LYAXErrorFailure = -25200;
inline constexpr int LYAXErrorIllegalArgument = -25201;
inline constexpr int LYAXErrorInvalidUIElement = -25202;
inline constexpr int LYAXErrorCannotComplete = -25204; // also a messaging time-out
inline constexpr int LYAXErrorAttributeUnsupported = -25205;
inline constexpr int LYAXErrorActionUnsupported = -25206;
inline constexpr int LYAXErrorNotImplemented = -25208;
inline constexpr int LYAXErrorNotificationAlreadyRegistered = -25209;
inline constexpr int LYAXErrorNotificationNotRegistered = -25210;
inline constexpr int LYAXErrorAPIDisabled = -25211;
inline constexpr int LYAXErrorNoValue = -25212;

// The slot of a multiple-attribute read whose attribute failed.
struct LYAXErrorValue {
    int error = LYAXErrorFailure;
    bool operator==(const LYAXErrorValue &) const = default;
};
Q_DECLARE_METATYPE(LYAXErrorValue)

// An attribute value: QVariant() for none, bool, a number (double or int),
// QString, QUrl, QPointF (position), QSizeF (size), QRectF, LYAXElement, or a
// QVariantList of these (element lists).
struct LYAXValueResult {
    int error = LYAXErrorSuccess;
    QVariant value;
};

struct LYAXValuesResult {
    int error = LYAXErrorSuccess;
    QVariantList values; // one per name; a failed slot holds an LYAXErrorValue
};

struct LYAXBoolResult {
    int error = LYAXErrorSuccess;
    bool value = false;
};

struct LYAXElementResult {
    int error = LYAXErrorSuccess;
    LYAXElement element;
};

struct LYAXNumberResult {
    int error = LYAXErrorSuccess;
    qint64 value = 0;
};

// The Accessibility interface to other applications' elements. Every call may
// be made on any thread and blocks the caller until the application answers
// or the element's messaging time-out passes (then -25204). Without trust
// every call on an element answers -25211. No callback runs on the caller's
// thread except where said.
class Accessibility {
  public:
    virtual ~Accessibility() = default;

    // Whether this process is trusted. `prompt` asks the system to show its
    // permission prompt once (the answer is still the current state).
    virtual bool isProcessTrusted(bool prompt = false) = 0;

    // Handles; made without asking the application, so they never fail.
    virtual LYAXElement applicationElement(qint32 pid) = 0;
    virtual LYAXElement systemWideElement() = 0;

    // Seconds; 0 restores the default. On the system-wide element it sets the
    // default of every element. -25201 for a negative value or a null element.
    virtual int setMessagingTimeout(const LYAXElement &element, double seconds) = 0;

    // -25205 for an attribute the element lacks, -25212 when it has no value
    // now, -25202 for an element that is gone.
    virtual LYAXValueResult copyAttributeValue(const LYAXElement &element, const QString &attribute) = 0;
    // One round trip for several attributes. -25208 when the application does
    // not implement it. With stopOnError the first failing slot ends the read
    // with that slot's error; otherwise failing slots hold LYAXErrorValue.
    virtual LYAXValuesResult copyMultipleAttributeValues(const LYAXElement &element,
                                                         const QStringList &attributes, bool stopOnError) = 0;
    virtual LYAXBoolResult isAttributeSettable(const LYAXElement &element, const QString &attribute) = 0;
    // -25201 for a value of the wrong kind. Success means the application
    // accepted the write, not that the value took effect: read it back.
    virtual int setAttributeValue(const LYAXElement &element, const QString &attribute,
                                  const QVariant &value) = 0;
    // "AXRaise", "AXPress", ...; -25206 for an action the element lacks.
    virtual int performAction(const LYAXElement &element, const QString &action) = 0;

    // The deepest element at a global point (top-left origin, y down) among
    // the windows of `element`'s application, or of every application for the
    // system-wide element; click-through windows are passed over; -25212 when
    // nothing is there.
    virtual LYAXElementResult elementAtPosition(const LYAXElement &element, double x, double y) = 0;
    // The element's process; never asks the application. -25201 for a null element.
    virtual LYAXNumberResult pid(const LYAXElement &element) = 0;

    // The window-server number of a window element. The lookup is a private
    // system function that may be missing: then windowNumberAvailable() is
    // false and windowNumber answers -25208.
    virtual bool windowNumberAvailable() = 0;
    virtual LYAXNumberResult windowNumber(const LYAXElement &element) = 0;

    // An observer for the elements of one process; null with *error set
    // (-25211 without trust, -25201 for a pid below 1).
    virtual std::unique_ptr<LYAXObserver> createObserver(qint32 pid, int *error) = 0;
};
