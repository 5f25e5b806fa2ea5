// The panel commands on a FileList and a PlayList without a window: album
// ordering, opening entries (folders, sheets, embedded sheets, files for the
// desktop), deleting with the confirmation, refreshing in place, the add
// commands, the jumps to folders, and the PlayList keys on the "No sound"
// device.
#include "media/panel_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "audio/cue_track.h"
#include "audio/engine.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "gui/file_browser.h"
#include "media/cue_sheet.h"
#include "media/play_order.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/process_launch.h"
#include "platform/system_paths.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_messages.h"
#include "tests/media/play_list_host.h"
#include "tests/platform/trash_home.h"
#include "tests/support/audio_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Keys that fakeKeyState reports as down. fileKey and listKey fill it for exactly one event and
// then empty it, so a modifier never leaks into the next key.
std::set<int> heldKeys;
// Returns 0x8000, the high bit that GetKeyState sets for a key that is down, for every held key
// and 0 otherwise. SetUp installs it as panelKeyState, so the commands read modifiers from
// heldKeys instead of the real keyboard.
short fakeKeyState(int key) {
    return heldKeys.count(key) ? static_cast<short>(0x8000) : 0;
}

// A panel host with its own file grid and browser, registered for its lifetime. Each test builds
// at most one, because the destructor clears the registered host.
struct Panel : PanelHost {
    Panel() : list(new ListGrid(0, 0, 300, 200, nullptr)) {
        EXPECT_TRUE(setupFileList(*list));
        browser.list = list.get();
        // A single fixed drive at "/". Alt+F1 therefore lists exactly one row, which the jump test
        // checks.
        browser.drives = [] { return std::vector<DriveInfo>{{u"/", u"", DRIVE_FIXED}}; };
        // Registered last, so any command reaching the host finds the grid already set up and
        // attached to the browser.
        setPanelHost(this);
    }
    ~Panel() override { setPanelHost(nullptr); }
    FileBrowser* fileBrowser() override { return &browser; }
    // Records the last location the commands displayed. Tests compare it with a folder path or a
    // sheet path, both ending in "/".
    void showPath(std::u16string_view path) override { shownPath = path; }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // Includes the ".." row at index 0 whenever the listing has one, so expected name lists
        // start with "..".
        for (int r = 0; r < list->rowCount; ++r) out.push_back(utf16ToUtf8(list->cellText(FileNameColumn, r)));
        return out;
    }
    // Reads the row at focusRow, so the focus must point at an existing row.
    std::string focused() const { return utf16ToUtf8(list->cellText(FileNameColumn, list->focusRow)); }
    void focus(const char16_t* name) {
        // findRow gives a negative row when the name is absent. The ASSERT then ends only this
        // helper, not the calling test.
        list->focusRow = list->findRow(FileNameColumn, name);
        ASSERT_GE(list->focusRow, 0);
    }

    WidgetPtr<ListGrid> list;
    FileBrowser browser;
    std::u16string shownPath;
};

// Track 02 starts at 00:01:00, which is minutes:seconds:frames, one second into the two-second
// Album.flac. The sheet names Album.wav, yet the listing merges it with Album.flac, and
// Ctrl+PageDown plays Album.flac.
const char* const Sheet =
    "PERFORMER \"Band\"\r\nFILE \"Album.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:01:00\r\n";

