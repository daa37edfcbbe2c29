#pragma once

// The program's application and import modes live in a module of their own
// ("lanye-program.so", beside the executable or in its library folder), which
// the process entry loads only when one of them runs: the guardian mode then
// maps no Qt library at all (its code is the Qt-free lanye_guardian library).

inline constexpr char LYProgramModule[] = "lanye-program.so";
inline constexpr char LYProgramEntryName[] = "LYRunProgram";

// The module's entry: import (true: "--import-manico") or the application.
// Returns the process's exit status.
using LYProgramEntry = int (*)(int argc, char **argv, bool import);
