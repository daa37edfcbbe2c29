#include "platform/sim/SimSession.h"
#include "support/LYTestFixture.h"
#include "ui/QYOwnWindow.h"
#include "windowswitcher/LYWindowHistory.h"

#include <QApplication>
#include <QWidget>

namespace {

// The history on the simulated desktop: Mail in front with Inbox and Draft
// (Draft focused), Notes behind with List.
class WindowHistoryTest : public LYTestFixture {
  protected:
    WindowHistoryTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        mail.activate();
        desktop().setWindowCallObserver([this](SimWindow &, const QString &attribute, bool write) {
            if (!write && attribute == QLatin1String("AXSubrole"))
                ++reads;
        });
    }
    ~WindowHistoryTest() override { QApplication::setActiveWindow(nullptr); }

    // The history's reads, then main, until nothing is left to do now.
    void settle() {
        while (dispatch().drain(QueueLabel) + dispatch().runUntilIdle())
            ;
    }
    QList<quint32> windows() const {
        QList<quint32> numbers;
        for (const WindowUseRecord &record : history.recent())
            numbers << record.window;
        return numbers;
    }
    std::optional<LYRunningApplication> running(SimApplication &app) {
        return LYPlatform().workspace().runningApplication(app.pid());
    }

    static inline const QString QueueLabel = QStringLiteral("local.lanye.window-focus-history");
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimWindow &inbox = mail.addWindow({.title = "Inbox"});
    SimWindow &draft = mail.addWindow({.title = "Draft"});
    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    SimWindow &list = notes.addWindow({.title = "List"});
    SimSession &session = desktop().session();
    int reads = 0;
    LYWindowHistory history;
};

TEST_F(WindowHistoryTest, FocusChangesAndActivationsAreRecordedAsTheyHappen) {
    history.start();
    settle();
    EXPECT_EQ(windows(), QList<quint32>{draft.number()});
    EXPECT_EQ(history.observedPID(), mail.pid());
    EXPECT_EQ(history.pollInterval(), 2.0);
    const WindowUseRecord first = history.recent().front();
    EXPECT_EQ(first.pid, mail.pid());
    EXPECT_EQ(first.bundle, "com.example.Mail");
    EXPECT_EQ(first.ax, draft.element());

    // The user clicks Inbox: Mail's focus notice drives a probe.
    mail.focus(inbox);
    settle();
    EXPECT_EQ(windows(), (QList<quint32>{inbox.number(), draft.number()}));
    // Another application comes forward: its activation notice drives one.
    notes.activate();
    settle();
    EXPECT_EQ(windows(), (QList<quint32>{list.number(), inbox.number(), draft.number()}));
    EXPECT_EQ(history.observedPID(), notes.pid());

    // A dialog is no window of its own in the history.
    SimWindow &sheet = notes.addWindow({.title = "Save", .subrole = "AXDialog"});
    notes.focus(sheet);
    settle();
    EXPECT_EQ(history.recent().size(), 3);

    // Stopped: no more notices; the list stays.
    history.stop();
    mail.activate();
    settle();
    EXPECT_EQ(history.recent().size(), 3);
    EXPECT_EQ(history.pollInterval(), 0);
}

TEST_F(WindowHistoryTest, ProbesDuringAReadCollapseIntoOneMore) {
    history.start(); // read 1 outstanding
    for (int i = 0; i < 5; ++i)
        history.probe();
    dispatch().drain(QueueLabel);
    EXPECT_EQ(reads, 1);
    settle();
    EXPECT_EQ(reads, 2);
    // The poll timer probes every 2 s.
    dispatch().advance(2.0);
    settle();
    EXPECT_EQ(reads, 3);
}

