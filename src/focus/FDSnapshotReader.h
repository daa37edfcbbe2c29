#pragma once

#include "focus/FDSnapshot.h"

// The slow half of a tick, on the read queue "local.lanye.focus-read": finds
// the focused window (through Accessibility unless the tick had a hint),
// reads the window stacks, keeps the rows that may be dimmed around, matches
// the focus among them, picks the lead of every shown context and reads its
// application's main window and transients under a one-second cache. It
// touches nothing of the controller: all it needs is in the request, all it
// finds is in the result.
FDSnapshotResult FDReadSnapshot(const FDSnapshotRequest &request);

FDSignature FDGroupSignature(const FDWindowStack &candidates, const FDWindowRow &lead);
// Whether a cached group may stand in for a read now: a group (not a failed
// read), younger than one second (a clock that went back disqualifies) and
// read for the same signature.
bool FDGroupCacheReusable(const FDGroupCacheEntry *entry, const FDSignature &signature, double now);

// The application's main window and transients; none for a process below 1,
// without the window-number lookup, or without a main window. The focused
// element, when it belongs to the process, is offered first, then the first
// 32 of its windows.
std::optional<FDMainWindowGroup> FDAXMainWindowGroup(qint32 pid, const LYAXElement &focused);
// Appends the window's number once when it is a dialog, system dialog or
// floating window.
void FDAppendAXTransient(const LYAXElement &window, QList<quint32> &transients);
