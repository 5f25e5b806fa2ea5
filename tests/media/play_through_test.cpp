// The built player playing a list through and taking in a cue sheet, driven
// from outside as a user's desktop drives it (the media player interface on
// a private session bus, a second start), on the test display and ALSA's
// null device; what it did is read back from the files it saves.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/player_process.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

const std::string Player = "org.mpris.MediaPlayer2.quelmor /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player ";
// U+2215, which stands for a '/' of a title inside a cue track's file name.
const std::string DivisionSlash = "\xE2\x88\x95";

struct SavedRow {
    std::string path;
    int duration;
    int order;
};

// A statistics entry as Scrobbler.dcp holds it.
struct StatRow {
    std::string artist, title, album, genre, year, length, listened;
};

std::vector<std::string> zeroFields(const std::string& bytes) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t zero; (zero = bytes.find('\0', at)) != std::string::npos; at = zero + 1) {
        std::string field = bytes.substr(at, zero - at);
        if (field.rfind("\r\n", 0) == 0) field.erase(0, 2);
        fields.push_back(field);
    }
    return fields;
}

std::vector<StatRow> statistics(const fs::path& file) {
    const std::vector<std::string> fields = zeroFields(test::readFile(file));
    std::vector<StatRow> rows;
    for (std::size_t i = 2; i + 7 <= fields.size(); i += 7) {
        rows.push_back({fields[i], fields[i + 1], fields[i + 2], fields[i + 3], fields[i + 4], fields[i + 5],
                        fields[i + 6]});
    }
    return rows;
}

std::vector<std::string> savedPaths(const fs::path& file) {
    const std::vector<std::string> fields = zeroFields(test::readFile(file));
    std::vector<std::string> paths;
    for (std::size_t i = 3; i + 3 <= fields.size(); i += 3) paths.push_back(fields[i]);
    return paths;
}

class PlayThroughTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
        ASSERT_EQ(bus_.address().rfind("unix:", 0), 0u) << "dbus-daemon did not start";
        test::useNullAlsa(media_);
        test::makeAudio(media_, "a.wav", "sine=duration=0.6", "-ac 1 -ar 8000");
        test::writeFile(media_ / "broken.wav", std::string(3000, 'x'));
        test::makeAudio(media_, "Album.flac", "sine=duration=2", "-ac 1");
        test::writeFile(media_ / "Album.cue",
                        "PERFORMER \"Band\"\r\nTITLE \"Record\"\r\nFILE \"Album.flac\" WAVE\r\n"
                        "  TRACK 01 AUDIO\r\n    TITLE \"Intro\"\r\n    INDEX 01 00:00:00\r\n"
                        "  TRACK 02 AUDIO\r\n    TITLE \"AC/DC\"\r\n    INDEX 01 00:01:00\r\n");
    }

    std::string at(const std::string& name) const { return (media_ / name).string(); }
    std::string track(const std::string& name) const { return at("Album.cue") + "/" + name; }

    void writePlayList(const std::vector<SavedRow>& rows, int nowPlaying) {
        std::string bytes = "\xEF\xBB\xBF[Quelmor 1.0 PlayList]";
        bytes += std::string(1, '\0') + "\r\n#Elements: " + std::to_string(rows.size()) + '\0' + "\r\n" +
                 "#NowPlaying: " + std::to_string(nowPlaying) + '\0' + "\r\n";
        for (const SavedRow& row : rows) {
            bytes += row.path + '\0' + std::to_string(row.duration) + '\0' + std::to_string(row.order) + '\0' + "\r\n";
        }
        test::writeFile(player_.folder() / "PlayList.dcp", bytes);
    }
    void writeSettings(const std::string& general) {
        test::writeFile(player_.folder() / "Settings.ini",
                        "[General]\r\nisScrobblerEnabled = 1\r\nisShuffle = 0\r\nisLoopPlayList = 0\r\nisLoop = 0\r\n"
                        "OSDView = 2\r\n" + general);
    }

    pid_t startPlayer(const std::vector<std::string>& arguments = {}) {
        const pid_t pid = player_.start(arguments, {}, {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address()});
        EXPECT_NE(test::PlayerProcess::windowOf(pid), 0u);
        EXPECT_TRUE(player_.waitForInstance());
        return pid;
    }
    std::string get(const std::string& property) const {
        return bus_.busctl("get-property " + Player + property);
    }
    // Waits until the property's reading holds `part`; the last reading.
    std::string waitFor(const std::string& property, const std::string& part, int timeoutMs = 20000) const {
        std::string value;
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            value = get(property);
            if (value.find(part) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return value;
    }
    void endPlayer(pid_t pid) {
        ::kill(pid, SIGTERM);
        ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    }

    test::PrivateBus bus_;
    test::TempDir media_;
    test::PlayerProcess player_;
};

