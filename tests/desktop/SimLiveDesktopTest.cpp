#include "desktop/SimLiveDesktop.h"

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "platform/sim/SimWorldFile.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A player ten seconds from the end of its song, and the state dump of the
// live desktop.
class SimLiveDesktopTest : public LYTestFixture {
  protected:
    SimLiveDesktopTest() {
        QString message;
        SimWorldFile::read(R"({
            "displays": [{"name": "Main", "frame": [0, 0, 1440, 900]}],
            "applications": [{"bundleID": "com.example.player", "name": "Player", "windows": [
                {"title": "Player", "frame": [100, 100, 500, 400], "focused": true}]}],
            "player": {"application": "com.example.player", "title": "Song", "duration": 100, "elapsed": 90}})",
                           "w.json", &message)
            ->build(desktop());
    }
    QJsonValue dumped(const QString &key) {
        return QJsonDocument::fromJson(LYReadTestFile(path)).object()[key];
    }
    QJsonValue playing() { return dumped("player").toObject()["playing"]; }

    const QString path = home() + "/state.json";
    SimSymbolicHotKeys symbolic{(home() + "/symbolic-hotkeys.json").toStdString()};
};

// The dump follows what changes, this process's symbolic hot keys among it,
// and the end of the song, with nothing else happening.
TEST_F(SimLiveDesktopTest, TheDumpFollowsChangesAndTheEndOfTheSong) {
    SimLiveDesktop live(desktop(), SimLiveSetup{.statePath = path}, &symbolic);
    EXPECT_EQ(playing(), true);

    desktop().window(desktop().windowOrder().first())->setFrame(QRectF(120, 100, 500, 400));
    symbolic.setEnabled(1, false);
    live.refresh();
    EXPECT_EQ(dumped("windows")[0].toObject()["frame"], QJsonArray({120, 100, 500, 400}));
    EXPECT_EQ(dumped("symbolicHotKeys").toObject()["commandTab"], false);

    dispatch().advance(9);
    EXPECT_EQ(playing(), true);
    dispatch().advance(1.5);
    EXPECT_EQ(playing(), false);
}

} // namespace
