/*
 * Answers accessibility calls from the state of the simulated desktop. An element is just a pid
 * and an object number, so each call finds its application or window again, and a handle may
 * outlive what it names. Reads, writes, actions and hit tests first pass through roundTrip, which
 * checks trust and sleeps out the latency without the lock. They then take the lock and hand over
 * to the Locked helpers, which rely on it being held. State may change between the two steps, so
 * nothing looked up in the first is reused in the second.
 */
#include "platform/sim/SimAccessibility.h"

#include "base/Dispatch.h"
#include "platform/LYAXObserver.h"
#include "platform/sim/SimAXObserver.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDock.h"

#include <QPointF>
#include <QSizeF>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Window numbers fill the low 32 bits and part marks sit above them. The text area of window 7 is
// 0x100000007, and masking with WindowMask gives 7 back.
constexpr quint64 ContentBit = quint64(1) << 32;
constexpr quint64 CloseButtonBit = quint64(1) << 33;
constexpr quint64 PartBits = ContentBit | CloseButtonBit;
constexpr quint64 SystemWideObject = quint64(1) << 40;
constexpr quint64 WindowMask = 0xffffffffu;

bool isSystemWide(const LYAXElement &element) {
    return element.object() == SystemWideObject;
}

// A window itself, not a part of one nor one of the Dock's elements.
bool isWindowElement(const LYAXElement &element) {
    // Object 0 is the application itself. The system-wide object carries neither part bit, so it
    // needs a test of its own.
    return element.object() != 0 && !(element.object() & (PartBits | SimDock::kElementBit)) &&
           !isSystemWide(element);
}

bool isCloseButton(const LYAXElement &element) {
    return (element.object() & CloseButtonBit) && !isSystemWide(element);
}

QVariant elementValue(const LYAXElement &element) {
    return QVariant::fromValue(element);
}

LYAXValueResult value(QVariant value) {
    return {LYAXErrorSuccess, std::move(value)};
}

LYAXValueResult failure(int error) {
    return {error, {}};
}

// Turns an empty text into the no-value error, so a caller can tell a missing attribute from one
// that was read.
LYAXValueResult textOrNoValue(const QString &text) {
    return text.isEmpty() ? failure(LYAXErrorNoValue) : value(text);
}

// Compares the exact type and converts nothing: an int 1 is refused where a bool is expected.
bool holds(const QVariant &value, QMetaType::Type type) {
    return value.typeId() == type;
}

// A slow application holds the caller for its latency. On a serial queue that
// consumes the queue's virtual time; the main thread never waits in tests.
void blockFor(double seconds) {
    if (seconds > 0 && !LYIsMainThread())
        LYQueueSleep(seconds);
}

} // namespace

LYAXElement SimAccessibility::applicationElementFor(qint32 pid) {
    return LYAXElement(pid, 0);
}

LYAXElement SimAccessibility::windowElementFor(qint32 pid, quint32 window) {
    return LYAXElement(pid, window);
}

LYAXElement SimAccessibility::contentElementFor(qint32 pid, quint32 window) {
    return LYAXElement(pid, ContentBit | window);
}

LYAXElement SimAccessibility::closeButtonElementFor(qint32 pid, quint32 window) {
    return LYAXElement(pid, CloseButtonBit | window);
}

bool SimAccessibility::isProcessTrusted(bool prompt) {
    if (!prompt)
        return desktop_.trusted_;
    auto guard = desktop_.lock();
    // Only a prompt made while trust is missing is counted. Asking does not grant trust, so the
    // answer is still false afterwards.
    if (!desktop_.trusted_)
        ++desktop_.trustPrompts_;
    return desktop_.trusted_;
}

LYAXElement SimAccessibility::applicationElement(qint32 pid) {
    return applicationElementFor(pid);
}

LYAXElement SimAccessibility::systemWideElement() {
    return LYAXElement(0, SystemWideObject);
}

