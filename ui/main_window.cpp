/*
 * Builds the main window's widgets, connects their handlers to a MainWindowEvents set, and keeps
 * the window's layout, size modes, play button, caption title and volume slider in step with the
 * application and audio engine state. Everything works on one shared MainWindow from mainWindow()
 * together with appState(). createMainWindow must run first: it creates the window and widgets,
 * and only then sets ready, which gates most of the other calls. Size changes go through
 * layoutMainWindow, which uses the pure figures from main_layout and then applyLayout. Small mode
 * and maximizing switch the window style, rectangle and seek bar height. destroyMainWindow resets
 * the shared state.
 */
#include "ui/main_window.h"

#include <algorithm>
#include <iterator>

#include "audio/audio_engine.h"
#include "audio/playback_channel.h"
#include "audio/waveform_scan.h"
#include "core/app_state.h"
#include "gui/theme_palettes.h"
#include "media/play_list.h"
#include "media/play_order.h"
#include "media/play_statistics.h"
#include "platform/failure_log.h"
#include "platform/keyboard.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "ui/lyrics_search.h"
#include "ui/play_list_grid.h"
#include "ui/seek_bar.h"
#include "ui/time_display.h"
#include "ui/visualiser.h"

namespace {

// Fallback handler set, returned by mainWindowEvents whenever createMainWindow received no
// handlers.
MainWindowEvents defaultEvents;

MainWindow& mw() {
    return mainWindow();
}

// Resolved again on every call, so the handler set installed by createMainWindow applies from then
// on.
MainWindowEvents& events() {
    return mainWindowEvents();
}

// SystemParametersInfoW's result is not checked, so the preset rectangle is what callers get if
// the call leaves it untouched.
RECT workArea() {
    RECT area{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// ---- Widget handlers ---------------------------------------------------------

LRESULT onCaption(HWND, UINT message, WPARAM, LPARAM lParam) {
    // The menu button on the caption's left switches small mode; the
    // caption reports a completed click on any of its buttons the same way,
    // so the release point tells which one it was.
    CaptionBar* caption = mw().caption;
    if (message == WM_LBUTTONUP && caption && caption->menuButton &&
        buttonHit(caption->menuButton.get(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) {
        // The message itself is passed as the mode, so toggleSmallMode accepts it as a click and
        // afterwards moves the pointer back over the menu button.
        toggleSmallMode(static_cast<int>(message));
    }
    return 1;
}

LRESULT onShuffle(HWND, UINT message, WPARAM, LPARAM) {
    // The stored flag copies whatever toggle state the button holds when the release reaches this
    // handler.
    if (message == WM_LBUTTONUP) appState().isShuffle = mw().shuffle->toggleState == ToggleOn;
    return 1;
}

LRESULT onLoop(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP) {
        appState().isLoop = mw().loop->toggleState == ToggleOn;
        // Besides storing the flag, setLoop applies looping to playback.
        setLoop(appState().isLoop);
    }
    return 1;
}

LRESULT onSettings(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP) events().settingsPressed();
    return 1;
}

LRESULT onLocation(HWND, UINT message, WPARAM wParam, LPARAM) {
    // Only Return submits the field. Its current text is copied into a new string for the handler.
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        events().locationEntered(std::u16string(mw().location->text.view()));
    }
    return 1;
}

LRESULT onFileList(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only key presses, including Alt combinations (WM_SYSKEYDOWN), reach the file browser. Other
    // messages stop here.
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) fileListEvent(message, wParam, lParam);
    return 1;
}

LRESULT onPlayList(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    playListEvent(message, wParam, lParam);
    return 1;
}

// Shared by the engine load label, the status list and the time list, which react to nothing.
LRESULT onNothing(HWND, UINT, WPARAM, LPARAM) {
    return 1;
}

LRESULT onTrackInfo(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONDBLCLK) events().trackInfoDoubleClicked();
    return 1;
}

LRESULT onPrevious(HWND, UINT message, WPARAM, LPARAM) {
    // Sends WM_HOTKEY with the previous-track id to the window synchronously, so the click runs
    // the same handling as that hotkey.
    if (message == WM_LBUTTONUP && mw().window.hwnd)
        SendMessageW(mw().window.hwnd, WM_HOTKEY, HotkeyPrevious, 0);
    return 1;
}

LRESULT onNext(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP && mw().window.hwnd) SendMessageW(mw().window.hwnd, WM_HOTKEY, HotkeyNext, 0);
    return 1;
}

LRESULT onPlay(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP) {
        // With Ctrl held the current track is played again instead of play or pause. The play
        // button is updated afterwards to match the new state.
        events().playPressed(keyHeld(VK_CONTROL));
        updatePlayButton();
    }
    return 1;
}

LRESULT onStop(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP) {
        events().stopPressed();
        refreshTimeDisplay(false, true);
        updatePlayButton();
    }
    return 1;
}

