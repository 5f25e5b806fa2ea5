/*
 * Tests CaptionBar, a drawn title bar with minimize, maximize, close and menu buttons. It covers
 * the bar's defaults, where painting lays the buttons out, the system commands the buttons send,
 * how clicks near a button are pulled onto it, hit testing, the menus opened from the bar,
 * activation colours, clipping of a long title and the millisecond stamp. The fixture builds one
 * caption across a 300 x 120 host, paints it once so the buttons get their positions, and clears
 * the log. Menu tests install a modal loop hook that closes each menu, and TearDown puts the
 * previous hook back.
 */
#include "gui/caption_bar.h"

#include <gtest/gtest.h>

#include "gui/gui_window.h"
#include "gui/window_geometry.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/virtual_keys.h"
#include "platform/window_system.h"
#include "tests/support/gui_harness.h"

namespace {

using test::ToolkitWindow;

// A window of 300 x 120 with a caption across the client width, laid out
// and painted once so that the buttons sit where painting puts them.
class CaptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        caption = new CaptionBar(test::CallbackLog::callback, u"Caption");
        // Both gradient ends share one colour, so the background is flat. The green bottom line
        // can then be told apart pixel by pixel.
        caption->activeLeft = caption->activeRight = RGB(0, 0, 128);
        caption->activeText = RGB(255, 255, 255);
        caption->bottomLine = RGB(0, 255, 0);
        addWidget(caption, host.window);
        caption->setBounds(0, 0, 280, 19);
        // The buttons only take their positions when painted, so this must come before any test
        // clicks them.
        caption->paint();
        host.ticks(40);
        log.clear();
    }
    // Menus opened through the caption are closed at once.
    void SetUpMenuCloser() {
        // The hook runs as each menu's modal loop starts. Posting Escape closes the menu at once,
        // so the test does not block, and the count records each opening.
        previousHook = setModalLoopHook([this](HWND menu) {
            ++menusOpened;
            PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        });
    }
    // Tests that never set a hook hand the default-constructed previousHook back.
    void TearDown() override { setModalLoopHook(previousHook); }

    int centreX(const Button& b) const { return b.x + b.width / 2; }
    int centreY(const Button& b) const { return b.y + b.height / 2; }

    ToolkitWindow host{300, 120};
    test::CallbackLog log;
    CaptionBar* caption = nullptr;
    int menusOpened = 0;
    ModalLoopHook previousHook;
};

// This fresh caption is never added to a window, so it is destroyed directly.
TEST_F(CaptionTest, ConstructsItsButtonsAndFont) {
    auto* fresh = new CaptionBar(nullptr, u"T");
    EXPECT_EQ(fresh->height, 19);
    EXPECT_EQ(fresh->minWidth, 53);
    EXPECT_TRUE(fresh->active);
    EXPECT_EQ(fresh->gradientHorizontal, 1);
    EXPECT_FALSE(fresh->font.inherit);
    EXPECT_EQ(fresh->font.faceName.view(), u"Tahoma");
    EXPECT_EQ(std::u16string(fresh->minimizeButton->text), u"0");
    EXPECT_EQ(std::u16string(fresh->maximizeButton->text), u"1");
    EXPECT_EQ(std::u16string(fresh->closeButton->text), u"r");
    EXPECT_EQ(std::u16string(fresh->menuButton->text), u"7");
    EXPECT_EQ(fresh->closeButton->font.faceName.view(), u"Marlett");
    EXPECT_EQ(fresh->closeButton->font.handle, fresh->minimizeButton->font.handle);
    EXPECT_EQ(fresh->menuButton->font.height, 12);
    EXPECT_EQ(fresh->menuButton->faceTop, 0xC8D0D4u);
    // The result is -1 while no time stamp has been stored.
    EXPECT_EQ(fresh->millisecondsSinceStamp(), -1);
    fresh->destroy(1);
}

