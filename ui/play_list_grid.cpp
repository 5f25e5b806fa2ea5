#include "ui/play_list_grid.h"

#include <atomic>

#include "media/play_list.h"

namespace {

std::atomic<int> workerRuns{0};

}  // namespace

bool playListResting() {
    return workerRuns.load() > 0 || listBusy().load();
}

void beginPlayListWorker() {
    workerRuns.fetch_add(1);
}

void endPlayListWorker() {
    if (workerRuns.fetch_sub(1) <= 0) workerRuns.store(0);
}

bool PlayListGrid::resting() {
    if (playListResting()) return true;
    // The rows the worker added are measured here, on the GUI thread.
    endWorkerFill();
    return false;
}

LRESULT PlayListGrid::onMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    if (resting()) return 0;
    return ListGrid::onMouse(message, wParam, lParam);
}

bool PlayListGrid::onKey(UINT message, WPARAM wParam, LPARAM lParam) {
    if (resting()) return false;
    return ListGrid::onKey(message, wParam, lParam);
}

bool PlayListGrid::onTick() {
    if (resting()) return false;
    return ListGrid::onTick();
}

bool PlayListGrid::paint() {
    // What was painted last stays on the screen until the run ends.
    if (resting()) return visible;
    return ListGrid::paint();
}
