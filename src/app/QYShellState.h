#pragma once

#include <functional>

// The delegate's state that the gates and the restore orchestration read, and
// the questions they ask of the workspace window (filled in by the window's
// own code; an empty question answers NO). Main thread only.
struct QYShellState {
    // A capture or restore runs on "local.lanye.operations"; at most one.
    bool busy = false;
    // The login session is usable.
    bool sessionActive = true;

    // The rule editor panel (a sheet of the workspace window) is visible.
    std::function<bool()> editorOpen;
    // The workspace window has an attached sheet.
    std::function<bool()> hasSheet;
    // The application shows a modal window (an alert, a file panel).
    std::function<bool()> hasModalWindow;

    static bool ask(const std::function<bool()> &question) { return question && question(); }
};
