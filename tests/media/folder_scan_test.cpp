// Adding files and scanning folders into a real PlayList grid: the order of
// a scan, the rows after the focus kept aside and put back, a cue sheet and
// its audio file added once, Escape, the worker thread beside a repainting
// GUI thread, large folders, and folders that loop or hold broken files.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "gui/file_browser.h"
#include "gui/list_grid.h"
#include "media/folder_scan.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "platform/bitmaps.h"
#include "platform/code_page.h"
#include "platform/device_context.h"
#include "tests/support/audio_fixtures.h"

namespace {

namespace fs = std::filesystem;

struct Host : MediaHost {
    ListGrid* grid = nullptr;
    std::function<void()> rowAdded;  // each added row posts a status redraw
    ListGrid* playList() override { return grid; }
    void postRedrawStatus() override {
        if (rowAdded) rowAdded();
    }
};

struct Events : ScanEvents {
    int escapeAfter = -1;  // checks before Escape reads as held
    int finishedRow = -2;
    std::atomic<bool> finished{false};
    std::atomic<bool> gateClosed{false};  // holds the worker at its first check
    bool escapeHeld() override {
        while (gateClosed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return escapeAfter >= 0 && escapeAfter-- == 0;
    }
    void scanFinished(int lastAddedRow) override {
        finishedRow = lastAddedRow;
        finished = true;
    }
};

// A window's back buffer: the memory DC every widget of a window draws into.
struct BackBuffer {
    Surface surface;
    BackBuffer(int width, int height) {
        surface.memoryDC = CreateCompatibleDC(nullptr);
        surface.bitmap = CreateCompatibleBitmap(surface.memoryDC, width, height);
        [[maybe_unused]] HGDIOBJ stock = SelectObject(surface.memoryDC, surface.bitmap);
        surface.width = width;
        surface.height = height;
    }
    ~BackBuffer() {
        DeleteDC(surface.memoryDC);
        DeleteObject(surface.bitmap);
        surface.memoryDC = nullptr;
    }
};

LRESULT noCallback(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// A cue sheet "X.cue" stands for one track of the audio file "X.wav" beside it.
bool listSheet(const std::u16string& sheetPath) {
    std::u16string audio = sheetPath.substr(0, sheetPath.size() - 3) + u"wav";
    rememberAdded(audio);
    return appendRow((sheetPath + u"/").c_str(), u"01 Track", u"wav", 1000, true);
}

class FolderScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAppState(appState());
        buildFileCategories(fileCategories());
        addExtension(fileCategories().at(CategoryLossless), u"wav");
        fileCategories().at(CategoryLossless)->enabled = true;
        playList_ = std::make_unique<ListGrid>(0, 0, 300, 200, noCallback);
        ASSERT_TRUE(setUpPlayListColumns(*playList_));
        host_.grid = playList_.get();
        setMediaHost(&host_);
        setScanEvents(&events_);
        playOrderState() = PlayOrderState{};
        CueHooks hooks;
        hooks.addSheetFile = listSheet;
        setCueHooks(hooks);
        root_ = dir_.path() / "root";
        fs::create_directories(root_ / "B");
    }
    void TearDown() override {
        setMediaHost(nullptr);
        setScanEvents(nullptr);
        setCueHooks({});
        listBusy() = false;
    }
    void wav(const fs::path& path, const std::string& seconds) {
        test::makeAudio(dir_, "make.wav", "sine=frequency=440:duration=" + seconds, "-ac 1 -ar 8000");
        fs::rename(dir_ / "make.wav", path);
    }
    // `count` copies of one short file in `folder`, named "<prefix><n>.wav".
    void copies(const fs::path& folder, int count, const std::string& prefix) {
        fs::create_directories(folder);
        const fs::path first = folder / (prefix + "0.wav");
        wav(first, "0.1");
        for (int i = 1; i < count; ++i) fs::copy_file(first, folder / (prefix + std::to_string(i) + ".wav"));
    }
    void emptyPlayList() {
        playList_->clearRows(true);
        playList_->rowCount = 0;
        playOrderState() = PlayOrderState{};
    }
    // Old rows r0, r1, r2 with row 2 playing and the focus on row 1.
    void oldRows() {
        for (const char16_t* name : {u"r0", u"r1", u"r2"}) appendRow(u"/old/", name, u"wav", 500, false);
        playRowNumber(2);
        playList_->focusRow = 1;
    }
    void playRowNumber(int row) {
        playOrderState().nowPlaying = row;
        playList_->cell(PlayListOrder, row)->value = 0;
        playOrderState().playedCount = 1;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int r = 0; r < playList_->rowCount; ++r) out.push_back(utf16ToUtf8(playListItem(r).name));
        return out;
    }
    // A list in the play list's layout with the selected entries folder/name.ext.
    static void selectEntries(ListGrid& source, const std::u16string& folder, const char16_t* name,
                              std::initializer_list<const char16_t*> extensions) {
        setUpPlayListColumns(source);
        for (const char16_t* extension : extensions) {
            source.addRow();
            source.setCellText(PlayListFolder, -1, folder.c_str(), -1);
            source.setCellText(PlayListName, -1, name, -1);
            source.setCellText(PlayListExtension, -1, extension, -1);
            source.rows[source.rowCount - 1].selected = 1;
        }
    }
    // The file browser showing `folder`, focused on the entry `focus`.
    AddSource browserAt(ListGrid& list, const fs::path& folder, const char16_t* focus = u"..") {
        EXPECT_TRUE(setupFileList(list));
        EXPECT_TRUE(listFolder(list, fileCategories(), utf8ToUtf16(folder.string()).c_str(), false));
        list.focusRow = list.findRow(FileNameColumn, focus);
        EXPECT_GE(list.focusRow, 0);
        return {&list, true, utf8ToUtf16(folder.string() + "/")};
    }

