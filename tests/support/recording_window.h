// A top-level window that records every message its procedure receives.
#pragma once

#include <functional>
#include <vector>

#include "platform/window_messages.h"

namespace test {

class RecordingWindow {
public:
    // Creates the window at (x, y), w x h, with the style, and shows it with
    // input focus. Messages go to DefWindowProcW after being recorded, unless
    // `handler` returns true for them.
    RecordingWindow(int x, int y, int width, int height, DWORD style = WS_POPUP | WS_BORDER, DWORD exStyle = 0);
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    const std::vector<MSG>& messages() const { return messages_; }
    std::vector<MSG> messagesOf(UINT message) const;
    std::vector<MSG> messagesIn(UINT first, UINT last) const;
    void clear() { messages_.clear(); }

    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> handler;

private:
    static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = 0;
    std::vector<MSG> messages_;
};

}  // namespace test