int SimAccessibility::setMessagingTimeout(const LYAXElement &element, double seconds) {
    // The finite test also turns away NaN, which would pass the comparison with zero. Zero itself
    // is allowed and means going back to the default.
    if (element.isNull() || !std::isfinite(seconds) || seconds < 0)
        return LYAXErrorIllegalArgument;
    if (isSystemWide(element)) {
        auto guard = desktop_.lock();
        // On the system-wide element the time-out becomes the default for elements without one of
        // their own; zero puts it back to 6 seconds.
        desktop_.defaultMessagingTimeout_ = seconds > 0 ? seconds : 6.0;
        return LYAXErrorSuccess;
    }
    // A stored zero makes roundTrip use the desktop's default, as it honours only time-outs above
    // zero.
    element.storeMessagingTimeout(seconds);
    return LYAXErrorSuccess;
}

// Collects latency and time-out under the lock but sleeps after the inner block has released it,
// so a slow application does not keep other threads from the desktop. Callers treat any nonzero
// result as the error to return.
int SimAccessibility::roundTrip(const LYAXElement &element) {
    double latency = 0;
    double timeout = 0;
    {
        auto guard = desktop_.lock();
        // Trust comes before the null check, so an untrusted caller hears that the API is disabled
        // whatever it passes. Neither refusal is counted as a call.
        if (!desktop_.trusted_)
            return LYAXErrorAPIDisabled;
        if (element.isNull())
            return LYAXErrorIllegalArgument;
        ++desktop_.accessibilityCalls_[element.pid()];
        // A process that is not running adds no latency and is no error here; the caller's own
        // lookup reports it.
        if (const SimApplication *app = desktop_.runningLocked(element.pid()))
            latency = app->latency_;
        // The window's latency comes on top of the application's: 0.5 and 0.3 seconds make 0.8. A
        // window's text area or close button costs only the application's share, because
        // isWindowElement rejects parts.
        if (const SimWindow *window =
                isWindowElement(element) ? desktop_.windowLocked(quint32(element.object())) : nullptr)
            latency += window->latency_;
        timeout =
            element.messagingTimeout() > 0 ? element.messagingTimeout() : desktop_.defaultMessagingTimeout_;
    }
    // A latency equal to the time-out still succeeds. With a time-out of 6, a latency of 6 sleeps
    // 6 seconds and succeeds, while 7 also sleeps 6 but fails.
    if (latency <= timeout) {
        blockFor(latency);
        return LYAXErrorSuccess;
    }
    blockFor(timeout);
    return LYAXErrorCannotComplete;
}

LYAXValueResult SimAccessibility::copyAttributeValue(const LYAXElement &element, const QString &attribute) {
    if (int error = roundTrip(element))
        return failure(error);
    auto guard = desktop_.lock();
    // The value is read before the observer below runs, so whatever the observer changes shows
    // only in later reads.
    const LYAXValueResult result = readLocked(element, attribute);
    SimWindow *window =
        isWindowElement(element) ? desktop_.windowLocked(quint32(element.object() & WindowMask)) : nullptr;
    // Only reads of a window itself are reported, failed ones included. The pid must match, so a
    // handle that pairs the number with another process reports nothing. The observer runs with
    // the desktop's lock held.
    if (window && window->pid_ == element.pid() && desktop_.windowCallObserver_)
        desktop_.windowCallObserver_(*window, attribute, false);
    return result;
}

// Makes one round trip for the whole list, so the latency is paid once however many attributes are
// asked for. These reads are not reported to windowCallObserver_.
LYAXValuesResult SimAccessibility::copyMultipleAttributeValues(const LYAXElement &element,
                                                               const QStringList &attributes,
                                                               bool stopOnError) {
    if (int error = roundTrip(element))
        return {error, {}};
    auto guard = desktop_.lock();
    // A process that is not running passes this test; the reads below then report it for each
    // attribute.
    const SimApplication *app = desktop_.runningLocked(element.pid());
    if (app && !app->multipleReadSupported_)
        return {LYAXErrorNotImplemented, {}};
    LYAXValuesResult result;
    for (const QString &attribute : attributes) {
        LYAXValueResult read = readLocked(element, attribute);
        // With stopOnError the first failure discards the values already read.
        if (read.error && stopOnError)
            return {read.error, {}};
        // Otherwise an error takes the place of its value, which keeps the list aligned with the
        // request: if the second of three attributes fails, entry 1 holds an LYAXErrorValue and
        // the third is still read.
        result.values.append(read.error ? QVariant::fromValue(LYAXErrorValue{read.error}) : read.value);
    }
    return result;
}

