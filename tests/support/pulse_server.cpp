/*
 * Runs a private pulseaudio server with a null sink and a native socket in a test folder, and
 * keeps the three variables that send ALSA and pulse clients to it. The constructor waits until
 * amixer can reach the server, or gives up and kills it; pid_ is -1 whenever no server runs, which
 * makes kill idempotent. useInThisProcess applies the variables to the test itself, while amixer
 * and master hand them to child commands through env.
 */
#include "tests/support/pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace test {

namespace {

// Wraps text in single quotes, closing and reopening the quote around each embedded one: it's
// becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

PulseServer::PulseServer(const TempDir& dir) {
    const std::filesystem::path home = dir / "pulse-home";
    const std::filesystem::path runtime = dir / "pulse-runtime";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string socket = (dir / "pulse-native").string();
    // Routes ALSA's default device and mixer to the pulse plugin, so amixer reaches this server.
    writeFile(dir / "pulse-asound.conf", "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    // A client that finds no server must not start one of its own.
    writeFile(dir / "pulse-client.conf", "autospawn = no\n");
    environment_ = {
        "ALSA_CONFIG_PATH=" + (dir / "pulse-asound.conf").string(),
        "PULSE_SERVER=unix:" + socket,
        "PULSE_CLIENTCONFIG=" + (dir / "pulse-client.conf").string(),
    };

    const std::string load = "module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
    std::vector<std::string> words{"pulseaudio",
                                   "-n",
                                   "--daemonize=no",
                                   "--exit-idle-time=-1",
                                   "--use-pid-file=no",
                                   "--log-target=stderr",
                                   "--log-level=error",
                                   "-L",
                                   "module-null-sink",
                                   "-L",
                                   load};
    std::vector<char*> argv;
    // argv points into the buffers of words, so words must stay alive until execvpe.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The server's own home and runtime folder; no session bus, no display.
    std::vector<std::string> serverEnvironment{"HOME=" + home.string(),
                                               "XDG_RUNTIME_DIR=" + runtime.string()};
    // Inherits the test's environment except the four names above, which get the server's own
    // values or are left out.
    for (char** variable = environ; *variable; ++variable) {
        const std::string text(*variable);
        const std::string name = text.substr(0, text.find('='));
        if (name != "HOME" && name != "XDG_RUNTIME_DIR" && name != "DISPLAY" &&
            name != "DBUS_SESSION_BUS_ADDRESS")
            serverEnvironment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : serverEnvironment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string log = (dir / "pulse.log").string();
    pid_ = fork();
    if (pid_ == 0) {
        const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (logFd >= 0) {
            dup2(logFd, STDERR_FILENO);
            dup2(logFd, STDOUT_FILENO);
        }
        execvpe("pulseaudio", argv.data(), envp.data());
        _exit(127);
    }
    if (pid_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        // Polls every 50 ms for up to 15 s: a server that exits leaves pid_ at -1, one whose
        // socket exists and answers amixer is ready, and one still not ready at the deadline is
        // killed.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        if (std::filesystem::exists(socket) && amixer("get Master")) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill();
}

PulseServer::~PulseServer() {
    kill();
}

void PulseServer::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Splits at the first '=', so a value containing '=' is kept whole.
void PulseServer::useInThisProcess() const {
    for (const std::string& variable : environment_) {
        const std::size_t equals = variable.find('=');
        setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
}

bool PulseServer::amixer(const std::string& arguments) const {
    std::string command;
    for (const std::string& variable : environment_) command += shellQuote(variable) + " ";
    // env applies the quoted variables to amixer alone; with -q and discarded output, the exit
    // status is the only result.
    command = "env " + command + "amixer -q " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool PulseServer::master(long& left, long& right, bool& on) const {
    std::string command;
    for (const std::string& variable : environment_) command += shellQuote(variable) + " ";
    command = "env " + command + "amixer get Master 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
    // "  Front Left: Playback 40001 [61%] [on]"
    int found = 0;
    // Each value is atol of the text after the label, e.g. 40001 from the sample line; side[6] is
    // 'L' only in "Front Left". The on flag comes from the left line, and a side not found leaves
    // its reference unchanged.
    for (const char* side : {"Front Left: Playback ", "Front Right: Playback "}) {
        const std::size_t at = output.find(side);
        if (at == std::string::npos) continue;
        const std::size_t value = at + std::strlen(side);
        const std::size_t end = output.find('\n', value);
        const std::string rest = output.substr(value, end - value);
        if (side[6] == 'L') {
            left = std::atol(rest.c_str());
            on = rest.find("[on]") != std::string::npos;
        } else {
            right = std::atol(rest.c_str());
        }
        ++found;
    }
    return found == 2;
}

// Scales by 65535/65536 rounded to nearest: 40001 gives (40001 × 65535 + 32768) / 65536 = 40000,
// and 65536 gives 65535.
long pulseToVolume(long raw) {
    return (raw * 65535 + 32768) / 65536;
}

}  // namespace test
