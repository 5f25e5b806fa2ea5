/*
 * Passes each message through handleMessage, lets mainWindowMessage claim it, otherwise returns 0
 * for WM_CLOSE and WM_PAINT or DefWindowProcW's result, and lets finishMessage settle the final
 * value.
 */
#include "tests/support/plain_main_procedure.h"

#include "platform/window_system.h"
#include "ui/main_window.h"

namespace test {

LRESULT plainMainWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    GuiWindow& window = mainWindow().window;
    handleMessage(window, &message, wParam, lParam);
    LRESULT result = 0;
    if (!mainWindowMessage(hwnd, message, wParam, lParam, result)) {
        result =
            (message == WM_CLOSE || message == WM_PAINT) ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return finishMessage(window, hwnd, message, wParam, lParam, result);
}

}  // namespace test
