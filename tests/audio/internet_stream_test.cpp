// Internet streams against a local radio server: the status texts of the
// connect thread, the watcher starting playback, title changes, failures,
// several addresses, leaving a connecting stream, and no thread left behind.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine.h"
#include "audio/engine_events.h"
#include "audio/internet_stream.h"
#include "audio/playback_channel.h"
#include "audio/stream_information.h"
#include "core/app_state.h"
#include "platform/code_page.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/radio_server.h"

namespace {

using namespace std::chrono_literals;

// A name lookup that gets no answer: the resolver of this test program holds
// every lookup of HungHost until the test lets it go, as a name server that
// never answers would (no cancel reaches a thread inside the lookup).
constexpr std::string_view HungHost = "hung-lookup.invalid";

struct HungLookups {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int waiting = 0;
};

HungLookups& hungLookups() {
    static HungLookups* lookups = new HungLookups;  // lookups may outlive the test
    return *lookups;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!node || std::string_view(node) != HungHost) return real(node, service, hints, result);
    HungLookups& hung = hungLookups();
    std::unique_lock lock(hung.lock);
    ++hung.waiting;
    hung.changed.notify_all();
    hung.changed.wait(lock, [&hung] { return hung.released; });
    --hung.waiting;
    return EAI_AGAIN;
}

namespace {

// The status cell's texts in the order they were written, each once.
struct StatusRecorder : TrackInfoList {
    std::vector<std::string> texts;
    void setInfoCell(int row, int column, const std::u16string& text, int) override {
        if (row != InfoStatusRow || column != 1 || text.empty()) return;
        const std::string narrow = utf16ToUtf8(text);
        if (texts.empty() || texts.back() != narrow) texts.push_back(narrow);
    }
};

struct TitleRecorder : EngineEvents {
    std::vector<std::string> titles;
    void showTrackRows(const std::array<std::u16string, 6>& rows) override {
        const std::string title = utf16ToUtf8(rows[0]);
        if (titles.empty() || titles.back() != title) titles.push_back(title);
    }
    bool saw(const std::string& title) const {
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }
};

void connectForTest(AudioEngine& engine, const char16_t* addresses) {
    startStreamConnect(engine, addresses);
}

class InternetStreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        const test::TempDir& d = *dir_;
        test::makeAudio(d, "radio.mp3", "sine=frequency=440:duration=20", "-ac 2 -ar 44100 -b:a 128k");
        test::makeAudio(d, "radio.ogg", "sine=frequency=440:duration=20", "-ac 2 -c:a libvorbis");
        test::makeAudio(d, "file.wav", "sine=frequency=440:duration=3");
        server_ = new test::RadioServer(d, d / "radio.mp3", d / "radio.ogg");
    }
    static void TearDownTestSuite() {
        delete server_;
        delete dir_;
        server_ = nullptr;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->running());
        resetAppState(appState());
        appState().OSDView = 2;
        appState().isSmoothPause = false;
        audioEngine().quietOpen = true;
        setEngineEvents(&events_);
        setTrackInfoList(&status_);
        setStreamConnector(connectForTest);
        ASSERT_TRUE(startEngine(audioEngine()));
    }
    void TearDown() override {
        stopStreamConnect(audioEngine());
        EXPECT_EQ(audioEngine().connectThreadSlot.load(), WorkerSlotFree);
        closeChannel();
        deliverStreamReports(audioEngine());  // drops what is left
        stopEngine();
        setStreamConnector(nullptr);
        setTrackInfoList(nullptr);
        setEngineEvents(nullptr);
        audioEngine().quietOpen = false;
    }

    static std::u16string address(const std::string& path) { return utf8ToUtf16(server_->url(path)); }

    // What the main window does on its tick and on the posted report
    // message, until done() holds or the time is up.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            AudioEngine& engine = audioEngine();
            deliverStreamReports(engine);
            switch (watchBuffering(engine)) {
                case StreamWatchAction::StartPlayback:
                    startPlayback();
                    break;
                case StreamWatchAction::StreamEnded:
                    ended_ = true;
                    closeChannel();
                    break;
                case StreamWatchAction::None:
                    break;
            }
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    static bool playing() {
        return audioEngine().connectionState == ConnectionState::Streaming &&
               BASS_ChannelIsActive(audioEngine().channel) == BASS_ACTIVE_PLAYING;
    }
    static bool idle() {
        return audioEngine().connectionState == ConnectionState::Idle &&
               audioEngine().connectThreadSlot.load() == WorkerSlotFree;
    }

    TitleRecorder events_;
    StatusRecorder status_;
    bool ended_ = false;
    static test::TempDir* dir_;
    static test::RadioServer* server_;
};

test::TempDir* InternetStreamTest::dir_ = nullptr;
test::RadioServer* InternetStreamTest::server_ = nullptr;

using Texts = std::vector<std::string>;