LYAXBoolResult SimAccessibility::isAttributeSettable(const LYAXElement &element, const QString &attribute) {
    if (int error = roundTrip(element))
        return {error, false};
    auto guard = desktop_.lock();
    int error = LYAXErrorSuccess;
    const bool settable = settableLocked(element, attribute, &error);
    return {error, settable};
}

int SimAccessibility::setAttributeValue(const LYAXElement &element, const QString &attribute,
                                        const QVariant &value) {
    if (int error = roundTrip(element))
        return error;
    auto guard = desktop_.lock();
    // The system-wide element belongs to no application, so it is turned away before the lookup by
    // pid.
    if (isSystemWide(element))
        return LYAXErrorAttributeUnsupported;
    SimApplication *app = desktop_.runningLocked(element.pid());
    if (!app)
        return LYAXErrorCannotComplete;
    if (element.object() == 0)
        return writeApplicationLocked(*app, attribute, value);
    SimWindow *window = desktop_.windowLocked(quint32(element.object() & WindowMask));
    if (!window || window->pid_ != element.pid())
        return LYAXErrorInvalidUIElement;
    // Parts take no writes. This comes after the window lookup, so a part of a vanished window
    // answers that the element is invalid, not that the attribute is unsupported.
    if (element.object() & PartBits)
        return LYAXErrorAttributeUnsupported;
    const int result = writeWindowLocked(*window, attribute, value);
    // Told after the write, with true marking a write, and also when the write was refused.
    if (desktop_.windowCallObserver_)
        desktop_.windowCallObserver_(*window, attribute, true);
    return result;
}

// Supports two pairs only: AXPress on a close button and AXRaise on a window.
int SimAccessibility::performAction(const LYAXElement &element, const QString &action) {
    if (int error = roundTrip(element))
        return error;
    auto guard = desktop_.lock();
    SimWindow *window = desktop_.windowLocked(quint32(element.object() & WindowMask));
    const bool pressesClose = isCloseButton(element) && action == QLatin1String("AXPress");
    // The action is judged before the window is checked, so an unknown action on a vanished window
    // answers that the action is unsupported.
    if (!pressesClose && (!isWindowElement(element) || action != QLatin1String("AXRaise")))
        return LYAXErrorActionUnsupported;
    if (!window || window->pid_ != element.pid())
        return LYAXErrorInvalidUIElement;
    if (pressesClose) {
        // The press is counted before the close, while the window is sure to be there, and nothing
        // reads the window after closing it.
        ++window->writeCounts_[action];
        if (!window->ignoresWrites_)
            window->close();
        return LYAXErrorSuccess;
    }
    ++window->writeCounts_[action];
    // A window that ignores writes still counts the call and answers success, so a caller learns
    // that nothing happened only by reading the state again.
    if (window->ignoresWrites_)
        return LYAXErrorSuccess;
    // Raising orders the window to the front of its application without
    // activating the application; the frontmost one's display follows it to
    // its Space.
    desktop_.bringToFrontLocked(window->number_);
    if (SimApplication *app = desktop_.runningLocked(window->pid_))
        desktop_.focusLocked(*app, window->number_);
    // The Space changes only if the window's application is already frontmost, and never for a
    // minimized window, which has nothing to show there.
    if (desktop_.frontmostLocked() == window->pid_ && !window->minimized_)
        desktop_.showSpaceOfLocked(*window);
    return LYAXErrorSuccess;
}

