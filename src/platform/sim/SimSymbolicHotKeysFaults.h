#pragma once

class SimSymbolicHotKeys;

// Tells the run log, through the file-refusal notice, what of the symbolic
// hot keys' file the program could not use: the file (then every hot key
// counts as enabled and the file is never changed) or one hot key's value
// (then that hot key counts as enabled), or a change it could not write (then
// the hot keys stay as they were), with the file's path and the cause.
// The guardian process leaves this out: nothing of it is shown.
void SimReportSymbolicHotKeysFaults(SimSymbolicHotKeys &hotKeys);
