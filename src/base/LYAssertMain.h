#pragma once

// Aborts with the given text when called off the main thread (as the dispatch
// layer sees it: inside a serial queue's work in tests, on a worker thread in
// the program).
void LYAssertMain(const char *text);