LYAXElementResult SimAccessibility::elementAtPosition(const LYAXElement &element, double x, double y) {
    if (int error = roundTrip(element))
        return {error, {}};
    auto guard = desktop_.lock();
    // Only the system-wide element, which searches the windows of all applications, or an
    // application element, which searches its own, can be asked. Windows and parts are refused.
    const bool anyApplication = isSystemWide(element);
    if (!anyApplication && element.object() != 0)
        return {LYAXErrorIllegalArgument, {}};
    // The Dock's process answers for its own elements, so its hits never come from the window
    // list.
    if (!anyApplication && element.pid() == desktop_.dock_->processLocked())
        return desktop_.dock_->elementAtLocked(QPointF(x, y));
    // The first match ends the search, so the order of this list decides which of several
    // overlapping windows is hit.
    for (quint32 number : desktop_.order_) {
        SimWindow *window = desktop_.windowLocked(number);
        // Click-through windows and windows out of view are not hit.
        if (window->ignoresMouseEvents_ || !desktop_.onScreenLocked(*window))
            continue;
        // Other applications' windows are skipped, not treated as cover: asked of one application,
        // a point finds its window even beneath another's.
        if (!anyApplication && window->pid_ != element.pid())
            continue;
        // Settled before its frame is used, as in readWindowLocked, so that a hit test and a read
        // of the position agree.
        window->settleLocked();
        if (!window->frame_.contains(QPointF(x, y)))
            continue;
        // A window without Accessibility (a panel) answers for its application.
        return {LYAXErrorSuccess, window->accessible_ ? contentElementFor(window->pid_, number)
                                                      : applicationElementFor(window->pid_)};
    }
    return {LYAXErrorNoValue, {}};
}

// Taken from the handle alone, so it needs neither trust nor a running process and costs no round
// trip.
LYAXNumberResult SimAccessibility::pid(const LYAXElement &element) {
    if (element.isNull())
        return {LYAXErrorIllegalArgument, 0};
    return {LYAXErrorSuccess, element.pid()};
}

bool SimAccessibility::windowNumberAvailable() {
    auto guard = desktop_.lock();
    return desktop_.windowNumberAvailable_;
}

// Makes no round trip: it sleeps for no latency and is not counted as a call, so it checks trust
// itself. Availability is tested first and hides a lack of trust.
LYAXNumberResult SimAccessibility::windowNumber(const LYAXElement &element) {
    auto guard = desktop_.lock();
    if (!desktop_.windowNumberAvailable_)
        return {LYAXErrorNotImplemented, 0};
    if (!desktop_.trusted_)
        return {LYAXErrorAPIDisabled, 0};
    if (element.isNull() || element.object() == 0 || isSystemWide(element))
        return {LYAXErrorIllegalArgument, 0};
    // Parts are accepted and answer with the number of their window.
    const quint32 number = quint32(element.object() & WindowMask);
    const SimWindow *window = desktop_.windowLocked(number);
    if (!window || window->pid_ != element.pid())
        return {LYAXErrorInvalidUIElement, 0};
    return {LYAXErrorSuccess, number};
}

std::unique_ptr<LYAXObserver> SimAccessibility::createObserver(qint32 pid, int *error) {
    auto guard = desktop_.lock();
    int result = LYAXErrorSuccess;
    if (!desktop_.trusted_)
        result = LYAXErrorAPIDisabled;
    else if (pid < 1)
        result = LYAXErrorIllegalArgument;
    // The error pointer is optional. When given, it is written on success too, so the caller need
    // not clear it first.
    if (error)
        *error = result;
    if (result)
        return nullptr;
    return std::make_unique<SimAXObserver>(desktop_, pid);
}

// ---- reads

LYAXValueResult SimAccessibility::readLocked(const LYAXElement &element, const QString &attribute) {
    if (isSystemWide(element))
        return readSystemWideLocked(attribute);
    SimApplication *app = desktop_.runningLocked(element.pid());
    if (!app)
        return failure(LYAXErrorCannotComplete);
    // The Dock is asked before the ordinary lookup. An empty optional means it has no answer of
    // its own, and the read goes on below.
    if (std::optional<LYAXValueResult> dock = desktop_.dock_->readLocked(element, attribute))
        return *dock;
    if (element.object() == 0)
        return readApplicationLocked(*app, attribute);
    const quint32 number = quint32(element.object() & WindowMask);
    SimWindow *window = desktop_.windowLocked(number);
    // Both the number and the process must match; a window number paired with the wrong pid is an
    // invalid element.
    if (!window || window->pid_ != element.pid())
        return failure(LYAXErrorInvalidUIElement);
    if (!(element.object() & PartBits))
        return readWindowLocked(*window, attribute);
    if (element.object() & CloseButtonBit) {
        if (attribute == QLatin1String("AXRole"))
            return value(QStringLiteral("AXButton"));
        if (attribute == QLatin1String("AXSubrole"))
            return value(QStringLiteral("AXCloseButton"));
        return failure(LYAXErrorAttributeUnsupported);
    }
    // Neither a window nor a close button, so this is the text area. Its window, parent and
    // top-level element are all the same window.
    if (attribute == QLatin1String("AXRole"))
        return value(QStringLiteral("AXTextArea"));
    if (attribute == QLatin1String("AXWindow") || attribute == QLatin1String("AXParent") ||
        attribute == QLatin1String("AXTopLevelUIElement"))
        return value(elementValue(windowElementFor(window->pid_, number)));
    return failure(LYAXErrorAttributeUnsupported);
}