LRESULT onVolume(HWND, UINT message, WPARAM wParam, LPARAM) {
    // WM_TIMER polls the engine's volume. A press, or a drag with exactly MK_LBUTTON in wParam (so
    // not with Shift or Ctrl also down), applies the slider's value, recolours the slider and
    // repaints it.
    Slider& slider = *mw().volume;
    switch (message) {
        case WM_TIMER:
            volumeTick();
            break;
        case WM_LBUTTONDOWN:
            events().applyVolume(static_cast<std::uint32_t>(slider.value));
            setVolumeSliderColour();
            slider.redraw();
            break;
        case WM_MOUSEMOVE:
            if (wParam == MK_LBUTTON && slider.pressed) {
                events().applyVolume(static_cast<std::uint32_t>(slider.value));
                setVolumeSliderColour();
                slider.redraw();
            }
            break;
        default:
            break;
    }
    return 1;
}

// ---- Creation ------------------------------------------------------------------

template <typename T>
T* add(T* widget) {
    // If the window refuses the widget, the widget is destroyed and null is returned. It then
    // never enters the widget list, which createWidgets detects through the widget count.
    if (!addWidget(widget, mw().window)) {
        widget->destroy(1);
        return nullptr;
    }
    return widget;
}

// Text glyphs of the symbol font stand in until a bitmap strip is attached.
Button* transportButton(const char16_t* glyph, int cell, WidgetCallback callback) {
    Button* button = add(new Button(glyph, callback, 0, 0, TransportSize, TransportSize));
    // cell picks the widget's image in a bitmap strip once attachTransportGlyphs supplies one.
    if (button) button->glyphIndex = cell;
    return button;
}

// A headerless list of `columns` columns whose rows start with the texts in
// column 0. False when memory ran out.
bool setUpSmallList(ListGrid& list, int columns, std::initializer_list<const char16_t*> texts) {
    // Each text goes into column 0 of a new row, counted by row. A failure at any step returns
    // false and leaves the rows already added in place.
    if (!list.addColumns(columns)) return false;
    list.headerHeight = 0;
    int row = 0;
    for (const char16_t* text : texts) {
        if (!list.addRow() || !list.setCellText(0, row++, text, -1)) return false;
    }
    return true;
}

bool setUpStatusList(ListGrid& list) {
    // Row StatusSelectionRow of this list is the cell that statusText and setStatusText read and
    // write.
    if (!setUpSmallList(list, 1, {u"时间.00:00 / 00:00", u"音轨.0 / 0", u"已选定."})) return false;
    list.columns[0].type = ColumnName;
    list.columns[0].widthMode = WidthFill;
    list.tabStop = false;
    return true;
}

bool setUpTimeList(ListGrid& list) {
    if (!setUpSmallList(list, 1, {u"00:00", u"0%", u"00:00"})) return false;
    list.columns[0].widthMode = WidthFill;
    list.columns[0].align = TA_CENTER;
    list.tabStop = false;
    return true;
}

bool setUpTrackInfo(ListGrid& list) {
    TrackInfo placeholder;
    // The labels come from a placeholder TrackInfo. The first six rows of trackInfoRows fill the
    // list.
    fillPlaceholders(placeholder);
    const auto rows = trackInfoRows(placeholder);
    if (!setUpSmallList(list, 2,
                        {rows[0].c_str(), rows[1].c_str(), rows[2].c_str(), rows[3].c_str(), rows[4].c_str(),
                         rows[5].c_str()})) {
        return false;
    }
    list.columns[1].widthMode = WidthFill;
    return true;
}

// Index 0 is never used as a title because the title loop starts at column 1. The array's size
// gives the file list its column count.
const char16_t* const FileListTitles[] = {nullptr, u"名称", u"标题", u"艺术家",
                                          u"专辑", u"年份", u"流派", u"№"};

