// The trash on a home of the test's own: entries move into files/ with an
// info file naming where they were, names that are not UTF-8 move as
// themselves, taken names get numbers, a place without a trash says so, and
// a file on another mount goes to that mount's own trash.
#include "platform/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cctype>
#include <string_view>

#include "platform/code_page.h"
#include "tests/platform/trash_home.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

class Trash : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_ / "music"); }
    fs::path trash() const { return home_.trash(); }
    fs::path music() const { return dir_ / "music"; }
    static std::u16string path(const fs::path& p) { return pathToUtf16(p.string()); }
    std::string info(const std::string& name) const {
        return test::readFile(trash() / "info" / (name + ".trashinfo"));
    }
    // The music folder as an info file writes it (a temporary folder's name
    // needs no escapes).
    std::string escapedFolder() const { return fs::canonical(music()).string(); }
    // The Path= value of an info file that has the whole form.
    std::string infoPath(const std::string& name) const {
        const std::string text = info(name);
        const std::string head = "[Trash Info]\nPath=";
        const std::size_t date = text.find("\nDeletionDate=");
        const std::string stamp = date == std::string::npos ? "" : text.substr(date + 14);
        // YYYY-MM-DDThh:mm:ss, d for a digit.
        constexpr std::string_view Form = "dddd-dd-ddTdd:dd:dd\n";
        bool dated = stamp.size() == Form.size();
        for (std::size_t i = 0; dated && i < Form.size(); ++i)
            dated = Form[i] == 'd' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0 : stamp[i] == Form[i];
        if (!text.starts_with(head) || !dated) return "(bad info: " + text + ")";
        return text.substr(head.size(), date - head.size());
    }

    test::TempDir dir_;
    test::TrashHome home_{dir_ / "data"};
};

