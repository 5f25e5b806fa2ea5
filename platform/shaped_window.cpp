/*
 * Keeps a list of override-redirect X windows whose visible area follows the picture last given to
 * them. createShapedWindow makes a hidden 1x1 window with empty bounding and input shapes and
 * records it. presentShapedWindow copies the DC's pixels, reuses or remakes a server pixmap of
 * that size, uploads the pixels, cuts the outline from the non-key pixels, makes the pixmap the
 * window background and moves, resizes and repaints the window. showShapedWindow maps or unmaps
 * it, and destroyShapedWindow frees the pixmap and window and drops the record. Each call finds
 * its record by comparing the handle with the stored X id.
 */
#include "platform/shaped_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/gdi_internal.h"
#include "platform/x11_connection.h"

namespace {

// width and height are the size of the current pixmap, so a present of the same size reuses it
// instead of making a new one.
struct ShapedRecord {
    Window xid = 0;
    Pixmap picture = 0;  // the window's background: the server repaints from it
    int width = 0;
    int height = 0;
    // Set by showShapedWindow; presentShapedWindow raises the window again only while this is
    // true.
    bool shown = false;
};

// GUI thread only; the display has one or two of these at most.
std::vector<ShapedRecord> records;

// Linear search is enough for so few records; the handle is the X window id itself, so a cast
// compares them.
ShapedRecord* find(HWND window) {
    for (ShapedRecord& r : records)
        if (r.xid == static_cast<Window>(window)) return &r;
    return nullptr;
}

// The id is zeroed even without a display, so the next present always makes a fresh pixmap.
void freePicture(Display* display, ShapedRecord& record) {
    if (record.picture && display) XFreePixmap(display, record.picture);
    record.picture = 0;
}

// Pixels of the server's 32-bit layout (0x00RRGGBB), one row after another.
bool putPixels(Display* display, Drawable target, const std::vector<std::uint32_t>& pixels, int width,
               int height) {
    // A GC with default values; XPutImage needs one, and it is freed before returning.
    GC gc = XCreateGC(display, target, 0, nullptr);
    if (!gc) return false;
    // When the server's layout matches the vector, the vector's memory is described as a ZPixmap
    // image and sent without a copy: LSB-first 32-bit pixels laid out as 0x00RRGGBB and rows of
    // exactly width*4 bytes with no padding.
    if (x11::directPixelLayout()) {
        XImage image{};
        image.width = width;
        image.height = height;
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels.data()));
        image.byte_order = LSBFirst;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = LSBFirst;
        image.bitmap_pad = 32;
        image.depth = x11::depth();
        image.bytes_per_line = width * 4;
        image.bits_per_pixel = 32;
        image.red_mask = 0xFF0000;
        image.green_mask = 0x00FF00;
        image.blue_mask = 0x0000FF;
        // XInitImage fills the image's function pointers; if it rejects the fields, nothing is
        // sent.
        if (XInitImage(&image)) XPutImage(display, target, gc, &image, 0, 0, 0, 0, width, height);
    } else {
        // Any other visual: let Xlib convert pixel by pixel (small pictures only).
        XImage* image =
            XCreateImage(display, x11::visual(), x11::depth(), ZPixmap, 0, nullptr, width, height, 32, 0);
        if (image) {
            // The buffer is sized from the bytes_per_line Xlib chose for this visual and is
            // zero-filled, so padding bytes hold no garbage.
            image->data =
                static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line), height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
                    XColor colour{};
                    // Multiplying by 257 spreads 8 bits over the 16 bits XColor expects: 0xFF
                    // becomes 0xFFFF and 0x80 becomes 0x8080.
                    colour.red = static_cast<unsigned short>(((p >> 16) & 0xFF) * 257);
                    colour.green = static_cast<unsigned short>(((p >> 8) & 0xFF) * 257);
                    colour.blue = static_cast<unsigned short>((p & 0xFF) * 257);
                    colour.flags = DoRed | DoGreen | DoBlue;
                    // XAllocColor puts the server's pixel value for the nearest available colour
                    // into colour.pixel, which XPutPixel then stores in the image's own format.
                    XAllocColor(display, DefaultColormap(display, x11::screenNumber()), &colour);
                    XPutPixel(image, x, y, colour.pixel);
                }
            XPutImage(display, target, gc, image, 0, 0, 0, 0, width, height);
            XDestroyImage(image);
        }
    }
    XFreeGC(display, gc);
    return true;
}

// The outline: one rectangle per run of non-key pixels in each row.
void applyOutline(Display* display, Window xid, const std::vector<std::uint32_t>& pixels, int width,
                  int height, std::uint32_t key) {
    // Example for a 6-pixel row y with key K: K A A K K B gives the rectangles (1, y, 2, 1) and
    // (5, y, 1, 1). Rows are scanned top to bottom and left to right, and each rectangle is one
    // pixel high, which satisfies the YXBanded ordering. A picture that is all key colour gives no
    // rectangles and so no visible area.
    std::vector<XRectangle> runs;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        int x = 0;
        while (x < width) {
            while (x < width && (row[x] & 0xFFFFFF) == key) ++x;
            const int start = x;
            while (x < width && (row[x] & 0xFFFFFF) != key) ++x;
            // Skips the empty run that trailing key pixels leave at the end of a row.
            if (x > start)
                runs.push_back({static_cast<short>(start), static_cast<short>(y),
                                static_cast<unsigned short>(x - start), 1});
        }
    }
    // ShapeSet replaces the previous outline. Only the bounding shape changes here; the empty
    // input shape set at creation stays.
    XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, runs.data(), static_cast<int>(runs.size()),
                            ShapeSet, YXBanded);
}

}  // namespace

