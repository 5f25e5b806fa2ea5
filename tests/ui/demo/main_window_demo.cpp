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
        status = writeWindowScreenshot(m.window.hwnd, screenshot) ? 0 : 1;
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
