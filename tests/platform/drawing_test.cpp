// The drawing routines give the expected pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/text_drawing.h"

namespace {

// A memory DC with a fresh 32-bit bitmap, filled with one colour.
class Canvas {
public:
    // The background fill gives every pixel a known colour, so changed() can count what a drawing
    // touched; the object the DC held before is kept so the destructor can put it back.
    Canvas(int width, int height, COLORREF background) : width_(width), height_(height) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, width, height);
        previous = SelectObject(dc, bitmap);
        fill(RECT{0, 0, width, height}, background);
    }
    // The bitmap is first swapped out of the DC, so it is no longer selected when it is deleted;
    // ObjectsDeletedWhileSelectedGoWithTheDc shows that a selected bitmap lingers until its DC
    // goes.
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The rectangle is in logical coordinates, so a viewport origin set on dc moves it; a new
    // brush is made and freed on each call.
    void fill(const RECT& rect, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    // GetPixel also reads logical coordinates, which is why the tests set the viewport back to 0,
    // 0 before they read.
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    // Pixels in the rectangle that differ from the colour.
    int changed(const RECT& rect, COLORREF colour) const {
        // Right and bottom are exclusive, as for the fills: RECT{0, 0, 10, 40} counts the 400
        // pixels with x from 0 to 9.
        int count = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) count += at(x, y) != colour ? 1 : 0;
        }
        return count;
    }
    RECT all() const { return RECT{0, 0, width_, height_}; }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;

private:
    HGDIOBJ previous = nullptr;
    int width_;
    int height_;
};

