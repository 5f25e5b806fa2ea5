// Clipboard text survives a round trip through another X client (xclip).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/clipboard.h"
#include "platform/code_page.h"
#include "platform/message_queue.h"
#include "tests/support/message_pump.h"
#include "tests/support/xvfb.h"

namespace {

// Runs a shell command on another thread while the GUI thread serves the
// selection, and returns its output.
std::string runServing(const std::string& command) {
    std::string output;
    bool finished = false;
    std::thread runner([&] {
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            ::pclose(pipe);
        }
        finished = true;
        PostMessageW(0, WM_NULL, 0, 0);  // wake the loop
    });
    test::pumpUntil([&] { return finished; }, 10000);
    runner.join();
    return output;
}

class ClipboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::ensureDisplay()); }
};

TEST_F(ClipboardTest, OurTextReachesAnotherClient) {
    const std::u16string text = u"播放列表\r\nsecond line";
    ASSERT_TRUE(writeClipboardText(text));
    const std::string seen = runServing("xclip -o -selection clipboard");
    EXPECT_EQ(seen, utf16ToUtf8(text));
    std::u16string back;
    ASSERT_TRUE(readClipboardText(back));
    EXPECT_EQ(back, text);
}

TEST_F(ClipboardTest, AnotherClientsTextReachesUs) {
    // xclip keeps serving the selection in the background until replaced.
    ASSERT_EQ(std::system("printf 'Трек 01 – intro' | xclip -i -selection clipboard -loops 1 >/dev/null 2>&1 &"), 0);
    std::u16string text;
    ASSERT_TRUE(test::pumpUntil([&] { return readClipboardText(text) && text == u"Трек 01 – intro"; }, 5000));
}

}  // namespace