class PanelCommands : public ::testing::Test {
protected:
    // Builds the shared media folder once for the whole suite. Tests that create or delete files
    // use their own subfolders of dir_, so media_ stays the same for every test.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        // Files moved to the trash land under dir_/data. trashed() turns a file name into its path
        // there.
        trashHome_ = new test::TrashHome(*dir_ / "data");
        media_ = *dir_ / "media";
        fs::create_directories(media_);
        test::makeAudio(*dir_, "media/Album.flac", "sine=frequency=440:duration=2", "-ac 1");
        test::writeFile(media_ / "Album.cue", Sheet);
        // The embedded sheet gives track 01 no TITLE, so its listing shows "01 Track 01.wav"
        // beside "02 Later.wav".
        test::makeAudio(*dir_, "media/embedded.flac", "sine=frequency=440:duration=2",
                        "-ac 1 -metadata CUESHEET=\"FILE x.wav WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"
                        "TRACK 02 AUDIO\r\nTITLE Later\r\nINDEX 01 00:01:00\r\n\"");
        test::makeAudio(*dir_, "media/plain.wav", "sine=frequency=440:duration=2", "-ac 1");
        // A file outside every media category. Opening it goes to xdg-open rather than to the
        // player.
        test::writeFile(media_ / "notes.txt", "text");
    }
    static void TearDownTestSuite() {
        // The trash home goes before the temporary directory that holds its data folder.
        delete trashHome_;
        trashHome_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        resetAppState(appState());
        appState().OSDView = 2;
        appState().isSmoothPause = false;
        FileCategoryTable& table = fileCategories();
        // The category table is built only while it is short, so repeated SetUp calls reuse one
        // table. Every category is still switched on again each time.
        if (table.categoryCount < FileCategoryCount) buildFileCategories(table);
        for (std::int32_t i = 0; i < table.categoryCount; ++i) table.at(i)->enabled = true;
        addExtension(table.at(CategoryLossless), u"flac");
        addExtension(table.at(CategoryLossless), u"wav");
        addExtension(table.at(CategoryLossy), u"mp3");
        // Album folders take this category's icon. The album test recognises them by the DiscIcon
        // value in the icon column.
        table.at(CategoryPlayList16)->icon = DiscIcon;
        heldKeys.clear();
        // TearDown puts GetKeyState back, so later suites read the real keyboard.
        panelKeyState = &fakeKeyState;
        // Records each argument list instead of launching a process and reports success. The hook
        // that was there before is kept and restored in TearDown.
        previousStart_ = setProcessStartHook([this](const std::vector<std::u16string>& arguments) {
            started.push_back(arguments);
            return true;
        });
        // Records the folder in UTF-8 instead of starting the folder-add worker. The add tests
        // therefore count start requests while the play list itself never grows.
        previousStarter_ = setFolderAddStarter([this](ListGrid&, const char16_t* folder) {
            adds.push_back(utf16ToUtf8(folder));
            return true;
        });
    }
    void TearDown() override {
        panelKeyState = &GetKeyState;
        setProcessStartHook(previousStart_);
        setFolderAddStarter(previousStarter_);
        // Some tests set the busy flag, and left set it would block the add and delete commands in
        // the next test.
        listBusy() = false;
        setNowPlayingPath(nullptr);
    }
    static std::u16string path(const fs::path& p) { return utf8ToUtf16(p.string()); }
    static fs::path trashed(const std::string& name) { return trashHome_->trashed(name); }
    // Browser paths end with a separator, so path and shownPath are compared against this form.
    static std::u16string folder(const fs::path& p) { return path(p) + u"/"; }
    // With Alt held the event goes out as WM_SYSKEYDOWN, as Windows sends it for Alt combinations.
    // The result tells whether the file list handled the key.
    bool fileKey(WPARAM key, std::initializer_list<int> modifiers = {}) {
        heldKeys = modifiers;
        const bool handled = fileListEvent(heldKeys.count(VK_MENU) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 0);
        heldKeys.clear();
        return handled;
    }
    bool listKey(WPARAM key, std::initializer_list<int> modifiers = {}) {
        heldKeys = modifiers;
        const bool handled = playListEvent(heldKeys.count(VK_MENU) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 0);
        heldKeys.clear();
        return handled;
    }

    static constexpr int DiscIcon = 9;
    static test::TempDir* dir_;
    static fs::path media_;
    static test::TrashHome* trashHome_;  // deleted files go to a trash of the test's own
    // One entry per process start request, in call order.
    std::vector<std::vector<std::u16string>> started;
    std::vector<std::string> adds;
    ProcessStartHook previousStart_;
    FolderAddStarter previousStarter_;
};

test::TempDir* PanelCommands::dir_ = nullptr;
fs::path PanelCommands::media_;
test::TrashHome* PanelCommands::trashHome_ = nullptr;

