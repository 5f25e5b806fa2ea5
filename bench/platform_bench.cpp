// Platform figures: copying the main window's back buffer (426 x 566) to the
// window, per frame, and drawing one line of list text.
#include <benchmark/benchmark.h>

#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/text_drawing.h"
#include "platform/window_system.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int frameWidth = 426;
constexpr int frameHeight = 566;

LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND benchWindow() {
    static HWND hwnd = [] {
        if (!test::ensureDisplay()) return HWND{0};
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = u"QuelmorPlatformBench";
        RegisterClassW(&windowClass);
        const HWND made = CreateWindowExW(0, u"QuelmorPlatformBench", u"bench", WS_POPUP, 0, 0, frameWidth, frameHeight,
                                          0, nullptr, nullptr, nullptr);
        ShowWindow(made, SW_SHOWNORMAL);
        return made;
    }();
    return hwnd;
}

void fillFrame(HDC dc, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, frameWidth, frameHeight};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

// Argument 0: the back buffer shares memory with the server (XShm), as the
// toolkit's buffer does; 1: a plain bitmap sent with XPutImage.
void presentBackBuffer(benchmark::State& state) {
    const HWND hwnd = benchWindow();
    if (!hwnd) {
        state.SkipWithError("no X server");
        return;
    }
    HDC windowDc = GetDC(hwnd);
    HDC buffer = CreateCompatibleDC(windowDc);
    HBITMAP pixels = CreateCompatibleBitmap(state.range(0) == 0 ? windowDc : buffer, frameWidth, frameHeight);
    SelectObject(buffer, pixels);
    fillFrame(buffer, RGB(0x44, 0x4C, 0x57));
    for (auto _ : state) {
        BitBlt(windowDc, 0, 0, frameWidth, frameHeight, buffer, 0, 0, SRCCOPY);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "shared memory" : "XPutImage");
    DeleteDC(buffer);
    DeleteObject(pixels);
    ReleaseDC(hwnd, windowDc);
}
BENCHMARK(presentBackBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One row of a play list: clipped text in the list font on a row background.
void drawListTextLine(benchmark::State& state) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP row = CreateCompatibleBitmap(dc, 400, 17);
    SelectObject(dc, row);
    HFONT font = CreateFontW(13, 0, 0, 0, 0, 0, 0, 0, RUSSIAN_CHARSET, OUT_TT_PRECIS, 0, ANTIALIASED_QUALITY, 0, u"Tahoma");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const std::u16string text = state.range(0) == 0 ? u"0127. Artist Name - A Longer Track Title (Live) .flac"
                                                    : u"0127. 周杰伦 - 七里香 (现场版) .flac";
    const RECT clip{5, 0, 395, 17};
    for (auto _ : state) {
        ExtTextOutW(dc, 5, 2, ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "Latin" : "Chinese");
    DeleteDC(dc);
    DeleteObject(row);
    DeleteObject(font);
}
BENCHMARK(drawListTextLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
