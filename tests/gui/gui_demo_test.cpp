// Runs the toolkit demo program and checks known pixels of its screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/theme_palettes.h"
#include "tests/support/ppm_image.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

using test::Image;
using test::near;
using test::readPpm;

Image screenshot(test::TempDir& dir, int theme) {
    // The demo program is built beside the test program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string demo = self.substr(0, self.rfind('/') + 1) + "quelmor_gui_demo";
    const std::string file = (dir / ("shot" + std::to_string(theme) + ".ppm")).string();
    const std::string command = demo + " --theme " + std::to_string(theme) + " --screenshot " + file;
    Image image;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(readPpm(file, image));
    return image;
}

TEST(GuiDemo, ScreenshotShowsTheWidgetsInTheThemeColours) {
    ASSERT_TRUE(test::ensureDisplay());
    test::TempDir dir;
    for (int themeId : {1099, 1102}) {
        SCOPED_TRACE(themeId);
        const ThemePalette& theme = themePalette(static_cast<std::uint32_t>(themeId));
        const Image image = screenshot(dir, themeId);
        ASSERT_EQ(image.width, 426);
        ASSERT_EQ(image.height, 300);
        const int b = 4;  // the thick frame; client (0, 0) is at (4, 4)
        // Frame: outer outline and inner outline.
        EXPECT_EQ(image.at(0, 150), theme.window.frameOuterLight);
        EXPECT_EQ(image.at(425, 150), theme.window.frameOuterDark);
        EXPECT_EQ(image.at(3, 150), theme.window.frameInner);
        // Caption: the gradient starts with activeLeft, the bottom line below it.
        EXPECT_EQ(image.at(b + 40, b + 18), theme.caption.bottomLine);
        EXPECT_TRUE(near(image.at(b + 40, b + 1), theme.caption.activeLeft, 24));
        // Push button at (10, 30) 80 x 22: the top of its face gradient.
        EXPECT_TRUE(near(image.at(b + 10 + 4, b + 30 + 3), theme.button.faceTop, 24));
        // Volume slider at (10, 92) 250 x 16, half full: the fill at the left, the track at the right.
        EXPECT_EQ(image.at(b + 10, b + 92), theme.slider.frameLight);
        EXPECT_TRUE(near(image.at(b + 12, b + 94), theme.slider.fillStart, 40));
        EXPECT_TRUE(near(image.at(b + 250, b + 94), theme.slider.trackTop, 40));
        // Edit box at (10, 62): its background.
        EXPECT_TRUE(near(image.at(b + 240, b + 64), theme.edit.backTop, 4));
        // The client background.
        EXPECT_EQ(image.at(b + 200, b + 25), theme.window.backgroundTop);
    }
}

}  // namespace
