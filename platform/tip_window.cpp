/*
 * Shows at most one tray tip window at a time, kept in the global tip. show measures the text with
 * Pango and places the window near the point. It then creates an override-redirect window typed as
 * a tooltip, and handleEvent paints it on exposure. Each step compares the stored display with the
 * current connection, so a window from an older connection is never touched.
 */
#include "platform/tip_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/x11_connection.h"

namespace {

constexpr int Padding = 4;
constexpr int PointerClearance = 20;  // below the pointer's hot spot
constexpr const char* TipFont = "DejaVu Sans 9";

struct Tip {
    Display* display = nullptr;
    Window xid = 0;
    std::string text;
    int width = 0;
    int height = 0;
};

// GUI thread only.
Tip tip;

// The caller owns the returned layout and must unref it.
PangoLayout* layoutFor(cairo_t* cr, const std::string& text) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(TipFont);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}

// The 1x1 image surface only supplies a cairo context for measuring. Padding is added on both
// sides, so text of 50x14 gives a 58x22 window.
void measure(const std::string& text, int& width, int& height) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    PangoLayout* layout = layoutFor(cr, text);
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    width += 2 * Padding;
    height += 2 * Padding;
}

void paint() {
    if (!tip.xid || tip.display != x11::display()) return;
    cairo_surface_t* target = cairo_xlib_surface_create(tip.display, tip.xid, x11::visual(), tip.width, tip.height);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 1.0, 1.0, 0.88);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    // The half-pixel offsets put the 1-pixel border on pixel centres, just inside the window's
    // edge.
    cairo_rectangle(cr, 0.5, 0.5, tip.width - 1, tip.height - 1);
    cairo_stroke(cr);
    PangoLayout* layout = layoutFor(cr, tip.text);
    cairo_move_to(cr, Padding, Padding);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    // Flushing before destroying the surface makes the drawing reach the server.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
}

}  // namespace

namespace tipWindow {

void show(const std::string& text, int x, int y) {
    hide();
    Display* display = x11::display();
    if (!display || text.empty()) return;
    tip.display = display;
    tip.text = text;
    measure(text, tip.width, tip.height);
    const int screenWidth = x11::screenWidth();
    const int screenHeight = x11::screenHeight();
    // Centred on x and clamped to the screen; for example, a 200-wide tip at x 950 on a 1000-wide
    // screen lands at 800.
    int left = std::clamp(x - tip.width / 2, 0, std::max(0, screenWidth - tip.width));
    int top = y + PointerClearance;
    // When the tip would pass the bottom edge, it goes above the point instead.
    if (top + tip.height > screenHeight) top = y - PointerClearance / 2 - tip.height;
    top = std::max(top, 0);
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from framing or moving the tip. No background
    // pixmap keeps the server from clearing it before the Expose paint.
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask;
    tip.xid = XCreateWindow(display, x11::rootWindow(), left, top, static_cast<unsigned>(tip.width),
                            static_cast<unsigned>(tip.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    if (!tip.xid) return;
    x11::setWindowName(tip.xid, text);
    XClassHint hint{const_cast<char*>("quelmor"), const_cast<char*>("Quelmor")};
    XSetClassHint(display, tip.xid, &hint);
    const Atom type = x11::atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
    XChangeProperty(display, tip.xid, x11::atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    XMapRaised(display, tip.xid);
    XFlush(display);
}

void hide() {
    if (tip.xid && tip.display == x11::display() && x11::display()) {
        XDestroyWindow(tip.display, tip.xid);
        XFlush(tip.display);
    }
    // The state is reset even when the window belonged to another connection and was not
    // destroyed.
    tip = Tip{};
}

Window shown() {
    return tip.display == x11::display() ? tip.xid : 0;
}

bool handleEvent(const XEvent& event) {
    if (!tip.xid || event.xany.window != tip.xid) return false;
    // Painting only on the last Expose of a series draws the whole tip once.
    if (event.type == Expose && event.xexpose.count == 0) paint();
    return true;
}

}  // namespace tipWindow
