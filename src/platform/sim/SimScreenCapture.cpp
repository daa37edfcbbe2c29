/*
 * Answers screen-capture calls from the simulated desktop. A request is recorded and its reply
 * plan copied under the desktop's lock; reply() then takes two closures, one that answers and one
 * that refuses, and queues one at once, queues the answer after a delay, or holds it for
 * answerHeld(). The answering closure looks up permission and windows when it runs, so a change
 * made while a request waits shows in its result. Handlers are called after the locks taken here
 * are released.
 */
#include "platform/sim/SimScreenCapture.h"

#include "base/Dispatch.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimSpaces.h"

#include <cmath>

namespace {

const QString SimCaptureDomain = QStringLiteral("local.lanye.sim.screen-capture");

LYError captureError(int code, const QString &text) {
    return LYError{SimCaptureDomain, code, text};
}

const LYError &noPermission() {
    static const LYError error = captureError(1, QStringLiteral("没有屏幕录制权限。"));
    return error;
}

const LYError &refused() {
    static const LYError error = captureError(2, QStringLiteral("屏幕录制服务未能完成请求。"));
    return error;
}

} // namespace

SimScreenCapture::SimScreenCapture(SimDesktop &desktop)
    : desktop_(desktop), queue_(std::make_shared<LYSerialQueue>(QueueLabel)) {}

SimScreenCapture::~SimScreenCapture() = default;

bool SimScreenCapture::preflightAccess() {
    auto guard = desktop_.lock();
    return desktop_.screenRecordingPermitted_;
}

void SimScreenCapture::getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                           ContentHandler handler) {
    // The plan is copied, so a later setContentReply() affects later requests and not this one.
    // The lock ends before reply(), which takes it again itself for a held answer.
    SimCaptureReply how;
    {
        auto guard = desktop_.lock();
        ++contentRequests_;
        how = contentReply_;
    }
    reply(
        how,
        [this, excludeDesktopWindows, onScreenWindowsOnly, handler] {
            answerContent(excludeDesktopWindows, onScreenWindowsOnly, handler);
        },
        [handler] { handler(std::nullopt, refused()); });
}

double SimScreenCapture::pointPixelScale(quint32 windowID) {
    return desktop_.windowBackingScale(windowID);
}

void SimScreenCapture::captureImage(quint32 windowID, const LYCaptureConfiguration &configuration,
                                    ImageHandler handler) {
    SimCaptureReply how;
    {
        auto guard = desktop_.lock();
        // Recorded before the reply is chosen, so requests that end in an error or stay held count
        // in imageRequests() and configurations() too.
        configurations_[windowID].append(configuration);
        // A window's own reply wins over the general one, even when the general one is set later.
        // Nothing here removes an own reply; it can only be replaced.
        const auto own = windowReplies_.find(windowID);
        how = own != windowReplies_.end() ? own->second : imageReply_;
    }
    reply(
        how, [this, windowID, configuration, handler] { answerImage(windowID, configuration, handler); },
        [handler] { handler(QImage(), refused()); });
}

// Every answer runs on the service's queue; a late one is put there by a
// main-queue timer, standing in for the service's own clock.
void SimScreenCapture::reply(const SimCaptureReply &how, Answer answer, Answer refuse) {
    // Only Error uses refuse. Late and Never deliver the answering closure, which can still report
    // missing permission or a missing window.
    switch (how.kind) {
    case SimCaptureReply::Now:
        queue_->async(std::move(answer));
        return;
    case SimCaptureReply::Error:
        queue_->async(std::move(refuse));
        return;
    case SimCaptureReply::Late:
        // The answer carries a raw pointer to this object, so the timer holds only weak
        // references: if the object has gone when the delay ends, alive_ has gone with it and the
        // answer is dropped without calling its handler.
        LYMainAfter(how.delay, [alive = std::weak_ptr<int>(alive_), queue = std::weak_ptr(queue_),
                                answer = std::move(answer)] {
            const std::shared_ptr<LYSerialQueue> target = queue.lock();
            if (alive.lock() && target)
                target->async(answer);
        });
        return;
    case SimCaptureReply::Never: {
        auto guard = desktop_.lock();
        held_.push_back(std::move(answer));
        return;
    }
    }
}

