// Measures a running player from outside, for scripts/bench_player:
//
//   quelmor_player_figures playlist FILE ROWS
//       writes a PlayList.dcp of ROWS rows, made by the play list's own code
//   quelmor_player_figures run [options] -- PROGRAM [ARGS...]
//       starts PROGRAM and prints figures as "key=value" lines:
//         mapped_s, first_window_s  exec to the first top-level window mapped
//                                   and to its first painted content
//         rss_kb                    VmRSS --rss-after seconds after that
//         idle_cpu_ms_per_s         (utime + stime) over --idle seconds, after
//         idle_sched_ms_per_s       --settle seconds; the second figure from the
//                                   scheduler's nanosecond clock of every thread
//         play_cpu_ms_per_audio_s   CPU per second of audio consumed by the
//         play_sched_ms_per_audio_s paced output whose status file is --play
//
// Options: --timeout S (window, default 30), --poll-ms N (pixel polling,
// default 1), --no-window (a terminal program), --pty (run it on a pseudo
// terminal), --then CMD (a shell command run after the start, retried until
// it succeeds, e.g. a remote control), --rss-after S (1), --settle S (3),
// --idle S, --play STATUS, --measure S (10).
//
// Every process started here is in its own process group, which is ended
// (SIGTERM, then SIGKILL) before the program returns; the player also gets
// SIGKILL should this program die first.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/file_categories.h"
#include "gui/list_grid.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "media/play_list_file.h"
#include "platform/atomic_file.h"
#include "platform/window_watch.h"

namespace {

// ---- The play list file ---------------------------------------------------

struct GridHost : MediaHost {
    GridHost() : grid(new ListGrid(0, 0, 300, 200, nullptr)) {
        setUpPlayListColumns(*grid);
        FileCategoryTable& table = fileCategories();
        if (table.categoryCount < FileCategoryCount) buildFileCategories(table);
        setMediaHost(this);
    }
    ~GridHost() override { setMediaHost(nullptr); }
    ListGrid* playList() override { return grid.get(); }
    WidgetPtr<ListGrid> grid;
};

int writePlayList(const char* file, int rows) {
    GridHost host;
    const char16_t* extensions[] = {u"mp3", u"flac", u"ogg", u"m4a"};
    for (int r = 0; r < rows; ++r) {
        char folder[96], name[96];
        std::snprintf(folder, sizeof folder, "/home/user/Music/Artist %03d/Album %04d/", r / 1000, r / 12);
        std::snprintf(name, sizeof name, "%02d Track number %06d", r % 12 + 1, r);
        const std::u16string folderText(folder, folder + std::strlen(folder));
        const std::u16string nameText(name, name + std::strlen(name));
        const std::int32_t duration = 120000 + (r * 7919) % 240000;
        if (!appendRow(folderText.c_str(), nameText.c_str(), extensions[r % 4], duration, false)) {
            std::fprintf(stderr, "could not append row %d\n", r);
            return 1;
        }
    }
    if (!replaceFileAtomically(std::string(file), playListImage(*host.grid, 0))) {
        std::fprintf(stderr, "could not write %s\n", file);
        return 1;
    }
    return 0;
}

// ---- The measured process -------------------------------------------------

pid_t child = 0;
bool childEnded = false;
int childStatus = 0;

bool childAlive(pid_t pid) {
    if (childEnded) return false;
    if (waitpid(pid, &childStatus, WNOHANG) == pid) childEnded = true;
    return !childEnded;
}

void endChild() {
    if (child <= 0) return;
    kill(-child, SIGTERM);
    for (int i = 0; i < 200 && childAlive(child); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(-child, SIGKILL);
    if (!childEnded) waitpid(child, nullptr, 0);
    child = 0;
}

void onSignal(int) {
    if (child > 0) kill(-child, SIGKILL);
    _exit(2);
}

// Starts the program in its own process group, optionally on a pseudo
// terminal whose other end is returned in `terminal`.
pid_t startProgram(char** argv, bool onTerminal, int& terminal) {
    const pid_t parent = getpid();
    auto prepare = [parent, onTerminal] {
        if (!onTerminal) setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
    };
    pid_t pid;
    if (onTerminal) {
        winsize size{40, 120, 0, 0};
        pid = forkpty(&terminal, nullptr, nullptr, &size);
    } else {
        pid = fork();
    }
    if (pid == 0) {
        prepare();
        if (!onTerminal) {
            const int quiet = open("/dev/null", O_RDWR);
            if (quiet >= 0) {
                dup2(quiet, STDIN_FILENO);
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
            }
        }
        execvp(argv[0], argv);
        _exit(127);
    }
    // Set from both sides, so the group exists whichever runs first; on a
    // terminal the child starts a session of its own instead, which a group
    // made here first would forbid.
    if (pid > 0 && !onTerminal) setpgid(pid, pid);
    return pid;
}

// Reads whatever the program writes to its terminal, for the whole run, so
// that it never blocks on a full terminal (not even while a remote-control
// command waits for its answer).
class TerminalReader {
public:
    explicit TerminalReader(int terminal) : terminal_(terminal) {
        if (terminal_ >= 0) thread_ = std::thread([this] { readAll(); });
    }
    ~TerminalReader() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (terminal_ >= 0) close(terminal_);
    }
    TerminalReader(const TerminalReader&) = delete;
    TerminalReader& operator=(const TerminalReader&) = delete;

private:
    void readAll() {
        char buffer[4096];
        while (!stop_) {
            pollfd wait{terminal_, POLLIN, 0};
            if (poll(&wait, 1, 50) > 0 && read(terminal_, buffer, sizeof buffer) <= 0) return;
        }
    }
    int terminal_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// utime + stime in milliseconds.
double cpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The scheduler's run time of every live thread, in milliseconds.
double schedMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) return -1;
    double total = 0;
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns) total += static_cast<double>(ns) / 1e6;
    }
    closedir(folder);
    return total;
}

