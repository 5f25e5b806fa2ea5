// CaptionBar (kind 1): the window's own title bar with the minimize, maximize,
// close and menu buttons (symbol-font glyphs "0", "1"/"2", "r" and "7").
//
// The window gives it special treatment: the pointer is pulled onto the
// buttons' row before it gets mouse messages, its free area answers HTCAPTION
// so that dragging it moves the window, and its results are acted on:
// SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE and SC_CLOSE become WM_SYSCOMMAND,
// SC_MOUSEMENU opens the window menu, 500 (menu button clicked) and 1 are for
// the application's callback alone.
#pragma once

#include "gui/button.h"
#include "platform/toolkit_support.h"

constexpr int CaptionTitleUnits = 260;
// The menu button was clicked.
constexpr LRESULT CaptionMenuClicked = 500;

// Title effects.
constexpr int TextEffectNone = 0;
constexpr int TextEffectOutline = 1;
constexpr int TextEffectShadow = 2;

// Title alignments.
constexpr BYTE CaptionAlignLeft = 0;
constexpr BYTE CaptionAlignCentre = 6;

class CaptionBar : public Widget {
public:
    // Position (0, 0), height 19, bold Tahoma title font of its own.
    CaptionBar(WidgetCallback callback, const char16_t* title);

    LRESULT onMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onKey(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onTick() override;
    bool paint() override;
    void attachSurface(const Surface& windowBuffer) override;
    void destroy(int freeFlag) override;

    // Replaces the title (cut to 259 units).
    void setTitle(const char16_t* text);
    // Milliseconds of the local time of day since timeStamp, the date ignored;
    // -1 when no stamp is set (wYear 0).
    int millisecondsSinceStamp() const;

    SYSTEMTIME timeStamp{};
    int gradientHorizontal = 1;
    COLORREF activeText = 0;
    COLORREF activeLeft = 0;
    COLORREF activeRight = 0;
    COLORREF bottomLine = 0;
    COLORREF inactiveText = 0;
    COLORREF inactiveLeft = 0;
    COLORREF inactiveRight = 0;
    COLORREF effectColour = 0;
    char16_t title[CaptionTitleUnits] = {};
    bool rightPressed = false;
    int textEffect = TextEffectNone;
    HICON icon = nullptr;
    bool useMenuButton = false;
    bool ownsIcon = false;
    bool maximized = false;
    bool active = true;
    BYTE alignment = CaptionAlignLeft;
    WidgetPtr<Button> minimizeButton;
    WidgetPtr<Button> maximizeButton;
    WidgetPtr<Button> closeButton;
    WidgetPtr<Button> menuButton;

    ~CaptionBar() override;

private:
    // Where the buttons go for the current caption rectangle.
    void placeButtons();
    void drawTitle();
    void releaseParts();
};