TEST_F(InternetStreamTest, AStationConnectsBuffersPlaysAndFollowsItsTitle) {
    const std::u16string radio = address("/radio");
    ASSERT_TRUE(openTrack(radio.c_str(), true, true));
    EXPECT_EQ(audioEngine().channel.load(), ConnectingPlaceholder);
    EXPECT_EQ(audioEngine().connectionState.load(), ConnectionState::Requesting);
    EXPECT_EQ(positionMs(), 0);

    ASSERT_TRUE(pumpUntil(playing));
    EXPECT_EQ(status_.texts, (Texts{"Sending request...", "Connecting...", "Buffering..."}));
    EXPECT_EQ(std::u16string(nowPlayingPath()), radio);
    EXPECT_NE(audioEngine().channel.load(), ConnectingPlaceholder);
    EXPECT_EQ(audioEngine().transportState.load(), TransportState::Playing);
    // The second title comes 192 KB into the stream, while it plays.
    EXPECT_TRUE(pumpUntil([&] { return events_.saw("Artist - Song"); }, 5s))
        << ::testing::PrintToString(events_.titles);
    EXPECT_TRUE(pumpUntil([&] { return events_.saw("Next Song"); }));

    closeChannel();
    EXPECT_EQ(audioEngine().connectionState.load(), ConnectionState::Idle);
}

