/*
 * Checks the simulated screen capture service: the directory of shareable windows, pictures of
 * single windows, and replies that fail, come late or are held back. Each request returns at once
 * with a shared record, and the service's callback fills it in later away from the main thread.
 * Tests therefore request, call deliver and then look at the record. Two windows of one
 * application, on which the tests work, differ in size and colour space.
 */
#include "SimDesktopTest.h"

#include "platform/ScreenCapture.h"
#include "platform/sim/SimScreenCapture.h"

#include <QColorSpace>

namespace {

class SimScreenCaptureTest : public SimDesktopTest {
  protected:
    // Shared between the test and the callback, so a reply that comes late still has a place to
    // go. The count tells no reply yet from a reply with empty content, and would show a second
    // reply.
    struct Answers {
        int count = 0;
        std::optional<QList<LYShareableWindow>> windows;
        QImage image;
        std::optional<LYError> error;
    };

    std::shared_ptr<Answers> directory() {
        auto answers = std::make_shared<Answers>();
        capture().getShareableContent(true, false, [answers](const auto &windows, const auto &error) {
            EXPECT_FALSE(LYIsMainThread());
            ++answers->count;
            answers->windows = windows;
            answers->error = error;
        });
        return answers;
    }
    std::shared_ptr<Answers> picture(quint32 window, LYCaptureConfiguration configuration = {}) {
        auto answers = std::make_shared<Answers>();
        capture().captureImage(window, configuration, [answers](const QImage &image, const auto &error) {
            EXPECT_FALSE(LYIsMainThread());
            ++answers->count;
            answers->image = image;
            answers->error = error;
        });
        return answers;
    }
    // The main work runs first and then the service's own queue is drained. Replies that wait on
    // the virtual clock need the clock advanced before this.
    void deliver() {
        dispatch().runUntilIdle();
        dispatch().drain(SimScreenCapture::QueueLabel);
    }

    ScreenCapture &capture() { return LYPlatform().screenCapture(); }
    SimScreenCapture &sim() { return desktop().screenCapture(); }

    // Members are built in this order: the windows need the application, and the draft, added
    // last, is in front of the list.
    SimApplication &notes = desktop().launchApplication(
        {.bundleID = "com.example.Notes", .name = "Notes", .color = QColor(40, 120, 220)});
    SimWindow &list = notes.addWindow({.title = "List", .frame = QRectF(10, 40, 400, 300)});
    SimWindow &draft = notes.addWindow(
        {.title = "Draft", .frame = QRectF(500, 40, 300, 200), .colorSpace = QColorSpace::DisplayP3});
};

TEST_F(SimScreenCaptureTest, DirectoryListsOpenWindowsFrontToBackOnTheServicesThread) {
    list.setMinimized(true); // off screen, still shareable
    const auto answers = directory();
    EXPECT_EQ(answers->count, 0); // nothing on the caller's thread
    deliver();
    ASSERT_EQ(answers->count, 1);
    ASSERT_TRUE(answers->windows);
    ASSERT_EQ(answers->windows->size(), 2);
    const LYShareableWindow &front = answers->windows->at(0);
    EXPECT_EQ(front.windowID, draft.number());
    EXPECT_EQ(front.ownerPID, notes.pid());
    EXPECT_EQ(front.frame, QRectF(500, 40, 300, 200));
    EXPECT_EQ(front.title, "Draft");
    EXPECT_EQ(answers->windows->at(1).windowID, list.number());
    EXPECT_EQ(sim().contentRequests(), 1);

    desktop().setScreenRecordingPermitted(false);
    const auto refused = directory();
    deliver();
    // A refusal still answers, with an error and no list, which differs from an empty list.
    EXPECT_FALSE(refused->windows);
    EXPECT_TRUE(refused->error);
}

TEST_F(SimScreenCaptureTest, PictureIsTheWindowsOwnDrawingInItsColourSpace) {
    EXPECT_EQ(capture().pointPixelScale(list.number()), 2);
    // Without a size in the configuration the picture has the window's size in pixels: 400 by 300
    // points at scale 2 gives 800 by 600. The other request names its size and gets just that.
    const auto native = picture(list.number());
    const auto asked = picture(draft.number(), {.width = 150, .height = 100});
    deliver();
    ASSERT_EQ(native->count, 1);
    EXPECT_EQ(native->image.size(), QSize(800, 600));
    EXPECT_EQ(native->image.colorSpace(), QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(native->image, SimWindowPicture(*desktop().windowLook(list.number()), QSize(800, 600)));
    // The body carries the application's colour.
    EXPECT_EQ(native->image.pixelColor(400, 590).rgb(), QColor(40, 120, 220).lighter(115).rgb());
    EXPECT_EQ(asked->image.size(), QSize(150, 100));
    EXPECT_EQ(asked->image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(sim().imageRequests(), 2);
    EXPECT_EQ(sim().configurations(draft.number()).at(0).width, 150);

    // A closed window gives a null image with an error.
    draft.close();
    const auto gone = picture(draft.number());
    deliver();
    EXPECT_TRUE(gone->image.isNull());
    EXPECT_TRUE(gone->error);
}

TEST_F(SimScreenCaptureTest, EachKindOfReply) {
    sim().setImageReply({.kind = SimCaptureReply::Late, .delay = 0.5});
    // The reply set for one window takes precedence over the general one, so the draft is held
    // while the list's picture is merely late. Directory requests have their own setting.
    sim().setImageReply(draft.number(), {.kind = SimCaptureReply::Never});
    sim().setContentReply({.kind = SimCaptureReply::Error});
    const auto late = picture(list.number());
    const auto never = picture(draft.number());
    const auto failed = directory();
    deliver();
    EXPECT_EQ(late->count, 0);
    EXPECT_EQ(never->count, 0);
    ASSERT_EQ(failed->count, 1);
    EXPECT_TRUE(failed->error);

    // Advancing makes the late reply due; deliver then runs it on the service's queue.
    dispatch().advance(0.5);
    deliver();
    EXPECT_EQ(late->count, 1);
    EXPECT_FALSE(late->image.isNull());
    EXPECT_EQ(never->count, 0);

    // Returns how many held replies it let go. They still need deliver to reach their callbacks,
    // and a second call finds none left.
    EXPECT_EQ(sim().answerHeld(), 1);
    deliver();
    EXPECT_EQ(never->count, 1);
    EXPECT_FALSE(never->image.isNull());
    EXPECT_EQ(sim().answerHeld(), 0);
}

} // namespace
