#pragma once

#include <cstdint>
#include <string>

// What the process is, decided from its command line before anything else
// runs. Only the first argument counts, except in guardian mode. Without
// Qt: the guardian process reads its arguments with it.
enum class LYLaunchMode {
    Guardian,    // "--window-hotkey-guardian" <lease path> <owner pid>, exactly
    Import,      // "--import-manico", further arguments ignored
    Refusal,     // any other first argument beginning with "--"
    Application, // no argument, or one the system passes with a single hyphen
};

struct LYLaunch {
    LYLaunchMode mode = LYLaunchMode::Application;
    std::string leasePath; // guardian only
    int32_t ownerPID = 0;  // guardian only
};

LYLaunch LYReadCommandLine(int argc, const char *const *argv);

// Reads a process id the way the C library's atoi family would, without its
// locale or its overflow: leading blanks and one sign, digits up to the first
// non-digit, 0 when there is none; the value is kept modulo 2^32.
int32_t LYReadProcessID(const char *text);
