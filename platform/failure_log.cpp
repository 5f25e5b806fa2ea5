#include "platform/failure_log.h"

#include <cstdio>

void logIfFailed(bool succeeded, const char* what) {
    if (!succeeded) std::fprintf(stderr, "quelmor: %s failed\n", what ? what : "a step");
}
