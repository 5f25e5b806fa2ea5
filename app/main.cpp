// Quelmor's entry point: the command line, the single-instance hand-over and
// the GUI thread's message loop.
//
// Until the main window exists, the process shows a plain window titled with
// the instance title that runs the loop, receives hand-overs and closes on
// WM_CLOSE (Alt+F4).
#include <clocale>
#include <cstdio>

#include "app/command_line.h"
#include "app/instance.h"
#include "core/random.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/device_context.h"
#include "platform/instance_channel.h"
#include "platform/message_box_window.h"
#include "platform/message_queue.h"
#include "platform/program_directory.h"
#include "platform/text_drawing.h"
#include "platform/timers.h"
#include "platform/window_system.h"

namespace {

constexpr int windowWidth = 426;
constexpr int windowHeight = 566;
constexpr int captionStrip = 20;

std::u16string lastRequest = u"No request yet";

void fill(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    fill(dc, client, RGB(0x44, 0x4C, 0x57));
    fill(dc, RECT{0, 0, client.right, captionStrip}, RGB(0x2A, 0x30, 0x38));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    char16_t title[260] = {};
    GetWindowTextW(hwnd, title, 260);
    RECT captionRect{6, 0, client.right - 6, captionStrip};
    DrawTextW(dc, title, -1, &captionRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    RECT body{10, captionStrip + 10, client.right - 10, client.bottom - 10};
    DrawTextW(dc, lastRequest.c_str(), -1, &body, DT_WORDBREAK | DT_NOPREFIX | DT_CENTER);
    EndPaint(hwnd, &ps);
}

LRESULT windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_NCHITTEST: {
        const LRESULT hit = DefWindowProcW(hwnd, message, wParam, lParam);
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &point);
        return hit == HTCLIENT && point.y < captionStrip ? HTCAPTION : hit;
    }
    case WM_COPYDATA: {
        DefWindowProcW(hwnd, message, wParam, lParam);
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const HandOverRecord* record = handOverFromCopyData(lParam);
        if (!record) {
            std::printf("hand-over ignored: %u bytes\n", static_cast<unsigned>(data ? data->cbData : 0));
        } else {
            // Carrying the request out belongs to the main window; show it.
            const std::u16string path = handOverPath(*record);
            std::printf("hand-over: mode %d, %s\n", static_cast<int>(record->mode), utf16ToPath(path).c_str());
            lastRequest = path;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        std::fflush(stdout);
        return TRUE;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

int runPlayer(const std::u16string& title) {
    // A save that was killed half-way leaves its temporary file beside the
    // file it was replacing; the file itself is whole, old or new.
    for (const char16_t* name : {u"Settings.ini", u"PlayList.dcp", u"Scrobbler.dcp"})
        removeAbandonedReplacements(utf16ToPath(settingsDirectory() + name));
    WNDCLASSW windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.lpszClassName = title.c_str();
    RegisterClassW(&windowClass);
    RECT work{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const HWND hwnd = CreateWindowExW(
        0, title.c_str(), title.c_str(), WS_POPUP | WS_BORDER | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
        work.right / 2 - windowWidth / 2, work.bottom / 2 - windowHeight / 2, windowWidth, windowHeight, 0, nullptr,
        nullptr, nullptr);
    if (!hwnd) {
        std::fprintf(stderr, "Quelmor: no display to open a window on\n");
        return 0;
    }
    listenForInstances(title.c_str(), hwnd);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    MSG message;
    while (GetMessageW(&message, 0, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    stopListeningForInstances();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Character classification follows the user's locale (input method,
    // conversions); numbers keep the C format.
    std::setlocale(LC_CTYPE, "");
    installMessageBoxWindow();
    randomGenerator().seed(GetTickCount());

    const std::u16string title = instanceTitle();
    const CommandLine commandLine = parseArguments(processArguments(argc, argv), currentDirectory());
    if (commandLine.showHelp) return showHelpBox();
    applyCommandLineFlags(commandLine, appState());
    if (handOverToRunningPlayer(commandLine, title) == StartDecision::End) return 0;
    return runPlayer(title);
}
