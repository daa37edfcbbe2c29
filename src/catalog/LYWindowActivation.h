#pragma once

#include "catalog/LYWindowActionRun.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

// The program itself, as activating one of its own windows touches it. Main thread.
bool LYLocalApplicationHidden();
void LYUnhideLocalApplication();   // without activating it
void LYActivateLocalApplication(); // ignoring other applications

// One activation of a validated record: its window comes forward with
// keyboard focus, and success is reported only once the system confirms it.
// The will-activate notice goes out just before the system is asked.
//
// Own window (main thread): unhide the program only when hidden, deminiaturize,
// notice, activate the program and make the window key, keep its frame
// (unless in full screen), then confirm on the next turn and up to 12 times
// more, 25 ms apart (else error 15).
//
// Another application's window: A (queue) unminimizes it; B (main) validates
// again, unhides the application, posts the notice and asks the application
// to activate; C (queue) waits up to 10 polls 0.04 s apart (25 when it was
// minimized or hidden) for the application to come forward, nudging it
// through Accessibility (error 14), then focuses, raises and mains the window
// and verifies the focus up to 12 times 0.06 s apart (error 15). The guard is
// asked before every effect and once more before success.
class LYWindowActivation : public LYWindowActionRun {
  public:
    static constexpr int OwnConfirmations = 12;
    static constexpr double OwnConfirmationInterval = 0.025;
    static constexpr int FrontmostPolls = 10;
    static constexpr int ParkedFrontmostPolls = 25; // the window was minimized or its application hidden
    static constexpr double FrontmostPollInterval = 0.04;
    static constexpr int FocusChecks = 12;
    static constexpr double FocusCheckInterval = 0.06;

    using LYWindowActionRun::LYWindowActionRun;

    // Main thread, after the guard and the validation passed.
    void start();

  private:
    void startOwn();
    void confirmOwn(int attempt);
    // Back to the frame the window had before the program came forward.
    void keepOwnFrame();

    void unminimize();   // A, queue
    void request();      // B, main
    void bringForward(); // C, queue
    bool waitForFrontmost(const LYAXElement &application, qint32 front0);

    // Own window.
    QPointer<QWidget> window_;
    QRectF savedFrame_;
    bool preserveFrame_ = false;
    // Another application's window.
    bool wasMinimized_ = false;
    int unminimizeResult_ = 0;
    bool wasHidden_ = false;
    bool accepted_ = false;
    qint32 front0_ = 0;
};
