/*
 * Copies pixels between device contexts and fills gradients, using Cairo for composition and Xlib
 * to move pixels to and from windows. Most copies go through composite. It asks sourceSurface for
 * a Cairo view of the source DC: a window read back with XGetImage, an 8-bit bitmap expanded
 * through its palette, or a 32-bit bitmap's own surface. It then paints that view through a
 * pattern matrix onto the target. BitBlt from a memory DC to a window first tries putToWindow,
 * which sends rows straight to the X window, through the shared segment for large areas; such a
 * send leaves a pending read, so code about to write those pixels calls settleSharedPixels first.
 */
#include "platform/blits.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/window_record.h"
#include "platform/x11_connection.h"

namespace {

// One GC is created lazily and reused for every put; graphics exposures are off so copies into a
// window produce no GraphicsExpose or NoExpose events.
GC copyContext() {
    static GC gc = nullptr;
    if (!gc) {
        XGCValues values{};
        values.graphics_exposures = False;
        gc = XCreateGC(x11::display(), x11::rootWindow(), GCGraphicsExposures, &values);
    }
    return gc;
}

// A second Cairo surface over the same memory, used here to read 32-bit pixels as RGB24 so their
// alpha is ignored; the caller destroys it.
cairo_surface_t* viewOf(BitmapObject& bitmap, cairo_format_t format) {
    const int stride = bitmap.bottomUp ? -bitmap.stride : bitmap.stride;
    return cairo_image_surface_create_for_data(bitmap.row(0), format, bitmap.width, bitmap.height, stride);
}

// Builds a fresh ARGB32 copy of an 8-bit bitmap by looking up each index in its 256-entry palette.
cairo_surface_t* expandPalette(const BitmapObject& bitmap) {
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
    unsigned char* data = cairo_image_surface_get_data(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    for (int y = 0; y < bitmap.height; ++y) {
        const unsigned char* in = bitmap.row(y);
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < bitmap.width; ++x) out[x] = bitmap.palette[in[x]];
    }
    cairo_surface_mark_dirty(copy);
    return copy;
}

// Reads the window's current contents from the X server into a new ARGB32 surface, giving null for
// an unknown or unmapped window or an X error. The window's Cairo drawable is flushed first so the
// read sees pending drawing.
cairo_surface_t* readWindow(DeviceContext& dc) {
    WindowRecord* window = windows::find(dc.window);
    if (!window || !window->viewable || !x11::display()) return nullptr;
    if (window->drawable) cairo_surface_flush(window->drawable);
    const int width = window->rect.right - window->rect.left;
    const int height = window->rect.bottom - window->rect.top;
    x11::ErrorTrap trap;
    XImage* image = XGetImage(x11::display(), window->xid, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (trap.failed() || !image) {
        if (image) XDestroyImage(image);
        return nullptr;
    }
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* data = cairo_image_surface_get_data(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // XGetPixel's value is taken as the colour part of the word, with alpha forced opaque.
        for (int x = 0; x < width; ++x) out[x] = 0xFF000000u | static_cast<std::uint32_t>(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    cairo_surface_mark_dirty(copy);
    return copy;
}

bool validSize(int width, int height) {
    return width > 0 && height > 0;
}

// Draws `source` (device offsets applied) scaled from the source rectangle onto
// the target rectangle with the given operator and alpha.
BOOL composite(HDC target, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int widthSrc,
               int heightSrc, bool opaque, cairo_operator_t op, double alpha) {
    if (!gdi::isLive(target) || !gdi::isLive(source)) return FALSE;
    // A zero target width or height counts as success with nothing drawn; any other non-positive
    // size fails.
    if (!validSize(width, height) || !validSize(widthSrc, heightSrc)) return width == 0 || height == 0 ? TRUE : FALSE;
    int offsetX = 0;
    int offsetY = 0;
    // sourceSurface returns a new reference or copy, which is destroyed on every path below.
    cairo_surface_t* pixels = gdi::sourceSurface(*source, opaque, offsetX, offsetY);
    if (!pixels) return FALSE;
    cairo_t* cr = gdi::beginDrawing(*target);
    if (!cr) {
        cairo_surface_destroy(pixels);
        return FALSE;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(pixels);
    cairo_matrix_t matrix;
    // Pattern space is the source device space; map target logical to it.
    cairo_matrix_init_translate(&matrix, xSrc + offsetX, ySrc + offsetY);
    cairo_matrix_scale(&matrix, static_cast<double>(widthSrc) / width, static_cast<double>(heightSrc) / height);
    cairo_matrix_translate(&matrix, -x, -y);
    cairo_pattern_set_matrix(pattern, &matrix);
    const bool scaled = widthSrc != width || heightSrc != height;
    // Smooth filtering applies only when scaling under HALFTONE; exact copies and other modes
    // sample the nearest pixel.
    cairo_pattern_set_filter(pattern, scaled && target->stretchMode == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pattern);
    cairo_set_operator(cr, op);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    // paint_with_alpha scales the whole source by AlphaBlend's constant alpha.
    if (alpha >= 1.0) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_pattern_destroy(pattern);
    gdi::endDrawing(*target, cr);
    cairo_surface_destroy(pixels);
    return TRUE;
}

}  // namespace

namespace {

// Areas up to this size are sent with the request rather than through the
// shared segment.
constexpr std::int64_t SmallPutBytes = 256 * 1024;

}  // namespace

namespace gdi {

void settleSharedPixels(BitmapObject& bitmap) {
    // There is nothing to wait for when the bitmap is not shared or no XShmPutImage is
    // outstanding.
    if (!bitmap.shared || bitmap.shared->pendingRead == 0) return;
    Display* display = x11::display();
    // If the server has not yet been seen to process the put request, XSync waits for it, so the
    // pixels are read before the caller changes them.
    if (display && LastKnownRequestProcessed(display) < bitmap.shared->pendingRead) XSync(display, False);
    bitmap.shared->pendingRead = 0;
}

// The offsets receive the source DC's device origin, which composite adds to xSrc and ySrc.
cairo_surface_t* sourceSurface(DeviceContext& dc, bool opaque, int& offsetX, int& offsetY) {
    const POINT origin = deviceOrigin(dc);
    offsetX = origin.x;
    offsetY = origin.y;
    // Window DCs are read back from the server; other DCs use their selected bitmap.
    if (dc.kind == DeviceContext::Kind::Window) return readWindow(dc);
    BitmapObject* bitmap = dc.bitmap;
    if (!bitmap) return nullptr;
    if (bitmap->bitsPerPixel == 8) return expandPalette(*bitmap);
    cairo_surface_flush(bitmap->surface);
    // When alpha should be ignored an RGB24 view is returned, otherwise the bitmap's own surface
    // with an extra reference, so the caller may destroy either.
    if (opaque) return viewOf(*bitmap, CAIRO_FORMAT_RGB24);
    return cairo_surface_reference(bitmap->surface);
}

bool putToWindow(DeviceContext& target, int x, int y, int width, int height, DeviceContext& source, int xSrc,
                 int ySrc) {
    // Returns false when it cannot handle the copy (no window record, no 32-bit source bitmap, or
    // no direct pixel layout), and BitBlt then falls back to composite. True means handled,
    // including when nothing needed sending.
    WindowRecord* window = windows::find(target.window);
    BitmapObject* bitmap = source.bitmap;
    if (!window || !bitmap || bitmap->bitsPerPixel != 32 || !x11::directPixelLayout()) return false;
    if (!window->viewable) return true;  // nothing shows; nothing to send

    const POINT to = deviceOrigin(target);
    const POINT from = deviceOrigin(source);
    // Source and destination points are moved into device coordinates before clipping.
    int sx = xSrc + from.x;
    int sy = ySrc + from.y;
    int dx = x + to.x;
    int dy = y + to.y;
    // Clip to the source bitmap.
    if (sx < 0) { width += sx; dx -= sx; sx = 0; }
    if (sy < 0) { height += sy; dy -= sy; sy = 0; }
    // The near edges were trimmed above, so sx -3 with width 10 becomes sx 0, width 7, and dx
    // moves 3 to the right; here the far edges are trimmed to the bitmap.
    width = std::min(width, bitmap->width - sx);
    height = std::min(height, bitmap->height - sy);
    if (width <= 0 || height <= 0) return true;

    Display* display = x11::display();
    if (!display) return false;
    cairo_surface_flush(bitmap->surface);
    if (window->drawable) cairo_surface_flush(window->drawable);
    // A small area goes through the connection: Xlib copies it at once, and
    // no completion event wakes the loop again (a visualiser frame every
    // 20 ms would otherwise cost a second wake-up each).
    const bool smallArea = static_cast<std::int64_t>(width) * height * 4 <= SmallPutBytes;
    // A 256x256 area is 262144 bytes, exactly SmallPutBytes, so it still goes through the
    // connection; only shared bitmaps can take the other route.
    if (bitmap->shared && !smallArea) {
        // The server reads the shared pixels later. Its completion event,
        // read by the event loop, usually arrives long before the bitmap is
        // drawn into again; settleSharedPixels waits only when it has not.
        bitmap->shared->pendingRead = NextRequest(display);
        XShmPutImage(display, window->xid, copyContext(), bitmap->shared->image, sx, sy, dx, dy,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), True);
        // XFlush sends the request without waiting for a reply.
        XFlush(display);
        return true;
    }
    // XCreateImage needs top-down rows, so a bottom-up bitmap is first copied into a temporary
    // buffer in image order, row(row) giving image row row.
    std::vector<unsigned char> flipped;
    unsigned char* data = bitmap->row(0);
    int stride = bitmap->stride;
    if (bitmap->bottomUp) {
        flipped.resize(static_cast<std::size_t>(bitmap->stride) * bitmap->height);
        for (int row = 0; row < bitmap->height; ++row) {
            std::memcpy(flipped.data() + static_cast<std::size_t>(row) * stride, bitmap->row(row), static_cast<std::size_t>(stride));
        }
        data = flipped.data();
    }
    // The image wraps the whole bitmap with its stride, and XPutImage sends only the clipped
    // rectangle from it.
    XImage* image = XCreateImage(display, x11::visual(), static_cast<unsigned>(x11::depth()), ZPixmap, 0,
                                 reinterpret_cast<char*>(data), static_cast<unsigned>(bitmap->width),
                                 static_cast<unsigned>(bitmap->height), 32, stride);
    if (!image) return false;
    XPutImage(display, window->xid, copyContext(), image, sx, sy, dx, dy, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    image->data = nullptr;  // the pixels are the bitmap's
    XDestroyImage(image);
    XFlush(display);
    return true;
}

}  // namespace gdi

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD) {
    if (!gdi::isLive(target) || !gdi::isLive(source)) return FALSE;
    // The direct put is tried only from a memory DC to a window DC. Any other pairing, or a put it
    // declines, is drawn by composite with SOURCE, which replaces target pixels including alpha;
    // the raster operation is ignored.
    if (target->kind == DeviceContext::Kind::Window && source->kind == DeviceContext::Kind::Memory &&
        gdi::putToWindow(*target, x, y, width, height, *source, xSrc, ySrc)) {
        return TRUE;
    }
    return composite(target, x, y, width, height, source, xSrc, ySrc, width, height, false, CAIRO_OPERATOR_SOURCE, 1.0);
}

// Stores the mode that composite consults when scaling, and returns the old mode, or 0 for a dead
// DC.
int SetStretchBltMode(HDC dc, int mode) {
    if (!gdi::isLive(dc)) return 0;
    const int previous = dc->stretchMode;
    dc->stretchMode = mode;
    return previous;
}

BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int widthSrc,
                int heightSrc, DWORD) {
    // Equal sizes take BitBlt's route, so an unscaled StretchBlt to a window can use the direct
    // put.
    if (width == widthSrc && height == heightSrc) return BitBlt(target, x, y, width, height, source, xSrc, ySrc, SRCCOPY);
    return composite(target, x, y, width, height, source, xSrc, ySrc, widthSrc, heightSrc, false,
                     CAIRO_OPERATOR_SOURCE, 1.0);
}

BOOL AlphaBlend(HDC target, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int widthSrc,
                int heightSrc, BLENDFUNCTION blend) {
    // Only source-over is supported; without AC_SRC_ALPHA the source is read through an RGB24
    // view, so its per-pixel alpha is ignored.
    if (blend.BlendOp != AC_SRC_OVER) return FALSE;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // A SourceConstantAlpha of 128 paints at 128/255, about 0.5.
    return composite(target, x, y, width, height, source, xSrc, ySrc, widthSrc, heightSrc, !perPixel,
                     CAIRO_OPERATOR_OVER, blend.SourceConstantAlpha / 255.0);
}

namespace {

// The pixels of a keyed copy: the kept ones opaque, the keyed ones fully
// transparent. Source columns are worked out once per call, and a palette
// bitmap is read through its own 256 entries instead of being expanded
// first: the seek bar copies its waveform this way on every repaint.
cairo_surface_t* keyedCopy(DeviceContext& source, int width, int height, int xSrc, int ySrc, int widthSrc,
                           int heightSrc, std::uint32_t key) {
    // Only a memory DC's 8-bit bitmap is read through its palette; every other source is fetched
    // with sourceSurface and compared word by word.
    BitmapObject* palettised =
        source.kind == DeviceContext::Kind::Memory && source.bitmap && source.bitmap->bitsPerPixel == 8
            ? source.bitmap
            : nullptr;
    int offsetX = 0;
    int offsetY = 0;
    cairo_surface_t* pixels = nullptr;
    int sourceWidth = 0;
    int sourceHeight = 0;
    if (palettised) {
        const POINT origin = gdi::deviceOrigin(source);
        offsetX = origin.x;
        offsetY = origin.y;
        sourceWidth = palettised->width;
        sourceHeight = palettised->height;
    } else {
        pixels = gdi::sourceSurface(source, false, offsetX, offsetY);
        if (!pixels) return nullptr;
        sourceWidth = cairo_image_surface_get_width(pixels);
        sourceHeight = cairo_image_surface_get_height(pixels);
    }
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int col = 0; col < width; ++col) {
        // Each target column maps to source column xSrc+offsetX+col*widthSrc/width, truncated and
        // worked in 64 bits; width 4 from widthSrc 8 picks columns 0, 2, 4 and 6 past the start.
        // Out-of-range columns are stored as -1 and become transparent.
        const int sx = xSrc + offsetX + static_cast<int>(static_cast<std::int64_t>(col) * widthSrc / width);
        columns[static_cast<std::size_t>(col)] = sx >= 0 && sx < sourceWidth ? sx : -1;
    }
    std::array<std::uint32_t, 256> entries{};
    if (palettised) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::uint32_t colour = palettised->palette[i];
            // The key is compared on the low 24 bits; matching entries become 0, fully
            // transparent, and the rest are made opaque, so each pixel costs one table read.
            entries[i] = (colour & 0xFFFFFF) == key ? 0 : colour | 0xFF000000u;
        }
    }

