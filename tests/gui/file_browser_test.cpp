// The file browser: listing folders (the ".." row, hidden entries, folders
// first, natural order, categories and the now-playing override), the drive
// list, going up, entering rows, and file names of paths.
#include "gui/file_browser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/list_grid.h"
#include "gui/themes.h"
#include "tests/support/gui_harness.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Each byte becomes one UTF-16 unit unchanged, which gives the same text only for ASCII bytes.
std::u16string wide(const std::string& narrow) {
    return std::u16string(narrow.begin(), narrow.end());
}

class FileBrowserTest : public ::testing::Test {
protected:
    // Each test gets a file list in a window, a category table coloured from one palette, and a
    // browser pointing at both. root names the temporary folder with a trailing slash.
    void SetUp() override {
        list = new ListGrid(0, 0, 300, 200, nullptr);
        EXPECT_TRUE(setupFileList(*list));
        EXPECT_TRUE(addWidget(list, host.window));
        buildFileCategories(table);
        assignCategoryColours(table, colours().categories);  // what the theme does
        // Putting mp3 in the lossy category is what gives the Track files the audio colour and
        // IconAudioSecond in the expected rows.
        EXPECT_TRUE(addExtension(table.at(CategoryLossy), u"mp3"));
        browser.list = list;
        browser.table = &table;
        // The trailing slash matters because the browser's path is compared to root. Opening root
        // + "b" gives root + "b/", so paths are kept with a closing slash.
        root = wide(dir.path().string()) + u"/";
    }

    // The expected row colours come from this palette, the same one SetUp used to colour the
    // table.
    static const ThemePalette& colours() { return themePalette(1104); }

    // Cells without text return null. name and type map null to an empty string, so such rows
    // compare with u"".
    std::u16string name(int row) const {
        const char16_t* text = list->cellText(FileNameColumn, row);
        return text ? text : u"";
    }
    std::u16string type(int row) const {
        const char16_t* text = list->cellText(FileTypeColumn, row);
        return text ? text : u"";
    }
    // The icon column holds an integer. Hidden entries have the negated icon number.
    int icon(int row) const { return list->cell(FileIconColumn, row)->value; }

    test::ToolkitWindow host{320, 240, false};
    test::TempDir dir;
    std::u16string root;
    FileCategoryTable table;
    ListGrid* list = nullptr;
    // The browser holds pointers to list and table, which SetUp assigns after both exist.
    FileBrowser browser;
};

// The folder holds three subfolders, one of them hidden, and four files besides sub/a.b. One file,
// ".mp3", is only a dot and an extension.
TEST_F(FileBrowserTest, ListsFolderWithUpRowHiddenEntriesFoldersFirstNaturalOrder) {
    fs::create_directory(dir / ".hidden");
    fs::create_directory(dir / "a.b");
    fs::create_directory(dir / "sub");
    for (const char* file : {"Track10.mp3", "Track2.mp3", "notes", "sub/a.b", ".mp3"})
        test::writeFile(dir / file, "x");
    ASSERT_TRUE(browser.open(root.c_str()));
    const CategoryPalette& c = colours().categories;

    struct Row {
        const char16_t* name;
        const char16_t* type;
        int icon;
        COLORREF colour;
        std::uint8_t group;
    };
    // ".." comes first, then all folders, then files. Hidden entries stay in the list with
    // negative icons and the hidden colour. Track2 sorts before Track10 because the numbers
    // compare as 2 < 10, not as text. Files show an empty type cell.
    const Row expected[] = {
        {u"..", u"<Вверх>", IconUp, c.folder, CellGroupFirst},
        {u".hidden", u"<Папка>", -IconFolder, c.hidden, CellGroupFirst},
        {u"a.b", u"<Папка>", IconFolder, c.folder, CellGroupFirst},
        {u"sub", u"<Папка>", IconFolder, c.folder, CellGroupFirst},
        {u".mp3", u"", -IconFile, c.hidden, CellGroupPlain},  // a dotfile has no extension
        {u"notes", u"", IconFile, c.otherFile, CellGroupPlain},
        {u"Track2.mp3", u"", IconAudioSecond, c.audio, CellGroupPlain},
        {u"Track10.mp3", u"", IconAudioSecond, c.audio, CellGroupPlain},
    };
    // The count is asserted first so the loop below never reads past the rows.
    ASSERT_EQ(list->rowCount, static_cast<int>(std::size(expected)));
    for (int r = 0; r < list->rowCount; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(name(r), expected[r].name);
        EXPECT_EQ(type(r), expected[r].type);
        EXPECT_EQ(icon(r), expected[r].icon);
        EXPECT_EQ(list->rows[r].colour, expected[r].colour);
        EXPECT_EQ(list->cell(FileNameColumn, r)->group, expected[r].group);
    }
    EXPECT_EQ(browser.path.view(), root);

    // A file named a.b keeps its extension split (group 0), unlike the folder.
    ASSERT_TRUE(browser.open((root + u"sub").c_str()));
    ASSERT_EQ(list->rowCount, 2);
    EXPECT_EQ(name(1), u"a.b");
    EXPECT_EQ(list->cell(FileNameColumn, 1)->group, CellGroupPlain);
    EXPECT_EQ(list->rows[1].colour, c.otherFile);
}

