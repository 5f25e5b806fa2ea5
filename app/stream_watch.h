// Internet streams in the running player: the stream connector, the
// connect thread's reports arriving as a posted message to the main window,
// and the buffering watcher as the tick's stream stage. GUI thread.
#pragma once

#include "platform/win_types.h"
#include "platform/window_messages.h"

// Posted to the main window when the connect thread or a stream title
// change has queued a report.
constexpr UINT WM_STREAMREPORT = WM_APP + 0x102;

// Puts the connector, the report poster and the tick stage in place (after
// createMainWindow); removeStreamWatch stops a connect thread and takes them
// away again (the ending, tests).
void installStreamWatch();
void removeStreamWatch();

// WM_STREAMREPORT: applies the queued reports.
void streamReportArrived();

// The tick's stream stage: the buffering watcher and what it asks for.
void streamWatchTick();
