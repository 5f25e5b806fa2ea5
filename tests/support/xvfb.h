// A private X server for the tests that need a display.
#pragma once

#include <sys/types.h>

#include <string>

namespace test {

// Starts an X server of its own on a free display and waits until it
// accepts clients; display becomes its name (":N"). The caller ends it.
// -1 when it cannot start.
pid_t startXServer(std::string& display);

// Starts Xvfb once per test process (on a free display number, no TCP), waits
// until it accepts clients, and points DISPLAY at it; the server is killed at
// exit. Returns false when Xvfb cannot be started.
bool ensureDisplay();

// ensureDisplay, then openbox on that display once per test process, waiting
// until it frames new windows; stopped at exit.
bool ensureWindowManager();

}  // namespace test
