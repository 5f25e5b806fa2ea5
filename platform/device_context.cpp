/*
 * Emulates GDI device contexts, brushes, bitmaps and fonts on cairo and X11, on the GUI thread.
 * Every created object and DC is registered in a live set, and each entry point checks a handle
 * against that set first. An object counts how many DCs hold it selected. DeleteObject on a
 * selected object only marks it; the last deselect destroys it. Drawing opens a cairo context on
 * the DC's bitmap or window surface, shifted by the viewport and the window border, and closes and
 * flushes it afterwards. BeginPaint and EndPaint wrap GetDC and ReleaseDC for painting.
 */
#include "platform/device_context.h"

#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <unordered_set>

#include "platform/gdi_internal.h"
#include "platform/message_queue.h"
#include "platform/window_record.h"
#include "platform/window_system.h"
#include "platform/x11_connection.h"

namespace {

// GUI thread only: handles are checked against these before use, so a stale
// handle is refused instead of touching freed memory.
std::unordered_set<const GdiObject*> liveObjects;
std::unordered_set<const DeviceContext*> liveContexts;

// Removed from the live set before deletion, so any copy of the handle is refused from then on.
void destroyObject(GdiObject* object) {
    liveObjects.erase(object);
    delete object;
}

// Called after a DC stops holding the object. An object whose deletion was pending is destroyed
// once no DC holds it.
void deselect(GdiObject* object) {
    if (!object) return;
    --object->selections;
    gdi::selectionReleased(object);
}

DeviceContext* checked(HDC dc) {
    return gdi::isLive(dc) ? dc : nullptr;
}

}  // namespace

