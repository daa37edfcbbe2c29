/*
 * Checks two decisions by table: which action a key press gives under its modifier flags, and
 * which step follows a click or scroll on a dock icon. Both functions take plain values and return
 * their answer, so the rows are independent of each other and need no windows or applications.
 */
#include "dockpreview/DPIconRequest.h"
#include "dockpreview/DPKeys.h"
#include "platform/InputEvent.h"

#include <gtest/gtest.h>

namespace {

constexpr quint64 Shift = LYEventFlagShift, Control = LYEventFlagControl, Option = LYEventFlagOption,
                  Command = LYEventFlagCommand;

// Caps lock and the function flag do not disturb a match: 46 with Command and caps lock still
// gives minimize. Shift depends on the key: it turns 48 from next to previous, leaves 49 at focus,
// and makes 13 with Command match nothing.
TEST(DockPreviewKeys, KeysOverThePanelMapToActionsOnlyWithTheirModifiers) {
    const struct {
        quint16 key;
        quint64 flags;
        const char *action; // none: not consumed
    } cases[] = {
        {48, 0, "next"},
        {48, Shift, "previous"},
        {48, Control, nullptr},
        {48, Option, nullptr},
        {48, Command, nullptr},
        {13, Command, "close"},
        {13, Command | Shift, nullptr},
        {13, 0, nullptr},
        {46, Command | LYEventFlagCapsLock, "minimize"},
        {12, Command | LYEventFlagFunction, "quitApp"},
        {123, Shift, "previous"},
        {124, 0, "next"},
        {125, 0, "down"},
        {126, Shift, "up"},
        {36, 0, "focus"},
        {49, Shift, "focus"},
        {49, Option, nullptr},
        {0, 0, nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QString> action = DPKeyAction(c.key, c.flags);
        // No result and a null expectation both become the same dash, so they compare equal.
        EXPECT_EQ(action.value_or("—"), c.action ? QString(c.action) : "—") << c.key << " " << c.flags;
    }
}

TEST(DockPreviewIconRequests, ClicksAndScrollsActOnTheScannedWindowsAsConfigured) {
    // The click names no action itself; the minimize in its rows comes from DPIconRequestStep.
    const DPIconRequest click{{}, 1, {}, 0};
    const auto scroll = [](const char *action) { return DPIconRequest{{}, 0, action, 0}; };
    // Scrolling wraps around: with 3 windows next gives index 1 and previous gives 2, while a
    // single window leaves nowhere to go. A click minimizes only when frontmost is true; the
    // scroll rows act with it false. With singleOnly, a click on two windows activates the
    // application instead.
    const struct {
        const char *name;
        DPIconRequest request;
        qsizetype count;
        bool singleOnly, frontmost;
        DPIconStep::Kind kind;
        QString action;
        qsizetype window;
    } cases[] = {
        {"click minimizes the first window", click, 2, false, true, DPIconStep::Perform, "minimize", 0},
        {"click, no longer frontmost", click, 2, false, false, DPIconStep::Nothing, {}, 0},
        {"click, single only, two windows", click, 2, true, true, DPIconStep::ActivateApplication, {}, 0},
        {"click, single only, one window", click, 1, true, true, DPIconStep::Perform, "minimize", 0},
        {"no windows", click, 0, true, true, DPIconStep::Nothing, {}, 0},
        {"scroll next", scroll("next"), 3, false, false, DPIconStep::ActivateWindow, {}, 1},
        {"scroll down", scroll("down"), 3, false, false, DPIconStep::ActivateWindow, {}, 1},
        {"scroll previous", scroll("previous"), 3, false, false, DPIconStep::ActivateWindow, {}, 2},
        {"scroll next, one window", scroll("next"), 1, false, false, DPIconStep::Nothing, {}, 0},
        {"scroll hides", scroll("hideApp"), 1, true, false, DPIconStep::Perform, "hideApp", 0},
    };
    for (const auto &c : cases) {
        const DPIconStep step = DPIconRequestStep(c.request, c.count, c.singleOnly, c.frontmost);
        EXPECT_EQ(step.kind, c.kind) << c.name;
        EXPECT_EQ(step.action, c.action) << c.name;
        EXPECT_EQ(step.window, c.window) << c.name;
    }
}

} // namespace
