// Running the GUI thread's message loop inside a test.
#pragma once

#include <functional>

namespace test {

// Dispatches messages until `done` answers true or timeoutMs pass; `done` is
// asked after every message and at least every 10 ms. Returns whether it
// became true.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
// Dispatches whatever arrives during the given time.
void pumpFor(int milliseconds);

}  // namespace test