// A now-playing entry is matched by the file's full path. It overrides the audio category, showing
// IconGo and the image colour, while Track3 keeps its audio icon.
TEST_F(FileBrowserTest, NowPlayingFileShowsGoIconAndOnlyMatchingFilesAreListed) {
    test::writeFile(dir / "Track2.mp3", "x");
    test::writeFile(dir / "Track3.mp3", "x");
    test::writeFile(dir / "other.txt", "x");
    EXPECT_TRUE(addExtension(table.at(CategoryNowPlaying), (root + u"Track2.mp3").c_str()));
    // With other files off, other.txt is left out, and the rows are "..", Track2 and Track3.
    table.at(CategoryOtherFiles)->enabled = false;  // only known types
    // listFolder is called directly on the same list and table, without the browser.
    ASSERT_TRUE(listFolder(*list, table, root.c_str(), true));
    ASSERT_EQ(list->rowCount, 3);
    EXPECT_EQ(name(1), u"Track2.mp3");
    EXPECT_EQ(icon(1), IconGo);
    EXPECT_EQ(list->rows[1].colour, colours().categories.image);
    EXPECT_EQ(name(2), u"Track3.mp3");
    EXPECT_EQ(icon(2), IconAudioSecond);
}

TEST_F(FileBrowserTest, UnreadableFolderLeavesListAndPath) {
    ASSERT_TRUE(browser.open(root.c_str()));
    // The extra row marks the list, so the test can show that a failed open leaves it unchanged.
    EXPECT_TRUE(list->addRow());
    const int rows = list->rowCount;
    // Both the browser and listFolder return false for a missing folder. The row count and the
    // browser's path stay as they were.
    EXPECT_FALSE(browser.open((root + u"missing").c_str()));
    EXPECT_FALSE(listFolder(*list, table, (root + u"missing/").c_str(), true));
    EXPECT_EQ(list->rowCount, rows);
    EXPECT_EQ(browser.path.view(), root);
}

TEST_F(FileBrowserTest, RootUpRowLeadsToDrivesWithRootFocused) {
    const std::u16string usb = root + u"usb/";
    fs::create_directory(dir / "usb");
    // The drive callback is replaced with four fixed drives, so the result does not depend on the
    // machine. Only the first mount point exists on disk.
    browser.drives = [&] {
        return std::vector<DriveInfo>{{usb, u"STICK", DRIVE_REMOVABLE},
                                      {u"/", u"", DRIVE_FIXED},
                                      {u"/mnt/share/", u"", DRIVE_REMOTE},
                                      {u"/media/cd/", u"", DRIVE_CDROM}};
    };
    // At "/" the ".." row leads to the drive list, so it shows the drives type text and the drive
    // icon.
    ASSERT_TRUE(browser.open(u"/"));
    EXPECT_EQ(name(0), u"..");
    EXPECT_EQ(type(0), u"<Диски>");
    EXPECT_EQ(icon(0), IconDrive);

    // Going up from "/" shows the drive list, with ChooseDriveText as the path.
    browser.goUp();
    EXPECT_EQ(browser.path.view(), ChooseDriveText);
    ASSERT_EQ(list->rowCount, 4);
    // Focus lands on row 1, the "/" drive just left.
    EXPECT_EQ(list->focusRow, 1);
    const CategoryPalette& c = colours().categories;
    struct Row {
        std::u16string name;
        COLORREF colour;
    };
    // Each name is the mount point without its trailing slash. A non-empty label follows in
    // brackets after two spaces, then a dot and the drive type's name. The colour follows the
    // drive type.
    const Row expected[] = {{root + u"usb  [STICK].Removable drive", c.image},
                            {u"/.Fixed drive", c.folder},
                            {u"/mnt/share.Remote drive", c.audio},
                            {u"/media/cd.CD-ROM", c.video}};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(name(r), expected[r].name);
        EXPECT_EQ(type(r), u"<Войти>");
        EXPECT_EQ(icon(r), IconDrive);
        EXPECT_EQ(list->rows[r].colour, expected[r].colour);
    }

    // Nothing above the drive list.
    browser.goUp();
    // The drive list has nothing above it, so going up keeps the same four rows.
    EXPECT_EQ(list->rowCount, 4);

    // Entering a drive row opens its mount point.
    test::MessageBoxRecorder boxes;
    // Entering drive row 0 opens the existing usb folder, with the ".." row focused.
    list->setFocusRow(0);
    ASSERT_TRUE(browser.enter());
    EXPECT_EQ(browser.path.view(), usb);
    EXPECT_EQ(name(0), u"..");
    EXPECT_EQ(list->focusRow, 0);

    // A drive that cannot be read says so and keeps the drive list.
    browser.showDrives();
    // Row 2 is "/mnt/share/", which does not exist here. Entering it fails with one message box,
    // and the drive list stays.
    list->setFocusRow(2);
    EXPECT_FALSE(browser.enter());
    EXPECT_EQ(boxes.countWithText(u"Failed to enter directory"), 1);
    EXPECT_EQ(browser.path.view(), ChooseDriveText);
    EXPECT_EQ(list->rowCount, 4);
}