    test::TempDir dir_;
    fs::path root_;
    Host host_;
    Events events_;
    std::unique_ptr<ListGrid> playList_;
};

TEST_F(FolderScanTest, FolderEntryAddsSubfoldersFirstBetweenTheFocusAndTheTail) {
    wav(root_ / "B" / "b1.wav", "1");
    wav(root_ / "a.wav", "2");
    test::writeFile(root_ / "broken.wav", std::string(100, 'x'));
    test::writeFile(root_ / "notes.txt", "not audio");
    test::writeFile(root_ / "noext", "");
    fs::create_directory_symlink(root_, root_ / "B" / "loop");
    oldRows();
    const std::uint64_t totalBefore = playOrderState().totalDuration;

    ListGrid browser(0, 0, 300, 200, noCallback);
    AddSource source = browserAt(browser, dir_.path(), u"root");
    EXPECT_EQ(addSelection(source), 3);

    std::vector<std::string> rows = names();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "r0");
    EXPECT_EQ(rows[1], "r1");
    EXPECT_EQ(rows[2], "b1");  // the subfolder before the plain files of its parent
    EXPECT_TRUE((rows[3] == "a" && rows[4] == "broken") || (rows[3] == "broken" && rows[4] == "a"));
    EXPECT_EQ(rows[5], "r2");
    EXPECT_EQ(playOrderState().nowPlaying, 5);
    EXPECT_EQ(playListItem(5).order, 0);
    EXPECT_EQ(playListItem(2).duration, 1000);
    EXPECT_EQ(playListItem(2).folder, utf8ToUtf16((root_ / "B").string() + "/"));
    EXPECT_EQ(playListItem(rows[3] == "broken" ? 3 : 4).duration, 0);
    EXPECT_EQ(playOrderState().totalDuration, totalBefore + 3000);
    EXPECT_EQ(events_.finishedRow, 4);
    EXPECT_FALSE(listBusy());
}

TEST_F(FolderScanTest, CueSheetAndItsAudioFileGiveOnlyTheSheetsTracksInEitherOrder) {
    wav(root_ / "Album.wav", "1");
    test::writeFile(root_ / "Album.cue", "FILE \"Album.wav\" WAVE\n");
    std::u16string folder = utf8ToUtf16(root_.string() + "/");
    for (bool audioFirst : {true, false}) {
        SCOPED_TRACE(audioFirst);
        playList_->clearRows(true);
        playList_->rowCount = 0;
        playOrderState() = PlayOrderState{};
        ListGrid source(0, 0, 300, 200, noCallback);
        if (audioFirst) {
            selectEntries(source, folder, u"Album", {u"wav", u"cue"});
        } else {
            selectEntries(source, folder, u"Album", {u"cue", u"wav"});
        }
        addSelection({&source, false, {}});
        ASSERT_EQ(names(), std::vector<std::string>{"01 Track"});
        EXPECT_EQ(playOrderState().totalDuration, 1000u);
    }
}

