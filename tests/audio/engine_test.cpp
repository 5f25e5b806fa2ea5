// The engine on ALSA's null device: start-up and formats, the playback
// channel's transport, smooth pause, cue-track ends, restart, probes and
// the messages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine.h"
#include "audio/engine_events.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "platform/code_page.h"
#include "platform/program_directory.h"
#include "tests/support/audio_fixtures.h"

namespace {

using namespace std::chrono_literals;

// Stands in for the engine's callbacks: each call is logged by name, in order, so a test can ask
// with saw() whether it happened at all. Only the last seek bar length is kept.
struct RecordedEvents : EngineEvents {
    std::vector<std::string> calls;
    int seekBarLength = 0;
    void refreshTrackInfo() override { calls.push_back("refreshTrackInfo"); }
    void setSeekBarLength(int milliseconds) override { seekBarLength = milliseconds; }
    void showOsd() override { calls.push_back("showOsd"); }
    void startWaveformScan() override { calls.push_back("startWaveformScan"); }
    // The path is logged in UTF-8, so tests compare it with utf16ToUtf8(path(name)) rather than
    // with the UTF-16 string.
    void selectCurrentFile(const char16_t* path) override { calls.push_back("select " + utf16ToUtf8(path)); }
    bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

// recordConnection is a free function with no object of its own, so the addresses it receives are
// kept here. SetUp clears the list, and so does each round of the play list test.
std::vector<std::u16string> connections;
void recordConnection(AudioEngine&, const char16_t* addresses) {
    connections.emplace_back(addresses);
}

// True when the extension is in the list of the given file category; the tests use it to see which
// formats start-up registered.
bool listHolds(std::int32_t category, const char16_t* extension) {
    return hasExtension(fileCategories().at(category), extension);
}

// The sound files are made once for the whole suite, while the engine is started and stopped
// around each test. Tests share one engine and one app state, so SetUp and TearDown reset whatever
// a test may change.
class EngineTest : public ::testing::Test {
protected:
    // The directory lives on the heap behind a static pointer so that it outlasts every test and
    // is removed only in TearDownTestSuite. ALSA is pointed at its null device before any engine
    // starts.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        const test::TempDir& d = *dir_;
        test::makeAudio(d, "song.mp3", "sine=frequency=440:duration=3", "-ac 2 -metadata title=Song -metadata artist=Singer");
        test::makeAudio(d, "song.flac", "sine=frequency=440:duration=2", "-metadata CUESHEET=\"FILE x WAVE\"");
        test::makeAudio(d, "song.ogg", "sine=frequency=440:duration=1", "-c:a libvorbis -metadata GENRE=Jazz");
        test::makeAudio(d, "song.m4a", "sine=frequency=440:duration=1", "-c:a aac -metadata title=Mp4");
        test::makeAudio(d, "long.wav", "sine=frequency=440:duration=4:sample_rate=22050", "-ac 1");
        test::writeXmModule(d / "tune.xm");
        // bad.mp3 holds 3000 copies of a single byte and no audio, so opening and probing it must
        // fail.
        test::writeFile(d / "bad.mp3", std::string(3000, '\x55'));
        // The m3u has CR LF endings, a blank line and a comment line. The pls lists File2 before
        // File1. The play list test still expects exactly "a|b" from both, so only the addresses
        // are taken, ordered by their entry number.
        test::writeFile(d / "radio.m3u", "#EXTM3U\r\nhttp://127.0.0.1:1/a\r\n\r\n# note\r\nhttp://127.0.0.1:1/b\r\n");
        test::writeFile(d / "radio.pls", "[playlist]\nNumberOfEntries=2\nFile2=http://127.0.0.1:1/b\nTitle1=A\n"
                                         "File1=http://127.0.0.1:1/a\nLength1=-1\nVersion=2\n");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Events and the connector are installed before startEngine, so every callback from then on
    // lands in events_ and connections. OSDView is set to 1 so the restart test can check that it
    // is unchanged.
    void SetUp() override {
        resetAppState(appState());
        appState().OSDView = 1;
        setEngineEvents(&events_);
        setStreamConnector(recordConnection);
        connections.clear();
        ASSERT_TRUE(startEngine(audioEngine()));
    }
    // The channel is closed before the engine stops. The program directory override, quietOpen and
    // trackStartMs are set directly by some tests, so they are reset here or they would carry into
    // the next test.
    void TearDown() override {
        closeChannel();
        stopEngine();
        setEngineEvents(nullptr);
        setStreamConnector(nullptr);
        setProgramDirectoryOverride(u"");
        audioEngine().quietOpen = false;
        audioEngine().trackStartMs = 0;
    }
    static std::u16string path(const std::string& name) { return utf8ToUtf16((*dir_ / name).string()); }
    // Returns the channel's volume attribute from 0 to 1. It stays -1 when the attribute cannot be
    // read.
    static float volume() {
        float value = -1.0f;
        BASS_ChannelGetAttribute(audioEngine().channel, BASS_ATTRIB_VOL, &value);
        return value;
    }

