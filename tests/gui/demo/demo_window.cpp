/*
 * Supplies the window procedure, message pump and screenshot writer that the demo windows share.
 * demoWindowMessage puts each message between the toolkit's handleMessage and finishMessage, and
 * in between handles layout requests, closing and quitting. pumpFor empties the queue again and
 * again until a steady-clock deadline passes. writeWindowScreenshot copies the whole window into a
 * memory bitmap, reads it back as 32-bit top-down rows and writes those rows as RGB to a PPM file.
 */
#include "tests/gui/demo/demo_window.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/timers.h"
#include "platform/window_system.h"

LRESULT demoWindowMessage(GuiWindow& window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                          void (*layOut)(), bool ready) {
    // The message is passed by address, so handleMessage can change which message the switch below
    // sees.
    handleMessage(window, &message, wParam, lParam);
    LRESULT result = 0;
    switch (message) {
        case WM_USER:
            // Both parameters must match the request constants. ready keeps layOut from running
            // before the widgets exist; the demo passes caption != nullptr.
            if (wParam == LayoutRequestWParam && lParam == LayoutRequestLParam && ready) layOut();
            break;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            break;
        // WM_PAINT does not reach DefWindowProcW and leaves result at 0.
        case WM_PAINT:
            break;
        default:
            result = DefWindowProcW(hwnd, message, wParam, lParam);
            break;
    }
    // finishMessage gets the message after handleMessage may have changed it, together with the
    // result chosen above.
    return finishMessage(window, hwnd, message, wParam, lParam, result);
}

void pumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG message;
    // The deadline is checked only between drains, so a long dispatch can make the call run past
    // ms.
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        waitMessageFor(5);
    }
}

bool writeWindowScreenshot(HWND hwnd, const char* path) {
    RECT rect;
    // GetWindowRect measures the frame as well, so w and h cover the whole window and not only the
    // client area.
    if (!GetWindowRect(hwnd, &rect)) return false;
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // DCX_WINDOW gives a DC whose origin is the window's outer corner, so the BitBlt at 0,0 starts
    // at the frame.
    HDC windowDC = GetDCEx(hwnd, nullptr, DCX_WINDOW);
    HDC memoryDC = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, w, h);
    SelectObject(memoryDC, bitmap);
    BitBlt(memoryDC, 0, 0, w, h, windowDC, 0, 0, SRCCOPY);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // Four bytes per 32-bit pixel. The size_t casts keep the product from overflowing int; for
    // example 426 x 300 gives 511,200 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    const int rows =
        GetDIBits(memoryDC, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
    // The GDI objects are freed before the row check, so the failure return does not leak them.
    DeleteDC(memoryDC);
    DeleteObject(bitmap);
    ReleaseDC(hwnd, windowDC);
    // GetDIBits returns the number of scan lines it copied; any count other than h means the read
    // failed.
    if (rows != h) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    // P6 header: magic, width and height, maximum 255, then raw 3-byte pixels in the same top-down
    // order as the buffer.
    std::fprintf(file, "P6\n%d %d\n255\n", w, h);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // A 32-bit DIB stores blue, green, red and an unused byte, so the bytes are reordered to
        // RGB and the fourth is dropped.
        const unsigned char rgb[3] = {pixels[i + 2], pixels[i + 1], pixels[i]};
        std::fwrite(rgb, 1, 3, file);
    }
    // The result of fclose is checked so that a failed final flush reports false.
    return std::fclose(file) == 0;
}