TEST_F(CaptionTest, PaintPlacesTheButtonsFromTheRight) {
    const Button& close = *caption->closeButton;
    const Button& maximize = *caption->maximizeButton;
    const Button& minimize = *caption->minimizeButton;
    // Buttons are 16 wide and placed from the right: close at 280 - 16 - 2 = 262, maximize at 262
    // - 18 = 244, and minimize at 244 - 16 = 228, touching maximize.
    EXPECT_EQ(close.x, 280 - 16 - 2);
    EXPECT_EQ(close.y, 2);
    EXPECT_EQ(maximize.x, close.x - 16 - 2);
    EXPECT_EQ(minimize.x, maximize.x - 16);
    EXPECT_EQ(caption->menuButton->x, 2);
    caption->maximizeButton->visible = false;
    caption->paint();
    // With maximize hidden, the next paint moves minimize right, just past where maximize sat.
    EXPECT_EQ(minimize.x, maximize.x + 1);
    // Row 18 is the last row of the 19-pixel caption, which holds the bottom line; the row above
    // it is background.
    EXPECT_EQ(host.pixel(100, 18), RGB(0, 255, 0));  // bottom line
    EXPECT_EQ(host.pixel(100, 17), RGB(0, 0, 128));  // background
}

TEST_F(CaptionTest, ButtonsGiveTheirSystemCommands) {
    const Button& close = *caption->closeButton;
    const Button& minimize = *caption->minimizeButton;
    const Button& maximize = *caption->maximizeButton;
    host.click(centreX(minimize), centreY(minimize));
    host.ticks(40);
    host.click(centreX(maximize), centreY(maximize));
    host.ticks(40);
    // A second click on maximize sends SC_RESTORE, because the window is maximized by then.
    host.click(centreX(maximize), centreY(maximize));
    host.ticks(40);
    host.click(centreX(close), centreY(close));
    EXPECT_EQ(host.systemCommands, (std::vector<WPARAM>{SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_CLOSE}));
    EXPECT_EQ(log.count(WM_LBUTTONUP), 4);  // the caption's callback hears every click
}

TEST_F(CaptionTest, PointsBesideAndAboveTheButtonsArePulledOntoTheirRow) {
    // Right of the close button, in the top row of pixels.
    host.click(280, 0);
    EXPECT_EQ(host.systemCommands, std::vector<WPARAM>{SC_CLOSE});
    host.ticks(40);
    // Above the middle line of the minimize button.
    const Button& minimize = *caption->minimizeButton;
    // y 0 is above minimize's top edge at 2, yet the click still counts for minimize.
    host.click(centreX(minimize), 0);
    EXPECT_EQ(host.systemCommands, (std::vector<WPARAM>{SC_CLOSE, SC_MINIMIZE}));
}

TEST_F(CaptionTest, MenuButtonReportsFiveHundredAndTheIconAreaTheWindowMenu) {
    const Button& menu = *caption->menuButton;
    caption->useMenuButton = true;
    // With the menu button in use, the press answers 1 and the release answers CaptionMenuClicked.
    // Without it, the press answers SC_MOUSEMENU.
    EXPECT_EQ(caption->onMouse(WM_LBUTTONDOWN, MK_LBUTTON, test::point(centreX(menu), centreY(menu))), 1);
    EXPECT_EQ(caption->onMouse(WM_LBUTTONUP, 0, test::point(centreX(menu), centreY(menu))),
              CaptionMenuClicked);

    caption->useMenuButton = false;
    EXPECT_EQ(caption->onMouse(WM_LBUTTONDOWN, MK_LBUTTON, test::point(centreX(menu), centreY(menu))),
              static_cast<LRESULT>(SC_MOUSEMENU));
    caption->onMouse(WM_LBUTTONUP, 0, test::point(centreX(menu), centreY(menu)));
    // A double click on the icon area answers 1 when the menu button is not in use, and 0 when it
    // is.
    EXPECT_EQ(caption->onMouse(WM_LBUTTONDBLCLK, MK_LBUTTON, test::point(centreX(menu), centreY(menu))), 1);
    caption->useMenuButton = true;
    EXPECT_EQ(caption->onMouse(WM_LBUTTONDBLCLK, MK_LBUTTON, test::point(centreX(menu), centreY(menu))), 0);
}

TEST_F(CaptionTest, DoubleClickOnTheIconAreaClosesTheWindow) {
    SetUpMenuCloser();
    const Button& menu = *caption->menuButton;
    host.click(centreX(menu), centreY(menu));
    EXPECT_EQ(menusOpened, 1);  // the first press opens the window menu
    // No ticks pass between the two clicks, so together they make the double click that closes the
    // window.
    host.click(centreX(menu), centreY(menu));
    EXPECT_EQ(host.closeRequests, 1);
}

