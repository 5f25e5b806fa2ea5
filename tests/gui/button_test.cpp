/*
 * Exercises the Button and Canvas widgets inside a test toolkit window. It covers construction
 * defaults, the press, drag and release cycle with its pressed look, toggle cycling, the frame
 * each style draws, glyph drawing from a bitmap strip, what a Canvas passes to its callback, and
 * which changes schedule a repaint. Most checks read single pixels back from the host, so they
 * rely on the distinct flat colours that colouredButton gives every part.
 */
#include "gui/button.h"

#include <gtest/gtest.h>

#include "gui/canvas.h"
#include "gui/drawing.h"
#include "platform/bitmaps.h"
#include "platform/device_context.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"

namespace {

using test::ToolkitWindow;

// Each colour differs from the others, so a pixel read back shows which part of the frame painted
// it.
constexpr COLORREF Face = RGB(200, 200, 200);
constexpr COLORREF Light = RGB(255, 255, 255);
constexpr COLORREF Dark = RGB(10, 10, 10);
constexpr COLORREF Shadow = RGB(128, 128, 128);
constexpr COLORREF Accent = RGB(255, 0, 0);

// The button sits at (10,10) and is 40 x 20, so it covers x 10..49 and y 10..29. Giving faceTop
// and faceBottom the same colour makes the face one flat colour. The callback may be null.
Button* colouredButton(WidgetCallback callback) {
    auto* button = new Button(u"", callback, 10, 10, 40, 20);
    button->faceTop = button->faceBottom = Face;
    button->light = Light;
    button->dark = Dark;
    button->shadow = Shadow;
    button->accent = Accent;
    return button;
}

TEST(ButtonTest, ConstructsWithTheDesignedDefaults) {
    // The x given as KeepValue ends up 0, and the requested 2 x 3 is raised to the minimum of 4 x
    // 8.
    auto* button = new Button(nullptr, nullptr, KeepValue, 5, 2, 3);
    EXPECT_EQ(button->kind, KindButton);
    EXPECT_EQ(std::u16string(button->text), u"");
    EXPECT_EQ(button->x, 0);
    EXPECT_EQ(button->y, 5);
    EXPECT_EQ(button->width, 4);  // minimum 4 x 8
    EXPECT_EQ(button->height, 8);
    EXPECT_TRUE(button->visible);
    EXPECT_EQ(button->focusState, FocusNever);
    EXPECT_EQ(button->clipLeft, 1);
    EXPECT_EQ(button->cursorId, IDC_ARROW_ID);
    EXPECT_TRUE(button->onTick());
    EXPECT_FALSE(button->onKey(WM_KEYDOWN, 'A', 0));
    button->destroy(1);
}

TEST(ButtonTest, PressLeaveReleaseIsNoClickAndRestoresTheLook) {
    ToolkitWindow host(200, 120, false);
    test::CallbackLog log;
    Button* button = colouredButton(test::CallbackLog::callback);
    EXPECT_TRUE(addWidget(button, host.window));
    // The point (20,20) is inside the button, so the press takes effect.
    host.mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    EXPECT_TRUE(button->pressedLook);
    // Pixel (10,10) is the top-left corner of the frame: it is dark while pressed and light while
    // raised.
    EXPECT_EQ(host.pixel(10, 10), Dark);  // pressed: dark top-left
    // Dragging out clears pressedLook but keeps the press alive, so moving back in restores the
    // pressed look.
    host.mouse(WM_MOUSEMOVE, 100, 100, MK_LBUTTON);
    EXPECT_FALSE(button->pressedLook);
    EXPECT_EQ(host.pixel(10, 10), Light);
    host.mouse(WM_MOUSEMOVE, 20, 20, MK_LBUTTON);
    EXPECT_TRUE(button->pressedLook);
    host.mouse(WM_MOUSEMOVE, 100, 100, MK_LBUTTON);
    // A release outside the button clears pressed without passing WM_LBUTTONUP to the callback, so
    // it is not a click.
    host.mouse(WM_LBUTTONUP, 100, 100);
    EXPECT_EQ(log.count(WM_LBUTTONUP), 0);
    EXPECT_FALSE(button->pressed);
    EXPECT_EQ(host.pixel(10, 10), Light);
    // Only a press and release both inside the button reach the callback.
    host.click(20, 20);
    EXPECT_EQ(log.count(WM_LBUTTONUP), 1);
}

TEST(ButtonTest, TogglesAlternateOnCompletedClicks) {
    ToolkitWindow host(200, 120, false);
    const struct {
        int start;
        int afterOne;
        int afterTwo;
    } cases[] = {{ToggleOff, ToggleOn, ToggleOff},
                 {ToggleOn, ToggleOff, ToggleOn},
                 {TogglePush, TogglePush, TogglePush}};
    for (const auto& c : cases) {
        Button* button = colouredButton(nullptr);
        // A toggle alternates between off and on with each completed click, while TogglePush never
        // changes.
        button->toggleState = c.start;
        EXPECT_TRUE(addWidget(button, host.window));
        host.ticks(40);
        host.click(20, 20);
        EXPECT_EQ(button->toggleState, c.afterOne);
        host.ticks(40);
        host.click(20, 20);
        EXPECT_EQ(button->toggleState, c.afterTwo);
        // A toggle that is on looks pressed.
        button->paint();
        EXPECT_EQ(host.pixel(10, 10), c.afterTwo == ToggleOn ? Dark : Light);
        // Every case adds its button at the same rectangle, so hiding this one leaves that spot to
        // the next case's button.
        button->visible = false;
    }
}

TEST(ButtonTest, StylesDrawTheirFrames) {
    ToolkitWindow host(200, 120, false);
    Button* button = colouredButton(nullptr);
    EXPECT_TRUE(addWidget(button, host.window));
    // These are the last pixel column and row inside the button: 10 + 40 - 1 = 49 and 10 + 20 - 1
    // = 29.
    const int right = 10 + 39;
    const int bottom = 10 + 19;
    // 3D: shadow inside the bottom and right edges.
    button->paint();
    // In the 3D style the outermost bottom-right pixel is dark, and the shadow runs one pixel
    // inside it.
    EXPECT_EQ(host.pixel(right, bottom), Dark);
    EXPECT_EQ(host.pixel(right - 1, 15), Shadow);
    // Flat: face colour and dark outline, light and shadow inside; pressed: shadow outline.
    button->style = ButtonStyleFlat;
    button->paint();
    EXPECT_EQ(host.pixel(10, 15), Face);
    EXPECT_EQ(host.pixel(right, 15), Dark);
    EXPECT_EQ(host.pixel(11, 15), Light);
    EXPECT_EQ(host.pixel(right - 1, 15), Shadow);
    button->pressedLook = true;
    button->paint();
    EXPECT_EQ(host.pixel(10, 15), Shadow);
    EXPECT_EQ(host.pixel(right, bottom), Shadow);
    // Flat with accent lines: up at the right and bottom inside, down at the left and top.
    button->style = ButtonStyleFlatAccent;
    button->pressedLook = false;
    button->paint();
    // While raised, the accent lines sit two pixels inside the right and bottom edges. Once
    // pressed they move two pixels inside the left and top edges, at 12, and the right-hand line
    // is gone.
    EXPECT_EQ(host.pixel(right - 2, 15), Accent);
    EXPECT_EQ(host.pixel(20, bottom - 2), Accent);
    button->pressedLook = true;
    button->paint();
    EXPECT_EQ(host.pixel(12, 15), Accent);
    EXPECT_EQ(host.pixel(20, 12), Accent);
    EXPECT_NE(host.pixel(right - 2, 15), Accent);
}

TEST(ButtonTest, GlyphModeBlendsTheStripCell) {
    ToolkitWindow host(200, 120, false);
    // Two 6 x 6 cells: opaque blue, then opaque green.
    BITMAPINFO info{};
    // A negative height makes a top-down DIB. Each 32-bit pixel reads as 0xAARRGGBB, so 0xFF0000FF
    // is opaque blue and 0xFF00FF00 is opaque green.
    info.bmiHeader.biWidth = 12;
    info.bmiHeader.biHeight = -6;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    BitmapStrip strip;
    strip.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 12; ++x) pixels[y * 12 + x] = x < 6 ? 0xFF0000FFu : 0xFF00FF00u;
    }
    strip.memoryDC = CreateCompatibleDC(nullptr);
    SelectObject(strip.memoryDC, strip.bitmap);
    strip.cellWidth = 6;
    strip.height = 6;
    Button* button = colouredButton(nullptr);
    button->glyphMode = true;
    button->strip = &strip;
    // Index 1 picks the second 6-pixel cell, x 6..11, which is all green.
    button->glyphIndex = 1;
    EXPECT_TRUE(addWidget(button, host.window));
    button->paint();
    // The cell is drawn at (w/2 - 3, h/2 - 3) = (17, 7) inside the button, which is (27, 17) on
    // screen. It covers x 27..32, so x 26 = 10 + 20 - 4 still shows the face.
    EXPECT_EQ(host.pixel(10 + 20, 10 + 10), RGB(0, 255, 0));
    EXPECT_EQ(host.pixel(10 + 20 - 3, 10 + 10 - 3), RGB(0, 255, 0));  // cell at (w/2 - 3, h/2 - 3)
    EXPECT_EQ(host.pixel(10 + 20 - 4, 10 + 10), Face);
    // The strip lives on the stack, so it is released here after the last paint.
    releaseStrip(strip);
}

