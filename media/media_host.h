// MediaHost: what the play list, the play order and the folder scan ask of
// the main window. The main window implements it; tests register a recording
// fake. Every call comes on the GUI thread except postRedraw*, which the
// folder scan also calls from its worker (they only post messages).
// Without a registered implementation nothing is shown or repainted.
#pragma once

#include <cstdint>
#include <string>

class ListGrid;

// The images of the play button.
constexpr int PlayButtonPlay = 1;
constexpr int PlayButtonPause = 2;

class MediaHost {
public:
    virtual ~MediaHost() = default;

    // ---- Lists -------------------------------------------------------------
    // The PlayList grid; null while the main window has not built it.
    virtual ListGrid* playList() { return nullptr; }
    virtual void repaintPlayList() {}
    // Posts the redraw-widget message for the PlayList (safe from any thread).
    virtual void postRedrawPlayList() {}
    // Clears the file browser's now-playing mark and lists its folder again,
    // keeping selection, focus and scroll position; repaints when asked.
    virtual void refreshFileBrowser(bool /*repaint*/) {}

    // ---- Status line and time display --------------------------------------
    // The status cell's text; the play list rewrites the part after its last
    // dot. Empty while the main window has no status line.
    virtual std::u16string statusText() { return {}; }
    virtual void setStatusText(const std::u16string& /*text*/) {}
    // Posts the redraw-widget message for the status line (safe from any thread).
    virtual void postRedrawStatus() {}
    // The time display beside the seek bar shows the play list totals.
    virtual void refreshTimeDisplay() {}

    // ---- Transport widgets -------------------------------------------------
    virtual int playButtonImage() { return PlayButtonPlay; }
    virtual void setPlayButtonImage(int /*image*/) {}
    virtual void repaintPlayButton() {}
    // Seek bar in milliseconds.
    virtual std::int32_t seekBarPosition() { return 0; }
    virtual std::int32_t seekBarLength() { return 1; }
    virtual void setSeekBar(std::int32_t /*position*/, std::int32_t /*length*/) {}
    // Stores a new position; true when the bar's pixel position changed.
    virtual bool moveSeekBar(std::int32_t /*position*/) { return false; }
    // How long a position running at its natural pace keeps the bar's pixel
    // (0: unknown, so the tick keeps its pace).
    virtual std::int32_t millisecondsToSeekBarMove(std::int32_t /*position*/) { return 0; }
    virtual void repaintSeekBar() {}
    virtual void repaintVisualiser() {}
    // Posts the hotkey message of the Next action to the main window.
    virtual void postNextHotkey() {}

    // ---- Play statistics ---------------------------------------------------
    // Close the timing interval of the current track (before pausing,
    // stopping, opening another track and at a track's end).
    virtual void closeStatisticsInterval() {}
    // Start or restart the interval; does nothing unless statistics are being
    // kept for the current track and isScrobblerEnabled is on.
    virtual void startStatisticsInterval() {}
};

// Registers the implementation; null restores the silent default.
void setMediaHost(MediaHost* host);
MediaHost& mediaHost();