bool createWidgets() {
    MainWindow& m = mw();
    const AppState& state = appState();
    // The add calls must stay in MainWidget order. applyLayout and WM_REDRAWWIDGET address widgets
    // by that index in window.widgets.
    m.caption = add(new CaptionBar(onCaption, m.window.title));
    if (m.caption) {
        m.caption->alignment = CaptionAlignCentre;
        m.caption->useMenuButton = true;
    }
    m.shuffle = add(new Button(u"随机", onShuffle, 0, 0, ShuffleWidth, ButtonRowHeight));
    m.loop = add(new Button(u"∞", onLoop, 0, 0, LoopWidth, ButtonRowHeight));
    m.settings = add(new Button(u"设置", onSettings, 0, 0, SettingsWidth, ButtonRowHeight));
    m.engineLoad = add(new EditBox(u"", 0, 0, EngineLoadWidth, ButtonRowHeight, onNothing));
    m.location = add(new EditBox(u"C:\\", 0, 0, 100, ButtonRowHeight, onLocation));
    m.trackInfo = add(new ListGrid(0, 0, 100, TrackInfoHeight, onTrackInfo));
    m.fileList = add(new ListGrid(0, 0, 100, 100, onFileList));
    m.playListGrid = add(new PlayListGrid(0, 0, 100, 100, onPlayList));
    m.status = add(new ListGrid(0, 0, 100, StatusHeight, onNothing));
    m.timeList = add(new ListGrid(0, 0, TimeListWidth, TimeListHeight, onNothing));
    m.seekBar = add(new Slider(0, 100, PlainSeekHeight, seekBarHandler));
    m.volume = add(new Slider(0, VolumeWidth, 100, onVolume));
    m.previous = transportButton(u"7", 0, onPrevious);
    m.play = transportButton(u"4", PlayButtonPlay, onPlay);
    m.stop = transportButton(u"<", 3, onStop);
    m.next = transportButton(u"8", 4, onNext);
    m.visualiser = add(new Canvas(visualiserHandler, 0, 0));
    // Any null slot, or a count short of MainWidgetCount because an add failed, aborts creation.
    for (int i = 0; i < m.window.widgetCount; ++i) {
        if (!m.window.widgets[i]) return false;
    }
    if (m.window.widgetCount != MainWidgetCount) return false;

    m.shuffle->toggleState = state.isShuffle ? ToggleOn : ToggleOff;
    m.loop->toggleState = state.isLoop ? ToggleOn : ToggleOff;
    // Room for the engine load text is reserved here. If the allocation fails, creation aborts.
    if (!m.engineLoad->text.reserve(20)) return false;

    if (!setUpTrackInfo(*m.trackInfo)) return false;
    if (!setupFileList(*m.fileList, static_cast<int>(std::size(FileListTitles)))) return false;
    for (int c = 1; c < m.fileList->columnCount; ++c) {
        if (!m.fileList->setColumnTitle(c, FileListTitles[c])) return false;
    }
    m.browser.list = m.fileList;
    if (!setUpPlayListColumns(*m.playListGrid) || !setUpStatusList(*m.status) || !setUpTimeList(*m.timeList))
        return false;
    m.timeList->frameLight = m.timeList->frameDark = 0;

    // Fonts: the seek bar and the volume slider share one, the visualiser has
    // its own; the panels' rows are 17 pixels high.
    createFont(m.seekBar->font, u"Tahoma", 16, 400, 204);
    createFont(m.volume->font, u"Tahoma", 16, 400, 204);
    createFont(m.visualiser->font, u"Small Fonts", 11, 400, 1);
    // The transport buttons show glyph text in a symbol font until attachTransportGlyphs gives
    // them a bitmap strip.
    for (Button* button : {m.previous, m.play, m.stop, m.next}) {
        createFont(button->font, u"Webdings", 16, 400, SYMBOL_CHARSET);
    }
    // Size 20 is the normal-mode size. toggleSmallMode switches it between 17 and 20.
    if (m.caption->menuButton) createFont(m.caption->menuButton->font, u"Webdings", 20, 400, SYMBOL_CHARSET);
    m.fileList->font.height = 17;
    m.playListGrid->font.height = 17;
    if (m.fileList->vScroll) {
        for (Button* glyph :
             {m.fileList->vScroll->firstArrow.get(), m.fileList->vScroll->secondArrow.get()}) {
            if (glyph) createFont(glyph->font, u"Marlett", 10, 400, SYMBOL_CHARSET);
        }
    }

    m.seekBar->notify = true;  // painted by drawSeekBar
    m.volume->orientation = SliderVertical;
    // volumeTick and volumeTickAtRest clamp the engine level to this maximum.
    m.volume->maximum = 65535;
    m.volume->setValue(0);
    // SpectrumType 1 maps to toggle state 1. Every other value maps to 2.
    m.visualiser->toggleState = state.SpectrumType == 1 ? 1 : 2;
    m.visualiser->visible = state.isSpectrum;
    // destroyMainWindow clears these theme references again.
    themeState().fileList = m.fileList;
    themeState().playList = m.playListGrid;
    return true;
}

// The panels' visibility outside small mode, by LCR and the seek bar.
void showNormalWidgets() {
    MainWindow& m = mw();
    for (Widget* widget :
         {static_cast<Widget*>(m.shuffle), static_cast<Widget*>(m.loop), static_cast<Widget*>(m.settings),
          static_cast<Widget*>(m.trackInfo)}) {
        widget->visible = true;
    }
    // The engine load label, time list and visualiser follow their own settings. The time list
    // appears only with the graphical seek bar.
    m.engineLoad->visible = appState().isCPUUsage;
    m.timeList->visible = appState().isSeekGraphical;
    m.visualiser->visible = appState().isSpectrum;
    // The panels themselves follow LCR in the layout.
}