// Each address on its own: whether it ends up playing, and the status texts
// on the way (the last one is what stays in the cell).
TEST_F(InternetStreamTest, EachKindOfServerEndsPlayingOrDisconnected) {
    struct Case {
        std::string address;
        bool plays;
        Texts texts;
    };
    const std::string refused = test::RadioServer::refusedUrl();
    const std::vector<Case> cases{
        {server_->url("/redirect"), true, {"Sending request...", "Connecting...", "Buffering..."}},
        {server_->url("/ogg"), true, {"Sending request...", "Connecting...", "Buffering..."}},
        {server_->url("/bigmeta"), true, {"Sending request...", "Connecting...", "Buffering..."}},
        {refused, false, {"Sending request...", "Disconnected"}},
        {server_->url("/missing"), false, {"Sending request...", "Disconnected"}},
        {server_->url("/garbage"), false, {"Sending request...", "Connecting...", "Disconnected"}},
        // Headers, then silence: the connection gives up after a while.
        {server_->url("/stall"), false, {"Sending request...", "Connecting...", "Disconnected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        status_.texts.clear();
        const std::u16string wide = utf8ToUtf16(c.address);
        ASSERT_TRUE(openTrack(wide.c_str(), true, true));
        if (c.plays) {
            EXPECT_TRUE(pumpUntil(playing));
        } else {
            EXPECT_TRUE(pumpUntil([] { return idle() && audioEngine().channel.load() == 0; }));
            EXPECT_EQ(audioEngine().transportState.load(), TransportState::Stopped);
        }
        EXPECT_EQ(status_.texts, c.texts);
        closeChannel();
    }
}

TEST_F(InternetStreamTest, ATitleInAnEightBitCodePageIsShownDecoded) {
    appState().globalCP = 1251;
    const std::u16string station = address("/cp1251");
    ASSERT_TRUE(openTrack(station.c_str(), true, true));
    ASSERT_TRUE(pumpUntil(playing));
    EXPECT_TRUE(pumpUntil([&] { return events_.saw("Кино - Звезда"); }, 5s))
        << ::testing::PrintToString(events_.titles);
}

TEST_F(InternetStreamTest, OfSeveralAddressesTheFirstThatAnswersPlays) {
    const std::u16string list = utf8ToUtf16(test::RadioServer::refusedUrl()) + u"|" + address("/missing") +
                                u" | " + address("/radio");
    ASSERT_TRUE(openTrack(list.c_str(), true, true));
    ASSERT_TRUE(pumpUntil(playing));
    EXPECT_EQ(status_.texts, (Texts{"Sending request 1...", "Sending request 2...", "Sending request 3...",
                                    "Connecting...", "Buffering..."}));
    EXPECT_EQ(std::u16string(nowPlayingPath()), address("/radio"));
}

TEST_F(InternetStreamTest, AStreamThatEndsBeforeTheBufferFillsStillPlaysThenStops) {
    const std::u16string shortStream = address("/close");
    ASSERT_TRUE(openTrack(shortStream.c_str(), true, true));
    ASSERT_TRUE(pumpUntil(playing));
    EXPECT_TRUE(pumpUntil([&] { return ended_; }));
    EXPECT_TRUE(idle());
    EXPECT_EQ(audioEngine().channel.load(), 0u);
}

// Opening a file while a stream still connects: the file plays and the
// connection, when it completes or gives up, changes nothing.
TEST_F(InternetStreamTest, AFileOpenedWhileConnectingWinsAndTheStationCanComeBack) {
    for (const char* connecting : {"/trickle", "/stall"}) {
        SCOPED_TRACE(connecting);
        const std::u16string slow = address(connecting);
        ASSERT_TRUE(openTrack(slow.c_str(), true, true));
        std::this_thread::sleep_for(300ms);
        const std::u16string file = utf8ToUtf16((*dir_ / "file.wav").string());
        ASSERT_TRUE(openTrack(file.c_str(), true, true));
        startPlayback();
        const DWORD fileChannel = audioEngine().channel;
        // Not a moment of hanging: the thread is asked to give up.
        stopStreamConnect(audioEngine());
        pumpUntil([] { return false; }, 1s);
        EXPECT_EQ(audioEngine().channel.load(), fileChannel);
        EXPECT_EQ(audioEngine().connectionState.load(), ConnectionState::Idle);
        EXPECT_EQ(BASS_ChannelIsActive(fileChannel), BASS_ACTIVE_PLAYING);
        EXPECT_TRUE(idle());
    }
    const std::u16string radio = address("/radio");
    ASSERT_TRUE(openTrack(radio.c_str(), true, true));
    EXPECT_TRUE(pumpUntil(playing));
}

TEST_F(InternetStreamTest, StoppingWhileConnectingLeavesNothingBehind) {
    const std::u16string stall = address("/stall");
    ASSERT_TRUE(openTrack(stall.c_str(), true, true));
    pumpUntil([&] { return !status_.texts.empty() && status_.texts.back() == "Connecting..."; }, 10s);
    closeChannel();
    // A second start while the first still connects replaces it.
    ASSERT_TRUE(openTrack(stall.c_str(), true, true));
    stopStreamConnect(audioEngine());
    EXPECT_EQ(audioEngine().connectThreadSlot.load(), WorkerSlotFree);
    closeChannel();
    pumpUntil([] { return false; }, 1s);
    EXPECT_TRUE(idle());
    EXPECT_EQ(audioEngine().channel.load(), 0u);
}

// A station joined in the middle of a frame: its format comes from its
// Content-Type, so finding it reads little of the stream.
TEST_F(InternetStreamTest, AStationJoinedMidFrameIsKnownByItsTypeWithoutLongProbing) {
    const std::u16string radio = address("/midframe");
    ASSERT_TRUE(openTrack(radio.c_str(), true, true));
    ASSERT_TRUE(pumpUntil([] { return audioEngine().connectionState == ConnectionState::Buffering; }));
    const QWORD read = BASS_StreamGetFilePosition(audioEngine().channel, BASS_FILEPOS_CURRENT);
    EXPECT_LT(read, 64u * 1024) << "bytes the demuxer took to find the format";
    EXPECT_TRUE(pumpUntil(playing));
}

// Another station entered while the first one's name lookup hangs plays at
// once, and stopping never waits for the hung thread. Should the player
// wait, the lookup is let go after a while so that the test can tell.
TEST_F(InternetStreamTest, AHungNameLookupHoldsNeitherAnotherStationNorTheEnding) {
    HungLookups& hung = hungLookups();
    {
        std::lock_guard lock(hung.lock);
        hung.released = false;
    }
    bool releasedByWatchdog = false;
    std::thread watchdog([&] {
        std::unique_lock lock(hung.lock);
        if (!hung.changed.wait_for(lock, 60s, [&] { return hung.released; })) releasedByWatchdog = true;
        hung.released = true;
        hung.changed.notify_all();
    });
    const std::u16string hanging = u"http://" + utf8ToUtf16(std::string(HungHost)) + u":8000/radio";
    ASSERT_TRUE(openTrack(hanging.c_str(), true, true));
    {
        std::unique_lock lock(hung.lock);
        ASSERT_TRUE(hung.changed.wait_for(lock, 30s, [&] { return hung.waiting > 0; }));
    }
    const std::u16string radio = address("/radio");
    ASSERT_TRUE(openTrack(radio.c_str(), true, true));
    EXPECT_TRUE(pumpUntil(playing));
    stopStreamConnect(audioEngine());
    ASSERT_TRUE(openTrack(hanging.c_str(), true, true));
    {
        std::unique_lock lock(hung.lock);
        EXPECT_TRUE(hung.changed.wait_for(lock, 30s, [&] { return hung.waiting == 2; }));
    }
    stopStreamConnect(audioEngine());
    {
        std::lock_guard lock(hung.lock);
        EXPECT_EQ(hung.waiting, 2) << "both lookups still hang, and nothing waited for them";
        hung.released = true;
    }
    hung.changed.notify_all();
    watchdog.join();
    EXPECT_FALSE(releasedByWatchdog);
    closeChannel();
    EXPECT_TRUE(idle());
}

TEST(InternetStreamText, AddressListsAndRequestTexts) {
    EXPECT_EQ(splitStreamAddresses(u" http://a/1 |http://b/2\r||  "),
              (std::vector<std::u16string>{u"http://a/1", u"http://b/2"}));
    EXPECT_TRUE(splitStreamAddresses(u"").empty());
    EXPECT_EQ(requestingText(1, 1), u"Sending request...");
    EXPECT_EQ(requestingText(2, 3), u"Sending request 2...");
}

}  // namespace
