/*
 * Drives LYWindowCatalog's activations and window actions against a simulated desktop and checks
 * what each reports, in which order it touches the applications and when it gives up. activate()
 * and act() start an operation and return an Outcome that the completion fills in later, so a test
 * can read it while work is still queued and again after settle(). The work moves between the main
 * thread and the queue named by QueueLabel, and the tests step through these moves with simulated
 * time. Windows of other applications are confirmed through AXFocusedWindow, the program's own
 * window through QApplication's active window.
 */
#include "base/LYActivationNotices.h"
#include "catalog/CatalogFixture.h"
#include "catalog/LYWindowError.h"
#include "platform/Accessibility.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWorldState.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>

namespace {

// Activations and window actions on the simulated desktop: Mail is in front,
// Notes has two windows, Draft behind List.
class WindowActivationTest : public CatalogFixture {
  protected:
    // Shared by the test and the completion callback. Counting the calls exposes a missing report
    // as well as a repeated one; error holds what the last call brought.
    struct Outcome {
        int completions = 0;
        std::optional<LYError> error;
        // 0 stands for success and also for no report yet, so it proves success only together with
        // completions == 1.
        int code() const { return error ? error->code : 0; }
    };

    // The members are set up before this body runs, so Draft and List already exist when Inbox is
    // added, and Mail is brought forward after all of them.
    WindowActivationTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        mail.addWindow({.title = "Inbox", .frame = QRectF(50, 60, 700, 500)});
        mail.activate();
        LYNotificationCenter::defaultCenter().addObserver(
            LYExternalWindowWillActivateNotification, nullptr, [this](const LYNotification &notice) {
                // Stores who was in front at the moment of the notice, which lets a test prove
                // that the announcement came before the switch.
                notices << QStringLiteral("external, front %1").arg(desktop().frontmostPID());
                externalInfo = notice.userInfo;
            });
        LYNotificationCenter::defaultCenter().addObserver(
            LYWindowWillActivateNotification, nullptr, [this](const LYNotification &notice) {
                notices << QStringLiteral("own, front %1").arg(desktop().frontmostPID());
                // For an own window the notice carries the widget itself as its object; for
                // another application's window the details travel in userInfo.
                EXPECT_EQ(notice.object, own.get());
            });
    }
    // Runs before own is destroyed. The active window is global to QApplication, so clearing it
    // keeps one test's window from counting as active in the next.
    ~WindowActivationTest() override { QApplication::setActiveWindow(nullptr); }

    LYWindowItemRef item(const QString &title) { return listed(catalog, title); }
    // Returns without running any queued work. The callback holds its own reference to the
    // outcome, so a late completion still has somewhere to write after the test lets go of its
    // pointer. With registered set, the call takes the shortcut entry point, the one that is let
    // through under secure input.
    std::shared_ptr<Outcome> activate(const LYWindowItemRef &target, bool registered = false) {
        auto outcome = std::make_shared<Outcome>();
        const auto done = [outcome](const std::optional<LYError> &error) {
            EXPECT_TRUE(LYIsMainThread());
            ++outcome->completions;
            outcome->error = error;
        };
        if (registered)
            catalog.activateItemFromRegisteredShortcut(target, done);
        else
            catalog.activateItem(target, done);
        return outcome;
    }
    // Does the same bookkeeping as activate() for actions chosen by name, such as "minimize" and
    // "close".
    std::shared_ptr<Outcome> act(const QString &action, const LYWindowItemRef &target) {
        auto outcome = std::make_shared<Outcome>();
        catalog.performAction(action, target, [outcome](const std::optional<LYError> &error) {
            ++outcome->completions;
            outcome->error = error;
        });
        return outcome;
    }
    // The widget belongs to own, and a second call destroys the earlier one; the returned pointer
    // is good only as long as own keeps that widget.
    QWidget *openOwnWindow(const QRect &geometry = QRect(300, 200, 640, 480)) {
        own.reset(QYMakeWindow<QWidget>(QYWindowKind::Regular));
        own->setWindowTitle("岚页设置");
        own->setGeometry(geometry);
        own->show();
        return own.get();
    }
    // Asks the application through Accessibility instead of looking into the simulator. An
    // element's object number equals the window's number here, so tests can compare the result
    // with draft.number().
    quint32 focusedWindow(SimApplication &app) {
        const LYAXValueResult focused =
            LYPlatform().accessibility().copyAttributeValue(app.element(), "AXFocusedWindow");
        return quint32(focused.value.value<LYAXElement>().object());
    }

