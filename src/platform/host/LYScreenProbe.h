#pragma once

#include <QString>

class QProcessEnvironment;

// Whether the screen an environment names can be opened, asked before Qt
// opens it: Qt ends a start whose display cannot be opened in an abort, and
// only after the instance lock has been taken. The platforms tried are the
// ones QT_QPA_PLATFORM lists, else X11 and Wayland wherever DISPLAY and
// WAYLAND_DISPLAY name a display; a platform that needs no display
// (offscreen, ...) always opens. Answers why none opens, naming each display
// and its cause, in the interface's language; empty when one does.
QString LYScreenFailure(const QProcessEnvironment &environment);