// The largest of the three channel differences, used as a rounding tolerance: RGB(128, 0, 126)
// against RGB(127, 0, 127) gives 1.
int channelDistance(COLORREF a, COLORREF b) {
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

// With the origin at (5, 6), the 2 x 3 rectangle lands on x 5..6 and y 6..8, six pixels; (7, 6)
// and (5, 9) are the first pixels just past it.
TEST(Drawing, FillsAreExactAndFollowTheViewport) {
    Canvas canvas(20, 20, RGB(0, 0, 0));
    SetViewportOrgEx(canvas.dc, 5, 6, nullptr);
    canvas.fill(RECT{0, 0, 2, 3}, RGB(10, 200, 30));
    SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
    EXPECT_EQ(canvas.at(5, 6), RGB(10, 200, 30));
    EXPECT_EQ(canvas.at(6, 8), RGB(10, 200, 30));
    EXPECT_EQ(canvas.at(7, 6), RGB(0, 0, 0));
    EXPECT_EQ(canvas.at(5, 9), RGB(0, 0, 0));
    EXPECT_EQ(canvas.changed(canvas.all(), RGB(0, 0, 0)), 6);
}

// Only the first vertex has red and only the second has blue (0xFF00 reads as 255), so red falls
// and blue rises along the run.
TEST(Drawing, GradientsRunFromTheFirstColourTowardsTheSecond) {
    for (ULONG mode : {GRADIENT_FILL_RECT_H, GRADIENT_FILL_RECT_V}) {
        SCOPED_TRACE(mode);
        Canvas canvas(110, 110, RGB(0, 0, 0));
        TRIVERTEX vertices[2];
        vertices[0].x = 5;
        vertices[0].y = 5;
        vertices[0].Red = 0xFF00;
        vertices[1].x = 105;
        vertices[1].y = 105;
        vertices[1].Blue = 0xFF00;
        GRADIENT_RECT mesh{0, 1};
        ASSERT_TRUE(GradientFill(canvas.dc, vertices, 2, &mesh, 1, mode));
        // A step counts pixels from the first vertex along the run: to the right in horizontal
        // mode, downwards in vertical mode, through the middle of the rectangle.
        auto sample = [&](int step) { return mode == GRADIENT_FILL_RECT_H ? canvas.at(5 + step, 50) : canvas.at(50, 5 + step); };
        EXPECT_EQ(sample(0), RGB(255, 0, 0));
        // Step 99 is pixel 104, the last one painted, since the far vertex at 105 is exclusive; it
        // reaches blue within 3.
        EXPECT_LE(channelDistance(sample(99), RGB(0, 0, 255)), 3);
        EXPECT_LE(channelDistance(sample(50), RGB(127, 0, 127)), 2);
        // Red never rises from one step to the next along the run.
        for (int step = 1; step < 100; ++step) EXPECT_LE(GetRValue(sample(step)), GetRValue(sample(step - 1)));
        // Only the rectangle is painted; across the run every line is the same.
        EXPECT_EQ(canvas.at(4, 50), RGB(0, 0, 0));
        EXPECT_EQ(canvas.at(50, 105), RGB(0, 0, 0));
        // In horizontal mode, column 30 has the same colour in rows 6 and 104; in vertical mode
        // row 30 is the same in columns 6 and 104.
        EXPECT_EQ(mode == GRADIENT_FILL_RECT_H ? canvas.at(30, 6) : canvas.at(6, 30),
                  mode == GRADIENT_FILL_RECT_H ? canvas.at(30, 104) : canvas.at(104, 30));

        // Through a viewport that puts most of it off the bitmap, the part
        // that lands is the same ramp, shifted.
        Canvas shifted(110, 110, RGB(0, 0, 0));
        // The origin at (-40, 60) maps the rectangle to device x -35..64 and y 65..164, so columns
        // 0..64 and rows 65..109 land: 65 by 45 pixels.
        SetViewportOrgEx(shifted.dc, -40, 60, nullptr);
        ASSERT_TRUE(GradientFill(shifted.dc, vertices, 2, &mesh, 1, mode));
        SetViewportOrgEx(shifted.dc, 0, 0, nullptr);
        // Device (0, 65) is logical (40, 5) and device (64, 109) is logical (104, 49), so they
        // match those pixels of the unshifted canvas.
        EXPECT_EQ(shifted.at(0, 65), canvas.at(40, 5));
        EXPECT_EQ(shifted.at(64, 109), canvas.at(104, 49));
        // Column 65 lies just past the right edge of the landed part and row 64 just above it.
        EXPECT_EQ(shifted.at(65, 100), RGB(0, 0, 0));
        EXPECT_EQ(shifted.at(10, 64), RGB(0, 0, 0));
        EXPECT_EQ(shifted.changed(shifted.all(), RGB(0, 0, 0)), 65 * 45);
    }
}

// A 2 x 1 premultiplied strip: half-transparent white, and fully transparent.
HBITMAP premultipliedStrip() {
    // A negative height makes the single row top-down. 0x80808080 has alpha 0x80 and each colour
    // 0x80, which is white already multiplied by half coverage; the second pixel is zero in every
    // byte.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    pixels[0] = 0x80808080u;
    pixels[1] = 0x00000000u;
    return strip;
}

// With source-over on premultiplied pixels the result is source plus target times one minus source
// alpha. Over black at constant 255 that is 128; at constant 128 the source is first scaled by
// 128/255, giving about 64.
TEST(Drawing, AlphaBlendComposesPremultipliedPixelsWithConstantAlpha) {
    struct Case {
        BYTE constant;
        COLORREF expected;
    } cases[] = {{255, RGB(128, 128, 128)}, {128, RGB(64, 64, 64)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constant);
        Canvas canvas(2, 1, RGB(0, 0, 0));
        HDC source = CreateCompatibleDC(nullptr);
        HBITMAP strip = premultipliedStrip();
        SelectObject(source, strip);
        // AC_SRC_ALPHA makes the per-pixel alpha count as well as the constant.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constant, AC_SRC_ALPHA};
        ASSERT_TRUE(AlphaBlend(canvas.dc, 0, 0, 2, 1, source, 0, 0, 2, 1, blend));
        EXPECT_LE(channelDistance(canvas.at(0, 0), c.expected), 1);
        EXPECT_EQ(canvas.at(1, 0), RGB(0, 0, 0));  // transparent leaves the target
        DeleteDC(source);
        DeleteObject(strip);
    }
    // Over white, the half-covered pixel lands in the middle as well.
    Canvas white(1, 1, RGB(255, 255, 255));
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP strip = premultipliedStrip();
    SelectObject(source, strip);
    // Over white: 128 + 255 x (1 - 128/255) = 255, so the pixel stays white within 1.
    AlphaBlend(white.dc, 0, 0, 1, 1, source, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    EXPECT_LE(channelDistance(white.at(0, 0), RGB(255, 255, 255)), 1);
    DeleteDC(source);
    DeleteObject(strip);
}

// Source pixels 0 and 2 keep the magenta key, pixel 1 is RGB(1, 2, 3) and pixel 3 is RGB(9, 9, 9).
TEST(Drawing, ColourKeyedCopiesSkipTheKey) {
    Canvas source(4, 1, RGB(255, 0, 255));
    source.fill(RECT{1, 0, 2, 1}, RGB(1, 2, 3));
    source.fill(RECT{3, 0, 4, 1}, RGB(9, 9, 9));
    Canvas target(8, 2, RGB(50, 50, 50));
    ASSERT_TRUE(TransparentBlt(target.dc, 0, 0, 8, 2, source.dc, 0, 0, 4, 1, RGB(255, 0, 255)));
    // Stretched two-fold: each source pixel covers 2 x 2.
    EXPECT_EQ(target.at(0, 0), RGB(50, 50, 50));
    EXPECT_EQ(target.at(2, 1), RGB(1, 2, 3));
    EXPECT_EQ(target.at(3, 0), RGB(1, 2, 3));
    EXPECT_EQ(target.at(5, 1), RGB(50, 50, 50));
    EXPECT_EQ(target.at(7, 1), RGB(9, 9, 9));
}

// The waveform's palette bitmap: bottom-up rows padded to four bytes, read
// through the palette, with the key entry left out, plain and stretched.
TEST(Drawing, ColourKeyedCopiesOfAPaletteBitmap) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[3];
    } info{};
    // 40 is the size of BITMAPINFOHEADER.
    info.header.biSize = 40;
    info.header.biWidth = 3;
    info.header.biHeight = 2;  // bottom-up
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biClrUsed = 3;
    // RGBQUAD lists blue, green, red, so {0, 0, 200} is red 200. Entry 0 stays zero, which is
    // black, the key used below.
    info.colours[1] = RGBQUAD{0, 0, 200, 0};  // red
    info.colours[2] = RGBQUAD{0, 150, 0, 0};  // green
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    ASSERT_TRUE(bitmap && bits);
    auto* rows = static_cast<unsigned char*>(bits);
    // Three one-byte pixels pad to four per row. Bottom-up storage puts the first four bytes on
    // the lower screen row: red, key, green. The top row reads key, green, red.
    const unsigned char bottom[4] = {1, 0, 2, 0xEE};  // the padding byte is never read
    const unsigned char top[4] = {0, 2, 1, 0xEE};
    std::copy(bottom, bottom + 4, rows);
    std::copy(top, top + 4, rows + 4);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(source, bitmap);

    Canvas plain(5, 3, RGB(50, 50, 50));
    // Copied unstretched to (1, 1), the key pixels show the grey beneath, which gives the expected
    // table.
    ASSERT_TRUE(TransparentBlt(plain.dc, 1, 1, 3, 2, source, 0, 0, 3, 2, RGB(0, 0, 0)));
    const COLORREF expected[2][3] = {{RGB(50, 50, 50), RGB(0, 150, 0), RGB(200, 0, 0)},
                                     {RGB(200, 0, 0), RGB(50, 50, 50), RGB(0, 150, 0)}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(plain.at(1 + x, 1 + y), expected[y][x]) << x << "," << y;
    }
    // The canvas row above the copy is left untouched.
    EXPECT_EQ(plain.changed(RECT{0, 0, 5, 1}, RGB(50, 50, 50)), 0);

    Canvas stretched(6, 4, RGB(50, 50, 50));
    // At 6 x 4 every source pixel covers 2 x 2, so target (x, y) takes entry [y / 2][x / 2].
    ASSERT_TRUE(TransparentBlt(stretched.dc, 0, 0, 6, 4, source, 0, 0, 3, 2, RGB(0, 0, 0)));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(stretched.at(x, y), expected[y / 2][x / 2]) << x << "," << y;
    }
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(bitmap);
}

