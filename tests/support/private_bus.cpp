/*
 * Starts a session dbus-daemon as a child and learns its address from the first line it prints on
 * a pipe; busctl runs through the shell against that address, and the destructor stops the daemon
 * with SIGTERM and reaps it.
 */
#include "tests/support/private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace test {

PrivateBus::PrivateBus() {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ends[0]);
        // Its complaint about the descriptor limit is no concern here.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
        // --print-address takes a descriptor number, so the daemon writes its address to the
        // pipe's write end it inherits across exec.
        const std::string fd = "--print-address=" + std::to_string(ends[1]);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", fd.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(ends[1]);
    char buffer[512];
    std::string line;
    ssize_t got = 0;
    // Reads until a newline or end of file; if the daemon never starts, the write end closes with
    // the child and address_ stays empty.
    while (line.find('\n') == std::string::npos && (got = ::read(ends[0], buffer, sizeof buffer)) > 0)
        line.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    address_ = line.substr(0, line.find('\n'));
}

PrivateBus::~PrivateBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

std::string PrivateBus::busctl(const std::string& arguments, bool* succeeded) const {
    const std::string command = "busctl --address='" + address_ + "' " + arguments + " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = ::pclose(pipe);
    // succeeded is left untouched when popen fails.
    if (succeeded) *succeeded = status == 0;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

}  // namespace test
