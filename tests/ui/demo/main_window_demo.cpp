// The composed main window with a few play list rows, to try the layout by
// hand (under Xvfb or on a desktop) and to take a screenshot of for the
// tests. Nothing plays: the transport buttons act on an empty channel.
//
//   quelmor_main_window_demo [--theme ID] [--size WxH] [--plain] [--small]
//                            [--position MS] [--screenshot FILE]
//
// --plain shows the plain seek bar instead of the graphical one, --small
// starts in small mode, --position puts the seek bar at MS of a 4-minute
// track. --screenshot paints the window, writes it (frame included) as a
// binary PPM and ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app_state.h"
#include "media/play_list.h"
#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "tests/gui/demo/demo_window.h"
#include "ui/main_window.h"

namespace {

LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    GuiWindow& window = mainWindow().window;
    handleMessage(window, &message, wParam, lParam);
    LRESULT result = 0;
    if (!mainWindowMessage(hwnd, message, wParam, lParam, result)) {
        switch (message) {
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
    }
    return finishMessage(window, hwnd, message, wParam, lParam, result);
}

bool writeScreenshot(HWND hwnd, const char* path) {
    RECT rect;
    if (!GetWindowRect(hwnd, &rect)) return false;
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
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
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    const int rows =
        GetDIBits(memoryDC, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(memoryDC);
    DeleteObject(bitmap);
    ReleaseDC(hwnd, windowDC);
    if (rows != h) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", w, h);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned char rgb[3] = {pixels[i + 2], pixels[i + 1], pixels[i]};
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0;
}

void addRows() {
    struct Row {
        const char16_t* name;
        const char16_t* extension;
        std::int32_t duration;
    };
    const Row rows[] = {
        {u"01 Opening", u"flac", 241000},
        {u"02 Long Road", u"mp3", 3599999},
        {u"03 Hour Mark", u"ogg", 3600000},
        {u"04 Coda", u"wav", 65000},
    };
    for (const Row& row : rows) appendRow(u"/music/demo/", row.name, row.extension, row.duration, false);
    playOrderState().totalDuration = 241000ull + 3599999 + 3600000 + 65000;
    refreshTimeDisplay(false, false);
}

}  // namespace

int main(int argc, char** argv) {
    const char* screenshot = nullptr;
    AppState& state = appState();
    resetAppState(state);
    state.xPos = -100000;
    state.yPos = -100000;
    int position = -1;
    bool small = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0) state.isSeekGraphical = false;
        if (std::strcmp(argv[i], "--small") == 0) small = true;
        if (i + 1 >= argc) continue;
        if (std::strcmp(argv[i], "--screenshot") == 0) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--theme") == 0) {
            state.Theme = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--position") == 0) {
            position = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--size") == 0) {
            if (std::sscanf(argv[++i], "%dx%d", &state.Width, &state.Height) != 2)
                state.Width = state.Height = 0;
        }
    }
    if (!createMainWindow(procedure, nullptr)) {
        std::fprintf(stderr, "quelmor_main_window_demo: no display\n");
        return 1;
    }
    MainWindow& m = mainWindow();
    addRows();
    if (position >= 0) {
        m.setSeekBar(position, 240000);
        refreshTimeDisplay(true, false);
    }
    showWindow(0, m.window);
    if (small) toggleSmallMode(ToggleWithoutClick);

    int status = 0;
    if (screenshot) {
        pumpFor(300);
        redrawAll(m.window);
        present(m.window);
        SendMessageW(m.window.hwnd, WM_NCPAINT, 1, 0);
        pumpFor(100);
        status = writeScreenshot(m.window.hwnd, screenshot) ? 0 : 1;
    } else {
        MSG message;
        while (GetMessageW(&message, 0, 0, 0)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    destroyMainWindow();
    return status;
}
