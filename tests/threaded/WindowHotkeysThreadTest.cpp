#include "base/LYQtDispatch.h"
#include "platform/Platform.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimSession.h"
#include "support/LYProcessEventsUntil.h"
#include "windowswitcher/LYWindowHotkeys.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr quint16 Tab = 48;
constexpr quint64 Option = LYEventFlagOption, Control = LYEventFlagControl;

// The modifier thread on the Qt engine's real threads: it records modifier
// changes while main decides presses from its release times, and owners stop
// and configure again (a new thread) while the old one still has work.
class WindowHotkeysThreadTest : public ::testing::Test {
  protected:
    WindowHotkeysThreadTest() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        LYDispatchEngine::install(&engine);
        LYPlatformServices services;
        services.eventTap = &events;
        services.hotKeys = &hotKeys;
        services.session = &session;
        LYInstallPlatform(services);
        hotkeys.onPress = [this](const QString &, int, bool released) {
            wrongThread += LYIsMainThread() ? 0 : 1;
            lastReleased = released;
        };
        hotkeys.onModifiers = [this](quint64) {
            wrongThread += LYIsMainThread() ? 0 : 1;
            ++notices;
        };
    }
    ~WindowHotkeysThreadTest() override {
        hotkeys.stop();
        serveWhatIsPosted();
        LYInstallPlatform({});
        LYDispatchEngine::install(nullptr);
        qunsetenv("XDG_DATA_HOME");
    }

    void serveWhatIsPosted() {
        bool served = false;
        LYMainAsync([&] { served = true; });
        ASSERT_TRUE(processEventsUntil([&] { return served; }));
    }
    // Until the new thread's tap takes events: it is made on that thread, so
    // keep offering changes (Option held) until one is recorded.
    bool listening() {
        const int before = notices;
        const QDeadlineTimer deadline(30'000);
        while (notices == before && !deadline.hasExpired()) {
            events.inject(SimFlagsChanged(Option));
            QCoreApplication::processEvents();
            std::this_thread::yield();
        }
        return notices > before;
    }
    // Sends a press of Option-Tab stamped at `time`; whether it counted as released.
    std::optional<bool> press(double time) {
        LYHotKeyEvent event;
        event.hotKeyID = hotKeys.registrationFor(Tab, LYCarbonOptionKey)->hotKeyID;
        event.timeSeconds = time;
        lastReleased.reset();
        EXPECT_EQ(hotKeys.send(LYHotKeyTarget::Dispatcher, event), LYNoErr);
        return lastReleased;
    }

    QTemporaryDir home;
    LYQtDispatch engine;
    SimEventTap events;
    SimHotKeys hotKeys;
    SimSession session;
    LYWindowHotkeys hotkeys;
    int notices = 0;
    int wrongThread = 0;
    std::optional<bool> lastReleased;
};

TEST_F(WindowHotkeysThreadTest, PressesAreDecidedWhileTheModifierThreadRecordsAndRestarts) {
    const QJsonObject optionTab{{"enabled", true},
                                {"all", QJsonObject{{"key", Tab}, {"modifiers", double(Option)}}}};
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        hotkeys.configure(optionTab, true);
        ASSERT_TRUE(listening());

        // The thread takes a burst of changes (Option stays down) while main decides a press.
        for (int i = 0; i < 20; ++i)
            events.inject(SimFlagsChanged(i % 2 ? Option | Control : Option));
        EXPECT_EQ(press(LYUptime()), false);

        // A press stamped before Option went up and handled after, with
        // Option held again by then: released once the thread recorded it
        // (its notice wakes main).
        const double pressed = LYUptime();
        events.inject(SimFlagsChanged(0));
        events.setModifierFlags(Option);
        EXPECT_TRUE(processEventsUntil([&] { return press(pressed) == true; }));

        // Stop with changes still on their way to the ending thread.
        for (int i = 0; i < 5; ++i)
            events.inject(SimFlagsChanged(i % 2 ? Option : 0));
        hotkeys.stop();
    }
    serveWhatIsPosted();
    EXPECT_EQ(wrongThread, 0);
}

} // namespace