    RecordedEvents events_;
    test::MessageBoxRecorder boxes_;
    static test::TempDir* dir_;
};

test::TempDir* EngineTest::dir_ = nullptr;

// The built-in group comes first and the module group second. FLAC, ape and opus appear only
// through plug-ins, and none of the loads may show a message box.
TEST_F(EngineTest, StartUpListsBuiltInFormatsAndThePlugIns) {
    AudioEngine& engine = audioEngine();
    EXPECT_TRUE(engine.initialised);
    EXPECT_EQ(engine.sampleBufferChannels, 8);
    ASSERT_GT(engine.formatList.count, 2);
    EXPECT_STREQ(engine.formatList.at(0)->groupName, "BASS Audio Engine");
    EXPECT_EQ(engine.formatList.at(1)->extensionFilter.view(), u"*.mo3;*.it;*.xm;*.s3m;*.mtm;*.mod;*.umx");
    bool flacRow = false;
    for (FormatEntry* row : engine.formatList) flacRow = flacRow || std::strcmp(row->groupName, "FLAC") == 0;
    EXPECT_TRUE(flacRow);
    EXPECT_TRUE(listHolds(CategoryLossless, u"wav"));
    EXPECT_TRUE(listHolds(CategoryLossless, u"FLAC"));
    EXPECT_TRUE(listHolds(CategoryLossless, u"ape"));
    EXPECT_TRUE(listHolds(CategoryLossy, u"mp3"));
    EXPECT_TRUE(listHolds(CategoryLossy, u"opus"));
    EXPECT_TRUE(listHolds(CategoryModules, u"xm"));
    EXPECT_TRUE(boxes_.boxes().empty());
    TextBuffer load;
    cpuLoadText(load, 1);
    EXPECT_EQ(load.view().back(), u'%');
}

// The suite directory holds no plug-ins, so after the restart only the two built-in rows remain
// and FLAC cannot open. The failure shows one box with the path as its caption. With quietOpen
// set, a second failure adds no box.
TEST_F(EngineTest, WithoutPlugInsFlacIsNeitherListedNorPlayable) {
    setProgramDirectoryOverride(dir_->path().u16string());
    restartEngine(audioEngine(), DeviceInUse);
    EXPECT_EQ(audioEngine().formatList.count, 2);
    EXPECT_FALSE(listHolds(CategoryLossless, u"flac"));
    EXPECT_FALSE(openTrack(path("song.flac").c_str(), true, false));
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, u"Can't play file");
    EXPECT_EQ(boxes_.boxes()[0].caption, path("song.flac"));
    EXPECT_EQ(playbackStatus(), 2);
    audioEngine().quietOpen = true;
    EXPECT_FALSE(openTrack(path("bad.mp3").c_str(), true, false));
    EXPECT_EQ(boxes_.boxes().size(), 1u);
}

// playbackStatus as these tests read it: 0 playing, 1 loaded or paused, 2 stopped or ended.
TEST_F(EngineTest, OpenedTrackWaitsThenPlaysSeeksAndReportsPositions) {
    ASSERT_TRUE(openTrack(path("song.mp3").c_str(), true, false));
    EXPECT_EQ(playbackStatus(), 1);  // opened, never started
    EXPECT_NEAR(events_.seekBarLength, 3000, 60);
    EXPECT_TRUE(events_.saw("refreshTrackInfo"));
    EXPECT_TRUE(events_.saw("startWaveformScan"));
    EXPECT_TRUE(events_.saw("showOsd"));
    EXPECT_TRUE(events_.saw("select " + utf16ToUtf8(path("song.mp3"))));
    startPlayback();
    EXPECT_EQ(playbackStatus(), 0);
    // The clock starts before seekTo, so the upper bound grows with any delay before the position
    // is read. For example, a read 50 ms after the seek accepts up to 2080.
    const auto seekedAt = std::chrono::steady_clock::now();
    seekTo(2000);
    // From the seek on, the position runs with the clock (a busy machine may
    // take a while to ask).
    const std::int32_t afterSeek = positionMs();
    const auto sinceSeek = [&] {
        return static_cast<std::int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - seekedAt).count());
    };
    EXPECT_GE(afterSeek, 2000 - 30);
    EXPECT_LE(afterSeek, 2000 + 30 + sinceSeek());
    std::this_thread::sleep_for(300ms);
    // After the seek to 2000 and a 300 ms wait, the position is about 2300, give or take 150 ms
    // for scheduling.
    EXPECT_NEAR(positionMs(), 2300, 150);
    // The player's 0 to 65535 scale maps onto the channel's 0 to 1, so 32768 gives about 0.5. The
    // raw value is what gets stored in PlayerVolume.
    setVolume(32768);
    EXPECT_NEAR(volume(), 0.5f, 0.001f);
    EXPECT_EQ(appState().PlayerVolume, 32768u);
    // About 2300 plus 1000 ms passes the 3 s length, so the track has ended. Closing the channel
    // keeps status 2 and resets the position to 0.
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(playbackStatus(), 2);  // ran to its end
    closeChannel();
    EXPECT_EQ(playbackStatus(), 2);
    EXPECT_EQ(positionMs(), 0);
}

