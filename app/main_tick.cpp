// The main window's 10 ms tick: the stages other parts plug in, the play
// order's tick and the engine load label. Nothing is repainted unless its
// text changed, so an idle player costs next to nothing here.
#include "app/main_procedure_internal.h"
#include "audio/engine.h"
#include "core/app_state.h"
#include "media/play_order.h"
#include "platform/audio/bass.h"
#include "ui/main_window.h"

namespace {

TickHooks tickHooks;
// The load the label shows; the text is built only when it changes.
float shownLoad = -1.0f;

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
    run(tickHooks.trayIcons);
    if (appState().isStartDate) run(tickHooks.startDate);
    runDeferredHotkey();
    tick();
    run(tickHooks.osd);
    run(tickHooks.stream);
    refreshEngineLoad();
}
