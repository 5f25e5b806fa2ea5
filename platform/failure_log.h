// Failures a caller can carry on after: a list cell left empty, a window hint
// not set, a temporary file not removed. The step is named on stderr so the
// failure is seen, and the caller goes on with what it has. A failure that
// changes what the program does next is handled where it happens instead.
#pragma once

// Writes "quelmor: <what> failed" to stderr when succeeded is false.
void logIfFailed(bool succeeded, const char* what);
