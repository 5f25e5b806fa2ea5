// The window and process tools on windows of other processes under a window
// manager: each test starts its own victim program (tests/tools/
// victim_window.cpp), which maps one window with the _NET_WM_PID it is told.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "platform/input_synthesis.h"
#include "platform/message_box.h"
#include "platform/mouse.h"
#include "platform/other_windows.h"
#include "platform/pointer_lock.h"
#include "platform/process_tools.h"
#include "platform/window_system.h"
#include "tests/support/message_pump.h"
#include "tests/support/recording_window.h"
#include "tests/support/xvfb.h"
#include "tools/window_tools.h"

extern char** environ;

namespace {

// Built beside the test program.
std::string victimProgram() {
    const char* build = std::getenv("QUELMOR_BUILD_DIR");
    const std::filesystem::path folder =
        build ? std::filesystem::path(build) : std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "quelmor_victim_window").string();
}

// A child process, killed and reaped when the test is done with it.
class Child {
public:
    Child() = default;
    ~Child() { end(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid = -1;

    // The exit status once it has ended within timeoutMs; -1 while it runs.
    int waitStatus(int timeoutMs) {
        for (int waited = 0; pid > 0; waited += 10) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                return status;
            }
            if (waited >= timeoutMs) break;
            test::pumpFor(10);
        }
        return -1;
    }
    bool running() {
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0;
    }
    void end() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::kill(pid, SIGCONT);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// The victim program with its window; uid other than -1 runs it as that user.
class Victim : public Child {
public:
    explicit Victim(std::vector<std::string> arguments = {}, uid_t uid = static_cast<uid_t>(-1)) {
        int out[2];
        if (::pipe(out) != 0) return;
        const std::string program = victimProgram();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            if (uid != static_cast<uid_t>(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(3);
            ::execve(argv[0], argv.data(), environ);
            ::_exit(4);
        }
        ::close(out[1]);
        // The window id arrives once the window is mapped.
        std::string line;
        pollfd poll{out[0], POLLIN, 0};
        char c = 0;
        while (::poll(&poll, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        window = static_cast<HWND>(std::strtoul(line.c_str(), nullptr, 10));
    }
    HWND window = 0;
};

// A process that only sleeps: a live process of ours that owns no window.
class Sleeper : public Child {
public:
    Sleeper() {
        char program[] = "/bin/sleep";
        char seconds[] = "60";
        char* argv[] = {program, seconds, nullptr};
        if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) pid = -1;
    }
};

// Asked again until it holds: a request that reaches the window manager
// before it manages the new window is dropped.
bool becomesForeground(HWND hwnd) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        SetForegroundWindow(hwnd);
        if (test::pumpUntil([&] { return GetForegroundWindow() == hwnd; }, 200)) return true;
    }
    return false;
}

bool inside(const POINT& p, const RECT& r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

POINT cursor() {
    POINT p;
    GetCursorPos(&p);
    return p;
}

// Moves the pointer towards a point as a hand on a mouse does: many small
// relative steps through the X server's input path.
void pushPointerTowards(POINT target) {
    for (int step = 0; step < 200; ++step) {
        const POINT from = cursor();
        const int dx = std::clamp(target.x - from.x, -8, 8);
        const int dy = std::clamp(target.y - from.y, -8, 8);
        if (!dx && !dy) break;
        mouse_event(MOUSEEVENTF_MOVE, static_cast<DWORD>(dx), static_cast<DWORD>(dy), 0, 0);
        test::pumpFor(1);
        if (cursor().x == from.x && cursor().y == from.y) break;  // held
    }
}

class WindowTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::ensureWindowManager()) GTEST_SKIP() << "no X server with a window manager";
        previousHooks = setWindowToolHooks({});
    }
    void TearDown() override {
        releaseMouseLock();
        setWindowToolHooks(std::move(previousHooks));
    }

    // A victim in the foreground.
    void startVictim(Victim& victim) {
        ASSERT_NE(victim.window, 0u);
        ASSERT_TRUE(becomesForeground(victim.window));
        // The window manager may still place and frame the new window: wait
        // until its client area stays put.
        RECT before{};
        for (int i = 0; i < 40; ++i) {
            RECT after{};
            if (windowClientRectOnScreen(victim.window, &after) && after.left == before.left &&
                after.top == before.top && after.right == before.right && after.bottom == before.bottom) {
                return;
            }
            before = after;
            test::pumpFor(50);
        }
    }

    WindowToolHooks previousHooks;
};

TEST_F(WindowTools, EndsTheForegroundProcess) {
    for (int id : {31, 32, 33}) {
        Victim victim;
        startVictim(victim);
        EXPECT_EQ(checkedWindowProcess(victim.window), victim.pid);
        runWindowTool(id);
        const int status = victim.waitStatus(3000);
        ASSERT_NE(status, -1) << "tool " << id << " left the process running";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "tool " << id;
    }
}

