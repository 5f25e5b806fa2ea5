// The player registered with the desktop in temporary XDG folders: the class
// entries and the defaults of each extension's type, the previous defaults
// kept and put back (a mimeapps.list with damaged lines comes back byte for
// byte), registering twice, a default chosen elsewhere meanwhile, an
// unreadable list, a moved program, a start without formats, and the two
// folder verbs. Written entries pass desktop-file-validate.
#include "media/shell_integration.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/file_categories.h"
#include "platform/code_page.h"
#include "platform/process_launch.h"
#include "platform/registry.h"
#include "platform/system_paths.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The user's list as another program left it: CRLF lines, a line without
// "=", bytes that are no text, a group of someone else and no final line
// break.
const std::string UserList =
    "# chosen by hand\r\n"
    "[Default Applications]\r\n"
    "audio/flac=other-player.desktop;\r\n"
    "line without an equals sign\r\n"
    "image/png=viewer.desktop\r\n"
    "\r\n"
    "[Added Associations]\r\n"
    "audio/flac=other-player.desktop;\r\n"
    "\xff\xfe junk\n"
    "[Someone Else]\n"
    "x=y";

class ShellIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (dir_ / "system").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (dir_ / "etc").c_str(), 1);
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "system/mime");
        fs::create_directories(dir_ / "data/mime");
        test::writeFile(dir_ / "system/mime/globs2",
                        "# weight:type:glob\n"
                        "50:audio/flac:*.flac\n"
                        "50:audio/mpeg:*.mp3\n"
                        "50:audio/ogg:*.ogg\n"
                        "50:video/ogg:*.ogg\n"
                        "50:audio/x-vorbis+ogg:*.ogg\n"
                        "40:text/x-xm-notes:*.xm\n"
                        "50:audio/x-xm:*.xm\n"
                        "50:audio/x-mod:*.MOD:cs\n");
        // The user's own database adds a type.
        test::writeFile(dir_ / "data/mime/globs2", "50:audio/x-wav:*.wav\n");
        setRegistryFolder((dir_ / "config/quelmor").string());
        overrideExecutablePath("/opt/Quel mor/quelmor");
        previousHook_ = setProcessStartHook([this](const std::vector<std::u16string>& arguments) {
            started_.push_back(arguments);
            return true;
        });
        resetAppState(appState());
        buildFileCategories(fileCategories());
        for (const char16_t* e : {u"flac", u"wav"}) addExtension(fileCategories().at(CategoryLossless), e);
        for (const char16_t* e : {u"mp3", u"ogg", u"unknown"})
            addExtension(fileCategories().at(CategoryLossy), e);
        for (const char16_t* e : {u"xm", u"mod"}) addExtension(fileCategories().at(CategoryModules), e);
    }
    void TearDown() override {
        setProcessStartHook(previousHook_);
        overrideExecutablePath("");
        setRegistryFolder("");
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            ::unsetenv(name);
        buildFileCategories(fileCategories());
        resetAppState(appState());
    }

    fs::path entry(const std::string& name) const { return dir_ / "data/applications" / name; }
    fs::path list() const { return dir_ / "config/mimeapps.list"; }
    std::string listText() const { return test::readFile(list()); }
    bool listHas(const std::string& line) const { return listText().find(line) != std::string::npos; }

    static std::string kept(const std::string& type) {
        HKEY key = 0;
        const std::u16string path = u"Software\\Quelmor\\MimeTypes\\" + utf8ToUtf16(type);
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "(none)";
        char16_t buffer[260] = {};
        DWORD size = sizeof buffer;
        const LONG result =
            RegQueryValueExW(key, u"Quelmor_Back", nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? utf16ToUtf8(buffer) : "(none)";
    }

    // What a command printed, without its last line end.
    static std::string output(const std::string& command) {
        std::string text;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
            ::pclose(pipe);
        }
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    // The application xdg-open would open the type with, in the test's folders.
    static std::string defaultFor(const std::string& type) {
        return output("env -u XDG_CURRENT_DESKTOP xdg-mime query default " + type + " 2>/dev/null");
    }
    // Another program of the system that opens these types.
    void installSystemApplication(const std::string& id, const std::string& types) const {
        fs::create_directories(dir_ / "system/applications");
        test::writeFile(dir_ / "system/applications" / id,
                        "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\nMimeType=" + types + "\n");
        ASSERT_EQ(std::system(("update-desktop-database '" + (dir_ / "system/applications").string() + "'").c_str()), 0);
    }
    // The player's own update of the entries' cache, which the hook kept
    // from starting.
    void updateOwnCache() const {
        ASSERT_EQ(std::system(("update-desktop-database '" + (dir_ / "data/applications").string() + "'").c_str()), 0);
    }

    // desktop-file-validate's complaints about the file (empty when valid).
    static std::string validate(const fs::path& file) {
        const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
            ::pclose(pipe);
        }
        return output;
    }

    test::TempDir dir_;
    std::vector<std::vector<std::u16string>> started_;
    ProcessStartHook previousHook_;
};