namespace gdi {

bool isLive(const GdiObject* object) {
    return object && liveObjects.count(object) != 0;
}

bool isLive(const DeviceContext* dc) {
    return dc && liveContexts.count(dc) != 0;
}

void track(GdiObject* object) {
    liveObjects.insert(object);
}

BitmapObject* asBitmap(HGDIOBJ object) {
    return isLive(object) && object->kind == GdiKind::Bitmap ? static_cast<BitmapObject*>(object) : nullptr;
}

FontObject* asFont(HGDIOBJ object) {
    return isLive(object) && object->kind == GdiKind::Font ? static_cast<FontObject*>(object) : nullptr;
}

// A 1x1 32-bit bitmap made once and marked stock, so DeleteObject refuses it. New memory DCs start
// with it selected.
BitmapObject& stockBitmap() {
    static BitmapObject* stock = [] {
        BitmapObject* bitmap = createBitmap(1, 1, 32, false, false);
        bitmap->stock = true;
        return bitmap;
    }();
    return *stock;
}

FontObject* defaultFontObject = nullptr;

// Made on first use and marked stock, so it outlives every DC it is given to.
FontObject& defaultFont() {
    if (!defaultFontObject) {
        defaultFontObject = new FontObject();
        text::initialiseFont(*defaultFontObject, 13, 400, false, 4, u"Tahoma");
        defaultFontObject->stock = true;
        track(defaultFontObject);
    }
    return *defaultFontObject;
}


void selectionReleased(GdiObject* object) {
    if (object->selections <= 0 && object->deletePending && !object->stock) destroyObject(object);
}

// A memory DC draws only into a selected 32-bit bitmap. A window DC creates its xlib surface,
// sized to the window's rectangle, the first time one is needed, and keeps it in the window
// record.
cairo_surface_t* targetSurface(DeviceContext& dc) {
    if (dc.kind == DeviceContext::Kind::Memory) {
        if (!dc.bitmap || dc.bitmap->bitsPerPixel != 32) return nullptr;
        settleSharedPixels(*dc.bitmap);
        return dc.bitmap->surface;
    }
    WindowRecord* window = windows::find(dc.window);
    if (!window || !x11::display()) return nullptr;
    if (!window->drawable) {
        window->drawable = cairo_xlib_surface_create(x11::display(), window->xid, x11::visual(),
                                                     window->rect.right - window->rect.left,
                                                     window->rect.bottom - window->rect.top);
    }
    return window->drawable;
}

// A client-area DC of a window is shifted by the border width, and a DCX_WINDOW DC is not. For
// example, viewport (10,5) with border 2 gives (12,7).
POINT deviceOrigin(const DeviceContext& dc) {
    POINT origin = dc.viewport;
    if (dc.kind == DeviceContext::Kind::Window && !dc.wholeWindow) {
        if (const WindowRecord* window = windows::find(dc.window)) {
            const int b = windows::border(*window);
            origin.x += b;
            origin.y += b;
        }
    }
    return origin;
}

// Each drawing call gets its own context translated to the device origin, with antialiasing off,
// so shapes at whole coordinates cover whole pixels.
cairo_t* beginDrawing(DeviceContext& dc) {
    cairo_surface_t* surface = targetSurface(dc);
    if (!surface) return nullptr;
    cairo_t* cr = cairo_create(surface);
    const POINT origin = deviceOrigin(dc);
    cairo_translate(cr, origin.x, origin.y);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

void endDrawing(DeviceContext&, cairo_t* cr) {
    if (!cr) return;
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_destroy(cr);
    // Pending X requests of a window surface go out now; image surfaces are
    // read directly afterwards.
    cairo_surface_flush(surface);
}

// Each 0-255 channel becomes cairo's 0-1 range; for example, 255 gives 1.0.
void setColour(cairo_t* cr, COLORREF colour) {
    cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

}  // namespace gdi

HDC GetDC(HWND hwnd) {
    return GetDCEx(hwnd, nullptr, 0);
}

// The region is ignored. Fails when the handle is not a known window.
HDC GetDCEx(HWND hwnd, HRGN, DWORD flags) {
    if (!windows::find(hwnd)) return nullptr;
    auto* dc = new DeviceContext();
    dc->kind = DeviceContext::Kind::Window;
    dc->window = hwnd;
    dc->wholeWindow = (flags & DCX_WINDOW) != 0;
    dc->font = &gdi::defaultFont();
    liveContexts.insert(dc);
    return dc;
}

int ReleaseDC(HWND, HDC dc) {
    if (!checked(dc) || dc->kind != DeviceContext::Kind::Window) return 0;
    deselect(dc->font);
    liveContexts.erase(dc);
    delete dc;
    return 1;
}

HDC CreateCompatibleDC(HDC) {
    auto* dc = new DeviceContext();
    dc->bitmap = &gdi::stockBitmap();
    dc->font = &gdi::defaultFont();
    liveContexts.insert(dc);
    return dc;
}

BOOL DeleteDC(HDC dc) {
    if (!checked(dc)) return FALSE;
    if (dc->kind == DeviceContext::Kind::Memory) deselect(dc->bitmap);
    deselect(dc->font);
    liveContexts.erase(dc);
    delete dc;
    return TRUE;
}

// Objects awaiting deletion and unknown handles are refused. The new object is counted before the
// old one is released. The returned previous handle may already have been destroyed if its
// deletion was pending; later calls then refuse it.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!checked(dc) || !gdi::isLive(object) || object->deletePending) return nullptr;
    if (object->kind == GdiKind::Bitmap) {
        if (dc->kind != DeviceContext::Kind::Memory) return nullptr;
        auto* bitmap = static_cast<BitmapObject*>(object);
        BitmapObject* previous = dc->bitmap;
        if (previous == bitmap) return previous;
        // A bitmap lives in one DC at a time, as with GDI.
        if (bitmap->selections > 0 && !bitmap->stock) return nullptr;
        ++bitmap->selections;
        dc->bitmap = bitmap;
        deselect(previous);
        return previous;
    }
    if (object->kind == GdiKind::Font) {
        auto* font = static_cast<FontObject*>(object);
        FontObject* previous = dc->font;
        if (previous == font) return previous;
        ++font->selections;
        dc->font = font;
        deselect(previous);
        return previous;
    }
    return nullptr;
}

// Stock objects are never deleted. A selected object is only marked, and the call still reports
// success.
BOOL DeleteObject(HGDIOBJ object) {
    if (!gdi::isLive(object) || object->stock) return FALSE;
    if (object->selections > 0) {
        object->deletePending = true;
        return TRUE;
    }
    destroyObject(object);
    return TRUE;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
    if (!checked(dc)) return FALSE;
    if (previous) *previous = dc->viewport;
    dc->viewport = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
    if (!checked(dc) || !origin) return FALSE;
    *origin = dc->viewport;
    return TRUE;
}

// Only TRANSPARENT and OPAQUE are accepted; any other mode leaves the DC unchanged and returns 0.
int SetBkMode(HDC dc, int mode) {
    if (!checked(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    if (!checked(dc)) return CLR_INVALID;
    const COLORREF previous = dc->backgroundColour;
    dc->backgroundColour = colour;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    if (!checked(dc)) return CLR_INVALID;
    const COLORREF previous = dc->textColour;
    dc->textColour = colour;
    return previous;
}

int SetGraphicsMode(HDC dc, int mode) {
    if (!checked(dc)) return 0;
    const int previous = dc->graphicsMode;
    dc->graphicsMode = mode;
    return previous;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto* brush = new BrushObject();
    brush->colour = colour;
    gdi::track(brush);
    return brush;
}

// An empty or inverted rectangle counts as success without drawing. The SOURCE operator replaces
// the pixels instead of blending them.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!checked(dc) || !rect || !gdi::isLive(brush) || brush->kind != GdiKind::Brush) return 0;
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    cairo_t* cr = gdi::beginDrawing(*dc);
    if (!cr) return 0;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    gdi::setColour(cr, static_cast<BrushObject*>(brush)->colour);
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_fill(cr);
    gdi::endDrawing(*dc, cr);
    return 1;
}

// The device origin is applied by hand here, since no cairo context is involved. A memory bitmap
// is flushed first so that earlier cairo drawing is in its bits. An 8-bit bitmap is read through
// its palette. For example, the pixel 0x00FF8040 gives RGB(255,128,64).
COLORREF GetPixel(HDC dc, int x, int y) {
    if (!checked(dc)) return CLR_INVALID;
    const POINT origin = gdi::deviceOrigin(*dc);
    const int px = x + origin.x;
    const int py = y + origin.y;
    std::uint32_t pixel = 0;
    if (dc->kind == DeviceContext::Kind::Memory) {
        BitmapObject* bitmap = dc->bitmap;
        if (!bitmap || px < 0 || py < 0 || px >= bitmap->width || py >= bitmap->height) return CLR_INVALID;
        if (bitmap->surface) cairo_surface_flush(bitmap->surface);
        if (bitmap->bitsPerPixel == 8) {
            pixel = bitmap->palette[bitmap->row(py)[px]];
        } else {
            pixel = reinterpret_cast<const std::uint32_t*>(bitmap->row(py))[px];
        }
    } else {
        WindowRecord* window = windows::find(dc->window);
        if (!window || !window->viewable) return CLR_INVALID;
        if (window->drawable) cairo_surface_flush(window->drawable);
        // The trap catches the X error from reading outside the window, which then gives
        // CLR_INVALID.
        x11::ErrorTrap trap;
        XImage* image = XGetImage(x11::display(), window->xid, px, py, 1, 1, AllPlanes, ZPixmap);
        if (trap.failed() || !image) {
            if (image) XDestroyImage(image);
            return CLR_INVALID;
        }
        pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0));
        XDestroyImage(image);
    }
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// Draws the pixel as a one-pixel FillRect with a temporary brush, which is deleted right after.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    if (!checked(dc)) return CLR_INVALID;
    const RECT rect{x, y, x + 1, y + 1};
    HBRUSH brush = CreateSolidBrush(colour);
    const int done = FillRect(dc, &rect, brush);
    DeleteObject(brush);
    return done ? colour : CLR_INVALID;
}

// A dirty frame is painted first through WM_NCPAINT. The window is then looked up again, since the
// handler may have destroyed it. The invalid rectangle is handed over and cleared.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    WindowRecord* window = windows::find(hwnd);
    if (!window || !paint) return nullptr;
    if (window->frameDirty) {
        window->frameDirty = false;
        SendMessageW(hwnd, WM_NCPAINT, 1, 0);
        window = windows::find(hwnd);
        if (!window) return nullptr;
    }
    paint->rcPaint = window->invalid;
    paint->fErase = FALSE;
    window->invalid = RECT{};
    paint->hdc = GetDC(hwnd);
    return paint->hdc;
}

// Sends the pending X drawing right away instead of waiting for the next flush.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    ReleaseDC(hwnd, paint->hdc);
    if (x11::connected()) XFlush(x11::display());
    return TRUE;
}
