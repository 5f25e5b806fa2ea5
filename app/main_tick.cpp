// The main window's 10 ms tick: the stages other parts plug in, the play
// order's tick and the engine load label. Nothing is repainted unless its
// text changed, so an idle player costs next to nothing here.
//
// While a tick provably changes nothing until some input or message arrives
// (nothing plays, connects, fades or scans, no folder add runs, nothing
// blinks or scrolls, every shown value is current), the loop lets the timer
// rest instead of waking up 100 times a second for nothing; the first
// message that comes delivers the tick at once and the 10 ms pace goes on.
// While a track plays and only its position moves on, the timer sleeps until
// the next thing the tick would show: a new second, the seek bar's next
// pixel, the end of the track, the visualiser's next frame or the next
// engine load figure.
#include <algorithm>

#include "app/main_procedure_internal.h"
#include "audio/audio_engine.h"
#include "audio/engine.h"
#include "core/app_state.h"
#include "media/play_order.h"
#include "platform/audio/bass.h"
#include "platform/timers.h"
#include "ui/main_window.h"
#include "ui/play_list_grid.h"
#include "ui/visualiser.h"

namespace {

TickHooks tickHooks;
// The load the label shows; the text is built only when it changes.
float shownLoad = -1.0f;
// The window whose timer has the rest check.
HWND restingWindow = 0;

void run(const std::function<void()>& stage) {
    if (stage) stage();
}

void refreshEngineLoad() {
    EditBox* label = mainWindow().engineLoad;
    if (!label) return;
    const float load = BASS_GetCPU();
    if (load == shownLoad && !label->text.view().empty()) return;
    shownLoad = load;
    const std::u16string text = engineLoadText(load);
    if (label->text.view() == text) return;
    label->text.assign(std::u16string_view(text));
    if (mainWindow().ready) label->redraw();
}

// Nothing the engine does moves on by itself: no channel plays or stalls, no
// fade waits to pause, no stream connects, no waveform scan runs, and the
// output rests (its load reads 0, as the label shows).
bool engineAtRest() {
    const AudioEngine& engine = audioEngine();
    if (engine.connectionState != ConnectionState::Idle || engine.pausePending) return false;
    if (engine.scanThreadSlot != WorkerSlotFree || engine.connectThreadSlot != WorkerSlotFree) return false;
    const DWORD active = BASS_ChannelIsActive(engine.channel);
    if (active == BASS_ACTIVE_PLAYING || active == BASS_ACTIVE_STALLED) return false;
    return BASS_GetCPU() == 0.0f && shownLoad == 0.0f;
}

// Everything but the engine and the play order's tick is at rest.
bool windowAtRest() {
    MainWindow& m = mainWindow();
    if (!m.ready) return false;
    // The stream stage has work only while a stream connects or plays,
    // which the engine checks see.
    if (tickHooks.trayIcons && !(tickHooks.trayIconsAtRest && tickHooks.trayIconsAtRest())) return false;
    if (tickHooks.osd && !(tickHooks.osdAtRest && tickHooks.osdAtRest())) return false;
    if (appState().isStartDate && tickHooks.startDate) return false;
    if (deferredHotkeyWaiting() || playListResting()) return false;
    return tickCanRest(m.window) && volumeTickAtRest();
}

// One file channel plays on its own: no stall, fade, stream or scan; its
// position and the visualiser's frames move on.
bool onlyPositionMoves() {
    const AudioEngine& engine = audioEngine();
    if (engine.connectionState != ConnectionState::Idle || engine.pausePending) return false;
    if (engine.scanThreadSlot != WorkerSlotFree || engine.connectThreadSlot != WorkerSlotFree) return false;
    if (engine.transportState == TransportState::Paused) return false;
    if (BASS_ChannelIsActive(engine.channel) != BASS_ACTIVE_PLAYING) return false;
    return BASS_GetCPU() == shownLoad;
}

// The engine load figure is renewed twice a second; it is looked at this
// often while the position alone moves.
constexpr DWORD LoadLookMs = 250;

DWORD mainTickRestPeriod() {
    if (!windowAtRest()) return 0;
    if (engineAtRest() && tickAtRest()) return INFINITE;
    if (!onlyPositionMoves()) return 0;
    const std::int32_t quiet =
        std::min({tickQuietMilliseconds(), static_cast<std::int32_t>(LoadLookMs), millisecondsToNextVisualFrame()});
    // Less than a tick away: keep the pace.
    return quiet >= 10 ? static_cast<DWORD>(quiet) : 0;
}

void armRestCheck() {
    const HWND hwnd = mainWindow().window.hwnd;
    if (hwnd == restingWindow) return;
    if (SetTimerRestPeriod(hwnd, ToolkitTimerId, [] { return mainTickRestPeriod(); })) restingWindow = hwnd;
}

}  // namespace

std::u16string engineLoadText(float loadPercent) {
    // One decimal from 10 % on, two below.
    return formatCpuLoad(loadPercent, 1);
}

TickHooks setTickHooks(TickHooks hooks) {
    TickHooks previous = std::move(tickHooks);
    tickHooks = std::move(hooks);
    return previous;
}

void mainWindowTick() {
    if (!mainWindow().ready) return;
    armRestCheck();
    run(tickHooks.trayIcons);
    if (appState().isStartDate) run(tickHooks.startDate);
    runDeferredHotkey();
    tick();
    run(tickHooks.osd);
    run(tickHooks.stream);
    recoverLostOutput(audioEngine());
    refreshEngineLoad();
}
