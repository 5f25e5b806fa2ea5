/*
 * Tests the toolkit's drawing primitives by drawing into an offscreen surface and reading pixels
 * back with GetPixel. It also tests font copying, colour adjustment, the resize rule for surfaces,
 * the error report of createSurface, premultiplication and the load rule of bitmap strips. The
 * fixture gives a 64 x 48 white surface on a window of the test display; the stand-alone tests set
 * up what they need. Every test first makes sure a display exists.
 */
#include "gui/drawing.h"

#include <gtest/gtest.h>

#include "gui/bitmap_strip.h"
#include "platform/bitmaps.h"
#include "platform/device_context.h"
#include "platform/window_system.h"
#include "tests/support/gui_harness.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF Grey = RGB(128, 128, 128);

// A surface on a window of the test display, cleared to white.
class DrawingTest : public ::testing::Test {
protected:
    // The ASSERT in SetUp stops the test before any drawing when no display can be had.
    void SetUp() override {
        ASSERT_TRUE(test::ensureDisplay());
        createSurface(host.window.hwnd, surface, 64, 48);
        fillRectangle(surface, RECT{0, 0, 64, 48}, White);
    }
    // Reads from the surface's memory DC, not from the screen, so the window need not be visible.
    COLORREF pixel(int x, int y) { return GetPixel(surface.memoryDC, x, y); }

    test::ToolkitWindow host{120, 80, false};
    Surface surface;
};

TEST_F(DrawingTest, BevelPutsLightOnTopLeftAndDarkOnBottomRight) {
    // The bevel covers x 2..11 and y 3..8. The light left column runs over y 3..7 and the light
    // top row over x 2..10. The dark right column runs over the full y 3..8 and the dark bottom
    // row starts at x 2.
    drawBevel(surface, 2, 3, 10, 6, Red, Blue);
    EXPECT_EQ(pixel(2, 3), Red);    // left edge starts at the top
    EXPECT_EQ(pixel(2, 7), Red);    // ...and stops one above the bottom
    EXPECT_EQ(pixel(10, 3), Red);   // top edge up to width - 2
    EXPECT_EQ(pixel(11, 3), Blue);  // the right edge has the full height
    EXPECT_EQ(pixel(2, 8), Blue);   // bottom edge from the left
    EXPECT_EQ(pixel(5, 5), White);  // inside untouched
}

TEST_F(DrawingTest, ButtonFrameShowsPressedAndRaised) {
    // Raised: light outer top-left, dark outer bottom-right, and shadow one pixel inside the
    // bottom and right edges. Pressed swaps the outer colours and moves the shadow inside the top
    // and left edges.
    drawButtonFrame(surface, 20, 10, White, Black, Grey, false);
    EXPECT_EQ(pixel(0, 0), White);
    EXPECT_EQ(pixel(19, 9), Black);
    EXPECT_EQ(pixel(5, 8), Grey);   // shadow inside the bottom edge
    EXPECT_EQ(pixel(18, 4), Grey);  // and inside the right edge
    // Refilling with red shows that the pressed frame leaves (5, 8), inside the bottom edge,
    // unpainted.
    fillRectangle(surface, RECT{0, 0, 64, 48}, Red);
    drawButtonFrame(surface, 20, 10, White, Black, Grey, true);
    EXPECT_EQ(pixel(0, 0), Black);
    EXPECT_EQ(pixel(19, 9), White);
    EXPECT_EQ(pixel(5, 1), Grey);  // shadow inside the top edge
    EXPECT_EQ(pixel(1, 5), Grey);  // and inside the left edge
    EXPECT_EQ(pixel(5, 8), Red);
}

TEST_F(DrawingTest, GradientsRunBetweenTheirColoursAndEqualColoursFill) {
    horizontalGradient(surface, RECT{0, 0, 64, 4}, Black, White);
    // The red channel stands for the grey level. The end pixels are near black and white, and the
    // middle column is within 8 of 128.
    EXPECT_LT(GetRValue(pixel(0, 1)), 8);
    EXPECT_GT(GetRValue(pixel(63, 1)), 247);
    EXPECT_NEAR(GetRValue(pixel(32, 1)), 128, 8);
    verticalGradient(surface, RECT{0, 10, 4, 42}, Red, Blue);
    // The rectangle's bottom is exclusive, so row 41 is the last row painted and must be nearly
    // pure blue.
    EXPECT_GT(GetRValue(pixel(1, 10)), 240);
    EXPECT_GT(GetBValue(pixel(1, 41)), 240);
    // With equal colours the rectangle is filled solid, so both corners are exactly grey.
    verticalGradient(surface, RECT{10, 10, 20, 20}, Grey, Grey);
    EXPECT_EQ(pixel(10, 10), Grey);
    EXPECT_EQ(pixel(19, 19), Grey);
}