TEST_F(PanelCommands, AlbumFoldersComeFirstWithTheDiscIcon) {
    for (const char* name : {"1999 - A", "B", "2003-Z"}) fs::create_directories(*dir_ / "albums" / name);
    test::writeFile(*dir_ / "albums" / "a.mp3", "");
    test::writeFile(*dir_ / "albums" / "2001 - single.mp3", "");
    Panel panel;
    ASSERT_TRUE(showFolder(folder(*dir_ / "albums")));
    // "1999 - A" and "2003-Z" come before the plain folder "B". "2001 - single.mp3" matches the
    // same name pattern but stays among the files, since only folders become albums.
    EXPECT_EQ(panel.names(), (std::vector<std::string>{"..", "1999 - A", "2003-Z", "B", "2001 - single.mp3", "a.mp3"}));
    for (int r = 1; r < panel.list->rowCount; ++r) {
        const bool album = r == 1 || r == 2;
        EXPECT_EQ(panel.list->rows[r].cells[FileIconColumn].value == DiscIcon, album) << panel.names()[r];
    }
    // Showing a folder reports it through showPath, with its trailing separator.
    EXPECT_EQ(panel.shownPath, folder(*dir_ / "albums"));

    // Without album ordering the plain listing stays: folders first, natural order.
    appState().isUseAlbums = false;
    // Natural order already puts both year folders before "B", so the names stay the same and only
    // the icon shows that album ordering is off.
    ASSERT_TRUE(showFolder(folder(*dir_ / "albums")));
    EXPECT_EQ(panel.names(), (std::vector<std::string>{"..", "1999 - A", "2003-Z", "B", "2001 - single.mp3", "a.mp3"}));
    EXPECT_NE(panel.list->rows[1].cells[FileIconColumn].value, DiscIcon);

    struct Case {
        const char16_t* name;
        bool album;
    };
    // A name is an album when four digits are followed by a space or "-". "3000", three digits, a
    // letter after the digits, a bare year and the empty name are all rejected.
    for (const Case& c : {Case{u"1999 - A", true}, Case{u"2003-Z", true}, Case{u"1234 ", true},
                          Case{u"3000 - x", false}, Case{u"199 - x", false}, Case{u"1999x", false},
                          Case{u"1999", false}, Case{u"", false}}) {
        EXPECT_EQ(isAlbumFolderName(c.name), c.album) << utf16ToUtf8(c.name);
    }
}

// Shift+Enter hands the focused entry to the outside world. A media file starts this program with
// "/fs /f" only while isSIWithAudioFiles is set. A folder goes to xdg-open even then, and ".."
// starts nothing, which gives three recorded starts.
TEST_F(PanelCommands, OpeningExternallyUsesANewInstanceOnlyForFiles) {
    Panel panel;
    fs::create_directories(*dir_ / "ext" / "sub");
    test::writeFile(*dir_ / "ext" / "x.mp3", "");
    ASSERT_TRUE(showFolder(folder(*dir_ / "ext")));
    const std::u16string exe = utf8ToUtf16(executablePath());
    appState().isSIWithAudioFiles = true;
    panel.focus(u"x.mp3");
    fileKey(VK_RETURN, {VK_SHIFT});
    panel.focus(u"sub");
    fileKey(VK_RETURN, {VK_SHIFT});
    appState().isSIWithAudioFiles = false;
    panel.focus(u"x.mp3");
    fileKey(VK_RETURN, {VK_SHIFT});
    panel.focus(u"..");
    fileKey(VK_RETURN, {VK_SHIFT});  // the up entry is not opened
    const std::u16string file = path(*dir_ / "ext" / "x.mp3");
    EXPECT_EQ(started, (std::vector<std::vector<std::u16string>>{{exe, u"/fs", u"/f", file},
                                                                  {u"xdg-open", path(*dir_ / "ext" / "sub")},
                                                                  {u"xdg-open", file}}));
}

