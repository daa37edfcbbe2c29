/*
 * Sends simulated keyboard events through the input hub to the app bar and checks which
 * application is activated, what the panel shows and which events are swallowed. The fixture fills
 * the bar with ten applications and records activations by bundle id; passes answers false for an
 * event that the bar keeps to itself. Delays and queued work go forward when a test moves the
 * dispatcher, so a test can look at the moment between a key press and its effect. Most chords
 * begin with a modifier change and end with one that carries no flags.
 */
#include "appswitcher/LYAppBar.h"
#include "appswitcher/LYAppBarPanel.h"
#include "appswitcher/LYKeyAssignment.h"
#include "base/QYIsolatedName.h"
#include "input/HubFixture.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimApplication.h"
#include "support/LYGrabFolder.h"
#include "ui/QYLabel.h"

#include <QJsonArray>
#include <QLabel>

namespace {

constexpr quint64 ControlOption = LYEventFlagControl | LYEventFlagOption;
// Virtual key codes stand for places on the keyboard, not for characters. On a US layout these are
// 1, 2, A and the space bar.
constexpr quint16 KeyOne = 18, KeyTwo = 19, KeyA = 0, Space = 49;

class AppBarTest : public HubFixture {
  protected:
    AppBarTest() {
        desktop().addDisplay({QRectF(0, 0, 1440, 900)});
        settings = QJsonObject{
            {"schemaVersion", 1}, {"enabled", true},  {"hideFrontmost", true},       {"delay", 0.18},
            {"mode", 0},          {"combination", 0}, {"applications", QJsonArray()}};
        // The bar does not exist yet, so this call just fills candidates; they are handed over
        // once the bar has been made.
        setCandidates(10);
        LYAppBar::Host host;
        host.activateEntry = [this](const QJsonObject &entry) {
            activated.append(entry.value("bundleID").toString());
        };
        host.onWillActivateApplication = [this] { ++willActivate; };
        bar = std::make_unique<LYAppBar>(*hub, host);
        bar->applySettings(settings);
        bar->setCachedCandidates(candidates);
        // Reads the member bar at each event, so a test that replaces the bar gets the events sent
        // to the new one.
        client.appBar = [this](const InputEvent *event, quint32 type) { return bar->keyEvent(event, type); };
        client.preview = false;
        hub->start();
        dispatch().runUntilIdle();
    }
    // The bar was made from the hub, so it has to go before the base class takes its own parts
    // down.
    ~AppBarTest() override { bar.reset(); }

    // Makes the entries app.1 to app.count and assigns their keys. Fixed keys are read from
    // settings during the call, so a test has to set keyOverrides first.
    void setCandidates(int count) {
        QJsonArray entries;
        for (int i = 0; i < count; ++i)
            entries.append(QJsonObject{{"bundleID", QStringLiteral("app.%1").arg(i + 1)},
                                       {"name", QStringLiteral("应用%1").arg(i + 1)},
                                       {"path", QStringLiteral("/Applications/App%1.app").arg(i + 1)}});
        candidates = LYAssignKeys(entries, settings.value("keyOverrides").toObject());
        if (bar)
            bar->setCachedCandidates(candidates);
    }

