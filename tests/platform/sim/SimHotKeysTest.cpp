/*
 * Checks the simulated hot keys in two settings. The plain tests drive SimHotKeys directly with
 * press and release and look at the order of handlers, the status codes and changes to the handler
 * list during delivery. The fixture test injects key events into the simulated desktop instead,
 * where a registered combination is taken out of the stream and turned into pressed and released
 * events. Handlers steer delivery by their result: LYNoErr ends it, LYEventNotHandledErr passes
 * the event on.
 */
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "support/LYTestFixture.h"

#include <QString>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Handlers installed with this list are not asked about releases.
const std::vector<LYEventTypeSpec> Pressed = {{LYKeyboardEventClass, LYHotKeyPressedKind}};

// A handler that records the signatures it was asked about and handles only
// its own.
HotKeys::Handler owner(quint32 signature, std::vector<QString> &log, const QString &name) {
    return [signature, &log, name](const LYHotKeyEvent &event) {
        log.push_back(name);
        // The identifier is tested before its signature is read; an event without one is declined.
        return event.hotKeyID && event.hotKeyID->signature == signature ? LYNoErr : LYEventNotHandledErr;
    };
}

} // namespace

TEST(SimHotKeys, DispatcherSeesPressesFirstThenNewestApplicationHandler) {
    SimHotKeys keys;
    std::vector<QString> log;
    HotKeys::HandlerRef a = 0, b = 0, d = 0;
    ASSERT_EQ(keys.installHandler(LYHotKeyTarget::Application, Pressed,
                                  owner(LYFourCharCode("QYhk"), log, "QYhk"), &a),
              LYNoErr);
    ASSERT_EQ(keys.installHandler(LYHotKeyTarget::Application, Pressed,
                                  owner(LYFourCharCode("LYQL"), log, "LYQL"), &b),
              LYNoErr);
    ASSERT_EQ(keys.installHandler(LYHotKeyTarget::Dispatcher, Pressed,
                                  owner(LYFourCharCode("LYWK"), log, "LYWK"), &d),
              LYNoErr);
    // The two hot keys have different targets, but the dispatcher's handler is asked first for
    // both. Key 1 is declined by LYWK and LYQL and accepted by QYhk, the oldest; key 48 is
    // accepted by LYWK at once, so the log stops after one name.
    HotKeys::HotKeyRef layout = 0, window = 0;
    ASSERT_EQ(
        keys.registerHotKey(1, 256, {LYFourCharCode("QYhk"), 1}, LYHotKeyTarget::Application, 0, &layout),
        LYNoErr);
    ASSERT_EQ(
        keys.registerHotKey(48, 256, {LYFourCharCode("LYWK"), 1}, LYHotKeyTarget::Dispatcher, 0, &window),
        LYNoErr);

    EXPECT_EQ(keys.press(1, 256), LYNoErr);
    EXPECT_EQ(log, (std::vector<QString>{"LYWK", "LYQL", "QYhk"}));
    log.clear();
    EXPECT_EQ(keys.press(48, 256), LYNoErr);
    EXPECT_EQ(log, std::vector<QString>{"LYWK"});
    log.clear();
    EXPECT_EQ(keys.release(1, 256), LYEventNotHandledErr) << "nobody installed for releases";
    EXPECT_TRUE(log.empty());
    // An empty result means that no such combination is registered, unlike LYEventNotHandledErr,
    // which means that it is registered but nobody took the event.
    EXPECT_EQ(keys.press(2, 256), std::nullopt);
}

TEST(SimHotKeys, RegistrationsCanBeRefused) {
    SimHotKeys keys;
    HotKeys::HotKeyRef first = 0, second = 0;
    ASSERT_EQ(keys.registerHotKey(1, 256, {1, 1}, LYHotKeyTarget::Application, 0, &first), LYNoErr);
    // The clash is over key code and modifiers; another signature does not help. The reference
    // stays 0 on failure.
    EXPECT_EQ(keys.registerHotKey(1, 256, {2, 1}, LYHotKeyTarget::Application, 0, &second),
              LYEventHotKeyExistsErr);
    EXPECT_EQ(second, 0u);

    // A combination held elsewhere fails with the status given here until it is released, after
    // which the same registration succeeds.
    keys.holdElsewhere(2, 256, LYEventInternalErr);
    EXPECT_EQ(keys.registerHotKey(2, 256, {1, 2}, LYHotKeyTarget::Application, 0, &second),
              LYEventInternalErr);
    keys.releaseElsewhere(2, 256);
    EXPECT_EQ(keys.registerHotKey(2, 256, {1, 2}, LYHotKeyTarget::Application, 0, &second), LYNoErr);
    EXPECT_EQ(keys.unregisterHotKey(second), LYNoErr);
    // A reference is good for one unregistration; the second try is a parameter error.
    EXPECT_EQ(keys.unregisterHotKey(second), LYParamErr);

    keys.setInstallStatus(LYEventInternalErr);
    // Starts at a value other than 0 to show that a failed installation resets the reference.
    HotKeys::HandlerRef handler = 7;
    EXPECT_EQ(
        keys.installHandler(
            LYHotKeyTarget::Application, Pressed, [](const LYHotKeyEvent &) { return LYNoErr; }, &handler),
        LYEventInternalErr);
    EXPECT_EQ(handler, 0u);
}

