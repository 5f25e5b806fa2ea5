// Other programs' processes, reached through one of their windows: ending
// one at once and stopping or continuing it.
//
// The process of a window is the one its _NET_WM_PID names. Before a signal
// is sent the claim is checked, and refused (nothing is sent) when:
// - the window carries no process id, or names a process on another machine
//   (WM_CLIENT_MACHINE);
// - the process id is 0 or 1, or it is this process, or the window is one of
//   ours;
// - the X server knows the client that made the window and that client is
//   another process (a stale or false property);
// - the process has exited, or the id now belongs to a process started after
//   the property was read (the id was reused);
// - the process belongs to another user.
// The signal goes through a process file descriptor opened before the
// process's own details (start time, user) are read, so it reaches exactly the
// process that was checked or, when that one has gone, nothing.
//
// GUI thread only (the window is read through the X connection).
#pragma once

#include <sys/types.h>

#include "platform/win_types.h"

// SIGKILL to the window's process. shutDown is ignored; force must be true
// (there is no polite variant). False when refused or when the signal failed.
BOOL EndTask(HWND hwnd, BOOL shutDown, BOOL force);

enum class ProcessToggle { Refused, Suspended, Resumed };

// Stops the window's process (SIGSTOP) when it runs, or continues it
// (SIGCONT) when it is stopped, as /proc/<pid>/stat shows it now.
//
// A stop is a job-control stop here: a program stopped this way and left so
// is killed with its shell when the terminal it came from closes, and a
// stopped group that loses its parent gets SIGHUP. So every process this
// player stopped is remembered (with its start time) until it is continued.
ProcessToggle toggleWindowProcessSuspended(HWND hwnd);

// Continues (SIGCONT) every process this player stopped and has not
// continued since, when it is still the same process. Called by every ending
// of the player; any thread, async-signal context excluded. Returns how many
// were sent the signal.
int resumeStoppedProcesses();

// The process the checks above accept for the window, or 0.
pid_t checkedWindowProcess(HWND hwnd);

// The scheduler state letter of a process from /proc/<pid>/stat ('R', 'S',
// 'T', ...), or 0 when it cannot be read.
char processState(pid_t pid);
