// Files dragged onto the real main window by another program (the drag
// source in drag_source.cpp, on its own X connection): the answers while
// dragging over and beside the lists, one file followed in the FileList,
// files replacing or joining the PlayList (Shift, Ctrl), a folder added with
// everything below it, items that are not local files skipped, a name that
// is not UTF-8, and a list that arrives in pieces.
#include "app/drop_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/engine.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "media/folder_scan.h"
#include "media/play_list.h"
#include "media/play_order.h"
#include "platform/code_page.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/plain_main_procedure.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"
#include "ui/main_window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string dragSourceProgram() {
    const char* build = std::getenv("QUELMOR_BUILD_DIR");
    const fs::path folder = build ? fs::path(build) : fs::read_symlink("/proc/self/exe").parent_path();
    return (folder / "quelmor_drag_source").string();
}

// The player's procedure as far as drops go: WM_DROPFILES to the handler.
LRESULT dropProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES) {
        dropFiles(static_cast<HDROP>(wParam));
        return 0;
    }
    return test::plainMainWindowProcedure(hwnd, message, wParam, lParam);
}

std::string uri(const fs::path& path) {
    std::string out = "file://";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

// lib/top.wav, lib/a b.wav, lib/music/{a.wav, b.wav, sub/c.wav}, lib/<0xFF>.wav
class DropFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        fs::create_directories(*dir_ / "lib/music/sub");
        for (const char* name :
             {"lib/top.wav", "lib/a b.wav", "lib/music/a.wav", "lib/music/b.wav", "lib/music/sub/c.wav"}) {
            test::makeAudio(*dir_, name, "sine=frequency=440:duration=1", "-ac 1");
        }
        lib_ = dir_->path() / "lib";
        // A name in an old 8-bit encoding: the byte 0xFF is no UTF-8.
        latin_ = lib_ / std::string("caf\xFF.wav");
        fs::copy_file(lib_ / "top.wav", latin_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        resetAppState(appState());
        appState().xPos = 0;
        appState().yPos = 0;
        appState().OSDView = 2;
        playOrderState() = PlayOrderState{};
        audioEngine().quietOpen = true;
        ASSERT_TRUE(startEngine(audioEngine()));
        ASSERT_TRUE(createMainWindow(dropProcedure, nullptr));
        showWindow(0, mainWindow().window);
        test::pumpFor(100);
        ASSERT_TRUE(test::takeFocus(mainWindow().window.hwnd));
        addExtension(fileCategories().at(CategoryLossless), u"wav");
        acceptDroppedFiles();
        ASSERT_TRUE(showFolder(pathToUtf16(lib_.string()) + u"/"));
        keepRow();
    }
    void TearDown() override {
        waitForAddSelection();
        listBusy() = false;
        closeChannel();
        stopEngine();
        audioEngine().quietOpen = false;
        setNowPlayingPath(nullptr);
        destroyMainWindow();
        playOrderState() = PlayOrderState{};
        resetAppState(appState());
    }

    static void keepRow() {
        appendRow((pathToUtf16(lib_.string()) + u"/").c_str(), u"keep", u"wav", 1000, false);
    }

    // The centre of a widget in root coordinates.
    static std::string centreOf(const Widget& widget) {
        POINT p{widget.x + widget.width / 2, widget.y + widget.height / 2};
        ClientToScreen(mainWindow().window.hwnd, &p);
        return std::to_string(p.x) + "," + std::to_string(p.y);
    }
    static std::string fileList() { return centreOf(*mainWindow().fileList); }
    static std::string playList() { return centreOf(*mainWindow().playListGrid); }
    // A point inside the window but on neither list (the caption bar).
    static std::string beside() {
        POINT p{4, 4};
        ClientToScreen(mainWindow().window.hwnd, &p);
        return std::to_string(p.x) + "," + std::to_string(p.y);
    }

    // Runs the drag source with the items (one URI a line) and the
    // arguments while the player's loop runs; returns what it printed.
    static std::string drag(const std::vector<std::string>& items, std::vector<std::string> arguments) {
        std::string list;
        for (const std::string& item : items) list += item + "\r\n";
        const fs::path listFile = dir_->path() / "list";
        const fs::path output = dir_->path() / "answers";
        test::writeFile(listFile, list);
        const std::string program = dragSourceProgram();
        std::vector<std::string> args{program, std::to_string(mainWindow().window.hwnd), listFile.string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return "not started";
        int status = -1;
        test::pumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000);
        test::pumpFor(50);  // the posted drop
        waitForAddSelection();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "failed " + std::to_string(status);
        return test::readFile(output);
    }

    static std::vector<std::string> playListNames() {
        std::vector<std::string> names;
        ListGrid& grid = *mainWindow().playListGrid;
        for (int r = 0; r < grid.rowCount; ++r) names.push_back(utf16ToUtf8(grid.cellText(PlayListName, r)));
        return names;
    }

    static test::TempDir* dir_;
    static fs::path lib_;
    static fs::path latin_;
};

test::TempDir* DropFiles::dir_ = nullptr;
fs::path DropFiles::lib_;
fs::path DropFiles::latin_;

