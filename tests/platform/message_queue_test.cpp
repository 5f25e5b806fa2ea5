// Posting from worker threads, sending across threads, timers and the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/timers.h"
#include "platform/window_system.h"
#include "tests/support/message_pump.h"
#include "tests/support/recording_window.h"
#include "tests/support/xvfb.h"

namespace {

// A private message number above WM_USER, used for every post and send in these tests.
constexpr UINT WM_WORK = WM_USER + 0x1F5;

class MessageQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::ensureDisplay()); }
    void SetUp() override {
        window = std::make_unique<test::RecordingWindow>(10, 10, 100, 80);
        ASSERT_NE(window->hwnd(), 0u);
        // Creation messages are cleared so each test sees only what it caused.
        window->clear();
    }
    std::unique_ptr<test::RecordingWindow> window;
};

// Four threads post 500 messages each, with wParam naming the thread and lParam its running count.
// Only the order within one thread is checked, as threads interleave freely; next starts at 0 per
// thread through the map's default value.
TEST_F(MessageQueueTest, PostsFromWorkerThreadsArriveInTheirOrder) {
    constexpr int threads = 4;
    constexpr int posts = 500;
    const HWND hwnd = window->hwnd();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([hwnd, t] {
            for (int i = 0; i < posts; ++i) PostMessageW(hwnd, WM_WORK, static_cast<WPARAM>(t), i);
        });
    }
    EXPECT_TRUE(test::pumpUntil([&] { return window->messages().size() >= threads * posts; }, 10000));
    for (auto& worker : workers) worker.join();
    std::map<WPARAM, LPARAM> next;
    for (const MSG& m : window->messagesOf(WM_WORK)) {
        EXPECT_EQ(m.lParam, next[m.wParam]) << "thread " << m.wParam;
        next[m.wParam] = m.lParam + 1;
    }
}

TEST_F(MessageQueueTest, PostingToAnUnknownWindowFails) {
    EXPECT_FALSE(PostMessageW(0x7FFFFFF0, WM_WORK, 0, 0));
}

// SendMessageW blocks the worker until the GUI thread, pumping here, runs the handler; the handler
// doubles wParam, so 21 comes back as 42.
TEST_F(MessageQueueTest, SendFromAnotherThreadRunsOnTheGuiThread) {
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id handledOn;
    window->handler = [&](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_WORK) return false;
        handledOn = std::this_thread::get_id();
        result = static_cast<LRESULT>(wParam * 2);
        return true;
    };
    std::atomic<LRESULT> answer{0};
    const HWND hwnd = window->hwnd();
    std::thread sender([&] { answer = SendMessageW(hwnd, WM_WORK, 21, 0); });
    EXPECT_TRUE(test::pumpUntil([&] { return handledOn != std::thread::id(); }));
    sender.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(handledOn, gui);
}

// A 10 ms timer over 500 ms ideally ticks 50 times; after KillTimer a further 50 ms must bring
// none.
TEST_F(MessageQueueTest, TheTenMillisecondTimerKeepsTicking) {
    ASSERT_EQ(SetTimer(window->hwnd(), 1, 10, nullptr), 1u);
    test::pumpFor(500);
    KillTimer(window->hwnd(), 1);
    const auto ticks = window->messagesOf(WM_TIMER);
    // An idle loop still wakes for every period (loose bounds: a loaded
    // machine may skip a few, but never bursts).
    EXPECT_GE(ticks.size(), 25u);
    EXPECT_LE(ticks.size(), 55u);
    EXPECT_EQ(ticks.front().wParam, 1u);
    window->clear();
    test::pumpFor(50);
    EXPECT_TRUE(window->messagesOf(WM_TIMER).empty());
}

TEST_F(MessageQueueTest, ATimerAtRestWakesNoOneAndTicksWithTheNextMessage) {
    const HWND hwnd = window->hwnd();
    ASSERT_EQ(SetTimer(hwnd, 1, 10, nullptr), 1u);
    // No timer 2 exists, so attaching a rest check to it fails.
    EXPECT_FALSE(SetTimerRestCheck(hwnd, 2, [] { return true; }));
    std::atomic<bool> resting{true};
    // While resting is true the timer must not wake the loop. The only tick may come no earlier
    // than the post at 150 ms, less 10 ms of slack, and exactly one arrives.
    ASSERT_TRUE(SetTimerRestCheck(hwnd, 1, [&] { return resting.load(); }));
    const auto start = std::chrono::steady_clock::now();
    std::thread poster([hwnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        PostMessageW(hwnd, WM_WORK, 0, 0);
    });
    // The loop sleeps through the timer's periods; the message's wake-up
    // brings the tick first.
    std::vector<UINT> got;
    MSG message;
    while (GetMessageW(&message, 0, 0, 0) && message.message != WM_WORK) {
        if (message.message == WM_TIMER) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
        }
        got.push_back(message.message);
    }
    poster.join();
    EXPECT_EQ(message.message, WM_WORK);
    EXPECT_EQ(std::count(got.begin(), got.end(), WM_TIMER), 1);

    // Out of rest, the pace goes on.
    resting = false;
    window->clear();
    test::pumpFor(200);
    // 200 ms at 10 ms would be 20 ticks; 8 leaves room for a slow machine.
    EXPECT_GE(window->messagesOf(WM_TIMER).size(), 8u);
    KillTimer(hwnd, 1);
}