LYAXValueResult SimAccessibility::readApplicationLocked(SimApplication &app, const QString &attribute) {
    // An attribute without a configured error yields 0 here and is read normally; a configured one
    // wins over any real value.
    if (int error = app.attributeErrors_.value(attribute))
        return failure(error);
    if (attribute == QLatin1String("AXRole"))
        return value(QStringLiteral("AXApplication"));
    if (attribute == QLatin1String("AXTitle"))
        return textOrNoValue(app.name_);
    if (attribute == QLatin1String("AXWindows")) {
        // Front to back, from the application's own windows, so that reading
        // every application costs what their windows number, not their square.
        std::vector<std::pair<std::size_t, quint32>> open;
        for (quint32 number : app.windows_) {
            const SimWindow *window = desktop_.windowLocked(number);
            // Windows without Accessibility are left out of the list, though elementAtPosition can
            // still hit them.
            if (window && window->pid_ == app.pid_ && window->accessible_)
                open.emplace_back(desktop_.orderIndexLocked(number), number);
        }
        // Pairs sort by their order index first: window 7 at index 2 and window 9 at index 0 come
        // out as 9, 7.
        std::sort(open.begin(), open.end());
        QVariantList windows;
        for (const auto &[index, number] : open)
            windows.append(elementValue(windowElementFor(app.pid_, number)));
        return value(windows);
    }
    if (attribute == QLatin1String("AXFocusedWindow") || attribute == QLatin1String("AXMainWindow")) {
        const quint32 number =
            attribute == QLatin1String("AXMainWindow") ? app.mainWindow_ : app.focusedWindow_;
        // Number 0 stands for no window, which is a missing value and not an unsupported
        // attribute.
        if (!number)
            return failure(LYAXErrorNoValue);
        return value(elementValue(windowElementFor(ownerLocked(app, number), number)));
    }
    if (attribute == QLatin1String("AXFocusedUIElement")) {
        const LYAXElement focused = focusedElementLocked(app);
        return focused.isNull() ? failure(LYAXErrorNoValue) : value(elementValue(focused));
    }
    if (attribute == QLatin1String("AXHidden"))
        return value(app.hidden_);
    if (attribute == QLatin1String("AXFrontmost"))
        return value(desktop_.frontmostLocked() == app.pid_);
    // Supported only by an application that already holds a value. Without one the read ends as
    // unsupported, and writeApplicationLocked refuses the write likewise.
    if (attribute == QLatin1String("AXEnhancedUserInterface") && app.enhancedUserInterface_)
        return value(*app.enhancedUserInterface_);
    return failure(LYAXErrorAttributeUnsupported);
}