TEST_F(ShellIntegration, RegisteringAndRemovingGivesTheUsersListBackByteForByte) {
    test::writeFile(list(), UserList);
    registerAssociations();

    EXPECT_EQ(appState().RegisteredAssociations.view(), u"flac;wav;mp3;ogg;unknown;xm;mod;");
    const std::string lossless = test::readFile(entry("quelmor-lossless.desktop"));
    EXPECT_NE(lossless.find("\nExec=\"/opt/Quel mor/quelmor\" /f %F\n"), std::string::npos) << lossless;
    EXPECT_NE(lossless.find("\nMimeType=audio/flac;audio/x-wav;\n"), std::string::npos) << lossless;
    EXPECT_NE(lossless.find("\nIcon=quelmor\n"), std::string::npos);
    EXPECT_NE(lossless.find("\nNoDisplay=true\n"), std::string::npos);
    // Every audio type of a shared extension; the highest weight; a
    // case-sensitive glob does not name another case; no type, no line.
    EXPECT_NE(test::readFile(entry("quelmor-lossy.desktop"))
                  .find("\nMimeType=audio/mpeg;audio/ogg;audio/x-vorbis+ogg;\n"),
              std::string::npos);
    EXPECT_NE(test::readFile(entry("quelmor-music.desktop")).find("\nMimeType=audio/x-xm;\n"),
              std::string::npos);
    for (const char* name : {"quelmor-lossless.desktop", "quelmor-lossy.desktop", "quelmor-music.desktop"})
        EXPECT_EQ(validate(entry(name)), "") << name;

    for (const char* line :
         {"\naudio/flac=quelmor-lossless.desktop;\r\n", "\naudio/x-wav=quelmor-lossless.desktop;\n",
          "\naudio/mpeg=quelmor-lossy.desktop;\n", "\naudio/x-vorbis+ogg=quelmor-lossy.desktop;\n",
          "\naudio/x-xm=quelmor-music.desktop;\n",
          "\naudio/flac=quelmor-lossless.desktop;other-player.desktop;\r\n", "\nimage/png=viewer.desktop\r\n",
          "\nline without an equals sign\r\n"}) {
        EXPECT_TRUE(listHas(line)) << line << listText();
    }
    EXPECT_FALSE(listHas("video/ogg"));
    EXPECT_EQ(kept("audio/flac"), "other-player.desktop;");
    EXPECT_EQ(kept("audio/mpeg"), "(none)");
    ASSERT_FALSE(started_.empty());
    EXPECT_EQ(started_.back(),
              (std::vector<std::u16string>{u"update-desktop-database",
                                           pathToUtf16((dir_ / "data/applications").string())}));

    // Registering again keeps the real previous default, not the player's own.
    registerAssociations();
    EXPECT_EQ(kept("audio/flac"), "other-player.desktop;");

    removeAssociations(false);
    EXPECT_EQ(listText(), UserList);
    EXPECT_EQ(kept("audio/flac"), "(none)");
    EXPECT_EQ(appState().RegisteredAssociations.view(), u"");
    EXPECT_FALSE(fs::exists(entry("quelmor-lossless.desktop")));
}

TEST_F(ShellIntegration, RemovalKeepsWhatWasChosenElsewhereAndTheEntriesWhenAsked) {
    registerAssociations();
    // Another program made itself the default of one type meanwhile.
    std::string text = listText();
    const std::string ours = "audio/mpeg=quelmor-lossy.desktop;";
    text.replace(text.find(ours), ours.size(), "audio/mpeg=chosen.desktop;");
    test::writeFile(list(), text);

    setAssociations(false);
    EXPECT_TRUE(listHas("\naudio/mpeg=chosen.desktop;\n")) << listText();
    EXPECT_FALSE(listHas("quelmor-"));

    registerAssociations();
    removeAssociations(true);
    EXPECT_TRUE(fs::exists(entry("quelmor-music.desktop")));
    EXPECT_FALSE(listHas("quelmor-"));
}

TEST_F(ShellIntegration, AProgramPathAnEntryCannotHoldClaimsNothing) {
    overrideExecutablePath("/opt/caf\xE9/quelmor");
    registerAssociations();
    EXPECT_FALSE(fs::exists(entry("quelmor-lossy.desktop")));
    EXPECT_FALSE(listHas("quelmor-"));
}

TEST_F(ShellIntegration, AListThatCannotBeReadIsNeverReplaced) {
    ASSERT_EQ(::mkfifo(list().c_str(), 0600), 0);
    registerAssociations();
    EXPECT_TRUE(fs::is_fifo(list()));
    EXPECT_EQ(kept("audio/flac"), "(none)");
    // The entries themselves are still written.
    EXPECT_TRUE(fs::exists(entry("quelmor-lossy.desktop")));
}