// In small mode, face and track gradients take the caption's active colours, and the remaining
// button colours come from the theme's caption button palette. Otherwise everything comes from the
// ordinary button and slider palettes.
void applyCaptionColours(bool small) {
    MainWindow& m = mw();
    const ThemePalette& theme = themePalette(appState().Theme);
    const ButtonPalette& palette = small ? theme.captionButton : theme.button;
    for (Button* button : {m.previous, m.play, m.stop, m.next}) {
        button->textColour = palette.textColour;
        button->faceTop = small ? theme.caption.activeLeft : palette.faceTop;
        button->faceBottom = small ? theme.caption.activeRight : palette.faceBottom;
        button->light = palette.light;
        button->dark = palette.dark;
        button->shadow = palette.shadow;
        button->accent = palette.accent;
    }
    for (Slider* slider : {m.seekBar, m.volume}) {
        slider->trackTop = small ? theme.caption.activeLeft : theme.slider.trackTop;
        slider->trackBottom = small ? theme.caption.activeRight : theme.slider.trackBottom;
        slider->textColour = small ? theme.caption.activeText : theme.slider.textColour;
    }
}

}  // namespace

// ---- Events defaults -------------------------------------------------------------

void MainWindowEvents::playPressed(bool control) {
    if (control) {
        // A failure to replay is only logged.
        logIfFailed(playCurrentAgain(false), "playing the last track again");
    } else {
        playOrPause();
    }
}

void MainWindowEvents::stopPressed() {
    // The statistics interval is closed and the track ended in the log before playback stops.
    StatLog& log = statLog();
    closeInterval(log);
    endTrack(log);
    stopPlayback(false, true);
}

bool MainWindowEvents::channelSeekable() {
    // Channel 0 means nothing is loaded. Otherwise only playback statuses 0 and 1 count as
    // seekable.
    if (audioEngine().channel.load() == 0) return false;
    const int status = playbackStatus();
    return status == 0 || status == 1;
}

void MainWindowEvents::seekRequested(std::int32_t position) {
    seekFromSeekBar(position);
}

bool MainWindowEvents::engineStarted() {
    return audioEngine().initialised;
}

void MainWindowEvents::trackInfoDoubleClicked() {
    if (mw().trackInfo) searchLyrics(*mw().trackInfo);
}

bool MainWindowEvents::streamPlaying() {
    const char16_t* path = nowPlayingPath();
    // A null path gives false. The prefix test also accepts "https" paths.
    return path && std::u16string_view(path).starts_with(u"http");
}

std::uint32_t MainWindowEvents::readVolume(bool& muted) {
    // The mute flag comes from the muted_ member. The level always comes from PlayerVolume.
    muted = muted_;
    return appState().PlayerVolume;
}

void MainWindowEvents::applyVolume(std::uint32_t value) {
    // With pVolumeControls 2 the value goes to setVolume. With any other value it is only stored
    // in PlayerVolume.
    if (appState().pVolumeControls == 2) {
        setVolume(value);
    } else {
        appState().PlayerVolume = value;
    }
}

// ---- MainWindow --------------------------------------------------------------------

MainWindow& mainWindow() {
    // Function-local static, constructed on first use and shared by every function here.
    static MainWindow window;
    return window;
}

MainWindowEvents& mainWindowEvents() {
    MainWindow& m = mainWindow();
    return m.events ? *m.events : defaultEvents;
}

// A snapshot: layouts computed from it do not see later changes to appState until the layout is
// computed again. The split offset belongs to the window rather than appState.
LayoutState MainWindow::layoutState() const {
    const AppState& a = appState();
    LayoutState s;
    s.marginBig = a.marginBig;
    s.marginSmall = a.marginSmall;
    s.seekHeight = a.seekHeight;
    s.seekGraphical = a.isSeekGraphical;
    s.framed = a.isThemeFramed;
    s.small = a.isSmall;
    s.maximized = a.isMaximized;
    s.swapPanels = a.isSwapPanels;
    s.spectrum = a.isSpectrum;
    s.engineLoad = a.isCPUUsage;
    s.lcr = a.LCR;
    s.split = split;
    return s;
}

// Client size is the stored window size less the four borders.
int MainWindow::clientWidth() const {
    return window.width - window.borderLeft - window.borderRight;
}

int MainWindow::clientHeight() const {
    return window.height - window.borderTop - window.borderBottom;
}

