// The instance title, the hand-over record, and the hand-over between two
// processes of the real program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <thread>

#include "app/instance.h"
#include "platform/code_page.h"
#include "platform/instance_channel.h"
#include "platform/system_paths.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/player_process.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

// Takes the last path component, drops only its final extension ("my.player.bin" gives
// "my.player") and appends the version.
TEST(Instance, TitleIsTheExecutableNameWithoutExtension) {
    EXPECT_EQ(instanceTitleFor(u"/opt/player/Quelmor.exe"), u"Quelmor 1.0.5");
    EXPECT_EQ(instanceTitleFor(u"/usr/bin/quelmor"), u"quelmor 1.0.5");
    EXPECT_EQ(instanceTitleFor(u"/tmp/my.player.bin"), u"my.player 1.0.5");
    overrideExecutablePath("/home/user/Quelmor2.exe");
    EXPECT_EQ(instanceTitle(), u"Quelmor2 1.0.5");
    // Resetting with an empty path keeps later tests from seeing the overridden executable path.
    overrideExecutablePath("");
}

// Only a cbData of exactly 522 gives a record; the neighbouring sizes 521 and 523 are refused, as
// are 0 and 100.
TEST(Instance, OnlyARecordOfExactlyItsSizeIsTaken) {
    HandOverRecord record;
    record.mode = HandOverMode::Add;
    for (DWORD size : {0u, 100u, 521u, 523u, 522u}) {
        COPYDATASTRUCT data;
        data.cbData = size;
        data.lpData = &record;
        const HandOverRecord* taken = handOverFromCopyData(reinterpret_cast<LPARAM>(&data));
        EXPECT_EQ(taken != nullptr, size == 522) << size;
    }
}

// The path holds 260 units. Filling all but the last leaves the record's terminator in place,
// which gives 259 units. Overwriting index 259 removes the terminator and the path reads as empty.
// A zero at index 3 ends it after "aaa".
TEST(Instance, TheRecordPathIsReadWithinTheRecord) {
    HandOverRecord record;
    EXPECT_EQ(handOverPath(record), u"");
    std::fill(std::begin(record.path), std::end(record.path) - 1, u'a');
    EXPECT_EQ(handOverPath(record), std::u16string(259, u'a'));
    // Without a terminator the units are no path (and nothing past them is read).
    record.path[259] = u'a';
    EXPECT_EQ(handOverPath(record), u"");
    record.path[3] = 0;
    EXPECT_EQ(handOverPath(record), u"aaa");
}

// With DISPLAY unset the help box goes to stderr. rfind(text, 0) == 0 checks that the output
// begins with that text.
TEST(Instance, HelpShowsTheBoxAndEndsWithCodeZeroWithoutLookingForAPlayer) {
    test::TempDir folder;
    // Without a display the box is written to stderr.
    const std::string command = "env -u DISPLAY XDG_RUNTIME_DIR=" + folder.path().string() + " " + test::PlayerProcess::builtProgram().string() +
                                " /add /h 2>" + (folder / "box.txt").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::readFile(folder / "box.txt").rfind("[Information] Quelmor is lightweight and powerful audio player.\r\n", 0), 0u);
}

class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureDisplay());
        ASSERT_TRUE(std::filesystem::exists(test::PlayerProcess::builtProgram()));
        test::useNullAlsa(media);
        ::setenv("XDG_RUNTIME_DIR", player_.runtime().c_str(), 1);
        song = test::makeAudio(media, "song.wav", "sine=duration=1", "-ac 1 -ar 8000").string();
        player = player_.start({});
        // Every test starts with one running player whose instance can be found.
        ASSERT_TRUE(player_.waitForInstance());
    }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // Ends the player as a session end does and returns its saved play list.
    std::string playListAtEnd() {
        ::kill(player, SIGTERM);
        // waitExit gives the exit code, 0 for the clean ending. The play list file is read only
        // after it, when it has been saved.
        EXPECT_EQ(player_.waitExit(player, 15000), 0);
        return test::readFile(player_.folder() / "PlayList.dcp");
    }

    test::TempDir media;
    test::PlayerProcess player_;
    std::string song;
    pid_t player = -1;
};

TEST_F(HandOverTest, ASecondStartWithAPathHandsItOverAndEnds) {
    // The second start must exit with 0. waitExit(player, 0) returning -1 means the first process
    // is still alive at that moment.
    EXPECT_EQ(player_.waitExit(player_.start({"/add", song}), 10000), 0);
    // The first process keeps running as the player and has added the file.
    EXPECT_EQ(player_.waitExit(player, 0), -1);
    EXPECT_NE(playListAtEnd().find("song"), std::string::npos);
}

TEST_F(HandOverTest, ASecondStartWithoutAPathEndsAtOnceAndChangesNothing) {
    EXPECT_EQ(player_.waitExit(player_.start({"/add"}), 10000), 0);
    EXPECT_EQ(player_.waitExit(player, 200), -1);
    EXPECT_EQ(playListAtEnd().find("song"), std::string::npos);
}

// With /fs the second process is still running after 1.5 seconds instead of handing over and
// ending.
TEST_F(HandOverTest, ForceStartMakesASecondPlayer) {
    const pid_t second = player_.start({"/fs", song});
    EXPECT_EQ(player_.waitExit(second, 1500), -1);
    ::kill(second, SIGTERM);
    EXPECT_EQ(player_.waitExit(second, 15000), 0);
}

TEST_F(HandOverTest, ReceivedRecordsAreReadWithinTheirBytesAndOtherSizesIgnored) {
    // Bytes 0 and 1 carry the mode as a little-endian unit. Here the remaining 520 bytes are 'a',
    // so the path has no terminator and reads as empty.
    std::string unterminated(522, 'a');
    unterminated[0] = 3;
    unterminated[1] = 0;
    // It is zero-filled, so the UTF-16 path copied from offset 2 stays terminated.
    std::string added(522, '\0');
    added[0] = 3;
    const std::u16string path = pathToUtf16(song);
    std::memcpy(added.data() + 2, path.data(), path.size() * 2);
    // A well-formed request after the others is still carried out.
    for (const std::string& record : {unterminated, std::string(100, 'x'), added}) {
        InstanceConnection connection(u"quelmor 1.0.5");
        ASSERT_TRUE(connection.connected());
        // handOver only reports delivery, so the malformed records also return true; the player
        // ignores them.
        EXPECT_TRUE(connection.handOver(record.data(), record.size())) << record.size();
    }
    EXPECT_EQ(player_.waitExit(player, 0), -1);
    EXPECT_NE(playListAtEnd().find("song"), std::string::npos);
}

TEST_F(HandOverTest, ANameThatIsNotUtf8ArrivesByteForByte) {
    // The file name's bytes are not valid UTF-8, yet the saved play list must contain them
    // unchanged.
    const std::string strange = (media / "\xE9t\xE9 \xFF.wav").string();
    std::filesystem::copy_file(song, strange);
    EXPECT_EQ(player_.waitExit(player_.start({"/add", strange}), 10000), 0);
    EXPECT_NE(playListAtEnd().find("\xE9t\xE9 \xFF"), std::string::npos);
}

}  // namespace