TEST_F(DrawingTest, LinesAreOnePixelAndGivenLength) {
    // verticalLine(5, 2, 3) covers y 2..4 and horizontalLine(10, 20, 4) covers x 10..13, each one
    // pixel thick.
    verticalLine(surface, 5, 2, 3, Red);
    horizontalLine(surface, 10, 20, 4, Blue);
    EXPECT_EQ(pixel(5, 4), Red);
    EXPECT_EQ(pixel(5, 5), White);
    EXPECT_EQ(pixel(6, 3), White);
    EXPECT_EQ(pixel(13, 20), Blue);
    EXPECT_EQ(pixel(14, 20), White);
    EXPECT_EQ(pixel(12, 21), White);
}

TEST_F(DrawingTest, WidgetDrawingMovesTheOriginAndRestoresIt) {
    FontSpec font;
    createFont(font, u"Tahoma", 13, 0, RUSSIAN_CHARSET);
    // The rectangle at 0,0 lands at 30,20. After endWidgetDrawing the origin is back at 0,0, and
    // savedObject is null again.
    beginWidgetDrawing(surface, font, 30, 20);
    fillRectangle(surface, RECT{0, 0, 2, 2}, Red);
    endWidgetDrawing(surface);
    fillRectangle(surface, RECT{0, 0, 1, 1}, Blue);
    EXPECT_EQ(pixel(30, 20), Red);
    EXPECT_EQ(pixel(0, 0), Blue);
    EXPECT_EQ(surface.savedObject, nullptr);
}

TEST_F(DrawingTest, TextIsDrawnClippedAndMeasured) {
    FontSpec font;
    createFont(font, u"Tahoma", 13, 700, RUSSIAN_CHARSET);
    EXPECT_TRUE(font.owned);
    EXPECT_EQ(font.height, 13);
    EXPECT_EQ(font.faceName.view(), u"Tahoma");
    beginWidgetDrawing(surface, font, 0, 0);
    // drawText returns false for null, empty or zero-length text, and textWidth gives 0 for null
    // or zero length.
    EXPECT_FALSE(drawText(surface, 0, 0, nullptr, 3, nullptr));
    EXPECT_FALSE(drawText(surface, 0, 0, u"", 3, nullptr));
    EXPECT_FALSE(drawText(surface, 0, 0, u"abc", 0, nullptr));
    EXPECT_EQ(textWidth(surface, u"abc", 0), 0);
    EXPECT_EQ(textWidth(surface, nullptr, 3), 0);
    const int wide = textWidth(surface, u"MMMM", 4);
    EXPECT_GT(wide, textWidth(surface, u"MM", 2));

    setTextColour(surface, Black);
    const RECT clip{0, 0, 10, 48};
    // Eight M's are wider than the 10-pixel clip. The loop below checks that something is inked
    // left of x 10 and that nothing changed at x 10 or beyond in rows 0..19.
    EXPECT_TRUE(drawTextWhole(surface, 0, 2, u"MMMMMMMM", &clip));
    endWidgetDrawing(surface);
    bool inked = false;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 10; ++x) inked |= pixel(x, y) != White;
        for (int x = 10; x < 64; ++x) ASSERT_EQ(pixel(x, y), White) << x << "," << y;
    }
    EXPECT_TRUE(inked);
}

// A font with inherit false keeps its handle, face and ownership. A default FontSpec receives the
// window font's handle, face and height without ownership.
TEST(FontCopy, OnlyIntoInheritingFontsAndWithoutOwnership) {
    ASSERT_TRUE(test::ensureDisplay());
    FontSpec window;
    createFont(window, u"Tahoma", 13, 0, RUSSIAN_CHARSET);
    FontSpec own;
    createFont(own, u"Marlett", 10, 0, SYMBOL_CHARSET);
    own.inherit = false;
    HFONT ownHandle = own.handle;
    copyFont(window, own);
    EXPECT_EQ(own.handle, ownHandle);
    EXPECT_EQ(own.faceName.view(), u"Marlett");
    EXPECT_TRUE(own.owned);

    FontSpec inheriting;
    copyFont(window, inheriting);
    EXPECT_EQ(inheriting.handle, window.handle);
    EXPECT_FALSE(inheriting.owned);
    EXPECT_EQ(inheriting.faceName.view(), u"Tahoma");
    EXPECT_GT(inheriting.height, 0);
}

