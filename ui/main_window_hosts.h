// What the engine, the stream information and the folder scan ask of the
// main window: the owner of message boxes, the track information list, the
// seek bar, the now-playing display, the play statistics around an engine
// restart, and the folder-add run's Escape, progress and end.
//
// installMainWindowHosts registers the process-wide main window (after
// createMainWindow) as EngineEvents, TrackInfoView, TrackInfoList and
// ScanEvents, and puts a folder-add starter in place that lets the PlayList
// rest while the worker appends rows; removeMainWindowHosts undoes all of it
// (ending, tests). The on-screen display and the waveform scan belong to
// their own code, which plugs in through MainWindowHooks.
//
// Everything runs on the GUI thread except the ScanEvents calls of the
// folder-add worker, which only read atomics and post messages.
#pragma once

#include "platform/win_types.h"
#include "platform/window_messages.h"

// Posted by the end of a folder-add run; lParam is the last added row, or -1.
constexpr UINT WM_FOLDERADDDONE = WM_APP + 0x101;

// Work that belongs to other parts of the player; a null hook does nothing.
struct MainWindowHooks {
    // The on-screen display, shown without activation for 200 ticks.
    void (*showOsd)() = nullptr;
    // The waveform scan of the track now open.
    void (*startWaveformScan)() = nullptr;
    // The shell entries written again (isSIWithAudioFiles at start-up).
    void (*writeShellEntries)() = nullptr;
};
void setMainWindowHooks(const MainWindowHooks& hooks);
const MainWindowHooks& mainWindowHooks();

void installMainWindowHosts();
void removeMainWindowHosts();

// The hosts' share of the main window's messages: Escape during a folder
// add, and the end of a run. True when the message was the hosts' own.
bool mainWindowHostsMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// The icon column of the FileList and the PlayList shown or hidden.
void showIconColumns(bool shown);
