// Vector shapes standing in for the glyphs of the Windows symbol fonts that
// the program draws: window buttons, arrows, check marks and transport
// symbols. Each glyph fills a square cell of the font's height.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdi_internal.h"

namespace {

// The figures the two symbol tables map to; Empty covers characters with no figure, which still
// take up a cell.
enum class Shape {
    Empty,
    Minimize,
    Maximize,
    Restore,
    Close,
    TriangleLeft,
    TriangleRight,
    TriangleUp,
    TriangleDown,
    SmallLeft,
    SmallRight,
    SmallDown,
    Check,
    Bullet,
    Previous,
    Next,
    SkipToStart,
    SkipToEnd,
    Pause,
    Stop,
    Record,
    Menu,
};

// Marlett characters. Any other character is Empty and drawn blank.
Shape marlettShape(char16_t c) {
    switch (c) {
    case u'0': return Shape::Minimize;
    case u'1': return Shape::Maximize;
    case u'2': return Shape::Restore;
    case u'r': return Shape::Close;
    case u'3': return Shape::TriangleLeft;
    case u'4': return Shape::TriangleRight;
    case u'5': return Shape::TriangleUp;
    case u'6': return Shape::TriangleDown;
    case u'7': return Shape::Menu;
    case u'8': return Shape::SmallRight;
    case u'u': return Shape::SmallDown;
    case u'w': return Shape::SmallLeft;
    case u'a': return Shape::Check;
    case u'h': return Shape::Bullet;
    case u'n': return Shape::Record;
    default: return Shape::Empty;
    }
}

// Webdings shares the digits for window buttons and arrows with Marlett but differs elsewhere: '7'
// is Previous here and Menu in Marlett, 'n' is Bullet here and Record in Marlett.
Shape webdingsShape(char16_t c) {
    switch (c) {
    case u'0': return Shape::Minimize;
    case u'1': return Shape::Maximize;
    case u'2': return Shape::Restore;
    case u'r': return Shape::Close;
    case u'3': return Shape::TriangleLeft;
    case u'4': return Shape::TriangleRight;
    case u'5': return Shape::TriangleUp;
    case u'6': return Shape::TriangleDown;
    case u'7': return Shape::Previous;
    case u'8': return Shape::Next;
    case u'9': return Shape::SkipToStart;
    case u':': return Shape::SkipToEnd;
    case u';': return Shape::Pause;
    case u'<': return Shape::Stop;
    case u'=': return Shape::Record;
    case u'a': return Shape::Check;
    case u'n': return Shape::Bullet;
    default: return Shape::Empty;
    }
}

// Shapes are described in a unit cell and scaled to the glyph size s at (x, y).
struct Cell {
    cairo_t* cr;
    double x;
    double y;
    double s;
    double px(double u) const { return x + u * s; }
    double py(double v) const { return y + v * s; }
    // Pixel-aligned bars keep the window buttons crisp at small sizes.
    void bar(double u0, double v0, double u1, double v1) const {
        // Edges are rounded to whole pixels and the bar is kept at least one pixel wide and high.
        // With s = 4 at (0, 0), bar(0.2, 0.7, 0.7, 0.85) gives left 1, top 3, right 3 and bottom
        // max(4, 3) = 4, so a 2x1 bar.
        const double left = std::round(px(u0));
        const double top = std::round(py(v0));
        const double right = std::max(left + 1, std::round(px(u1)));
        const double bottom = std::max(top + 1, std::round(py(v1)));
        cairo_rectangle(cr, left, top, right - left, bottom - top);
    }
    // A frame made of four rectangles: a top band at least 2 pixels thick and 1-pixel sides and
    // bottom. With topWeight 0.15, s = 16 gives a band of round(2.4) = 2 and s = 32 gives
    // round(4.8) = 5.
    void outline(double u0, double v0, double u1, double v1, double topWeight) const {
        const double left = std::round(px(u0));
        const double top = std::round(py(v0));
        const double right = std::round(px(u1));
        const double bottom = std::round(py(v1));
        const double thick = std::max(2.0, std::round(topWeight * s));
        cairo_rectangle(cr, left, top, right - left, thick);
        cairo_rectangle(cr, left, bottom - 1, right - left, 1);
        cairo_rectangle(cr, left, top, 1, bottom - top);
        cairo_rectangle(cr, right - 1, top, 1, bottom - top);
    }
    // A closed subpath; drawShape fills it together with the others of the same glyph.
    void triangle(double u0, double v0, double u1, double v1, double u2, double v2) const {
        cairo_move_to(cr, px(u0), py(v0));
        cairo_line_to(cr, px(u1), py(v1));
        cairo_line_to(cr, px(u2), py(v2));
        cairo_close_path(cr);
    }
};

// The figure parts add to one path that is filled once at the end, in the context's current
// source. Close and Check are strokes and return before that fill.
void drawShape(const Cell& c, Shape shape) {
    cairo_t* cr = c.cr;
    switch (shape) {
    case Shape::Empty:
        return;
    case Shape::Minimize:
        // A short bar near the bottom of the cell.
        c.bar(0.2, 0.7, 0.7, 0.85);
        break;
    case Shape::Maximize:
        c.outline(0.15, 0.1, 0.85, 0.85, 0.15);
        break;
    case Shape::Restore:
        c.outline(0.35, 0.1, 0.9, 0.6, 0.12);
        // Two overlapping frames, the back one at the top right.
        c.outline(0.1, 0.35, 0.65, 0.9, 0.12);
        break;
    case Shape::Close: {
        // The line width grows with the cell but never drops below 1.5: s = 16 gives 2.4, and s =
        // 8 gives 1.2, raised to 1.5.
        cairo_set_line_width(cr, std::max(1.5, c.s * 0.15));
        cairo_move_to(cr, c.px(0.2), c.py(0.2));
        cairo_line_to(cr, c.px(0.8), c.py(0.8));
        cairo_move_to(cr, c.px(0.8), c.py(0.2));
        cairo_line_to(cr, c.px(0.2), c.py(0.8));
        cairo_stroke(cr);
        return;
    }
    case Shape::TriangleLeft:
        c.triangle(0.65, 0.2, 0.65, 0.8, 0.3, 0.5);
        break;
    case Shape::TriangleRight:
        c.triangle(0.35, 0.2, 0.35, 0.8, 0.7, 0.5);
        break;
    case Shape::TriangleUp:
        c.triangle(0.2, 0.65, 0.8, 0.65, 0.5, 0.3);
        break;
    case Shape::TriangleDown:
        c.triangle(0.2, 0.35, 0.8, 0.35, 0.5, 0.7);
        break;
    case Shape::SmallLeft:
        c.triangle(0.6, 0.3, 0.6, 0.7, 0.4, 0.5);
        break;
    case Shape::SmallRight:
        c.triangle(0.4, 0.3, 0.4, 0.7, 0.6, 0.5);
        break;
    case Shape::SmallDown:
        c.triangle(0.3, 0.4, 0.7, 0.4, 0.5, 0.6);
        break;
    case Shape::Menu:
        c.bar(0.2, 0.25, 0.8, 0.35);
        c.bar(0.2, 0.45, 0.8, 0.55);
        c.bar(0.2, 0.65, 0.8, 0.75);
        break;
    case Shape::Check: {
        cairo_set_line_width(cr, std::max(1.5, c.s * 0.14));
        cairo_move_to(cr, c.px(0.2), c.py(0.5));
        cairo_line_to(cr, c.px(0.42), c.py(0.72));
        cairo_line_to(cr, c.px(0.8), c.py(0.28));
        cairo_stroke(cr);
        return;
    }
    case Shape::Bullet:
        // Bullet is a small disc (radius 0.15 s); Record below is the same disc at twice that
        // size.
        cairo_arc(cr, c.px(0.5), c.py(0.5), c.s * 0.15, 0, 2 * std::numbers::pi);
        break;
    case Shape::Record:
        cairo_arc(cr, c.px(0.5), c.py(0.5), c.s * 0.3, 0, 2 * std::numbers::pi);
        break;
    case Shape::Previous:
        c.bar(0.15, 0.25, 0.25, 0.75);
        c.triangle(0.55, 0.25, 0.55, 0.75, 0.25, 0.5);
        c.triangle(0.85, 0.25, 0.85, 0.75, 0.55, 0.5);
        break;
    case Shape::Next:
        c.triangle(0.15, 0.25, 0.15, 0.75, 0.45, 0.5);
        c.triangle(0.45, 0.25, 0.45, 0.75, 0.75, 0.5);
        c.bar(0.75, 0.25, 0.85, 0.75);
        break;
    case Shape::SkipToStart:
        c.bar(0.25, 0.25, 0.35, 0.75);
        c.triangle(0.75, 0.25, 0.75, 0.75, 0.35, 0.5);
        break;
    case Shape::SkipToEnd:
        c.triangle(0.25, 0.25, 0.25, 0.75, 0.65, 0.5);
        c.bar(0.65, 0.25, 0.75, 0.75);
        break;
    case Shape::Pause:
        c.bar(0.25, 0.25, 0.42, 0.75);
        c.bar(0.58, 0.25, 0.75, 0.75);
        break;
    case Shape::Stop:
        c.bar(0.25, 0.25, 0.75, 0.75);
        break;
    }
    cairo_fill(cr);
}

}  // namespace

namespace symbols {

// Each glyph takes a square cell as wide as the font's cell height, at least 1, so a zero height
// still moves along.
int advance(const FontObject& font) {
    return std::max(1, font.cellHeight);
}

// Reads exactly count characters from text. Any font whose symbols are not Marlett uses the
// Webdings table.
void draw(cairo_t* cr, const FontObject& font, const char16_t* text, int count, double x, double y) {
    const int step = advance(font);
    for (int i = 0; i < count; ++i) {
        const Shape shape =
            font.symbols == FontObject::Symbols::Marlett ? marlettShape(text[i]) : webdingsShape(text[i]);
        // Clears any path left in the context, so only this glyph's parts are filled or stroked.
        cairo_new_path(cr);
        drawShape(Cell{cr, x + i * step, y, static_cast<double>(step)}, shape);
    }
}

}  // namespace symbols
