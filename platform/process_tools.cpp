#include "platform/process_tools.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window_record.h"
#include "platform/window_system.h"
#include "platform/x11_connection.h"

namespace {

// A process file descriptor: signals sent through it reach the process it
// was opened for or nothing, even when the id is reused meanwhile.
class ProcessHandle {
public:
    ProcessHandle() = default;
    ~ProcessHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    bool open(pid_t pid) {
        if (fd_ < 0 && pid > 0) fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        return fd_ >= 0;
    }
    bool signal(int number) const {
        return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, number, nullptr, 0) == 0;
    }

private:
    int fd_ = -1;
};

// The processes the suspend tool stopped, by id and start time (which tells
// a reused id apart).
struct StoppedProcess {
    pid_t pid;
    unsigned long long startTicks;
};
std::mutex stoppedLock;
std::vector<StoppedProcess> stoppedByUs;

// The fields of /proc/<pid>/stat after the command name, which may itself
// hold spaces and parentheses: [0] is the state, [19] the start time.
bool readStatFields(pid_t pid, std::string& state, unsigned long long& startTicks) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!file || !std::getline(file, line)) return false;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int index = 0; fields >> field; ++index) {
        if (index == 0) state = field;
        if (index == 19) {
            startTicks = std::strtoull(field.c_str(), nullptr, 10);
            return !state.empty();
        }
    }
    return false;
}

// The real user id from /proc/<pid>/status.
bool readRealUid(pid_t pid, uid_t& uid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("Uid:", 0) == 0) {
            uid = static_cast<uid_t>(std::strtoul(line.c_str() + 4, nullptr, 10));
            return true;
        }
    }
    return false;
}

// Clock ticks since boot, the unit of a process's start time.
unsigned long long ticksSinceBoot() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const auto hz = static_cast<unsigned long long>(sysconf(_SC_CLK_TCK));
    return static_cast<unsigned long long>(now.tv_sec) * hz +
           static_cast<unsigned long long>(now.tv_nsec) * hz / 1000000000ull;
}

// A window's WM_CLIENT_MACHINE names another host than ours.
bool fromAnotherMachine(Window xid) {
    XTextProperty machine{};
    if (!XGetWMClientMachine(x11::display(), xid, &machine) || !machine.value) return false;
    std::string name(reinterpret_cast<const char*>(machine.value), machine.nitems);
    XFree(machine.value);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return true;
    return name != host;
}

// The process id the X server knows for the client that made the window:
// 0 when it cannot tell (no resource extension, a remote client).
pid_t clientProcessOfWindow(Window xid) {
    Display* display = x11::display();
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XResQueryExtension(display, &eventBase, &errorBase) || !XResQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 2) || major < 1) {
        return 0;
    }
    XResClientIdSpec wanted{xid, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    x11::ErrorTrap trap;
    const Status status = XResQueryClientIds(display, 1, &wanted, &count, &ids);
    pid_t pid = 0;
    if (status == Success && !trap.failed()) {
        for (long i = 0; i < count; ++i) {
            if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID) {
                const pid_t found = XResGetClientPid(&ids[i]);
                if (found > 0) pid = found;
            }
        }
    }
    if (ids) XResClientIdsDestroy(count, ids);
    return pid;
}

// The checks of the header, in order; the handle is opened before the
// process's own details are read, so they describe the process it reaches.
pid_t checkProcess(HWND hwnd, ProcessHandle& handle) {
    Display* display = x11::display();
    if (!display || !hwnd || windows::find(hwnd)) return 0;
    const Window xid = static_cast<Window>(hwnd);
    const unsigned long long readAt = ticksSinceBoot();
    DWORD claimed = 0;
    if (!GetWindowThreadProcessId(hwnd, &claimed) || claimed == 0) return 0;
    const auto pid = static_cast<pid_t>(claimed);
    if (pid <= 1 || pid == getpid()) return 0;
    {
        x11::ErrorTrap trap;
        const bool remote = fromAnotherMachine(xid);
        if (trap.failed() || remote) return 0;
    }
    const pid_t client = clientProcessOfWindow(xid);
    if (client != 0 && client != pid) return 0;
    if (!handle.open(pid)) return 0;
    std::string state;
    unsigned long long started = 0;
    if (!readStatFields(pid, state, started) || started > readAt) return 0;
    uid_t uid = 0;
    if (!readRealUid(pid, uid) || uid != getuid()) return 0;
    return pid;
}

}  // namespace

pid_t checkedWindowProcess(HWND hwnd) {
    ProcessHandle handle;
    return checkProcess(hwnd, handle);
}

char processState(pid_t pid) {
    std::string state;
    unsigned long long started = 0;
    if (pid <= 0 || !readStatFields(pid, state, started)) return 0;
    return state[0];
}

BOOL EndTask(HWND hwnd, BOOL, BOOL force) {
    if (!force) return FALSE;
    ProcessHandle handle;
    if (!checkProcess(hwnd, handle)) return FALSE;
    return handle.signal(SIGKILL) ? TRUE : FALSE;
}

ProcessToggle toggleWindowProcessSuspended(HWND hwnd) {
    ProcessHandle handle;
    const pid_t pid = checkProcess(hwnd, handle);
    if (!pid) return ProcessToggle::Refused;
    std::string state;
    unsigned long long started = 0;
    if (!readStatFields(pid, state, started)) return ProcessToggle::Refused;
    // 't' is a process stopped under a debugger: SIGCONT does not move it,
    // but it is stopped all the same, so the press asks for it to go on.
    const bool stopped = state[0] == 'T' || state[0] == 't';
    if (!handle.signal(stopped ? SIGCONT : SIGSTOP)) return ProcessToggle::Refused;
    std::lock_guard lock(stoppedLock);
    std::erase_if(stoppedByUs, [pid](const StoppedProcess& p) { return p.pid == pid; });
    if (!stopped) stoppedByUs.push_back(StoppedProcess{pid, started});
    return stopped ? ProcessToggle::Resumed : ProcessToggle::Suspended;
}

int resumeStoppedProcesses() {
    std::vector<StoppedProcess> stopped;
    {
        std::lock_guard lock(stoppedLock);
        stopped.swap(stoppedByUs);
    }
    int resumed = 0;
    for (const StoppedProcess& process : stopped) {
        // The handle first: the start time read after it tells whether the
        // handle reaches the process that was stopped or a later one.
        ProcessHandle handle;
        if (!handle.open(process.pid)) continue;
        std::string state;
        unsigned long long started = 0;
        if (!readStatFields(process.pid, state, started) || started != process.startTicks) continue;
        if (handle.signal(SIGCONT)) ++resumed;
    }
    return resumed;
}
