/*
 * Creates and reads bitmaps whose pixels are plain memory, either owned by the object or held in
 * an X shared-memory segment. gdi::createBitmap builds each bitmap here. It sets size and depth,
 * tries allocateShared when asked, and otherwise allocates zeroed rows of rowBytes each. It also
 * fills a grey-ramp palette and, for 32-bit bitmaps, wraps the rows in a Cairo surface through
 * attachSurface. The Win32-style entry points flush that surface before reading raw pixels and
 * mark it dirty after writing them; readLayout turns a caller's BITMAPINFO into the DibLayout that
 * CreateDIBSection and SetDIBitsToDevice share.
 */
#include "platform/bitmaps.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/blits.h"
#include "platform/gdi_internal.h"
#include "platform/x11_connection.h"

namespace {

// Rounds each row up to whole 32-bit words: width 3 at 8 bits gives (24+31)/32 = 1 word, so 4
// bytes, and width 5 gives 2 words, 8 bytes. At 32 bits the result is simply width*4.
int rowBytes(int width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

// Wraps the bitmap's pixels in a Cairo surface. Bottom-up rows use a negative
// stride, so the surface sees the image the right way up without a copy.
void attachSurface(BitmapObject& bitmap) {
    // 8-bit bitmaps get no surface; they are expanded through their palette whenever they are
    // copied instead.
    if (bitmap.bitsPerPixel != 32) return;
    // row(0) is the top image row, which for a bottom-up buffer lies at the end of the memory
    // block, hence the negative stride.
    unsigned char* top = bitmap.row(0);
    const int stride = bitmap.bottomUp ? -bitmap.stride : bitmap.stride;
    bitmap.surface = cairo_image_surface_create_for_data(top, CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height, stride);
    // On failure the pointer is cleared, which createBitmap treats as a failed 32-bit bitmap.
    if (cairo_surface_status(bitmap.surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(bitmap.surface);
        bitmap.surface = nullptr;
    }
}

// Places the pixels in a System V segment that the X server maps too, so XShmPutImage can present
// them without sending them over the connection. Only top-down 32-bit bitmaps qualify, and only
// when x11::directPixelLayout() holds. Any failure returns false, and createBitmap then falls back
// to owned memory, while the SharedPixels destructor undoes whatever was set up.
bool allocateShared(BitmapObject& bitmap) {
    if (!x11::shmAvailable() || !x11::directPixelLayout() || bitmap.bitsPerPixel != 32 || bitmap.bottomUp) {
        return false;
    }
    auto shared = std::make_unique<SharedPixels>();
    shared->image = XShmCreateImage(x11::display(), x11::visual(), static_cast<unsigned>(x11::depth()), ZPixmap,
                                    nullptr, &shared->info, static_cast<unsigned>(bitmap.width),
                                    static_cast<unsigned>(bitmap.height));
    if (!shared->image) return false;
    // The size comes from the XImage's own bytes_per_line, which also becomes the bitmap's stride,
    // so X and Cairo agree on the row layout.
    const std::size_t bytes = static_cast<std::size_t>(shared->image->bytes_per_line) * bitmap.height;
    shared->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shared->info.shmid < 0) return false;
    shared->info.shmaddr = static_cast<char*>(shmat(shared->info.shmid, nullptr, 0));
    // Marked for removal at once: the segment disappears with its last user
    // even if the process dies.
    shmctl(shared->info.shmid, IPC_RMID, nullptr);
    // shmat reports failure as (void*)-1, not null; the address is cleared so the destructor does
    // not try to detach it.
    if (shared->info.shmaddr == reinterpret_cast<char*>(-1)) {
        shared->info.shmaddr = nullptr;
        return false;
    }
    shared->image->data = shared->info.shmaddr;
    // The server only reads the segment.
    shared->info.readOnly = True;
    // The trap catches an asynchronous X error from the attach; shmid is then set to -1 so the
    // destructor skips XShmDetach and only unmaps the local attachment.
    x11::ErrorTrap trap;
    if (!XShmAttach(x11::display(), &shared->info) || trap.failed()) {
        shared->info.shmid = -1;
        return false;
    }
    bitmap.stride = shared->image->bytes_per_line;
    bitmap.bits = reinterpret_cast<unsigned char*>(shared->info.shmaddr);
    // Shared memory is zeroed here to match the zero-initialised owned buffer.
    std::memset(bitmap.bits, 0, bytes);
    bitmap.shared = std::move(shared);
    return true;
}

// Palette entries are stored as opaque 0xAARRGGBB words; rgbReserved is ignored.
std::uint32_t paletteEntry(const RGBQUAD& q) {
    return 0xFF000000u | (static_cast<std::uint32_t>(q.rgbRed) << 16) | (static_cast<std::uint32_t>(q.rgbGreen) << 8) |
           q.rgbBlue;
}

// Reads the header of a program-held DIB: size, order, depth and palette.
struct DibLayout {
    int width = 0;
    int height = 0;
    bool bottomUp = false;
    int bitsPerPixel = 0;
    int stride = 0;
    int paletteSize = 0;
};

bool readLayout(const BITMAPINFO* info, DibLayout& layout) {
    if (!info) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Only uncompressed 32-bit and 8-bit layouts with positive width and non-zero height are
    // accepted.
    if (h.biCompression != BI_RGB || (h.biBitCount != 32 && h.biBitCount != 8) || h.biWidth <= 0 || h.biHeight == 0) {
        return false;
    }
    layout.width = h.biWidth;
    // A positive height means bottom-up, and its magnitude is the row count, so -20 and 20 both
    // give 20 rows.
    layout.bottomUp = h.biHeight > 0;
    layout.height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    layout.bitsPerPixel = h.biBitCount;
    layout.stride = rowBytes(layout.width, layout.bitsPerPixel);
    // A biClrUsed of 0 means a full 256 entries, and larger counts are capped at 256; depths other
    // than 8 carry no palette.
    layout.paletteSize = h.biBitCount == 8 ? static_cast<int>(h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 256) : 256) : 0;
    return true;
}

}  // namespace