long long consumedBytes(const std::string& status) {
    std::ifstream file(status);
    long long bytes = -1;
    file >> bytes;
    return bytes;
}

// Runs `command` through the shell until it succeeds or `seconds` pass.
bool runUntilSuccess(const std::string& command, double seconds) {
    const double until = monotonicSeconds() + seconds;
    do {
        const int status = std::system(command.c_str());
        if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
        sleepFor(0.2);
    } while (monotonicSeconds() < until);
    return false;
}

struct Options {
    double timeout = 30, rssAfter = 1, settle = 3, idle = 0, measure = 10;
    int pollMs = 1;
    bool window = true, onTerminal = false;
    std::string then, play;
};

int run(const Options& options, char** argv) {
    WindowWatch watch;
    if (options.window && !watch.open(nullptr)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    int terminal = -1;
    const double start = monotonicSeconds();
    child = startProgram(argv, options.onTerminal, terminal);
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    TerminalReader reader(terminal);
    bool ok = true;
    if (options.window) {
        const WindowWatch::FirstWindow first =
            watch.waitForPainted(child, start, options.timeout, options.pollMs, childAlive);
        if (first.mapped) std::printf("mapped_s=%.4f\n", first.mappedSeconds);
        if (!first.painted) {
            std::printf("first_window_s=none\n");
            ok = false;
        } else {
            std::printf("first_window_s=%.4f\nwindow_size=%dx%d\nwindow_grabs=%d\ngrab_ms=%.2f\n",
                        first.paintedSeconds, first.width, first.height, first.grabs,
                        first.grabs > 0 ? first.grabSeconds * 1000 / first.grabs : 0.0);
        }
        std::fflush(stdout);
    }
    if (ok && !options.then.empty() && !runUntilSuccess(options.then, 10)) {
        std::printf("then=failed\n");
        ok = false;
    }
    if (ok && options.window) {
        sleepFor(options.rssAfter);
        std::printf("rss_kb=%ld\n", residentKb(child));
        std::fflush(stdout);
    }
    if (ok && options.idle > 0) {
        sleepFor(options.settle - (options.window ? options.rssAfter : 0));
        const double cpu0 = cpuMs(child), sched0 = schedMs(child), t0 = monotonicSeconds();
        sleepFor(options.idle);
        const double cpu1 = cpuMs(child), sched1 = schedMs(child), t1 = monotonicSeconds();
        if (childAlive(child)) {
            std::printf("idle_cpu_ms_per_s=%.3f\nidle_sched_ms_per_s=%.3f\n", (cpu1 - cpu0) / (t1 - t0),
                        (sched1 - sched0) / (t1 - t0));
        }
    }
    if (ok && !options.play.empty()) {
        // Wait for the audio to flow, then let the start-up pass.
        const double until = monotonicSeconds() + options.timeout;
        while (consumedBytes(options.play) <= 0 && monotonicSeconds() < until && childAlive(child))
            sleepFor(0.02);
        if (consumedBytes(options.play) <= 0) {
            std::printf("play=no_audio\n");
        } else {
            sleepFor(options.settle);
            const double cpu0 = cpuMs(child), sched0 = schedMs(child);
            const long long bytes0 = consumedBytes(options.play);
            sleepFor(options.measure);
            const double cpu1 = cpuMs(child), sched1 = schedMs(child);
            const long long bytes1 = consumedBytes(options.play);
            const double audioSeconds = static_cast<double>(bytes1 - bytes0) / 176400.0;
            std::printf("audio_s=%.3f\n", audioSeconds);
            if (audioSeconds > 0.5 && childAlive(child)) {
                std::printf("play_cpu_ms_per_audio_s=%.3f\nplay_sched_ms_per_audio_s=%.3f\n",
                            (cpu1 - cpu0) / audioSeconds, (sched1 - sched0) / audioSeconds);
            }
        }
    }
    if (!childAlive(child)) {
        std::printf("ended_early=1\n");
        if (WIFEXITED(childStatus)) std::printf("exit_status=%d\n", WEXITSTATUS(childStatus));
        if (WIFSIGNALED(childStatus)) std::printf("exit_signal=%d\n", WTERMSIG(childStatus));
    }
    endChild();
    std::fflush(stdout);
    return ok ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: quelmor_player_figures playlist FILE ROWS\n"
                 "       quelmor_player_figures run [--timeout S] [--poll-ms N] [--no-window] [--pty]\n"
                 "           [--then CMD] [--rss-after S] [--settle S] [--idle S] [--play STATUS]\n"
                 "           [--measure S] -- PROGRAM [ARGS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "playlist") == 0) return writePlayList(argv[2], std::atoi(argv[3]));
    if (argc < 2 || std::strcmp(argv[1], "run") != 0) return usage();
    Options options;
    int at = 2;
    for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
        const std::string option = argv[at];
        const bool hasValue = at + 1 < argc;
        if (option == "--no-window") {
            options.window = false;
        } else if (option == "--pty") {
            options.onTerminal = true;
        } else if (!hasValue) {
            return usage();
        } else if (option == "--timeout") {
            options.timeout = std::atof(argv[++at]);
        } else if (option == "--poll-ms") {
            options.pollMs = std::max(1, std::atoi(argv[++at]));
        } else if (option == "--then") {
            options.then = argv[++at];
        } else if (option == "--rss-after") {
            options.rssAfter = std::atof(argv[++at]);
        } else if (option == "--settle") {
            options.settle = std::atof(argv[++at]);
        } else if (option == "--idle") {
            options.idle = std::atof(argv[++at]);
        } else if (option == "--play") {
            options.play = argv[++at];
        } else if (option == "--measure") {
            options.measure = std::atof(argv[++at]);
        } else {
            return usage();
        }
    }
    if (at + 1 >= argc) return usage();
    // Line by line, so that the figures so far survive a timeout.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    signal(SIGHUP, onSignal);
    signal(SIGPIPE, SIG_IGN);
    return run(options, argv + at + 1);
}
