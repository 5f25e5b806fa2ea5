// The single-instance channel between two processes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/instance_channel.h"
#include "tests/support/message_pump.h"
#include "tests/support/recording_window.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

// Each test gets its own runtime folder, a window that copies every WM_COPYDATA payload into
// received, and a listener bound to that window under one title.
class InstanceChannelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::ensureDisplay()); }
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        window = std::make_unique<test::RecordingWindow>(0, 0, 50, 50);
        // The bytes are copied at once since the COPYDATASTRUCT lives only for the duration of the
        // call; messages other than WM_COPYDATA are left unhandled by returning false.
        window->handler = [this](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
            if (message != WM_COPYDATA) return false;
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const auto* bytes = static_cast<const unsigned char*>(data->lpData);
            received.emplace_back(bytes, bytes + data->cbData);
            result = TRUE;
            return true;
        };
        ASSERT_TRUE(listenForInstances(u"Quelmor 1.0.5", window->hwnd()));
    }
    void TearDown() override {
        stopListeningForInstances();
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    // A second process that connects and sends `size` bytes (none: only looks).
    pid_t startSender(std::size_t size) {
        // The child exits with 2 when it cannot connect, 3 when the hand-over fails and 0
        // otherwise; size 0 only connects. _exit keeps the child from running the parent's copied
        // exit handlers and test teardown.
        const pid_t pid = ::fork();
        if (pid == 0) {
            InstanceConnection connection(u"Quelmor 1.0.5");
            if (!connection.connected()) ::_exit(2);
            std::vector<unsigned char> record(size, 0x5A);
            ::_exit(size == 0 || connection.handOver(record.data(), record.size()) ? 0 : 3);
        }
        return pid;
    }
    int finish(pid_t pid) {
        int status = -1;
        // The parent keeps pumping while it waits, since the record is delivered to the window as
        // a message; -1 means the child was not seen to exit normally within 5000 ms.
        test::pumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 5000);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    test::TempDir runtime;
    std::unique_ptr<test::RecordingWindow> window;
    std::vector<std::vector<unsigned char>> received;
};

TEST_F(InstanceChannelTest, ARecordArrivesAsCopyDataWithItsSize) {
    // Two sizes go through one listener: each record must arrive as exactly one message of its own
    // length, filled with 0x5A.
    for (std::size_t size : {522u, 100u}) {
        received.clear();
        EXPECT_EQ(finish(startSender(size)), 0);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].size(), size);  // the receiver judges the size
        EXPECT_EQ(received[0].front(), 0x5A);
    }
}

TEST_F(InstanceChannelTest, LookingWithoutSendingDeliversNothing) {
    EXPECT_EQ(finish(startSender(0)), 0);
    // A short pump gives any stray message time to show up before the check that nothing came.
    test::pumpFor(50);
    EXPECT_TRUE(received.empty());
}

TEST_F(InstanceChannelTest, TheFolderIsPrivateAndTitlesAreSeparate) {
    const std::string path = instanceSocketPath(u"Quelmor 1.0.5");
    struct stat folder {};
    // The socket's parent folder must be owner-only (0700), and a connection under another title
    // finds no listener.
    ASSERT_EQ(::stat(path.substr(0, path.rfind('/')).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    InstanceConnection other(u"Other 1.0.5");
    EXPECT_FALSE(other.connected());
}

TEST_F(InstanceChannelTest, AFolderOpenToOthersIsNotUsed) {
    const std::string path = instanceSocketPath(u"Quelmor 1.0.5");
    const std::string folder = path.substr(0, path.rfind('/'));
    // Loosening the folder to 0755 must make instanceSocketPath choose another path; the mode is
    // put back afterwards.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    // Another user could reach into it: the channel moves elsewhere.
    EXPECT_NE(instanceSocketPath(u"Quelmor 1.0.5"), path);
    ::chmod(folder.c_str(), 0700);
}

// A player started with /fs next to a running one cannot take the name; it
// takes it when the other one ends (here: killed, leaving its socket file
// behind), so later starts find it instead of starting yet another player.
TEST_F(InstanceChannelTest, APlayerWithoutTheNameTakesItWhenTheHolderEnds) {
    // The fixture's listener lets go of the name so a forked holder can take it. The pipe makes
    // the parent wait until the holder has tried, and the holder then sleeps until killed.
    stopListeningForInstances();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const char taken = listenForInstances(u"Quelmor 1.0.5", 0) ? 1 : 0;
        [[maybe_unused]] auto put = ::write(ready[1], &taken, 1);
        for (;;) ::pause();
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(taken, 1);

    // While the holder lives, the fixture's own attempt fails and stays failed through 700 ms of
    // pumping. After the kill it becomes the listener while pumping, without another
    // listenForInstances call, even though the stale socket file is still there.
    EXPECT_FALSE(listenForInstances(u"Quelmor 1.0.5", window->hwnd()));
    EXPECT_FALSE(listeningForInstances());
    test::pumpFor(700);
    EXPECT_FALSE(listeningForInstances()) << "the holder is alive";

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(std::filesystem::exists(instanceSocketPath(u"Quelmor 1.0.5")));  // left behind
    test::pumpUntil([] { return listeningForInstances(); }, 3000);
    ASSERT_TRUE(listeningForInstances());
    EXPECT_EQ(finish(startSender(522)), 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].size(), 522u);
}

}  // namespace
