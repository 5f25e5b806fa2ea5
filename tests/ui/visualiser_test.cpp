// The visualiser panel on the composed main window under a private X server:
// what it shows with nothing playing, the mode switch by a click and where
// the mode is kept, and the small window's bare panel.
#include <gtest/gtest.h>

#include "core/app_state.h"
#include "media/play_list.h"
#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/plain_main_procedure.h"
#include "tests/support/xvfb.h"
#include "ui/main_layout.h"
#include "ui/main_window.h"
#include "ui/visualiser.h"

namespace {

class VisualiserTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        resetAppState(appState());
        appState().xPos = -100000;
        appState().yPos = -100000;
        playOrderState() = PlayOrderState{};
        ASSERT_TRUE(createMainWindow(test::plainMainWindowProcedure, &events));
        showWindow(0, mainWindow().window);
        test::pumpFor(150);
    }
    void TearDown() override {
        destroyMainWindow();
        playOrderState() = PlayOrderState{};
        resetAppState(appState());
    }

    COLORREF pixel(int dx, int dy) {
        return GetPixel(m.window.backBuffer.memoryDC, m.visualiser->x + dx, m.visualiser->y + dy);
    }
    // Pixels of the panel's lower part in the stopped text's colour (pale
    // yellow on the dark themes), blended or not.
    int textPixels() {
        int count = 0;
        for (int dy = 1; dy < m.visualiser->height - 1; ++dy) {
            for (int dx = 1; dx < m.visualiser->width - 1; ++dx) {
                const COLORREF c = pixel(dx, dy);
                count += GetRValue(c) > 110 && GetGValue(c) > 110 && GetBValue(c) < GetRValue(c) - 20;
            }
        }
        return count;
    }
    void click() {
        const LPARAM at = test::point(m.visualiser->x + 20, m.visualiser->y + 20);
        SendMessageW(m.window.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(m.window.hwnd, WM_LBUTTONUP, 0, at);
    }

    MainWindow& m = mainWindow();
    MainWindowEvents events;
};

TEST_F(VisualiserTest, StoppedPanelNamesItsModeAndAClickSwitchesAndKeepsIt) {
    ASSERT_TRUE(m.visualiser->visible);
    EXPECT_EQ(m.visualiser->width, VisualiserWidth);
    ASSERT_TRUE(drawVisualiser(true));
    // Spectrum background (dark theme) in a row between grid lines.
    EXPECT_EQ(pixel(50, m.visualiser->height - 3), 0x1A1A1Au);
    const int spectrumText = textPixels();
    EXPECT_GT(spectrumText, 20);

    click();
    EXPECT_EQ(m.visualiser->toggleState, 2);
    EXPECT_EQ(appState().SpectrumType, 0u);
    EXPECT_EQ(pixel(50, m.visualiser->height - 3), 0x2F2F2Fu);  // the oscilloscope's background
    const int scopeText = textPixels();
    EXPECT_GT(scopeText, 20);
    EXPECT_NE(scopeText, spectrumText);  // "Oscilliscope" in place of the spectrum's name

    click();
    EXPECT_EQ(m.visualiser->toggleState, 1);
    EXPECT_EQ(appState().SpectrumType, 1u);
    EXPECT_EQ(textPixels(), spectrumText);
}

TEST_F(VisualiserTest, NothingIsDrawnWhileStoppedTicksGoBy) {
    ASSERT_TRUE(drawVisualiser(false));
    SetPixel(m.window.backBuffer.memoryDC, m.visualiser->x + 30, m.visualiser->y + 30, 0x123456);
    const unsigned before = visualiserTicks();
    test::pumpFor(100);
    EXPECT_GT(visualiserTicks(), before);
    EXPECT_EQ(pixel(30, 30), 0x123456u);
}

TEST_F(VisualiserTest, SmallWindowPanelCarriesNoText) {
    toggleSmallMode(ToggleWithoutClick);
    ASSERT_TRUE(test::pumpUntil([&] { return appState().isSmall && m.visualiser->height == SmallHeight; }));
    ASSERT_TRUE(m.visualiser->visible);
    ASSERT_TRUE(drawVisualiser(true));
    EXPECT_EQ(textPixels(), 0);
    // The bar-mode spectrum: plain background, no grid.
    EXPECT_EQ(pixel(10, m.visualiser->height - 2), 0x2F2F2Fu);
    toggleSmallMode(ToggleWithoutClick);
}

}  // namespace