// Does nothing before widgets exist (ready false).
void MainWindow::applyLayout() {
    if (!ready) return;
    const MainLayout layout = computeLayout(clientWidth(), clientHeight(), layoutState());
    // compact is taken from the result only outside small mode, where computeLayout ignores it.
    if (!appState().isSmall) compact = layout.compact;
    const bool timeListWasVisible = timeList->visible;
    // window.widgets is indexed by MainWidget, which holds because createWidgets adds widgets in
    // that order.
    for (int i = 0; i < MainWidgetCount; ++i) {
        const WidgetPlace& p = layout[i];
        Widget* widget = window.widgets[i];
        // Unplaced widgets keep both bounds and visibility. Hidden widgets keep their old bounds.
        if (!p.placed) continue;
        widget->visible = p.visible;
        if (p.visible) widget->setBounds(p.x, p.y, p.width, p.height);
    }
    // When the time list appears or disappears, the seek bar and track info are repainted, and
    // lastDrawnPosition returns to -1, the value it gets at destruction.
    if (timeList->visible != timeListWasVisible) {
        lastDrawnPosition = -1;
        seekBar->redraw();
        trackInfo->redraw();
    }
}

void MainWindow::repaintPlayList() {
    if (playListGrid) playListGrid->redraw();
}

void MainWindow::postRedrawPlayList() {
    // Posting queues the repaint through the window's message loop, keyed by the widget index.
    if (window.hwnd && playListGrid) PostMessageW(window.hwnd, WM_REDRAWWIDGET, WidgetPlayList, 0);
}

void MainWindow::refreshFileBrowser(bool repaint) {
    if (ready) refreshFileList(repaint);
}

std::u16string MainWindow::statusText() {
    if (!status) return {};
    const char16_t* text = status->cellText(0, StatusSelectionRow);
    // Returns a copy, or an empty string when there is no status list or the cell has no text.
    return text ? std::u16string(text) : std::u16string();
}

void MainWindow::setStatusText(const std::u16string& text) {
    if (!status) return;
    logIfFailed(status->setCellText(0, StatusSelectionRow, text.c_str(), -1), "the selection summary");
}

void MainWindow::postRedrawStatus() {
    if (window.hwnd && status) PostMessageW(window.hwnd, WM_REDRAWWIDGET, WidgetStatus, 0);
}

// The global qualifier is needed: an unqualified call would resolve to this member and recurse.
void MainWindow::refreshTimeDisplay() {
    ::refreshTimeDisplay(false, true);
}

void MainWindow::setPlayButtonImage(int image) {
    // The image is remembered even without a button. With a bitmap strip the glyph index changes;
    // otherwise the button's glyph text is swapped.
    playImage = image;
    if (!play) return;
    if (play->strip) {
        play->setGlyph(image);
    } else {
        play->setText(image == PlayButtonPause ? u";" : u"4");
    }
}

// Passing null returns all four buttons to text glyphs.
void attachTransportGlyphs(BitmapStrip* strip) {
    MainWindow& m = mw();
    for (Button* button : {m.previous, m.play, m.stop, m.next}) {
        if (!button) continue;
        button->strip = strip;
        button->glyphMode = strip != nullptr;
    }
}

void MainWindow::repaintPlayButton() {
    if (play && ready) play->redraw();
    // The caption title depends on the same playback state, so it is refreshed with the button.
    updateCaptionTitle();
}

std::int32_t MainWindow::seekBarPosition() {
    return seekBar ? seekBar->value : 0;
}

std::int32_t MainWindow::seekBarLength() {
    // An absent seek bar reports length 1, matching setSeekBar, which never sets a maximum below 1
    // (length 0 becomes 1).
    return seekBar ? seekBar->maximum : 1;
}

void MainWindow::setSeekBar(std::int32_t position, std::int32_t length) {
    if (!seekBar) return;
    seekBar->maximum = std::max(length, 1);
    seekBar->setValue(position);
}

// True only when the new position moves the bar by at least one pixel, computed by comparing
// seekBarPixel before and after.
bool MainWindow::moveSeekBar(std::int32_t position) {
    if (!seekBar) return false;
    const int before = seekBarPixel(*seekBar);
    seekBar->setValue(position);
    return seekBarPixel(*seekBar) != before;
}

std::int32_t MainWindow::millisecondsToSeekBarMove(std::int32_t position) {
    // INT32_MAX without a seek bar, so callers wait as long as possible.
    return seekBar ? millisecondsToNextSeekBarPixel(*seekBar, position) : INT32_MAX;
}

void MainWindow::repaintSeekBar() {
    if (seekBar && ready) repaintSeekBarChanges(*seekBar);
}

void MainWindow::repaintVisualiser() {
    if (visualiser && ready) visualiser->redraw();
}

void MainWindow::postNextHotkey() {
    if (window.hwnd) PostMessageW(window.hwnd, WM_HOTKEY, HotkeyNext, 0);
}

void MainWindow::showPath(std::u16string_view path) {
    if (!location) return;
    location->text.assign(path);
    // The caret is placed after the last character.
    location->caret = static_cast<int>(path.size());
    if (ready) location->redraw();
}

void MainWindow::repaintFileList() {
    if (fileList && ready) fileList->redraw();
}

