// The delete operation as the panels run it: the question each kind of
// delete asks (and which answer it opens on), the trash or the permanent
// delete behind it, names that are not UTF-8, and the box that names what
// could not be deleted.
#include "platform/shell_operations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/code_page.h"
#include "tests/platform/trash_home.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, with music/ for the files to delete and a TrashHome
// under data/ that trashed() asks where a trashed file lands; dir_ is declared before home_ so it
// exists when home_ is built from it.
class ShellDelete : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_ / "music"); }
    fs::path music() const { return dir_ / "music"; }
    fs::path trashed(const std::string& name) const { return home_.trashed(name); }

    // Runs the delete on the names in the music folder.
    int run(const std::vector<std::string>& names, WORD flags, bool* aborted = nullptr) {
        // pFrom is a run of NUL-ended paths closed by one more NUL, so {"a.mp3"} becomes
        // ".../music/a.mp3\0\0"; both terminators sit inside the string rather than relying on
        // c_str().
        std::u16string list;
        for (const std::string& name : names) list += pathToUtf16((music() / name).string()) + u'\0';
        list += u'\0';
        SHFILEOPSTRUCTW operation;
        operation.wFunc = FO_DELETE;
        operation.pFrom = list.c_str();
        operation.fFlags = flags;
        const int result = SHFileOperationW(&operation);
        // The caller learns that the question was declined only from fAnyOperationsAborted, since
        // the result is 0 either way.
        if (aborted) *aborted = operation.fAnyOperationsAborted != 0;
        return result;
    }

    test::TempDir dir_;
    test::TrashHome home_{dir_ / "data"};
};

TEST_F(ShellDelete, EachKindOfDeleteAsksItsQuestion) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        WORD flags;
        bool trashIsAFile;
        std::u16string question;
        UINT defaultButton;
        bool toTrash;
    };
    // Seven names show the cap: the question lists five and counts the other two as "and 2 more".
    const std::vector<std::string> seven{"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3", "6.mp3", "7.mp3"};
    const std::vector<Case> cases{
        {"one to the trash", {"a.mp3"}, FOF_ALLOWUNDO, false, u"Move \"a.mp3\" to the Trash?", 0, true},
        {"several to the trash: a few names and a count",
         seven,
         FOF_ALLOWUNDO,
         false,
         u"Move these 7 items to the Trash?\n\n1.mp3\n2.mp3\n3.mp3\n4.mp3\n5.mp3\nand 2 more",
         0,
         true},
        {"permanently", {"a.mp3"}, 0, false, u"Delete \"a.mp3\" permanently?", MB_DEFBUTTON2, false},
        {"several permanently",
         {"a.mp3", "b.mp3"},
         0,
         false,
         u"Delete these 2 items permanently?\n\na.mp3\nb.mp3",
         MB_DEFBUTTON2,
         false},
        {"no trash to be had",
         {"a.mp3"},
         FOF_ALLOWUNDO,
         true,
         u"\"a.mp3\" cannot be moved to the Trash.\nDelete it permanently?",
         MB_DEFBUTTON2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The data folder is rebuilt for each case so files trashed by the previous case are gone
        // and a Trash file made for one case does not block the next.
        fs::remove_all(dir_ / "data");
        fs::create_directories(dir_ / "data");
        if (c.trashIsAFile) test::writeFile(dir_ / "data" / "Trash", "");
        for (const std::string& name : c.files) test::writeFile(music() / name, name);
        // No runs first: it must leave every file in place, so the same files are there for the
        // Yes run.
        for (int answer : {IDNO, IDYES}) {
            test::MessageBoxRecorder boxes(answer);
            bool aborted = false;
            EXPECT_EQ(run(c.files, c.flags, &aborted), 0);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, c.question);
            // Only the button and default-button bits are compared: a move to the trash opens on
            // Yes, while a permanent delete or the fallback when no trash can be made opens on No.
            EXPECT_EQ(boxes.boxes()[0].flags & (MB_YESNO | MB_DEFBUTTON2), MB_YESNO | c.defaultButton);
            EXPECT_EQ(aborted, answer == IDNO);
            for (const std::string& name : c.files) {
                EXPECT_EQ(fs::exists(music() / name), answer == IDNO) << name;
                EXPECT_EQ(fs::exists(trashed(name)), answer == IDYES && c.toTrash) << name;
            }
        }
    }
}