TEST_F(Trash, EntriesMoveWithTheirOriginalPathAndBytesAsTheyAre) {
    const std::string latin1 = "caf\xe9.wav";           // not UTF-8
    const std::string replaced = "caf\xef\xbf\xbd.wav";  // what a strict conversion would make of it
    test::writeFile(music() / latin1, "mine");
    test::writeFile(music() / replaced, "neighbour");
    test::writeFile(music() / "a b%.mp3", "spaces");
    fs::create_directories(music() / "Album" / "CD1");
    test::writeFile(music() / "Album" / "CD1" / "01.flac", "deep");
    fs::create_directories(dir_ / "elsewhere");
    test::writeFile(dir_ / "elsewhere" / "keep.mp3", "kept");
    fs::create_directory_symlink(dir_ / "elsewhere", music() / "link");

    for (const char* name : {latin1.c_str(), "a b%.mp3", "Album", "link/"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(moveToTrash(path(music() / name)), TrashResult::Moved);
    }
    EXPECT_EQ(test::readFile(trash() / "files" / latin1), "mine");
    EXPECT_EQ(test::readFile(music() / replaced), "neighbour");
    EXPECT_FALSE(fs::exists(music() / latin1));
    const std::string folder = escapedFolder();
    EXPECT_EQ(infoPath(latin1), folder + "/caf%E9.wav");
    EXPECT_EQ(infoPath("a b%.mp3"), folder + "/a%20b%25.mp3");
    EXPECT_EQ(test::readFile(trash() / "files" / "Album" / "CD1" / "01.flac"), "deep");
    EXPECT_TRUE(fs::is_symlink(trash() / "files" / "link"));
    EXPECT_EQ(test::readFile(dir_ / "elsewhere" / "keep.mp3"), "kept");
    EXPECT_EQ(fs::status(trash()).permissions() & fs::perms::all, fs::perms::owner_all);
    // A name that is gone already needs nothing.
    EXPECT_EQ(moveToTrash(path(music() / "never.wav")), TrashResult::Moved);
}

TEST_F(Trash, TakenNamesGetTheNextNumber) {
    // Another file of the same name trashed before, an info file left alone
    // and an entry without its info file all keep their names.
    fs::create_directories(trash() / "files");
    fs::create_directories(trash() / "info");
    test::writeFile(trash() / "files" / "song.mp3", "older");
    test::writeFile(trash() / "info" / "song.mp3.trashinfo", "older info");
    test::writeFile(trash() / "info" / "song.2.mp3.trashinfo", "stale info");
    test::writeFile(trash() / "files" / "song.3.mp3", "stray");
    test::writeFile(music() / "song.mp3", "newer");
    test::writeFile(music() / "README", "notes");
    test::writeFile(trash() / "files" / "README", "older notes");

    EXPECT_EQ(moveToTrash(path(music() / "song.mp3")), TrashResult::Moved);
    EXPECT_EQ(moveToTrash(path(music() / "README")), TrashResult::Moved);
    EXPECT_EQ(test::readFile(trash() / "files" / "song.4.mp3"), "newer");
    EXPECT_EQ(test::readFile(trash() / "files" / "song.mp3"), "older");
    EXPECT_EQ(test::readFile(trash() / "files" / "song.3.mp3"), "stray");
    EXPECT_EQ(test::readFile(trash() / "info" / "song.2.mp3.trashinfo"), "stale info");
    EXPECT_FALSE(fs::exists(trash() / "info" / "song.3.mp3.trashinfo"));
    EXPECT_EQ(infoPath("song.4.mp3"), escapedFolder() + "/song.mp3");
    EXPECT_EQ(test::readFile(trash() / "files" / "README.2"), "notes");
}

TEST_F(Trash, WithoutAUsableTrashTheFileStays) {
    test::writeFile(music() / "a.wav", "a");
    fs::create_directories(dir_ / "data");
    // The trash's name taken by a file, or by a link to a folder: neither is
    // a trash of ours.
    for (bool link : {false, true}) {
        SCOPED_TRACE(link);
        fs::remove_all(trash());
        if (link) {
            fs::create_directories(dir_ / "other");
            fs::create_directory_symlink(dir_ / "other", trash());
        } else {
            test::writeFile(trash(), "not a folder");
        }
        EXPECT_FALSE(hasTrash(path(music() / "a.wav")));
        EXPECT_EQ(moveToTrash(path(music() / "a.wav")), TrashResult::NoTrash);
        EXPECT_EQ(test::readFile(music() / "a.wav"), "a");
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "other"));
}

TEST_F(Trash, AFileOnAnotherMountGoesToThatMountsTrash) {
    struct stat shm {}, home {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir_.path().c_str(), &home) != 0 || shm.st_dev == home.st_dev)
        GTEST_SKIP() << "no second file system to try";
    const fs::path mountTrash = "/dev/shm/.Trash-" + std::to_string(::geteuid());
    const bool hadTrash = fs::exists(mountTrash);
    const fs::path folder = fs::path("/dev/shm") / ("quelmor-trash-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string name = "on shm " + std::to_string(::getpid()) + ".wav";
    test::writeFile(folder / name, "shm");

    EXPECT_EQ(trashFolderFor((folder / name).string()), mountTrash.string());
    EXPECT_EQ(moveToTrash(path(folder / name)), TrashResult::Moved);
    EXPECT_EQ(test::readFile(mountTrash / "files" / name), "shm");
    // Relative to the mount point, as the trash of a mount keeps it.
    const std::string text = test::readFile(mountTrash / "info" / (name + ".trashinfo"));
    EXPECT_NE(text.find("\nPath=" + folder.filename().string() + "/on%20shm%20"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(trash() / "files" / name));

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (hadTrash) {
        fs::remove(mountTrash / "files" / name, ignored);
        fs::remove(mountTrash / "info" / (name + ".trashinfo"), ignored);
    } else {
        fs::remove_all(mountTrash, ignored);
    }
}

}  // namespace
