// The main window: one toolkit window holding every control of the player,
// its layout for the normal, compact, maximized and small window, the small
// mode switch, the transport buttons, the volume slider and the play button.
//
// The window object implements what the lower layers ask of the main window
// (MediaHost, PanelHost, ThemeHost); main_window_hosts.h adds the engine's,
// the track information's and the folder scan's. What its buttons and sliders start goes
// through MainWindowEvents, so that the window procedure's owner decides how
// a click reaches the player; without one the defaults below act on the
// play order and the channel directly.
//
// Everything here runs on the GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "gui/button.h"
#include "gui/canvas.h"
#include "gui/caption_bar.h"
#include "gui/edit_box.h"
#include "gui/file_browser.h"
#include "gui/gui_window.h"
#include "gui/list_grid.h"
#include "gui/slider.h"
#include "gui/themes.h"
#include "media/media_host.h"
#include "media/panel_commands.h"
#include "ui/main_layout.h"

// Extended style of the main window: always on top, no task bar button.
constexpr DWORD MainWindowExStyle = 0x88;
constexpr DWORD SmallModeStyle = 0x808B0000;
constexpr DWORD NormalModeStyle = 0x808F0000;
// toggleSmallMode arguments besides a caption callback message.
constexpr int ToggleWithoutClick = -100000;
constexpr int ReapplySmallColours = -100001;
// The hotkey numbers the previous and next buttons send.
constexpr WPARAM HotkeyPrevious = 1;
constexpr WPARAM HotkeyNext = 8;
// The status list's rows.
constexpr int StatusTimeRow = 0;
constexpr int StatusTracksRow = 1;
constexpr int StatusSelectionRow = 2;
// The track information list's row that shows the position when the time
// list has no room.
constexpr int TrackInfoPositionRow = 5;

// What the controls start. Every default acts on the player's own state and
// channel; tests and the window procedure's owner replace them.
class MainWindowEvents {
public:
    virtual ~MainWindowEvents() = default;
    // Play button: without Ctrl play or pause, with Ctrl the last played
    // entry from its start.
    virtual void playPressed(bool controlHeld);
    // Stop button: closes the statistics entry and stops.
    virtual void stopPressed();
    // Settings button: opens the settings dialog, or closes it when open.
    virtual void settingsPressed() {}
    // Enter in the location box.
    virtual void locationEntered(const std::u16string& /*text*/) {}
    // The seek bar has a channel to seek in (active or loaded).
    virtual bool channelSeekable();
    // A click on the seek bar at a position (ms).
    virtual void seekRequested(std::int32_t position);
    // Whether the audio engine runs (the graphical bar needs it).
    virtual bool engineStarted();
    // The waveform behind the graphical bar: scan start, and its picture's
    // columns left .. right - 1 drawn at (x, y) into the surface (black is
    // transparent); the revision moves on whenever the picture may change.
    virtual bool startWaveformScan() { return false; }
    virtual void drawWaveform(Surface& /*surface*/, int /*x*/, int /*y*/, int /*left*/, int /*right*/) {}
    virtual std::uint64_t waveformRevision() { return 0; }
    virtual void resizeWaveform(int /*width*/, int /*height*/) {}
    // An internet stream plays (no waveform, no seeking picture).
    virtual bool streamPlaying();
    // A left double click on the track information list: the lyrics search.
    virtual void trackInfoDoubleClicked();
    // The volume target of pVolumeControls: read (value 0..65535 and mute),
    // set, and toggle its mute.
    virtual std::uint32_t readVolume(bool& muted);
    virtual void applyVolume(std::uint32_t value);
    virtual void toggleMute() { muted_ = !muted_; }

protected:
    bool muted_ = false;
};

struct MainWindow : MediaHost, PanelHost, ThemeHost {
    GuiWindow window;
    CaptionBar* caption = nullptr;
    Button* shuffle = nullptr;
    Button* loop = nullptr;
    Button* settings = nullptr;
    EditBox* engineLoad = nullptr;
    EditBox* location = nullptr;
    ListGrid* trackInfo = nullptr;
    ListGrid* fileList = nullptr;
    ListGrid* playListGrid = nullptr;
    ListGrid* status = nullptr;
    ListGrid* timeList = nullptr;
    Slider* seekBar = nullptr;
    Slider* volume = nullptr;
    Button* previous = nullptr;
    Button* play = nullptr;
    Button* stop = nullptr;
    Button* next = nullptr;
    Canvas* visualiser = nullptr;
    FileBrowser browser;

