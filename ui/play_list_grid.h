// The PlayList grid of the main window. While the folder-add worker appends
// rows to it (the list busy flag, and every worker run until its last row
// is in place), the grid rests: it neither paints nor takes keys, mouse or
// ticks, because each of them reads the rows the worker is growing. When
// the run ends the main window repaints it once (main_window_hosts.cpp).
//
// The run counter is raised on the GUI thread before a worker starts and
// lowered by the worker after its last change to the rows; Escape clears
// the busy flag at once, but the worker still puts the saved tail back, so
// the busy flag alone cannot tell that the rows are quiet. The worker leaves
// the texts it sets unmeasured (ListGrid::beginWorkerFill); they are measured
// here once the run is over.
#pragma once

#include "gui/list_grid.h"

class PlayListGrid : public ListGrid {
public:
    using ListGrid::ListGrid;

    LRESULT onMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onKey(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onTick() override;
    bool paint() override;

private:
    // True while a run may still change the rows; otherwise measures the rows
    // a finished run left unmeasured.
    bool resting();
};

// True while a folder-add run may still change the PlayList's rows. Any
// thread.
bool playListResting();
// A worker run is about to start (GUI thread), or it has made its last change
// to the rows (the worker).
void beginPlayListWorker();
void endPlayListWorker();
