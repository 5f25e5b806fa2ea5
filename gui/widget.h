// Widget: the base of every control of the toolkit.
//
// A widget has no OS window: it draws into the back buffer of the GuiWindow it
// was added to and copies its own rectangle to the screen (redraw). The window
// drives it through nine virtual operations, in this slot order:
//   0 hitTest, 1 onMouse, 2 onKey, 3 onTick, 4 paint, 5 setBounds,
//   6 attachSurface, 7 onCommand, 8 destroy.
// The application hears from a widget through its callback, which has the
// shape of a window procedure, always gets a null window handle, and answers
// non-zero for "handled" or "accepted".
//
// Widgets are created with new and handed to a window (addWidget), which
// destroys them with destroy(1). GUI thread only.
#pragma once

#include <atomic>
#include <memory>

#include "gui/font_record.h"
#include "gui/surface.h"

using WidgetCallback = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Widget kinds.
constexpr int KindButton = 0;
constexpr int KindCaptionBar = 1;
constexpr int KindSlider = 2;
constexpr int KindEditBox = 3;
constexpr int KindScrollBar = 5;
constexpr int KindListGrid = 6;
constexpr int KindCanvas = 7;

// The I-beam text cursor (IDC_IBEAM) as a record's cursor id.
constexpr int IBeamCursorId = 32513;

// Focus states.
constexpr BYTE FocusNever = 0;
constexpr BYTE FocusCan = 1;
constexpr BYTE FocusHas = 2;

// Coordinate markers: leave the value as it is, or centre a window.
constexpr int KeepValue = -100000;
constexpr int CentreWindow = -100001;

// The redraw-widget message; the low word of wParam is the widget index.
constexpr UINT WM_REDRAWWIDGET = WM_USER + 0x1F5;
// High word of a redraw-widget message posted by invalidate: the window
// repaints the widget once if its data changed since it was last painted.
constexpr WORD RedrawPending = 0x7E1;
// onCommand message with which a window hands its font (lParam: FontSpec*) to a
// list grid when it is added, so that the list's search box uses it too.
// The value is that of WM_SETFONT.
constexpr UINT ToolkitSetFont = 0x0030;

class Widget {
public:
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // Slot 0: x in [x, x + width] and y in [y, y + height], both ends included.
    virtual bool hitTest(int px, int py);
    // Slot 1: 0 means nothing happened.
    virtual LRESULT onMouse(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Slot 2: true when handled; the window then calls the callback.
    virtual bool onKey(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Slot 3: true tells the callback WM_TIMER.
    virtual bool onTick() = 0;
    // Slot 4: paints into the back buffer only; false when invisible.
    virtual bool paint() = 0;
    // Slot 5: KeepValue leaves a value; (-1, -1) as size moves only. True when
    // anything changed. Sizes never go below minWidth x minHeight.
    virtual bool setBounds(int newX, int newY, int newWidth, int newHeight);
    // Slot 6: borrows the window's DCs.
    virtual void attachSurface(const Surface& windowBuffer);
    // Slot 7: private messages (the redraw-widget message); nothing by default.
    virtual void onCommand(UINT message, WPARAM highWord, LPARAM lParam);
    // Slot 8: releases the font and an owned surface; bit 0 of freeFlag also
    // deletes the widget.
    virtual void destroy(int freeFlag);

    // paint, then copy the rectangle to the window when visible.
    void redraw();
    // Only the copy of redraw.
    void blit();
    // Marks the widget for repaint after its data changed. Every setter of
    // shown data calls it, so callers never have to remember a redraw: the
    // window repaints the widget once when the posted request arrives,
    // however many changes came before. A widget not in a window (or a part
    // of another widget, which its owner paints) is left alone.
    void invalidate();
    // Whether a repaint asked by invalidate is still to come.
    bool repaintPending() const { return pendingRepaint.load(std::memory_order_relaxed); }
    // Runs the repaint asked by invalidate, if still pending.
    void repaintIfPending();

    WidgetCallback callback = nullptr;
    Surface surface;
    FontSpec font;
    int cursorId = IDC_ARROW_ID;
    HINSTANCE cursorModule = nullptr;
    int index = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    bool notify = false;
    BYTE focusState = FocusNever;
    int kind = 0;
    bool visible = false;
    bool pressed = false;
    bool tabStop = false;
    bool inWindow = false;  // set by addWidget: index names this widget in its window

protected:
    Widget() = default;
    virtual ~Widget() = default;

    // Calls the callback, if any; 0 without one.
    LRESULT callBack(UINT message, WPARAM wParam, LPARAM lParam);
    // Whether the client point packed in lParam lies on the widget.
    bool hitsPoint(LPARAM lParam);

private:
    std::atomic<bool> pendingRepaint{false};
};

// Copies text into a fixed record field of `units` units, cut to units - 1
// and terminated; null gives "".
void copyFixedText(char16_t* target, int units, const char16_t* source);

// Owned sub-widgets (the caption's buttons, the scroll bar's parts) go with
// destroy(1).
struct WidgetDestroyer {
    void operator()(Widget* widget) const {
        if (widget) widget->destroy(1);
    }
};
template <typename T>
using WidgetPtr = std::unique_ptr<T, WidgetDestroyer>;
