// EngineEvents: what the engine asks of the user interface when tracks are
// opened, the engine restarts or a message is due. The main window
// implements it; tests record the calls. Every call comes on the GUI thread.
// Without a registered implementation nothing is refreshed.
#pragma once

#include "audio/track_info.h"
#include "platform/win_types.h"

class EngineEvents : public TrackInfoView {
public:
    // The owner of the engine's message boxes.
    virtual HWND mainWindow() { return 0; }

    // Track information list: tags and stream information of the channel.
    virtual void refreshTrackInfo() {}
    // The main window's now-playing display.
    virtual void refreshNowPlaying() {}
    // The current-file selection of the file browser.
    virtual void selectCurrentFile(const char16_t* /*path*/) {}
    virtual void repaintPlayList() {}
    // Seek bar: its range in milliseconds and its position.
    virtual void setSeekBarLength(int /*milliseconds*/) {}
    virtual void setSeekBarPosition(int /*milliseconds*/) {}
    virtual void repaintSeekBar() {}
    virtual void repaintVisualiser() {}
    // The on-screen display, shown without activation for 200 ticks.
    virtual void showOsd() {}
    virtual void startWaveformScan() {}
    // Play statistics around an engine restart.
    virtual void closeStatisticsEntry() {}
    virtual void restartStatisticsClock() {}
    virtual void updatePlayPauseButton() {}

    void showTrackRows(const std::array<std::u16string, 6>& /*rows*/) override {}
};

// Registers the implementation (also as the track information view).
void setEngineEvents(EngineEvents* events);
EngineEvents& engineEvents();
