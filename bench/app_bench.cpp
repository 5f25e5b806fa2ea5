// Main window figures: what one 10 ms timer message costs the idle player —
// the toolkit's widget ticks and the main window's tick (play order, engine
// load label) through the real window procedure. A hundred of them make up
// one second of an idle player.
#include <benchmark/benchmark.h>

#include "app/main_procedure.h"
#include "core/app_state.h"
#include "gui/gui_window.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "tests/support/xvfb.h"
#include "ui/main_window.h"

namespace {

void BM_IdleTimerMessage(benchmark::State& state) {
    if (!test::ensureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    resetAppState(appState());
    if (!createMainWindow(mainWindowProcedure, nullptr)) {
        state.SkipWithError("no main window");
        return;
    }
    const HWND hwnd = mainWindow().window.hwnd;
    showWindow(0, mainWindow().window);
    for (int i = 0; i < 10; ++i) SendMessageW(hwnd, WM_TIMER, ToolkitTimerId, 0);
    for (auto _ : state) SendMessageW(hwnd, WM_TIMER, ToolkitTimerId, 0);
    // Seconds of work per second of idle running: a hundred ticks.
    state.counters["idle_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ProcedureHooks quiet;
    quiet.endPlayer = [] {};
    setProcedureHooks(quiet);
    destroyMainWindow();
    setProcedureHooks({});
}
BENCHMARK(BM_IdleTimerMessage)->Unit(benchmark::kMicrosecond);

}  // namespace
