// Applying themes to a window: palettes by widget kind, row colours carried
// over from the previous theme's category colours, the category table built
// once, the icon strip by theme, unknown ids.
#include "gui/themes.h"

#include <gtest/gtest.h>

#include "gui/button.h"
#include "gui/caption_bar.h"
#include "gui/list_grid.h"
#include "platform/device_context.h"
#include "tests/support/gui_harness.h"

namespace {

// A row colour that the tests expect every theme switch to leave alone.
constexpr COLORREF Unrelated = 0x123456;

class ThemesTest : public ::testing::Test {
protected:
    void SetUp() override {
        button = new Button(u"OK", nullptr, 4, 4, 60, 20);
        addWidget(button, host.window);
        list = new ListGrid(4, 30, 200, 100, nullptr);
        list->addColumns(1);
        addWidget(list, host.window);
        // Points the shared theme state at this fixture's table and list, so applying a theme
        // builds and recolours these rather than the program-wide table.
        themeState().categories = &table;
        themeState().fileList = list;
    }
    void TearDown() override {
        // The theme state is released first, and then categories point back at the program-wide
        // table. Without that, later tests would hold a pointer into this fixture's destroyed
        // table.
        releaseThemeState();
        themeState().categories = &fileCategories();
    }

    void addRow(COLORREF colour) {
        list->addRow();
        // Row -1 addresses the row just added, as the row order checked later shows.
        list->setCellText(0, -1, u"row", -1);
        list->setRowColour(-1, colour);
    }