// A timer that may rest for a while is not woken before that time, and then
// ticks again.
TEST_F(MessageQueueTest, ATimerRestingForAPeriodSkipsItsTicksUntilThen) {
    const HWND hwnd = window->hwnd();
    ASSERT_EQ(SetTimer(hwnd, 1, 10, nullptr), 1u);
    // The callback returns the rest length in milliseconds; the loop below runs until the poster's
    // message at 500 ms.
    ASSERT_TRUE(SetTimerRestPeriod(hwnd, 1, [] { return DWORD{120}; }));
    std::thread poster([hwnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        PostMessageW(hwnd, WM_WORK, 0, 0);
    });
    std::size_t ticks = 0;
    MSG message;
    while (GetMessageW(&message, 0, 0, 0) && message.message != WM_WORK) {
        if (message.message == WM_TIMER) ++ticks;
    }
    poster.join();
    KillTimer(hwnd, 1);
    // About one tick per 120 ms instead of fifty, and one more with the
    // message; a loaded machine ticks less.
    EXPECT_GE(ticks, 1u);
    EXPECT_LE(ticks, 6u);
}

// A thread posts without pause while the loop pumps; at least three ticks must still get through
// within 2000 ms.
TEST_F(MessageQueueTest, ATimerIsNotStarvedByAFloodOfPosts) {
    SetTimer(window->hwnd(), 7, 10, nullptr);
    std::atomic<bool> stop{false};
    const HWND hwnd = window->hwnd();
    std::thread flood([&] {
        while (!stop) PostMessageW(hwnd, WM_WORK, 0, 0);
    });
    const bool ticked = test::pumpUntil([&] { return window->messagesOf(WM_TIMER).size() >= 3; }, 2000);
    stop = true;
    flood.join();
    KillTimer(hwnd, 7);
    EXPECT_TRUE(ticked);
    // Leftover posts are drained so they do not reach a later test's loop.
    MSG drain;
    while (PeekMessageW(&drain, 0, 0, 0, PM_REMOVE)) {
    }
}

// The quit is queued after WM_WORK, so GetMessageW first returns the post and then false, with
// exit code 3 in wParam.
TEST_F(MessageQueueTest, QuitEndsTheLoopAfterThePostedMessages) {
    PostMessageW(window->hwnd(), WM_WORK, 1, 0);
    PostQuitMessage(3);
    MSG message;
    ASSERT_TRUE(GetMessageW(&message, 0, 0, 0));
    EXPECT_EQ(message.message, WM_WORK);
    EXPECT_FALSE(GetMessageW(&message, 0, 0, 0));
    EXPECT_EQ(message.wParam, 3u);
}

TEST_F(MessageQueueTest, PaintComesWhenInvalidAndTheBackBufferReachesTheScreen) {
    const HWND hwnd = window->hwnd();
    HDC windowDc = GetDC(hwnd);
    // A memory DC holds a 100×80 bitmap filled with one colour, and the paint handler only blits
    // it. Reading that colour back at both corners of the client area shows the blit reached the
    // window.
    HDC buffer = CreateCompatibleDC(windowDc);
    HBITMAP pixels = CreateCompatibleBitmap(windowDc, 100, 80);
    SelectObject(buffer, pixels);
    HBRUSH brush = CreateSolidBrush(RGB(12, 34, 56));
    const RECT all{0, 0, 100, 80};
    FillRect(buffer, &all, brush);
    DeleteObject(brush);
    window->handler = [&](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_PAINT) return false;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        BitBlt(dc, 0, 0, 100, 80, buffer, 0, 0, SRCCOPY);
        EndPaint(hwnd, &paint);
        result = 0;
        return true;
    };
    InvalidateRect(hwnd, nullptr, FALSE);
    ASSERT_TRUE(test::pumpUntil([&] { return !window->messagesOf(WM_PAINT).empty(); }));
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(GetPixel(windowDc, 5, 5), RGB(12, 34, 56));
    EXPECT_EQ(GetPixel(windowDc, client.right - 1, client.bottom - 1), RGB(12, 34, 56));
    // Once painted, the window is valid: no second WM_PAINT.
    window->clear();
    test::pumpFor(30);
    EXPECT_TRUE(window->messagesOf(WM_PAINT).empty());
    DeleteDC(buffer);
    DeleteObject(pixels);
    ReleaseDC(hwnd, windowDc);
}

TEST_F(MessageQueueTest, GeometryStylesAndMaximizing) {
    const HWND hwnd = window->hwnd();
    // Moving to 40,50 with size 200×150 puts the bottom at 50+150=200. The client area is
    // 200−2=198 wide and 148 high, and WM_SIZE packs them as width low, height high.
    MoveWindow(hwnd, 40, 50, 200, 150, TRUE);
    RECT rect;
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.bottom, 200);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 198);  // a one-pixel border
    const auto sizes = window->messagesOf(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().lParam, MAKELPARAM(198, 148));

    // A thick frame takes 4 px per side: 200−8=192 client width, the same 4 px by which the
    // maximized window overhangs the work area.
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_BORDER | WS_THICKFRAME));
    EXPECT_FALSE(window->messagesOf(WM_STYLECHANGED).empty());
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 192);

    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(hwnd));
    GetWindowRect(hwnd, &rect);
    // The thick border lies outside the work area, as with the default rule.
    EXPECT_EQ(rect.left, work.left - 4);
    EXPECT_EQ(rect.right, work.right + 4);
    // Restoring brings back the rectangle from before maximizing.
    ShowWindow(hwnd, SW_RESTORE);
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, 40);
    EXPECT_FALSE(IsZoomed(hwnd));
}

}  // namespace
