// The output device in use goes away while a track plays (its sound server
// is killed): the engine notices, moves to a device that works, keeps the
// track playing at its position and says so. Switching devices by hand
// keeps playing too.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/engine.h"
#include "audio/engine_events.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "platform/code_page.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/pulse_server.h"

namespace {

using namespace std::chrono_literals;

class OutputLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<test::PulseServer>(dir);
        ASSERT_TRUE(server->running()) << test::readFile(dir / "pulse.log");
        server->useInThisProcess();
        song = test::makeAudio(dir, "song.wav", "sine=frequency=440:duration=20", "-ac 2");
        resetAppState(appState());
        setEngineEvents(&events);
        ASSERT_TRUE(startEngine(audioEngine()));
        ASSERT_EQ(BASS_GetDevice(), 1u);
        setNowPlayingPath(pathToUtf16(song.string()).c_str());
        ASSERT_TRUE(playNowPlaying(true));
        startPlayback();
        // The sound server holds a deep buffer: what is heard starts late.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (positionMs() < 500 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_GE(positionMs(), 500);
        ASSERT_TRUE(BASS_IsStarted());
    }
    void TearDown() override {
        closeChannel();
        stopEngine();
        audioEngine().initialised = false;
        setEngineEvents(nullptr);
    }

    test::TempDir dir;
    std::unique_ptr<test::PulseServer> server;
    std::filesystem::path song;
    EngineEvents events;
};

TEST_F(OutputLossTest, LostDeviceFallsBackToNoSoundAndPlaysOn) {
    test::MessageBoxRecorder boxes;
    const int before = positionMs();
    server->kill();

    bool recovered = false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!recovered && std::chrono::steady_clock::now() < deadline) {
        recovered = recoverLostOutput(audioEngine());
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(recovered);
    EXPECT_EQ(BASS_GetDevice(), 0u);  // the default led to the same server
    EXPECT_TRUE(BASS_IsStarted());
    EXPECT_EQ(playbackStatus(), 0);
    EXPECT_GE(positionMs(), before);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              u"The output device is no longer available.\nSound goes to \"No sound\" now.");

    // Once is enough: the output now works.
    EXPECT_FALSE(recoverLostOutput(audioEngine()));
    const int later = positionMs();
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(positionMs(), later);
}

TEST_F(OutputLossTest, SwitchingDevicesKeepsPlayingAtThePosition) {
    test::MessageBoxRecorder boxes;
    for (int device : {0, 1}) {
        const int before = positionMs();
        restartEngine(audioEngine(), device);
        EXPECT_EQ(BASS_GetDevice(), static_cast<DWORD>(device));
        EXPECT_EQ(playbackStatus(), 0);
        EXPECT_NEAR(positionMs(), before, 150);
        EXPECT_FALSE(recoverLostOutput(audioEngine()));
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
