// Playing channels on the "No sound" device and on ALSA's null device:
// real-time positions, transport states, syncs, slides, looping, devices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/audio/bass.h"
#include "platform/audio/mixer.h"
#include "platform/audio/output.h"
#include "tests/support/audio_fixtures.h"

namespace {

using namespace std::chrono_literals;

// Fixture: SetUpTestSuite calls test::useNullAlsa on a suite-wide folder and renders a 1.5 s mono
// tone at 22050 Hz. TearDown calls BASS_Free after every test, so each test starts with no device
// initialised.
class PlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        test::makeAudio(*dir_, "tone.wav", "sine=frequency=440:duration=1.5:sample_rate=22050", "-ac 1");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void TearDown() override { BASS_Free(); }

    // Without BASS_STREAM_DECODE the stream plays, so it needs BASS_Init first.
    static DWORD openTone(DWORD flags = 0) {
        return BASS_StreamCreateFile(false, (*dir_ / "tone.wav").c_str(), 0, 0, flags);
    }
    static double seconds(DWORD channel) {
        return BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetPosition(channel, BASS_POS_BYTE));
    }
    template <typename Condition>
    static bool waitFor(Condition condition, std::chrono::milliseconds limit = 5000ms) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    static test::TempDir* dir_;
};

test::TempDir* PlaybackTest::dir_ = nullptr;

// Written from sync callbacks on the library's thread and read from the test thread, hence
// atomics.
struct SyncLog {
    std::atomic<int> calls{0};
    std::atomic<DWORD> data{0};
    std::atomic<double> atSeconds{-1.0};
};

// data and the position are stored before calls is incremented, so a waiter that sees the new
// count also sees them.
void recordSync(HSYNC, DWORD channel, DWORD data, void* user) {
    auto* log = static_cast<SyncLog*>(user);
    log->data = data;
    log->atSeconds = BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetPosition(channel, BASS_POS_BYTE));
    ++log->calls;
}

void stopAtSync(HSYNC, DWORD channel, DWORD, void* user) {
    BASS_ChannelStop(channel);
    ++static_cast<SyncLog*>(user)->calls;
}

TEST_F(PlaybackTest, NoSoundDevicePlaysInRealTimeAndEndsWithSyncs) {
    // Device 0 is "No sound". A second Init on it fails with BASS_ERROR_ALREADY.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr));
    EXPECT_EQ(BASS_GetDevice(), 0u);
    EXPECT_FALSE(BASS_Init(0, 44100, 0, 0, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    DWORD channel = openTone();
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_STOPPED);
    SyncLog atPosition;
    SyncLog atEnd;
    // A MIXTIME position sync fires as mixing reaches 0.5 s. The END sync fires when the stream
    // runs out.
    BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, BASS_ChannelSeconds2Bytes(channel, 0.5), recordSync,
                        &atPosition);
    BASS_ChannelSetSync(channel, BASS_SYNC_END, 0, recordSync, &atEnd);

    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(BASS_ChannelPlay(channel, false));
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
    std::this_thread::sleep_for(400ms);
    EXPECT_NEAR(seconds(channel), 0.4, 0.12);  // the clock, not the decoder, sets the pace
    ASSERT_TRUE(waitFor([&] { return BASS_ChannelIsActive(channel) == BASS_ACTIVE_STOPPED; }));
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The 1.5 s tone stops about 1.5 s after play, which shows it was paced in real time rather
    // than decoded at full speed.
    EXPECT_NEAR(elapsed, 1.5, 0.25);
    EXPECT_EQ(atPosition.calls, 1);
    EXPECT_NEAR(atPosition.atSeconds, 0.5, 0.12);
    ASSERT_TRUE(waitFor([&] { return atEnd.calls == 1; }));
    EXPECT_GE(BASS_GetCPU(), 0.0f);
    BASS_INFO info{};
    ASSERT_TRUE(BASS_GetInfo(&info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_TRUE(info.flags & DSCAPS_EMULDRIVER);
}

TEST_F(PlaybackTest, PauseHoldsThePositionAndStopAtAMixtimeSyncEndsThere) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr));
    DWORD channel = openTone();
    SyncLog stopped;
    BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, BASS_ChannelSeconds2Bytes(channel, 1.0), stopAtSync,
                        &stopped);
    BASS_ChannelPlay(channel, false);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(BASS_ChannelPause(channel));
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PAUSED);
    double held = seconds(channel);
    std::this_thread::sleep_for(200ms);
    // While paused the position must not move at all, hence exact equality.
    EXPECT_EQ(seconds(channel), held);
    EXPECT_FALSE(BASS_ChannelPause(channel));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    // Nothing plays: the output rests, and its load reads 0.
    EXPECT_TRUE(waitFor([] { return BASS_GetCPU() == 0.0f; }));

    // After the rest the clock counts afresh: no burst to catch up.
    ASSERT_TRUE(BASS_ChannelPlay(channel, false));
    std::this_thread::sleep_for(300ms);
    EXPECT_NEAR(seconds(channel) - held, 0.3, 0.12);
    ASSERT_TRUE(waitFor([&] { return stopped.calls == 1; }));
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_STOPPED);
    // The sync at 1.0 s stops the channel, so the final position lies in (0.8, 1.0].
    EXPECT_LE(seconds(channel), 1.0);
    EXPECT_GT(seconds(channel), 0.8);
}

