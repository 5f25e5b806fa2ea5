// The process heap: every block is zero-filled, and exhaustion is reported the
// one designed way ("Not enough memory", titled "Information", system-modal,
// no owner). A failed call keeps whatever the caller had; nothing is retried.
#pragma once

#include <cstddef>

// A zero-filled block of the given size, or null (after the report).
void* heapAlloc(std::size_t bytes);

// Resizes block from oldBytes to newBytes; the bytes past oldBytes are zero.
// A null block is allocated. On failure the report is shown, block is left as
// it was and false is returned.
bool heapResize(void*& block, std::size_t oldBytes, std::size_t newBytes);

void heapFree(void* block);

// The three diagnostics of the foundation, all shown the same way.
void reportNotEnoughMemory();
void reportInformation(const char* text);

// Test support: the next `count` allocations and resizes fail as if the heap
// were exhausted.
void heapFailNext(int count);
