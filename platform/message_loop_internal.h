// Glue between the message queue, the X event translation and the timers
// (inside platform/).
#pragma once

#include <string>

#include "platform/window_messages.h"

namespace loop {

// Input translated from the window system, in arrival order (GUI thread).
// `typed` is the text the key produced; TranslateMessage turns it into
// WM_CHAR messages.
void queueInput(const MSG& message, std::u16string typed = {});

void noteWindowCreated(HWND hwnd);
// Drops the window's queued messages and timers.
void noteWindowDestroyed(HWND hwnd);
bool isKnownWindow(HWND hwnd);

// Position of the pointer with the last message, for MSG::pt.
void notePointer(int x, int y);

// Modal windows (menus, message boxes) report themselves once they hold the
// pointer and keyboard; the test hook of message_queue.h hears about it.
void announceModalWindow(HWND hwnd);

}  // namespace loop

namespace timers {

// A due timer as a WM_TIMER message. With overdueOnly, only a timer that has
// waited a whole period counts. `remove` re-arms it.
bool takeDue(MSG* message, bool remove, bool overdueOnly, HWND filter);
// Milliseconds until the next timer is due (0 when one is due), -1 for none.
int millisecondsUntilNext();
void killAllFor(HWND hwnd);

}  // namespace timers

namespace events {

// Translates every X event waiting on the connection (GUI thread). The socket
// is only read when noteReadable was called or requests or replies passed
// since the last pump.
void pump();
// The loop's poll saw the X connection readable.
void noteReadable();
// Sends buffered requests, if any were made since the last pump.
void flush();
// Waits for the X connection to hold an event, at most timeoutMs.
bool waitForEvent(int timeoutMs);

}  // namespace events

namespace session {

// The X connection is lost (called by Xlib on the GUI thread). Forgets the
// server side of every window, runs the session-end handler unless it has run,
// and ends the process with exit code 0. Returns only when called while the
// handler runs.
void endForLostDisplay();

}  // namespace session
