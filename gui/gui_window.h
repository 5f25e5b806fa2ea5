// GuiWindow: one top-level window of the toolkit, drawn entirely by the
// program: an off-screen back buffer the size of the window, an ordered list
// of widgets and the index of the widget with keyboard focus. The frame is
// painted by the toolkit; the title bar is a CaptionBar widget.
//
// How an application uses it (GUI thread only):
//   GuiWindow window;                                   // zero state
//   initWindow(u"Title", window, x, y, width, height);  // -100001 centres
//   createWindow(procedure, window, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
//   addWidget(new CaptionBar(onCaption, u"Title"), window);  // first
//   addWidget(new Button(u"OK", onOk, 10, 30, 60, 20), window);
//   showWindow(0, window);
// and its window procedure passes every message through both stages:
//   LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
//       handleMessage(window, &message, wParam, lParam);   // may turn a press into a double click
//       LRESULT result = ...own handling, else DefWindowProcW...;
//       return finishMessage(window, hwnd, message, wParam, lParam, result);
//   }
// The application places its widgets (setBounds) when it receives the layout
// request WM_USER with wParam 15 and lParam -100000. Widget callbacks get a
// null window handle. Other threads never paint: they post the redraw-widget
// message (WM_REDRAWWIDGET, widget index in the low word of wParam).
//
// Failures are reported with the toolkit's information box ("Failed in
// "RegisterClass()"", "Failed in "CreateWindowEx()"", "Not enough memory")
// and the window goes on with what it has.
#pragma once

#include "gui/caption_bar.h"
#include "gui/font_record.h"
#include "gui/surface.h"
#include "gui/widget.h"

constexpr int WindowTitleUnits = 260;

// wParam and lParam of the layout request (message WM_USER).
constexpr WPARAM LayoutRequestWParam = 15;
constexpr LPARAM LayoutRequestLParam = -100000;
// WM_SIZE with this wParam updates the record without a toolkit relayout.
constexpr WPARAM SizeWithoutRelayout = 5;
// The toolkit's window timer: 10 ms, id 1.
constexpr UINT_PTR ToolkitTimerId = 1;
constexpr UINT ToolkitTimerMs = 10;

struct GuiWindow {
    GuiWindow() = default;
    GuiWindow(const GuiWindow&) = delete;
    GuiWindow& operator=(const GuiWindow&) = delete;

    bool dragFullWindows = false;
    BYTE tickCount = 0;     // ticks since the last press, 0..31
    LONG lastClickPos = 0;  // lParam of the last press
    UINT lastClickMsg = 0;  // WM_LBUTTONDOWN or WM_RBUTTONDOWN
    int minTrackWidth = 0;
    int minTrackHeight = 0;
    int x = 0;  // window rectangle on the screen, frame included
    int y = 0;
    int width = 0;
    int height = 0;
    HWND hwnd = 0;
    FontSpec font;
    Surface backBuffer;
    COLORREF backgroundTop = 0;
    COLORREF backgroundBottom = 0;
    COLORREF frameOuterLight = 0;
    COLORREF frameOuterDark = 0;
    COLORREF frameInner = 0;
    COLORREF frameSecondLight = 0;
    COLORREF frameSecondDark = 0;
    COLORREF frameBandLight = 0;
    COLORREF frameBandDark = 0;
    int borderLeft = 0;
    int borderTop = 0;
    int borderRight = 0;
    int borderBottom = 0;
    bool noBackground = false;  // the application paints the background itself
    char16_t title[WindowTitleUnits] = {};
    int cursorId = 0;
    HINSTANCE cursorModule = nullptr;
    Widget** widgets = nullptr;  // insertion order = hit testing, ticking and painting order
    int widgetCount = 0;
    int widgetCapacity = 0;
    CaptionBar* caption = nullptr;
    int focusIndex = -1;
    int themeId = 0;
    // Whether a widget took the last button press of the mouse pass. A
    // widget may move or resize itself on a press (the seek bar changes its
    // look on a right press), so the window procedure asks this rather than
    // where the widgets are afterwards.
    bool pressTaken = false;
};

// Clears the record and sets the defaults; title null gives "kGUI Test
// Program". x or y -100001 centres the window on the work area.
void initWindow(const char16_t* title, GuiWindow& window, int x, int y, int width, int height);

// Registers the class (named after the title), creates the popup window, its
// back buffer and font, starts the 10 ms timer and reads whether the frame is
// dragged with full contents. Returns true.
bool createWindow(WNDPROC procedure, GuiWindow& window, DWORD exStyle);

// Appends the widget; the window owns it from then on. False (the widget stays
// the caller's) when the widget array cannot grow.
bool addWidget(Widget* widget, GuiWindow& window);

// Moves keyboard focus to a widget that can take it; an index outside the list
// clears the focus.
void setFocus(int index, GuiWindow& window, bool redraw);

// First stage of the window procedure. *message may come back as a double click.
void handleMessage(GuiWindow& window, UINT* message, WPARAM wParam, LPARAM lParam);

// Last stage; returns what the window procedure must return.
LRESULT finishMessage(GuiWindow& window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT defaultResult);

// The window menu (restore, move, size, minimize, maximize, close) at a
// screen point; a chosen command is posted as WM_SYSCOMMAND.
void showSystemMenu(GuiWindow& window, int screenX, int screenY);

// Back buffer to the window size, cleared with the background gradient unless
// noBackground, then the layout request goes to the window.
void relayout(GuiWindow& window);
// relayout, then every widget paints.
void redrawAll(GuiWindow& window);
// showCommand 0 derives it from the style.
void showWindow(int showCommand, GuiWindow& window);
// x, y, width, height from the window rectangle.
void syncBounds(GuiWindow& window);
// Copies the back buffer to the window: its client part, the frame is left
// to the frame painting.
void present(GuiWindow& window);
// Destroys the OS window and every widget, stops the timer and frees the
// back buffer and the font.
void destroyWindow(GuiWindow& window);

// Whether the window's own part of its next tick would change nothing: the
// double-click count has run out, and no edit box has a blinking caret, no
// scroll bar part is held, no list scrolls by held keys or searches. The
// callbacks that act on WM_TIMER are the owner's to answer for.
bool tickCanRest(const GuiWindow& window);