TEST_F(FolderScanTest, ASheetReplacesOnlyTheAudioRowItsOwnAddBrought) {
    wav(root_ / "Album.wav", "1");
    test::writeFile(root_ / "Album.cue", "FILE \"Album.wav\" WAVE\n");
    const std::u16string folder = utf8ToUtf16(root_.string() + "/");
    PlayOrderState& state = playOrderState();

    // An older row of the audio file, playing from the list, stays.
    appendRow(folder.c_str(), u"Album", u"wav", 1000, false);
    playRowNumber(0);
    state.fromPlayList = true;
    state.playedDuration = 1000;
    ListGrid sheetOnly(0, 0, 300, 200, noCallback);
    selectEntries(sheetOnly, folder, u"Album", {u"cue"});
    addSelection({&sheetOnly, false, {}});
    EXPECT_EQ(names(), (std::vector<std::string>{"Album", "01 Track"}));
    EXPECT_EQ(state.nowPlaying, 0);
    EXPECT_EQ(playListItem(0).order, 0);
    EXPECT_EQ(state.playedCount, 1u);
    EXPECT_EQ(state.totalDuration, 2000u);

    // The file playing from the browser: its row of this add became the
    // current one, and gives that back when the sheet replaces it.
    playList_->clearRows(true);
    state = PlayOrderState{};
    setNowPlayingPath((folder + u"Album.wav").c_str());
    ListGrid both(0, 0, 300, 200, noCallback);
    selectEntries(both, folder, u"Album", {u"wav", u"cue"});
    addSelection({&both, false, {}});
    setNowPlayingPath(nullptr);
    EXPECT_EQ(names(), std::vector<std::string>{"01 Track"});
    EXPECT_EQ(playListItem(0).order, -1);
    EXPECT_EQ(state.playedCount, 0u);
    EXPECT_EQ(state.playedDuration, 0u);
    EXPECT_EQ(state.totalDuration, 1000u);
    EXPECT_FALSE(state.fromPlayList);
}

TEST_F(FolderScanTest, EscapeKeepsTheRowsAddedSoFarAndTheTail) {
    for (int i = 0; i < 3; ++i) wav(root_ / ("s" + std::to_string(i) + ".wav"), "0.2");
    for (int i = 0; i < 3; ++i) wav(root_ / "B" / ("t" + std::to_string(i) + ".wav"), "0.2");
    oldRows();
    events_.escapeAfter = 4;  // root, B, then two files of B
    ListGrid browser(0, 0, 300, 200, noCallback);
    addSelection(browserAt(browser, dir_.path(), u"root"));
    std::vector<std::string> rows = names();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2][0], 't');
    EXPECT_EQ(rows[3][0], 't');
    EXPECT_EQ(rows.back(), "r2");
    EXPECT_EQ(playOrderState().nowPlaying, 4);
    EXPECT_FALSE(listBusy());
}

TEST_F(FolderScanTest, WorkerRunsOneAddAtATime) {
    for (int i = 0; i < 40; ++i) wav(root_ / ("f" + std::to_string(i) + ".wav"), "0.1");
    ListGrid browser(0, 0, 300, 200, noCallback);
    AddSource source = browserAt(browser, root_);
    events_.gateClosed = true;
    ASSERT_TRUE(startAddSelection(source));
    EXPECT_FALSE(startAddSelection(source));  // F5 again while it runs
    events_.gateClosed = false;
    waitForAddSelection();
    EXPECT_FALSE(listBusy());
    EXPECT_EQ(playList_->rowCount, 40);
    EXPECT_EQ(playOrderState().totalDuration, 4000u);
    EXPECT_TRUE(startAddSelection(source));
    waitForAddSelection();
    EXPECT_EQ(playList_->rowCount, 80);
}

TEST_F(FolderScanTest, EachFolderIsAddedInNaturalNameOrder) {
    // Made out of order, so neither the order of making nor its reverse is
    // the natural one.
    for (const char* name : {"Track 10", "track 3", "Track 1", "Track 2"}) wav(root_ / (std::string(name) + ".wav"), "0.1");
    for (const char* disc : {"CD10", "CD2"}) {
        fs::create_directory(root_ / disc);
        wav(root_ / disc / (std::string(disc) + " a.wav"), "0.1");
    }
    ListGrid browser(0, 0, 300, 200, noCallback);
    addSelection(browserAt(browser, dir_.path(), u"root"));
    EXPECT_EQ(names(), (std::vector<std::string>{"CD2 a", "CD10 a", "Track 1", "Track 2", "track 3", "Track 10"}));
}

