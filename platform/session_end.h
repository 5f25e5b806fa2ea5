// The end of the desktop session: the player's chance to save before it goes.
//
// Three things end the session: SIGTERM, SIGHUP and SIGINT (a logout, a closed
// terminal, Ctrl+C, `kill`), and a lost connection to the X server (the
// display went away). In each case the handler runs once, on the GUI thread,
// outside any signal context; it runs the player's ending (settings, play list
// and statistics saved).
//
// Signals are only noted by the signal handler; the message loop picks them up
// and calls the handler from GetMessageW/PeekMessageW like any other work. The
// handler then calls PostQuitMessage(0), the loop ends normally and the process
// exits 0 from main.
//
// A lost display is found inside an X call of the loop. From then on the
// platform treats the display as gone: no further X requests are waited for,
// the loop no longer watches the connection, nothing is painted, and the
// window-state calls (GetWindowRect, GetClientRect, IsWindowVisible, ...)
// answer from what was known last. The handler runs right there, and when it
// returns the process ends with exit code 0 (whatever the handler posted is
// not looked at). Without a handler the process still ends with 0.
//
// Whichever comes first wins: later signals, or a lost display after a signal,
// never run the handler a second time.
#pragma once

// GUI thread, after the first window was created or before, but from the
// thread that runs the loop. Installs the signal handlers on first use; a null
// handler restores the default action of the three signals.
void setSessionEndHandler(void (*handler)());

// True once an ending signal has come in (any thread). Work that keeps the
// GUI thread from its loop (a folder walk) stops when it sees this, so the
// handler runs.
[[nodiscard]] bool sessionEndNoted();
