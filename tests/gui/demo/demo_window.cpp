#include "tests/gui/demo/demo_window.h"

#include <chrono>

#include "platform/message_queue.h"
#include "platform/timers.h"
#include "platform/window_system.h"

LRESULT demoWindowMessage(GuiWindow& window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                          void (*layOut)(), bool ready) {
    handleMessage(window, &message, wParam, lParam);
    LRESULT result = 0;
    switch (message) {
        case WM_USER:
            if (wParam == LayoutRequestWParam && lParam == LayoutRequestLParam && ready) layOut();
            break;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            break;
        case WM_PAINT:
            break;
        default:
            result = DefWindowProcW(hwnd, message, wParam, lParam);
            break;
    }
    return finishMessage(window, hwnd, message, wParam, lParam, result);
}

void pumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG message;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        waitMessageFor(5);
    }
}