void MainWindow::refreshVolume(GuiWindow&) {
    if (!ready) return;
    setVolumeSliderColour();
    // ReapplySmallColours reapplies the small-mode colours without leaving small mode.
    if (appState().isSmall) toggleSmallMode(ReapplySmallColours);
}

void MainWindow::refreshVisualiserPalette(const ThemePalette&) {
    // The waveform's colours follow the theme; the visualiser reads the theme
    // on every frame.
    setWaveformPalette();
}

// ---- Creation and messages -------------------------------------------------------------

bool createMainWindow(WNDPROC procedure, MainWindowEvents* handlers, const char16_t* title) {
    MainWindow& m = mw();
    AppState& state = appState();
    // Stored before anything else. A null pointer makes events() fall back to the defaults.
    m.events = handlers;
    const RECT start = startRect(state.xPos, state.yPos, state.Width, state.Height, workArea());
    initWindow(title, m.window, start.left, start.top, start.right - start.left,
               start.bottom - start.top);
    // The seek bar height is chosen from the saved maximized or normal value before the window
    // exists.
    state.seekHeight = state.isMaximized ? state.pSeekHeightMaximized : state.pSeekHeight;
    if (!createWindow(procedure, m.window, MainWindowExStyle)) return false;
    if (!createWidgets()) return false;
    // ready is set only once every widget exists. Layout, repaints and mode switches check it.
    m.ready = true;
    setMediaHost(&m);
    setPanelHost(&m);
    applyTheme(state.Theme, m.window, &m);
    seekBarLookChanged();
    setVolumeSliderColour();
    updatePlayButton();
    refreshTimeDisplay(false, false);
    if (state.isSmall) {
        // Cleared so that toggleSmallMode's flip turns small mode back on and runs the whole entry
        // sequence.
        state.isSmall = false;
        toggleSmallMode(ToggleWithoutClick);
    }
    return true;
}

void destroyMainWindow() {
    MainWindow& m = mw();
    // Each host is cleared only if it still points at this window.
    if (&mediaHost() == &m) setMediaHost(nullptr);
    if (&panelHost() == &m) setPanelHost(nullptr);
    themeState().fileList = nullptr;
    themeState().playList = nullptr;
    // Cleared before destroyWindow, so layout and the other ready-gated calls made during teardown
    // return early.
    m.ready = false;
    destroyWindow(m.window);
    // The widget pointers are nulled so the null checks in the MainWindow methods apply
    // afterwards.
    m.caption = nullptr;
    m.shuffle = m.loop = m.settings = m.previous = m.play = m.stop = m.next = nullptr;
    m.engineLoad = m.location = nullptr;
    m.trackInfo = m.fileList = m.playListGrid = m.status = m.timeList = nullptr;
    m.seekBar = m.volume = nullptr;
    m.visualiser = nullptr;
    m.browser.list = nullptr;
    m.compact = false;
    m.split = 0;
    m.dragOffset = POINT{-1, -1};
    m.lastDrawnPosition = -1;
    m.events = nullptr;
}

int compactHeight(int clientHeight) {
    return compactHeight(clientHeight, mw().layoutState());
}

// On WM_SIZING only the proposed rectangle is adjusted, the window's top and height are recorded,
// and compact is recomputed. Every other message applies the layout.
void layoutMainWindow(UINT message, WPARAM wParam, RECT* rect) {
    MainWindow& m = mw();
    if (!m.ready) return;
    if (message == WM_SIZING && rect) {
        const SIZE frame{m.window.borderLeft + m.window.borderRight,
                         m.window.borderTop + m.window.borderBottom};
        const LayoutState state = m.layoutState();
        fitSizingRect(*rect, wParam, frame, state);
        m.window.y = rect->top;
        m.window.height = rect->bottom - rect->top;
        // Small and maximized windows are never compact. Otherwise the window is compact when
        // compactHeight reports a nonzero height for the new client height, meaning the panels
        // have no room.
        m.compact = !state.small && !state.maximized &&
                    compactHeight(static_cast<int>(rect->bottom - rect->top - frame.cy), state) != 0;
        return;
    }
    m.applyLayout();
}

void applyPanelChoice(int lcr) {
    MainWindow& m = mw();
    // Out-of-range choices are clamped, so 5 becomes 2 and -1 becomes 0. The split offset restarts
    // at 0 for the new arrangement.
    appState().LCR = static_cast<std::uint8_t>(std::clamp(lcr, 0, 2));
    m.split = 0;
    // WM_SIZE is sent so the window procedure runs its size handling again, as refitHeight and
    // toggleSmallMode also do.
    if (m.window.hwnd) SendMessageW(m.window.hwnd, WM_SIZE, 0, 0);
}

