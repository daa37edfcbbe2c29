#include "desktop/SimLiveDesktop.h"

#include "desktop/SimDesktopViewer.h"

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "platform/sim/SimWorldFile.h"
#include "support/LYHeapBytes.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QWindow>

namespace {

// A player ten seconds from the end of its first song, a short one to come,
// and the state dump of the live desktop.
class SimLiveDesktopTest : public LYTestFixture {
  protected:
    SimLiveDesktopTest() {
        QString message;
        SimWorldFile::read(R"({
            "displays": [{"name": "Main", "frame": [0, 0, 1440, 900]}],
            "applications": [{"bundleID": "com.example.player", "name": "Player", "windows": [
                {"title": "Player", "frame": [100, 100, 500, 400], "focused": true}]}],
            "player": {"application": "com.example.player", "playing": true, "elapsed": 90, "tracks": [
                {"title": "Song", "artist": "Band", "album": "Album", "duration": 100},
                {"title": "Coda", "artist": "Band", "album": "Album", "duration": 30}]}})",
                           "w.json", &message)
            ->build(desktop());
    }
    QJsonValue dumped(const QString &key) {
        return QJsonDocument::fromJson(LYReadTestFile(path)).object()[key];
    }
    QJsonObject player() { return dumped("player").toObject(); }

    const QString path = home() + "/state.json";
    SimSymbolicHotKeys symbolic{(home() + "/symbolic-hotkeys.json").toStdString()};
};

// The dump follows what changes, this process's symbolic hot keys among it,
// and the ends of the songs, with nothing else happening: the next song
// plays, and the player stops after the last.
TEST_F(SimLiveDesktopTest, TheDumpFollowsChangesAndTheEndsOfTheSongs) {
    SimLiveDesktop live(desktop(), SimLiveSetup{.statePath = path}, &symbolic);
    EXPECT_EQ(player()["playing"], true);

    desktop().window(desktop().windowOrder().first())->setFrame(QRectF(120, 100, 500, 400));
    symbolic.setEnabled(1, false);
    live.refresh();
    EXPECT_EQ(dumped("windows")[0].toObject()["frame"], QJsonArray({120, 100, 500, 400}));
    EXPECT_EQ(dumped("symbolicHotKeys").toObject()["commandTab"], false);

    dispatch().advance(9);
    EXPECT_EQ(player()["title"], "Song");
    dispatch().advance(1.5);
    EXPECT_EQ(player()["title"], "Coda");
    EXPECT_EQ(player()["playing"], true);
    EXPECT_EQ(player()["elapsed"], 0);
    dispatch().advance(29);
    EXPECT_EQ(player()["playing"], true);
    dispatch().advance(1.5);
    EXPECT_EQ(player()["title"], "Coda");
    EXPECT_EQ(player()["playing"], false);
    EXPECT_EQ(player()["elapsed"], 30);
}

// A person moves the pointer over the viewer for as long as the program
// runs: nothing of the moves is kept, so memory stays flat.
TEST_F(SimLiveDesktopTest, ThePointerMovingOverTheViewerForAsLongAsTheProgramRunsKeepsNothing) {
    SimLiveDesktop live(desktop(), SimLiveSetup{}, nullptr);
    QWindow *viewer = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (dynamic_cast<SimDesktopViewer *>(widget))
            viewer = widget->windowHandle();
    ASSERT_NE(viewer, nullptr);
    // As the window system hands the moves to the viewer's window, a main
    // loop's turn now and then.
    const auto sweep = [&](int moves) {
        for (int i = 0; i < moves; ++i) {
            const QPointF at(i % 1400 + 20, 150 + i / 1400 % 7 * 100);
            QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewer, &move);
            if (i % 500 == 0) {
                live.refresh();
                dispatch().runUntilIdle();
            }
        }
        live.refresh();
        dispatch().runUntilIdle();
    };
    sweep(2000); // what the first moves set up stays
    const qint64 before = qint64(LYHeapBytesInUse());
    sweep(20000);
    EXPECT_LT(qint64(LYHeapBytesInUse()) - before, 256 * 1024);
    EXPECT_EQ(SimWorldState::read(desktop()).pointer,
              QPointF(19999 % 1400 + 20, 150 + 19999 / 1400 % 7 * 100))
        << "the moves reached the simulated desktop";
}

} // namespace
