// Where every widget of the main window goes, worked out from the client size
// and the layout state alone, so that the figures can be checked without a
// window. The main window applies the result (main_window.cpp); nothing here
// touches a widget or the screen.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "platform/window_messages.h"

// The widgets of the main window in creation order; the order is also their
// index in the window's widget list (the focus numbers of the Focus option).
enum MainWidget : int {
    WidgetCaption = 0,
    WidgetShuffle,
    WidgetLoop,
    WidgetSettings,
    WidgetEngineLoad,
    WidgetLocation,
    WidgetTrackInfo,
    WidgetFileList,
    WidgetPlayList,
    WidgetStatus,
    WidgetTimeList,
    WidgetSeekBar,
    WidgetVolume,
    WidgetPrevious,
    WidgetPlay,
    WidgetStop,
    WidgetNext,
    WidgetVisualiser,
    MainWidgetCount,
};

// Creation sizes the layout relies on.
constexpr int CaptionHeight = 19;
constexpr int ButtonRowHeight = 19;
constexpr int ShuffleWidth = 50;
constexpr int LoopWidth = 20;
constexpr int SettingsWidth = 54;
constexpr int EngineLoadWidth = 43;
constexpr int VolumeWidth = 20;
constexpr int TransportSize = 20;
constexpr int TrackInfoHeight = 92;
constexpr int StatusHeight = 53;
constexpr int TimeListWidth = 42;
constexpr int TimeListHeight = 50;
constexpr int VisualiserWidth = 108;
constexpr int PlainSeekHeight = 20;
constexpr int SmallHeight = 18;
constexpr int SmallMinWidth = 248;
constexpr int SmallWindowWidth = 564;
constexpr int NormalMinWidth = 289;
constexpr int DefaultWindowWidth = 426;
constexpr int DefaultWindowHeight = 566;
// Edges closer than this snap to the work area while the caption is dragged.
constexpr int SnapDistance = 12;

// What the layout depends on besides the client size.
struct LayoutState {
    int marginBig = 7;
    int marginSmall = 4;
    int seekHeight = 45;  // S, the graphical seek bar's height
    bool seekGraphical = true;
    bool framed = false;  // the theme draws a frame band (F)
    bool small = false;
    bool maximized = false;
    bool swapPanels = false;
    bool spectrum = true;
    bool engineLoad = true;  // the audio engine load label is shown
    int lcr = 0;    // 0 both panels, 1 only the right one, 2 only the left one
    int split = 0;  // panel split offset, changed by dragging the gap between the panels
};

struct WidgetPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool visible = false;
    bool placed = false;  // false: the widget keeps its bounds
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

struct MainLayout {
    WidgetPlace places[MainWidgetCount];
    bool compact = false;
    const WidgetPlace& operator[](int widget) const { return places[widget]; }
};

// The compact client height for a client height h, or 0 when h leaves room
// for the panels (and for a negative h).
int compactHeight(int clientHeight, const LayoutState& state);
// The compact height itself (the minimum normal client height).
int compactMinimumHeight(const LayoutState& state);
// The client height at and below which the window turns compact.
int compactThreshold(const LayoutState& state);

// Places every widget for a client area of width x height. compact is the
// flag the window currently has; in normal mode it is recomputed from the
// height, maximized clears it, small mode ignores it.
MainLayout computeLayout(int width, int height, const LayoutState& state);

// WM_SIZING: the proposed window rectangle for a drag of edge (WMSZ_*) with
// frame = window size less client size. When the client height is compact
// the dragged edge moves so that it equals the compact height. True when the
// rectangle was changed.
bool fitSizingRect(RECT& rect, WPARAM edge, SIZE frame, const LayoutState& state);

// WM_GETMINMAXINFO. frame is the window's frame (window less client size).
void fillMinMaxInfo(MINMAXINFO& info, const LayoutState& state, SIZE frame, const RECT& workArea);

// WM_MOVING while the caption is dragged: the window (size kept) goes to the
// pointer less the drag offset and its edges snap to the work area unless
// Ctrl is held.
void snapMovingRect(RECT& rect, POINT pointer, POINT dragOffset, const RECT& workArea, bool controlHeld);

// Where the window starts: a missing or empty size becomes the default
// 426 x 566, a first run (no position yet) is centred on the work area, and a
// rectangle that lies partly or wholly off the work area (another screen
// layout) is moved back onto it. Returns the window rectangle.
RECT startRect(int x, int y, int width, int height, const RECT& workArea);

// The volume slider's two fill colours for value of maximum (COLORREF order).
struct VolumeColours {
    COLORREF bar;
    COLORREF second;
};
VolumeColours volumeSliderColours(int value, int maximum, std::uint32_t themeId);

// Small mode: where the window goes when it enters or leaves small mode.
// window is its current rectangle, normal the saved normal rectangle.
RECT smallModeRect(const RECT& window, const RECT& normal, bool enteringSmall, const RECT& workArea);

// ---- Dragging the panel split and the seek bar's height ----------------------

// The gap that moves the panel split: between the two columns, the left
// margin with LCR 1, the gap left of the volume slider with LCR 2; only
// beside the panels and outside compact and small mode.
bool splitterHit(const MainLayout& layout, const LayoutState& state, int x, int y);
// The split offset after dragging the gap by dx from startSplit, kept so
// that each column stays at least 34 pixels wide.
int draggedSplit(int width, const LayoutState& state, int startSplit, int dx);

// The strip between the track information list and a graphical seek bar.
bool seekStripHit(const MainLayout& layout, const LayoutState& state, int x, int y);
// The largest odd seek bar height that fits a client height.
int largestSeekHeight(int height, const LayoutState& state);
// The seek bar height for a pointer at y while the strip is dragged: at
// least 45, at most 515 and at most largestSeekHeight.
int draggedSeekHeight(int height, const LayoutState& state, int pointerY);
// A double click on the strip: the largest fitting height, at most 103.
int resetSeekHeight(int height, const LayoutState& state);
