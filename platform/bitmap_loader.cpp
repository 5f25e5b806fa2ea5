/*
 * Turns PNG data into bitmap and icon objects. PNG bytes come from an embedded resource (read
 * through a ReadCursor) or from a file. Cairo decodes them, and toDibSection copies the result
 * into a new 32-bit DIB made by gdi::createBitmap. LoadImageW hands that bitmap back with its
 * alpha made straight. LoadIconW and createIconFromBitmap instead copy premultiplied pixels into
 * an IconObject's own ARGB32 surface, which DrawIconEx paints scaled and DestroyIcon releases.
 */
#include "platform/bitmap_loader.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "platform/bitmaps.h"
#include "platform/gdi_internal.h"
#include "platform/code_page.h"
#include "platform/program_directory.h"
#include "resources/embedded_resources.h"

namespace {

// Position within an in-memory PNG for Cairo's stream reader; offset only grows and never passes
// size.
struct ReadCursor {
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
};

// Cairo read callback that hands out the next length bytes, or fails when fewer remain, so a
// truncated PNG ends in a read error. Subtracting offset from size cannot wrap while offset stays
// at most size.
cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (cursor->size - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, cursor->data + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// Copies a decoded PNG into a 32-bit top-down DIB section (premultiplied).
BitmapObject* toDibSection(cairo_surface_t* png) {
    // A failed decode still returns a surface, in an error state; it is destroyed here so that
    // this function releases the PNG surface on every path.
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    const int width = cairo_image_surface_get_width(png);
    const int height = cairo_image_surface_get_height(png);
    // RGB24 leaves the top byte undefined, so such images are forced opaque below; ARGB32 pixels
    // from Cairo are already premultiplied and are copied as they are.
    const bool opaque = cairo_image_surface_get_format(png) == CAIRO_FORMAT_RGB24;
    BitmapObject* bitmap = gdi::createBitmap(width, height, 32, false, false);
    if (bitmap) {
        bitmap->isDib = true;
        // Flushing before reading Cairo's raw bytes, and marking the target dirty afterwards,
        // keeps each surface's cached state in step with memory.
        cairo_surface_flush(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        for (int y = 0; y < height; ++y) {
            // Cairo's stride may exceed width*4, so each row is addressed on its own; the bitmap
            // is top-down, so row(y) is image row y.
            const auto* in = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            auto* out = reinterpret_cast<std::uint32_t*>(bitmap->row(y));
            for (int x = 0; x < width; ++x) out[x] = opaque ? (in[x] | 0xFF000000u) : in[x];
        }
        cairo_surface_mark_dirty(bitmap->surface);
    }
    cairo_surface_destroy(png);
    return bitmap;
}

// Straight alpha, as a bitmap resource carries it before the program
// premultiplies it.
void unpremultiply(BitmapObject& bitmap) {
    // Divides each colour channel by alpha with rounding: for alpha 128 and a stored channel of
    // 64, (64*255+64)/128 = 128. Opaque pixels are left as they are, fully transparent ones become
    // 0, and the min clamps channels that rounding pushed above alpha.
    for (int y = 0; y < bitmap.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap.row(y));
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            if (a == 255) continue;
            if (a == 0) {
                row[x] = 0;
                continue;
            }
            auto channel = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
            row[x] = (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) | channel(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(bitmap.surface);
}

// Embedded data is tried first; the file path is built only when no embedded resource matches, and
// both routes give null if the PNG cannot be decoded.
BitmapObject* loadResource(unsigned id) {
    if (const EmbeddedResource* embedded = findBitmapResource(static_cast<int>(id))) {
        return static_cast<BitmapObject*>(loadPremultipliedPng(embedded->data, static_cast<std::size_t>(embedded->size)));
    }
    const std::string path = utf16ToPath(programDirectory()) + "resources/" + std::to_string(id) + ".png";
    return static_cast<BitmapObject*>(loadPremultipliedPng(path));
}

// The built-in window icon: a rounded square with a note, drawn once.
cairo_surface_t* drawBuiltInIcon() {
    // The four arcs of radius 3, centred at 4 and 12 on each axis, join into a rounded square
    // spanning 1 to 15; the white disc and the two bars then form the note.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(image);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 12, 4, 3, -std::numbers::pi / 2, 0);
    cairo_arc(cr, 12, 12, 3, 0, std::numbers::pi / 2);
    cairo_arc(cr, 4, 12, 3, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, 4, 4, 3, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.16, 0.45, 0.78);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, 6.5, 11, 2, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_rectangle(cr, 7.5, 3.5, 1.5, 7.5);
    cairo_rectangle(cr, 7.5, 3.5, 4, 1.5);
    cairo_fill(cr);
    cairo_destroy(cr);
    return image;
}

}  // namespace

IconObject::~IconObject() {
    if (image) cairo_surface_destroy(image);
}

HBITMAP loadPremultipliedPng(const std::string& path) {
    return toDibSection(cairo_image_surface_create_from_png(path.c_str()));
}

HBITMAP loadPremultipliedPng(const void* data, std::size_t size) {
    // Null or empty data is rejected before Cairo is involved.
    if (!data || size == 0) return nullptr;
    ReadCursor cursor{static_cast<const unsigned char*>(data), size, 0};
    // The cursor can live on this stack frame because Cairo reads the whole stream before
    // create_from_png_stream returns.
    return toDibSection(cairo_image_surface_create_from_png_stream(readChunk, &cursor));
}

HANDLE LoadImageW(HINSTANCE, const char16_t* name, UINT type, int, int, UINT) {
    // Only integer resource ids for bitmaps are handled; string names and other image types give
    // null, and the size and flag arguments are ignored.
    if (type != IMAGE_BITMAP || !IS_INTRESOURCE(name)) return nullptr;
    // The id is carried in the pointer's value, as MAKEINTRESOURCEW packs it.
    BitmapObject* bitmap = loadResource(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name)));
    if (bitmap) unpremultiply(*bitmap);
    return static_cast<GdiObject*>(bitmap);
}

HICON LoadIconW(HINSTANCE, const char16_t* name) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    const auto id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
    // The two stock ids are compared as pointers before any lookup, so they never reach
    // findIconResource.
    if (name == IDI_WINLOGO || name == IDI_APPLICATION) {
        auto* icon = new IconObject();
        icon->image = drawBuiltInIcon();
        gdi::track(icon);
        return icon;
    }
    // A 16-pixel icon variant is preferred; without one, the id is looked up as a bitmap resource
    // or file through loadResource.
    const EmbeddedResource* embedded = findIconResource(static_cast<int>(id), 16);
    BitmapObject* bitmap =
        embedded ? static_cast<BitmapObject*>(loadPremultipliedPng(embedded->data, static_cast<std::size_t>(embedded->size)))
                 : loadResource(id);
    if (!bitmap) return nullptr;
    // The icon copies the pixels, so the temporary bitmap can be deleted at once.
    HICON icon = createIconFromBitmap(bitmap);
    DeleteObject(bitmap);
    return icon;
}