    cairo_surface_t* masked = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* maskedData = cairo_image_surface_get_data(masked);
    const int maskedStride = cairo_image_surface_get_stride(masked);
    const unsigned char* sourceData = pixels ? cairo_image_surface_get_data(pixels) : nullptr;
    const int sourceStride = pixels ? cairo_image_surface_get_stride(pixels) : 0;
    for (int row = 0; row < height; ++row) {
        const int sy = ySrc + offsetY + static_cast<int>(static_cast<std::int64_t>(row) * heightSrc / height);
        auto* out = reinterpret_cast<std::uint32_t*>(maskedData + static_cast<std::ptrdiff_t>(row) * maskedStride);
        // A source row outside the image gives a fully transparent target row.
        if (sy < 0 || sy >= sourceHeight) {
            std::fill(out, out + width, 0u);
            continue;
        }
        if (palettised) {
            const unsigned char* in = palettised->row(sy);
            for (int col = 0; col < width; ++col) {
                const int sx = columns[static_cast<std::size_t>(col)];
                out[col] = sx < 0 ? 0 : entries[in[sx]];
            }
        } else {
            const auto* in =
                reinterpret_cast<const std::uint32_t*>(sourceData + static_cast<std::ptrdiff_t>(sy) * sourceStride);
            for (int col = 0; col < width; ++col) {
                const int sx = columns[static_cast<std::size_t>(col)];
                const std::uint32_t value = sx < 0 ? 0 : in[sx];
                // Kept pixels are forced opaque, so their original alpha is dropped.
                out[col] = sx < 0 || (value & 0xFFFFFF) == key ? 0 : value | 0xFF000000u;
            }
        }
    }
    cairo_surface_mark_dirty(masked);
    // The source reference from sourceSurface is released; masked belongs to the caller.
    if (pixels) cairo_surface_destroy(pixels);
    return masked;
}

}  // namespace

