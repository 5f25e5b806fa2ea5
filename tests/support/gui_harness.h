// Helpers for the toolkit tests: a GuiWindow on the test display whose window
// procedure records what reaches the application, and a widget callback that
// records its calls. One harness window at a time.
#pragma once

#include <functional>
#include <vector>

#include "gui/gui_window.h"

namespace test {

struct CallbackCall {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Records every call of `callback` while it lives. `answer` decides the
// result (default: 1 for everything).
class CallbackLog {
public:
    CallbackLog();
    ~CallbackLog();
    CallbackLog(const CallbackLog&) = delete;
    CallbackLog& operator=(const CallbackLog&) = delete;

    static LRESULT callback(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    int count(UINT message) const;
    std::vector<UINT> messages() const;
    void clear() { calls.clear(); }

    std::vector<CallbackCall> calls;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> answer;
};

// A toolkit window, created hidden-free and shown, with the two-stage window
// procedure of an application. WM_CLOSE and WM_SYSCOMMAND are recorded, not
// acted on; the layout request runs `onLayout`.
class ToolkitWindow {
public:
    explicit ToolkitWindow(int width = 240, int height = 160, bool show = true);
    ~ToolkitWindow();
    ToolkitWindow(const ToolkitWindow&) = delete;
    ToolkitWindow& operator=(const ToolkitWindow&) = delete;

    // Through the window procedure, as the message loop would deliver it.
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT mouse(UINT message, int x, int y, WPARAM keys = 0);
    // Press and release of the left button at a client point.
    void click(int x, int y);
    // n timer ticks.
    void ticks(int n);
    // Runs the message loop for about `ms` milliseconds.
    void pump(int ms);
    // A pixel of the back buffer (client coordinates).
    COLORREF pixel(int x, int y) const;

    // Messages the procedure saw after the first stage (codes as rewritten).
    int received(UINT message) const;
    void forget() { seen.clear(); }

    GuiWindow window;
    std::vector<CallbackCall> seen;
    std::vector<WPARAM> systemCommands;
    int closeRequests = 0;
    int layoutRequests = 0;
    std::function<void()> onLayout;

private:
    static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// Holds a key down (through the input synthesis) until destroyed, and waits
// until the program's key state shows it.
class HeldKey {
public:
    explicit HeldKey(UINT virtualKey);
    ~HeldKey();
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    UINT key_;
};

LPARAM point(int x, int y);

// Makes `window` the one that receives the keyboard and waits until it has
// it: keys pressed through the input synthesis reach only the focused window.
bool takeFocus(HWND window);

}  // namespace test