TEST_F(PanelCommands, DeleteAsksAndTakesTheSelectionOrTheFocusedEntry) {
    const fs::path root = *dir_ / "del";
    const fs::path outside = *dir_ / "outside";
    fs::create_directories(root / "tree" / "deep");
    fs::create_directories(outside);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) test::writeFile(root / name, "");
    test::writeFile(root / "tree" / "deep" / "x.mp3", "");
    test::writeFile(outside / "keep.mp3", "");
    // A link to a folder outside root. The final block checks that deleting "tree" removes the
    // link itself and leaves outside/keep.mp3 in place.
    fs::create_directory_symlink(outside, root / "tree" / "link");
    Panel panel;
    ASSERT_TRUE(showFolder(folder(root)));

    {  // The up entry focused and nothing selected: no question, nothing goes.
        // Answers every message box with the given button and keeps each box's text and flags.
        test::MessageBoxRecorder boxes(IDYES);
        panel.focus(u"..");
        fileKey(VK_DELETE);
        EXPECT_TRUE(boxes.boxes().empty());
    }
    {  // Answering No keeps everything.
        test::MessageBoxRecorder boxes(IDNO);
        panel.focus(u"a.mp3");
        // F8 works like Delete and asks the same question.
        fileKey(VK_F8);
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(fs::exists(root / "a.mp3"));
        // Six rows: "..", "tree" and the four files.
        EXPECT_EQ(panel.list->rowCount, 6);
    }
    {  // Nothing selected: only the focused file, to the trash.
        test::MessageBoxRecorder boxes(IDYES);
        panel.focus(u"b.mp3");
        fileKey(VK_DELETE);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, u"Move \"b.mp3\" to the Trash?");
        EXPECT_FALSE(fs::exists(root / "b.mp3"));
        EXPECT_TRUE(fs::exists(trashed("b.mp3")));
        EXPECT_TRUE(fs::exists(root / "a.mp3"));
        EXPECT_EQ(panel.names(), (std::vector<std::string>{"..", "tree", "a.mp3", "c.mp3", "d.mp3"}));
    }
    {  // Shift+Delete (and Shift+F8) deletes for good, after a question that
       // opens on No.
        test::MessageBoxRecorder boxes(IDYES);
        panel.focus(u"d.mp3");
        fileKey(VK_F8, {VK_SHIFT});
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, u"Delete \"d.mp3\" permanently?");
        // MB_DEFBUTTON2 makes No the default answer for a permanent delete.
        EXPECT_EQ(boxes.boxes()[0].flags & (MB_YESNO | MB_DEFBUTTON2), MB_YESNO | MB_DEFBUTTON2);
        EXPECT_FALSE(fs::exists(root / "d.mp3"));
        // Permanently deleted files do not pass through the trash.
        EXPECT_FALSE(fs::exists(trashed("d.mp3")));
    }
    {  // A selection with the up entry: the folder goes with its tree, the link
       // as a link; the up entry is never part of it.
        test::MessageBoxRecorder boxes(IDYES);
        // The selection includes "..", but the up entry is dropped from it. The focused a.mp3 is
        // not selected, so it stays: a selection takes precedence over the focus.
        for (const char16_t* name : {u"..", u"tree", u"c.mp3"}) {
            panel.list->rows[panel.list->findRow(FileNameColumn, name)].selected = 1;
        }
        panel.focus(u"a.mp3");
        fileKey(VK_DELETE, {VK_SHIFT});
        EXPECT_FALSE(fs::exists(root / "tree"));
        EXPECT_FALSE(fs::exists(root / "c.mp3"));
        EXPECT_TRUE(fs::exists(root / "a.mp3"));
        EXPECT_TRUE(fs::exists(outside / "keep.mp3"));
        EXPECT_EQ(panel.names(), (std::vector<std::string>{"..", "a.mp3"}));
    }
}

TEST_F(PanelCommands, AMergedSheetTakesTheAudioFileItNames) {
    // "Album.cue" names "Album Disc.flac" and is listed as "Album.flac | cue"
    // beside an unrelated "Album.flac".
    const fs::path root = *dir_ / "merged";
    fs::create_directories(root);
    test::makeAudio(*dir_, "merged/Album Disc.flac", "sine=frequency=440:duration=2", "-ac 1");
    test::makeAudio(*dir_, "merged/Album.flac", "sine=frequency=220:duration=2", "-ac 1");
    // The sheet names "Album Disc.flac", so deleting the merged entry takes that file and the
    // sheet. The unrelated "Album.flac" is not touched, even though it shares the entry's
    // displayed name.
    test::writeFile(root / "Album.cue", "FILE \"Album Disc.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    Panel panel;
    ASSERT_TRUE(showFolder(folder(root)));
    const std::vector<std::string> names = panel.names();
    ASSERT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"..", "Album.flac | cue", "Album.flac"}));
    test::MessageBoxRecorder boxes(IDYES);
    panel.focus(u"Album.flac | cue");
    fileKey(VK_DELETE);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // With several items the question gives their count, then one name per line after a blank
    // line.
    EXPECT_EQ(boxes.boxes()[0].text, u"Move these 2 items to the Trash?\n\nAlbum Disc.flac\nAlbum.cue");
    EXPECT_TRUE(fs::exists(trashed("Album Disc.flac")));
    EXPECT_TRUE(fs::exists(trashed("Album.cue")));
    EXPECT_TRUE(fs::exists(root / "Album.flac"));
    EXPECT_FALSE(fs::exists(root / "Album Disc.flac"));
    EXPECT_EQ(panel.names(), (std::vector<std::string>{"..", "Album.flac"}));
}