TEST(CanvasTest, HearsItsLifeAndPaintsThroughTheCallback) {
    ToolkitWindow host(200, 120, false);
    test::CallbackLog log;
    // The callback hears WM_CREATE, WM_SIZE and WM_MOVE from the constructor alone, before the
    // canvas is added to any window. Its size starts at the 4 x 8 minimum.
    auto* canvas = new Canvas(test::CallbackLog::callback, 5, 6);
    EXPECT_EQ(log.messages(), (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(canvas->width, 4);
    EXPECT_EQ(canvas->height, 8);
    EXPECT_TRUE(addWidget(canvas, host.window));
    log.clear();
    // Position is kept and only the size changes, so the callback hears WM_SIZE alone.
    canvas->setBounds(KeepValue, KeepValue, 50, 30);
    EXPECT_EQ(log.messages(), std::vector<UINT>{WM_SIZE});
    log.clear();
    // A paint reaches the callback as WM_NCPAINT. One tick produces two WM_TIMER messages, and the
    // unfocused canvas gets no WM_KEYDOWN.
    EXPECT_TRUE(canvas->paint());
    host.ticks(1);
    host.send(WM_KEYDOWN, 'A');  // not focused: no key
    EXPECT_EQ(log.messages(),
              (std::vector<UINT>{WM_NCPAINT, WM_TIMER, WM_TIMER}));  // tick, then the window's pass-on
    canvas->visible = false;
    log.clear();
    // Once hidden, the canvas neither paints nor passes on ticks.
    EXPECT_FALSE(canvas->paint());
    host.ticks(1);
    EXPECT_TRUE(log.calls.empty());
    // onKey still reaches the callback while hidden and reports whether the answer was nonzero:
    // true for the log's default answer, false once the answer is 0. onTick follows the same rule.
    EXPECT_TRUE(canvas->onKey(WM_KEYDOWN, 'A', 0));
    log.answer = [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
    EXPECT_FALSE(canvas->onKey(WM_KEYDOWN, 'A', 0));
    EXPECT_FALSE(canvas->onTick());
}

TEST(CanvasTest, ACallbackThatDeclinesAPressHearsItTwice) {
    ToolkitWindow host(200, 120, false);
    test::CallbackLog log;
    auto* canvas = new Canvas(test::CallbackLog::callback, 10, 10);
    canvas->setBounds(KeepValue, KeepValue, 50, 30);
    canvas->toggleState = 2;
    EXPECT_TRUE(addWidget(canvas, host.window));
    // Answering 0 to WM_LBUTTONDOWN declines the press. The callback then hears the press twice,
    // the canvas is not pressed, and the release leaves toggleState at 2.
    log.answer = [](UINT message, WPARAM, LPARAM) -> LRESULT { return message == WM_LBUTTONDOWN ? 0 : 1; };
    log.clear();
    host.mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    EXPECT_EQ(log.count(WM_LBUTTONDOWN), 2);
    EXPECT_FALSE(canvas->pressed);
    host.mouse(WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(canvas->toggleState, 2);

    log.answer = nullptr;  // takes everything
    log.clear();
    host.ticks(40);
    host.mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    // When the press is accepted the callback hears it once. After a completed click toggleState
    // goes from 2 to 1.
    EXPECT_EQ(log.count(WM_LBUTTONDOWN), 1);
    EXPECT_TRUE(canvas->pressed);
    EXPECT_TRUE(canvas->pressedLook);
    // Dragging outside the canvas clears only the pressed look; returning and releasing still
    // completes the click.
    host.mouse(WM_MOUSEMOVE, 150, 100, MK_LBUTTON);
    EXPECT_FALSE(canvas->pressedLook);
    host.mouse(WM_MOUSEMOVE, 20, 20, MK_LBUTTON);
    host.mouse(WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(log.count(WM_LBUTTONUP), 1);
    EXPECT_EQ(canvas->toggleState, 1);
    EXPECT_FALSE(canvas->pressed);
}

// The play button's glyph, a toggle's state and a caption repaint by
// themselves when they change, and only then.
TEST(ButtonTest, ChangingWhatItShowsRepaintsIt) {
    ToolkitWindow host(120, 60);
    auto* button = colouredButton(nullptr);
    ASSERT_TRUE(addWidget(button, host.window));
    struct Change {
        const char* what;
        void (*apply)(Button&);
        bool repaints;
    } changes[] = {
        {"glyph", [](Button& b) { b.setGlyph(2); }, true},
        {"same glyph", [](Button& b) { b.setGlyph(2); }, false},
        {"toggle", [](Button& b) { b.setToggleState(ToggleOn); }, true},
        {"same toggle", [](Button& b) { b.setToggleState(ToggleOn); }, false},
        {"text", [](Button& b) { b.setText(u";"); }, true},
        {"same text", [](Button& b) { b.setText(u";"); }, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Each change must schedule a repaint only if it alters what is shown. Setting the same
        // value again must leave nothing pending.
        change.apply(*button);
        EXPECT_EQ(button->repaintPending(), change.repaints);
        // Waits until the pending repaint has run, so the next change starts with none pending.
        EXPECT_TRUE(test::pumpUntil([&] { return !button->repaintPending(); }));
    }
}

}  // namespace