    // The order of these members matters: notes must come before draft and list, which are added
    // through it. List is added second and therefore lies in front of Draft.
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    SimWindow &draft = notes.addWindow({.title = "Draft", .frame = QRectF(200, 150, 600, 400)});
    SimWindow &list = notes.addWindow({.title = "List", .frame = QRectF(900, 150, 400, 500)});
    LYWindowCatalog catalog;
    // Null until openOwnWindow() is called. Being declared after catalog, it is destroyed before
    // it.
    std::unique_ptr<QWidget> own;
    QStringList notices;
    QVariantMap externalInfo;
};

TEST_F(WindowActivationTest, ExternalWindowIsAnnouncedFirstAndReportedOnlyOnceFocused) {
    const LYWindowItemRef target = item("Draft");
    const auto outcome = activate(target);
    EXPECT_EQ(outcome->completions, 0);
    // Runs only the queue's part. What it hands to the main thread waits for the next line, which
    // in turn leaves the Accessibility phase queued; that is why no completion has come by the
    // third check.
    dispatch().drain(QueueLabel); // A
    dispatch().runUntilIdle();    // B: the notice, then the request
    // Exactly one notice, and it saw Mail in front although Notes is there by now: the
    // announcement went out before the request.
    EXPECT_EQ(notices, QStringList{QStringLiteral("external, front %1").arg(mail.pid())});
    EXPECT_EQ(externalInfo.value("windowID").toUInt(), draft.number());
    EXPECT_EQ(externalInfo.value("pid").toInt(), notes.pid());
    // The rectangle travels as a plain list in the order x, y, width, height.
    EXPECT_EQ(externalInfo.value("rect").toList(), (QVariantList{200.0, 150.0, 600.0, 400.0}));
    EXPECT_EQ(desktop().frontmostPID(), notes.pid());
    EXPECT_EQ(outcome->completions, 0); // not before the focus is verified
    settle();
    EXPECT_EQ(outcome->completions, 1);
    EXPECT_EQ(outcome->code(), 0);
    EXPECT_EQ(focusedWindow(notes), draft.number());
    // Draft started behind List, so finding it first shows that the window itself was raised and
    // not just its application.
    EXPECT_EQ(desktop().windowOrder().front(), draft.number());
}

// A window on another Space is activated where it is: its display shows
// that Space, and the change is announced.
TEST_F(WindowActivationTest, AWindowOnAnotherSpaceIsShownThere) {
    const quint32 display = SimWorldState::read(desktop()).displays.first().id;
    const quint64 there = desktop().spaces().addSpace(display);
    desktop().spaces().moveWindow(draft.number(), there);
    int spaceNotices = 0;
    LYPlatform().workspace().notificationCenter().addObserver(
        LYWorkspaceActiveSpaceDidChange, nullptr, [&](const LYNotification &) { ++spaceNotices; });
    // The record is taken after the move, so it describes the window while its Space is not the
    // one shown.
    const auto outcome = activate(item("Draft"));
    settle();
    EXPECT_EQ(outcome->code(), 0);
    EXPECT_EQ(desktop().spaces().current(display), there);
    EXPECT_EQ(spaceNotices, 1);
    // Asks the window server for what is on screen. Draft coming first shows both that its Space
    // is displayed and that it lies in front there.
    const QVariantList shown =
        LYPlatform().windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first().toMap().value(LYWindowNumberKey).toUInt(), draft.number());
}

