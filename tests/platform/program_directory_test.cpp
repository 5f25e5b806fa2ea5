// Where Settings.ini, PlayList.dcp and Scrobbler.dcp go: the program folder
// when it is writable, else the user's configuration folder.
#include "platform/program_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/code_page.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for the length of a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A read-only folder stops everyone but root; root is made an ordinary user
// for the scope, so the folder stops it too.
class UnprivilegedScope {
public:
    UnprivilegedScope() {
        if (::geteuid() == 0) dropped_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~UnprivilegedScope() {
        if (dropped_) {
            [[maybe_unused]] int a = ::seteuid(0);
            [[maybe_unused]] int b = ::setegid(0);
        }
    }

private:
    bool dropped_ = false;
};

std::u16string folderText(const fs::path& path) {
    return pathToUtf16(path.string() + "/");
}

struct Case {
    const char* name;
    bool programWritable;
    std::optional<std::string> configHome;  // relative to the temporary folder unless it is "relative"
    const char* expected;                   // relative to the temporary folder
};

TEST(SettingsDirectory, ProgramFolderWhenWritableElseTheUserConfigurationFolder) {
    const Case cases[] = {
        {"writable program folder", true, "config", "program/"},
        {"read-only, XDG_CONFIG_HOME set", false, "config", "config/quelmor/"},
        {"read-only, XDG_CONFIG_HOME unset", false, std::nullopt, "home/.config/quelmor/"},
        {"read-only, XDG_CONFIG_HOME relative", false, "relative", "home/.config/quelmor/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // Open to the unprivileged user that stands in for root.
        fs::permissions(dir.path(), fs::perms::all);
        fs::create_directory(dir / "program");
        fs::create_directory(dir / "home");
        fs::permissions(dir / "home", fs::perms::all);
        fs::permissions(dir / "program", c.programWritable ? fs::perms::all
                                                           : fs::perms::owner_read | fs::perms::owner_exec |
                                                                 fs::perms::group_read | fs::perms::group_exec |
                                                                 fs::perms::others_read | fs::perms::others_exec);
        std::optional<std::string> configHome;
        if (c.configHome) configHome = *c.configHome == "relative" ? "relative/config" : (dir / *c.configHome).string();
        ScopedEnv xdg("XDG_CONFIG_HOME", configHome);
        ScopedEnv home("HOME", (dir / "home").string());

        std::u16string chosen;
        {
            UnprivilegedScope unprivileged;
            chosen = settingsDirectoryFor(folderText(dir / "program"));
        }
        EXPECT_EQ(utf16ToPath(chosen), (dir.path() / c.expected).string());
        if (!c.programWritable) {
            struct stat info {};
            ASSERT_EQ(::stat(utf16ToPath(chosen).c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

// An installed program's folder is the system's even when this user (root)
// may write into it; the same folder name without the install's link to the
// program is a copy of the user's own.
TEST(SettingsDirectory, AnInstalledProgramKeepsItsFilesInTheConfigurationFolder) {
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        test::TempDir dir;
        const fs::path program = dir.path() / "usr/lib/quelmor";
        fs::create_directories(program);
        fs::create_directories(dir.path() / "usr/bin");
        if (installed) fs::create_symlink("../lib/quelmor/quelmor", dir.path() / "usr/bin/quelmor");
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").string());
        EXPECT_EQ(utf16ToPath(settingsDirectoryFor(folderText(program))),
                  (installed ? dir.path() / "config/quelmor/" : program / "").string());
    }
}

TEST(SettingsDirectory, TestOverridePointsBothFoldersAtTheTestFolder) {
    test::TempDir dir;
    setProgramDirectoryOverride(pathToUtf16(dir.path().string()));
    const std::u16string expected = folderText(dir.path());
    EXPECT_EQ(programDirectory(), expected);
    EXPECT_EQ(settingsDirectory(), expected);
    setProgramDirectoryOverride(u"");
    EXPECT_NE(programDirectory(), expected);
    EXPECT_EQ(programDirectory().back(), u'/');
    EXPECT_EQ(settingsDirectory().back(), u'/');
}

}  // namespace