void toggleSmallMode(int mode) {
    MainWindow& m = mw();
    if (!m.ready) return;
    AppState& state = appState();
    // ReapplySmallColours recolours without flipping the mode. ToggleWithoutClick and WM_LBUTTONUP
    // flip it. Any other mode returns here unchanged.
    if (mode != ReapplySmallColours) {
        if (mode != ToggleWithoutClick && mode != static_cast<int>(WM_LBUTTONUP)) return;
        state.isSmall = !state.isSmall;
    }
    const bool small = state.isSmall;
    applyCaptionColours(small);
    if (mode == ReapplySmallColours) {
        // After recolouring, the colour-only path just clears noBackground and stops.
        m.window.noBackground = false;
        return;
    }
    if (m.caption && m.caption->menuButton) {
        createFont(m.caption->menuButton->font, u"Webdings", small ? 17 : 20, 400, SYMBOL_CHARSET);
    }
    if (small) {
        // Small mode hides the panels and the button row. Leaving it shows them through
        // showNormalWidgets, and the layout then decides the panels.
        for (Widget* widget : {static_cast<Widget*>(m.fileList), static_cast<Widget*>(m.playListGrid),
                               static_cast<Widget*>(m.location), static_cast<Widget*>(m.status),
                               static_cast<Widget*>(m.timeList), static_cast<Widget*>(m.trackInfo),
                               static_cast<Widget*>(m.shuffle), static_cast<Widget*>(m.loop),
                               static_cast<Widget*>(m.settings), static_cast<Widget*>(m.engineLoad)}) {
            widget->visible = false;
        }
    } else {
        showNormalWidgets();
    }

    const RECT work = workArea();
    RECT current{};
    if (m.window.hwnd) GetWindowRect(m.window.hwnd, &current);
    const bool wasMaximized = state.isMaximized;
    // Entering small mode saves the current rectangle as the normal one. A maximized window
    // instead starts from the normalRect saved when it was maximized and stops being maximized.
    if (small) {
        if (wasMaximized) {
            // The small window starts from the saved normal rectangle.
            current = state.normalRect;
            state.isMaximized = false;
        } else {
            state.normalRect = current;
        }
    }
    // When leaving small mode, current is the small window and normalRect the rectangle saved on
    // entry.
    const RECT target = smallModeRect(current, state.normalRect, small, work);
    if (m.window.hwnd) {
        SetWindowLongW(m.window.hwnd, GWL_STYLE, static_cast<LONG>(small ? SmallModeStyle : NormalModeStyle));
        // SWP_FRAMECHANGED makes the new style's frame take effect. The window is shown or hidden
        // according to isVisible.
        SetWindowPos(m.window.hwnd, 0, target.left, target.top, target.right - target.left,
                     target.bottom - target.top,
                     SWP_NOZORDER | SWP_FRAMECHANGED | (state.isVisible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        // The widget bounds are synced before WM_SIZE, so the layout works from the new size, and
        // then the window is repainted and presented.
        syncBounds(m.window);
        SendMessageW(m.window.hwnd, WM_SIZE, 0, 0);
        redrawAll(m.window);
        present(m.window);
    }
    // Leaving small mode with a graphical seek bar starts a waveform scan again.
    if (!small && state.isSeekGraphical) events().startWaveformScan();
    if (mode == static_cast<int>(WM_LBUTTONUP) && m.caption && m.caption->menuButton) {
        // Keep the pointer over the button that was clicked.
        const Button& button = *m.caption->menuButton;
        // Centre of the menu button in screen coordinates: the target's corner plus the border
        // plus the button's position and half its size.
        SetCursorPos(target.left + m.window.borderLeft + button.x + button.width / 2,
                     target.top + m.window.borderTop + button.y + button.height / 2);
    }
}

bool maximizeCommand(WPARAM command) {
    MainWindow& m = mw();
    AppState& state = appState();
    // Before creation the command passes through (true). The only false result comes when a
    // maximize in small mode is turned into leaving small mode.
    if (!m.ready) return true;
    const bool graphical = state.isSeekGraphical && m.seekBar;
    if (command == SC_MAXIMIZE) {
        if (state.isSmall) {
            toggleSmallMode(ToggleWithoutClick);
            return false;
        }
        // A second maximize while already maximized changes nothing.
        if (state.isMaximized) return true;
        if (m.window.hwnd) GetWindowRect(m.window.hwnd, &state.normalRect);
        // Normal and maximized windows keep separate seek bar heights. Each transition saves the
        // height in use and loads the other one.
        if (graphical) state.pSeekHeight = m.seekBar->height;
        state.seekHeight = state.pSeekHeightMaximized;
        state.isMaximized = true;
        m.compact = false;
    } else if (command == SC_RESTORE && state.isMaximized) {
        if (graphical) state.pSeekHeightMaximized = m.seekBar->height;
        state.seekHeight = state.pSeekHeight;
        state.isMaximized = false;
    }
    return true;
}

void refitHeight() {
    MainWindow& m = mw();
    const AppState& state = appState();
    // Only a normal, visible-sized window is refitted. Small and maximized windows keep their
    // size.
    if (!m.ready || !m.window.hwnd || state.isSmall || state.isMaximized) return;
    RECT rect{};
    GetWindowRect(m.window.hwnd, &rect);
    const LayoutState layout = m.layoutState();
    const int frame = m.window.borderTop + m.window.borderBottom;
    const int client = static_cast<int>(rect.bottom - rect.top) - frame;
    const int compact = compactHeight(client, layout);
    int height = client;
    // A compact client height, or one below the minimum, snaps to compactMinimumHeight. Any other
    // height is kept.
    if (compact != 0 || client < compactMinimumHeight(layout)) height = compactMinimumHeight(layout);
    const RECT work = workArea();
    const bool onBottom = rect.bottom >= work.bottom;
    LONG top = rect.top;
    // A window on or past the work area's bottom keeps its bottom there. For example, with a
    // bottom of 740, height 300, frame 30 and top 500, 830 exceeds 740, so the top becomes 410.
    if (onBottom || top + height + frame > work.bottom) top = work.bottom - height - frame;
    SetWindowPos(m.window.hwnd, 0, rect.left, top, rect.right - rect.left, height + frame, SWP_NOZORDER);
    syncBounds(m.window);
    SendMessageW(m.window.hwnd, WM_SIZE, 0, 0);
}

void updatePlayButton() {
    MainWindow& m = mw();
    AudioEngine& engine = audioEngine();
    // No channel counts as status 2, which shows the play image.
    const int status = engine.channel.load() == 0 ? 2 : playbackStatus();
    if (status == -1) return;  // stalled: leave the glyph
    int image = PlayButtonPlay;
    // The pause image appears only for status 0 while the transport is not paused. Every other
    // status shows play.
    if (status == 0 && engine.transportState.load() != TransportState::Paused) image = PlayButtonPause;
    m.setPlayButtonImage(image);
    m.repaintPlayButton();
}

void updateCaptionTitle() {
    MainWindow& m = mw();
    if (!m.caption) return;
    AudioEngine& engine = audioEngine();
    const DWORD channel = engine.channel.load();
    // A track counts as open while its channel reports as active, or while the transport is
    // Loaded.
    const bool open = (channel != 0 && BASS_ChannelIsActive(channel) != 0) ||
                      engine.transportState.load() == TransportState::Loaded;
    std::u16string title = m.window.title;
    if (open) {
        const std::u16string_view path = appState().lastPlayedFile.view();
        const std::size_t slash = path.find_last_of(u"/\\");
        // Only the part after the last slash or backslash is shown, so a path ending in "\a.mp3"
        // gives "a.mp3". The whole path is shown when it has neither.
        title = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    }
    // An unchanged title skips both the update and the repaint.
    if (title == m.caption->title) return;
    m.caption->setTitle(title.c_str());
    if (m.ready) m.caption->redraw();
}

void setVolumeSliderColour() {
    MainWindow& m = mw();
    if (!m.volume) return;
    // When the window has no positive theme id, a fixed id is used instead.
    const std::uint32_t themeId = m.window.themeId > 0 ? static_cast<std::uint32_t>(m.window.themeId) : 1102;
    const VolumeColours colours = volumeSliderColours(m.volume->value, m.volume->maximum, themeId);
    m.volume->fillStart = colours.bar;
    m.volume->fillEnd = colours.second;
}

// True when volumeTick would change nothing: same clamped value, and the mute flag matches both
// altFill and volumeMuted. Without a volume slider it is always true.
bool volumeTickAtRest() {
    MainWindow& m = mw();
    if (!m.volume) return true;
    bool muted = false;
    const std::uint32_t level = events().readVolume(muted);
    // The engine level is clamped to the slider maximum, so 70000 reads as 65535.
    const int value =
        static_cast<int>(std::min<std::uint32_t>(level, static_cast<std::uint32_t>(m.volume->maximum)));
    return value == m.volume->value && muted == m.volume->altFill && muted == m.volumeMuted;
}

void volumeTick() {
    MainWindow& m = mw();
    if (!m.volume) return;
    bool muted = false;
    const std::uint32_t level = events().readVolume(muted);
    bool changed = false;
    const int value =
        static_cast<int>(std::min<std::uint32_t>(level, static_cast<std::uint32_t>(m.volume->maximum)));
    if (value != m.volume->value) {
        m.volume->setValue(value);
        setVolumeSliderColour();
        changed = true;
    }
    // altFill mirrors the engine's mute flag.
    if (muted != m.volume->altFill) {
        m.volume->altFill = muted;
        changed = true;
    }
    m.volumeMuted = muted;
    // Repainted only when the value or mute state changed and the window is ready.
    if (changed && m.ready) m.volume->redraw();
}
