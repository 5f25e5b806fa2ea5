#include "platform/system_times.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Kept open: each sample is one read from its start, no open or close.
int statFile = -1;

}  // namespace

BOOL GetSystemTimes(std::uint64_t* idle, std::uint64_t* kernel, std::uint64_t* user) {
    if (statFile < 0) statFile = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (statFile < 0) return FALSE;
    char text[256];
    const ssize_t got = ::pread(statFile, text, sizeof text - 1, 0);
    if (got <= 0) return FALSE;
    text[got] = '\0';
    // "cpu  user nice system idle iowait irq softirq steal ..." in clock ticks.
    unsigned long long u = 0, n = 0, s = 0, i = 0, w = 0, q = 0, sq = 0, st = 0;
    const int fields =
        std::sscanf(text, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &u, &n, &s, &i, &w, &q, &sq, &st);
    if (fields < 4) return FALSE;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const std::uint64_t unit =
        10000000ull / static_cast<std::uint64_t>(ticksPerSecond > 0 ? ticksPerSecond : 100);
    const std::uint64_t idleTicks = i + w;
    if (idle) *idle = idleTicks * unit;
    if (kernel) *kernel = (s + q + sq + st + idleTicks) * unit;
    if (user) *user = (u + n) * unit;
    return TRUE;
}