TEST(Drawing, CopiesAndStretchedCopies) {
    // Black except pixel (1, 1), which is orange.
    Canvas source(2, 2, RGB(0, 0, 0));
    source.fill(RECT{1, 1, 2, 2}, RGB(200, 100, 0));
    Canvas target(10, 10, RGB(7, 7, 7));
    // Target (3, 3) gets the black source (0, 0), (4, 4) gets the orange, and (5, 5) lies past the
    // 2 x 2 copy.
    ASSERT_TRUE(BitBlt(target.dc, 3, 3, 2, 2, source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(target.at(4, 4), RGB(200, 100, 0));
    EXPECT_EQ(target.at(3, 3), RGB(0, 0, 0));
    EXPECT_EQ(target.at(5, 5), RGB(7, 7, 7));
    // Doubled into x 0..3 and y 6..9, source (1, 1) fills x 2..3, y 8..9, and source (0, 0) fills
    // x 0..1, y 6..7.
    ASSERT_TRUE(StretchBlt(target.dc, 0, 6, 4, 4, source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(target.changed(RECT{2, 8, 4, 10}, RGB(200, 100, 0)), 0);
    EXPECT_EQ(target.changed(RECT{0, 6, 2, 8}, RGB(0, 0, 0)), 0);
}

TEST(Drawing, DibSectionsKeepTheirRowOrderAndPalette) {
    // 32-bit bottom-up: the first row in memory is the bottom row.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP upward = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(upward, nullptr);
    // A positive height means bottom-up, so the first word in memory is screen pixel (0, 1).
    // 0x00FF0000 has its red byte in third place, in blue, green, red, alpha order.
    static_cast<std::uint32_t*>(bits)[0] = 0x00FF0000u;  // bottom-left: red
    HDC source = CreateCompatibleDC(nullptr);
    SelectObject(source, upward);
    EXPECT_EQ(GetPixel(source, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(source, 0, 0), RGB(0, 0, 0));

    // 8-bit with a palette: stride rounds up to whole words.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } indexed{};
    // Five one-byte pixels round up to a stride of 8 bytes; bmBits must be the very pointer handed
    // out by CreateDIBSection.
    indexed.header.biWidth = 5;
    indexed.header.biHeight = 2;
    indexed.header.biBitCount = 8;
    indexed.header.biClrUsed = 2;
    indexed.colours[1] = RGBQUAD{255, 0, 0, 0};  // blue
    HBITMAP wave = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&indexed), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(wave, nullptr);
    DIBSECTION section;
    ASSERT_EQ(GetObjectW(wave, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidthBytes, 8);
    EXPECT_EQ(section.dsBm.bmBits, bits);
    // Offset 8 starts the second row in memory, which is the top row when stored bottom-up; index
    // 4 is its last pixel.
    static_cast<BYTE*>(bits)[8 + 4] = 1;  // top row, last pixel
    HDC waveDc = CreateCompatibleDC(nullptr);
    SelectObject(waveDc, wave);
    Canvas target(5, 2, RGB(9, 9, 9));
    BitBlt(target.dc, 0, 0, 5, 2, waveDc, 0, 0, SRCCOPY);
    EXPECT_EQ(target.at(4, 0), RGB(0, 0, 255));
    // The bottom row is still index 0, which is black.
    EXPECT_EQ(target.at(4, 1), RGB(0, 0, 0));
    RGBQUAD green{0, 255, 0, 0};
    // The table is read again at blit time, so changing entry 1 to green shows on the next copy.
    EXPECT_EQ(SetDIBColorTable(waveDc, 1, 1, &green), 1u);
    BitBlt(target.dc, 0, 0, 5, 2, waveDc, 0, 0, SRCCOPY);
    EXPECT_EQ(target.at(4, 0), RGB(0, 255, 0));

    // A program-held 8-bit frame goes straight to the device.
    std::vector<BYTE> frame(8 * 2, 0);
    frame[0] = 1;  // bottom-left
    indexed.colours[1] = RGBQUAD{0, 0, 255, 0};
    // The return counts the two scan lines passed in.
    EXPECT_EQ(SetDIBitsToDevice(target.dc, 0, 0, 5, 2, 0, 0, 0, 2, frame.data(),
                                reinterpret_cast<BITMAPINFO*>(&indexed), DIB_RGB_COLORS),
              2);
    EXPECT_EQ(target.at(0, 1), RGB(255, 0, 0));
    EXPECT_EQ(target.at(0, 0), RGB(0, 0, 0));

    DeleteDC(waveDc);
    DeleteDC(source);
    DeleteObject(wave);
    DeleteObject(upward);
}

TEST(Drawing, DibRowsLandAtTheViewportAndStopAtTheBitmapEdge) {
    // A 4x3 top-down frame, each pixel naming its own column and row.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = -3;
    info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> frame(4 * 3);
    for (int y = 0; y < 3; ++y) {
        // Red holds 0x10 times (column + 1) and blue holds 0x10 times (row + 1): pixel (1, 1) is
        // 0x00200020, RGB(0x20, 0, 0x20).
        for (int x = 0; x < 4; ++x) frame[static_cast<std::size_t>(y * 4 + x)] = 0x00100000u * (x + 1) | 0x10u * (y + 1);
    }
    const auto expected = [](int x, int y) { return RGB(0x10 * (x + 1), 0, 0x10 * (y + 1)); };

    Canvas canvas(6, 5, RGB(1, 2, 3));
    SetViewportOrgEx(canvas.dc, 4, 3, nullptr);
    // Placed at (4, 3) on a 6x5 bitmap: two columns and two rows show.
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 4, 3, 0, 0, 0, 3, frame.data(), &info, DIB_RGB_COLORS), 3);
    SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
    EXPECT_EQ(canvas.at(4, 3), expected(0, 0));
    EXPECT_EQ(canvas.at(5, 4), expected(1, 1));
    EXPECT_EQ(canvas.at(5, 3), expected(1, 0));
    EXPECT_EQ(canvas.changed(canvas.all(), RGB(1, 2, 3)), 4);

    // Left of and above the bitmap: the piece's far corner shows.
    canvas.fill(canvas.all(), RGB(1, 2, 3));
    // Placed at (-3, -2), only device (0, 0) is covered; it comes from frame (3, 2), the far
    // corner, so exactly one pixel changes.
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, -3, -2, 4, 3, 0, 0, 0, 3, frame.data(), &info, DIB_RGB_COLORS), 3);
    EXPECT_EQ(canvas.at(0, 0), expected(3, 2));
    EXPECT_EQ(canvas.changed(canvas.all(), RGB(1, 2, 3)), 1);
}

TEST(Drawing, ObjectsDeletedWhileSelectedGoWithTheDc) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    SelectObject(dc, bitmap);
    // Deleting a selected bitmap succeeds, yet the bitmap stays usable until DeleteDC.
    EXPECT_TRUE(DeleteObject(bitmap));
    // Still usable until the DC lets go of it.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
    EXPECT_TRUE(DeleteDC(dc));
    // Once the DC is gone the bitmap has gone with it, so a second delete fails and the dead DC
    // reads CLR_INVALID.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
}

class TextDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // A positive height of 13 asks for a 13-pixel cell. A transparent background leaves only
        // glyph pixels changed on the white canvas.
        font = CreateFontW(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, OUT_TT_PRECIS, 0, ANTIALIASED_QUALITY, 0,
                           u"Tahoma");
        SelectObject(canvas.dc, font);
        SetBkMode(canvas.dc, TRANSPARENT);
        SetTextColor(canvas.dc, RGB(0, 0, 0));
    }
    void TearDown() override {
        // The font is deselected before it is deleted; canvas, declared first, outlives TearDown.
        SelectObject(canvas.dc, nullptr);
        DeleteObject(font);
    }
    Canvas canvas{200, 40, RGB(255, 255, 255)};
    HFONT font = nullptr;
};

TEST_F(TextDrawing, HeightIsTheCellHeightAndWidthGrowsWithText) {
    TEXTMETRICW metrics;
    ASSERT_TRUE(GetTextMetricsW(canvas.dc, &metrics));
    EXPECT_EQ(metrics.tmHeight, 13);
    // The ascent and descent together fill the 13-pixel cell, and a text extent has the same
    // height.
    EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, 13);
    SIZE one;
    SIZE two;
    GetTextExtentPoint32W(canvas.dc, u"Play", 4, &one);
    GetTextExtentPoint32W(canvas.dc, u"Play list", 9, &two);
    EXPECT_GT(one.cx, 10);
    EXPECT_GT(two.cx, one.cx);
    EXPECT_EQ(one.cy, 13);
}

