/*
 * Maps, in one madvise call, the whole pages inside a large block that is about to be filled. The
 * start is rounded up to a page boundary and the end is rounded down.
 */
#include "platform/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void prefaultPages(void* block, std::size_t bytes) {
    constexpr std::size_t SmallestBlock = 128 * 1024;
    if (!block || bytes < SmallestBlock) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    // E.g. with 4096-byte pages, a block at 5000 and 200000 bytes: start (5000 + 4095) / 4096 *
    // 4096 = 8192, end 205000 / 4096 * 4096 = 204800.
    const std::uintptr_t start = (first + page - 1) / page * page;
    const std::uintptr_t end = (first + bytes) / page * page;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}
