// The user's music folder as the desktop's user directories file names it.
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "tests/support/test_support.h"

namespace {

// Each test gets HOME and XDG_CONFIG_HOME pointed into its own temporary folder, so the user-dirs
// file the code reads is one the test wrote, and the user's real values come back afterwards.
class UserFolders : public ::testing::Test {
protected:
    // Only variables that were set before the test are saved; one that was unset stays unset after
    // TearDown.
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        ::setenv("HOME", (dir / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // Only the config folder is made, because the cases write user-dirs.dirs into it; the home
        // folder is never created, and the expected results are plain path strings.
        std::filesystem::create_directories(dir / "config");
    }
    // Both variables are unset before the saved pairs are put back, so a variable absent before
    // the test is absent again afterwards.
    void TearDown() override {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

    test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(UserFolders, TheMusicFolderIsReadAsTheShellWouldReadIt) {
    const std::string home = (dir / "home").string();
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        // An empty string means no music folder is reported.
        std::string expected;
    } cases[] = {
        {"no file", nullptr, ""},
        {"under home", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         home + "/Music"},
        {"absolute, escaped, no last line end", "XDG_MUSIC_DIR=\"/srv/my \\\"tunes\\\"\"", "/srv/my \"tunes\""},
        {"the last line wins", "XDG_MUSIC_DIR=\"$HOME/a\"\nXDG_MUSIC_DIR=\"$HOME/b/\"\n", home + "/b"},
        {"switched off (home itself)", "XDG_MUSIC_DIR=\"$HOME/\"\n", ""},
        {"relative or another variable", "XDG_MUSIC_DIR=\"Music\"\nXDG_MUSIC_DIRS=\"/x\"\n", ""},
        {"bytes that are not UTF-8", "XDG_MUSIC_DIR=\"/m\xE9sica\"\n", "/m\xE9sica"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed before each case so that a case without a file does not read the one
        // the previous case wrote.
        std::filesystem::remove(dir / "config/user-dirs.dirs");
        if (c.file) test::writeFile(dir / "config/user-dirs.dirs", c.file);
        // Converting back to a byte path lets the non-UTF-8 case compare raw bytes: "/m\xE9sica"
        // must come through unchanged.
        EXPECT_EQ(utf16ToPath(userMusicFolder()), c.expected);
    }
    // The home folder follows the redirected HOME, even though the fixture never creates that
    // folder.
    EXPECT_EQ(utf16ToPath(homeFolder()), home);
}

}  // namespace