TEST_F(WindowTools, ClosesTheForegroundWindow) {
    Victim victim;
    startVictim(victim);
    runWindowTool(34);
    const int status = victim.waitStatus(3000);
    ASSERT_NE(status, -1);
    // The victim left on its own after WM_DELETE_WINDOW.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Each window below names a process that must not be signalled.
TEST_F(WindowTools, RefusesProcessesItMustNotTouch) {
    Sleeper sleeper;
    ASSERT_GT(sleeper.pid, 0);
    Child exited;
    exited.pid = ::fork();
    if (exited.pid == 0) ::_exit(0);
    const pid_t gone = exited.pid;
    ASSERT_NE(exited.waitStatus(3000), -1);

    const struct {
        const char* what;
        std::vector<std::string> arguments;
    } cases[] = {
        {"no process id", {"--no-pid"}},
        {"process 1", {"--pid", "1"}},
        {"this test process", {"--pid", std::to_string(::getpid())}},
        {"a process that has exited", {"--pid", std::to_string(gone)}},
        {"a live process that did not make the window", {"--pid", std::to_string(sleeper.pid)}},
    };
    for (const auto& c : cases) {
        Victim victim(c.arguments);
        ASSERT_NE(victim.window, 0u) << c.what;
        EXPECT_EQ(checkedWindowProcess(victim.window), 0) << c.what;
        EXPECT_FALSE(EndTask(victim.window, FALSE, TRUE)) << c.what;
        EXPECT_EQ(toggleWindowProcessSuspended(victim.window), ProcessToggle::Refused) << c.what;
        test::pumpFor(50);
        EXPECT_TRUE(victim.running()) << c.what;
        EXPECT_NE(processState(victim.pid), 'T') << c.what;
    }
    EXPECT_TRUE(sleeper.running());
    EXPECT_NE(processState(sleeper.pid), 'T');
}

TEST_F(WindowTools, RefusesAnotherUsersProcess) {
    if (::getuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
    Victim victim({}, 65534);
    if (!victim.window) GTEST_SKIP() << "the other user cannot reach the display";
    EXPECT_EQ(checkedWindowProcess(victim.window), 0);
    EXPECT_FALSE(EndTask(victim.window, FALSE, TRUE));
    EXPECT_EQ(toggleWindowProcessSuspended(victim.window), ProcessToggle::Refused);
    EXPECT_TRUE(victim.running());
}

// The player's own windows are never ended or suspended; the window tools
// come back instead of killing the test.
TEST_F(WindowTools, LeavesThePlayersOwnWindowAlone) {
    test::RecordingWindow own(200, 200, 160, 120);
    ASSERT_TRUE(becomesForeground(own.hwnd()));
    EXPECT_EQ(checkedWindowProcess(own.hwnd()), 0);
    runWindowTool(31);
    runWindowTool(39);
    EXPECT_EQ(processState(::getpid()), 'R');
    EXPECT_TRUE(IsWindow(own.hwnd()));
}

TEST_F(WindowTools, SuspendsAndResumesTheForegroundProcess) {
    Victim victim;
    startVictim(victim);
    runWindowTool(39);
    EXPECT_TRUE(test::pumpUntil([&] { return processState(victim.pid) == 'T'; }, 3000));
    runWindowTool(39);
    EXPECT_TRUE(test::pumpUntil(
        [&] {
            const char state = processState(victim.pid);
            return state == 'S' || state == 'R';
        },
        3000));

    // The main window and the settings dialog are never suspended.
    setWindowToolHooks({[&] { return victim.window; }, nullptr, nullptr});
    runWindowTool(39);
    test::pumpFor(50);
    EXPECT_NE(processState(victim.pid), 'T');
    setWindowToolHooks({nullptr, [&] { return victim.window; }, nullptr});
    runWindowTool(39);
    test::pumpFor(50);
    EXPECT_NE(processState(victim.pid), 'T');
}

// A program left stopped dies with the terminal it came from: what the tool
// stopped and nobody continued is continued when the player ends, once.
TEST_F(WindowTools, ProcessesLeftStoppedAreContinuedAtTheEnd) {
    Victim resumedByHand;
    Victim leftStopped;
    for (Victim* victim : {&resumedByHand, &leftStopped}) {
        startVictim(*victim);
        runWindowTool(39);
        ASSERT_TRUE(test::pumpUntil([&] { return processState(victim->pid) == 'T'; }, 3000));
    }
    ASSERT_TRUE(becomesForeground(resumedByHand.window));
    runWindowTool(39);
    ASSERT_TRUE(test::pumpUntil([&] { return processState(resumedByHand.pid) != 'T'; }, 3000));
    // Stopped again by someone else: not ours to continue.
    ::kill(resumedByHand.pid, SIGSTOP);
    ASSERT_TRUE(test::pumpUntil([&] { return processState(resumedByHand.pid) == 'T'; }, 3000));

    EXPECT_EQ(resumeStoppedProcesses(), 1);
    EXPECT_TRUE(test::pumpUntil([&] { return processState(leftStopped.pid) != 'T'; }, 3000));
    EXPECT_EQ(processState(resumedByHand.pid), 'T');
    EXPECT_EQ(resumeStoppedProcesses(), 0);
    ::kill(resumedByHand.pid, SIGCONT);
}

TEST_F(WindowTools, TogglesAlwaysOnTop) {
    Victim victim;
    startVictim(victim);
    ASSERT_FALSE(isWindowTopmost(victim.window));
    runWindowTool(37);
    EXPECT_TRUE(test::pumpUntil([&] { return isWindowTopmost(victim.window); }, 3000));
    runWindowTool(37);
    EXPECT_TRUE(test::pumpUntil([&] { return !isWindowTopmost(victim.window); }, 3000));
}

TEST_F(WindowTools, AlwaysOnTopOfThePlayerTogglesItsSetting) {
    test::RecordingWindow own(200, 200, 160, 120);
    std::vector<bool> applied;
    setWindowToolHooks({[&] { return own.hwnd(); }, nullptr, [&](bool on) { applied.push_back(on); }});
    ASSERT_TRUE(becomesForeground(own.hwnd()));
    AppState& state = appState();
    const bool before = state.isOnTop;
    runWindowTool(37);
    EXPECT_EQ(state.isOnTop, !before);
    runWindowTool(37);
    EXPECT_EQ(state.isOnTop, before);
    EXPECT_EQ(applied, (std::vector<bool>{!before, before}));
    // The setting, not the window's own state, is what changed.
    EXPECT_FALSE(isWindowTopmost(own.hwnd()));
    state.isOnTop = before;
}

TEST_F(WindowTools, ShowsTheForegroundWindowsHandles) {
    Victim victim;
    startVictim(victim);
    std::vector<MessageBoxRecord> boxes;
    MessageBoxHandler previous = setMessageBoxHook([&](const MessageBoxRecord& box) {
        boxes.push_back(box);
        return IDOK;
    });
    runWindowTool(36);
    setMessageBoxHook(previous);
    ASSERT_EQ(boxes.size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "hWnd: %08X;\nhDC: 0;", static_cast<unsigned>(victim.window));
    EXPECT_EQ(boxes[0].text, std::u16string(expected, expected + std::string(expected).size()));
    EXPECT_EQ(boxes[0].caption, u"信息");
    EXPECT_EQ(boxes[0].flags, MB_SYSTEMMODAL | MB_ICONINFORMATION);
    EXPECT_EQ(GetForegroundWindow(), victim.window);
}

TEST_F(WindowTools, LocksThePointerInTheForegroundWindow) {
    if (!inputSynthesisAvailable()) GTEST_SKIP() << "no XTEST";
    Victim victim;
    startVictim(victim);
    RECT client;
    ASSERT_TRUE(windowClientRectOnScreen(victim.window, &client));
    SetCursorPos(5, 5);
    test::pumpFor(20);

    runWindowTool(38);
    ASSERT_TRUE(mouseLockState().locked);
    const RECT applied = mouseLockState().applied;
    EXPECT_EQ(applied.left, client.left);
    EXPECT_EQ(applied.top, client.top);
    EXPECT_EQ(applied.right, client.right);
    EXPECT_EQ(applied.bottom, client.bottom);
    // Locking brought the pointer in; moves outward stop at the edges.
    EXPECT_TRUE(inside(cursor(), client));
    const POINT far[] = {{client.right + 200, client.bottom + 200}, {0, 0}, {client.right + 300, 0}};
    for (const POINT& target : far) {
        pushPointerTowards(target);
        const POINT now = cursor();
        EXPECT_TRUE(inside(now, client)) << "moved to " << now.x << "," << now.y;
    }

    // Lifted from elsewhere: the next press locks again instead of unlocking.
    ClipCursor(nullptr);
    runWindowTool(38);
    EXPECT_TRUE(mouseLockState().locked);
    RECT clip;
    GetClipCursor(&clip);
    EXPECT_EQ(clip.left, client.left);
    EXPECT_EQ(clip.bottom, client.bottom);

    runWindowTool(38);
    EXPECT_FALSE(mouseLockState().locked);
    pushPointerTowards(POINT{client.right + 100, cursor().y});
    EXPECT_FALSE(inside(cursor(), client));
}

TEST_F(WindowTools, FindsTheWindowUnderThePointer) {
    Victim victim;
    startVictim(victim);
    // The window manager may still move the new window: the pointer follows
    // its client area until the window is found under it.
    const bool found = test::pumpUntil([&] {
        RECT client;
        if (!windowClientRectOnScreen(victim.window, &client)) return false;
        SetCursorPos((client.left + client.right) / 2, (client.top + client.bottom) / 2);
        return WindowFromPoint(cursor()) == victim.window;
    });
    EXPECT_TRUE(found);
    runWindowTool(35);  // re-enabling has nothing to do here and must do no harm
    EXPECT_TRUE(victim.running());
}

}  // namespace
