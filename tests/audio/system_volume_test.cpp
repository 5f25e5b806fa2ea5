// The system volume on a real mixer: a private sound server whose "Master"
// is read back with amixer. Volume, balance, mute, a missing wave line, and
// a change made by another program.
#include "audio/system_volume.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/app_state.h"
#include "platform/system_mixer.h"
#include "tests/support/pulse_server.h"

namespace {

class SystemVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<test::PulseServer>(dir_);
        ASSERT_TRUE(server_->running()) << test::readFile(dir_ / "pulse.log");
        server_->useInThisProcess();
        resetAppState(appState());
        setMaster(40000, 40000);
        refreshSystemVolume();
    }
    void TearDown() override {
        systemMixerClose();
        systemVolume() = SystemVolume{};
    }

    // Both channels in the player's units, through amixer.
    void setMaster(long left, long right) {
        ASSERT_TRUE(server_->amixer("set Master " + std::to_string(toRaw(left)) + "," +
                                    std::to_string(toRaw(right))));
    }
    static long toRaw(long volume) { return (volume * 65536 + 32767) / 65535; }
    // Whether the master volume reads as `volume` within the time, the
    // mixer's events handled meanwhile.
    static bool readsSoon(std::int32_t volume, int timeoutMs) {
        for (int waited = 0;; waited += 10) {
            systemMixerHandleEvents();
            if (getSystemVolume(false) == volume) return true;
            if (waited >= timeoutMs) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::pair<long, long> master() const {
        long left = -1, right = -1;
        bool on = false;
        EXPECT_TRUE(server_->master(left, right, on));
        return {test::pulseToVolume(left), test::pulseToVolume(right)};
    }
    bool masterOn() const {
        long left = 0, right = 0;
        bool on = false;
        EXPECT_TRUE(server_->master(left, right, on));
        return on;
    }

    test::TempDir dir_;
    std::unique_ptr<test::PulseServer> server_;
};

TEST(BalanceOf, SixteenthsOfTheLouderSide) {
    struct Case {
        std::uint32_t left, right;
        std::int32_t balance;
    } cases[] = {
        {40000, 40000, 0}, {40000, 35000, 2}, {35000, 40000, -2}, {40000, 0, 16},
        {0, 40000, -16},   {0, 0, 0},         {65535, 65534, 0},  {65535, 61440, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(balanceOf(c.left, c.right), c.balance) << c.left << "," << c.right;
}

TEST_F(SystemVolumeTest, MasterLineFoundAndItsVolumeReadAndWritten) {
    const SystemVolume& volume = systemVolume();
    EXPECT_EQ(volume.masterChannels, 2u);
    EXPECT_GE(volume.masterVolumeControl, 0);
    EXPECT_GE(volume.masterMuteControl, 0);
    EXPECT_EQ(getSystemVolume(false), 40000);

    for (std::uint32_t value : {0u, 1u, 12345u, 65535u}) {
        setSystemVolume(false, value);
        EXPECT_EQ(master(), std::make_pair(long(value), long(value)));
        EXPECT_EQ(getSystemVolume(false), static_cast<std::int32_t>(value));
    }
}

TEST_F(SystemVolumeTest, BalanceShiftsAndMasterVolumeKeepsIt) {
    shiftBalance(true);
    shiftBalance(true);
    EXPECT_EQ(systemVolume().balance, 2);
    EXPECT_EQ(master(), std::make_pair(40000L, 35000L));

    // Setting the volume keeps the quieter side's share.
    setSystemVolume(false, 20000);
    EXPECT_EQ(master(), std::make_pair(20000L, 17500L));

    // With auto-centre on the volume goes to both sides alike.
    appState().isVolumeAutoCenter = true;
    setSystemVolume(false, 30000);
    EXPECT_EQ(master(), std::make_pair(30000L, 30000L));
    appState().isVolumeAutoCenter = false;

    // All the way left: the right side is silent and stays there.
    for (int i = 0; i < 20; ++i) shiftBalance(true);
    EXPECT_EQ(systemVolume().balance, 16);
    EXPECT_EQ(master(), std::make_pair(30000L, 0L));
    // And to the right, past the centre.
    for (int i = 0; i < 18; ++i) shiftBalance(false);
    EXPECT_EQ(systemVolume().balance, -2);
    EXPECT_EQ(master(), std::make_pair(26250L, 30000L));
}

TEST_F(SystemVolumeTest, MuteTogglesTheMasterSwitch) {
    EXPECT_FALSE(isSystemMuted(false));
    toggleSystemMute(false);
    EXPECT_FALSE(masterOn());
    EXPECT_TRUE(isSystemMuted(false));
    toggleSystemMute(false);
    EXPECT_TRUE(masterOn());
    EXPECT_FALSE(isSystemMuted(false));
}

TEST_F(SystemVolumeTest, MissingWaveLineReadsMinusOneAndChangesNothing) {
    // The sound server's mixer has no "PCM".
    EXPECT_EQ(systemVolume().waveVolumeControl, -1);
    EXPECT_EQ(getSystemVolume(true), -1);
    setSystemVolume(true, 1000);
    toggleSystemMute(true);
    EXPECT_FALSE(isSystemMuted(true));
    EXPECT_EQ(master(), std::make_pair(40000L, 40000L));
    EXPECT_TRUE(masterOn());
}

TEST_F(SystemVolumeTest, ChangeByAnotherProgramIsSeen) {
    int calls = 0;
    setSystemMixerWatcher([&] { ++calls; });
    setMaster(30000, 30000);
    EXPECT_TRUE(readsSoon(30000, 2000));
    setSystemMixerWatcher({});
}

TEST_F(SystemVolumeTest, AServerThatRestartsIsReachedAgain) {
    ASSERT_EQ(getSystemVolume(false), 40000);
    server_->kill();
    // Looked at while the server is away (a device change, a watcher).
    refreshSystemVolume();
    ASSERT_EQ(getSystemVolume(false), -1);
    server_ = std::make_unique<test::PulseServer>(dir_);
    ASSERT_TRUE(server_->running()) << test::readFile(dir_ / "pulse.log");
    setMaster(20000, 20000);
    // No mute toggle, no settings page: the next reads find the new server.
    ASSERT_TRUE(readsSoon(20000, 4000));
    setSystemVolume(false, 30000);
    EXPECT_EQ(master(), std::make_pair(30000L, 30000L));
}

TEST_F(SystemVolumeTest, ServerGoneLeavesEveryOperationHarmless) {
    server_->kill();
    refreshSystemVolume();
    EXPECT_EQ(systemVolume().masterVolumeControl, -1);
    EXPECT_EQ(getSystemVolume(false), -1);
    setSystemVolume(false, 1000);
    shiftBalance(true);
    toggleSystemMute(false);
    EXPECT_FALSE(isSystemMuted(false));
}

}  // namespace