// The first resume comes while the fade is still running and must leave full volume. The second
// pause waits 500 ms for the fade to finish, so the channel is truly paused and its position stays
// frozen.
TEST_F(EngineTest, SmoothPauseAndQuickResumeKeepPlayingAtFullVolume) {
    appState().isSmoothPause = true;
    ASSERT_TRUE(openTrack(path("long.wav").c_str(), false, true));
    startPlayback();
    std::this_thread::sleep_for(100ms);
    smoothPause();
    EXPECT_EQ(playbackStatus(), 1);  // the fade runs, the player counts as paused
    std::this_thread::sleep_for(150ms);
    startPlayback();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(BASS_ChannelIsActive(audioEngine().channel), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(playbackStatus(), 0);
    EXPECT_FLOAT_EQ(volume(), 1.0f);

    smoothPause();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(BASS_ChannelIsActive(audioEngine().channel), BASS_ACTIVE_PAUSED);
    int pausedAt = positionMs();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(positionMs(), pausedAt);
    startPlayback();  // slides up from silence
    EXPECT_LT(volume(), 0.5f);
    std::this_thread::sleep_for(400ms);
    EXPECT_FLOAT_EQ(volume(), 1.0f);
}

// Each loop mode reopens the file, because the channel is closed at the end of each round.
TEST_F(EngineTest, CueTrackStopsAtItsEndOrLoopsToItsStart) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "no loop");
        appState().isLoop = loop;
        ASSERT_TRUE(openTrack(path("long.wav").c_str(), false, true));
        setLoop(loop);
        // Set after opening and before the seek. Positions then count from 500 ms into the file,
        // which is why seekTo(0) reads back about 0.
        audioEngine().trackStartMs = 500;
        seekTo(0);
        EXPECT_NEAR(positionMs(), 0, 20);
        setTrackEnd(700);
        startPlayback();
        // 1100 ms passes the 700 ms track end. Without a loop the track stops near 700. With a
        // loop it wraps, so the position stays within [0, 700).
        std::this_thread::sleep_for(1100ms);
        if (loop) {
            EXPECT_EQ(playbackStatus(), 0);
            EXPECT_LT(positionMs(), 700);
            EXPECT_GE(positionMs(), 0);
        } else {
            EXPECT_EQ(playbackStatus(), 2);  // the file goes on to 4 s, the track does not
            EXPECT_NEAR(positionMs(), 700, 150);
        }
        closeChannel();
    }
}

// A restart while paused stays on device 1 and stays paused. The channel comes back stopped but
// within 30 ms of its old position, with the restart flag cleared. A restart while playing onto
// device 0 keeps the status at 0.
TEST_F(EngineTest, RestartWhilePausedKeepsTheTrackLoadedAtItsPosition) {
    appState().isSmoothPause = false;
    setNowPlayingPath(path("long.wav").c_str());
    ASSERT_TRUE(playNowPlaying(true));
    startPlayback();
    seekTo(1500);
    pausePlayback();
    EXPECT_EQ(playbackStatus(), 1);
    int before = positionMs();
    restartEngine(audioEngine(), DeviceInUse);
    EXPECT_EQ(BASS_GetDevice(), 1u);
    EXPECT_EQ(playbackStatus(), 1);
    EXPECT_EQ(BASS_ChannelIsActive(audioEngine().channel), BASS_ACTIVE_STOPPED);
    EXPECT_NEAR(positionMs(), before, 30);
    EXPECT_FALSE(audioEngine().restartInProgress);
    EXPECT_EQ(appState().OSDView, 1u);

    startPlayback();
    restartEngine(audioEngine(), 0);  // onto "No sound", still playing
    EXPECT_EQ(BASS_GetDevice(), 0u);
    EXPECT_EQ(playbackStatus(), 0);
}

