// The end of the session: a player process with a window on its own X server
// is sent SIGTERM, SIGHUP or SIGINT, or loses its server, and must run its
// ending once and exit 0.
//
// The player is this test program started again with a filter that runs only
// SessionEndChild.RunsPlayerLoop; the environment tells it where its server is
// and where to write what it did.
#include "platform/session_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/timers.h"
#include "platform/window_system.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

extern char** environ;

namespace {

// ---- The player side -------------------------------------------------------

const char* markerPath = nullptr;
HWND playerWindow = 0;

void note(const std::string& line) {
    std::ofstream(markerPath, std::ios::app) << line << '\n';
}

void pumpFor(int milliseconds) {
    const DWORD start = GetTickCount();
    MSG message;
    while (static_cast<int>(GetTickCount() - start) < milliseconds) {
        while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        waitMessageFor(5);
    }
}

// What the player's ending does, plus what it might do by mistake: it reads
// the window's state, touches the window and keeps the loop turning.
void endSession() {
    RECT rect{};
    GetWindowRect(playerWindow, &rect);
    note("ended " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) +
         "," + std::to_string(rect.bottom) + (IsWindowVisible(playerWindow) ? " visible" : " hidden"));
    SetWindowTextW(playerWindow, u"ending");
    InvalidateRect(playerWindow, nullptr, TRUE);
    UpdateWindow(playerWindow);
    // A second signal while the ending runs must not start it again.
    ::raise(SIGTERM);
    pumpFor(60);
    PostQuitMessage(0);
}

LRESULT playerProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x40, 0x60));
        FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    }
    if (message == WM_TIMER) {
        // Keeps painting going, as the player's 10 ms tick does.
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(SessionEndChild, RunsPlayerLoop) {
    markerPath = std::getenv("QUELMOR_SESSION_MARKER");
    if (!markerPath) GTEST_SKIP() << "started by the SessionEnd tests only";
    WNDCLASSW windowClass;
    windowClass.lpfnWndProc = playerProcedure;
    windowClass.lpszClassName = u"QuelmorSessionEnd";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    playerWindow = CreateWindowExW(0, u"QuelmorSessionEnd", u"player", WS_POPUP | WS_BORDER, 100, 80, 300, 200, 0,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(playerWindow, 0u);
    ShowWindow(playerWindow, SW_SHOWNORMAL);
    SetTimer(playerWindow, 1, 10, nullptr);
    setSessionEndHandler(endSession);
    std::ofstream(std::string(markerPath) + ".ready") << "ready\n";
    MSG message;
    while (GetMessageW(&message, 0, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    note("loop ended");
}

// ---- The test side ---------------------------------------------------------

// An X server of the child's own, so that killing it leaves this process's
// display alone.
class PrivateServer {
public:
    PrivateServer() : pid_(test::startXServer(display_)) {}
    ~PrivateServer() { stop(); }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    const std::string& display() const { return display_; }

private:
    std::string display_;
    pid_t pid_ = -1;
};

class Player {
public:
    Player(const std::string& display, const std::string& marker) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) != 0) environment.push_back(entry);
        }
        environment.push_back("DISPLAY=" + display);
        environment.push_back("QUELMOR_SESSION_MARKER=" + marker);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=SessionEndChild.RunsPlayerLoop";
        std::string self = "/proc/self/exe";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::execve("/proc/self/exe", argv, envp.data());
            ::_exit(127);
        }
    }
    ~Player() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status, or -1 when the process has not ended in time.
    int waitForExit(int timeoutMs) {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

bool waitForFile(const std::string& path, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (::access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

constexpr int startTimeoutMs = 20000;
constexpr int exitTimeoutMs = 20000;

TEST(SessionEnd, EndingSignalsRunTheEndingOnceAndTheLoopEndsWithExitCodeZero) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        PrivateServer server;
        ASSERT_FALSE(server.display().empty());
        test::TempDir dir;
        const std::string marker = (dir / "marker").string();
        Player player(server.display(), marker);
        ASSERT_TRUE(waitForFile(marker + ".ready", startTimeoutMs));
        ::kill(player.pid(), signal);
        EXPECT_EQ(player.waitForExit(exitTimeoutMs), 0);
        EXPECT_EQ(test::readFile(marker), "ended 100,80,400,280 visible\nloop ended\n");
    }
}

TEST(SessionEnd, LostDisplayRunsTheEndingFromTheLastKnownStateAndExitsZero) {
    PrivateServer server;
    ASSERT_FALSE(server.display().empty());
    test::TempDir dir;
    const std::string marker = (dir / "marker").string();
    Player player(server.display(), marker);
    ASSERT_TRUE(waitForFile(marker + ".ready", startTimeoutMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    EXPECT_EQ(player.waitForExit(exitTimeoutMs), 0);
    // The process ends right after the ending, not through the loop.
    EXPECT_EQ(test::readFile(marker), "ended 100,80,400,280 visible\n");
}

}  // namespace