// The delta is unsigned 16-bit, so 65486 is -50. (100, 20, 250) - 50 gives (50, 0, 200) with green
// clamped, and + 50 gives (150, 70, 255) with red clamped.
TEST(AdjustColour, ClampsEveryChannel) {
    const struct {
        COLORREF in;
        std::uint16_t delta;
        COLORREF out;
    } cases[] = {{RGB(100, 20, 250), 65486, RGB(50, 0, 200)},
                 {RGB(100, 20, 250), 50, RGB(150, 70, 255)},
                 {RGB(0, 0, 0), 65486, RGB(0, 0, 0)},
                 {RGB(1, 2, 3), 0, RGB(1, 2, 3)}};
    for (const auto& c : cases) EXPECT_EQ(adjustColour(c.in, c.delta), c.out);
}

// The bitmap is kept only when the new size is no larger and at most 10 smaller in each dimension;
// the kept surface still reports 400 x 300. 390 x 290 is kept, while 380 wide, 289 high, 401 or
// 301 replace it.
TEST(SurfaceResize, KeepsTheBitmapWithinTenPixelsOfSlack) {
    ASSERT_TRUE(test::ensureDisplay());
    test::ToolkitWindow host(120, 80, false);
    const struct {
        int width, height;
        bool kept;
    } cases[] = {{395, 300, true},  {390, 290, true},  {400, 300, true}, {401, 300, false},
                 {380, 300, false}, {400, 289, false}, {400, 301, false}};
    for (const auto& c : cases) {
        Surface surface;
        createSurface(host.window.hwnd, surface, 400, 300);
        HBITMAP before = surface.bitmap;
        resizeSurface(surface, c.width, c.height);
        EXPECT_EQ(surface.bitmap == before, c.kept) << c.width << " x " << c.height;
        EXPECT_EQ(surface.width, c.kept ? 400 : c.width);
        EXPECT_EQ(surface.height, c.kept ? 300 : c.height);
    }
}

TEST(SurfaceCreation, ReportsAWindowWithoutDeviceContext) {
    ASSERT_TRUE(test::ensureDisplay());
    test::MessageBoxRecorder boxes;
    Surface surface;
    // With this handle, createSurface gets no device context and reports it through exactly one
    // system-modal information box, which the recorder captures.
    createSurface(static_cast<HWND>(0x7FFFFFF0), surface, 10, 10);
    EXPECT_EQ(boxes.countWithText(u"Failed to create a Device Context!"), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Information");
    EXPECT_EQ(boxes.boxes()[0].flags, MB_SYSTEMMODAL | MB_ICONINFORMATION);
}

// A 32-bit top-down DIB section of two 1-pixel cells.
HBITMAP twoCellStrip(void** bits) {
    // Width 2 gives two one-pixel cells, and height -1 makes the rows top-down.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

TEST(BitmapStripTest, PremultipliesInPlaceAndLoadsOnlyOnce) {
    ASSERT_TRUE(test::ensureDisplay());
    void* bits = nullptr;
    HBITMAP bitmap = twoCellStrip(&bits);
    ASSERT_NE(bitmap, nullptr);
    auto* pixels = static_cast<BYTE*>(bits);
    // The bytes are in BGRA order. The first pixel is blue 200, green 100, red 50 with alpha 128;
    // the second is white with alpha 0.
    const BYTE cells[8] = {200, 100, 50, 128, 255, 255, 255, 0};
    std::copy(cells, cells + 8, pixels);
    HDC dc = CreateCompatibleDC(nullptr);
    premultiply(bitmap, dc);
    // Each colour byte is scaled by alpha / 255 with integer division: 200 * 128 / 255 = 100, 100
    // gives 50 and 50 gives 25. Alpha itself is unchanged.
    EXPECT_EQ(pixels[0], 200 * 128 / 255);
    EXPECT_EQ(pixels[1], 100 * 128 / 255);
    EXPECT_EQ(pixels[2], 50 * 128 / 255);
    EXPECT_EQ(pixels[3], 128);
    EXPECT_EQ(pixels[4], 0);  // fully transparent becomes black
    DeleteDC(dc);

    BitmapStrip strip;
    strip.memoryDC = CreateCompatibleDC(nullptr);
    strip.bitmap = bitmap;
    SelectObject(strip.memoryDC, bitmap);
    strip.height = 1;
    // The strip already has a bitmap, so loadStrip keeps that bitmap and only sets the cell width
    // to 7.
    loadStrip(strip, 112, 7, nullptr);
    EXPECT_EQ(strip.bitmap, bitmap);
    EXPECT_EQ(strip.cellWidth, 7);
    releaseStrip(strip);
}

}  // namespace
