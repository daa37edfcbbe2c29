#pragma once

#include "platform/Accessibility.h"

class SimApplication;
class SimDesktop;
class SimWindow;

// Accessibility over the simulated desktop. Elements: the application
// (object 0), its windows (object = window number), the text area inside a
// window (window number with the content bit), a window's close button
// (window number with the close bit; pressing it closes the window) and the
// system-wide element (pid 0). Latency and errors come from the application's settings; a call
// slower than the element's time-out sleeps the time-out (virtual time on a
// serial queue; none on the main thread) and answers -25204.
class SimAccessibility : public Accessibility {
  public:
    explicit SimAccessibility(SimDesktop &desktop) : desktop_(desktop) {}

    static LYAXElement applicationElementFor(qint32 pid);
    static LYAXElement windowElementFor(qint32 pid, quint32 window);
    static LYAXElement contentElementFor(qint32 pid, quint32 window);
    static LYAXElement closeButtonElementFor(qint32 pid, quint32 window);

    bool isProcessTrusted(bool prompt) override;
    LYAXElement applicationElement(qint32 pid) override;
    LYAXElement systemWideElement() override;
    int setMessagingTimeout(const LYAXElement &element, double seconds) override;
    LYAXValueResult copyAttributeValue(const LYAXElement &element, const QString &attribute) override;
    LYAXValuesResult copyMultipleAttributeValues(const LYAXElement &element, const QStringList &attributes,
                                                 bool stopOnError) override;
    LYAXBoolResult isAttributeSettable(const LYAXElement &element, const QString &attribute) override;
    int setAttributeValue(const LYAXElement &element, const QString &attribute,
                          const QVariant &value) override;
    int performAction(const LYAXElement &element, const QString &action) override;
    LYAXElementResult elementAtPosition(const LYAXElement &element, double x, double y) override;
    LYAXNumberResult pid(const LYAXElement &element) override;
    bool windowNumberAvailable() override;
    LYAXNumberResult windowNumber(const LYAXElement &element) override;
    std::unique_ptr<LYAXObserver> createObserver(qint32 pid, int *error) override;

  private:
    // Trust, latency and time-out of one round trip to the element's application.
    int roundTrip(const LYAXElement &element);
    // Under the desktop's lock.
    LYAXValueResult readLocked(const LYAXElement &element, const QString &attribute);
    LYAXValueResult readApplicationLocked(SimApplication &app, const QString &attribute);
    LYAXValueResult readWindowLocked(SimWindow &window, const QString &attribute);
    LYAXValueResult readSystemWideLocked(const QString &attribute);
    bool settableLocked(const LYAXElement &element, const QString &attribute, int *error);
    int writeApplicationLocked(SimApplication &app, const QString &attribute, const QVariant &value);
    int writeWindowLocked(SimWindow &window, const QString &attribute, const QVariant &value);
    LYAXElement focusedElementLocked(SimApplication &app);
    qint32 ownerLocked(const SimApplication &app, quint32 window) const;

    SimDesktop &desktop_;
};