TEST_F(TextDrawing, ClippingKeepsTextInsideTheRectangle) {
    const RECT clip{10, 0, 30, 40};
    // The text starts at x 0, but ETO_CLIPPED keeps every changed pixel within x 10..29.
    ASSERT_TRUE(ExtTextOutW(canvas.dc, 0, 5, ETO_CLIPPED, &clip, u"WWWWWWWWWW", 10, nullptr));
    EXPECT_GT(canvas.changed(RECT{10, 0, 30, 40}, RGB(255, 255, 255)), 10);
    EXPECT_EQ(canvas.changed(RECT{0, 0, 10, 40}, RGB(255, 255, 255)), 0);
    EXPECT_EQ(canvas.changed(RECT{30, 0, 200, 40}, RGB(255, 255, 255)), 0);
}

TEST_F(TextDrawing, AlignmentPlacesTheTextAroundThePoint) {
    SIZE size;
    GetTextExtentPoint32W(canvas.dc, u"Stop", 4, &size);
    // TA_RIGHT ends the text at x 100 and TA_TOP puts the cell top at y 10, so ink lies in x 100 -
    // width..99 and y 10..22.
    SetTextAlign(canvas.dc, TA_RIGHT | TA_TOP);
    TextOutW(canvas.dc, 100, 10, u"Stop", 4);
    EXPECT_EQ(canvas.changed(RECT{100, 0, 200, 40}, RGB(255, 255, 255)), 0);
    EXPECT_GT(canvas.changed(RECT{100 - size.cx, 10, 100, 23}, RGB(255, 255, 255)), 0);
    EXPECT_EQ(canvas.changed(RECT{0, 0, 200, 10}, RGB(255, 255, 255)), 0);  // nothing above the top
    canvas.fill(canvas.all(), RGB(255, 255, 255));
    SetTextAlign(canvas.dc, TA_CENTER | TA_TOP);
    TextOutW(canvas.dc, 100, 10, u"Stop", 4);
    // Centred at 100, ink falls on both sides, and nothing lies more than two pixels left of the
    // half width.
    EXPECT_GT(canvas.changed(RECT{100 - size.cx / 2, 0, 100, 40}, RGB(255, 255, 255)), 0);
    EXPECT_GT(canvas.changed(RECT{100, 0, 100 + size.cx / 2, 40}, RGB(255, 255, 255)), 0);
    EXPECT_EQ(canvas.changed(RECT{0, 0, 100 - size.cx / 2 - 2, 40}, RGB(255, 255, 255)), 0);
}

