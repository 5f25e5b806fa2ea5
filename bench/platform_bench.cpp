// Platform figures: copying the main window's back buffer (426 x 566) to the
// window, per frame, drawing one line of list text, and what an idle window
// with its 10 ms timer costs in CPU time.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/text_drawing.h"
#include "platform/timers.h"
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
        const HWND made = CreateWindowExW(0, u"QuelmorPlatformBench", u"bench", WS_POPUP, 0, 0, frameWidth,
                                          frameHeight, 0, nullptr, nullptr, nullptr);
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
    HFONT font = CreateFontW(13, 0, 0, 0, 0, 0, 0, 0, RUSSIAN_CHARSET, OUT_TT_PRECIS, 0, ANTIALIASED_QUALITY,
                             0, u"Tahoma");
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

double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// The GUI thread's time on a processor as the scheduler counts it, in
// nanoseconds: exact, where getrusage's figure may be sampled at the clock
// tick, which a loop waking every 10 ms can fall in step with.
double threadRunMilliseconds() {
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file) return 0;
    unsigned long long running = 0;
    if (std::fscanf(file, "%llu", &running) != 1) running = 0;
    std::fclose(file);
    return running / 1e6;
}

int idleTicks = 0;

LRESULT idleProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        ++idleTicks;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A bare shown window whose 10 ms timer does nothing, run for 10 seconds:
// CPU milliseconds spent per second, and the timer's pace (ticks per second,
// 100 by design).
void idleWindowCost(benchmark::State& state) {
    if (!test::ensureDisplay()) {
        state.SkipWithError("no X server");
        return;
    }
    WNDCLASSW windowClass;
    windowClass.lpfnWndProc = idleProcedure;
    windowClass.lpszClassName = u"QuelmorIdleBench";
    RegisterClassW(&windowClass);
    const HWND hwnd = CreateWindowExW(0, u"QuelmorIdleBench", u"idle", WS_POPUP | WS_BORDER | WS_THICKFRAME,
                                      0, 0, 300, 200, 0, nullptr, nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    // Settle: the first paints and the window manager's replies.
    MSG message;
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    SetTimer(hwnd, 1, 10, nullptr);
    constexpr double seconds = 10.0;
    double cpu = 0;
    double run = 0;
    for (auto _ : state) {
        idleTicks = 0;
        const double startCpu = cpuMilliseconds();
        const double startRun = threadRunMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end && GetMessageW(&message, 0, 0, 0)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        cpu = cpuMilliseconds() - startCpu;
        run = threadRunMilliseconds() - startRun;
    }
    state.counters["cpu_ms_per_s"] = cpu / seconds;
    state.counters["run_ms_per_s"] = run / seconds;
    state.counters["ticks_per_s"] = idleTicks / seconds;
    KillTimer(hwnd, 1);
    DestroyWindow(hwnd);
    UnregisterClassW(u"QuelmorIdleBench", nullptr);
}
BENCHMARK(idleWindowCost)->Iterations(1)->Unit(benchmark::kMillisecond);

// One turn of the loop with nothing to do, as after every idle wake-up: the
// queues, the X connection's own queue, the timers and the paint list are
// looked at. No wait, so this is the loop's own share of each wake-up.
void idleLoopTurn(benchmark::State& state) {
    const HWND hwnd = benchWindow();
    if (!hwnd) {
        state.SkipWithError("no X server");
        return;
    }
    MSG message;
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PeekMessageW(&message, 0, 0, 0, PM_REMOVE));
    }
}
BENCHMARK(idleLoopTurn);

// The floor beside it: a thread that does nothing but sleep 10 ms at a time
// for 2 seconds. Waking 100 times a second costs this much on the machine
// whatever the loop does.
void idleWakeFloor(benchmark::State& state) {
    double cpu = 0;
    double run = 0;
    for (auto _ : state) {
        const double startCpu = cpuMilliseconds();
        const double startRun = threadRunMilliseconds();
        for (int i = 0; i < 200; ++i) ::poll(nullptr, 0, 10);
        cpu = cpuMilliseconds() - startCpu;
        run = threadRunMilliseconds() - startRun;
    }
    state.counters["cpu_ms_per_s"] = cpu / 2.0;
    state.counters["run_ms_per_s"] = run / 2.0;
}
BENCHMARK(idleWakeFloor)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
