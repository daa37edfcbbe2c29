#pragma once

#include "platform/ScreenCapture.h"

#include <QMap>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class LYSerialQueue;
class SimDesktop;

// How the simulated capture service answers a call.
struct SimCaptureReply {
    enum Kind {
        Now,   // on the service's thread at once
        Late,  // on the service's thread once `delay` seconds of uptime have passed
        Never, // held until answerHeld(), as a service that stalled
        Error, // at once, with an error
    };
    Kind kind = Now;
    double delay = 0;
};

// Screen capture in the simulated desktop. The permission is the desktop's
// screen-recording switch. The directory lists the open windows of the world;
// a picture is SimWindowPicture of the window at the size asked (its native
// pixels when none is asked), tagged with the window's colour space.
//
// Answers come on the service's own serial queue QueueLabel: a worker thread
// in the program, a queue the test drains under the manual engine. What an
// answer holds is read from the world when it is delivered.
class SimScreenCapture : public ScreenCapture {
  public:
    static inline const QString QueueLabel = QStringLiteral("local.lanye.sim.screen-capture");

    explicit SimScreenCapture(SimDesktop &desktop);
    ~SimScreenCapture() override;

    bool preflightAccess() override;
    void getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                             ContentHandler handler) override;
    double pointPixelScale(quint32 windowID) override;
    void captureImage(quint32 windowID, const LYCaptureConfiguration &configuration,
                      ImageHandler handler) override;

    // --- steering ---
    void setContentReply(const SimCaptureReply &reply);
    void setImageReply(const SimCaptureReply &reply);                 // windows without a reply of their own
    void setImageReply(quint32 window, const SimCaptureReply &reply); // this window only
    // Answers every held call now (on the service's queue); returns how many.
    int answerHeld();

    // --- spies ---
    int contentRequests() const;
    int imageRequests(quint32 window = 0) const; // 0: of every window
    // The configurations asked for this window, in order.
    QList<LYCaptureConfiguration> configurations(quint32 window) const;

  private:
    using Answer = std::function<void()>;
    void reply(const SimCaptureReply &how, Answer answer, Answer refuse);
    void answerContent(bool excludeDesktopWindows, bool onScreenWindowsOnly, const ContentHandler &handler);
    void answerImage(quint32 windowID, const LYCaptureConfiguration &configuration,
                     const ImageHandler &handler);

    SimDesktop &desktop_;
    std::shared_ptr<LYSerialQueue> queue_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // fences late answers
    // Under the desktop's lock.
    SimCaptureReply contentReply_;
    SimCaptureReply imageReply_;
    std::map<quint32, SimCaptureReply> windowReplies_;
    std::vector<Answer> held_;
    int contentRequests_ = 0;
    std::map<quint32, QList<LYCaptureConfiguration>> configurations_;
};