TEST_F(PlaybackTest, VolumeSlidesEndWithTheirSyncAndLoopingGoesOn) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr));
    DWORD channel = openTone(BASS_SAMPLE_LOOP);
    SyncLog slideDone;
    BASS_ChannelSetSync(channel, BASS_SYNC_SLIDE | BASS_SYNC_ONETIME, 0, recordSync, &slideDone);
    BASS_ChannelPlay(channel, false);
    // Slides the volume to 0 over 320 ms, so at 160 ms it should read about 0.5.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(channel, BASS_ATTRIB_VOL, 0.0f, 320));
    EXPECT_TRUE(BASS_ChannelIsSliding(channel, BASS_ATTRIB_VOL));
    std::this_thread::sleep_for(160ms);
    float halfway = -1.0f;
    BASS_ChannelGetAttribute(channel, BASS_ATTRIB_VOL, &halfway);
    EXPECT_NEAR(halfway, 0.5f, 0.2f);
    ASSERT_TRUE(waitFor([&] { return slideDone.calls == 1; }, 2000ms));
    // A slide sync passes the attribute that finished sliding as its data.
    EXPECT_EQ(slideDone.data, BASS_ATTRIB_VOL);
    float volume = -1.0f;
    BASS_ChannelGetAttribute(channel, BASS_ATTRIB_VOL, &volume);
    EXPECT_EQ(volume, 0.0f);

    // The loop flag keeps a 1.5 s file playing past its end.
    std::this_thread::sleep_for(1600ms);
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
    // Over 1.5 s after play the position is below 1.0, so it wrapped.
    EXPECT_LT(seconds(channel), 1.0);
    // Clearing every flag clears BASS_SAMPLE_LOOP, so the channel plays to its end and stops.
    BASS_ChannelFlags(channel, 0, 0xFFFFFFFFu);
    ASSERT_TRUE(waitFor([&] { return BASS_ChannelIsActive(channel) == BASS_ACTIVE_STOPPED; }, 3000ms));
}

void pauseAtSync(HSYNC, DWORD channel, DWORD, void* user) {
    BASS_ChannelPause(channel);
    ++static_cast<SyncLog*>(user)->calls;
}

TEST_F(PlaybackTest, AFadeBeforeAPauseEndsInThePauseWhateverHappensDuringIt) {
    // The fade-out of a smooth pause: a one-time mixtime slide sync pauses.
    // Neither a volume change during the fade nor polling its state may lose it.
    enum class During { VolumeChange, PollingUntilDone };
    for (During during : {During::VolumeChange, During::PollingUntilDone}) {
        SCOPED_TRACE(static_cast<int>(during));
        // Each pass initialises and frees its own device, because TearDown runs only once after
        // both passes.
        ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr));
        DWORD channel = openTone(BASS_SAMPLE_LOOP);
        BASS_ChannelPlay(channel, false);
        SyncLog paused;
        ASSERT_TRUE(BASS_ChannelSlideAttribute(channel, BASS_ATTRIB_VOL, 0.0f, 320));
        BASS_ChannelSetSync(channel, BASS_SYNC_SLIDE | BASS_SYNC_MIXTIME | BASS_SYNC_ONETIME, 0, pauseAtSync, &paused);
        if (during == During::VolumeChange) {
            std::this_thread::sleep_for(100ms);
            // A direct set of the volume while the slide is running; the wait below expects the
            // one-time sync to pause the channel all the same.
            ASSERT_TRUE(BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, 0.5f));
        } else {
            ASSERT_TRUE(waitFor([&] { return !BASS_ChannelIsSliding(channel, BASS_ATTRIB_VOL); }, 2000ms));
        }
        ASSERT_TRUE(waitFor([&] { return paused.calls == 1; }, 2000ms));
        EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PAUSED);
        BASS_Free();
    }
}