TEST_F(PanelCommands, RefreshKeepsMarksFocusAndScroll) {
    const fs::path root = *dir_ / "refresh";
    fs::create_directories(root);
    // Thirty files, t0 to t29, so row 12 can stay at the top of the view.
    for (int i = 0; i < 30; ++i) test::writeFile(root / ("t" + std::to_string(i) + ".mp3"), "");
    Panel panel;
    ASSERT_TRUE(showFolder(folder(root)));
    panel.list->rows[panel.list->findRow(FileNameColumn, u"t3.mp3")].selected = 1;
    panel.list->rows[panel.list->findRow(FileNameColumn, u"t20.mp3")].selected = 1;
    panel.focus(u"t20.mp3");
    panel.list->topRow = 12;
    test::writeFile(root / "t0a.mp3", "");  // a new entry above both
    // The refresh must find t3 and t20 by name again, because adding and removing entries shifts
    // the row numbers of the listing.
    fs::remove(root / "t5.mp3");
    // Ctrl+R refreshes in place. Marks, focus and topRow survive.
    EXPECT_TRUE(fileKey('R', {VK_CONTROL}));
    EXPECT_EQ(panel.focused(), "t20.mp3");
    EXPECT_EQ(panel.list->topRow, 12);
    std::vector<std::string> marked;
    for (int r = 0; r < panel.list->rowCount; ++r) {
        if (panel.list->rows[r].selected) marked.push_back(panel.names()[r]);
    }
    EXPECT_EQ(marked, (std::vector<std::string>{"t3.mp3", "t20.mp3"}));

    // A folder that went away falls back to the root.
    fs::remove_all(root);
    // F12 on a folder that no longer exists falls back to "/".
    fileKey(VK_F12);
    EXPECT_EQ(panel.browser.path.view(), u"/");
}

TEST_F(PanelCommands, AddAndReplaceStartTheWorkerUnlessBusy) {
    // The recording host plays the role of the play list. It is created before the Panel and
    // starts with two rows.
    test::RecordingHost list;
    list.addRows({{u"old1.mp3", 1000}, {u"old2.mp3", 2000}});
    Panel panel;
    ASSERT_TRUE(showFolder(folder(media_)));
    // Counts as the first start request, while both rows remain.
    fileKey(VK_F6, {VK_CONTROL});  // replace with Ctrl: adds without clearing
    EXPECT_EQ(list.grid->rowCount, 2);
    fileKey(VK_F5);
    listBusy() = true;
    // While busy, neither F5 nor F6 asks for a start, and F6 clears nothing.
    fileKey(VK_F5);
    fileKey(VK_F6);  // busy: not even the clearing happens
    EXPECT_EQ(list.grid->rowCount, 2);
    listBusy() = false;
    fileKey(VK_F1, {VK_MENU});
    // The drive list is not a folder, so F6 neither starts a worker nor clears the list.
    fileKey(VK_F6);  // the drive list has nothing to add: the list stays too
    EXPECT_EQ(list.grid->rowCount, 2);
    ASSERT_TRUE(showFolder(folder(media_)));
    // A plain F6 empties the list and resets the total duration before the third start request.
    // All three requests name media_.
    fileKey(VK_F6);
    EXPECT_EQ(list.grid->rowCount, 0);
    EXPECT_EQ(playOrderState().totalDuration, 0u);
    EXPECT_EQ(adds, std::vector<std::string>(3, utf16ToUtf8(folder(media_))));
}

