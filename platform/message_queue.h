// The GUI thread's message queue and loop.
//
// GetMessageW returns, in this order: messages sent from other threads (handled
// inside, never returned), posted messages in the order they were posted,
// input from the window system, a due timer, WM_PAINT for an invalid window.
// A timer that has waited a whole period is delivered before the queue, so a
// flood of posts cannot starve the 10 ms tick. While nothing is pending the
// thread sleeps (epoll_wait) until the next timer is due, input arrives or another
// thread posts; an idle wake-up makes no X request and allocates nothing.
#pragma once

#include <functional>

#include "platform/window_messages.h"

// Blocks until a message is available. Returns 0 for WM_QUIT, else non-zero.
BOOL GetMessageW(MSG* message, HWND hwnd, UINT first, UINT last);
// Never blocks. PM_REMOVE takes the message out of the queue.
BOOL PeekMessageW(MSG* message, HWND hwnd, UINT first, UINT last, UINT removeFlags);
// Sleeps until a message is available.
BOOL WaitMessage();
// Sleeps at most timeoutMs; true when a message became available.
bool waitMessageFor(int timeoutMs);
// Queues the characters typed with a key press (WM_CHAR, or WM_SYSCHAR under
// Alt) right behind it.
BOOL TranslateMessage(const MSG* message);
// Calls the window procedure (or the timer procedure of WM_TIMER).
LRESULT DispatchMessageW(const MSG* message);

// Any thread. Queues the message for the window's GUI thread and returns at
// once; false when the window is unknown (hwnd 0 posts a thread message).
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// On the GUI thread the procedure is called directly. From another thread the
// call waits until the GUI thread has handled it in its loop.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Ends the loop: GetMessageW returns 0 once the posted messages are handled.
void PostQuitMessage(int exitCode);

// Linux addition: a descriptor watched by the loop. The callback runs on the GUI
// thread whenever the descriptor is readable (or hung up), until it is removed.
void addLoopDescriptor(int fd, std::function<void()> onReadable);
void removeLoopDescriptor(int fd);

// Runs the loop for a nested modal task (menus, message boxes) until `done`
// answers true. Returns false when WM_QUIT arrived; the quit is posted again for
// the outer loop.
bool runModalLoop(const std::function<bool()>& done);

// Test support: called with the window of every modal loop (menu, message box)
// once it is shown and has the pointer and keyboard. The hook may inject input.
using ModalLoopHook = std::function<void(HWND)>;
ModalLoopHook setModalLoopHook(ModalLoopHook hook);