// A sound card whose clock runs `speed` times the machine's: write() blocks
// while its buffer is full, and it counts the times it found the buffer empty.
class FastClockOutput final : public audio::Output {
public:
    explicit FastClockOutput(double speed, std::atomic<int>& underruns) : speed_(speed), underruns_(underruns) {}

    std::uint32_t rate() const override { return 44100; }
    std::uint32_t channels() const override { return 2; }
    std::uint32_t blockFrames() const override { return 441; }
    std::uint32_t bufferFrames() const override { return 22050; }  // half a second: ample for a busy machine
    bool isClocked() const override { return true; }
    bool write(const std::int16_t*, std::uint32_t frames) override {
        // The first write starts the card's clock.
        if (written_ == 0) start_ = std::chrono::steady_clock::now();
        // An underrun is counted when the card has already played everything written before this
        // write.
        if (written_ > 0 && played() >= written_) ++underruns_;
        while (written_ + frames - std::min(played(), written_) > bufferFrames()) std::this_thread::sleep_for(1ms);
        written_ += frames;
        return true;
    }
    std::int64_t delayFrames() override {
        std::int64_t waiting = written_ - played();
        // Returns -1 when nothing is waiting.
        return waiting > 0 ? waiting : -1;
    }

private:
    std::int64_t played() const {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // Frames played so far: elapsed seconds × 44100 × speed. For example, 1 s at speed 1.5
        // gives 66150.
        return static_cast<std::int64_t>(seconds * 44100 * speed_);
    }
    double speed_;
    std::atomic<int>& underruns_;
    std::chrono::steady_clock::time_point start_;
    std::int64_t written_ = 0;
};

TEST_F(PlaybackTest, ACardWhoseClockRunsFastIsKeptFed) {
    // Half again as fast as the machine's clock (a 1 % fast card shows the
    // same after minutes): paced by the machine's clock, the mixer would fall
    // a whole buffer behind within about a second.
    std::atomic<int> underruns{0};
    {
        // The mixer owns the output. Leaving the scope destroys both before underruns is read.
        audio::Mixer mixer(std::make_unique<FastClockOutput>(1.5, underruns));
        std::this_thread::sleep_for(3s);
    }
    EXPECT_EQ(underruns, 0);
}

TEST_F(PlaybackTest, WithoutASoundCardNoDeviceIsListedAndAlsaStaysQuiet) {
    if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound cards";
    // The system's own ALSA configuration, whose default is the first card;
    // in a fresh process, and nothing may reach the terminal.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("ALSA_CONFIG_PATH");
            BASS_DEVICEINFO info{};
            bool failed = !BASS_Init(-1, 192000, 0, 0, nullptr) && BASS_ErrorGetCode() == BASS_ERROR_DEVICE;
            bool noDevice = !BASS_GetDeviceInfo(1, &info) && BASS_ErrorGetCode() == BASS_ERROR_DEVICE;
            bool noSound = BASS_GetDeviceInfo(0, &info) && BASS_Init(0, 44100, 0, 0, nullptr) && BASS_Free();
            std::_Exit(failed && noDevice && noSound ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// The heard position moves with the clock between the mixer's blocks (about
// 50 ms each), never backwards: a display that wakes when its next pixel is
// due finds it there.
TEST_F(PlaybackTest, TheHeardPositionMovesOnBetweenBlocksAndNeverBack) {
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, nullptr)) << BASS_ErrorGetCode();
    DWORD channel = openTone();
    ASSERT_TRUE(BASS_ChannelPlay(channel, false));
    std::this_thread::sleep_for(150ms);
    int closePairs = 0;
    int closePairsMoved = 0;
    QWORD last = BASS_ChannelGetPosition(channel, BASS_POS_BYTE);
    auto lastAt = std::chrono::steady_clock::now();
    for (int i = 0; i < 80 && BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING; ++i) {
        std::this_thread::sleep_for(8ms);
        const QWORD now = BASS_ChannelGetPosition(channel, BASS_POS_BYTE);
        const auto at = std::chrono::steady_clock::now();
        if (BASS_ChannelIsActive(channel) != BASS_ACTIVE_PLAYING) break;
        ASSERT_GE(now, last) << "sample " << i;
        // Readings less than 20 ms apart: with block-sized steps most of
        // them would show the same position.
        if (at - lastAt < 20ms) {
            ++closePairs;
            closePairsMoved += now > last ? 1 : 0;
        }
        last = now;
        lastAt = at;
    }
    ASSERT_GE(closePairs, 10) << "the machine was too busy to tell";
    // At least nine in ten close pairs must show the position advanced.
    EXPECT_GE(closePairsMoved * 10, closePairs * 9) << closePairsMoved << " of " << closePairs;
}