TEST_F(PanelCommands, JumpsToThePlayedFileTheMusicFolderTheRootAndTheDrives) {
    Panel panel;
    appState().lastPlayedFile.assign(path(media_ / "plain.wav"));
    appState().MusicFolder.assign(path(dir_->path()));
    // Ctrl+1 opens the folder of the last played file and focuses that file.
    EXPECT_TRUE(fileKey('1', {VK_CONTROL}));
    EXPECT_EQ(panel.browser.path.view(), folder(media_));
    EXPECT_EQ(panel.focused(), "plain.wav");

    // A cue track is found in its sheet's listing.
    appState().lastPlayedFile.assign(path(media_ / "Album.cue") + u"/02 Two.wav");
    // A path below "Album.cue/" is a track of the sheet. Ctrl+1 opens the sheet's listing and
    // focuses the track.
    fileKey('1', {VK_CONTROL});
    EXPECT_EQ(panel.focused(), "02 Two.wav");

    fileKey('2', {VK_CONTROL});
    EXPECT_EQ(panel.browser.path.view(), folder(dir_->path()));
    // Unhandled, so the grid can use the digit for its own search.
    EXPECT_FALSE(fileKey('2'));  // without Ctrl it is the grid's type-to-search

    // VK_OEM_5 is the backslash key on a US layout. With Ctrl it jumps to the drive root of the
    // current folder.
    fileKey(VK_OEM_5, {VK_CONTROL});
    EXPECT_EQ(panel.browser.path.view(), driveRootOf(folder(dir_->path())));

    fileKey(VK_F1, {VK_MENU});
    EXPECT_EQ(panel.browser.path.view(), ChooseDriveText);
    EXPECT_EQ(panel.shownPath, ChooseDriveText);
    // The single row comes from the Panel's one-drive lambda.
    EXPECT_EQ(panel.names(), (std::vector<std::string>{"/.Fixed drive"}));
}

// Adds a running engine on device 0 and the cue track opener, so these tests can play files.
// TearDown stops playback before the base restores its hooks.
class PanelPlayback : public PanelCommands {
protected:
    void SetUp() override {
        PanelCommands::SetUp();
        audioEngine().quietOpen = true;
        ASSERT_TRUE(startEngine(audioEngine()));
        restartEngine(audioEngine(), 0);  // "No sound"
        installCueTrackOpener();
    }
    void TearDown() override {
        closeChannel();
        stopEngine();
        audioEngine().quietOpen = false;
        setCueTrackOpener(nullptr);
        PanelCommands::TearDown();
    }
};

TEST_F(PanelPlayback, SheetsMergeAndOpenAsFoldersBothWays) {
    Panel panel;
    ASSERT_TRUE(showFolder(folder(media_)));
    // Album.flac and Album.cue merge into one entry. embedded.flac stays a single entry although
    // it holds a sheet.
    EXPECT_EQ(panel.names(), (std::vector<std::string>{"..", "Album.flac | cue", "embedded.flac", "notes.txt",
                                                       "plain.wav"}));
    // Enter on the merged entry lists the sheet's tracks; Backspace comes back to it.
    panel.focus(u"Album.flac | cue");
    EXPECT_TRUE(fileKey(VK_RETURN));
    EXPECT_EQ(panel.names(), (std::vector<std::string>{"..", "01 One.wav", "02 Two.wav"}));
    // The sheet is shown as a folder: its own path plus "/".
    EXPECT_EQ(panel.shownPath, path(media_ / "Album.cue") + u"/");
    EXPECT_TRUE(fileKey(VK_BACK));
    // Backspace returns to the parent folder and puts the focus back on the entry that was opened.
    EXPECT_EQ(panel.focused(), "Album.flac | cue");
    EXPECT_EQ(panel.shownPath, folder(media_));

    // An audio file with an embedded sheet shows its tracks on Enter.
    panel.focus(u"embedded.flac");
    fileKey(VK_RETURN);
    EXPECT_EQ(panel.names(), (std::vector<std::string>{"..", "01 Track 01.wav", "02 Later.wav"}));
    // Ctrl+PageUp also goes up and refocuses the file.
    fileKey(VK_PRIOR, {VK_CONTROL});
    EXPECT_EQ(panel.focused(), "embedded.flac");

    // A file that is not media goes to the desktop; nothing else is started.
    panel.focus(u"notes.txt");
    fileKey(VK_RETURN);
    // Entering the sheet and the embedded file started nothing, so the text file is the only
    // recorded start.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::u16string>{u"xdg-open", path(media_ / "notes.txt")}));
    // Opening outside leaves the listing as it was: five entries.
    EXPECT_EQ(panel.names().size(), 5u);
}

