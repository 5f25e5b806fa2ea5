// The window icon as the desktop reads it: _NET_WM_ICON holds each size as
// width, height and non-premultiplied ARGB pixels, one CARDINAL per pixel.
#include <X11/Xatom.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/window_record.h"
#include "platform/x11_connection.h"

namespace {

// Appends width, height and then width times height pixels; a missing or non-ARGB32 image appends
// nothing, so the property only holds complete entries. A 16x16 icon adds 258 values.
void appendIcon(std::vector<long>& data, const IconObject* icon) {
    if (!icon || !icon->image || cairo_image_surface_get_format(icon->image) != CAIRO_FORMAT_ARGB32) return;
    // Flushing makes pending cairo drawing visible in the pixel data before it is read.
    cairo_surface_flush(icon->image);
    const int width = cairo_image_surface_get_width(icon->image);
    const int height = cairo_image_surface_get_height(icon->image);
    const int stride = cairo_image_surface_get_stride(icon->image);
    const unsigned char* pixels = cairo_image_surface_get_data(icon->image);
    if (!pixels || width <= 0 || height <= 0) return;
    data.push_back(width);
    data.push_back(height);
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            std::uint32_t out = 0;
            // Fully opaque pixels are the same premultiplied or not; alpha 0 stays all zero.
            if (a == 255) {
                out = p;
            } else if (a > 0) {
                // Cairo keeps colours multiplied by alpha; the property wants them plain.
                auto plain = [a](std::uint32_t c) {
                    // Rounded division: alpha 128 and stored colour 64 give (16320 + 64) / 128 =
                    // 128; the min keeps results at most 255.
                    return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
                };
                out = (a << 24) | (plain((p >> 16) & 0xFF) << 16) | (plain((p >> 8) & 0xFF) << 8) |
                      plain(p & 0xFF);
            }
            // Format 32 properties are passed to Xlib as longs, one per pixel.
            data.push_back(static_cast<long>(out));
        }
    }
}

}  // namespace

namespace windows {

HICON setIcon(WindowRecord& window, WPARAM which, HICON icon) {
    // ICON_SMALL goes to slot 0 and any other value to slot 1.
    const int slot = which == ICON_SMALL ? 0 : 1;
    HICON previous = window.icons[slot];
    window.icons[slot] = icon;
    std::vector<long> data;
    // Both slots are published, small first; a handle that is no longer a live icon is skipped.
    for (HICON set : window.icons) {
        if (set && gdi::isLive(set) && set->kind == GdiKind::Icon)
            appendIcon(data, static_cast<IconObject*>(set));
    }
    Display* display = x11::display();
    // Without a display the handle is still kept and the previous one returned.
    if (!display) return previous;
    if (data.empty()) {
        // No usable icon deletes the property so the desktop stops showing an old one.
        XDeleteProperty(display, window.xid, x11::atom("_NET_WM_ICON"));
    } else {
        XChangeProperty(display, window.xid, x11::atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    }
    return previous;
}

}  // namespace windows