BOOL TransparentBlt(HDC target, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int widthSrc,
                    int heightSrc, UINT colourKey) {
    if (!gdi::isLive(target) || !gdi::isLive(source)) return FALSE;
    // Unlike composite, a zero size here returns FALSE.
    if (!validSize(width, height) || !validSize(widthSrc, heightSrc)) return FALSE;
    // The key passes through gdi::opaquePixel and then keeps only its colour bits, so it can match
    // the 0xRRGGBB part of pixels.
    const std::uint32_t key = gdi::opaquePixel(colourKey) & 0xFFFFFF;
    cairo_surface_t* masked = keyedCopy(*source, width, height, xSrc, ySrc, widthSrc, heightSrc, key);
    if (!masked) return FALSE;

    cairo_t* cr = gdi::beginDrawing(*target);
    if (!cr) {
        cairo_surface_destroy(masked);
        return FALSE;
    }
    // The masked surface is already at target size, so it is placed at (x, y) without scaling.
    cairo_set_source_surface(cr, masked, x, y);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    gdi::endDrawing(*target, cr);
    cairo_surface_destroy(masked);
    return TRUE;
}

BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode) {
    // Only the two rectangle modes are handled; any other mode returns FALSE.
    if (!gdi::isLive(dc) || !vertices || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) {
        return FALSE;
    }
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    const bool horizontal = mode == GRADIENT_FILL_RECT_H;
    // A 32-bit memory bitmap takes the ramp straight into its pixels.
    BitmapObject* target = dc->kind == DeviceContext::Kind::Memory ? dc->bitmap : nullptr;
    const bool direct = target && target->bitsPerPixel == 32 && target->surface;
    cairo_t* cr = nullptr;
    if (direct) {
        // Direct writes need any pending shared read finished and Cairo's drawing flushed first;
        // the surface is marked dirty once after the loop.
        gdi::settleSharedPixels(*target);
        cairo_surface_flush(target->surface);
    } else {
        cr = gdi::beginDrawing(*dc);
        if (!cr) return FALSE;
    }
    for (ULONG i = 0; i < meshCount; ++i) {
        // Rectangles naming a vertex at or past vertexCount are skipped.
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) continue;
        const TRIVERTEX& a = vertices[rects[i].UpperLeft];
        const TRIVERTEX& b = vertices[rects[i].LowerRight];
        const int left = std::min(a.x, b.x);
        const int top = std::min(a.y, b.y);
        const int width = std::abs(b.x - a.x);
        const int height = std::abs(b.y - a.y);
        if (width <= 0 || height <= 0) continue;
        // The first vertex colour sits at the left (top) edge; each step adds
        // an equal share of the difference, as a 16-bit channel.
        const TRIVERTEX& first = (horizontal ? a.x <= b.x : a.y <= b.y) ? a : b;
        // Whichever order the two vertices come in, the ramp runs the same way.
        const TRIVERTEX& last = &first == &a ? b : a;
        const int steps = horizontal ? width : height;
        auto channel = [steps](COLOR16 from, COLOR16 to, int step) {
            // Channels are 16-bit and only the top byte is kept: from 0x0000 to 0xFF00 over 4
            // steps gives 0x00, 0x3F, 0x7F and 0xBF at steps 0 to 3, so the last vertex colour
            // itself is never reached.
            const long value = from + (static_cast<long>(to) - from) * step / steps;
            return static_cast<std::uint32_t>(value >> 8) & 0xFF;
        };
        const auto pixelAt = [&](int s) {
            return 0xFF000000u | (channel(first.Red, last.Red, s) << 16) | (channel(first.Green, last.Green, s) << 8) |
                   channel(first.Blue, last.Blue, s);
        };
        if (direct) {
            const POINT origin = gdi::deviceOrigin(*dc);
            // The rectangle is moved to device space and clipped to the bitmap; the step is
            // measured from the unclipped left or top edge so clipping does not shift the ramp.
            const int x0 = std::max(0, left + origin.x);
            const int x1 = std::min(target->width, left + origin.x + width);
            const int y0 = std::max(0, top + origin.y);
            const int y1 = std::min(target->height, top + origin.y + height);
            for (int y = y0; y < y1; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(target->row(y));
                if (horizontal) {
                    for (int x = x0; x < x1; ++x) row[x] = pixelAt(x - left - origin.x);
                } else {
                    // A vertical ramp has one colour per row, filled across it; the min keeps the
                    // range empty when the rectangle lies wholly off one side.
                    std::fill(row + std::min(x0, x1), row + x1, pixelAt(y - top - origin.y));
                }
            }
            continue;
        }
        // Elsewhere a ramp one pixel thick is built and repeated across the rectangle, with
        // nearest sampling so each step stays a flat colour.
        cairo_surface_t* ramp = cairo_image_surface_create(CAIRO_FORMAT_RGB24, horizontal ? steps : 1, horizontal ? 1 : steps);
        unsigned char* data = cairo_image_surface_get_data(ramp);
        const int stride = cairo_image_surface_get_stride(ramp);
        for (int s = 0; s < steps; ++s) {
            const std::uint32_t pixel = pixelAt(s);
            if (horizontal) {
                reinterpret_cast<std::uint32_t*>(data)[s] = pixel;
            } else {
                *reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(s) * stride) = pixel;
            }
        }
        cairo_surface_mark_dirty(ramp);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(ramp);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_matrix_t matrix;
        // Translating by the rectangle's corner puts ramp pixel 0 at its left or top edge.
        cairo_matrix_init_translate(&matrix, -left, -top);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_set_source(cr, pattern);
        // SOURCE replaces the target pixels, so the gradient is opaque whatever lay beneath it.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, left, top, width, height);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(ramp);
    }
    if (direct) {
        cairo_surface_mark_dirty(target->surface);
    } else {
        gdi::endDrawing(*dc, cr);
    }
    return TRUE;
}
