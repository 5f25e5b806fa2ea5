// The instance title, the hand-over record, and the hand-over between two
// processes of the real program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <thread>

#include "app/instance.h"
#include "platform/instance_channel.h"
#include "platform/system_paths.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

TEST(Instance, TitleIsTheExecutableNameWithoutExtension) {
    EXPECT_EQ(instanceTitleFor(u"/opt/player/Quelmor.exe"), u"Quelmor 1.0.5");
    EXPECT_EQ(instanceTitleFor(u"/usr/bin/quelmor"), u"quelmor 1.0.5");
    EXPECT_EQ(instanceTitleFor(u"/tmp/my.player.bin"), u"my.player 1.0.5");
    overrideExecutablePath("/home/user/Quelmor2.exe");
    EXPECT_EQ(instanceTitle(), u"Quelmor2 1.0.5");
    overrideExecutablePath("");
}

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

std::string programPath() {
    const char* build = std::getenv("QUELMOR_BUILD_DIR");
    const std::filesystem::path folder = build ? std::filesystem::path(build)
                                               : std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "quelmor").string();
}

TEST(Instance, HelpShowsTheBoxAndEndsWithCodeZeroWithoutLookingForAPlayer) {
    test::TempDir folder;
    // Without a display the box is written to stderr.
    const std::string command = "env -u DISPLAY XDG_RUNTIME_DIR=" + folder.path().string() + " " + programPath() +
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
        ASSERT_TRUE(std::filesystem::exists(programPath()));
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        test::writeFile(runtime / "song.flac", "x");
        player = start({}, runtime / "player.log");
        const std::string socket = instanceSocketPath(u"quelmor 1.0.5");
        for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) sleepMs(25);
        ASSERT_TRUE(std::filesystem::exists(socket));
    }
    void TearDown() override {
        if (player > 0) {
            ::kill(player, SIGTERM);
            ::waitpid(player, nullptr, 0);
        }
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    pid_t start(std::vector<std::string> arguments, const std::filesystem::path& output) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            FILE* log = std::fopen(output.c_str(), "w");
            if (log) ::dup2(::fileno(log), STDOUT_FILENO);
            std::vector<char*> argv;
            std::string program = programPath();
            argv.push_back(program.data());
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }
    // Waits for the process; -1 when it is still running after timeoutMs.
    int exitCode(pid_t pid, int timeoutMs) {
        for (int waited = 0; waited <= timeoutMs; waited += 20) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            sleepMs(20);
        }
        return -1;
    }
    std::string playerLog(const std::string& wanted) {
        std::string log;
        for (int i = 0; i < 100; ++i) {
            log = test::readFile(runtime / "player.log");
            if (log.find(wanted) != std::string::npos) break;
            sleepMs(30);
        }
        return log;
    }

    test::TempDir runtime;
    pid_t player = -1;
};

TEST_F(HandOverTest, ASecondStartWithAPathHandsItOverAndEnds) {
    const std::string song = (runtime / "song.flac").string();
    EXPECT_EQ(exitCode(start({"/a", song}, runtime / "second.log"), 10000), 0);
    EXPECT_NE(playerLog("hand-over:").find("hand-over: mode 1, " + song), std::string::npos);
    // The first process keeps running as the player.
    EXPECT_EQ(exitCode(player, 0), -1);
}

TEST_F(HandOverTest, ASecondStartWithoutAPathEndsAtOnceAndChangesNothing) {
    EXPECT_EQ(exitCode(start({"/add"}, runtime / "second.log"), 10000), 0);
    sleepMs(100);
    EXPECT_EQ(test::readFile(runtime / "player.log"), "");
}

TEST_F(HandOverTest, ForceStartMakesASecondPlayer) {
    const pid_t second = start({"/fs", (runtime / "song.flac").string()}, runtime / "second.log");
    EXPECT_EQ(exitCode(second, 700), -1);
    ::kill(second, SIGTERM);
    ::waitpid(second, nullptr, 0);
    EXPECT_EQ(test::readFile(runtime / "player.log"), "");
}

TEST_F(HandOverTest, ARecordWithoutATerminatorIsReadOnlyWithinItsBytes) {
    InstanceConnection connection(u"quelmor 1.0.5");
    ASSERT_TRUE(connection.connected());
    std::string record(522, 'a');
    record[0] = 3;
    record[1] = 0;
    EXPECT_TRUE(connection.handOver(record.data(), record.size()));
    EXPECT_NE(playerLog("hand-over:").find("hand-over: mode 3, \n"), std::string::npos);
    EXPECT_EQ(exitCode(player, 0), -1);
}

TEST_F(HandOverTest, ANameThatIsNotUtf8ArrivesByteForByte) {
    const std::string song = (runtime / "\xE9t\xE9 \xFF.flac").string();
    test::writeFile(song, "x");
    EXPECT_EQ(exitCode(start({"/add", song}, runtime / "second.log"), 10000), 0);
    EXPECT_NE(playerLog("hand-over:").find("hand-over: mode 3, " + song + "\n"), std::string::npos);
}

TEST_F(HandOverTest, ARecordOfAnotherSizeIsIgnored) {
    InstanceConnection connection(u"quelmor 1.0.5");
    ASSERT_TRUE(connection.connected());
    const std::string shortRecord(100, 'x');
    EXPECT_TRUE(connection.handOver(shortRecord.data(), shortRecord.size()));
    EXPECT_NE(playerLog("ignored").find("hand-over ignored: 100 bytes"), std::string::npos);
}

}  // namespace