    QJsonObject settings;
    QJsonArray candidates;
    QStringList activated;
    int willActivate = 0;
    std::unique_ptr<LYAppBar> bar;
};

TEST_F(AppBarTest, HoldingTheCombinationShowsThePanelAfterTheDelay) {
    EXPECT_TRUE(passes(SimFlagsChanged(ControlOption)));
    EXPECT_TRUE(bar->chordHeld());
    EXPECT_TRUE(bar->interactionActive());
    // The notice comes as soon as the combination is held, before the panel is visible.
    EXPECT_EQ(willActivate, 1);
    // The delay in the settings is 0.18. At 0.17 the panel must still be hidden; 0.02 later, at
    // 0.19, it must be there.
    dispatch().advance(0.17);
    EXPECT_FALSE(bar->panelVisible());
    dispatch().advance(0.02);
    ASSERT_TRUE(bar->panelVisible());
    EXPECT_FALSE(bar->panel()->previewMode());
}

TEST_F(AppBarTest, ChordReleasedWithinTheDelayShowsNothing) {
    passes(SimFlagsChanged(ControlOption));
    dispatch().advance(0.1);
    passes(SimFlagsChanged(0));
    dispatch().advance(1);
    // Not merely hidden: the panel is not even created for a chord that ends before the delay.
    EXPECT_EQ(bar->panel(), nullptr);
    EXPECT_FALSE(bar->chordHeld());
}

TEST_F(AppBarTest, KeyInThePlaceOfTwoChoosesTheSecondOnTheNextTurn) {
    passes(SimFlagsChanged(ControlOption));
    dispatch().advance(0.2);
    EXPECT_FALSE(passes(SimKeyDown(KeyTwo, ControlOption)));
    EXPECT_TRUE(activated.isEmpty()); // never inside the callback
    // The panel closes with the key press itself, while the activation waits for the next turn of
    // the main loop.
    EXPECT_FALSE(bar->panelVisible());
    EXPECT_TRUE(bar->chordConsumed());
    dispatch().runMainTurn();
    EXPECT_EQ(activated, QStringList{"app.2"});

    // Repeats and the release of the chosen key are swallowed too, so the application in front
    // does not get part of a key press that it never saw begin. With the release the key also
    // leaves suppressedKeys.
    EXPECT_FALSE(passes(SimKeyDown(KeyTwo, ControlOption, true))); // its repeats
    EXPECT_FALSE(passes(SimKeyUp(KeyTwo, 0)));
    EXPECT_FALSE(bar->chordHeld());
    EXPECT_TRUE(hub->heldInput().suppressedKeys.empty());
    dispatch().runUntilIdle();
    EXPECT_EQ(activated.size(), 1);
}

// Without a modifier change first, the key itself opens the chord; the
// character typed (layout, input method) plays no part, only the key code.
TEST_F(AppBarTest, KeyDownWithTheCombinationAloneChoosesAndCanChooseAgain) {
    EXPECT_FALSE(passes(SimKeyDown(KeyOne, ControlOption)));
    // The release carries no modifier flags, so it ends the chord. The next key down then opens a
    // new one and may choose again, although the first activation is still waiting.
    EXPECT_FALSE(passes(SimKeyUp(KeyOne, 0)));
    EXPECT_FALSE(passes(SimKeyDown(KeyOne, ControlOption)));
    dispatch().runUntilIdle();
    EXPECT_EQ(activated, (QStringList{"app.1", "app.1"}));
}

// Two choices wait for their turn and a third chord for its panel when the
// first activation takes the bar down, as the app switcher stopping would:
// nothing else of the bar runs.
TEST_F(AppBarTest, BarDestroyedWhileItsWorkIsScheduledRunsNoneOfIt) {
    LYAppBar::Host host;
    host.activateEntry = [this](const QJsonObject &entry) {
        activated.append(entry.value("bundleID").toString());
        // The hub's client would call through bar, which is empty after the next line, so the
        // connection is cut first.
        client.appBar = nullptr;
        bar.reset();
    };
    // The new bar is built before the assignment destroys the fixture's own, so for a moment both
    // exist on the same hub.
    bar = std::make_unique<LYAppBar>(*hub, host);
    bar->applySettings(settings);
    bar->setCachedCandidates(candidates);

    EXPECT_FALSE(passes(SimKeyDown(KeyOne, ControlOption)));
    passes(SimKeyUp(KeyOne, 0));
    EXPECT_FALSE(passes(SimKeyDown(KeyTwo, ControlOption)));
    passes(SimKeyUp(KeyTwo, 0));
    passes(SimFlagsChanged(ControlOption));
    // Long enough for the queued choices and for the panel delay of the third chord. The first
    // activation destroys the bar, so app.2 must not follow.
    dispatch().advance(1);
    EXPECT_EQ(activated, QStringList{"app.1"});
    EXPECT_EQ(bar, nullptr);
}

TEST_F(AppBarTest, OnlyTheExactCombinationOpensAChord) {
    // Caps Lock, Function and device bits are ignored when the flags are compared. One more real
    // modifier, or one too few, spoils the match, and a repeat cannot open a chord.
    const std::vector<std::tuple<const char *, InputEvent, bool>> cases = {
        {"with Caps Lock", SimKeyDown(KeyOne, ControlOption | LYEventFlagCapsLock), true},
        {"with Function and device bits", SimKeyDown(KeyOne, ControlOption | LYEventFlagFunction | 0x1),
         true},
        {"with Shift", SimKeyDown(KeyOne, ControlOption | LYEventFlagShift), false},
        {"with Command", SimKeyDown(KeyOne, ControlOption | LYEventFlagCommand), false},
        {"Control alone", SimKeyDown(KeyOne, LYEventFlagControl), false},
        {"auto-repeat alone", SimKeyDown(KeyOne, ControlOption, true), false},
    };
    for (const auto &[name, event, chooses] : cases) {
        activated.clear();
        // A swallowed event is the sign of a choice, hence the negation.
        EXPECT_EQ(!passes(event), chooses) << name;
        // Ends the chord and releases the key, so that the next row starts without anything held.
        passes(SimKeyUp(KeyOne, 0));
        dispatch().runUntilIdle();
        EXPECT_EQ(activated.size(), chooses ? 1 : 0) << name;
    }
}

TEST_F(AppBarTest, KeysWithoutAnEntryPass) {
    // Three entries take the keys 1 to 3, which leaves A without an entry.
    setCandidates(3);
    passes(SimFlagsChanged(ControlOption));
    EXPECT_TRUE(passes(SimKeyDown(Space, ControlOption)));
    EXPECT_TRUE(passes(SimKeyDown(KeyA, ControlOption))); // a named key no entry carries
    EXPECT_TRUE(passes(SimKeyDown(124, ControlOption)));  // arrows before the panel shows
    // Keys that choose nothing leave the chord open, so a key with an entry could still choose.
    EXPECT_FALSE(bar->chordConsumed());
}

TEST_F(AppBarTest, FixedKeyChoosesItsApplication) {
    settings["keyOverrides"] = QJsonObject{{"app.7", "A"}};
    setCandidates(10);
    EXPECT_FALSE(passes(SimKeyDown(KeyA, ControlOption)));
    dispatch().runUntilIdle();
    EXPECT_EQ(activated, QStringList{"app.7"});
}

TEST_F(AppBarTest, EscapeEndsTheChordWithoutChoosing) {
    passes(SimFlagsChanged(ControlOption));
    dispatch().advance(0.2);
    EXPECT_FALSE(passes(SimKeyDown(LYKeyEscape, ControlOption)));
    EXPECT_FALSE(bar->panelVisible());
    // Escape uses the chord up but does not end it: it counts as held until the modifiers are
    // released.
    EXPECT_TRUE(bar->chordHeld());
    EXPECT_TRUE(passes(SimKeyDown(KeyOne, ControlOption))); // consumed: keys pass
    passes(SimFlagsChanged(0));
    dispatch().runUntilIdle();
    EXPECT_TRUE(activated.isEmpty());
}

TEST_F(AppBarTest, NoChordUnderSecureInputOrTheWindowOverlay) {
    session.setSecureInput(true);
    EXPECT_TRUE(passes(SimKeyDown(KeyOne, ControlOption)));
    // Switched off again before the overlay is turned on, so the second half tests the overlay
    // alone.
    session.setSecureInput(false);
    hub->setWindowOverlayActive(true);
    EXPECT_TRUE(passes(SimFlagsChanged(ControlOption)));
    EXPECT_FALSE(bar->chordHeld());
    dispatch().runUntilIdle();
    EXPECT_TRUE(activated.isEmpty());
}

TEST_F(AppBarTest, PanelGeometryAndPages) {
    setCandidates(45);
    passes(SimFlagsChanged(ControlOption));
    dispatch().advance(0.2);
    LYAppBarPanel *panel = bar->panel();
    ASSERT_TRUE(panel);
    // A page holds 20 entries in two rows of ten. One row needs a height of 199 and the second
    // adds 91, which makes 290; an empty list still gets the height of one row.
    EXPECT_EQ(panel->height(), 290);
    EXPECT_EQ(LYAppBarPanel::heightFor(10), 199);
    EXPECT_EQ(LYAppBarPanel::heightFor(0), 199);
    const auto icons = panel->findChildren<QWidget *>("entryIcon");
    ASSERT_EQ(icons.size(), 20);
    EXPECT_EQ(icons[9]->x(), 685);
    EXPECT_EQ(icons[10]->y() - icons[0]->y(), 91);
    // 45 entries fill pages of 20, 20 and 5.
    EXPECT_EQ(panel->findChild<QLabel *>("pageLabel")->text(), "1 / 3");
    EXPECT_EQ(panel->screenFrame().width(), 760);

    dispatch().advance(1);
    // A scroll of 2 is too small to turn the page, and one of 2.5 is enough. The same scroll only
    // 0.1 seconds later is ignored, so one long swipe does not run through several pages.
    bar->scrolled(-2);
    EXPECT_EQ(bar->page(), 0);
    bar->scrolled(-2.5);
    EXPECT_EQ(bar->page(), 1);
    dispatch().advanceWall(0.1);
    bar->scrolled(-2.5);
    EXPECT_EQ(bar->page(), 1);
    // 124 is the right arrow. It is swallowed while the panel shows and turns the page at once,
    // without the pause that scrolling needs.
    EXPECT_FALSE(passes(SimKeyDown(124, ControlOption)));
    EXPECT_EQ(bar->page(), 2);
    EXPECT_EQ(bar->panel()->findChild<QLabel *>("pageLabel")->text(), "3 / 3");
}

// The panel is one of the program's windows at the status level, on the
// screen the pointer is on.
TEST_F(AppBarTest, PanelIsAnOwnWindowOnTheScreenUnderThePointer) {
    desktop().addDisplay({QRectF(1440, -100, 1920, 1080)});
    desktop().addDisplay({QRectF(-700, 0, 700, 180)});
    // Asks the window server instead of the bar, so the test sees the panel as the system lists
    // it.
    const auto panelRows = [] {
        QVariantList rows;
        for (const QVariant &row :
             LYPlatform().windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true))
            if (row.toMap().value(LYWindowLayerKey).toInt() == LYAppBarPanel::WindowLevel)
                rows.append(row);
        return rows;
    };
    // The panel is 760 by 199, and the usable height is 25 less than the screen's. In the first
    // row x is 2400 - 380 = 2020. That screen ends at 980 from the top, so its bottom lies at 900
    // - 980 = -80, and y is -80 + 428 = 348. In the last row the panel does not fit: its left edge
    // is put at -700 and its top at 720 + 155 = 875, which gives y = 676.
    const struct {
        QPointF pointer;
        double x;
        double y; // bottom-left origin, as the toolkit's screens have it
    } cases[] = {
        {{2000, 500}, 1440 + 960 - 380, 900 - 980 + (1055 - 199) / 2.0},
        {{100, 100}, 720 - 380, (875 - 199) / 2.0},
        {{-300, 100}, -700, 900 - 180 + 155 - 199}, // narrower and lower than the panel: its top left inside
    };
    for (const auto &c : cases) {
        events.setPointerLocation(c.pointer);
        passes(SimFlagsChanged(ControlOption));
        dispatch().advance(0.2);
        ASSERT_TRUE(bar->panelVisible());
        EXPECT_EQ(bar->panel()->screenFrame().topLeft(), QPointF(c.x, c.y));
        const QVariantList rows = panelRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().toMap().value(LYWindowOwnerPIDKey).toInt(), desktop().ownApplication().pid());
        // Closes the panel, so that the next row opens it anew on the screen then under the
        // pointer.
        passes(SimFlagsChanged(0));
        EXPECT_TRUE(panelRows().isEmpty());
    }
}