TEST_F(ShellDelete, ANameThatIsNotUtf8IsDeletedAsItself) {
    // The Latin-1 byte is not valid UTF-8, and replaced is the name a lossy conversion would give
    // (U+FFFD in UTF-8); that neighbour must survive, showing the delete used the original bytes.
    const std::string latin1 = "caf\xe9.wav";
    const std::string replaced = "caf\xef\xbf\xbd.wav";
    for (WORD flags : {WORD(0), FOF_ALLOWUNDO}) {
        SCOPED_TRACE(flags);
        test::writeFile(music() / latin1, "mine");
        test::writeFile(music() / replaced, "neighbour");
        test::MessageBoxRecorder boxes(IDYES);
        EXPECT_EQ(run({latin1}, flags), 0);
        EXPECT_FALSE(fs::exists(music() / latin1));
        EXPECT_EQ(test::readFile(music() / replaced), "neighbour");
        EXPECT_EQ(fs::exists(trashed(latin1)), flags == FOF_ALLOWUNDO);
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    // Alone, it goes too (a strict conversion found nothing and said nothing).
    test::writeFile(music() / latin1, "alone");
    fs::remove(music() / replaced);
    test::MessageBoxRecorder boxes(IDYES);
    EXPECT_EQ(run({latin1}, 0), 0);
    EXPECT_FALSE(fs::exists(music() / latin1));
}

TEST_F(ShellDelete, WhatStaysIsNamedInABox) {
    // The trash cannot take the folder that holds it; a path below a file
    // cannot be removed.
    test::writeFile(music() / "notes.txt", "");
    // data/Trash lies inside dir_, so moving dir_ to the trash would put the trash inside itself;
    // notes.txt is a file, so x.mp3 below it fails as Not a directory.
    fs::create_directories(dir_ / "data" / "Trash");
    const std::u16string home = pathToUtf16(dir_.path().string());
    const std::u16string below = pathToUtf16((music() / "notes.txt" / "x.mp3").string());
    struct Case {
        const char* name;
        std::u16string paths;
        WORD flags;
        std::u16string error;
    };
    // One failure names the item and its error on two lines; several are counted and listed one
    // per line as name: error, using only the last path component.
    const std::vector<Case> cases{
        {"to the trash", home + u'\0', FOF_ALLOWUNDO,
         u"Could not move \"" + pathToUtf16(dir_.path().filename().string()) + u"\" to the Trash:\nInvalid argument."},
        {"permanently", below + u'\0', 0, u"Could not delete \"x.mp3\":\nNot a directory."},
        {"both", home + u'\0' + below + u'\0', FOF_ALLOWUNDO,
         u"2 items could not be deleted:\n\n" + pathToUtf16(dir_.path().filename().string()) +
             u": Invalid argument\nx.mp3: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MessageBoxRecorder boxes(IDYES);
        // Each path in c.paths already ends with NUL; this one more closes the list.
        const std::u16string list = c.paths + u'\0';
        SHFILEOPSTRUCTW operation;
        operation.wFunc = FO_DELETE;
        operation.pFrom = list.c_str();
        operation.fFlags = c.flags;
        EXPECT_NE(SHFileOperationW(&operation), 0);
        ASSERT_FALSE(boxes.boxes().empty());
        EXPECT_EQ(boxes.boxes().back().text, c.error);
        EXPECT_EQ(boxes.boxes().back().flags & 0xF0, MB_ICONERROR);
        EXPECT_TRUE(fs::exists(music() / "notes.txt"));
        // Without the error box only the question is shown.
        test::MessageBoxRecorder quiet(IDYES);
        operation.fFlags = c.flags | FOF_NOERRORUI;
        EXPECT_NE(SHFileOperationW(&operation), 0);
        EXPECT_EQ(quiet.boxes().size(), 1u);
    }
}

}  // namespace
