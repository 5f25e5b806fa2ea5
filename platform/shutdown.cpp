#include "platform/shutdown.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/message_box.h"

namespace {

ShutdownHook installedHook;

// Runs in the detached grandchild: only async-signal-safe calls.
[[noreturn]] void powerOffLater(int seconds, bool force, bool restart) {
    // The player ignores SIGPIPE; the program it starts gets the default.
    ::signal(SIGPIPE, SIG_DFL);
    timespec left{seconds, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    char program[] = "systemctl";
    char action[] = "poweroff";
    char reboot[] = "reboot";
    char ignoreInhibitors[] = "-i";
    char* arguments[] = {program, restart ? reboot : action, force ? ignoreInhibitors : nullptr, nullptr};
    char* environment[] = {nullptr};
    execve("/usr/bin/systemctl", arguments, environment);
    execve("/bin/systemctl", arguments, environment);
    _exit(127);
}

}  // namespace

ShutdownHook setShutdownHook(ShutdownHook hook) {
    ShutdownHook previous = std::move(installedHook);
    installedHook = std::move(hook);
    return previous;
}

bool startSystemShutdown(const ShutdownRequest& request) {
    if (installedHook) return installedHook(request);
    if (access("/usr/bin/systemctl", X_OK) != 0 && access("/bin/systemctl", X_OK) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The grandchild is handed to init, so no one has to reap it and it
        // outlives the player.
        if (fork() == 0) {
            setsid();
            powerOffLater(request.seconds, request.forceApplications, request.restart);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        errno = ECHILD;
        return false;
    }
    MessageBoxW(0, request.message.c_str(), u"Information", MB_SYSTEMMODAL | MB_ICONINFORMATION);
    return true;
}
