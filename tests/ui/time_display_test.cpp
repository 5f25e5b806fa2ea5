// The time texts of the seek bar, the time list and the status list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "core/app_state.h"
#include "gui/slider.h"
#include "media/play_list.h"
#include "ui/seek_bar.h"
#include "ui/time_display.h"

namespace {

TEST(TimeDisplay, HoursOnlyWhereAllowed) {
    struct Case {
        std::int32_t ms;
        const char16_t* plain;      // plain seek bar, status list
        const char16_t* graphical;  // graphical bar's times, PlayList column
    };
    const Case cases[] = {
        {0, u"00:00", u"00:00"},
        {3599999, u"59:59", u"59:59"},
        {3600000, u"1:00:00", u"60:00"},
        {36000000, u"10:00:00", u"600:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seekTexts(c.ms, c.ms, false).position, c.plain) << c.ms;
        EXPECT_EQ(seekTexts(c.ms, c.ms, true).length, c.graphical) << c.ms;
        EXPECT_EQ(formatDuration(static_cast<std::uint64_t>(c.ms), false), c.graphical);
    }
    EXPECT_EQ(statusTimeValue(0, 3600000, 0, 1, false), u"00:00 / 1:00:00");
    EXPECT_EQ(statusTimeValue(0, 3599999, 0, 1, false), u"00:00 / 59:59");
}

TEST(TimeDisplay, PercentAndPositionLine) {
    EXPECT_EQ(seekTexts(1, 3, true).percent, u"33%");
    EXPECT_EQ(seekTexts(3, 3, true).percent, u"100%");
    EXPECT_EQ(seekTexts(5, 0, true).percent, u"0%");
    // A 102-pixel bar has 100 pixels inside its frame; positions round.
    EXPECT_EQ(positionLineX(102, 0, 1000), 0);
    EXPECT_EQ(positionLineX(102, 4, 1000), 0);
    EXPECT_EQ(positionLineX(102, 5, 1000), 1);
    EXPECT_EQ(positionLineX(102, 1000, 1000), 100);
    EXPECT_EQ(positionLineX(102, 10, 0), 0);
}

TEST(TimeDisplay, StatusRowsKeepTheirLabels) {
    EXPECT_EQ(withStatusValue(u"时间.00:00 / 00:00", u"01:00 / 02:00"), u"时间.01:00 / 02:00");
    EXPECT_EQ(withStatusValue(u"已选定.№3 (2 = 01:00)", u"№0"), u"已选定.№0");
    EXPECT_EQ(withStatusValue(u"音轨", u"1 / 2"), u"音轨.1 / 2");
    EXPECT_EQ(statusTracksValue(3, 10), u"3 / 10");
    // Elapsed: the played duration less what is left of a play list track.
    EXPECT_EQ(statusTimeValue(300000, 600000, 60000, 180000, true), u"03:00 / 10:00");
    EXPECT_EQ(statusTimeValue(300000, 600000, 60000, 180000, false), u"05:00 / 10:00");
    EXPECT_EQ(statusTimeValue(1000, 600000, 0, 180000, true), u"00:00 / 10:00");
}

}  // namespace

// The tick sleeps until the seek bar's pixel would move: the prediction must
// name exactly the first position that shows another pixel, in both looks.
TEST(SeekBarPixel, TheNextMoveIsTheFirstPositionWithAnotherPixel) {
    const bool wasGraphical = appState().isSeekGraphical;
    for (const bool graphicalLook : {false, true}) {
        appState().isSeekGraphical = graphicalLook;
        for (const int width : {40, 317}) {
            for (const std::int32_t maximum : {3, 999, 181234}) {
                Slider bar(0, width, 20, nullptr);
                bar.maximum = maximum;
                const std::int32_t step = std::max(maximum / 97, 1);
                for (std::int32_t position = 0; position <= maximum; position += step) {
                    bar.setValue(position);
                    const int pixel = seekBarPixel(bar);
                    std::int32_t expected = INT32_MAX;
                    for (std::int32_t later = position + 1; later <= maximum; ++later) {
                        bar.setValue(later);
                        if (seekBarPixel(bar) != pixel) {
                            expected = later - position;
                            break;
                        }
                    }
                    ASSERT_EQ(millisecondsToNextSeekBarPixel(bar, position), expected)
                        << graphicalLook << " " << width << " " << maximum << " " << position;
                }
            }
        }
    }
    appState().isSeekGraphical = wasGraphical;
}
