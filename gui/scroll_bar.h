// ScrollBar (kind 5): two arrow buttons and a thumb over a track. Every list
// owns a vertical and a horizontal one and drives them itself. Holding an
// arrow or the track repeats the step on every 10 ms tick.
#pragma once

#include "gui/button.h"

constexpr int ScrollVertical = 0;
constexpr int ScrollHorizontal = 1;

// Parts of the bar, for pressPart and activePart.
constexpr int PartNone = 0;
constexpr int PartFirstArrow = 1;
constexpr int PartThumb = 2;
constexpr int PartSecondArrow = 3;
constexpr int PartTrackBefore = 4;
constexpr int PartTrackAfter = 5;

class ScrollBar : public Widget {
public:
    // Vertical, position 0 of range 1, minimum 11 x 11; flat arrow buttons
    // "5" and "6" with a symbol font, and an empty thumb.
    ScrollBar(int x, int y, int width, int height);
    ~ScrollBar() override;

    LRESULT onMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onKey(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Auto-repeat of a held arrow or track; true when the position moved.
    bool onTick() override;
    bool paint() override;
    void attachSurface(const Surface& windowBuffer) override;
    void destroy(int freeFlag) override;

    // A position strictly between 0 and range is taken (true); otherwise the
    // position becomes 0 below the range and range - 1 above it (false).
    bool setPosition(int newPosition);

    int pressPart = PartNone;
    int grabOffset = 0;
    COLORREF trackStart = 0;
    COLORREF trackEnd = 0;
    COLORREF cornerColour = 0;
    COLORREF pressedTrack = 0;
    WidgetPtr<Button> firstArrow;
    WidgetPtr<Button> secondArrow;
    WidgetPtr<Button> thumb;
    int position = 0;
    int range = 1;
    int activePart = PartNone;
    int orientation = ScrollVertical;

    // Geometry along the bar, in window coordinates (y for a vertical bar,
    // x for a horizontal one).
    struct Layout {
        int arrowSide = 0;  // length of each arrow along the bar
        int thumbStart = 0;
        int thumbLength = 0;
    };
    Layout layout() const;

private:
    // Places the three buttons for the current position.
    void placeParts();
    int along(int px, int py) const { return orientation == ScrollVertical ? py : px; }
    int barStart() const { return orientation == ScrollVertical ? y : x; }
    int barLength() const { return orientation == ScrollVertical ? height : width; }
    int barThickness() const { return orientation == ScrollVertical ? width : height; }
    bool moveBy(int delta);
    void releaseParts();
};
