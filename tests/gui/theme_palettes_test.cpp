#include "gui/theme_palettes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ThemePalettes, TablesAndUnknownIds) {
    EXPECT_EQ(std::u16string(themePalette(1099).name), u"Dark Modern");
    EXPECT_EQ(std::u16string(themePalette(1104).name), u"Light");
    EXPECT_TRUE(themePalette(1099).flat);
    EXPECT_FALSE(themePalette(1102).flat);
    EXPECT_EQ(themePalette(1101).captionGradient, CaptionGradient::LeftToRight);
    EXPECT_EQ(themePalette(1103).captionGradient, CaptionGradient::TopToBottom);
    EXPECT_EQ(themePalette(1101).fileIconBitmap, 130);
    EXPECT_EQ(themePalette(1102).fileIconBitmap, 111);

    // A few cells from different tables, including the last row of the last table.
    EXPECT_EQ(themePalette(1102).list.focusTop, 0xFCE5CFu);
    EXPECT_EQ(themePalette(1103).window.frameInner, 0xF14800u);
    EXPECT_EQ(themePalette(1100).slider.altFillEnd, 0x484C50u);
    EXPECT_EQ(themePalette(1099).scrollButton.textColour, 0xDDDDDDu);
    EXPECT_EQ(themePalette(1104).categories.folder, 0x000001u);
    EXPECT_EQ(themePalette(1104).categories.otherFile, 0x000002u);
    EXPECT_EQ(themePalette(1100).categories.audio, 0x1FC47Cu);
    EXPECT_EQ(themePalette(1104).categories.extra, 0xFC493Cu);

    for (std::uint32_t unknown : {0u, 1098u, 1105u, 4000000000u}) {
        EXPECT_EQ(effectiveThemeId(unknown), 1102u);
        EXPECT_EQ(&themePalette(unknown), &themePalette(1102));
    }
}

TEST(ThemePalettes, LightThemesKeepCategoryColoursApart) {
    // Theme switches find rows by their category colour, so no two categories
    // of one theme may share a colour.
    for (std::uint32_t id = 1099; id <= 1104; ++id) {
        const CategoryPalette& c = themePalette(id).categories;
        const COLORREF colours[] = {c.audio, c.category15, c.video, c.image, c.executable, c.folder,
                                    c.otherFile, c.hidden, c.archive, c.web, c.drive, c.extra};
        for (size_t i = 0; i < std::size(colours); ++i) {
            for (size_t j = i + 1; j < std::size(colours); ++j) {
                // The dark themes draw drives and folders in the same white.
                bool darkFolderAndDrive = id <= 1101 && colours[i] == c.folder && colours[j] == c.drive;
                if (!darkFolderAndDrive) {
                    EXPECT_NE(colours[i], colours[j]) << id << " " << i << " " << j;
                }
            }
        }
    }
}

}  // namespace