// The list plays through: the row that cannot be opened is passed over
// without a box waiting for a click, and each cue track is an entry of the
// statistics of its own (titled as the sheet says, with its own length), not
// time added to the track before it or to the whole file.
TEST_F(PlayThroughTest, PlayingThroughSkipsABrokenRowAndCountsEachCueTrack) {
    writeSettings("isRememberPosInTrack = 0\r\n");
    writePlayList({{at("a.wav"), 600, -1},
                   {at("broken.wav"), 0, -1},
                   {track("01 Intro.flac"), 1000, -1},
                   {track("02 AC" + DivisionSlash + "DC.flac"), 1000, -1}},
                  0);
    const pid_t pid = startPlayer();
    ASSERT_NE(waitFor("CanPlay", "b true"), "");
    bool called = false;
    bus_.busctl("call " + Player + "Play", &called);
    ASSERT_TRUE(called);
    // The last row's track plays, and the list ends after it.
    const std::string metadata = waitFor("Metadata", "02%20AC");
    ASSERT_NE(metadata.find("02%20AC"), std::string::npos) << metadata;
    ASSERT_EQ(waitFor("PlaybackStatus", "Stopped"), "s \"Stopped\"");
    endPlayer(pid);

    const std::vector<StatRow> rows = statistics(player_.folder() / "Scrobbler.dcp");
    for (const char* title : {"Intro", "AC/DC"}) {
        SCOPED_TRACE(title);
        int found = 0;
        for (const StatRow& row : rows) {
            if (row.title != title) continue;
            ++found;
            EXPECT_EQ(row.album, "Record");
            EXPECT_EQ(row.length, "1000");
            EXPECT_NE(row.listened, "0");
        }
        EXPECT_EQ(found, 1);
    }
    for (const StatRow& row : rows) EXPECT_NE(row.length, "2000") << "an entry for the whole file";
}

// A sheet added while a row of its audio file plays: only a row that the same
// add brought would give way to the tracks; the playing row stays, and so
// does the play order.
TEST_F(PlayThroughTest, AddingACueSheetKeepsThePlayingRowOfItsAudioFile) {
    writeSettings("isRememberPosInTrack = 1\r\nlastPlayedFile = " + at("Album.flac") +
                  "\r\nlastPlayedPos = 0\r\nlastPlayedFromPL = 1\r\nNowPlaying = 0\r\nisMergeCue = 1\r\n");
    writePlayList({{at("Album.flac"), 2000, 0}}, 0);
    const pid_t pid = startPlayer();
    // The file browser shows the sheet merged into "Album.flac | cue"; a
    // second start adds what that entry stands for, and returns once the
    // player has taken its request.
    const pid_t second = player_.start({"/add", at("Album.flac")}, {},
                                       {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address()});
    ASSERT_EQ(player_.waitExit(second, 15000), 0);
    endPlayer(pid);
    const std::vector<std::string> paths = savedPaths(player_.folder() / "PlayList.dcp");
    EXPECT_EQ(paths, (std::vector<std::string>{at("Album.flac"), track("01 Intro.flac"),
                                               track("02 AC" + DivisionSlash + "DC.flac")}));
    const std::string saved = test::readFile(player_.folder() / "PlayList.dcp");
    EXPECT_NE(saved.find("#NowPlaying: 0"), std::string::npos);
    EXPECT_NE(saved.find(at("Album.flac") + std::string(1, '\0') + "2000" + '\0' + "0" + '\0'), std::string::npos);
}

}  // namespace