LYAXValueResult SimAccessibility::readWindowLocked(SimWindow &window, const QString &attribute) {
    if (int error = window.attributeErrors_.value(attribute))
        return failure(error);
    // Must precede the field reads below, which take the window's state as it stands. A configured
    // error returns before this and leaves the window unsettled.
    window.settleLocked();
    const SimApplication *app = desktop_.runningLocked(window.pid_);
    if (attribute == QLatin1String("AXRole"))
        return textOrNoValue(window.role_);
    if (attribute == QLatin1String("AXSubrole"))
        return textOrNoValue(window.subrole_);
    // Unlike the other texts, an empty title is a valid value and not an error.
    if (attribute == QLatin1String("AXTitle"))
        return value(window.title_);
    if (attribute == QLatin1String("AXDocument"))
        return textOrNoValue(window.document_);
    if (attribute == QLatin1String("AXIdentifier"))
        return textOrNoValue(window.identifier_);
    if (attribute == QLatin1String("AXPosition"))
        return value(window.frame_.topLeft());
    if (attribute == QLatin1String("AXSize"))
        return value(window.frame_.size());
    if (attribute == QLatin1String("AXMinimized"))
        return value(window.minimized_);
    if (attribute == QLatin1String("AXFullScreen"))
        return value(window.fullScreen_);
    // Main and focused are not stored in the window but compared with the numbers its application
    // holds, so changing those moves both answers at once.
    if (attribute == QLatin1String("AXMain"))
        return value(app && app->mainWindow_ == window.number_);
    if (attribute == QLatin1String("AXFocused"))
        return value(app && app->focusedWindow_ == window.number_);
    // A sheet's parent is the window it is attached to, any other window's is the application.
    // With sheetOf_ 7 the answer is the handle of window 7.
    if (attribute == QLatin1String("AXParent"))
        return value(elementValue(window.sheetOf_ ? windowElementFor(window.pid_, window.sheetOf_)
                                                  : applicationElementFor(window.pid_)));
    if (attribute == QLatin1String("AXCloseButton"))
        return window.closeButton_ ? value(elementValue(closeButtonElementFor(window.pid_, window.number_)))
                                   : failure(LYAXErrorNoValue);
    return failure(LYAXErrorAttributeUnsupported);
}

LYAXValueResult SimAccessibility::readSystemWideLocked(const QString &attribute) {
    if (attribute == QLatin1String("AXRole"))
        return value(QStringLiteral("AXSystemWide"));
    // With no application in front, the role above is still answered and the focus attributes
    // report no value.
    SimApplication *front = desktop_.runningLocked(desktop_.frontmostLocked());
    if (attribute == QLatin1String("AXFocusedApplication"))
        return front ? value(elementValue(applicationElementFor(front->pid_))) : failure(LYAXErrorNoValue);
    if (attribute == QLatin1String("AXFocusedUIElement")) {
        const LYAXElement focused = front ? focusedElementLocked(*front) : LYAXElement();
        return focused.isNull() ? failure(LYAXErrorNoValue) : value(elementValue(focused));
    }
    return failure(LYAXErrorAttributeUnsupported);
}

LYAXElement SimAccessibility::focusedElementLocked(SimApplication &app) {
    if (!app.focusedWindow_)
        return {};
    const qint32 owner = ownerLocked(app, app.focusedWindow_);
    // The same focused window gives its text area or the window itself, depending on whether focus
    // lies inside it.
    return app.focusInsideWindow_ ? contentElementFor(owner, app.focusedWindow_)
                                  : windowElementFor(owner, app.focusedWindow_);
}

// An application's focus may name another process's window while focus
// passes between them; the window's handle then carries that process.
qint32 SimAccessibility::ownerLocked(const SimApplication &app, quint32 window) const {
    const SimWindow *owned = desktop_.windowLocked(window);
    // If the window no longer exists, the application's own pid is used, so the handle can still
    // be built; reading it then fails as invalid.
    return owned ? owned->pid_ : app.pid_;
}

// ---- writes

bool SimAccessibility::settableLocked(const LYAXElement &element, const QString &attribute, int *error) {
    // Reading comes first because an attribute the element does not have cannot be settable
    // either.
    const LYAXValueResult read = readLocked(element, attribute);
    const bool isWindow = isWindowElement(element);
    // Only these errors are passed on. Others, such as no value, leave the error at success, so
    // AXFocusedWindow counts as settable even while nothing is focused.
    if (read.error == LYAXErrorAttributeUnsupported || read.error == LYAXErrorInvalidUIElement ||
        read.error == LYAXErrorCannotComplete) {
        *error = read.error;
        return false;
    }
    if (isWindow) {
        const SimWindow *window = desktop_.windowLocked(quint32(element.object()));
        if (attribute == QLatin1String("AXFullScreen"))
            return window->fullScreenSettable_;
        return QStringList{"AXPosition", "AXSize", "AXMinimized", "AXMain", "AXFocused"}.contains(attribute);
    }
    if (element.object() == 0 && !isSystemWide(element))
        return QStringList{"AXFrontmost", "AXHidden", "AXEnhancedUserInterface", "AXFocusedWindow"}.contains(
            attribute);
    // Parts of windows and the system-wide element end here: their attributes may be readable but
    // are not settable.
    return false;
}

