/*
 * Runs the built player as child processes inside a temporary program folder and runtime folder
 * owned by the object. The constructor fills the program folder once; start forks children that
 * run the linked copy and records each pid in started_. waitExit reaps a pid and drops it from
 * started_; the destructor kills and reaps any still running. The wait helpers poll at fixed
 * intervals rather than block.
 */
#include "tests/support/player_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/instance.h"
#include "platform/instance_channel.h"

namespace fs = std::filesystem;

namespace test {

namespace {

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

fs::path PlayerProcess::builtProgram() {
    const char* build = std::getenv("QUELMOR_BUILD_DIR");
    // Without the variable the folder of the running test binary is used, e.g. a test in
    // build/tests finds build/tests/quelmor.
    const fs::path folder = build ? fs::path(build) : fs::read_symlink("/proc/self/exe").parent_path();
    return folder / "quelmor";
}

PlayerProcess::PlayerProcess() {
    const fs::path program = builtProgram();
    std::error_code error;
    // A hard link keeps the program's folder ours (the program finds its
    // folder through /proc/self/exe, which resolves symbolic links).
    fs::create_hard_link(program, folder() / "quelmor", error);
    // A failed hard link, e.g. across file systems, falls back to a copy.
    if (error) fs::copy_file(program, folder() / "quelmor", error);
    if (fs::is_directory(program.parent_path() / "Plugins"))
        fs::create_directory_symlink(program.parent_path() / "Plugins", folder() / "Plugins", error);
}

PlayerProcess::~PlayerProcess() {
    // A non-zero waitpid means the child already ended and is now reaped, or cannot be waited for;
    // only children still running are killed.
    for (pid_t pid : started_) {
        if (::waitpid(pid, nullptr, WNOHANG) != 0) continue;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

pid_t PlayerProcess::start(const std::vector<std::string>& arguments, const std::string& log,
                           const std::vector<std::string>& environment) {
    // An empty log gives player1.log, player2.log and so on, numbered by logs_.
    const std::string output = log.empty() ? (folder() / ("player" + std::to_string(++logs_) + ".log")).string() : log;
    const std::string program = (folder() / "quelmor").string();
    const std::string runtimeVariable = "XDG_RUNTIME_DIR=" + runtime().string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // PR_SET_PDEATHSIG makes the child die with the test process; appending lets one log file
        // collect several runs.
        const int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (file >= 0) {
            ::dup2(file, STDOUT_FILENO);
            ::dup2(file, STDERR_FILENO);
        }
        ::putenv(const_cast<char*>(runtimeVariable.c_str()));
        // Entries naming XDG_RUNTIME_DIR replace the runtime value set above; putenv keeps these
        // pointers, which stay valid until exec.
        for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid > 0) started_.push_back(pid);
    return pid;
}

bool PlayerProcess::waitForInstance(int timeoutMs) const {
    // The socket path is computed with the player's runtime folder in XDG_RUNTIME_DIR, then the
    // test's value is restored; an unset or empty previous value ends unset.
    const std::string previous = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    const std::string socket = instanceSocketPath(instanceTitleFor(u"/quelmor").c_str());
    if (previous.empty()) {
        ::unsetenv("XDG_RUNTIME_DIR");
    } else {
        ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    }
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (fs::exists(socket)) return true;
        sleepMs(20);
    }
    return false;
}

int PlayerProcess::waitExit(pid_t pid, int timeoutMs) {
    for (int waited = 0;; waited += 20) {
        int status = 0;
        // Removing the pid keeps the destructor from signalling an id that is already reaped.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            std::erase(started_, pid);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        if (waited >= timeoutMs) return -1;
        sleepMs(20);
    }
}

// Takes the first id xdotool prints, retrying every 50 ms; 0 after timeoutMs when none is found.
unsigned long PlayerProcess::windowOf(pid_t pid, int timeoutMs) {
    const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            unsigned long window = 0;
            const int read = std::fscanf(pipe, "%lu", &window);
            ::pclose(pipe);
            if (read == 1 && window) return window;
        }
        sleepMs(50);
    }
    return 0;
}

}  // namespace test