TEST_F(DropFiles, OnlyTheTwoListsTakeADrop) {
    EXPECT_EQ(
        drag({uri(lib_ / "top.wav")}, {"--no-drop", beside(), fileList(), beside(), playList(), beside()}),
        "status 0\nstatus 1\nstatus 0\nstatus 1\nstatus 0\nleft\n");
    // In small mode the whole window takes it.
    appState().isSmall = true;
    EXPECT_EQ(drag({uri(lib_ / "top.wav")}, {"--no-drop", beside()}), "status 1\nleft\n");
    appState().isSmall = false;
    // A drag that offers nothing but other programs' items is no file drop.
    EXPECT_EQ(drag({"http://127.0.0.1/x.wav"}, {playList()}), "status 1\nfinished 0\n");
    EXPECT_EQ(playListNames(), std::vector<std::string>{"keep"});
}

TEST_F(DropFiles, FilesReplaceOrJoinThePlayList) {
    struct Case {
        const char* name;
        bool onPlayList;
        UINT heldKey;  // 0 for none
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"beside the PlayList", false, 0, {"a", "b", "top"}},
        {"beside, Ctrl held", false, VK_CONTROL, {"keep", "a", "b", "top"}},
        {"on the PlayList", true, 0, {"keep", "a", "b", "top"}},
        {"on the PlayList, Shift held", true, VK_SHIFT, {"a", "b", "top"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindow().playListGrid->clearRows(true);
        playOrderState() = PlayOrderState{};
        keepRow();
        std::unique_ptr<test::HeldKey> held;
        if (c.heldKey) held = std::make_unique<test::HeldKey>(c.heldKey);
        const std::vector<std::string> items{uri(lib_ / "music/a.wav"), uri(lib_ / "music/b.wav"),
                                             uri(lib_ / "top.wav")};
        EXPECT_EQ(drag(items, {c.onPlayList ? playList() : fileList()}), "status 1\nfinished 1\n");
        EXPECT_EQ(playListNames(), c.rows);
    }
}

TEST_F(DropFiles, OneFileBesideThePlayListIsFollowedAndPlayed) {
    // The name that is not UTF-8 and the blank both travel percent-escaped.
    for (const fs::path& file : {lib_ / "a b.wav", latin_}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(drag({uri(file)}, {fileList()}), "status 1\nfinished 1\n");
        ASSERT_TRUE(nowPlayingPath());
        EXPECT_EQ(utf16ToPath(nowPlayingPath()), file.string());
        EXPECT_EQ(playbackStatus(), 0);
        EXPECT_EQ(playListNames(), std::vector<std::string>{"keep"});
        closeChannel();
    }
}

TEST_F(DropFiles, AFolderIsAddedWithEverythingBelowIt) {
    // Subfolders first; the files of one folder in the order the system lists them.
    auto sortedAfter = [](std::vector<std::string> names, std::size_t from) {
        std::sort(names.begin() + static_cast<long>(std::min(from, names.size())), names.end());
        return names;
    };
    EXPECT_EQ(drag({uri(lib_ / "music")}, {playList()}), "status 1\nfinished 1\n");
    EXPECT_EQ(sortedAfter(playListNames(), 2), (std::vector<std::string>{"keep", "c", "a", "b"}));
    // One folder beside the PlayList replaces it; the trailing slash some
    // programs write is no extra item.
    EXPECT_EQ(drag({uri(lib_ / "music") + "/"}, {fileList()}), "status 1\nfinished 1\n");
    EXPECT_EQ(sortedAfter(playListNames(), 1), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(DropFiles, ItemsThatAreNotLocalFilesAreSkipped) {
    const std::vector<std::string> items{
        "# a comment line",
        "http://127.0.0.1/stream.mp3",
        "file://elsewhere" + (lib_ / "top.wav").string(),
        uri(lib_ / "music/a.wav"),
        "file://localhost" + (lib_ / "music/b.wav").string(),
        uri(latin_),
    };
    EXPECT_EQ(drag(items, {playList()}), "status 1\nfinished 1\n");
    const std::vector<std::string> rows = playListNames();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], "a");
    EXPECT_EQ(rows[2], "b");
    // The row of the 8-bit name leads back to the file.
    const std::u16string folder = mainWindow().playListGrid->cellText(PlayListFolder, 3);
    const std::u16string name = mainWindow().playListGrid->cellText(PlayListName, 3);
    EXPECT_TRUE(fs::exists(utf16ToPath(folder + name + u".wav")));
}

TEST_F(DropFiles, ALongListArrivingInPiecesIsTakenWhole) {
    std::vector<std::string> items;
    for (int i = 0; i < 40; ++i) items.push_back(uri(lib_ / (i % 2 ? "music/a.wav" : "music/b.wav")));
    EXPECT_EQ(drag(items, {"--incr", "64", playList()}), "status 1\nfinished 1\n");
    EXPECT_EQ(playListNames().size(), 41u);
}

TEST_F(DropFiles, ADropDuringAFolderScanOnlyOpensASingleFile) {
    listBusy() = true;
    EXPECT_EQ(drag({uri(lib_ / "music/a.wav"), uri(lib_ / "top.wav")}, {playList()}),
              "status 1\nfinished 1\n");
    EXPECT_EQ(playListNames(), std::vector<std::string>{"keep"});
    EXPECT_EQ(drag({uri(lib_ / "top.wav")}, {fileList()}), "status 1\nfinished 1\n");
    listBusy() = false;
    ASSERT_TRUE(nowPlayingPath());
    EXPECT_EQ(utf16ToPath(nowPlayingPath()), (lib_ / "top.wav").string());
}

}  // namespace
