// Toolkit figures: repainting and presenting a main-window-sized window with
// twenty widgets, and the processor time an idle toolkit window costs with
// its 10 ms tick running.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

#include "gui/button.h"
#include "gui/canvas.h"
#include "gui/caption_bar.h"
#include "gui/drawing.h"
#include "gui/edit_box.h"
#include "gui/gui_window.h"
#include "gui/scroll_bar.h"
#include "gui/slider.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "tests/support/xvfb.h"

extern char** environ;

namespace {

GuiWindow* benchWindow = nullptr;

LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!benchWindow) return DefWindowProcW(hwnd, message, wParam, lParam);
    handleMessage(*benchWindow, &message, wParam, lParam);
    const LRESULT result = message == WM_PAINT ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
    return finishMessage(*benchWindow, hwnd, message, wParam, lParam, result);
}

LRESULT paintCanvas(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_NCPAINT ? 1 : 0;
}

// The main window's size with a caption and nineteen more widgets.
void buildWindow(GuiWindow& window) {
    initWindow(u"Toolkit Bench", window, 20, 20, 426, 566);
    window.backgroundTop = RGB(0x4A, 0x43, 0x41);
    window.backgroundBottom = RGB(0x30, 0x30, 0x30);
    createWindow(procedure, window, 0);
    auto* caption = new CaptionBar(nullptr, u"Quelmor");
    caption->activeLeft = RGB(0xB8, 0x6E, 0x2C);
    caption->activeRight = RGB(0x85, 0x51, 0x15);
    addWidget(caption, window);
    caption->setBounds(0, 0, 418, 19);
    const char16_t* labels[] = {u"Previous", u"Play", u"Pause", u"Stop", u"Next",
                                u"Open",     u"Add",  u"Mode",  u"List", u"Menu"};
    for (int i = 0; i < 10; ++i) {
        auto* button = new Button(labels[i], nullptr, 4 + (i % 8) * 51, i < 8 ? 520 : 494, 48, 22);
        button->faceTop = RGB(0xC6, 0x76, 0x23);
        button->faceBottom = RGB(0x72, 0x47, 0x1A);
        button->style = ButtonStyleFlatAccent;
        addWidget(button, window);
    }
    for (int i = 0; i < 3; ++i) {
        auto* slider = new Slider(470 + i * 16, 300, 14, nullptr);
        slider->setBounds(4, KeepValue, KeepValue, KeepValue);
        slider->maximum = 65535;
        slider->setValue(20000 * (i + 1));
        slider->fillStart = RGB(0x83, 0x9F, 0x25);
        slider->fillEnd = RGB(0x46, 0x5B, 0x04);
        addWidget(slider, window);
    }
    for (int i = 0; i < 2; ++i) {
        auto* box = new EditBox(u"/home/user/Music/Albums", 4 + i * 206, 24, 200, 20, nullptr);
        box->backTop = box->backBottom = RGB(0x28, 0x28, 0x28);
        box->textColour = RGB(0xEC, 0xE9, 0xD8);
        addWidget(box, window);
    }
    for (int i = 0; i < 3; ++i) {
        auto* bar = new ScrollBar(140 + i * 140 - 16, 48, 11, 400);
        bar->range = 1000;
        bar->setPosition(100 * (i + 1));
        addWidget(bar, window);
    }
    auto* canvas = new Canvas(paintCanvas, 310, 470);
    canvas->setBounds(KeepValue, KeepValue, 100, 44);
    addWidget(canvas, window);
    benchWindow = &window;
    showWindow(SW_SHOWNORMAL, window);
}

double threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

void pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG message;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        waitMessageFor(5);
    }
}

// Opens the benchmark window on the private display; false (the benchmark
// skipped) without one.
bool openWindow(benchmark::State& state, GuiWindow& window) {
    if (!test::ensureDisplay()) {
        state.SkipWithError("no X server");
        return false;
    }
    buildWindow(window);
    pump(100);
    return true;
}

void closeWindow(benchmark::State& state, GuiWindow& window) {
    state.counters["widgets"] = window.widgetCount;
    benchWindow = nullptr;
    destroyWindow(window);
}

void BM_RedrawAllAndPresent(benchmark::State& state) {
    GuiWindow window;
    if (!openWindow(state, window)) return;
    for (auto _ : state) {
        redrawAll(window);
        present(window);
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    closeWindow(state, window);
}
BENCHMARK(BM_RedrawAllAndPresent)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One 10 ms tick of the idle window: the timer message through the toolkit.
void BM_IdleTick(benchmark::State& state) {
    GuiWindow window;
    if (!openWindow(state, window)) return;
    const double start = threadCpuNs();
    for (auto _ : state) {
        UINT message = WM_TIMER;
        handleMessage(window, &message, ToolkitTimerId, 0);
    }
    const double nsPerTick = (threadCpuNs() - start) /
                             static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // One tick every 10 ms: the share of a core the toolkit's tick takes, in
    // millionths.
    state.counters["core_share_ppm"] = nsPerTick / 1e7 * 1e6;
    closeWindow(state, window);
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kNanosecond);

std::string demoProgram() {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string self(path, n > 0 ? static_cast<std::size_t>(n) : 0);
    return self.substr(0, self.rfind('/') + 1) + "quelmor_gui_demo";
}

// Processor time (user + system, milliseconds) of one run of the demo
// program, idle for `seconds`; negative when it could not be started.
double idleRunMs(const std::string& program, int seconds, bool bare) {
    std::string duration = std::to_string(seconds);
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--idle-seconds"),
                         duration.data(), bare ? const_cast<char*>("--bare") : nullptr, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// The share of one core an idle window takes with its 10 ms timer: the demo
// program is run idle for 2 s and for 12 s, and the difference of their
// processor times (user + system) over the 10 s between them leaves out the
// start-up. Argument 0: the toolkit demo window; 1: a bare platform window
// with the same timer and no toolkit, the cost of the loop's wake-ups alone.
void BM_IdleWindowProcessorShare(benchmark::State& state) {
    if (!test::ensureDisplay()) {
        state.SkipWithError("no X server");
        return;
    }
    const std::string program = demoProgram();
    const bool bare = state.range(0) != 0;
    double idleMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double shortRun = idleRunMs(program, 2, bare);
        const double longRun = idleRunMs(program, 12, bare);
        if (shortRun < 0 || longRun < 0) {
            state.SkipWithError("quelmor_gui_demo did not run (it lives beside the benchmark)");
            return;
        }
        idleMs = longRun - shortRun;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["cpu_ms_per_10s"] = idleMs;
    state.counters["cpu_percent_of_core"] = idleMs / 10000.0 * 100.0;
}
BENCHMARK(BM_IdleWindowProcessorShare)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