TEST_F(ShellIntegration, AStartFollowsAMovedProgramAndRewritesNothingElse) {
    test::writeFile(list(), UserList);
    registerAssociations();
    const std::string before = listText();
    // Every save is a new file under the name.
    auto fileId = [](const fs::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    const auto entryId = fileId(entry("quelmor-lossy.desktop"));
    const auto listId = fileId(list());
    started_.clear();

    // The same program again: nothing to write, no database run.
    refreshAssociations();
    EXPECT_EQ(fileId(entry("quelmor-lossy.desktop")), entryId);
    EXPECT_EQ(fileId(list()), listId);
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(listText(), before);
    EXPECT_EQ(kept("audio/flac"), "other-player.desktop;");

    overrideExecutablePath("/home/user/apps/quelmor");
    refreshAssociations();
    EXPECT_NE(
        test::readFile(entry("quelmor-music.desktop")).find("\nExec=/home/user/apps/quelmor /f %F\n"),
        std::string::npos);
    EXPECT_EQ(listText(), before);
    EXPECT_EQ(kept("audio/flac"), "other-player.desktop;");
    EXPECT_FALSE(started_.empty());

    // A start without the engine knows no formats and leaves it all.
    for (FileCategoryIndex i : {CategoryLossless, CategoryLossy, CategoryModules})
        clearExtensions(fileCategories().at(i));
    refreshAssociations();
    EXPECT_EQ(listText(), before);
    EXPECT_EQ(appState().RegisteredAssociations.view(), u"flac;wav;mp3;ogg;unknown;xm;mod;");
}

TEST_F(ShellIntegration, TheDesktopFindsThePlayerAsTheDefaultOfEachTypeClaimedOnce) {
    // A container of lossless and lossy audio: its type goes to one class.
    test::writeFile(dir_ / "system/mime/globs2", test::readFile(dir_ / "system/mime/globs2") + "50:video/mp4:*.mp4\n");
    addExtension(fileCategories().at(CategoryLossless), u"mp4");
    addExtension(fileCategories().at(CategoryLossy), u"mp4");
    // A program path without reserved characters is written as it is, so
    // that xdg-mime finds the program.
    const fs::path program = dir_ / "bin/quelmor";
    fs::create_directories(dir_ / "bin");
    test::writeFile(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    overrideExecutablePath(program.string());
    installSystemApplication("other-player.desktop", "audio/mpeg;video/mp4;");
    ASSERT_EQ(defaultFor("audio/mpeg"), "other-player.desktop");

    registerAssociations();
    updateOwnCache();
    EXPECT_EQ(defaultFor("audio/mpeg"), "quelmor-lossy.desktop");
    EXPECT_EQ(defaultFor("video/mp4"), "quelmor-lossless.desktop");
    const std::string text = listText();
    const auto count = [&text](const std::string& part) {
        int found = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("video/mp4"), 2) << text;  // the default and the added association
    EXPECT_EQ(count("\nvideo/mp4=quelmor-lossless.desktop;\n"), 2) << text;
    EXPECT_EQ(test::readFile(entry("quelmor-lossy.desktop")).find("video/mp4"), std::string::npos);

    removeAssociations(false);
    updateOwnCache();
    EXPECT_EQ(defaultFor("audio/mpeg"), "other-player.desktop");
}

// The verbs are offered for folders but never become what folders open
// with: with a file manager on the system and none pinned, and with no file
// manager at all.
TEST_F(ShellIntegration, FolderVerbsComeAndGoAndFoldersStillOpenWhereTheyDid) {
    struct Case {
        int row;
        const char* file;
        const char* name;
        const char* exec;
        bool AppState::*option;
    };
    const Case cases[] = {
        {0, "quelmor-open-folder.desktop", "\nName=Open in Quelmor\n",
         "\nExec=\"/opt/Quel mor/quelmor\" %f\n", &AppState::isSIOpenFolder},
        {1, "quelmor-add-folder.desktop", "\nName=Add to Quelmor PlayList\n",
         "\nExec=\"/opt/Quel mor/quelmor\" /add %f\n", &AppState::isSIAddFolder},
    };
    for (const bool fileManager : {false, true}) {
        SCOPED_TRACE(fileManager ? "a file manager" : "no file manager");
        if (fileManager) installSystemApplication("files.desktop", "inode/directory;");
        const std::string before = defaultFor("inode/directory");
        ASSERT_EQ(before, fileManager ? "files.desktop" : "");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            EXPECT_TRUE(toggleFolderVerb(c.row));
            EXPECT_TRUE(appState().*c.option);
            updateOwnCache();
            EXPECT_EQ(defaultFor("inode/directory"), before);
            const std::string text = test::readFile(entry(c.file));
            EXPECT_NE(text.find(c.exec), std::string::npos) << text;
            EXPECT_NE(text.find(c.name), std::string::npos) << text;
            // Offered for folders only where it cannot take them over.
            EXPECT_EQ(text.find("\nMimeType=inode/directory;\n") != std::string::npos, fileManager) << text;
            EXPECT_EQ(validate(entry(c.file)), "");
        }
        for (const Case& c : cases) {
            EXPECT_FALSE(toggleFolderVerb(c.row));
            EXPECT_FALSE(appState().*c.option);
            EXPECT_FALSE(fs::exists(entry(c.file)));
        }
        updateOwnCache();
        EXPECT_EQ(defaultFor("inode/directory"), before);
        EXPECT_EQ(listText(), fileManager ? "[Default Applications]\ninode/directory=files.desktop;\n" : "");
    }
}

}  // namespace
