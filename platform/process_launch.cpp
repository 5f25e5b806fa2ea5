/*
 * Turns a command line or argument list into a started child program. splitCommandLine breaks
 * Windows-style command text into UTF-16 arguments, and CreateProcessW feeds that result into
 * startProgram. startProgram first checks a process start hook that sits behind a mutex; when none
 * is set, it converts each argument to a narrow path and spawns the program through PATH with
 * posix_spawnp. A detached thread then reaps the child, so the caller never waits for it.
 */
#include "platform/process_launch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "platform/code_page.h"

extern char** environ;

// Each outer pass skips blanks and then gathers one argument, so leading, trailing and repeated
// blanks never produce empty arguments, while "" alone yields one empty argument.
std::vector<std::u16string> splitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> arguments;
    size_t i = 0;
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    for (;;) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::u16string argument;
        bool quoted = false;
        while (i < line.size() && (quoted || !blank(line[i]))) {
            if (line[i] == u'\\') {
                size_t slashes = 0;
                while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
                if (i < line.size() && line[i] == u'"') {
                    // Backslashes count only before a quote: three then a quote give one backslash
                    // and a literal quote, consumed here; two give one backslash and leave the
                    // quote to toggle grouping below.
                    argument.append(slashes / 2, u'\\');
                    if (slashes % 2) {
                        argument.push_back(u'"');
                        ++i;
                    }
                } else {
                    argument.append(slashes, u'\\');
                }
            } else if (line[i] == u'"') {
                // Inside quotes, a doubled quote stays in the argument as one quote and grouping
                // continues.
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    argument.push_back(u'"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument.push_back(line[i++]);
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

namespace {

std::mutex hookMutex;
ProcessStartHook startHook;

}  // namespace

ProcessStartHook setProcessStartHook(ProcessStartHook hook) {
    std::lock_guard lock(hookMutex);
    // After the swap, hook holds the previous hook, which is returned.
    std::swap(startHook, hook);
    return hook;
}

bool CreateProcessW(const char16_t* commandLine) {
    if (!commandLine) return false;
    return startProgram(splitCommandLine(commandLine));
}

bool startProgram(const std::vector<std::u16string>& arguments) {
    if (arguments.empty() || arguments[0].empty()) return false;
    ProcessStartHook hook;
    {
        std::lock_guard lock(hookMutex);
        // The hook is copied under the lock and called outside it, so a hook that calls
        // setProcessStartHook does not block on the mutex.
        hook = startHook;
    }
    if (hook) return hook(arguments);
    std::vector<std::string> narrow;
    for (const auto& argument : arguments) narrow.push_back(utf16ToPath(argument));
    std::vector<char*> argv;
    // argv points into narrow's strings, which are not touched again before the spawn.
    for (auto& argument : narrow) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child gets default signal handling and its own process group, so a
    // terminal's Ctrl+C aimed at the player does not reach it.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t child = 0;
    int failed = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed) return false;
    // Waiting on the child reaps it so it does not stay a zombie; waitpid is retried only when a
    // signal interrupted it.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