// Opening b and going up focuses the row named b in the parent. Entering c and then the ".." row
// returns to root.
TEST_F(FileBrowserTest, GoingUpFocusesTheFolderLeftAndEnterOpensFolders) {
    for (const char* folder : {"a", "b", "c"}) fs::create_directory(dir / folder);
    ASSERT_TRUE(browser.open((root + u"b").c_str()));
    EXPECT_EQ(browser.path.view(), root + u"b/");
    browser.goUp();
    EXPECT_EQ(browser.path.view(), root);
    EXPECT_EQ(name(list->focusRow), u"b");

    // findRow looks the row up by its name cell, so the test does not depend on where c sorts.
    list->setFocusRow(list->findRow(FileNameColumn, u"c"));
    ASSERT_TRUE(browser.enter());
    EXPECT_EQ(browser.path.view(), root + u"c/");
    list->setFocusRow(0);
    ASSERT_TRUE(browser.enter());  // the ".." row
    EXPECT_EQ(browser.path.view(), root);
}

// The folder shown and its parent were removed: going up lands in the
// nearest folder that still exists, focused on the way back down.
TEST_F(FileBrowserTest, GoingUpFromARemovedFolderReachesTheNearestExistingOne) {
    fs::create_directories(dir / "keep" / "gone" / "deeper" / "here");
    ASSERT_TRUE(browser.open((root + u"keep/gone/deeper/here").c_str()));
    // This removes the folder shown and its parent, leaving keep as the nearest folder that still
    // exists.
    fs::remove_all(dir / "keep" / "gone");
    // Going up lands in keep. keep is now empty, so only the ".." row is listed.
    browser.goUp();
    EXPECT_EQ(browser.path.view(), root + u"keep/");
    EXPECT_EQ(name(0), u"..");
    EXPECT_EQ(list->rowCount, 1);

    // The same through the ".." row.
    fs::create_directories(dir / "keep" / "again" / "inner");
    // The same removal is repeated, and entering the ".." row reaches keep/ and returns true.
    ASSERT_TRUE(browser.open((root + u"keep/again/inner").c_str()));
    fs::remove_all(dir / "keep" / "again");
    list->setFocusRow(0);
    ASSERT_TRUE(browser.enter());
    EXPECT_EQ(browser.path.view(), root + u"keep/");
}

TEST(FileNameOfPath, TakesTheLastComponent) {
    struct Case {
        const char16_t* path;
        const char16_t* name;
        int messages;
    };
    // The name is whatever follows the last '/'. A path with no slash, "/", a trailing slash and
    // null all give an empty name. Only the trailing-slash case shows a message box.
    const Case cases[] = {
        {u"/music/a.mp3", u"a.mp3", 0}, {u"/ab", u"ab", 0}, {u"a.mp3", u"", 0},
        {u"/", u"", 0},                 {u"/music/", u"", 1}, {nullptr, u"", 0},
    };
    for (const Case& c : cases) {
        // A new recorder for each case starts the message count at zero.
        test::MessageBoxRecorder boxes;
        EXPECT_EQ(std::u16string(fileNameOfPath(c.path)), c.name);
        EXPECT_EQ(boxes.countWithText(u"GetFileName FAAILED!!!"), c.messages);
    }
}

}  // namespace