// Returns 0 without a display or when the server lacks the shape extension.
HWND createShapedWindow(const char16_t* title) {
    Display* display = x11::display();
    if (!display) return 0;
    int eventBase = 0;
    int errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase)) return 0;
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from framing, placing or focusing it. No
    // background until a picture exists, and no events are selected.
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask = 0;
    const Window xid =
        XCreateWindow(display, x11::rootWindow(), 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    if (!xid) return 0;
    // A null title gives an empty name.
    const std::string name = utf16ToUtf8(title ? std::u16string_view(title) : std::u16string_view());
    x11::setWindowName(xid, name);
    XClassHint hint{const_cast<char*>("quelmor"), const_cast<char*>("Quelmor")};
    XSetClassHint(display, xid, &hint);
    // Marks the window as a notification for tools that read the window type.
    const Atom type = x11::atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
    XChangeProperty(display, xid, x11::atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // Nothing is drawn yet: no outline, and clicks pass through for good.
    XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    // An empty input shape lets every click go to the window below. No later call changes it.
    XShapeCombineRectangles(display, xid, ShapeInput, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    // The record starts at 1x1 to match the window just created, with no pixmap, so the first
    // present makes one.
    records.push_back({xid, 0, 1, 1, false});
    // Flushed here because these requests would otherwise wait in Xlib's buffer.
    XFlush(display);
    return static_cast<HWND>(xid);
}

// An unknown handle is ignored. Without a display, the record is still dropped but no X request is
// sent.
void destroyShapedWindow(HWND window) {
    ShapedRecord* record = find(window);
    if (!record) return;
    if (Display* display = x11::display()) {
        freePicture(display, *record);
        XDestroyWindow(display, record->xid);
        XFlush(display);
    }
    // Erased by id rather than through the record pointer, which points into the vector being
    // changed.
    std::erase_if(records, [window](const ShapedRecord& r) { return r.xid == static_cast<Window>(window); });
}

// Key example: RGB(255, 0, 128) is the COLORREF 0x008000FF, which becomes the pixel 0x00FF0080 and
// is then compared with each pixel's low 24 bits.
bool presentShapedWindow(HWND window, HDC picture, int x, int y, int width, int height, COLORREF key) {
    ShapedRecord* record = find(window);
    Display* display = x11::display();
    // Rejects an unknown window, a missing display, a dead DC and any empty or negative size.
    if (!record || !display || !gdi::isLive(picture) || width <= 0 || height <= 0) return false;
    const BitmapObject* bitmap = picture->bitmap;
    // The bitmap may be larger than the picture; only its top-left width x height part is used,
    // and only a 32-bit bitmap is accepted.
    if (!bitmap || bitmap->bitsPerPixel != 32 || bitmap->width < width || bitmap->height < height)
        return false;
    // Copied row by row through bitmap->row() because the bitmap's rows can be longer than width,
    // so the result is packed at width pixels per row.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row)
        std::memcpy(pixels.data() + static_cast<std::size_t>(row) * width, bitmap->row(row),
                    static_cast<std::size_t>(width) * 4);
    // The pixmap is made on the window's screen at the server depth and replaced only when the
    // size changes.
    if (!record->picture || record->width != width || record->height != height) {
        freePicture(display, *record);
        record->picture = XCreatePixmap(display, record->xid, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), static_cast<unsigned>(x11::depth()));
        record->width = width;
        record->height = height;
    }
    // Without a pixmap, the window keeps its last picture and the call fails.
    if (!record->picture) return false;
    // The upload and the outline both read the same copied pixels, so the shape matches what is
    // shown.
    putPixels(display, record->picture, pixels, width, height);
    // COLORREF is 0x00BBGGRR; the pixels are 0x00RRGGBB.
    const std::uint32_t keyPixel = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
    applyOutline(display, record->xid, pixels, width, height, keyPixel);
    // With the pixmap as background, the server repaints exposed parts on its own; XClearWindow
    // repaints the whole window now with the new picture.
    XSetWindowBackgroundPixmap(display, record->xid, record->picture);
    XMoveResizeWindow(display, record->xid, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XClearWindow(display, record->xid);
    // Windows the window manager raised meanwhile go below again.
    if (record->shown) XRaiseWindow(display, record->xid);
    XFlush(display);
    return true;
}

// Showing always maps and raises, even when already shown; hiding unmaps only a shown window.
// shown takes the request either way.
bool showShapedWindow(HWND window, bool show) {
    ShapedRecord* record = find(window);
    Display* display = x11::display();
    if (!record || !display) return false;
    if (show) {
        XMapRaised(display, record->xid);
    } else if (record->shown) {
        XUnmapWindow(display, record->xid);
    }
    record->shown = show;
    XFlush(display);
    return true;
}

// An unknown handle counts as hidden.
bool isShapedWindowShown(HWND window) {
    const ShapedRecord* record = find(window);
    return record && record->shown;
}
