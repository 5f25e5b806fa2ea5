/*
 * Gives tests a live toolkit window and a recording widget callback, each reached through a
 * file-level pointer that the newest instance claims in its constructor. Messages to the window
 * pass through handleMessage and are logged in seen. Close, system-command and layout requests are
 * then counted, and the rest go to DefWindowProcW before finishMessage settles the result.
 * takeFocus and HeldKey pump the loop until the window system reports the focus or key state they
 * asked for.
 */
#include "tests/support/gui_harness.h"

#include <gtest/gtest.h>

#include "platform/device_context.h"
#include "platform/input_synthesis.h"
#include "platform/keyboard.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "tests/support/message_pump.h"
#include "tests/support/xvfb.h"

namespace test {

namespace {

// Set by the newest CallbackLog and cleared only by that same object's destructor; the static
// callback has no other way to find its log.
CallbackLog* currentLog = nullptr;
ToolkitWindow* currentWindow = nullptr;

// False for exactly the messages procedure only records; every other message also gets
// DefWindowProcW's handling.
bool passesToDefault(UINT message) {
    switch (message) {
        case WM_CLOSE:
        case WM_SYSCOMMAND:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONUP:
        case WM_PAINT:
        case WM_USER:
            return false;
        default:
            return true;
    }
}

}  // namespace

// x goes in the low word and y in the high word, as mouse messages carry them; a negative x such
// as -1 keeps only its low 16 bits, 0xFFFF.
LPARAM point(int x, int y) {
    return MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y));
}

CallbackLog::CallbackLog() {
    currentLog = this;
}

CallbackLog::~CallbackLog() {
    if (currentLog == this) currentLog = nullptr;
}

// With no live log the call is dropped and 0 returned; otherwise it is recorded before answer
// runs, so answer already finds it in calls.
LRESULT CallbackLog::callback(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!currentLog) return 0;
    currentLog->calls.push_back({message, wParam, lParam});
    return currentLog->answer ? currentLog->answer(message, wParam, lParam) : 1;
}

int CallbackLog::count(UINT message) const {
    int n = 0;
    for (const CallbackCall& call : calls) n += call.message == message ? 1 : 0;
    return n;
}

std::vector<UINT> CallbackLog::messages() const {
    std::vector<UINT> result;
    for (const CallbackCall& call : calls) result.push_back(call.message);
    return result;
}

// currentWindow is set before createWindow so any message procedure gets during creation finds
// this object; showing pumps 50 ms before asking for focus.
ToolkitWindow::ToolkitWindow(int width, int height, bool show) {
    ensureDisplay();
    currentWindow = this;
    initWindow(u"Toolkit Test", window, 40, 40, width, height);
    window.backgroundTop = RGB(200, 208, 212);
    window.backgroundBottom = RGB(200, 208, 212);
    createWindow(&ToolkitWindow::procedure, window, 0);
    if (show) {
        showWindow(SW_SHOWNORMAL, window);
        pump(50);
        takeFocus(window.hwnd);
    }
}

// Pumping while currentWindow still points here lets the destroy messages reach procedure and be
// recorded.
ToolkitWindow::~ToolkitWindow() {
    destroyWindow(window);
    pump(10);
    if (currentWindow == this) currentWindow = nullptr;
}

// handleMessage may rewrite message through its pointer, so seen and the checks below use the
// rewritten code; held-back messages keep result 0 for finishMessage.
LRESULT ToolkitWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ToolkitWindow* self = currentWindow;
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    handleMessage(self->window, &message, wParam, lParam);
    self->seen.push_back({message, wParam, lParam});
    LRESULT result = 0;
    if (message == WM_CLOSE) ++self->closeRequests;
    if (message == WM_SYSCOMMAND) self->systemCommands.push_back(wParam);
    if (message == WM_USER && wParam == LayoutRequestWParam && lParam == LayoutRequestLParam) {
        ++self->layoutRequests;
        if (self->onLayout) self->onLayout();
    }
    if (passesToDefault(message)) result = DefWindowProcW(hwnd, message, wParam, lParam);
    return finishMessage(self->window, hwnd, message, wParam, lParam, result);
}

LRESULT ToolkitWindow::send(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(window.hwnd, message, wParam, lParam);
}

LRESULT ToolkitWindow::mouse(UINT message, int x, int y, WPARAM keys) {
    return send(message, keys, point(x, y));
}

void ToolkitWindow::click(int x, int y) {
    mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    mouse(WM_LBUTTONUP, x, y);
}

void ToolkitWindow::ticks(int n) {
    for (int i = 0; i < n; ++i) send(WM_TIMER, ToolkitTimerId, 0);
}

void ToolkitWindow::pump(int ms) {
    pumpFor(ms);
}

COLORREF ToolkitWindow::pixel(int x, int y) const {
    return GetPixel(window.backBuffer.memoryDC, x, y);
}

int ToolkitWindow::received(UINT message) const {
    int n = 0;
    for (const CallbackCall& call : seen) n += call.message == message ? 1 : 0;
    return n;
}

bool takeFocus(HWND window) {
    // A window manager under load may drop a request: ask again until the
    // focus arrives. One that was still starting when the window was mapped
    // may never have taken the window in: mapping it again hands it over.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Each attempt waits up to 200 ms, about 4 s over 20 attempts; attempts 4, 9, 14 and 19
        // remap the window after failing.
        SetForegroundWindow(window);
        if (pumpUntil([window] { return GetActiveWindow() == window; }, 200)) return true;
        if (attempt % 5 == 4) {
            ShowWindow(window, SW_HIDE);
            pumpFor(50);
            ShowWindow(window, SW_SHOWNORMAL);
        }
    }
    return false;
}

// A timeout only records a non-fatal failure, so the test goes on with the key possibly not seen
// as down.
HeldKey::HeldKey(UINT virtualKey) : key_(virtualKey) {
    keybd_event(static_cast<BYTE>(key_), 0, 0, 0);
    if (!pumpUntil([this] { return GetKeyState(static_cast<int>(key_)) < 0; }, 3000))
        ADD_FAILURE() << "the held key never reached the program: no window of it has the keyboard";
}

HeldKey::~HeldKey() {
    keybd_event(static_cast<BYTE>(key_), 0, KEYEVENTF_KEYUP, 0);
    pumpUntil([this] { return GetKeyState(static_cast<int>(key_)) >= 0; }, 2000);
}

}  // namespace test
