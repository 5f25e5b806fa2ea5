/*
 * Checks that a Windows-style command line splits into arguments by the quoting rules Windows
 * programs follow, and that CreateProcessW runs the first argument, found through PATH, with the
 * rest as plain arguments and no shell.
 */
#include "platform/process_launch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/code_page.h"
#include "tests/support/test_support.h"

namespace {

TEST(ProcessLaunch, SplitsLikeWindowsPrograms) {
    struct Case {
        std::u16string line;
        std::vector<std::u16string> arguments;
    };
    // Backslashes are literal except before a quote: two give one backslash and the quote toggles
    // quoting, one gives a literal quote; a doubled quote inside quotes is one quote, and blanks
    // alone give no arguments.
    const std::vector<Case> cases{
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"  \"c:\\Program Files\\x.exe\"  arg ", {u"c:\\Program Files\\x.exe", u"arg"}},
        {u"a\\\\\"b c\" d", {u"a\\b c", u"d"}},
        {u"a\\\"b", {u"a\"b"}},
        {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
        {u"a\\\\b", {u"a\\\\b"}},
        {u"\"\"", {u""}},
        {u"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.arguments);
}

TEST(ProcessLaunch, StartsThroughPathWithoutAShell) {
    test::TempDir dir;
    std::filesystem::path marker = dir / "made by child";
    std::u16string command = u"touch \"" + utf8ToUtf16(marker.string()) + u"\"";
    ASSERT_TRUE(CreateProcessW(command.c_str()));
    // The launch does not wait for the child, so the marker is polled for up to 2 s (200 × 10 ms).
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(marker));

    // Shell syntax is just text to the program: nothing is expanded or chained.
    std::filesystem::path injected = dir / "injected";
    std::u16string chained = u"true ; touch " + utf8ToUtf16(injected.string());
    EXPECT_TRUE(CreateProcessW(chained.c_str()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(injected));

    EXPECT_FALSE(CreateProcessW(u"quelmor-no-such-program-here"));
    EXPECT_FALSE(CreateProcessW(u""));
    EXPECT_FALSE(CreateProcessW(nullptr));
}

}  // namespace