// Probes fill TrackInfo or return a length, and -1 marks a failure. Even for bad, missing or
// network paths they show no box and call no connector.
TEST_F(EngineTest, ProbesReadTagsAndLengthsWithoutPlaying) {
    TrackInfo mp3;
    ASSERT_TRUE(probeTags(path("song.mp3").c_str(), mp3));
    EXPECT_EQ(mp3.title.view(), u"Song");
    EXPECT_EQ(mp3.artist.view(), u"Singer");
    EXPECT_NEAR(mp3.length, 3000, 60);
    EXPECT_EQ(mp3.sourcePath.view(), path("song.mp3"));

    TrackInfo flac;
    ASSERT_TRUE(probeTags(path("song.flac").c_str(), flac));
    ASSERT_NE(flac.sheetText, nullptr);
    EXPECT_STREQ(flac.sheetText, "FILE x WAVE");
    TrackInfo ogg;
    ASSERT_TRUE(probeTags(path("song.ogg").c_str(), ogg));
    EXPECT_EQ(ogg.genre.view(), u"Jazz");
    TrackInfo m4a;
    ASSERT_TRUE(probeTags(path("song.m4a").c_str(), m4a));
    EXPECT_EQ(m4a.title.view(), u"Mp4");

    EXPECT_NEAR(probeLengthMs(path("tune.xm").c_str()), 7680, 100);
    EXPECT_NEAR(probeLengthMs(path("song.flac").c_str()), 2000, 30);
    EXPECT_EQ(probeLengthMs(path("bad.mp3").c_str()), -1);
    EXPECT_EQ(probeLengthMs(path("missing.mp3").c_str()), -1);
    EXPECT_EQ(probeLengthMs(u"http://127.0.0.1:1/stream"), -1);
    EXPECT_TRUE(connections.empty());  // a probe never connects
    EXPECT_TRUE(boxes_.boxes().empty());
}

// Both play list forms give one connector call with the addresses joined by '|'. That joined text
// also becomes the now-playing path. The channel holds the placeholder, and the transport stays
// Loaded until the connection ends.
TEST_F(EngineTest, PlayListFileOfAddressesGoesToTheStreamConnector) {
    for (const char* name : {"radio.m3u", "radio.pls"}) {
        SCOPED_TRACE(name);
        connections.clear();
        setNowPlayingPath(path(name).c_str());
        EXPECT_TRUE(playNowPlaying(true));
        ASSERT_EQ(connections.size(), 1u);
        EXPECT_EQ(connections[0], u"http://127.0.0.1:1/a|http://127.0.0.1:1/b");
        EXPECT_EQ(std::u16string(nowPlayingPath()), connections[0]);
        EXPECT_EQ(audioEngine().channel.load(), ConnectingPlaceholder);
        EXPECT_EQ(audioEngine().connectionState.load(), ConnectionState::Requesting);
        EXPECT_EQ(playbackStatus(), 1);
        EXPECT_EQ(positionMs(), 0);
        startPlayback();  // does nothing while connecting
        EXPECT_EQ(audioEngine().transportState.load(), TransportState::Loaded);
        EXPECT_TRUE(events_.saw("select " + utf16ToUtf8(path(name))));
        closeChannel();
        EXPECT_EQ(audioEngine().connectionState.load(), ConnectionState::Idle);
    }
}

// The second argument sets the decimals, clamped to the range 0 to 3. Below 10 % one more decimal
// is shown within that cap: 5.123 with 1 gives "5.12", but with 3 it stays "5.123". A negative
// count gives "12%", and 9 gives "0.000%".
TEST(CpuLoadText, DecimalsGrowBelowTenPercent) {
    EXPECT_EQ(formatCpuLoad(12.345, 3), u"12.345%");
    EXPECT_EQ(formatCpuLoad(5.123, 3), u"5.123%");
    EXPECT_EQ(formatCpuLoad(12.345, 1), u"12.3%");
    EXPECT_EQ(formatCpuLoad(5.123, 1), u"5.12%");
    EXPECT_EQ(formatCpuLoad(12.345, -5), u"12%");
    EXPECT_EQ(formatCpuLoad(0.0, 9), u"0.000%");
}

}  // namespace