TEST(SimHotKeys, HandlerMayRemoveItselfAndOthersWhileDelivering) {
    SimHotKeys keys;
    int laterCalls = 0;
    HotKeys::HandlerRef earlier = 0, later = 0;
    // Despite the counter's name, this is the handler installed first, which is asked second. Its
    // count must stay 0.
    keys.installHandler(
        LYHotKeyTarget::Application, Pressed,
        [&](const LYHotKeyEvent &) {
            ++laterCalls;
            return LYNoErr;
        },
        &earlier);
    // The newer handler runs first and removes both while the press is being delivered. It then
    // declines, so delivery would go on to the older handler if the removal did not take effect at
    // once. Both references are captured by reference because installHandler fills in the newer
    // one only after the lambda is made.
    keys.installHandler(
        LYHotKeyTarget::Application, Pressed,
        [&](const LYHotKeyEvent &) {
            keys.removeHandler(later);
            keys.removeHandler(earlier);
            return LYEventNotHandledErr;
        },
        &later);
    HotKeys::HotKeyRef key = 0;
    keys.registerHotKey(3, 256, {1, 1}, LYHotKeyTarget::Application, 0, &key);
    EXPECT_EQ(keys.press(3, 256), LYEventNotHandledErr);
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(keys.handlerCount(LYHotKeyTarget::Application), 0);
}

namespace {

using SimHotKeysInTheWorld = LYTestFixture;

// Key events typed into the world reach a registered combination after the
// taps, and the applications never see them.
TEST_F(SimHotKeysInTheWorld, TypedCombinationPressesAndReleasesItsHotKey) {
    SimHotKeys &keys = desktop().hotKeys();
    SimEventTap &events = desktop().eventTap();
    std::vector<quint32> kinds;
    HotKeys::HandlerRef handler = 0;
    ASSERT_EQ(keys.installHandler(
                  LYHotKeyTarget::Application,
                  {{LYKeyboardEventClass, LYHotKeyPressedKind}, {LYKeyboardEventClass, LYHotKeyReleasedKind}},
                  [&kinds](const LYHotKeyEvent &event) {
                      kinds.push_back(event.kind);
                      return LYNoErr;
                  },
                  &handler),
              LYNoErr);
    HotKeys::HotKeyRef ref = 0;
    ASSERT_EQ(keys.registerHotKey(17, LYCarbonCommandKey | LYCarbonOptionKey, {LYFourCharCode("LYQL"), 1},
                                  LYHotKeyTarget::Application, 0, &ref),
              LYNoErr);

    // The same combination is written in two sets of constants: Carbon modifiers for the
    // registration, event flags for the injected keys.
    const quint64 commandOption = LYEventFlagCommand | LYEventFlagOption;
    const auto delivered = events.recordDelivered();
    EXPECT_FALSE(events.inject(SimKeyDown(17, commandOption)));
    EXPECT_FALSE(events.inject(SimKeyUp(17, LYEventFlagCommand)));  // Option let go first: still its release
    EXPECT_TRUE(events.inject(SimKeyDown(17, LYEventFlagCommand))); // another combination
    EXPECT_TRUE(events.inject(SimKeyUp(17, LYEventFlagCommand)));
    // The last two events add no kinds: Command alone does not match, and the release of that
    // press is not taken for the hot key's. They are the two events counted as delivered below.
    EXPECT_EQ(kinds, (std::vector<quint32>{LYHotKeyPressedKind, LYHotKeyReleasedKind}));
    EXPECT_EQ(delivered->size(), 2);
}

} // namespace
