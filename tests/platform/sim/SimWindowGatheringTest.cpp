#include "platform/Displays.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWorldState.h"
#include "support/LYTestFixture.h"

#include <QSet>
#include <QStringList>
#include <random>

namespace {

// Worlds made by dice (the same ones on every run): two or three displays
// with their Spaces, applications with windows in them, minimized, hidden,
// full screen or in every Space, the program's own windows, ordered out or
// bound to a Space as the dimmer binds its panels, and a few changes after
// (windows opening, moving to another display, leaving full screen or
// closing, Spaces switched); then one display goes.
class SimWindowGatheringTest : public LYTestFixture {
  protected:
    int roll(int sides) { return std::uniform_int_distribution<int>(0, sides - 1)(dice); }
    // A display still there.
    quint32 pick(SimDesktop &world) {
        QList<quint32> present;
        for (quint32 display : displays)
            if (!world.displayName(display).isEmpty())
                present << display;
        return present.at(roll(int(present.size())));
    }
    QRectF inside(SimDesktop &world, quint32 display) {
        const QRectF bounds = world.services().displays->bounds(display);
        return QRectF(bounds.left() + 40 * roll(10), bounds.top() + 30 + 30 * roll(10), 300 + 100 * roll(8),
                      200 + 80 * roll(6));
    }
    quint64 anySpace(SimDesktop &world) {
        const QList<quint64> spaces = world.spaces().spaces(pick(world));
        return spaces.at(roll(int(spaces.size())));
    }

    void build(SimDesktop &world) {
        displays.clear();
        applications.clear();
        windows.clear();
        bound.clear();
        double x = 0;
        for (int i = 0, count = 2 + roll(2); i < count; ++i) {
            const QRectF bounds(x, 0, 1280 + 320 * roll(3), 800 + 140 * roll(3));
            x = bounds.right();
            const quint32 display = world.addDisplay({.bounds = bounds, .name = QString("D%1").arg(i)});
            for (int space = roll(3); space > 0; --space)
                world.spaces().addSpace(display);
            displays << display;
        }
        world.setMainDisplay(displays.at(roll(int(displays.size()))));
        for (quint32 display : displays) {
            const QList<quint64> spaces = world.spaces().spaces(display);
            world.spaces().switchTo(spaces.at(roll(int(spaces.size()))));
        }
        QList<SimWindow *> fullScreen;
        for (int a = 0, apps = 1 + roll(3); a < apps; ++a) {
            SimApplication &app = world.launchApplication(
                {.bundleID = QString("com.example.app%1").arg(a), .name = QString("App %1").arg(a)});
            applications << app.pid();
            for (int w = 0, count = 1 + roll(4); w < count; ++w)
                fullScreen << open(world, app);
            if (roll(5) == 0)
                app.hide();
        }
        for (SimWindow *window : fullScreen)
            if (window)
                window->setFullScreen(true);
        for (int w = 0, count = roll(3); w < count; ++w) {
            SimWindow &own = world.ownApplication().addWindow({.frame = inside(world, pick(world))});
            windows << own.number();
            if (roll(3) == 0) {
                world.spaces().addWindowsToSpaces(world.spaces().mainConnection(), {own.number()},
                                                  {anySpace(world)});
                bound << own.number();
            } else if (roll(3) == 0) {
                own.orderOut();
            }
        }
    }
    // A window of the application somewhere, now and then minimized or in
    // every Space; the one to make full screen once all are open, or null.
    SimWindow *open(SimDesktop &world, SimApplication &app) {
        const quint32 display = pick(world);
        SimWindow &window = app.addWindow({.frame = inside(world, display), .everySpace = roll(8) == 0});
        windows << window.number();
        QList<quint64> ordinary = world.spaces().spaces(display);
        ordinary.removeIf([&world](quint64 space) { return world.spaces().isFullScreen(space); });
        if (world.spaces().spaceOf(window.number()) && roll(2) == 0)
            world.spaces().moveWindow(window.number(), ordinary.at(roll(int(ordinary.size()))));
        if (roll(4) == 0)
            window.setMinimized(true);
        return roll(4) == 0 ? &window : nullptr;
    }
    // One change a person or an application makes.
    void change(SimDesktop &world) {
        SimWindow *window = world.window(windows.at(roll(int(windows.size()))));
        switch (roll(5)) {
        case 0:
            open(world, *world.application(applications.at(roll(int(applications.size())))));
            break;
        case 1:
            if (window && !window->isFullScreen())
                window->setFrame(inside(world, pick(world)));
            break;
        case 2:
            if (window)
                window->setFullScreen(false);
            break;
        case 3:
            if (window)
                window->close();
            break;
        default:
            world.spaces().switchTo(anySpace(world));
        }
    }

    // What breaks the rules of Spaces: a window in a Space that no display
    // lists, or one that is neither full screen nor bound there in a
    // full-screen Space.
    QStringList faults(SimDesktop &world) {
        const SimWorldState state = SimWorldState::read(world);
        QSet<quint64> listed;
        for (const SimWorldState::Display &display : state.displays)
            for (quint64 space : display.spaces)
                listed << space;
        QStringList found;
        for (const SimWorldState::Window &window : state.windows) {
            if (window.space && !listed.contains(window.space))
                found << QString("window %1 in Space %2, which no display lists")
                             .arg(window.number)
                             .arg(window.space);
            else if (window.space && world.spaces().isFullScreen(window.space) && !window.fullScreen &&
                     !bound.contains(window.number))
                found
                    << QString("window %1 in the full-screen Space %2").arg(window.number).arg(window.space);
        }
        return found;
    }
    // Each window's minimized and full-screen states.
    static QMap<quint32, std::pair<bool, bool>> states(SimDesktop &world) {
        QMap<quint32, std::pair<bool, bool>> found;
        for (const SimWorldState::Window &window : SimWorldState::read(world).windows)
            found.insert(window.number, {window.minimized, window.fullScreen});
        return found;
    }

    std::mt19937 dice{20240611};
    QList<quint32> displays;
    QList<qint32> applications;
    QList<quint32> windows; // every one opened, closed ones too
    QSet<quint32> bound;    // the program's, bound to a Space
};

// Whatever the world holds, a display that goes leaves no window in a Space
// that no display lists, none in another window's full-screen Space, and
// every window as minimized and as full screen as it was.
TEST_F(SimWindowGatheringTest, ADisplayThatGoesLeavesEveryWindowInASpaceADisplayLists) {
    for (int run = 0; run < 150; ++run) {
        SCOPED_TRACE(run);
        SimDesktop world;
        build(world);
        for (int step = 0, steps = roll(4); step < steps; ++step)
            change(world);
        QStringList found = faults(world);
        ASSERT_TRUE(found.isEmpty()) << "before the display went: " << found.join("; ").toStdString();
        const auto before = states(world);

        world.removeDisplay(pick(world));
        found = faults(world);
        ASSERT_TRUE(found.isEmpty()) << found.join("; ").toStdString();
        EXPECT_EQ(states(world), before);
    }
}

} // namespace