TEST(OutputDeviceList, OffersWhatAPersonPicksNotTheHelperPlugIns) {
    const struct {
        const char* name;
        const char* description;
        bool listed;
    } cases[] = {
        {"pulse", "PulseAudio Sound Server", true},
        {"jack", "JACK Audio Connection Kit", true},
        {"null", "Discard all samples (playback) or generate zero samples (capture)", true},
        {"samplerate", "Rate Converter Plugin Using Samplerate Library", false},
        {"speexrate", "Rate Converter Plugin Using Speex Resampler", false},
        {"upmix", "Plugin for channel upmix (4,6,8)", false},
        {"vdownmix", "Plugin for channel downmix (stereo) with a simple spacialization", false},
        {"sysdefault:CARD=PCH", "HDA Intel PCH, ALC892 Analog,Default Audio Device", true},
        {"hdmi:CARD=NVidia,DEV=0", "HDA NVidia, HDMI 0,HDMI Audio Output", true},
        {"iec958:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Digital,IEC958 (S/PDIF) Digital Audio Output", true},
        {"front:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog,Front output / input", false},
        {"surround51:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog,5.1 Surround output to Front, Center, Rear and Subwoofer speakers", false},
        {"hw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog,Direct hardware device without any conversions", false},
        {"dmix:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog,Direct sample mixing device", false},
    };
    // Plain services, the null device and the sysdefault, hdmi and iec958 entries are offered.
    // Rate converters, mix plug-ins and the front, surround51, hw and dmix entries are not.
    for (const auto& c : cases) EXPECT_EQ(audio::pickableOutput(c.name, c.description), c.listed) << c.name;
}

TEST_F(PlaybackTest, AlsaNullDeviceIsListedAndPlaysPaced) {
    BASS_DEVICEINFO info{};
    // Device 0 is "No sound", and device 1 is the enabled default. The null device appears among
    // the later ones, and the walk stops at the first index that fails.
    ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
    EXPECT_STREQ(info.name, "No sound");
    ASSERT_TRUE(BASS_GetDeviceInfo(1, &info));
    EXPECT_STREQ(info.driver, "default");
    EXPECT_EQ(info.flags & (BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT), BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT);
    bool nullListed = false;
    for (DWORD n = 2; BASS_GetDeviceInfo(n, &info); ++n) nullListed = nullListed || std::string(info.driver) == "null";
    EXPECT_TRUE(nullListed);
    EXPECT_FALSE(BASS_GetDeviceInfo(1000, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);

    // Init with -1 picks the default device, which is number 1 here.
    ASSERT_TRUE(BASS_Init(-1, 192000, 0, 0, nullptr)) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_GetDevice(), 1u);
    ASSERT_TRUE(BASS_GetDeviceInfo(1, &info));
    EXPECT_TRUE(info.flags & BASS_DEVICE_INIT);
    DWORD channel = openTone();
    BASS_ChannelPlay(channel, false);
    std::this_thread::sleep_for(500ms);
    EXPECT_NEAR(seconds(channel), 0.5, 0.15);  // the null plug-in swallows samples; the pacer keeps time
    EXPECT_TRUE(BASS_Free());
    // After BASS_Free the channel's handle is gone, so asking for its state reports
    // BASS_ERROR_HANDLE.
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);  // freeing the device freed its channels
}

}  // namespace
