/*
 * Records every message sent to test windows of one registered class, tying each window handle to
 * its RecordingWindow through a file-wide map. Messages sent during CreateWindowExW arrive before
 * the handle is returned. The constructor therefore parks the object in `creating`, and the
 * procedure binds the first unknown handle to it. WM_DESTROY and the destructor both drop the map
 * entry; after that, the handle's messages go straight to DefWindowProcW without being recorded.
 */
#include "tests/support/recording_window.h"

#include <map>

#include "platform/window_system.h"
#include "tests/support/message_pump.h"

namespace test {
namespace {

std::map<HWND, RecordingWindow*> recorders;
RecordingWindow* creating = nullptr;

}  // namespace

LRESULT RecordingWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    RecordingWindow* self = nullptr;
    if (auto found = recorders.find(hwnd); found != recorders.end()) {
        self = found->second;
    } else if (creating) {
        self = creating;
        recorders[hwnd] = self;
        self->hwnd_ = hwnd;
    }
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    MSG record;
    record.hwnd = hwnd;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    self->messages_.push_back(record);
    LRESULT result = 0;
    // A handler that returns true supplies the result and DefWindowProcW is skipped; the message
    // has already been recorded by then.
    if (self->handler && self->handler(message, wParam, lParam, result)) return result;
    if (message == WM_DESTROY) {
        recorders.erase(hwnd);
        self->hwnd_ = 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

RecordingWindow::RecordingWindow(int x, int y, int width, int height, DWORD style, DWORD exStyle) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = u"QuelmorTestWindow";
        registered = RegisterClassW(&windowClass) != 0;
    }
    creating = this;
    CreateWindowExW(exStyle, u"QuelmorTestWindow", u"test", style, x, y, width, height, 0, nullptr, nullptr, nullptr);
    creating = nullptr;
    if (!hwnd_) return;
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    const HWND self = hwnd_;
    pumpUntil([self] { return GetFocus() == self; }, 2000);
}

RecordingWindow::~RecordingWindow() {
    if (hwnd_) {
        const HWND hwnd = hwnd_;
        // The entry is removed before DestroyWindow, so the messages of destruction are not
        // recorded into an object that is being torn down.
        recorders.erase(hwnd);
        hwnd_ = 0;
        DestroyWindow(hwnd);
    }
}

std::vector<MSG> RecordingWindow::messagesOf(UINT message) const {
    return messagesIn(message, message);
}

std::vector<MSG> RecordingWindow::messagesIn(UINT first, UINT last) const {
    std::vector<MSG> found;
    for (const MSG& m : messages_) {
        if (m.message >= first && m.message <= last) found.push_back(m);
    }
    return found;
}

}  // namespace test
