// Mapping the pages of a large block that is about to be filled.
#pragma once

#include <cstddef>

// Maps the whole pages inside [block, block + bytes) in one call rather than
// one page fault at a time as the filling reaches them, which costs several
// times as much (a long play list spends most of its loading in page faults).
// Blocks under 128 KiB are left alone; a kernel without the call leaves the
// faults to happen.
void prefaultPages(void* block, std::size_t bytes);
