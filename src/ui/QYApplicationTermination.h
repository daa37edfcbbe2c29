#pragma once

#include <functional>

// The program's one road out, as the application object's terminate request
// is for the original: a feature that must end the program (a "quit" action
// on one of its own windows) asks here, and the road decides, refusing while
// a save or restore runs. The application delegate installs the road while it
// lives; without one the request does nothing. Main thread.
void QYSetTerminationRoad(std::function<void()> road);
void QYTerminateApplication();