TEST_F(CaptionTest, FreeAreaAnswersCaptionToHitTests) {
    // WM_NCHITTEST takes screen coordinates, so each offset is added to the client origin.
    RECT client = clientRectOnScreen(host.window.hwnd, nullptr);
    auto hitAt = [&](int x, int y) {
        return host.send(WM_NCHITTEST, 0, test::point(client.left + x, client.top + y));
    };
    EXPECT_EQ(hitAt(120, 10), HTCAPTION);
    const Button& close = *caption->closeButton;
    EXPECT_EQ(hitAt(centreX(close), centreY(close)), HTCLIENT);
    EXPECT_EQ(hitAt(280, 0), HTCLIENT);    // pulled onto the close button
    EXPECT_EQ(hitAt(280, 17), HTCAPTION);  // below the buttons
    EXPECT_EQ(hitAt(120, 60), HTCLIENT);   // below the caption
    caption->visible = false;
    // A hidden caption claims no part of the window as caption.
    EXPECT_EQ(hitAt(120, 10), HTCLIENT);
}

TEST_F(CaptionTest, RightReleaseOnTheFreeAreaOpensTheMenuAtTheCursor) {
    RECT opened{};
    // This hook also records where the menu window opened.
    previousHook = setModalLoopHook([&](HWND menu) {
        ++menusOpened;
        GetWindowRect(menu, &opened);
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    RECT client = clientRectOnScreen(host.window.hwnd, nullptr);
    const LPARAM free = test::point(client.left + 120, client.top + 10);
    // The menu is compared with GetCursorPos rather than the values set here, since the system
    // decides where the cursor ends up.
    SetCursorPos(client.left + 120, client.top + 10);
    host.pump(50);
    host.send(WM_NCRBUTTONDOWN, HTCAPTION, free);
    host.send(WM_NCRBUTTONUP, HTCAPTION, free);
    EXPECT_EQ(menusOpened, 1);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(opened.left, cursor.x);
    EXPECT_EQ(opened.top, cursor.y);
    EXPECT_EQ(log.count(WM_NCRBUTTONUP), 1);
    // On a button the release is not the caption's.
    const Button& close = *caption->closeButton;
    RECT screen = clientRectOnScreen(host.window.hwnd, nullptr);
    const LPARAM onClose = test::point(screen.left + centreX(close), screen.top + centreY(close));
    // The release over the close button belongs to the button, so no second menu opens.
    host.send(WM_NCRBUTTONDOWN, HTCAPTION, onClose);
    host.send(WM_NCRBUTTONUP, HTCAPTION, onClose);
    EXPECT_EQ(menusOpened, 1);
}

TEST_F(CaptionTest, ActivationSwitchesTheColours) {
    caption->inactiveLeft = caption->inactiveRight = RGB(90, 90, 90);
    host.send(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(caption->active);
    EXPECT_EQ(host.pixel(100, 17), RGB(90, 90, 90));
    host.send(WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_TRUE(caption->active);
    EXPECT_EQ(host.pixel(100, 17), RGB(0, 0, 128));
    host.send(WM_ACTIVATE, WA_INACTIVE, 0);
    // A press below the caption still makes the bar active again.
    host.mouse(WM_LBUTTONDOWN, 100, 60, MK_LBUTTON);  // any press activates
    EXPECT_TRUE(caption->active);
}

TEST_F(CaptionTest, ALongTitleIsClippedFourPixelsBeforeTheMinimizeButton) {
    caption->setTitle(u"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
    caption->paint();
    // Columns from the clip edge up to minimize must stay background. Some ink three pixels left
    // of the clip edge shows the title really reaches that far.
    const int clipRight = caption->minimizeButton->x - 4;
    bool inked = false;
    for (int y = 2; y < 17; ++y) {
        inked |= host.pixel(clipRight - 3, y) != RGB(0, 0, 128);
        for (int x = clipRight; x < caption->minimizeButton->x; ++x) {
            ASSERT_EQ(host.pixel(x, y), RGB(0, 0, 128)) << x << "," << y;
        }
    }
    EXPECT_TRUE(inked);
}

TEST(CaptionStamp, CountsMillisecondsSinceTheStoredTimeOfDay) {
    auto* caption = new CaptionBar(nullptr, u"T");
    EXPECT_EQ(caption->millisecondsSinceStamp(), -1);
    // GetLocalTime stores the current time of day, so the elapsed count must fall between 0 and
    // 999 ms.
    GetLocalTime(&caption->timeStamp);
    const int elapsed = caption->millisecondsSinceStamp();
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, 1000);
    caption->destroy(1);
}

}  // namespace
