// Starting other programs without a shell.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Splits a command line into arguments the way Windows programs read theirs:
// blanks separate, double quotes group, 2n backslashes before a quote give n
// backslashes and a quote that groups, 2n + 1 give n backslashes and a
// literal quote, and "" inside quotes is a literal quote.
std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine);

// Starts the program named by the first argument, found through PATH, with
// the rest as its arguments; the child is reaped in the background. False
// when there is nothing to start or it could not be started.
bool CreateProcessW(const char16_t* commandLine);

// Starts arguments[0], found through PATH, with the rest as its arguments,
// each handed over exactly as given (no splitting, no shell); the child is
// reaped in the background. False when there is nothing to start or it could
// not be started.
bool startProgram(const std::vector<std::u16string>& arguments);

// Tests: every start (startProgram and CreateProcessW) goes to the hook
// instead of the system, which answers as the start would. An empty function
// removes it; the previous hook is returned.
using ProcessStartHook = std::function<bool(const std::vector<std::u16string>& arguments)>;
ProcessStartHook setProcessStartHook(ProcessStartHook hook);
