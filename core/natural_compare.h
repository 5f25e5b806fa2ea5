// The ordering people expect for file names: runs of digits compare by their
// value ("Track2" before "Track10"), letters ignoring case.
#pragma once

// -1, 0 or 1. Null sorts before any text.
int naturalCompare(const char16_t* a, const char16_t* b);
