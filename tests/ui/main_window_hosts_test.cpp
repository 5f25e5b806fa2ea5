// The main window as the engine, the track information and the folder scan
// see it, on a private X server with a window manager: the seek bar and the
// information cells they write, the statistics they start, and a folder add
// that the PlayList sits out until the worker's last row.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "audio/engine_events.h"
#include "audio/stream_information.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "media/folder_scan.h"
#include "media/panel_commands.h"
#include "media/play_list.h"
#include "media/play_statistics.h"
#include "platform/code_page.h"
#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_support.h"
#include "tests/support/plain_main_procedure.h"
#include "tests/support/xvfb.h"
#include "ui/main_window.h"
#include "ui/main_window_hosts.h"
#include "ui/play_list_grid.h"

namespace {

// Holds the folder-add worker at its first Escape check until opened, and
// passes everything on to the main window's own answers.
struct Gate : ScanEvents {
    explicit Gate(ScanEvents& inner) : inner(inner) {}
    bool escapeHeld() override {
        reached = true;
        while (closed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return inner.escapeHeld();
    }
    void scanProgress() override { inner.scanProgress(); }
    void scanFinished(int lastAddedRow) override { inner.scanFinished(lastAddedRow); }

    ScanEvents& inner;
    std::atomic<bool> closed{true};
    std::atomic<bool> reached{false};
};

int osdShown = 0;

class MainWindowHostsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        resetAppState(appState());
        appState().xPos = -100000;
        appState().yPos = -100000;
        playOrderState() = PlayOrderState{};
        ASSERT_TRUE(createMainWindow(test::plainMainWindowProcedure, nullptr));
        installMainWindowHosts();
        showWindow(0, mainWindow().window);
        test::pumpFor(100);
    }
    void TearDown() override {
        setMainWindowHooks({});
        removeMainWindowHosts();
        destroyMainWindow();
        clearStatistics(statLog());
        playOrderState() = PlayOrderState{};
        resetAppState(appState());
    }

    MainWindow& m = mainWindow();
};

TEST_F(MainWindowHostsTest, EngineAndTrackInformationReachTheWidgets) {
    EngineEvents& events = engineEvents();
    EXPECT_EQ(events.mainWindow(), m.window.hwnd);
    events.setSeekBarLength(90000);
    events.setSeekBarPosition(30000);
    EXPECT_EQ(m.seekBar->maximum, 90000);
    EXPECT_EQ(m.seekBar->value, 30000);

    TrackInfo record;
    record.title.assign(u"Song");
    record.artist.assign(u"Band");
    showRecord(record);
    EXPECT_EQ(std::u16string(m.trackInfo->cellText(0, 0)), u"Song");
    EXPECT_EQ(std::u16string(m.trackInfo->cellText(0, 1)), u"Band");

    // Nothing open: the placeholders and the stream rows of no channel.
    events.refreshTrackInfo();
    EXPECT_EQ(std::u16string(m.trackInfo->cellText(1, InfoFormatRow)), u"Audio Codec");
    EXPECT_EQ(std::u16string(m.trackInfo->cellText(1, InfoRateRow)), u"0 Hz");
    // The status cell is a buffer of its room, rewritten in place later (the
    // sanitizer build catches a short one).
    char16_t* status = m.trackInfo->cell(1, InfoStatusRow)->text;
    ASSERT_NE(status, nullptr);
    std::u16string(StatusCellRoom - 1, u'x').copy(status, StatusCellRoom - 1);
    status[StatusCellRoom - 1] = 0;

    // Later parts plug in; without a hook nothing happens.
    events.startWaveformScan();
    MainWindowHooks hooks;
    hooks.showOsd = [] { ++osdShown; };
    setMainWindowHooks(hooks);
    osdShown = 0;
    events.showOsd();
    EXPECT_EQ(osdShown, 1);
}