    bool ready = false;        // every widget exists
    bool compact = false;      // set by the layout, never stored
    int split = 0;             // panel split offset
    POINT dragOffset{-1, -1};  // pointer inside the window at the start of a caption drag
    std::int32_t lastDrawnPosition = -1;
    bool volumeMuted = false;
    int playImage = PlayButtonPlay;
    MainWindowEvents* events = nullptr;

    // The layout inputs from the options.
    LayoutState layoutState() const;
    int clientWidth() const;
    int clientHeight() const;
    // Places the widgets for the current client size (the layout request).
    void applyLayout();

    // MediaHost.
    ListGrid* playList() override { return playListGrid; }
    void repaintPlayList() override;
    void postRedrawPlayList() override;
    void refreshFileBrowser(bool repaint) override;
    std::u16string statusText() override;
    void setStatusText(const std::u16string& text) override;
    void postRedrawStatus() override;
    void refreshTimeDisplay() override;
    int playButtonImage() override { return playImage; }
    void setPlayButtonImage(int image) override;
    void repaintPlayButton() override;
    std::int32_t seekBarPosition() override;
    std::int32_t seekBarLength() override;
    void setSeekBar(std::int32_t position, std::int32_t length) override;
    bool moveSeekBar(std::int32_t position) override;
    std::int32_t millisecondsToSeekBarMove(std::int32_t position) override;
    void repaintSeekBar() override;
    void repaintVisualiser() override;
    void postNextHotkey() override;
    void closeStatisticsInterval() override;
    void startStatisticsInterval() override;

    // PanelHost.
    FileBrowser* fileBrowser() override { return &browser; }
    void showPath(std::u16string_view path) override;
    void repaintFileList() override;
    HWND mainWindow() override { return window.hwnd; }

    // ThemeHost.
    void refreshVolume(GuiWindow&) override;
    bool wantsRelayout() override { return ready; }
    void relayoutApplication(GuiWindow&) override { applyLayout(); }
    void refreshVisualiserPalette(const ThemePalette&) override;
};

// The process-wide main window.
MainWindow& mainWindow();
// The registered events, or the defaults.
MainWindowEvents& mainWindowEvents();

// Creates the window (placed by startRect on the work area, from the
// options' xPos, yPos, Width and Height) and its widgets in their fixed
// order, registers it as the media, panel and theme host, applies the theme
// and the small mode the options ask for. procedure is the window procedure,
// which passes messages through mainWindowMessage; title is the window's
// class name and title (the instance title). False when the window could
// not be made.
bool createMainWindow(WNDPROC procedure, MainWindowEvents* events,
                                    const char16_t* title = u"Quelmor");
// Unregisters the hosts and destroys the window and its widgets.
void destroyMainWindow();

// What the main window does itself with a message, before the toolkit's
// last stage: the layout on WM_SIZE, WM_SIZING and the layout request, the
// size limits, the caption drag with its snapping, the frame's middle click.
// Returns true when the message was handled; result is then what to return.
bool mainWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// WM_SIZE and WM_SIZING (rect is the proposed window rectangle of WM_SIZING,
// else null).
void layoutMainWindow(UINT message, WPARAM wParam, RECT* rect);
// The compact client height for a client height, or 0.
int compactHeight(int clientHeight);
// Shows the panels for an LCR value and lays the window out again.
void applyPanelChoice(int lcr);
// The small mode switch: a callback message of the caption's left button
// (acts on WM_LBUTTONUP), ToggleWithoutClick, or ReapplySmallColours.
void toggleSmallMode(int mode);
// WM_SYSCOMMAND SC_MAXIMIZE and SC_RESTORE, before the default processing:
// maximizing saves the normal rectangle and swaps the graphical seek bar to
// its maximized height, restoring swaps back. SC_MAXIMIZE in small mode
// leaves small mode instead and answers false (no default processing then).
// The caller sends WM_SIZE (5, 0) and invalidates after the default.
bool maximizeCommand(WPARAM command);
// After the seek bar changed look or height: a valid height again, the
// bottom edge kept on the work area's bottom edge.
void refitHeight();
// The transport buttons draw cells of a bitmap strip (not owned; null goes
// back to the text glyphs): previous 0, play 1, pause 2, stop 3, next 4.
void attachTransportGlyphs(BitmapStrip* strip);
// The play button's glyph follows the channel.
void updatePlayButton();
// The caption shows the open file's name (the part after its last slash)
// while a channel is active or loaded, else the window's title. The play
// button's repaint, which follows every start and stop, refreshes it.
void updateCaptionTitle();
// The volume slider's colours from its value.
void setVolumeSliderColour();
// The volume slider's timer tick: follows the target's volume and mute.
void volumeTick();
// Whether volumeTick() would change nothing now.
bool volumeTickAtRest();
// The status list's values from the play order totals.
void refreshTimeDisplay(bool keepTracks, bool repaint);
