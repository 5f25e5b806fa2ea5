/*
 * Checks Slider through clicks, drags and paints in a test window. A position maps onto 0..maximum
 * and clamps at the ends, and the painted text shows the value as a percentage. Fill and text
 * colours split at the fill edge. colouredSlider gives each slider pure, distinct colours so
 * single pixels can tell fill, track and the two text colours apart. A slider is built from y,
 * size and callback, and most tests then set x to 10 with setBounds while keeping the other
 * values.
 */
#include "gui/slider.h"

#include <gtest/gtest.h>

#include "tests/support/gui_harness.h"

namespace {

using test::ToolkitWindow;

constexpr COLORREF FillColour = RGB(0, 160, 0);
constexpr COLORREF TrackColour = RGB(255, 255, 255);
constexpr COLORREF FillText = RGB(255, 0, 0);
constexpr COLORREF EmptyText = RGB(0, 0, 255);

Slider* colouredSlider(int y, int width, int height, WidgetCallback callback) {
    auto* slider = new Slider(y, width, height, callback);
    slider->trackTop = slider->trackBottom = TrackColour;
    slider->fillStart = slider->fillEnd = FillColour;
    slider->altFillStart = slider->altFillEnd = RGB(100, 100, 100);
    slider->frameLight = RGB(1, 1, 1);
    slider->frameDark = RGB(2, 2, 2);
    slider->fillTextColour = FillText;
    slider->textColour = EmptyText;
    return slider;
}

TEST(SliderTest, ClicksMapOntoTheValueRangeAndClampAtTheEnds) {
    ToolkitWindow host(300, 120, false);
    Slider* slider = colouredSlider(20, 200, 16, nullptr);
    slider->setBounds(10, KeepValue, KeepValue, KeepValue);
    slider->maximum = 100;
    addWidget(slider, host.window);
    const struct {
        int x;
        int value;
    } cases[] = {{10, 0}, {210, 100}, {209, 100}, {109, 50}, {60, 25}};
    for (const auto& c : cases) {
        host.ticks(40);
        host.click(c.x, 25);
        EXPECT_EQ(slider->value, c.value) << c.x;
    }
    // Dragging beyond the ends holds the ends.
    host.ticks(40);
    host.mouse(WM_LBUTTONDOWN, 100, 25, MK_LBUTTON);
    host.mouse(WM_MOUSEMOVE, 290, 25, MK_LBUTTON);
    EXPECT_EQ(slider->value, 100);
    host.mouse(WM_MOUSEMOVE, 0, 25, MK_LBUTTON);
    EXPECT_EQ(slider->value, 0);
    // A move counts only while wParam is exactly MK_LBUTTON. With Shift also down, the value stays
    // at 0.
    host.mouse(WM_MOUSEMOVE, 100, 25, MK_LBUTTON | MK_SHIFT);  // not the left button alone
    EXPECT_EQ(slider->value, 0);
    host.mouse(WM_LBUTTONUP, 100, 25);
    EXPECT_FALSE(slider->pressed);
}

TEST(SliderTest, VerticalSlidersCountFromTheBottom) {
    ToolkitWindow host(300, 200, false);
    Slider* slider = colouredSlider(10, 16, 100, nullptr);
    slider->orientation = SliderVertical;
    slider->maximum = 9;
    addWidget(slider, host.window);
    slider->setBounds(10, KeepValue, KeepValue, KeepValue);
    // The slider covers y 10..110 and counts upward. A press on the bottom edge gives 0. At the
    // top, the formula below yields 10 * 100 / 100 = 10, which is clamped to the maximum 9.
    host.mouse(WM_LBUTTONDOWN, 15, 110, MK_LBUTTON);
    EXPECT_EQ(slider->value, 0);
    host.mouse(WM_MOUSEMOVE, 15, 10, MK_LBUTTON);
    EXPECT_EQ(slider->value, 9);
    host.mouse(WM_MOUSEMOVE, 15, 60, MK_LBUTTON);
    EXPECT_EQ(slider->value, 5);  // 10 * (100 - 50) / 100
}

TEST(SliderTest, TextShowsThePercentage) {
    ToolkitWindow host(300, 120, false);
    // A lambda without captures converts to the plain function pointer a widget callback takes.
    // That is why the captured text has to live in a static.
    static std::u16string shown;
    auto capture = [](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        // Painting sends WM_NCPAINT with lParam pointing at the slider's text buffer, so the text
        // can be read straight from the callback.
        if (message == WM_NCPAINT && lParam) shown = reinterpret_cast<TextBuffer*>(lParam)->c_str();
        return 0;
    };
    Slider* slider = colouredSlider(20, 200, 16, capture);
    addWidget(slider, host.window);
    const struct {
        int maximum;
        int value;
        int tenths;
        int orientation;
        const char16_t* text;
    } cases[] = {{65535, 65535, 0, SliderHorizontal, u"100%"}, {65535, 32768, 0, SliderHorizontal, u"50%"},
                 {65535, 32767, 0, SliderHorizontal, u"49%"},  {65535, 32767, 1, SliderHorizontal, u"49.9%"},
                 {65535, 0, 0, SliderHorizontal, u"0%"},       {200, 101, 1, SliderVertical, u"50.5"},
                 {200, 200, 1, SliderVertical, u"M"}};
    // Percentages truncate: 32767 of 65535 is 49.998, shown as 49%, or as 49.9% with tenths.
    // Vertical sliders drop the percent sign and show M at the maximum.
    for (const auto& c : cases) {
        slider->maximum = c.maximum;
        slider->showTenths = c.tenths;
        slider->orientation = c.orientation;
        slider->setValue(c.value);
        shown.clear();
        EXPECT_TRUE(slider->paint());
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(slider->text.view(), c.text);
    }
    // setValue clamps into 0..maximum, and here the maximum is the last case's 200.
    slider->setValue(70000);
    EXPECT_EQ(slider->value, 200);
    slider->setValue(-3);
    EXPECT_EQ(slider->value, 0);
}

TEST(SliderTest, TextTakesTwoColoursWhereTheFillPasses) {
    ToolkitWindow host(300, 120, false);
    Slider* slider = colouredSlider(20, 200, 16, nullptr);
    slider->setBounds(10, KeepValue, KeepValue, KeepValue);
    slider->maximum = 100;
    slider->setValue(50);
    addWidget(slider, host.window);
    slider->paint();
    // strong accepts a colour with one channel above 180 and the other two below 90, so smoothed
    // text edges still count as red or blue.
    auto strong = [](COLORREF c, int channel) {
        const int v[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
        return v[channel] > 180 && v[(channel + 1) % 3] < 90 && v[(channel + 2) % 3] < 90;
    };
    // 199 * 50 / 100 = 99, so d is 108.
    const int d = 10 + 199 * 50 / 100 - 1;  // the fill's edge in window coordinates
    int redLeft = 0, blueLeft = 0, redRight = 0, blueRight = 0;
    // Only rows 21..34 and columns 11..208 inside the frame are scanned. Column d itself is
    // skipped because it holds the fill's edge line.
    for (int y = 21; y < 35; ++y) {
        for (int x = 11; x < 209; ++x) {
            const COLORREF c = host.pixel(x, y);
            if (x < d) {
                redLeft += strong(c, 0);
                blueLeft += strong(c, 2);
            } else if (x > d) {
                redRight += strong(c, 0);
                blueRight += strong(c, 2);
            }
        }
    }
    EXPECT_GT(redLeft, 0);
    EXPECT_GT(blueRight, 0);
    EXPECT_EQ(blueLeft, 0);
    EXPECT_EQ(redRight, 0);
    EXPECT_EQ(host.pixel(12, 22), FillColour);
    EXPECT_EQ(host.pixel(d, 34), slider->frameLight);  // the fill edge line, below the text
    EXPECT_EQ(host.pixel(207, 22), TrackColour);
}

TEST(SliderTest, FillReachesTheFrameAtTheMaximumAndVanishesAtZero) {
    ToolkitWindow host(300, 120, false);
    Slider* slider = colouredSlider(20, 100, 16, nullptr);
    slider->setBounds(10, KeepValue, KeepValue, KeepValue);
    slider->maximum = 10;
    addWidget(slider, host.window);
    slider->setValue(10);
    slider->paint();
    // At the maximum the fill runs from 11, just inside the left frame, to 108, the last pixel
    // inside a 100-wide slider at x 10.
    EXPECT_EQ(host.pixel(11, 22), FillColour);
    EXPECT_EQ(host.pixel(10 + 98, 22), FillColour);
    slider->altFill = true;
    slider->paint();
    EXPECT_EQ(host.pixel(14, 22), RGB(100, 100, 100));
    slider->setValue(0);
    slider->paint();
    EXPECT_EQ(host.pixel(11, 22), TrackColour);
}

TEST(SliderTest, NotifyHandsThePaintingToTheCallback) {
    ToolkitWindow host(300, 120, false);
    test::CallbackLog log;
    Slider* slider = colouredSlider(20, 100, 16, test::CallbackLog::callback);
    slider->setBounds(10, KeepValue, KeepValue, KeepValue);
    addWidget(slider, host.window);
    // With notify set, paint only calls back, once, with WM_NCPAINT and lParam 0, and the slider
    // itself draws nothing. The window background is set to RGB(7, 7, 7) and laid out so that
    // pixel 40, 25 shows it.
    slider->notify = true;
    log.clear();
    host.window.backgroundTop = host.window.backgroundBottom = RGB(7, 7, 7);
    relayout(host.window);
    EXPECT_TRUE(slider->paint());
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].message, WM_NCPAINT);
    EXPECT_EQ(log.calls[0].lParam, 0);
    EXPECT_EQ(host.pixel(40, 25), RGB(7, 7, 7));  // nothing drawn by the slider
}

TEST(SliderTest, RightPressesAreReportedInside) {
    ToolkitWindow host(300, 120, false);
    test::CallbackLog log;
    Slider* slider = colouredSlider(20, 100, 16, test::CallbackLog::callback);
    slider->setBounds(10, KeepValue, KeepValue, KeepValue);
    addWidget(slider, host.window);
    log.clear();
    host.mouse(WM_RBUTTONDOWN, 50, 25, MK_RBUTTON);
    host.mouse(WM_RBUTTONUP, 50, 25);
    host.ticks(40);
    // x 250 lies outside the slider's 10..110, so this press is not reported. Only the earlier
    // inside press is logged, and neither press moves the value.
    host.mouse(WM_RBUTTONDOWN, 250, 25, MK_RBUTTON);
    EXPECT_EQ(log.count(WM_RBUTTONDOWN), 1);
    EXPECT_EQ(slider->value, 0);
}

}  // namespace