    test::ToolkitWindow host{240, 160, false};
    FileCategoryTable table;
    Button* button = nullptr;
    ListGrid* list = nullptr;
};

TEST_F(ThemesTest, DarkToLightRecoloursCategoryRowsAndKeepsOthers) {
    struct Case {
        std::uint32_t from;
    };
    // Both dark themes are checked in turn. clearRows empties the list between rounds so row
    // indices start again at 0.
    for (const Case c : {Case{1100}, Case{1099}}) {
        SCOPED_TRACE(c.from);
        list->clearRows(true);
        applyTheme(c.from, host.window);
        const CategoryPalette& dark = themePalette(c.from).categories;
        addRow(dark.audio);
        addRow(dark.folder);  // equals the drive colour in dark themes: the folder entry wins
        addRow(Unrelated);
        addRow(dark.image);

        // Switching to 1104 gives each row whose colour matched a category of the previous theme
        // that category's Light colour. The folder row takes 0x000001, Light's folder colour, and
        // the unrelated row keeps its colour.
        applyTheme(1104, host.window);
        EXPECT_EQ(list->rows[0].colour, 0x705802u);
        EXPECT_EQ(list->rows[1].colour, 0x000001u);
        EXPECT_EQ(list->rows[2].colour, Unrelated);
        EXPECT_EQ(list->rows[3].colour, 0x006CD4u);
        EXPECT_EQ(host.window.themeId, 1104);
    }
    // Widgets and the window took the Light palettes.
    const ThemePalette& light = themePalette(1104);
    EXPECT_EQ(button->faceBottom, light.button.faceBottom);
    EXPECT_EQ(button->style, ButtonStyleFlatAccent);
    EXPECT_EQ(list->bodyTop, light.list.bodyTop);
    EXPECT_EQ(list->searchBox->backBottom, light.edit.backBottom);
    EXPECT_EQ(list->vScroll->thumb->style, ButtonStyle3D);
    EXPECT_TRUE(list->flatHeader);
    EXPECT_EQ(host.window.frameSecondLight, light.window.frameSecondLight);

    // The thumb style runs opposite to the button style. Light gives flat-accent buttons, a 3D
    // thumb and a flat header, while 1102 gives 3D buttons, a flat thumb and no flat header.
    applyTheme(1102, host.window);  // not flat
    EXPECT_EQ(button->style, ButtonStyle3D);
    EXPECT_EQ(list->vScroll->thumb->style, ButtonStyleFlat);
    EXPECT_FALSE(list->flatHeader);
}

TEST_F(ThemesTest, SameThemeTwiceChangesNothing) {
    applyTheme(1101, host.window);
    addRow(themePalette(1101).categories.audio);
    addRow(themePalette(1101).categories.hidden);
    addRow(Unrelated);
    // The second application of 1101 sets the baseline. A third must leave the row colours and a
    // pixel inside the list exactly as they were.
    applyTheme(1101, host.window);
    const COLORREF rows[] = {list->rows[0].colour, list->rows[1].colour, list->rows[2].colour};
    const COLORREF pixel = host.pixel(100, 80);
    applyTheme(1101, host.window);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(list->rows[r].colour, rows[r]) << r;
    EXPECT_EQ(list->rows[0].colour, themePalette(1101).categories.audio);
    EXPECT_EQ(host.pixel(100, 80), pixel);
    EXPECT_EQ(table.at(CategoryAudio)->colour, themePalette(1101).categories.audio);
}

TEST_F(ThemesTest, FirstApplicationBuildsTableAndLoadsStripsOnce) {
    applyTheme(1099, host.window);
    ASSERT_EQ(table.categoryCount, FileCategoryCount);
    EXPECT_EQ(list->iconStrip, &themeState().darkIcons);
    // The first application loads both icon strips, though only the dark one is in use. The later
    // switch must reuse these same bitmap handles.
    const HBITMAP dark = themeState().darkIcons.bitmap;
    const HBITMAP light = themeState().lightIcons.bitmap;
    ASSERT_NE(dark, nullptr);
    ASSERT_NE(light, nullptr);
    // The audio engine fills its categories after the first application; a
    // later switch must keep them.
    addExtension(table.at(CategoryLossless), u"flac");

    applyTheme(1103, host.window);
    EXPECT_TRUE(hasExtension(table.at(CategoryLossless), u"flac"));
    EXPECT_EQ(list->iconStrip, &themeState().lightIcons);
    EXPECT_EQ(themeState().darkIcons.bitmap, dark);
    EXPECT_EQ(themeState().lightIcons.bitmap, light);

    // The table built here gives the now-playing category the Go icon and the theme's image colour
    // and enables it, while the uncoloured category stays disabled.
    const FileCategory* nowPlaying = table.at(CategoryNowPlaying);
    EXPECT_EQ(nowPlaying->icon, IconGo);
    EXPECT_EQ(nowPlaying->colour, themePalette(1103).categories.image);
    EXPECT_TRUE(nowPlaying->enabled);
    EXPECT_FALSE(table.at(CategoryUncoloured)->enabled);
    EXPECT_EQ(table.at(CategoryHidden)->icon, IconDrive);
    EXPECT_EQ(table.at(CategoryPlayListFiles)->icon, IconFolder);
}

// When the audio engine started first, its categories survive the first
// theme application.
TEST_F(ThemesTest, FirstApplicationKeepsATableBuiltBeforeIt) {
    // Applying a theme to a table built earlier must recolour its categories without rebuilding
    // it: the added extension stays and the count does not grow.
    buildFileCategories(table);
    addExtension(table.at(CategoryLossy), u"ogg");
    applyTheme(1101, host.window);
    EXPECT_TRUE(hasExtension(table.at(CategoryLossy), u"ogg"));
    EXPECT_EQ(table.at(CategoryLossy)->colour, themePalette(1101).categories.audio);
    EXPECT_EQ(table.categoryCount, FileCategoryCount);
}

TEST_F(ThemesTest, UnknownIdIsWindows2000) {
    applyTheme(1104, host.window);
    addRow(themePalette(1104).categories.audio);
    // 4242 is not a known id, so it falls back to 1102. Window and state both record 1102, the
    // light icon strip is used, and the audio row moves from Light's colour to 1102's.
    applyTheme(4242, host.window);
    EXPECT_EQ(host.window.themeId, 1102);
    EXPECT_EQ(themeState().currentId, 1102u);
    EXPECT_EQ(button->faceTop, themePalette(1102).button.faceTop);
    EXPECT_EQ(list->iconStrip, &themeState().lightIcons);
    EXPECT_EQ(list->rows[0].colour, themePalette(1102).categories.audio);
}

// Steps the main window adds: relayout only when asked, the volume and the
// visualiser every time.
TEST_F(ThemesTest, HostStepsRun) {
    struct Host : ThemeHost {
        int volume = 0, relayouts = 0, visualiser = 0;
        bool asked = false;
        void refreshVolume(GuiWindow&) override { ++volume; }
        bool wantsRelayout() override { return asked; }
        void relayoutApplication(GuiWindow&) override { ++relayouts; }
        void refreshVisualiserPalette(const ThemePalette&) override { ++visualiser; }
    } hooks;
    // The same theme is applied twice. The volume and visualiser hooks run both times, but
    // relayout runs only the second time, once wantsRelayout returns true.
    applyTheme(1100, host.window, &hooks);
    hooks.asked = true;
    applyTheme(1100, host.window, &hooks);
    EXPECT_EQ(hooks.volume, 2);
    EXPECT_EQ(hooks.visualiser, 2);
    EXPECT_EQ(hooks.relayouts, 1);
}

// A theme switch on a shown window: the back buffer lands only in the client
// area and the frame takes the new theme's colours.
TEST(ThemeSwitch, RepaintsTheFrameAndLeavesItUncovered) {
    test::ToolkitWindow host(240, 160);
    GuiWindow& w = host.window;
    // This test builds its own shown window and table outside the fixture, so it undoes the shared
    // theme state itself at the end.
    addWidget(new CaptionBar(nullptr, u"Caption"), w);
    FileCategoryTable table;
    themeState().categories = &table;
    applyTheme(1103, w);
    const WindowPalette& p = themePalette(1103).window;
    // DCX_WINDOW gives a device context over the whole window, frame included, so GetPixel can
    // read the frame's rings.
    HDC dc = GetDCEx(w.hwnd, nullptr, DCX_WINDOW);
    const int right = w.width - 1;
    const int bottom = w.height - 1;
    const int midX = w.width / 2;
    const int midY = w.height / 2;
    // Each entry samples one ring of the frame by its distance from the window edge. Outer,
    // second, band and inner rings are taken on the right and bottom, and outer and band rings on
    // the left.
    const struct {
        int x, y;
        COLORREF colour;
    } frame[] = {
        {0, midY, p.frameOuterLight},       {right, midY, p.frameOuterDark},
        {midX, bottom, p.frameOuterDark},   {right - 1, midY, p.frameSecondDark},
        {right - 2, midY, p.frameBandDark}, {midX, bottom - 2, p.frameBandDark},
        {right - 3, midY, p.frameInner},    {midX, bottom - 3, p.frameInner},
        {2, midY, p.frameBandLight},
    };
    for (const auto& f : frame) EXPECT_EQ(GetPixel(dc, f.x, f.y), f.colour) << f.x << "," << f.y;
    EXPECT_EQ(GetPixel(dc, midX, midY), p.backgroundTop);
    // The DC is released, then the theme state, and categories point back at the program-wide
    // table before the local table goes out of scope.
    ReleaseDC(w.hwnd, dc);
    releaseThemeState();
    themeState().categories = &fileCategories();
}

}  // namespace
