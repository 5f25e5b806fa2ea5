/*
 * Exercises the atomic-file helpers in a real temporary folder: replaceFileAtomically,
 * readRegularFile, canReplaceFile and removeAbandonedReplacements. Each test sets up files,
 * symbolic links, FIFOs or lock-held temporaries with POSIX calls. It then checks the contents,
 * the permission bits and the folder's entry count, and a count of one or two shows that no
 * temporary file was left beside the target. modeOf and entriesIn are the two read-only probes the
 * tests share.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/code_page.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits of st_mode. A failed stat is recorded as a test failure and returns 0 from the zeroed
// struct.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Counts whatever directory_iterator yields, which never includes "." or "..", so a folder holding
// only the target reads 1.
int entriesIn(const fs::path& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

TEST(AtomicFile, ReplacementKeepsModeAndNewFilesFollowTheUmask) {
    TempDir dir;
    const fs::path file = dir.path() / "Settings.ini";
    // New file: the kernel applies the umask, which the writer leaves alone.
    const mode_t previousMask = ::umask(027);
    ASSERT_TRUE(replaceFileAtomically(file.string(), "one"));
    // umask returns the mask it replaces, so getting 027 back both restores the old mask and shows
    // the writer left the process mask unchanged.
    EXPECT_EQ(::umask(previousMask), 027u);
    EXPECT_EQ(modeOf(file), 0640u);

    // After chmod to 0604, a replacement must carry the old file's mode over. Applying the umask
    // again would give 0640, which the check below rules out.
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    ASSERT_TRUE(replaceFileAtomically(file.string(), "two"));
    EXPECT_EQ(readFile(file), "two");
    EXPECT_EQ(modeOf(file), 0604u);
    // A single entry means the temporary written for the swap became the target and nothing else
    // remains.
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(AtomicFile, ANameThatIsNotUtf8IsReplacedAsItself) {
    TempDir dir;
    // The two names differ only in their middle bytes. The path goes through pathToUtf16 and back
    // inside the writer, so only an exact byte round trip writes "new" into file and leaves the
    // neighbour's contents and the entry count of two untouched.
    const fs::path file = dir.path() / "caf\xe9.dcp";
    const fs::path neighbour = dir.path() / "caf\xef\xbf\xbd.dcp";
    writeFile(file, "old");
    writeFile(neighbour, "neighbour");
    ASSERT_TRUE(replaceFileAtomically(pathToUtf16(file.string()), "new"));
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(readFile(neighbour), "neighbour");
    EXPECT_EQ(entriesIn(dir.path()), 2);
}

TEST(AtomicFile, SymbolicLinksAreFollowedToTheirTarget) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    const fs::path target = dir.path() / "real" / "data.ini";
    writeFile(target, "old");
    // A chain of a relative and an absolute link.
    fs::create_symlink(target, dir.path() / "absolute");
    // Settings.ini is a relative link to "absolute", which is an absolute link to real/data.ini.
    // The write must reach the last target, and both links must stay links, which renaming over
    // Settings.ini itself would break.
    fs::create_symlink("absolute", dir.path() / "Settings.ini");
    ASSERT_TRUE(replaceFileAtomically((dir.path() / "Settings.ini").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "Settings.ini"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "absolute"));
    EXPECT_EQ(readFile(target), "new");

    // A dangling link creates its target.
    fs::create_symlink("real/later.ini", dir.path() / "Later.ini");
    // The relative target "real/later.ini" is resolved against the link's own folder, so the new
    // file appears under real/.
    ASSERT_TRUE(replaceFileAtomically((dir.path() / "Later.ini").string(), "made"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "Later.ini"));
    EXPECT_EQ(readFile(dir.path() / "real" / "later.ini"), "made");

    // A loop is refused.
    fs::create_symlink("loop2", dir.path() / "loop1");
    fs::create_symlink("loop1", dir.path() / "loop2");
    // Resolving loop1 leads to loop2 and back again without ever reaching a file, so the call must
    // return false.
    EXPECT_FALSE(replaceFileAtomically((dir.path() / "loop1").string(), "x"));
}

TEST(AtomicFile, NonRegularFilesAreNeitherReadNorReplaced) {
    TempDir dir;
    const fs::path fifo = dir.path() / "Settings.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string contents = "stale";
    // Would block for ever if the reader opened the FIFO for a blocking read.
    EXPECT_FALSE(readRegularFile(fifo.string(), contents));
    // A failed read also empties the output string rather than leaving "stale" in it.
    EXPECT_TRUE(contents.empty());
    EXPECT_FALSE(canReplaceFile(fifo.string()));
    EXPECT_FALSE(replaceFileAtomically(fifo.string(), "x"));
    EXPECT_TRUE(fs::is_fifo(fifo));
    // A directory, a missing name and a target whose parent folder does not exist all fail. The
    // single remaining entry is the FIFO, so no temporary was left by these attempts.
    EXPECT_FALSE(readRegularFile(dir.path().string(), contents));
    EXPECT_FALSE(readRegularFile((dir.path() / "missing").string(), contents));
    EXPECT_FALSE(replaceFileAtomically((dir.path() / "no" / "folder").string(), "x"));
    EXPECT_EQ(entriesIn(dir.path()), 1);

    // A regular file of 40000 bytes must come back whole, byte for byte.
    writeFile(dir.path() / "plain", std::string(40000, 'q'));
    EXPECT_TRUE(readRegularFile((dir.path() / "plain").string(), contents));
    EXPECT_EQ(contents, std::string(40000, 'q'));
}

TEST(AtomicFile, AbandonedTemporariesGoButLiveOnesAndLookAlikesStay) {
    TempDir dir;
    const fs::path file = dir.path() / "PlayList.dcp";
    writeFile(file, "list");
    // Only names of the form target plus ".tmp-" plus a six-character tail like Ab3xY9 count as
    // temporaries. A longer tail, ".bak" and another file's temporary must all survive.
    writeFile(dir.path() / "PlayList.dcp.tmp-Ab3xY9", "half");   // a killed save
    writeFile(dir.path() / "PlayList.dcp.tmp-toolong", "user");  // not our pattern
    writeFile(dir.path() / "PlayList.dcp.bak", "user");
    writeFile(dir.path() / "Other.dcp.tmp-Ab3xY9", "other file's");
    // A save still running holds its lock.
    const fs::path live = dir.path() / "PlayList.dcp.tmp-L1ve00";
    writeFile(live, "writing");
    // The exclusive flock on this descriptor stands for a save in progress. The cleanup must skip
    // a temporary whose lock it cannot take, so the count returned is 1, not 2.
    int fd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    EXPECT_EQ(removeAbandonedReplacements(file.string()), 1);
    ::close(fd);
    EXPECT_FALSE(fs::exists(dir.path() / "PlayList.dcp.tmp-Ab3xY9"));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(dir.path() / "PlayList.dcp.tmp-toolong"));
    EXPECT_TRUE(fs::exists(dir.path() / "PlayList.dcp.bak"));
    EXPECT_TRUE(fs::exists(dir.path() / "Other.dcp.tmp-Ab3xY9"));
    EXPECT_EQ(readFile(file), "list");
}

}  // namespace
