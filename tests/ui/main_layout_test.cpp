// Layout figures of the main window, worked out without a window.
#include <gtest/gtest.h>

#include "ui/main_layout.h"

namespace {

// The defaults: marginBig 7, marginSmall 4, a graphical seek bar of 45.
LayoutState defaults() {
    // Each call builds a fresh LayoutState, so every test starts from the same figures and changes
    // only the fields it names.
    return LayoutState{};
}

// The table shows how each figure moves Hc. The threshold Ht is always Hc + 106. A frame adds 16
// (203 to 219). The plain look's 20-pixel bar instead of 45 takes off 25 (203 to 178). A seek
// height of 103 instead of 45 adds 58 (203 to 261).
TEST(MainLayout, CompactHeightsFollowMarginsFrameAndSeekLook) {
    struct Case {
        bool framed;
        bool graphical;
        int seekHeight;
        int compact;    // Hc
        int threshold;  // Ht
    };
    const Case cases[] = {
        {false, true, 45, 203, 309},
        {false, false, 45, 178, 284},
        {true, true, 45, 219, 325},
        {false, true, 103, 261, 367},
    };
    for (const Case& c : cases) {
        LayoutState s = defaults();
        s.framed = c.framed;
        s.seekGraphical = c.graphical;
        s.seekHeight = c.seekHeight;
        SCOPED_TRACE(testing::Message() << c.framed << c.graphical << c.seekHeight);
        EXPECT_EQ(compactMinimumHeight(s), c.compact);
        EXPECT_EQ(compactThreshold(s), c.threshold);
        // compactHeight answers Hc for any client height from 0 up to Ht inclusive, and 0 above
        // Ht. A negative height also gives 0.
        EXPECT_EQ(compactHeight(c.threshold, s), c.compact);
        EXPECT_EQ(compactHeight(c.threshold + 1, s), 0);
        EXPECT_EQ(compactHeight(0, s), c.compact);
        EXPECT_EQ(compactHeight(-1, s), 0);
    }
}

// The columns keep marginBig at the outer edges and marginSmall between them
// for every width, LCR and swap, and the bottom widgets keep their margins.
TEST(MainLayout, ColumnsAndRowsKeepTheirMargins) {
    // 289 is the smallest track width fillMinMaxInfo allows. 418 and 419 sit at and just past the
    // default client width.
    for (int width : {289, 418, 419, 1000}) {
        for (int lcr : {0, 1, 2}) {
            for (bool swap : {false, true}) {
                LayoutState s = defaults();
                s.lcr = lcr;
                s.swapPanels = swap;
                const int height = 600;
                const MainLayout l = computeLayout(width, height, s);
                SCOPED_TRACE(testing::Message() << width << " lcr " << lcr << " swap " << swap);
                const WidgetPlace& files = l[WidgetFileList];
                const WidgetPlace& play = l[WidgetPlayList];
                const WidgetPlace& volume = l[WidgetVolume];
                EXPECT_FALSE(l.compact);
                // The volume slider is 20 wide and keeps marginBig to the right edge. At width 418
                // this gives x 391, as in the default figures.
                EXPECT_EQ(volume.x, width - 20 - 7);
                // lcr 0 shows both panels. lcr 1 and 2 show one each, and swap exchanges which
                // panel each value picks.
                EXPECT_EQ(files.visible, lcr == 0 || lcr == (swap ? 1 : 2));
                EXPECT_EQ(play.visible, lcr == 0 || lcr == (swap ? 2 : 1));
                // The status list follows the PlayList's visibility, and the location bar follows
                // the FileList's.
                EXPECT_EQ(l[WidgetStatus].visible, play.visible);
                EXPECT_EQ(l[WidgetLocation].visible, files.visible);
                const WidgetPlace& left = swap ? play : files;
                const WidgetPlace& right = swap ? files : play;
                // With both panels shown, the margin sum fixes where the right panel ends: 7 +
                // left + 4 + right + 7 reaches the volume slider.
                if (lcr == 0) {
                    EXPECT_EQ(left.x, 7);
                    EXPECT_EQ(right.x, left.right() + 4);
                    EXPECT_EQ(right.right(), volume.x - 7);
                } else {
                    const WidgetPlace& shown = files.visible ? files : play;
                    EXPECT_EQ(shown.x, 7);
                    EXPECT_EQ(shown.right(), volume.x - 7);
                }
                // The bottom stack, from top to bottom: status, a gap of 4, track information, a
                // gap of 7, then the seek bar, which ends 7 above the client bottom.
                EXPECT_EQ(l[WidgetStatus].bottom() + 4, l[WidgetTrackInfo].y);
                EXPECT_EQ(l[WidgetTrackInfo].bottom() + 7, l[WidgetSeekBar].y);
                EXPECT_EQ(l[WidgetSeekBar].bottom(), height - 7);
                EXPECT_EQ(l[WidgetSeekBar].right(), width - 7);
                EXPECT_EQ(l[WidgetVisualiser].right(), volume.x - 7);
                EXPECT_EQ(volume.bottom() + 7, l[WidgetSeekBar].y);
            }
        }
    }
}

TEST(MainLayout, DefaultWindowFigures) {
    // 418 x 558 is the client of the default 426 x 566 window with a 4-pixel frame on each side.
    // Worked example: PlayList x 197 = 7 + 186 + 4, track information y 407 = 350 + 53 + 4, seek
    // bar y 506 = 558 - 7 - 45.
    const MainLayout l = computeLayout(418, 558, defaults());
    auto rect = [&](int widget) {
        const WidgetPlace& p = l[widget];
        return std::vector<int>{p.x, p.y, p.width, p.height};
    };
    EXPECT_EQ(rect(WidgetCaption), (std::vector<int>{0, 0, 418, 19}));
    EXPECT_EQ(rect(WidgetLocation), (std::vector<int>{7, 26, 186, 19}));
    EXPECT_EQ(rect(WidgetSettings), (std::vector<int>{197, 26, 54, 19}));
    EXPECT_EQ(rect(WidgetShuffle), (std::vector<int>{258, 26, 50, 19}));
    EXPECT_EQ(rect(WidgetLoop), (std::vector<int>{310, 26, 20, 19}));
    EXPECT_EQ(rect(WidgetEngineLoad), (std::vector<int>{368, 26, 43, 19}));
    EXPECT_EQ(rect(WidgetPlayList), (std::vector<int>{197, 52, 187, 294}));
    EXPECT_EQ(rect(WidgetStatus), (std::vector<int>{197, 350, 187, 53}));
    EXPECT_EQ(rect(WidgetTrackInfo), (std::vector<int>{7, 407, 265, 92}));
    EXPECT_EQ(rect(WidgetVisualiser), (std::vector<int>{276, 407, 108, 92}));
    EXPECT_EQ(rect(WidgetPrevious), (std::vector<int>{7, 507, 20, 20}));
    EXPECT_EQ(rect(WidgetNext), (std::vector<int>{29, 507, 20, 20}));
    EXPECT_EQ(rect(WidgetPlay), (std::vector<int>{7, 531, 20, 20}));
    EXPECT_EQ(rect(WidgetStop), (std::vector<int>{29, 531, 20, 20}));
    EXPECT_EQ(rect(WidgetSeekBar), (std::vector<int>{57, 506, 354, 45}));
    EXPECT_EQ(rect(WidgetVolume), (std::vector<int>{391, 52, 20, 447}));
    EXPECT_FALSE(l[WidgetTimeList].visible);
}

TEST(MainLayout, CompactJumpHidesBothPanelsAndTheyComeBack) {
    const LayoutState s = defaults();
    // frame holds the window frame's total width and height, which fitSizingRect adds back onto
    // the client height it picks.
    const SIZE frame{8, 8};
    // Dragging the bottom edge up to a client height of 300 (below Ht 309).
    RECT rect{100, 100, 526, 100 + 300 + 8};
    // When the bottom edge is dragged, the top stays put and the height snaps to Hc + frame, 203 +
    // 8 = 211.
    EXPECT_TRUE(fitSizingRect(rect, WMSZ_BOTTOM, frame, s));
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(rect.bottom - rect.top, 203 + 8);
    // The top edge moves instead when it is the one dragged.
    rect = RECT{100, 100, 526, 100 + 250 + 8};
    // When the top edge is dragged, the bottom stays at 100 + 250 + 8 = 358, and the top moves to
    // 147.
    EXPECT_TRUE(fitSizingRect(rect, WMSZ_TOPLEFT, frame, s));
    EXPECT_EQ(rect.bottom, 358);
    EXPECT_EQ(rect.bottom - rect.top, 211);
    // Past the threshold nothing changes.
    rect = RECT{100, 100, 526, 100 + 310 + 8};
    // A client height of 310 is one past Ht 309, so the rectangle is left alone and the call
    // reports false.
    EXPECT_FALSE(fitSizingRect(rect, WMSZ_BOTTOM, frame, s));

    // A client height exactly Hc lays out compact. The track information then moves up to y 52,
    // where the panels began.
    const MainLayout compact = computeLayout(418, 203, s);
    EXPECT_TRUE(compact.compact);
    for (int hidden : {WidgetFileList, WidgetPlayList, WidgetStatus, WidgetLocation}) {
        EXPECT_FALSE(compact[hidden].visible) << hidden;
    }
    // Settings takes x 7, the spot the hidden location bar had.
    EXPECT_EQ(compact[WidgetSettings].x, 7);
    EXPECT_EQ(compact[WidgetTrackInfo].y, 52);
    EXPECT_EQ(compact[WidgetTrackInfo].bottom() + 7, compact[WidgetSeekBar].y);

    const MainLayout tall = computeLayout(418, 310, s);
    EXPECT_FALSE(tall.compact);
    for (int shown : {WidgetFileList, WidgetPlayList, WidgetStatus, WidgetLocation}) {
        EXPECT_TRUE(tall[shown].visible) << shown;
    }
    // Maximized windows are never compact.
    LayoutState maximized = s;
    maximized.maximized = true;
    EXPECT_FALSE(computeLayout(418, 250, maximized).compact);
}

TEST(MainLayout, TimeListNeedsRoomBesideTheSeekBar) {
    LayoutState s = defaults();
    // At seekHeight 100 there is not yet room for the time list; 101 is the first height that
    // shows it.
    s.seekHeight = 100;  // mB + 93
    EXPECT_FALSE(computeLayout(418, 700, s)[WidgetTimeList].visible);
    s.seekHeight = 101;
    const MainLayout l = computeLayout(418, 700, s);
    EXPECT_TRUE(l[WidgetTimeList].visible);
    EXPECT_EQ(l[WidgetTimeList].y, l[WidgetSeekBar].y);
    EXPECT_LT(l[WidgetTimeList].bottom(), l[WidgetPrevious].y);
    s.seekGraphical = false;
    EXPECT_FALSE(computeLayout(418, 700, s)[WidgetTimeList].visible);
    // The plain look gives the seek bar a fixed height of 20, whatever seekHeight holds.
    EXPECT_EQ(computeLayout(418, 700, s)[WidgetSeekBar].height, 20);
}

TEST(MainLayout, SmallModeRowAndLimits) {
    LayoutState s = defaults();
    s.small = true;
    // The small-mode row at width 600 puts the controls left to right, with the caption filling
    // from 299 to the right edge.
    const MainLayout l = computeLayout(600, 16, s);
    EXPECT_EQ(l[WidgetVolume].x, -1);
    EXPECT_EQ(l[WidgetPrevious].x, 39);
    EXPECT_EQ(l[WidgetNext].x, 93);
    EXPECT_EQ(l[WidgetSeekBar].x, 110);
    EXPECT_EQ(l[WidgetVisualiser].x, 259);
    EXPECT_EQ(l[WidgetCaption].x, 299);
    EXPECT_EQ(l[WidgetCaption].right(), 600);
    for (int hidden : {WidgetFileList, WidgetPlayList, WidgetStatus, WidgetLocation, WidgetTimeList,
                       WidgetTrackInfo, WidgetShuffle, WidgetLoop, WidgetSettings}) {
        EXPECT_FALSE(l[hidden].visible) << hidden;
    }

    MINMAXINFO info{};
    // In small mode the height is fixed. The minimum and maximum are both 16 + 2 = 18, so the
    // window cannot be resized vertically.
    fillMinMaxInfo(info, s, SIZE{2, 2}, RECT{0, 0, 1280, 1000});
    EXPECT_EQ(info.ptMinTrackSize.x, 248);
    EXPECT_EQ(info.ptMinTrackSize.y, 18);
    EXPECT_EQ(info.ptMaxTrackSize.y, 18);
    EXPECT_EQ(info.ptMaxSize.y, 18);

    s.small = false;
    info = MINMAXINFO{};
    // In normal mode the minimum height is Hc + frame (211). The maximized window sits half a
    // frame outside the work area (-4) and is one frame larger than it: 1280 + 8 by 1000 + 8.
    fillMinMaxInfo(info, s, SIZE{8, 8}, RECT{0, 0, 1280, 1000});
    EXPECT_EQ(info.ptMinTrackSize.x, 289);
    EXPECT_EQ(info.ptMinTrackSize.y, 203 + 8);
    EXPECT_EQ(info.ptMaxPosition.x, -4);
    EXPECT_EQ(info.ptMaxSize.x, 1288);
    EXPECT_EQ(info.ptMaxSize.y, 1008);
}

TEST(MainLayout, SmallModeKeepsBottomAndRightAnchors) {
    const RECT work{0, 0, 1280, 1000};
    // This window touches the work area's bottom, and its right edge 1226 lies past 960, three
    // quarters of 1280. Both the small and the restored rectangle keep those two edges.
    const RECT normal{900, 500, 1226, 1000};  // on the bottom, right of three quarters
    const RECT small = smallModeRect(normal, normal, true, work);
    EXPECT_EQ(small.bottom, 1000);
    EXPECT_EQ(small.bottom - small.top, 18);
    EXPECT_EQ(small.right, 1226);
    EXPECT_EQ(small.right - small.left, 564);
    const RECT back = smallModeRect(small, normal, false, work);
    EXPECT_EQ(back.bottom, 1000);
    EXPECT_EQ(back.right, 1226);
    EXPECT_EQ(back.bottom - back.top, 500);
    // A window in the middle keeps its top left corner.
    const RECT middle{100, 100, 526, 666};
    EXPECT_EQ(smallModeRect(middle, middle, true, work).left, 100);
    EXPECT_EQ(smallModeRect(middle, middle, true, work).top, 100);
}

TEST(MainLayout, CaptionDragSnapsWithinElevenPixelsUnlessCtrl) {
    const RECT work{0, 0, 1280, 1000};
    struct Case {
        POINT pointer;
        bool control;
        LONG left;
        LONG top;
    };
    // The drag offset is (50, 10); the window is 400 x 500.
    const Case cases[] = {
        {{61, 21}, false, 0, 0},                  // 11 away: snaps
        {{62, 22}, false, 12, 12},                // 12 away: stays
        {{61, 21}, true, 11, 11},                 // Ctrl: no snapping
        {{50 + 875, 10 + 495}, false, 880, 500},  // right and bottom 5 away
        {{50 - 5, 10 - 7}, false, 0, 0},          // beyond the edge snaps back too
    };
    // The window's top left follows the pointer minus the drag offset, then snaps to each
    // work-area edge it lies within 11 pixels of. Worked example: pointer (925, 505) gives left
    // 875, so right 1275 is 5 from 1280 and left becomes 880. Top 495 gives bottom 995, so top
    // becomes 500.
    for (const Case& c : cases) {
        RECT rect{300, 300, 700, 800};
        snapMovingRect(rect, c.pointer, POINT{50, 10}, work, c.control);
        EXPECT_EQ(rect.left, c.left) << c.pointer.x;
        EXPECT_EQ(rect.top, c.top) << c.pointer.y;
        // Snapping only moves the window; its 400 x 500 size never changes.
        EXPECT_EQ(rect.right - rect.left, 400);
        EXPECT_EQ(rect.bottom - rect.top, 500);
    }
}

TEST(MainLayout, StartRectIsAlwaysOnTheWorkArea) {
    const RECT work{0, 30, 1280, 1000};
    // First run: centred with the default size.
    RECT r = startRect(-100000, -100000, 0, 0, work);
    EXPECT_EQ(r.right - r.left, 426);
    EXPECT_EQ(r.bottom - r.top, 566);
    EXPECT_EQ(r.left, (1280 - 426) / 2);
    EXPECT_EQ(r.top, 30 + (970 - 566) / 2);
    // A stored position from a wider screen comes back onto this one.
    r = startRect(2500, 1400, 426, 566, work);
    EXPECT_EQ(r.right, 1280);
    EXPECT_EQ(r.bottom, 1000);
    // A negative left becomes 0, and a top above the work area becomes its top, 30.
    r = startRect(-300, 0, 426, 566, work);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 30);
    // A size without the other half is no size.
    r = startRect(10, 40, 500, 0, work);
    EXPECT_EQ(r.right - r.left, 426);
    EXPECT_EQ(r.left, 10);
}