HICON createIconFromBitmap(HBITMAP handle) {
    BitmapObject* bitmap = gdi::asBitmap(handle);
    // Only 32-bit bitmaps have a Cairo surface to copy from (attachSurface skips other depths), so
    // 8-bit ones are refused.
    if (!bitmap || bitmap->bitsPerPixel != 32) return nullptr;
    auto* icon = new IconObject();
    icon->image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap->width, bitmap->height);
    cairo_t* cr = cairo_create(icon->image);
    // SOURCE replaces rather than blends, so transparent pixels stay transparent in the new
    // surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, bitmap->surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    gdi::track(icon);
    return icon;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH, UINT) {
    // The handle must be live and of icon kind before it is cast to IconObject.
    if (!gdi::isLive(handle) || handle->kind != GdiKind::Icon) return FALSE;
    auto* icon = static_cast<IconObject*>(handle);
    cairo_t* cr = gdi::isLive(dc) ? gdi::beginDrawing(*dc) : nullptr;
    if (!cr) return FALSE;
    const int iconWidth = cairo_image_surface_get_width(icon->image);
    const int iconHeight = cairo_image_surface_get_height(icon->image);
    // A zero or negative size means the icon's own size, which gives a scale of 1.
    if (width <= 0) width = iconWidth;
    if (height <= 0) height = iconHeight;
    cairo_translate(cr, x, y);
    // Scaling after translating keeps (x, y) as the top-left corner; a 16x16 icon drawn at 32x32
    // gets a factor of 2 on each axis.
    cairo_scale(cr, static_cast<double>(width) / iconWidth, static_cast<double>(height) / iconHeight);
    cairo_set_source_surface(cr, icon->image, 0, 0);
    cairo_paint(cr);
    gdi::endDrawing(*dc, cr);
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    // The same kind check as DrawIconEx, so a bitmap handle passed here is not deleted.
    if (!gdi::isLive(icon) || icon->kind != GdiKind::Icon) return FALSE;
    return DeleteObject(icon);
}