TEST_F(TextDrawing, ChineseTextDrawsRealGlyphs) {
    const std::u16string text = u"播放列表";
    EXPECT_TRUE(fontCoversText(canvas.dc, text.c_str(), static_cast<int>(text.size())));
    TextOutW(canvas.dc, 2, 2, text.c_str(), static_cast<int>(text.size()));
    SIZE size;
    GetTextExtentPoint32W(canvas.dc, text.c_str(), static_cast<int>(text.size()), &size);
    // Four glyphs of at least 10 pixels each give the 40.
    EXPECT_GE(size.cx, 4 * 10);
    EXPECT_GT(canvas.changed(RECT{2, 2, 2 + size.cx, 20}, RGB(255, 255, 255)), 40);
}

TEST_F(TextDrawing, SymbolFontsDrawTheirGlyphsAsShapes) {
    // A height of 10 makes the close glyph 10 pixels wide; 'Z' has no shape here and draws
    // nothing.
    HFONT marlett = CreateFontW(10, 0, 0, 0, 0, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, u"Marlett");
    SelectObject(canvas.dc, marlett);
    SIZE size;
    GetTextExtentPoint32W(canvas.dc, u"r", 1, &size);
    EXPECT_EQ(size.cx, 10);
    TextOutW(canvas.dc, 0, 0, u"r", 1);  // close: a cross
    EXPECT_GT(canvas.changed(RECT{0, 0, 10, 10}, RGB(255, 255, 255)), 8);
    TextOutW(canvas.dc, 20, 0, u"Z", 1);  // not a glyph the program uses
    EXPECT_EQ(canvas.changed(RECT{20, 0, 40, 20}, RGB(255, 255, 255)), 0);
    HFONT webdings = CreateFontW(20, 0, 0, 0, 0, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, u"Webdings");
    SelectObject(canvas.dc, webdings);
    // At mid height, ten pixels right of the pen, the pixel stays white: the gap between the two
    // bars.
    TextOutW(canvas.dc, 50, 0, u";", 1);  // pause: two bars with a gap between
    EXPECT_GT(canvas.changed(RECT{50, 0, 60, 20}, RGB(255, 255, 255)), 10);
    EXPECT_EQ(canvas.at(60, 10), RGB(255, 255, 255));
    // The fixture font is put back before the symbol fonts are deleted.
    SelectObject(canvas.dc, font);
    DeleteObject(marlett);
    DeleteObject(webdings);
}