TEST_F(MainWindowHostsTest, TagsStartTheStatisticsEntryAndARestartClosesIt) {
    TrackInfo record;
    record.title.assign(u"Song");
    record.length = 200000;
    trackInfoList()->tagsRead(record);
    StatLog& log = statLog();
    ASSERT_EQ(log.entries.count, 1);
    ASSERT_NE(log.current, nullptr);
    EXPECT_EQ(std::u16string(log.current->title.view()), u"Song");
    EXPECT_TRUE(log.timing);

    m.startStatisticsInterval();
    EXPECT_TRUE(log.intervalOpen);
    engineEvents().closeStatisticsEntry();
    EXPECT_FALSE(log.intervalOpen);
    EXPECT_EQ(log.current, nullptr);
}

class FolderAddTest : public MainWindowHostsTest {
protected:
    void SetUp() override {
        MainWindowHostsTest::SetUp();
        // Files that do not open are added with duration 0: names are enough.
        buildFileCategories(fileCategories());
        addExtension(fileCategories().at(CategoryLossless), u"wav");
        fileCategories().at(CategoryLossless)->enabled = true;
        std::filesystem::create_directory(dir.path() / "sub");
        for (const char* name : {"sub/c.wav", "a.wav", "b.wav"}) test::writeFile(dir.path() / name, "");
        ASSERT_TRUE(showFolder(utf8ToUtf16(dir.path().string() + "/")));
        gate = std::make_unique<Gate>(scanEvents());
        setScanEvents(gate.get());
    }
    void TearDown() override {
        if (gate) {
            gate->closed = false;
            waitForAddSelection();
            setScanEvents(&gate->inner);
        }
        MainWindowHostsTest::TearDown();
    }
    // F5 on the FileList, whose up row is focused: the whole folder.
    void startAdd() {
        ASSERT_TRUE(fileListEvent(WM_KEYDOWN, VK_F5, 0));
        ASSERT_TRUE(test::pumpUntil([&] { return gate->reached.load(); }));
    }
    // Pixel inside the PlayList's rows.
    COLORREF probe() {
        return GetPixel(m.window.backBuffer.memoryDC, m.playListGrid->x + 30, m.playListGrid->y + 30);
    }

    test::TempDir dir;
    std::unique_ptr<Gate> gate;
};

TEST_F(FolderAddTest, ThePlayListRestsUntilTheLastRowAndIsRepaintedOnce) {
    startAdd();
    EXPECT_TRUE(playListResting());
    // Neither painting nor keys touch the rows the worker is growing.
    SetPixel(m.window.backBuffer.memoryDC, m.playListGrid->x + 30, m.playListGrid->y + 30, 0x123456);
    m.playListGrid->paint();
    EXPECT_EQ(probe(), 0x123456u);
    EXPECT_FALSE(m.playListGrid->onKey(WM_KEYDOWN, VK_DOWN, 0));

    gate->closed = false;
    waitForAddSelection();
    ASSERT_TRUE(test::pumpUntil([&] { return m.playListGrid->focusRow == 2; }))
        << m.playListGrid->rowCount << " rows, focus " << m.playListGrid->focusRow;
    EXPECT_FALSE(playListResting());
    ASSERT_EQ(m.playListGrid->rowCount, 3);
    EXPECT_EQ(std::u16string(m.playListGrid->cellText(PlayListName, 0)), u"c");  // subfolders first
    EXPECT_NE(probe(), 0x123456u);
}

TEST_F(FolderAddTest, EscapeStopsTheRunButThePlayListRestsUntilTheWorkerIsDone) {
    startAdd();
    SendMessageW(m.window.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(listBusy().load());
    // The worker still puts the saved rows back.
    EXPECT_TRUE(playListResting());

    gate->closed = false;
    waitForAddSelection();
    ASSERT_TRUE(test::pumpUntil([&] { return !playListResting(); }));
    EXPECT_LT(m.playListGrid->rowCount, 3);
}

}  // namespace