SharedPixels::~SharedPixels() {
    // The server-side detach happens only when the attach succeeded and the connection is still
    // up; XSync waits for the server to let go before the segment is unmapped below.
    if (info.shmid >= 0 && info.shmaddr && x11::connected()) {
        XShmDetach(x11::display(), &info);
        XSync(x11::display(), False);
    }
    if (info.shmaddr) shmdt(info.shmaddr);
    if (image) {
        // The data pointer is cleared first because it points into the segment, which
        // XDestroyImage would otherwise try to free.
        image->data = nullptr;
        XDestroyImage(image);
    }
}

BitmapObject::~BitmapObject() {
    if (surface) cairo_surface_destroy(surface);
}

namespace gdi {

BitmapObject* createBitmap(int width, int height, int bitsPerPixel, bool bottomUp, bool shared) {
    // Each side must be 1 to 32767 pixels; anything else gives null.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
    auto* bitmap = new BitmapObject();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    bitmap->bottomUp = bottomUp;
    // Owned memory is used when sharing was not asked for or allocateShared declined.
    if (!(shared && allocateShared(*bitmap))) {
        bitmap->stride = rowBytes(width, bitsPerPixel);
        const std::size_t bytes = static_cast<std::size_t>(bitmap->stride) * height;
        // The trailing () zero-fills the buffer, and nothrow turns an allocation failure into a
        // null return after the half-built object is deleted.
        bitmap->ownedBits.reset(new (std::nothrow) unsigned char[bytes]());
        if (!bitmap->ownedBits) {
            delete bitmap;
            return nullptr;
        }
        bitmap->bits = bitmap->ownedBits.get();
    }
    // The default palette is a grey ramp in which index i has red, green and blue all equal to i,
    // so 128 gives 0xFF808080.
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint32_t>(i);
        bitmap->palette[static_cast<std::size_t>(i)] = 0xFF000000u | (v << 16) | (v << 8) | v;
    }
    attachSurface(*bitmap);
    // A 32-bit bitmap without a surface cannot be drawn into, so it is discarded; 8-bit ones never
    // have one.
    if (bitsPerPixel == 32 && !bitmap->surface) {
        delete bitmap;
        return nullptr;
    }
    // Only complete bitmaps are registered with gdi::track.
    track(bitmap);
    return bitmap;
}

}  // namespace gdi

HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height) {
    // A null reference or a live window DC asks for shared memory when X is connected; a memory DC
    // or a dead handle gets owned memory.
    const bool forScreen = !reference || (gdi::isLive(reference) && reference->kind == DeviceContext::Kind::Window);
    BitmapObject* bitmap = gdi::createBitmap(width, height, 32, false, forScreen && x11::connected());
    if (!bitmap) return nullptr;
    // Compatible bitmaps start opaque black, as a screen bitmap would.
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap->row(y));
        std::fill(row, row + width, 0xFF000000u);
    }
    // The pixels were written directly, so Cairo is told to drop any cached copy.
    cairo_surface_mark_dirty(bitmap->surface);
    return bitmap;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    // *bits is cleared first so that every failure path leaves the caller with null.
    if (bits) *bits = nullptr;
    DibLayout layout;
    if (!readLayout(info, layout)) return nullptr;
    BitmapObject* bitmap = gdi::createBitmap(layout.width, layout.height, layout.bitsPerPixel, layout.bottomUp, false);
    if (!bitmap) return nullptr;
    // isDib makes GetObjectW expose the pixel pointer and the DIBSECTION form.
    bitmap->isDib = true;
    // Only the first paletteSize entries come from the caller; the rest keep createBitmap's grey
    // ramp.
    for (int i = 0; i < layout.paletteSize; ++i) bitmap->palette[static_cast<std::size_t>(i)] = paletteEntry(info->bmiColors[i]);
    if (bits) *bits = bitmap->bits;
    return bitmap;
}

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
    const BitmapObject* bitmap = gdi::asBitmap(object);
    if (!bitmap || !buffer) return 0;
    // Pending Cairo drawing is flushed so that bmBits shows the current pixels.
    if (bitmap->surface) cairo_surface_flush(bitmap->surface);
    BITMAP bm;
    bm.bmWidth = bitmap->width;
    bm.bmHeight = bitmap->height;
    bm.bmWidthBytes = bitmap->stride;
    bm.bmBitsPixel = static_cast<WORD>(bitmap->bitsPerPixel);
    // Compatible bitmaps hide their pixel pointer; only DIB sections expose bits.
    bm.bmBits = bitmap->isDib ? bitmap->bits : nullptr;
    // A buffer large enough for a DIBSECTION gets one only for DIB sections. Otherwise the smaller
    // BITMAP form is written if it fits, and 0 is returned if it does not.
    if (size >= static_cast<int>(sizeof(DIBSECTION)) && bitmap->isDib) {
        DIBSECTION ds;
        ds.dsBm = bm;
        ds.dsBmih.biWidth = bitmap->width;
        // The height sign follows the DIB convention: positive for bottom-up storage.
        ds.dsBmih.biHeight = bitmap->bottomUp ? bitmap->height : -bitmap->height;
        ds.dsBmih.biBitCount = static_cast<WORD>(bitmap->bitsPerPixel);
        ds.dsBmih.biSizeImage = static_cast<DWORD>(bitmap->stride * bitmap->height);
        std::memcpy(buffer, &ds, sizeof ds);
        return sizeof(DIBSECTION);
    }
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    std::memcpy(buffer, &bm, sizeof bm);
    return sizeof(BITMAP);
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
    // The target is the bitmap selected into a memory DC, not a bitmap handle.
    BitmapObject* bitmap = gdi::isLive(dc) && dc->kind == DeviceContext::Kind::Memory ? dc->bitmap : nullptr;
    if (!bitmap || !bitmap->isDib || bitmap->bitsPerPixel != 8 || !colours || start >= 256) return 0;
    // The range is clipped at 256: start 250 with count 10 sets entries 250 to 255 and returns 6.
    const UINT end = std::min<UINT>(256, start + count);
    for (UINT i = start; i < end; ++i) bitmap->palette[i] = paletteEntry(colours[i - start]);
    return end - start;
}

int GetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    const BitmapObject* bitmap = gdi::asBitmap(handle);
    if (!bitmap || !info) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (!bits) {
        // Size query: fill the header for the 32-bit form.
        h.biWidth = bitmap->width;
        h.biHeight = bitmap->height;
        h.biBitCount = 32;
        h.biPlanes = 1;
        h.biCompression = BI_RGB;
        // The 32-bit form has no row padding, so its size is width*4*height.
        h.biSizeImage = static_cast<DWORD>(bitmap->width * 4 * bitmap->height);
        return bitmap->height;
    }
    // Reads need a 32-bit destination of exactly the bitmap's width; the height field only picks
    // the row order.
    if (h.biBitCount != 32 || h.biWidth != bitmap->width) return 0;
    if (bitmap->surface) cairo_surface_flush(bitmap->surface);
    const bool bottomUp = h.biHeight > 0;
    const int width = bitmap->width;
    int copied = 0;
    for (UINT line = start; line < start + lines && static_cast<int>(line) < bitmap->height; ++line) {
        // Line numbers count from the bottom for bottom-up buffers.
        const int imageRow = bottomUp ? bitmap->height - 1 - static_cast<int>(line) : static_cast<int>(line);
        auto* out = static_cast<std::uint32_t*>(bits) + static_cast<std::size_t>(line - start) * width;
        const unsigned char* in = bitmap->row(imageRow);
        for (int x = 0; x < width; ++x) {
            // 8-bit rows are expanded through the palette; 32-bit rows are copied word for word.
            out[x] = bitmap->bitsPerPixel == 8 ? bitmap->palette[in[x]] : reinterpret_cast<const std::uint32_t*>(in)[x];
        }
        ++copied;
    }
    return copied;
}

int SetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    BitmapObject* bitmap = gdi::asBitmap(handle);
    // Writes go only to 32-bit bitmaps; an 8-bit bitmap returns 0.
    if (!bitmap || !info || !bits || bitmap->bitsPerPixel != 32) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount != 32 || h.biWidth != bitmap->width) return 0;
    // Waits for any X server read of the shared pixels still in flight before they are
    // overwritten.
    gdi::settleSharedPixels(*bitmap);
    if (bitmap->surface) cairo_surface_flush(bitmap->surface);
    const bool bottomUp = h.biHeight > 0;
    int copied = 0;
    for (UINT line = start; line < start + lines && static_cast<int>(line) < bitmap->height; ++line) {
        const int imageRow = bottomUp ? bitmap->height - 1 - static_cast<int>(line) : static_cast<int>(line);
        const auto* in = static_cast<const std::uint32_t*>(bits) + static_cast<std::size_t>(line - start) * bitmap->width;
        std::memcpy(bitmap->row(imageRow), in, static_cast<std::size_t>(bitmap->width) * 4);
        ++copied;
    }
    if (bitmap->surface) cairo_surface_mark_dirty(bitmap->surface);
    return copied;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    DibLayout layout;
    if (!gdi::isLive(dc) || !bits || !readLayout(info, layout)) return 0;
    // The rows the buffer holds, in image order (top = 0).
    const int firstRow = layout.bottomUp ? layout.height - static_cast<int>(startScan + lines) : static_cast<int>(startScan);
    const int lastRow = firstRow + static_cast<int>(lines);  // exclusive
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // The destination rectangle follows the same limits as createBitmap.
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return 0;
    // (xSrc, ySrc) is the lower-left corner of the source for bottom-up images.
    const int srcTop = layout.bottomUp ? layout.height - ySrc - h : ySrc;

    // Row `row` of the piece (0 = top) as opaque pixels, columns [from, to);
    // out[0] is column `from`. Returns whether the buffer holds the row.
    const auto convertRow = [&](int row, std::uint32_t* out, int from, int to) {
        // For a bottom-up image of height 100, ySrc 0 and h 10 give srcTop 90, so the piece is the
        // bottom ten rows.
        const int imageRow = srcTop + row;
        // Rows outside both the image and the supplied scan lines are filled opaque black and do
        // not count as copied.
        if (imageRow < std::max(0, firstRow) || imageRow >= std::min(layout.height, lastRow)) {
            std::fill(out, out + (to - from), 0xFF000000u);
            return false;
        }
        // A bottom-up buffer stores its last held image row first: with rows 70 to 89, image row
        // 89 is buffer row 0.
        const int bufferRow = layout.bottomUp ? (lastRow - 1 - imageRow) : (imageRow - firstRow);
        const auto* in = static_cast<const unsigned char*>(bits) + static_cast<std::size_t>(bufferRow) * layout.stride;
        for (int col = from; col < to; ++col) {
            const int sx = xSrc + col;
            std::uint32_t& pixel = out[col - from];
            if (sx < 0 || sx >= layout.width) {
                pixel = 0xFF000000u;
            } else if (layout.bitsPerPixel == 8) {
                const BYTE index = in[sx];
                // Indices beyond the header's palette become opaque black, so only the supplied
                // bmiColors entries are read.
                pixel = index < layout.paletteSize ? paletteEntry(info->bmiColors[index]) : 0xFF000000u;
            } else {
                std::uint32_t value;
                // memcpy reads the word without relying on the caller's buffer being 4-byte
                // aligned.
                std::memcpy(&value, in + static_cast<std::size_t>(sx) * 4, sizeof value);
                // Alpha is forced opaque, since this path copies colour only.
                pixel = value | 0xFF000000u;
            }
        }
        return true;
    };
    int copied = 0;

    // A 32-bit memory bitmap takes the rows straight into its pixels, as an
    // unscaled copy would leave them.
    BitmapObject* target = dc->kind == DeviceContext::Kind::Memory ? dc->bitmap : nullptr;
    if (target && target->bitsPerPixel == 32 && target->surface) {
        const POINT origin = gdi::deviceOrigin(*dc);
        const int left = x + origin.x;
        const int top = y + origin.y;
        // from and to clip the piece's columns to the target's width: left -5 on a 100-wide target
        // with w 20 gives columns 5 to 20.
        const int from = std::max(0, -left);
        const int to = std::min(w, target->width - left);
        gdi::settleSharedPixels(*target);
        cairo_surface_flush(target->surface);
        for (int row = 0; row < h; ++row) {
            const int targetRow = top + row;
            const bool inside = targetRow >= 0 && targetRow < target->height && from < to;
            // Rows falling outside the target are not written but are still counted when the
            // buffer holds them, so the result matches the scratch path below.
            if (!inside) {
                const int imageRow = srcTop + row;
                if (imageRow >= std::max(0, firstRow) && imageRow < std::min(layout.height, lastRow)) ++copied;
                continue;
            }
            // out starts at target column left+from, matching convertRow's rule that out[0] is
            // column from.
            auto* out = reinterpret_cast<std::uint32_t*>(target->row(targetRow)) + (left + from);
            if (convertRow(row, out, from, to)) ++copied;
        }
        cairo_surface_mark_dirty(target->surface);
        return copied;
    }

    // Elsewhere the piece is built in a scratch image and copied with the usual blit.
    BitmapObject* scratch = gdi::createBitmap(w, h, 32, false, false);
    if (!scratch) return 0;
    for (int row = 0; row < h; ++row) {
        if (convertRow(row, reinterpret_cast<std::uint32_t*>(scratch->row(row)), 0, w)) ++copied;
    }
    cairo_surface_mark_dirty(scratch->surface);
    HDC source = CreateCompatibleDC(nullptr);
    SelectObject(source, scratch);
    BitBlt(dc, x, y, w, h, source, 0, 0, SRCCOPY);
    DeleteDC(source);
    DeleteObject(scratch);
    return copied;
}
