// A window manager on the test display, for tests whose windows must be
// mapped, moved and focused as on a desktop.
#pragma once

namespace test {

// Starts Xvfb (ensureDisplay) and openbox on it once per test process, waits
// until openbox has taken over the root window; it is stopped at exit.
// False when either could not be started.
bool ensureWindowManager();

}  // namespace test
