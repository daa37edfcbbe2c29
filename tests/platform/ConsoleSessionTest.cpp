/*
 * Checks that LYConsoleSessionReady answers true only while the simulated session is at the
 * console, unlocked, logged in, readable, owned by this user and trusted for Accessibility. One
 * long walk through the states asks after each change, so an answer wrongly kept from the step
 * before would fail.
 */
#include "platform/LYConsoleSession.h"
#include "platform/sim/SimSession.h"
#include "support/LYTestFixture.h"

#include <functional>

namespace {

using ConsoleSessionTest = LYTestFixture;

// The answer is kept while the session hands out the same dictionary: each
// change, asked about on the same thread right after, must still be seen,
// and so must the way back.
TEST_F(ConsoleSessionTest, EveryChangeOfTheSessionIsSeenOnTheNextAsk) {
    SimSession &session = desktop().session();
    // The steps build on each other: each one that breaks a condition is followed by the one that
    // restores it, so exactly one condition is broken whenever false is expected. The order
    // therefore matters.
    struct Step {
        const char *name;
        std::function<void()> change;
        bool ready;
    };
    const Step steps[] = {
        {"as it starts", [] {}, true},
        {"screen locked", [&] { session.lockScreen(); }, false},
        {"unlocked", [&] { session.unlockScreen(); }, true},
        {"another user at the console", [&] { session.switchToOtherUser(); }, false},
        {"back at the console", [&] { session.returnToConsole(); }, true},
        {"login not done", [&] { session.setLoginDone(false); }, false},
        {"login done", [&] { session.setLoginDone(true); }, true},
        {"the dictionary names another user", [&] { session.setUserID(SimSession::DefaultUserID + 1); },
         false},
        {"this user again", [&] { session.setUserID(SimSession::DefaultUserID); }, true},
        {"dictionary unreadable", [&] { session.setReadable(false); }, false},
        {"readable", [&] { session.setReadable(true); }, true},
        {"Accessibility not trusted", [&] { desktop().setAccessibilityTrusted(false); }, false},
        {"trusted", [&] { desktop().setAccessibilityTrusted(true); }, true},
        {"locks at a time that has come", [&] { session.lockScreenAt(0); }, false},
        {"unlocked again", [&] { session.unlockScreen(); }, true},
    };
    for (const Step &step : steps) {
        step.change();
        EXPECT_EQ(LYConsoleSessionReady(), step.ready) << step.name;
    }
}

} // namespace