TEST_F(WindowActivationTest, MinimizedWindowOfAHiddenApplicationIsBroughtBack) {
    draft.setMinimized(true);
    const LYWindowItemRef target = item("Draft");
    // Hidden only after the record was taken, so the record was listed while the application was
    // still visible, and the activation has to deal with a state that came later.
    notes.hide();
    // Slow to come forward: nudged through Accessibility while Mail stays in front.
    notes.setActivationDelay(0.5);
    const auto outcome = activate(target);
    settle();
    EXPECT_EQ(outcome->code(), 0);
    EXPECT_FALSE(draft.isMinimized());
    EXPECT_FALSE(notes.isHidden());
    // A single write shows that the nudge is sent once and not repeated with each poll during the
    // 0.5 s delay.
    EXPECT_EQ(notes.writeCount("AXFrontmost"), 1);
    EXPECT_EQ(desktop().frontmostPID(), notes.pid());
}

TEST_F(WindowActivationTest, ApplicationThatNeverComesForwardOrNeverFocusesFails) {
    struct Case {
        const char *name;
        std::function<void()> setUp;
        int code;
        QString text;
    };
    const std::vector<Case> cases{
        {"declines and refuses the nudge",
         [this] {
             notes.setRefusesActivation(true);
             notes.setAttributeError("AXFrontmost", LYAXErrorCannotComplete);
         },
         LYWindowErrorNotFrontmost, "未确认目标应用进入前台。"},
        {"focus cannot be read back",
         [this] { notes.setAttributeError("AXFocusedWindow", LYAXErrorCannotComplete); },
         LYWindowErrorFocusUnconfirmed, "已请求激活应用，但未确认目标窗口获得焦点（AX 0）。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each has to start again with another application in
        // front.
        mail.activate();
        c.setUp();
        // Simulated time, so the length of the wait can be checked to a microsecond however slowly
        // the test itself runs.
        const double start = dispatch().uptime();
        const auto outcome = activate(item("Draft"));
        settle();
        EXPECT_EQ(outcome->completions, 1);
        EXPECT_EQ(outcome->code(), c.code);
        EXPECT_EQ(outcome->error->description, c.text);
        // Ten polls 0.04 s apart, or twelve focus checks 0.06 s apart, held on the queue.
        EXPECT_NEAR(dispatch().uptime() - start, c.code == LYWindowErrorNotFrontmost ? 0.40 : 0.72, 1e-6);
        // Clears the injected faults. If the refusal stayed, the second case would already fail
        // while waiting for the application to come forward and never reach its focus checks.
        notes.setRefusesActivation(false);
        notes.setAttributeError("AXFrontmost", 0);
        notes.setAttributeError("AXFocusedWindow", 0);
    }
}

TEST_F(WindowActivationTest, SupersededOrLockedActivationsStopAtTheirNextStep) {
    // Queued, then superseded: refused at the entrance of its Accessibility
    // phase, nothing reaches the application.
    const LYWindowItemRef draftItem = item("Draft"), listItem = item("List");
    const auto first = activate(draftItem);
    dispatch().drain(QueueLabel);
    dispatch().runUntilIdle(); // A and B done; C queued
    // Any new action overtakes the pending one, even when it is of another kind and aims at
    // another window.
    const auto second = act("minimize", listItem);
    settle();
    EXPECT_EQ(first->completions, 1);
    EXPECT_EQ(first->code(), LYWindowErrorSuperseded);
    // Notes had already been asked to come forward in B. What superseding prevents are the writes
    // of C, so both counts stay at 0.
    EXPECT_EQ(notes.writeCount("AXFocusedWindow"), 0);
    EXPECT_EQ(draft.writeCount("AXMain"), 0);
    EXPECT_EQ(second->code(), 0);
    EXPECT_TRUE(list.isMinimized());

    // The screen locks while the queue waits for the application.
    mail.activate();
    notes.setActivationDelay(0.3);
    // Notes needs 0.3 s to come forward and the lock falls after 0.1 s, so it strikes in the
    // middle of the wait and the focus is never written.
    session.lockScreenAt(dispatch().uptime() + 0.1);
    const auto locked = activate(draftItem);
    settle();
    EXPECT_EQ(locked->completions, 1);
    EXPECT_EQ(locked->code(), LYWindowErrorSessionUnusable);
    EXPECT_EQ(notes.writeCount("AXFocusedWindow"), 0);

    // cancelPendingActions while an action waits for the queue.
    session.unlockScreen();
    const auto cancelled = act("close", draftItem);
    catalog.cancelPendingActions();
    settle();
    // An explicit cancel reports the same code as being overtaken by a newer action.
    EXPECT_EQ(cancelled->code(), LYWindowErrorSuperseded);
    EXPECT_FALSE(draft.isClosed());
}

TEST_F(WindowActivationTest, UnderSecureInputOnlyTheRegisteredActivationPasses) {
    const LYWindowItemRef target = item("Draft");
    session.setSecureInput(true);
    const auto plain = activate(target);
    EXPECT_EQ(plain->completions, 1); // refused within the call
    EXPECT_EQ(plain->code(), LYWindowErrorSessionUnusable);
    const auto action = act("minimize", target);
    EXPECT_EQ(action->code(), LYWindowErrorSessionUnusable);
    const auto registered = activate(target, true);
    settle();
    EXPECT_EQ(registered->completions, 1);
    EXPECT_EQ(registered->code(), 0);
    EXPECT_EQ(focusedWindow(notes), draft.number());
    // The mark belonged to that one activation.
    const auto later = activate(target);
    // This refusal too comes within the call, so the code can be read without settle().
    EXPECT_EQ(later->code(), LYWindowErrorSessionUnusable);
}

TEST_F(WindowActivationTest, RegisteredActivationOffTheMainThreadStopsTheProgram) {
    const LYWindowItemRef target = item("Draft");
    LYSerialQueue queue(QStringLiteral("test.registered"));
    // The call is only queued here. It runs inside the drain, which EXPECT_DEATH executes in a
    // child process, so the program stops there and this test goes on.
    queue.async([&] { catalog.activateItemFromRegisteredShortcut(target, [](const auto &) {}); });
    EXPECT_DEATH(dispatch().drain(QStringLiteral("test.registered")), "Registered commands are on main");
}

TEST_F(WindowActivationTest, ValidationRefusesStaleRecords) {
    const LYWindowItemRef draftItem = item("Draft");
    EXPECT_FALSE(catalog.validateItem(*draftItem));
    struct Case {
        const char *name;
        std::function<void(LYWindowItem &)> change;
        int code;
    };
    // Three kinds of refusal: a record that lacks a needed part or names the login window is an
    // invalid reference, one that no longer describes the process now under its pid counts as
    // closed, and an element belonging to another process means a changed owner. The launch time
    // has some tolerance: 0.009 s off still passes, 0.02 s does not.
    const std::vector<Case> cases{
        {"a login-window record", [](LYWindowItem &i) { i.bundleID = "com.apple.loginwindow"; },
         LYWindowErrorInvalidReference},
        {"no process", [](LYWindowItem &i) { i.pid = 0; }, LYWindowErrorInvalidReference},
        {"no element", [](LYWindowItem &i) { i.axElement = LYAXElement(); }, LYWindowErrorInvalidReference},
        {"no bundle", [](LYWindowItem &i) { i.bundleID.clear(); }, LYWindowErrorInvalidReference},
        {"relaunched under the same pid", [](LYWindowItem &i) { i.launchTime += 0.02; }, LYWindowErrorClosed},
        {"launch time within 0.01 s", [](LYWindowItem &i) { i.launchTime += 0.009; }, 0},
        {"another bundle now", [](LYWindowItem &i) { i.bundleID = "com.example.Other"; },
         LYWindowErrorClosed},
        {"element of another process",
         [this](LYWindowItem &i) {
             // Joins Mail's pid with Draft's window number, so only the owner disagrees with the
             // record.
             i.axElement = SimAccessibility::windowElementFor(mail.pid(), draft.number());
         },
         LYWindowErrorOwnerChanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so each case departs from the valid record only by its own change.
        LYWindowItem changed = *draftItem;
        c.change(changed);
        const std::optional<LYError> error = catalog.validateItem(changed);
        EXPECT_EQ(error ? error->code : 0, c.code);
    }
    notes.quit();
    EXPECT_EQ(catalog.validateItem(*draftItem)->description, "目标应用或窗口已关闭，请刷新窗口列表。");
    // Activation validates the record before queuing anything, so the refusal is there without
    // settle().
    const auto refused = activate(draftItem);
    EXPECT_EQ(refused->completions, 1);
    EXPECT_EQ(refused->code(), LYWindowErrorClosed);
}

TEST_F(WindowActivationTest, OwnWindowActivationKeepsItsFrameAndWaitsForTheWindowSystem) {
    QWidget *window = openOwnWindow();
    const LYWindowItemRef target = item("岚页设置");
    const QRect frame = window->frameGeometry();
    const auto outcome = activate(target);
    // Announced before the program came forward; the program was not hidden
    // and stays so.
    EXPECT_EQ(notices, QStringList{QStringLiteral("own, front %1").arg(mail.pid())});
    EXPECT_EQ(desktop().frontmostPID(), LYPlatform().workspace().processIdentifier());
    EXPECT_FALSE(desktop().ownApplication().isHidden());
    EXPECT_EQ(outcome->completions, 0); // never decided within the call
    // One main turn brings the first check, which finds no active window; that alone must not end
    // the activation.
    dispatch().runMainTurn();
    EXPECT_EQ(outcome->completions, 0);
    // The window system makes it key a little later.
    dispatch().advance(0.1);
    QApplication::setActiveWindow(window);
    // Enough for one more check, which now sees the active window.
    dispatch().advance(0.025);
    EXPECT_EQ(outcome->completions, 1);
    EXPECT_EQ(outcome->code(), 0);
    EXPECT_EQ(window->frameGeometry(), frame);

    // Hidden program: unhidden first.
    QApplication::setActiveWindow(nullptr);
    desktop().ownApplication().hide();
    const auto again = activate(item("岚页设置"));
    // Read before any dispatched work has run, so the unhiding happens within the call itself.
    EXPECT_FALSE(desktop().ownApplication().isHidden());
    QApplication::setActiveWindow(window);
    dispatch().advance(0.1);
    EXPECT_EQ(again->code(), 0);
}

TEST_F(WindowActivationTest, OwnWindowConfirmationEndsSupersededOrUnconfirmed) {
    QWidget *window = openOwnWindow();
    // Cancelled while waiting for confirmation: 30 even though it became key.
    const auto cancelled = activate(item("岚页设置"));
    // Lets the first check fail, so the cancel arrives while the confirmation is still waiting for
    // its next one.
    dispatch().runMainTurn();
    catalog.cancelPendingActions();
    QApplication::setActiveWindow(window);
    dispatch().advance(0.05);
    EXPECT_EQ(cancelled->completions, 1);
    EXPECT_EQ(cancelled->code(), LYWindowErrorSuperseded);

    // Never key: 13 checks, then 15.
    QApplication::setActiveWindow(nullptr);
    const auto unconfirmed = activate(item("岚页设置"));
    // The first check comes at once and twelve more follow 0.025 s apart. 12 × 0.025 = 0.300, so
    // at 0.299 s the last one is still to come.
    dispatch().advance(0.299);
    EXPECT_EQ(unconfirmed->completions, 0);
    dispatch().advance(0.001);
    EXPECT_EQ(unconfirmed->completions, 1);
    EXPECT_EQ(unconfirmed->error->description, "未确认目标窗口获得焦点。");

    // A closed own window is refused at once.
    const LYWindowItemRef stale = item("岚页设置");
    // Hiding is enough for the window to count as closed; the widget itself still exists in own.
    window->hide();
    EXPECT_EQ(activate(stale)->code(), LYWindowErrorClosed);
}

} // namespace