// Folders reached again through symbolic links are walked once per add: two
// folders that link to each other (once or twice each), both selected, and a
// link back to the top add each file once, and the walk ends. A walk that
// went round would run into the Escape the events give after 1000 checks and
// add far more rows.
TEST_F(FolderScanTest, FoldersReachedAgainThroughLinksAreWalkedOnce) {
    const struct {
        const char* name;
        int linksEach;
        bool linkToTop;
    } cases[] = {{"one", 1, false}, {"two", 2, false}, {"top", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path top = dir_.path() / c.name;
        fs::create_directories(top / "A");
        fs::create_directories(top / "B");
        wav(top / "A" / "a.wav", "0.1");
        wav(top / "B" / "b.wav", "0.1");
        for (int k = 0; k < c.linksEach; ++k) {
            fs::create_directory_symlink(top / "B", top / "A" / ("toB" + std::to_string(k)));
            fs::create_directory_symlink(top / "A", top / "B" / ("toA" + std::to_string(k)));
        }
        if (c.linkToTop) fs::create_directory_symlink(top, top / "A" / "up");
        emptyPlayList();
        events_.escapeAfter = 1000;
        ListGrid browser(0, 0, 300, 200, noCallback);
        addSelection(browserAt(browser, top));  // the whole folder: A and B
        // Whichever comes first reaches the other through its link; neither
        // is walked again.
        std::vector<std::string> rows = names();
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (std::vector<std::string>{"a", "b"}));
    }
}

// The rows of a large folder go in batch by batch as the files are probed,
// not after the whole folder: an Escape while the folder is read keeps what
// came in. When the first row arrives, at most one batch has been opened.
TEST_F(FolderScanTest, ALargeFolderGoesInBatchByBatchAsItIsProbed) {
    const fs::path big = root_ / "B";
    copies(big, 130, "t");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, big.c_str(), IN_OPEN), 0);
    std::set<std::string> opened;
    auto drain = [&] {
        alignas(inotify_event) char buffer[16384];
        ssize_t got = 0;
        while ((got = ::read(watch, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) opened.insert(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
    };
    std::size_t openedAtFirstRow = 0;
    host_.rowAdded = [&] {
        if (openedAtFirstRow == 0) {
            drain();
            openedAtFirstRow = opened.size();
        }
    };
    ListGrid browser(0, 0, 300, 200, noCallback);
    addSelection(browserAt(browser, dir_.path(), u"root"));
    drain();
    ::close(watch);
    EXPECT_EQ(opened.size(), 130u);
    EXPECT_GT(openedAtFirstRow, 0u);
    EXPECT_LE(openedAtFirstRow, 51u);
    ASSERT_EQ(playList_->rowCount, 130);
    EXPECT_EQ(playListItem(0).name, u"t0");
    EXPECT_EQ(playListItem(129).name, u"t129");
}

// The worker adds rows while the GUI thread keeps repainting the window's
// lists into their shared back buffer (fonts selected, brushes made and
// freed, texts laid out): the worker must not touch any of that drawing
// state. It leaves its rows unmeasured; the GUI thread measures them when
// the run is over. Run under the address sanitizer, a worker measuring
// through the back buffer shows as a use after free.
TEST_F(FolderScanTest, TheWorkerAddsRowsWhileTheGuiThreadRepaints) {
    constexpr int Files = 200;
    constexpr int Runs = 8;
    copies(root_ / "big", Files, "Трек №");
    BackBuffer buffer(300, 200);
    playList_->attachSurface(buffer.surface);
    ListGrid browser(0, 0, 300, 200, noCallback);
    AddSource source = browserAt(browser, root_, u"big");
    browser.attachSurface(buffer.surface);
    ListGrid clock(0, 0, 120, 40, noCallback);  // the time display of a playing track
    ASSERT_TRUE(clock.addColumns(1));
    clock.columns[0].type = ColumnText;
    clock.attachSurface(buffer.surface);
    for (ListGrid* list : {playList_.get(), &browser, &clock}) list->visible = true;
    int frames = 0;
    for (int run = 1; run <= Runs; ++run) {
        SCOPED_TRACE(run);
        events_.finished = false;
        ASSERT_TRUE(startAddSelection(source));
        while (!events_.finished.load()) {
            ASSERT_TRUE(browser.paint());
            const std::u16string position = u"00:" + utf8ToUtf16(std::to_string(10 + frames++ % 50));
            clock.clearRows(true);
            ASSERT_TRUE(clock.addRow());
            ASSERT_TRUE(clock.setCellText(0, -1, position.c_str(), -1));
            ASSERT_TRUE(clock.paint());
        }
        waitForAddSelection();
        ASSERT_EQ(playList_->rowCount, Files * run);
        // Nothing was measured on the worker; the list's own thread measures
        // what came in.
        if (run == 1) {
            EXPECT_EQ(playList_->columns[PlayListName].contentWidth, 0);
        }
        playList_->endWorkerFill();
        EXPECT_GT(playList_->columns[PlayListName].contentWidth, 0);
        EXPECT_TRUE(playList_->paint());
    }
}

}  // namespace