TEST(MainLayout, VolumeColoursBlendWithTheValue) {
    // At value 0 the colours are theme 1099's low end, and at 65535 theme 1101's high end. The
    // percentage of the value picks a point between the two ends.
    EXPECT_EQ(volumeSliderColours(0, 65535, 1099).bar, 0x00A92Fu);
    EXPECT_EQ(volumeSliderColours(0, 65535, 1099).second, 0x007F27u);
    EXPECT_EQ(volumeSliderColours(65535, 65535, 1101).bar, 0x1F6DD9u);
    EXPECT_EQ(volumeSliderColours(65535, 65535, 1101).second, 0x024BBAu);
    // Half way: each channel a + trunc((b - a) * 50 / 100); blue 0x00 -> 0x1F gives 0x0F.
    EXPECT_EQ(volumeSliderColours(32768, 65535, 1099).bar, 0x0F8B84u);
    // Light themes shift the theme colours' brightness around 75 %.
    EXPECT_EQ(volumeSliderColours(49152, 65535, 1102).bar, 0xCD9994u);
    EXPECT_EQ(volumeSliderColours(0, 65535, 1102).bar, 0xF2BEB9u);
    EXPECT_EQ(volumeSliderColours(65535, 65535, 1102).second, 0xA24F48u);
}

