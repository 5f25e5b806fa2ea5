// The genre names of ID3v1 (0 to 79) and their common extension (80 to 147).
#pragma once

constexpr int GenreCount = 148;

// The 8-bit name of a genre number, or null outside the table.
const char* genreName(int number);