int SimScreenCapture::answerHeld() {
    // The list is swapped out under the lock and queued outside it. A request held meanwhile lands
    // in the emptied held_ and waits for the next call.
    std::vector<Answer> held;
    {
        auto guard = desktop_.lock();
        held.swap(held_);
    }
    for (Answer &answer : held)
        queue_->async(std::move(answer));
    // Moving the closures out leaves the elements in place, so the size is still the number
    // answered.
    return int(held.size());
}

void SimScreenCapture::answerContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                     const ContentHandler &handler) {
    QList<LYShareableWindow> windows;
    {
        auto guard = desktop_.lock();
        if (!desktop_.screenRecordingPermitted_) {
            // Unlocked by hand because the handler is called inside the guard's scope and must not
            // run under the desktop's lock.
            guard.unlock();
            handler(std::nullopt, noPermission());
            return;
        }
        for (quint32 number : desktop_.order_) {
            const SimWindow &window = *desktop_.windowLocked(number);
            // A negative layer is what counts as a desktop window here. The two filters are
            // independent, and a window must pass each one that is asked for.
            if ((excludeDesktopWindows && window.layer_ < 0) ||
                (onScreenWindowsOnly && !desktop_.onScreenLocked(window)))
                continue;
            window.settleLocked();
            windows.append(LYShareableWindow{window.number_, window.pid_, window.frame_, window.title_});
        }
    }
    handler(windows, std::nullopt);
}

void SimScreenCapture::answerImage(quint32 windowID, const LYCaptureConfiguration &configuration,
                                   const ImageHandler &handler) {
    // Permission is checked before the window is looked up, so without permission a vanished
    // window reports error 1, not 3.
    if (!preflightAccess()) {
        handler(QImage(), noPermission());
        return;
    }
    // The look is read when the answer runs: a window closed after the request, but before its
    // answer, gives error 3.
    const std::optional<SimWindowLook> look = desktop_.windowLook(windowID);
    if (!look) {
        handler(QImage(), captureError(3, QStringLiteral("窗口已不存在。")));
        return;
    }
    QSize pixels(configuration.width, configuration.height);
    // A size is empty when either side is zero or less, so 800 by 0 is treated as no size at all
    // and the native size is used.
    if (pixels.isEmpty()) {
        const double scale = configuration.bestResolution ? pointPixelScale(windowID) : 1;
        // A 400 by 300 window at scale 2 gives 800 by 600 pixels. A side of 0.3 at scale 1 rounds
        // to 0 and is raised to 1, so the picture never has an empty side.
        pixels = QSize(std::max(1, int(std::lround(look->size.width() * scale))),
                       std::max(1, int(std::lround(look->size.height() * scale))));
    }
    handler(SimWindowPicture(*look, pixels), std::nullopt);
}

void SimScreenCapture::setContentReply(const SimCaptureReply &reply) {
    auto guard = desktop_.lock();
    contentReply_ = reply;
}

void SimScreenCapture::setImageReply(const SimCaptureReply &reply) {
    auto guard = desktop_.lock();
    imageReply_ = reply;
}

void SimScreenCapture::setImageReply(quint32 window, const SimCaptureReply &reply) {
    auto guard = desktop_.lock();
    windowReplies_[window] = reply;
}

int SimScreenCapture::contentRequests() const {
    auto guard = desktop_.lock();
    return contentRequests_;
}

int SimScreenCapture::imageRequests(quint32 window) const {
    auto guard = desktop_.lock();
    // Looked up without inserting, so asking about a window that was never captured gives 0 and
    // leaves no entry behind.
    if (window)
        return configurations_.count(window) ? int(configurations_.at(window).size()) : 0;
    int all = 0;
    for (const auto &[number, asked] : configurations_)
        all += int(asked.size());
    return all;
}

QList<LYCaptureConfiguration> SimScreenCapture::configurations(quint32 window) const {
    auto guard = desktop_.lock();
    return configurations_.count(window) ? configurations_.at(window) : QList<LYCaptureConfiguration>();
}