TEST(MainLayout, SeekHeightDragStaysOddAndInRange) {
    const LayoutState s = defaults();
    // 700 - 28 - 8 - 226 = 438 -> 437 is the largest odd height.
    EXPECT_EQ(largestSeekHeight(700, s), 437);
    // The height is the distance from the pointer to the bottom margin: 700 - 7 - 493 = 200.
    EXPECT_EQ(draggedSeekHeight(700, s, 700 - 7 - 200), 200);
    // A pointer too low for the smallest bar gives 45, and a pointer at the top gives the largest
    // height, 437.
    EXPECT_EQ(draggedSeekHeight(700, s, 690), 45);
    EXPECT_EQ(draggedSeekHeight(700, s, 0), 437);
    // At client height 2000 the result stops at 515, although the room alone would allow more.
    EXPECT_EQ(draggedSeekHeight(2000, s, 0), 515);
    // The reset height depends on the client height: 103 at 700, 67 at 330.
    EXPECT_EQ(resetSeekHeight(700, s), 103);
    EXPECT_EQ(resetSeekHeight(330, s), 67);
}

TEST(MainLayout, SplitMovesTheGapAndKeepsColumnsUsable) {
    LayoutState s = defaults();
    const MainLayout before = computeLayout(418, 600, s);
    // The splitter is hit in the 4-pixel gap just right of the FileList, but not one pixel inside
    // it.
    EXPECT_TRUE(splitterHit(before, s, before[WidgetFileList].right() + 1, 200));
    EXPECT_FALSE(splitterHit(before, s, before[WidgetFileList].right() - 1, 200));
    s.split = draggedSplit(418, s, 0, 30);
    EXPECT_EQ(s.split, 30);
    const MainLayout after = computeLayout(418, 600, s);
    // Moving the split by 30 widens the FileList by 30. The PlayList keeps its right edge, so it
    // gives up those 30 pixels.
    EXPECT_EQ(after[WidgetFileList].width, before[WidgetFileList].width + 30);
    EXPECT_EQ(after[WidgetPlayList].right(), before[WidgetPlayList].right());
    // Dragging far in either direction leaves the narrower column 34 pixels wide, so neither panel
    // can vanish.
    EXPECT_EQ(draggedSplit(418, s, 0, -1000) + before[WidgetFileList].width, 34);
    const int far = draggedSplit(418, s, 0, 1000);
    s.split = far;
    EXPECT_EQ(computeLayout(418, 600, s)[WidgetPlayList].width, 34);
}

}  // namespace