TEST_F(WindowHistoryTest, ReadsOvertakenByAChangeAreDropped) {
    struct Case {
        const char *name;
        std::function<void()> change, undo;
    };
    const std::vector<Case> cases{
        {"suspended", [this] { history.setSuspended(true); }, [this] { history.setSuspended(false); }},
        {"session lost", [this] { history.setSessionAvailable(false); },
         [this] { history.setSessionAvailable(true); }},
        {"recording gate closed", [this] { history.setShouldRecord([] { return false; }); },
         [this] { history.setShouldRecord(nullptr); }},
        {"another application came forward", [this] { notes.activate(); }, [this] { mail.activate(); }},
        {"the screen locked", [this] { session.lockScreen(); }, [this] { session.unlockScreen(); }},
    };
    history.start();
    settle();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = history.recent().size();
        mail.focus(history.recent().front().window == inbox.number() ? draft : inbox);
        dispatch().runUntilIdle(); // the notice's probe: its read is outstanding
        c.change();
        dispatch().drain(QueueLabel);
        dispatch().runUntilIdle();
        EXPECT_EQ(history.recent().size(), before);
        c.undo();
        settle();
    }
}

TEST_F(WindowHistoryTest, SecureInputOrAnotherUserMeansNothingIsRead) {
    history.start();
    settle();
    const int before = reads;
    session.setSecureInput(true);
    mail.focus(inbox);
    settle();
    EXPECT_EQ(reads, before);
    session.setSecureInput(false);
    session.setUserID(502);
    history.probe();
    settle();
    EXPECT_EQ(reads, before);
    // A snapshot still answers, with the list and no current window.
    int answers = 0;
    history.snapshotForApplication(*running(mail), [&](const WindowUseRecords &recent, const auto &current) {
        ++answers;
        EXPECT_EQ(recent.size(), 1);
        EXPECT_FALSE(current);
    });
    EXPECT_EQ(answers, 1);
}

TEST_F(WindowHistoryTest, SnapshotRecordsTheWindowTheSwitcherOpenedFrom) {
    history.start();
    settle();
    history.setSuspended(true);
    mail.focus(inbox);
    settle(); // suspended: not recorded by the probe
    EXPECT_EQ(history.recent().size(), 1);

    WindowUseRecords answered;
    std::optional<WindowUseRecord> current;
    history.snapshotForApplication(*running(mail), [&](const WindowUseRecords &recent, const auto &record) {
        answered = recent;
        current = record;
    });
    settle();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->window, inbox.number());
    ASSERT_EQ(answered.size(), 2);
    EXPECT_EQ(answered.front().window, inbox.number());

    // Not in front any more by the time the read lands: no current window.
    history.snapshotForApplication(*running(mail), [&](const WindowUseRecords &recent, const auto &record) {
        answered = recent;
        current = record;
    });
    notes.activate();
    settle();
    EXPECT_FALSE(current);
    EXPECT_EQ(answered.size(), 2);
}

TEST_F(WindowHistoryTest, OwnWindowsAreRecordedByNumberWithoutAnElement) {
    std::unique_ptr<QWidget> own(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    own->setWindowTitle("岚页");
    own->show();
    history.start();
    settle();
    desktop().ownApplication().activate();
    QApplication::setActiveWindow(own.get()); // the key-window notice probes
    settle();
    ASSERT_EQ(history.recent().size(), 2);
    const WindowUseRecord record = history.recent().front();
    EXPECT_EQ(record.pid, LYPlatform().workspace().processIdentifier());
    EXPECT_EQ(record.window, QYOwnWindowNumber(own.get()));
    EXPECT_TRUE(record.ax.isNull());
    EXPECT_EQ(history.observedPID(), 0); // followed by key-window notices instead
    EXPECT_EQ(history.pollInterval(), 2.0);

    // A panel taking the key does not make a record of its own: the main window stands.
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    panel->show();
    QApplication::setActiveWindow(panel.get());
    settle();
    EXPECT_EQ(history.recent().size(), 2);
    EXPECT_EQ(history.recent().front().window, QYOwnWindowNumber(own.get()));
}

TEST_F(WindowHistoryTest, RecordOfAProcessThatEndedIsDropped) {
    history.start();
    dispatch().drain(QueueLabel); // read done on the queue
    mail.quit();
    settle();
    EXPECT_TRUE(history.recent().isEmpty());
}

} // namespace
