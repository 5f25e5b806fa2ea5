#include "core/heap.h"

#include <malloc.h>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/memory_pages.h"
#include "platform/message_box.h"

namespace {

std::atomic<int> forcedFailures{0};

// Large blocks (a play list file read whole, the image of one being saved)
// always get pages of their own, which go back to the system when freed. By
// default the C library raises that limit to the size of the last large
// block freed, after which a freed list file stays in the process for good.
const bool fixedLargeBlockLimit = mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 0;

bool takeForcedFailure() {
    int pending = forcedFailures.load();
    while (pending > 0) {
        if (forcedFailures.compare_exchange_weak(pending, pending - 1)) return true;
    }
    return false;
}

}  // namespace

void reportInformation(const char* text) {
    MessageBoxA(0, text, "Information", MB_SYSTEMMODAL | MB_ICONINFORMATION);
}

void reportNotEnoughMemory() {
    reportInformation("Not enough memory");
}

void heapFailNext(int count) {
    forcedFailures.store(count);
}

void* heapAlloc(std::size_t bytes) {
    void* block = takeForcedFailure() ? nullptr : std::calloc(1, bytes ? bytes : 1);
    if (!block) {
        reportNotEnoughMemory();
        return nullptr;
    }
    // A large block is filled soon after.
    prefaultPages(block, bytes);
    return block;
}

bool heapResize(void*& block, std::size_t oldBytes, std::size_t newBytes) {
    if (!block) {
        void* fresh = heapAlloc(newBytes);
        if (!fresh) return false;
        block = fresh;
        return true;
    }
    void* moved = takeForcedFailure() ? nullptr : std::realloc(block, newBytes ? newBytes : 1);
    if (!moved) {
        reportNotEnoughMemory();
        return false;
    }
    if (newBytes > oldBytes) {
        prefaultPages(static_cast<char*>(moved) + oldBytes, newBytes - oldBytes);
        std::memset(static_cast<char*>(moved) + oldBytes, 0, newBytes - oldBytes);
    }
    block = moved;
    return true;
}

void heapFree(void* block) {
    std::free(block);
}