TEST_F(PanelPlayback, CtrlPageDownPlaysWhatEnterWouldOpen) {
    test::RecordingHost list;
    Panel panel;
    ASSERT_TRUE(showFolder(folder(media_)));
    panel.focus(u"embedded.flac");
    EXPECT_TRUE(fileKey(VK_NEXT, {VK_CONTROL}));
    // Ctrl+PageDown plays the whole file, not its first track. It plays from the file list, not
    // the play list, and the status is 0.
    EXPECT_EQ(std::u16string(nowPlayingPath()), path(media_ / "embedded.flac"));
    EXPECT_EQ(playbackStatus(), 0);
    EXPECT_FALSE(playOrderState().fromPlayList);

    // On a merged entry it plays the sheet's audio file.
    panel.focus(u"Album.flac | cue");
    fileKey(VK_NEXT, {VK_CONTROL});
    EXPECT_EQ(std::u16string(nowPlayingPath()), path(media_ / "Album.flac"));
    // Playing from the panel also records the file as the last played one.
    EXPECT_EQ(appState().lastPlayedFile.view(), path(media_ / "Album.flac"));

    // A cue track from the sheet's listing plays on Enter.
    fileKey(VK_RETURN);
    panel.focus(u"02 Two.wav");
    fileKey(VK_RETURN);
    EXPECT_EQ(std::u16string(nowPlayingPath()), path(media_ / "Album.cue") + u"/02 Two.wav");
    EXPECT_EQ(playbackStatus(), 0);
}

TEST_F(PanelPlayback, PlayListKeys) {
    test::RecordingHost list;
    for (const char* name : {"plain.wav", "Album.flac", "embedded.flac"}) {
        std::u16string folderPart, title, extension;
        splitRowPath(path(media_ / name), folderPart, title, extension);
        appendRow(folderPart.c_str(), title.c_str(), extension.c_str(), 2000, false);
    }
    // Alt+Enter continues the new row at the time the seek bar showed.
    list.seekPosition = 1000;
    list.grid->focusRow = 1;
    EXPECT_TRUE(listKey(VK_RETURN, {VK_MENU}));
    EXPECT_EQ(playOrderState().nowPlaying, 1);
    EXPECT_GE(positionMs(), 900);
    list.grid->focusRow = 2;
    listKey(VK_RETURN);
    // A plain Enter starts from the beginning.
    EXPECT_LT(positionMs(), 900);
    // Row 0 never played, so it has no order (-1). Rows 1 and 2 took order places 0 and 1 as they
    // were played.
    EXPECT_EQ(list.orders(), (std::vector<std::int32_t>{-1, 0, 1}));

    // Ctrl+F12 takes the selection out of the order and clears the marks.
    list.grid->rows[1].selected = 1;
    list.grid->focusRow = 1;
    listKey(VK_F12, {VK_CONTROL});
    // Row 1 leaves the order, and row 2 moves from place 1 to 0, so the remaining places stay
    // consecutive.
    EXPECT_EQ(list.orders(), (std::vector<std::int32_t>{-1, -1, 0}));
    EXPECT_EQ(list.grid->rows[1].selected, 0);

    // While a scan runs, Delete and F12 change nothing.
    listBusy() = true;
    listKey(VK_DELETE);
    listKey(VK_F12);
    EXPECT_EQ(list.grid->rowCount, 3);
    EXPECT_EQ(list.orders(), (std::vector<std::int32_t>{-1, -1, 0}));
    listBusy() = false;

    // Delete takes the focused row; the now-playing row moves up with it.
    list.grid->focusRow = 0;
    // Deleting row 0 moves the playing row from 2 to 1. The total drops to the 4000 ms of the two
    // remaining 2000 ms rows.
    listKey(VK_DELETE);
    EXPECT_EQ(list.grid->rowCount, 2);
    EXPECT_EQ(playOrderState().nowPlaying, 1);
    EXPECT_EQ(playOrderState().totalDuration, 4000u);
    listKey(VK_F12);
    // After F12, no row keeps a place in the order.
    EXPECT_EQ(list.orders(), (std::vector<std::int32_t>{-1, -1}));

    // Other keys and the right button rewrite the status text.
    list.status = u"Ready.old";
    list.grid->rows[0].selected = 1;
    list.grid->rows[1].selected = 1;
    EXPECT_FALSE(playListEvent(WM_RBUTTONDOWN, 0, 0));
    // The status describes the two selected rows and their 4000 ms as "2 = 00:04". playListEvent
    // leaves the right button unhandled.
    EXPECT_EQ(list.status, u"Ready.№0 (2 = 00:04)");
}

}  // namespace