int SimAccessibility::writeApplicationLocked(SimApplication &app, const QString &attribute,
                                             const QVariant &newValue) {
    // Counted before any check, so refused and failing attempts show in the count as well.
    ++app.writeCounts_[attribute];
    if (int error = app.attributeErrors_.value(attribute))
        return error;
    if (attribute == QLatin1String("AXFocusedWindow")) {
        if (newValue.metaType() != QMetaType::fromType<LYAXElement>())
            return LYAXErrorIllegalArgument;
        const LYAXElement window = newValue.value<LYAXElement>();
        const SimWindow *target = desktop_.windowLocked(quint32(window.object() & WindowMask));
        // The handle must carry this application's pid and name an existing window; a text area or
        // close button is refused even if its window exists.
        if (window.pid() != app.pid_ || !target || (window.object() & PartBits))
            return LYAXErrorIllegalArgument;
        desktop_.focusLocked(app, target->number_);
        return LYAXErrorSuccess;
    }
    const bool known = attribute == QLatin1String("AXFrontmost") || attribute == QLatin1String("AXHidden") ||
                       (attribute == QLatin1String("AXEnhancedUserInterface") && app.enhancedUserInterface_);
    if (!known)
        return LYAXErrorAttributeUnsupported;
    if (!holds(newValue, QMetaType::Bool))
        return LYAXErrorIllegalArgument;
    const bool on = newValue.toBool();
    if (attribute == QLatin1String("AXFrontmost")) {
        // Writing false is accepted and changes nothing, since an application gives up the front
        // only when another takes it.
        if (on)
            desktop_.activateLocked(app);
    } else if (attribute == QLatin1String("AXHidden")) {
        desktop_.setHiddenLocked(app, on);
    } else {
        // Only AXEnhancedUserInterface gets this far, and the test for known attributes has made
        // sure a value was already held.
        app.enhancedUserInterface_ = on;
    }
    return LYAXErrorSuccess;
}

int SimAccessibility::writeWindowLocked(SimWindow &window, const QString &attribute,
                                        const QVariant &newValue) {
    ++window.writeCounts_[attribute];
    if (int error = window.attributeErrors_.value(attribute))
        return error;
    if (attribute == QLatin1String("AXPosition") || attribute == QLatin1String("AXSize")) {
        const bool position = attribute == QLatin1String("AXPosition");
        // A position must arrive as QPointF and a size as QSizeF. Integer points and sizes are not
        // converted.
        if (!holds(newValue, position ? QMetaType::QPointF : QMetaType::QSizeF))
            return LYAXErrorIllegalArgument;
        // Each write carries one half of the frame and passes nullopt for the other.
        if (position)
            window.writeFrameLocked(newValue.toPointF(), std::nullopt);
        else
            window.writeFrameLocked(std::nullopt, newValue.toSizeF());
        return LYAXErrorSuccess;
    }
    const QStringList flags{"AXMinimized", "AXFullScreen", "AXMain", "AXFocused"};
    if (!flags.contains(attribute) ||
        (attribute == QLatin1String("AXFullScreen") && !window.fullScreenSettable_))
        return LYAXErrorAttributeUnsupported;
    // The type is checked before ignoresWrites_, so even a window that ignores writes reports a
    // value of the wrong type.
    if (!holds(newValue, QMetaType::Bool))
        return LYAXErrorIllegalArgument;
    if (window.ignoresWrites_)
        return LYAXErrorSuccess;
    const bool on = newValue.toBool();
    if (attribute == QLatin1String("AXMinimized")) {
        window.setMinimizedLocked(on);
    } else if (attribute == QLatin1String("AXFullScreen")) {
        desktop_.setFullScreenLocked(window, on);
    } else if (on) {
        // AXMain and AXFocused share this branch, and true gives the window focus within its
        // application. False is accepted without effect, as it names no other window to take over.
        if (SimApplication *app = desktop_.runningLocked(window.pid_))
            desktop_.focusLocked(*app, window.number_);
    }
    return LYAXErrorSuccess;
}
