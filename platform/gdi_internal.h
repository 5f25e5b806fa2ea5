// Records behind the drawing handles (inside platform/).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/bitmaps.h"
#include "platform/device_context.h"

typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayout PangoLayout;
namespace text {
class WidthCache;
struct LayoutCache;
struct LayoutCacheDeleter {
    void operator()(LayoutCache* cache) const;
};
}

enum class GdiKind : std::uint8_t { Bitmap, Font, Brush, Icon };

struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    GdiKind kind;
    int selections = 0;        // DCs that hold it
    bool deletePending = false;
    bool stock = false;        // never deleted
};

// Pixels shared with the X server (XShm); the segment goes with the bitmap.
struct SharedPixels {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    // The request that last sent these pixels to a window; until the server
    // has handled it, the pixels must stay as they are (0: none outstanding).
    unsigned long pendingRead = 0;
    ~SharedPixels();
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(GdiKind::Bitmap) {}
    ~BitmapObject() override;

    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;     // 32 or 8
    int stride = 0;            // bytes per row, positive
    bool bottomUp = false;
    bool isDib = false;
    unsigned char* bits = nullptr;  // first row in memory
    std::unique_ptr<unsigned char[]> ownedBits;
    std::unique_ptr<SharedPixels> shared;
    std::array<std::uint32_t, 256> palette{};  // 0xFFRRGGBB
    cairo_surface_t* surface = nullptr;         // 32-bit only, top row first

    // Address of image row y (0 = top).
    unsigned char* row(int y) const { return bottomUp ? bits + static_cast<std::ptrdiff_t>(height - 1 - y) * stride : bits + static_cast<std::ptrdiff_t>(y) * stride; }
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(GdiKind::Font) {}
    ~FontObject() override;

    enum class Symbols : std::uint8_t { Plain, Marlett, Webdings };
    PangoFontDescription* description = nullptr;
    // Texts laid out with this font, kept for the next time they are drawn.
    std::unique_ptr<text::LayoutCache, text::LayoutCacheDeleter> layouts;
    std::shared_ptr<text::WidthCache> widths;  // plain-text widths, made on first measure
    Symbols symbols = Symbols::Plain;
    std::u16string face;
    int cellHeight = 0;  // tmHeight
    int ascent = 0;
    int descent = 0;
    int averageWidth = 0;
    int weight = 400;
    bool antialias = true;
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(GdiKind::Brush) {}
    COLORREF colour = 0;
};

struct IconObject : GdiObject {
    IconObject() : GdiObject(GdiKind::Icon) {}
    ~IconObject() override;
    cairo_surface_t* image = nullptr;  // premultiplied ARGB32
};

struct DeviceContext {
    enum class Kind : std::uint8_t { Memory, Window };
    Kind kind = Kind::Memory;
    HWND window = 0;
    bool wholeWindow = false;  // DCX_WINDOW: origin at the frame, not the client
    BitmapObject* bitmap = nullptr;
    struct FontObject* font = nullptr;
    COLORREF textColour = 0;
    COLORREF backgroundColour = 0xFFFFFF;
    int backgroundMode = OPAQUE;
    UINT textAlign = 0;
    int stretchMode = 1;
    int graphicsMode = 1;
    POINT viewport;
};

namespace gdi {

bool isLive(const GdiObject* object);
bool isLive(const DeviceContext* dc);
void track(GdiObject* object);
BitmapObject* asBitmap(HGDIOBJ object);
FontObject* asFont(HGDIOBJ object);
BitmapObject& stockBitmap();
FontObject& defaultFont();

// Where drawing lands: the device offset of logical (0, 0), and the surface.
// For window DCs the surface is the window's Xlib surface (made on demand).
cairo_surface_t* targetSurface(DeviceContext& dc);
POINT deviceOrigin(const DeviceContext& dc);
// A cairo context on the DC's target, translated to its origin; null when the
// DC cannot be drawn into (8-bit DIB, destroyed window).
cairo_t* beginDrawing(DeviceContext& dc);
void endDrawing(DeviceContext& dc, cairo_t* cr);

void setColour(cairo_t* cr, COLORREF colour);
// 0xFFRRGGBB for a COLORREF.
constexpr std::uint32_t opaquePixel(COLORREF c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The source pixels of a DC for a region as a surface usable with cairo:
// the bitmap's own surface (or an opaque view of it), or a converted copy for
// 8-bit and window sources. Also returns the device offset to apply to the
// source coordinates. Null when the source has no pixels.
cairo_surface_t* sourceSurface(DeviceContext& dc, bool opaque, int& offsetX, int& offsetY);

// Windows: an XImage-ready copy from a memory DC to the window.
bool putToWindow(DeviceContext& target, int x, int y, int width, int height, DeviceContext& source, int xSrc,
                 int ySrc);

// Waits, when needed, until the server has read the shared pixels of the
// bitmap's last copy to a window; call before changing its pixels.
void settleSharedPixels(BitmapObject& bitmap);

BitmapObject* createBitmap(int width, int height, int bitsPerPixel, bool bottomUp, bool shared);
void selectionReleased(GdiObject* object);

}  // namespace gdi

namespace text {

// Builds the font record for a face, height and weight (face mapping here).
void initialiseFont(FontObject& font, int height, int weight, bool italic, DWORD quality, const char16_t* face);

}  // namespace text

namespace symbols {

// Draws a symbol-font text at logical (x, y) (top-left of the first cell).
void draw(cairo_t* cr, const FontObject& font, const char16_t* text, int count, double x, double y);
int advance(const FontObject& font);

}  // namespace symbols
