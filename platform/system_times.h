// The whole system's processor time, as the CPU usage meter samples it.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Idle, kernel and user time of all processors since boot, in 100 ns units.
// As on Windows, kernel time includes idle time. Only differences between
// two readings mean anything. False when the counters cannot be read.
// GUI thread only (the counters' file stays open between calls).
BOOL GetSystemTimes(std::uint64_t* idle, std::uint64_t* kernel, std::uint64_t* user);