TEST_F(TextDrawing, DrawTextWrapsWordsInsideTheRectangle) {
    RECT box{0, 0, 60, 0};
    // With DT_CALCRECT the return is the height the text would take, so five words in 60 pixels
    // must need at least two lines.
    const int oneLine = DrawTextW(canvas.dc, u"one", -1, &box, DT_WORDBREAK | DT_CALCRECT);
    box = RECT{0, 0, 60, 0};
    const int lines = DrawTextW(canvas.dc, u"one two three four five", -1, &box, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(lines, 2 * oneLine);
    EXPECT_LE(box.right, 60);
}

TEST_F(TextDrawing, KeptLayoutsFollowTheTextAndTheBox) {
    // A text drawn again after many others looks as it did the first time.
    const auto picture = [this] {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 200; ++x) pixels.push_back(canvas.at(x, y));
        }
        return pixels;
    };
    TextOutW(canvas.dc, 2, 2, u"18.7K", 5);
    const std::vector<COLORREF> first = picture();
    EXPECT_GT(canvas.changed(RECT{0, 0, 80, 20}, RGB(255, 255, 255)), 10);
    for (int i = 0; i < 100; ++i) {
        // A hundred other strings, "row " with a letter and a run of x: i = 27 gives "row Bxx".
        const std::u16string other = u"row " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                     std::u16string(static_cast<std::size_t>(i / 26 + 1), u'x');
        canvas.fill(canvas.all(), RGB(255, 255, 255));
        TextOutW(canvas.dc, 2, 2, other.c_str(), static_cast<int>(other.size()));
        if (i == 0) {
            // The first other string must change the picture, so the final equality is not
            // trivially met.
            EXPECT_NE(picture(), first);
        }
    }
    canvas.fill(canvas.all(), RGB(255, 255, 255));
    TextOutW(canvas.dc, 2, 2, u"18.7K", 5);
    EXPECT_EQ(picture(), first);

    // Drawn again and again, a text gives the very pixels of its first
    // drawing, whatever lies under it, in either kind of font and clipped.
    HFONT sharp = CreateFontW(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, u"Arial");
    struct Look {
        HFONT font;
        const char16_t* text;
        COLORREF ink;
        COLORREF paper;
        bool clipped;
    };
    for (const Look& look : {Look{font, u"AV Wa fi Te 18.7K", RGB(120, 120, 120), RGB(26, 26, 26), false},
                             Look{font, u"00:42 / 03:10", RGB(255, 255, 175), RGB(38, 91, 148), true},
                             Look{sharp, u"AV Wa fi Te", RGB(0, 0, 0), RGB(255, 245, 0), false},
                             Look{font, u"播放列表 VA", RGB(200, 10, 90), RGB(255, 255, 255), false}}) {
        SelectObject(canvas.dc, look.font);
        SetTextColor(canvas.dc, look.ink);
        const RECT clip{20, 0, 70, 20};
        const int length = static_cast<int>(std::char_traits<char16_t>::length(look.text));
        std::vector<COLORREF> drawings[3];
        for (std::vector<COLORREF>& drawing : drawings) {
            canvas.fill(canvas.all(), look.paper);
            // An orange band over rows 0..7, with the paper colour below, puts two colours under
            // the text.
            canvas.fill(RECT{0, 0, 200, 8}, RGB(255, 74, 0));  // a background of two colours
            // Only the look marked clipped passes ETO_CLIPPED, so only that look is held to x
            // 20..69; each look is drawn three times.
            ExtTextOutW(canvas.dc, 3, 2, look.clipped ? ETO_CLIPPED : 0, &clip, look.text, static_cast<UINT>(length),
                        nullptr);
            drawing = picture();
        }
        EXPECT_EQ(drawings[1], drawings[0]) << static_cast<int>(look.ink);
        EXPECT_EQ(drawings[2], drawings[0]) << static_cast<int>(look.ink);
    }
    // The fixture font and ink are restored before sharp is deleted, so no selected font is freed.
    SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, RGB(0, 0, 0));
    DeleteObject(sharp);

    // The same text in boxes of other widths and ways is laid out anew.
    const std::u16string text = u"one two three four five";
    struct Case {
        int width;
        UINT format;
        bool severalLines;
    };
    // Width 60 is asked again after width 400 to show that a layout kept for one width is not
    // reused for another. DT_SINGLELINE stays one line even at 60.
    for (const Case& c : {Case{60, DT_WORDBREAK, true}, Case{400, DT_WORDBREAK, false}, Case{60, DT_WORDBREAK, true},
                          Case{60, DT_SINGLELINE, false}}) {
        RECT box{0, 0, c.width, 0};
        const int height = DrawTextW(canvas.dc, text.c_str(), -1, &box, c.format | DT_CALCRECT);
        // More than 13 pixels in height means more than one line.
        EXPECT_EQ(height > 13, c.severalLines) << c.width << " " << c.format;
        EXPECT_LE(box.right, c.severalLines ? c.width : 400);
    }
    SIZE whole;
    GetTextExtentPoint32W(canvas.dc, text.c_str(), static_cast<int>(text.size()), &whole);
    RECT cut{0, 0, 50, 20};
    // With an end ellipsis the measured box stays within 50 pixels and is narrower than the whole
    // text.
    DrawTextW(canvas.dc, text.c_str(), -1, &cut, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(cut.right, 50);
    EXPECT_LT(cut.right, whole.cx);
}

}  // namespace