TEST_F(AppBarTest, PreviewPassesKeysAndClosesWithEscape) {
    bar->showPreview();
    EXPECT_EQ(willActivate, 1);
    ASSERT_TRUE(bar->panelVisible());
    EXPECT_TRUE(bar->panel()->previewMode());
    // In a preview the combination chooses nothing and the key goes through; the click below is
    // ignored in the same way.
    EXPECT_TRUE(passes(SimKeyDown(KeyOne, ControlOption)));
    bar->clickedEntry(0);
    dispatch().runUntilIdle();
    EXPECT_TRUE(activated.isEmpty());
    EXPECT_TRUE(bar->handlePreviewKey(LYKeyEscape));
    EXPECT_FALSE(bar->preview());
    // The first Escape closed the preview, so the second is reported as not handled.
    EXPECT_FALSE(bar->handlePreviewKey(LYKeyEscape));
}

TEST_F(AppBarTest, ClickChoosesAtOnce) {
    passes(SimFlagsChanged(ControlOption));
    dispatch().advance(0.2);
    bar->clickedEntry(2);
    // No dispatcher call stands between the click and this check: unlike a key press, a click
    // activates without waiting for the next turn. Index 2 is the third entry.
    EXPECT_EQ(activated, QStringList{"app.3"});
    EXPECT_TRUE(bar->chordConsumed());
}

// Writes the panel with ten applications to the grab folder for a look.
TEST_F(AppBarTest, GrabOfTenApplications) {
    passes(SimFlagsChanged(ControlOption));
    dispatch().advance(0.2);
    ASSERT_TRUE(bar->panelVisible());
    const QImage image = bar->panel()->grab().toImage();
    // The image is measured in device pixels, so this width holds at a pixel ratio of 1.
    EXPECT_EQ(image.width(), 760);
    EXPECT_TRUE(image.save(LYGrabFolder(home()) + "/appbar-ten.png"));
    const auto names = bar->panel()->findChildren<QLabel *>("entryName");
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(names[1]->text(), QYIsolatedName("应用2"));
    // Automatic keys run from 1 to 9 and then 0, so the tenth entry, index 9, shows 0.
    EXPECT_EQ(bar->panel()->findChildren<QLabel *>("entryKey")[9]->text(), "0");
}

} // namespace
