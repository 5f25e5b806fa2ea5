// The device list and the capability list of the audio page, on ALSA's
// null device ("Default" and "null"): glyphs, names, drivers, colours, the
// focus on the device in use, and the capability texts.
#include "ui/output_devices.h"

#include <gtest/gtest.h>

#include "gui/list_grid.h"
#include "gui/theme_palettes.h"
#include "gui/themes.h"
#include "platform/audio/bass.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/gui_harness.h"

namespace {

using Rows = std::vector<std::pair<std::u16string, std::u16string>>;

TEST(DeviceCapabilityRows, FlagsAndNumbersInTheirTexts) {
    BASS_INFO info{};
    info.flags = DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY16BIT | DSCAPS_CONTINUOUSRATE;
    info.hwsize = 7;
    info.hwfree = 5;
    info.freesam = 3;
    info.free3d = 1;
    info.minrate = 8000;
    info.maxrate = 48000;
    info.dsver = 9;
    info.speakers = 2;
    info.freq = 44100;
    const Rows expected{
        {u"驱动支持 DirectSound", u"是"},
        {u"单声道支持", u"No"},
        {u"立体声支持", u"是"},
        {u"8-bit 支持", u"No"},
        {u"16-bit 支持", u"是"},
        {u"硬件可用内存", u"5"},
        {u"硬件总共内存", u"7"},
        {u"可用采样槽", u"3 (1 3D slots)"},
        {u"支持的采样码流", u"From 8000 to 48000 (all)"},
        {u"DirectSound 版本", u"9"},
        {u"声道数支持", u"2"},
        {u"输出采样率（仅 Vista+）", u"44100"},
    };
    EXPECT_EQ(deviceCapabilityRows(info), expected);

    // An emulated driver, and rates that are not all supported.
    info.flags = DSCAPS_EMULDRIVER;
    const Rows emulated = deviceCapabilityRows(info);
    EXPECT_EQ(emulated[0].second, u"No");
    EXPECT_EQ(emulated[8].second, u"From 8000 to 48000 (not all)");
}

class OutputDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::useNullAlsa(dir);
        devices = new ListGrid(0, 0, 300, 100, nullptr);
        capabilities = new ListGrid(0, 100, 300, 100, nullptr);
        devices->addColumns(3);
        capabilities->addColumns(2);
        addWidget(devices, host.window);
        addWidget(capabilities, host.window);
    }
    void TearDown() override { BASS_Free(); }

    test::TempDir dir;
    test::ToolkitWindow host{320, 240, false};
    ListGrid* devices = nullptr;
    ListGrid* capabilities = nullptr;
};

TEST_F(OutputDevicesTest, ListsEveryDeviceAndTheCapabilitiesOfTheOneInUse) {
    ASSERT_TRUE(BASS_Init(2, 44100, 0, 0, nullptr));  // "null", the second device
    fillDeviceLists(*devices, *capabilities);

    ASSERT_GE(devices->rowCount, 2);
    // The rows take the category colours of the theme in use (the first
    // theme before any was applied).
    const ThemeState& theme = themeState();
    const CategoryPalette& colours = (theme.palette ? *theme.palette : themePalette(1102)).categories;
    EXPECT_EQ(devices->cell(0, 0)->value, DeviceGlyphDefault);
    EXPECT_EQ(std::u16string(devices->cellText(1, 0)), u"Default");
    EXPECT_EQ(std::u16string(devices->cellText(2, 0)), u"default");
    EXPECT_EQ(devices->rows[0].colour, colours.audio);
    EXPECT_EQ(devices->cell(0, 1)->value, DeviceGlyphEnabled);
    EXPECT_EQ(std::u16string(devices->cellText(1, 1)), u"Discard all samples");
    EXPECT_EQ(std::u16string(devices->cellText(2, 1)), u"null");
    EXPECT_EQ(devices->rows[1].colour, colours.otherFile);
    EXPECT_EQ(devices->focusRow, 1);

    ASSERT_EQ(capabilities->rowCount, 12);
    EXPECT_EQ(std::u16string(capabilities->cellText(1, 0)), u"是");
    EXPECT_EQ(std::u16string(capabilities->cellText(1, 10)), u"2");
    EXPECT_EQ(std::u16string(capabilities->cellText(1, 11)), u"44100");

    // Refreshed on "No sound": the same rows, nothing in focus moves, and the
    // first capability reads as an emulated driver.
    BASS_Free();
    ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr));
    const int rows = devices->rowCount;
    fillDeviceLists(*devices, *capabilities);
    EXPECT_EQ(devices->rowCount, rows);
    EXPECT_EQ(std::u16string(capabilities->cellText(1, 0)), u"No");
}

TEST_F(OutputDevicesTest, WithoutAnInitialisedDeviceTheCapabilityListIsEmpty) {
    fillDeviceLists(*devices, *capabilities);
    EXPECT_GE(devices->rowCount, 1);
    EXPECT_EQ(capabilities->rowCount, 0);
}

}  // namespace
