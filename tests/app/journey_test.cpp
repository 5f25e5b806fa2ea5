// Whole-player journeys: the built player on a private display with a
// window manager, driven with real key presses and clicks the way a person
// meets it in the first hour, on a library of a few hundred tracks. What it
// did is read back from its own files after a clean ending, the clipboard,
// the Trash folder and the window's pixels.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/player_process.h"
#include "tests/support/test_support.h"
#include "tests/support/window_pixels.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, read);
        ::pclose(pipe);
    }
    return text;
}

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Polls condition every 50 ms until it holds or timeoutMs passed (by the
// clock: a condition may itself take a while).
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        sleepMs(50);
    }
}

std::string withoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.push_back(line);
        start = end + 1;
    }
    return result;
}

// Where each named file first occurs in the saved play list, in row order.
std::vector<std::string> namesInOrder(const std::string& playList, const std::vector<std::string>& names) {
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const std::string& name : names) {
        const std::size_t at = playList.find("/" + name);
        if (at != std::string::npos) found.emplace_back(at, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> ordered;
    for (const auto& entry : found) ordered.push_back(entry.second);
    return ordered;
}

// The library a person brings: artist folders in three scripts, each with one
// album of twenty numbered tracks (odd numbers FLAC, even MP3; the number
// after the name, so that only a natural order puts 2 before 10), and a live
// album kept as one FLAC with its cue sheet. Every track is a hard link of one
// of two short tagged files, made once per test program; the journeys read
// names, order and files.
struct Library {
    test::TempDir root;
    fs::path home;
    fs::path music;

    static constexpr int TracksPerAlbum = 20;
    struct Artist {
        const char* name;
        const char* album;
        const char* song;
    };
    static const std::vector<Artist>& artists() {
        static const std::vector<Artist> all = {
            {"Amber Road", "First Light", "Song"},
            {"Blue Harbour", "Tides", "Song"},
            {"Copper Sky", "Open Roads", "Song"},
            {"Delta Nine", "Lowlands", "Song"},
            {"Echo Field", "Northern", "Song"},
            {"Frost Lane", "Winter", "Song"},
            {"Белые Ночи", "Альбом", "Песня"},
            {"Весна", "Капель", "Песня"},
            {"Гроза", "Ливень", "Песня"},
            {"Дюны", "Песок", "Песня"},
            {"Жара", "Полдень", "Песня"},
            {"Зима", "Метель", "Песня"},
            {"山水", "专辑", "歌"},
            {"月光", "夜曲", "歌"},
            {"星河", "银河", "歌"},
            {"春风", "花开", "歌"},
            {"海潮", "潮汐", "歌"},
        };
        return all;
    }
    static std::string trackName(const Artist& artist, int number) {
        return std::string(artist.song) + " " + std::to_string(number) + (number % 2 ? ".flac" : ".mp3");
    }
    fs::path album(const Artist& artist) const { return music / artist.name / artist.album; }

    Library() : home(root.path() / "home"), music(home / "Музыка") {
        const fs::path flac =
            test::makeAudio(root, "source.flac", "sine=frequency=440:duration=30",
                            "-ac 1 -ar 22050 -metadata artist=Journey -metadata title=Tone");
        const fs::path mp3 =
            test::makeAudio(root, "source.mp3", "sine=frequency=660:duration=30",
                            "-ac 1 -ar 22050 -b:a 32k -metadata artist=Journey -metadata title=Tone");
        // Made in a shuffled order, so that no listing comes out sorted by
        // accident of the file system.
        std::vector<std::pair<const Artist*, int>> tracks;
        for (const Artist& artist : artists()) {
            fs::create_directories(album(artist));
            for (int number = 1; number <= TracksPerAlbum; ++number) tracks.emplace_back(&artist, number);
        }
        std::shuffle(tracks.begin(), tracks.end(), std::mt19937(23));
        for (const auto& [artist, number] : tracks)
            fs::create_hard_link(number % 2 ? flac : mp3, album(*artist) / trackName(*artist, number));

        const fs::path live = music / "Live Session";
        fs::create_directories(live);
        fs::create_hard_link(flac, live / "Live Session.flac");
        test::writeFile(
            live / "Live Session.cue",
            "PERFORMER \"Journey\"\r\nTITLE \"Live Session\"\r\nFILE \"Live Session.flac\" WAVE\r\n"
            "  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n    TITLE \"Middle\"\r\n    INDEX 01 00:10:00\r\n"
            "  TRACK 03 AUDIO\r\n    TITLE \"Closing\"\r\n    INDEX 01 00:20:00\r\n");
    }
};

class JourneyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!library_) library_ = new Library();
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
        test::useNullAlsa(alsa_);
        fs::create_directories(config());
        test::writeFile(config() / "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Музыка\"\n");
    }

    const Library& library() const { return *library_; }
    fs::path config() const { return home_.path() / "config"; }
    fs::path data() const { return home_.path() / "data"; }
    fs::path settingsFile() const { return player_.folder() / "Settings.ini"; }
    std::string settings() const { return test::readFile(settingsFile()); }
    std::string playList() const { return test::readFile(player_.folder() / "PlayList.dcp"); }

    // Settings.ini as a person would have left it: a window at a known place,
    // the file browser in folder.
    void writeSettings(const fs::path& folder) const {
        test::writeFile(settingsFile(),
                        "\xEF\xBB\xBF[General]\r\nxPos = 20\r\nyPos = 20\r\nWidth = 620\r\n"
                        "Height = 620\r\nPath = " +
                            folder.string() + "/\r\n");
    }

    // Starts the player as a person does, in a home of its own, and waits until
    // its window shows and its first save is done.
    pid_t startPlayer(const std::vector<std::string>& arguments = {}) {
        const bool hadSettings = fs::exists(settingsFile());
        const fs::file_time_type before =
            hadSettings ? fs::last_write_time(settingsFile()) : fs::file_time_type{};
        const pid_t pid =
            player_.start(arguments, {},
                          {"HOME=" + library().home.string(), "XDG_CONFIG_HOME=" + config().string(),
                           "XDG_DATA_HOME=" + data().string()});
        EXPECT_TRUE(player_.waitForInstance());
        window_ = test::PlayerProcess::windowOf(pid);
        EXPECT_NE(window_, 0u);
        EXPECT_TRUE(waitFor(
            [&] {
                return fs::exists(settingsFile()) &&
                       (!hadSettings || fs::last_write_time(settingsFile()) != before);
            },
            15000));
        geometry_ = test::grabWindow(window_);
        return pid;
    }

    // Ends the player with its designed save.
    void quit(pid_t pid) {
        ::kill(pid, SIGTERM);
        ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    }

    // Real key presses to the player's window.
    bool keys(const std::string& sequence) const {
        return test::runCommand("xdotool windowactivate --sync " + std::to_string(window_) +
                                " key --clearmodifiers --delay 60 " + sequence);
    }
    bool type(const std::string& text) const {
        return test::runCommand("xdotool windowactivate --sync " + std::to_string(window_) +
                                " type --delay 120 " + quoted(text));
    }
    // A left click at a point of the player's window.
    bool click(int x, int y) const {
        return test::runCommand("xdotool windowactivate --sync " + std::to_string(window_) +
                                " mousemove --window " + std::to_string(window_) + " " + std::to_string(x) +
                                " " + std::to_string(y) + " click 1");
    }

    // The window's parts, from its size and the default layout (margins of 7
    // and 4, a 20-pixel volume slider on the right, the graphical seek bar
    // of 45 pixels at the bottom with the track information list above it,
    // and the visualiser right of that list).
    int width() const { return geometry_.width; }
    int height() const { return geometry_.height; }
    // A click into the middle of the left (file browser) or right (play list)
    // panel gives that list the keyboard.
    bool focusFileList() const { return click(width() / 4, height() / 3); }
    bool focusPlayList() const { return click(width() * 3 / 4 - 10, height() / 3); }
    // The track information list, without the visualiser.
    std::vector<std::uint32_t> trackInformation() const {
        const int bottom = height() - 45 - 2 * 7;
        return test::grabWindow(window_).area(8, bottom - 90, width() - 3 * 7 - 20 - 112 - 2, 88);
    }
    // A click at a fraction of the graphical seek bar.
    bool clickSeekBar(double fraction) const {
        const int left = 60;
        const int right = width() - 7 - 2;
        return click(left + static_cast<int>((right - left) * fraction), height() - 7 - 22);
    }

    // The clipboard's text once it equals expected, or the last text seen.
    static std::string clipboardWhen(const std::string& expected) {
        std::string text;
        waitFor(
            [&] {
                return (text = output("timeout 5 xclip -o -selection clipboard 2>/dev/null")) == expected;
            },
            2000);
        return text;
    }
    // Ctrl+C in the focused list, read back.
    std::string copyRows(const std::string& expected) const {
        if (!keys("ctrl+c")) return "(no key press)";
        return clipboardWhen(expected);
    }

    // A window of the player other than its main window (a message box).
    unsigned long otherWindow(pid_t pid) const {
        for (const std::string& line :
             lines(output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"))) {
            const unsigned long id = std::strtoul(line.c_str(), nullptr, 10);
            if (id && id != window_) return id;
        }
        return 0;
    }

    static Library* library_;
    test::TempDir alsa_;
    test::TempDir home_;
    test::PlayerProcess player_;
    unsigned long window_ = 0;
    test::WindowPixels geometry_;
};

Library* JourneyTest::library_ = nullptr;

TEST_F(JourneyTest, AFirstStartOpensTheMusicFolderWhereTypingFindsAnArtistInEachScript) {
    ASSERT_FALSE(fs::exists(settingsFile()));
    const pid_t pid = startPlayer();
    // The first save already names the folder the browser shows.
    EXPECT_EQ(withoutSlash(test::settingOf(settings(), "Path")), library().music.string());

    // The folder holds more than 16 entries; typing the start of a
    // name finds it, and Ctrl+C copies the name of the row found.
    ASSERT_TRUE(focusFileList());
    ASSERT_TRUE(keys("Home"));
    const struct {
        const char* typed;
        const char* found;
    } searches[] = {{"cop", "Copper Sky"}, {"Гр", "Гроза"}, {"星", "星河"}, {"live", "Live Session"}};
    for (const auto& search : searches) {
        SCOPED_TRACE(search.typed);
        ASSERT_TRUE(type(search.typed));
        ASSERT_TRUE(keys("Escape"));
        EXPECT_EQ(copyRows(search.found), search.found);
    }
    quit(pid);
}

TEST_F(JourneyTest, APlayingTrackShowsItsClockRunningAndSeeksAndPauses) {
    const Library::Artist& artist = Library::artists()[0];
    const fs::path track = library().album(artist) / Library::trackName(artist, 1);
    writeSettings(library().album(artist));
    const pid_t pid = startPlayer({track.string()});

    // The position is written beside the track's tags and ticks on: two
    // changes in a row, so that tags arriving late are not taken for it.
    std::vector<std::uint32_t> shown = trackInformation();
    ASSERT_FALSE(shown.empty());
    int changes = 0;
    waitFor(
        [&] {
            std::vector<std::uint32_t> now = trackInformation();
            if (now != shown) ++changes;
            shown = std::move(now);
            return changes == 2;
        },
        6000);
    EXPECT_EQ(changes, 2) << "the clock stands still";

    // A click four fifths along the seek bar, then Space in the file browser.
    ASSERT_TRUE(clickSeekBar(0.8));
    ASSERT_TRUE(focusFileList());
    ASSERT_TRUE(keys("space"));
    sleepMs(500);  // the pause fades out
    const std::vector<std::uint32_t> paused = trackInformation();
    EXPECT_FALSE(waitFor([&] { return trackInformation() != paused; }, 1500))
        << "the clock runs on while paused";

    quit(pid);
    const std::string saved = settings();
    EXPECT_EQ(test::settingOf(saved, "lastPlayedFile"), track.string());
    const int position = std::atoi(test::settingOf(saved, "lastPlayedPos").c_str());
    EXPECT_GE(position, 20000);
    EXPECT_LT(position, 30000);
}

TEST_F(JourneyTest, AnAddedAlbumKeepsTrackOrderAndADeletedFileGoesToTheTrash) {
    // The deleting journey works on a copy of one artist of its own: a delete
    // of the wrong entry must not take the other journeys' files.
    const Library::Artist& artist = Library::artists()[8];
    const fs::path artistFolder = home_.path() / "Музыка" / artist.name;
    fs::create_directories(artistFolder.parent_path());
    fs::copy(library().music / artist.name, artistFolder,
             fs::copy_options::recursive | fs::copy_options::create_hard_links);
    const fs::path album = artistFolder / artist.album;
    std::vector<std::string> tracks, titles;
    for (int number = 1; number <= Library::TracksPerAlbum; ++number) {
        tracks.push_back(Library::trackName(artist, number));
        titles.push_back(fs::path(tracks.back()).stem().string());
    }
    writeSettings(album.parent_path());
    const pid_t pid = startPlayer();

    // The artist folder holds the album: F5 on it adds its tracks.
    ASSERT_TRUE(focusFileList());
    ASSERT_TRUE(keys("End F5"));
    ASSERT_TRUE(focusPlayList());
    std::string all;
    for (const std::string& title : titles) all += (all.empty() ? "" : "\r\n") + title;
    std::string copied;
    waitFor([&] { return keys("KP_Add ctrl+c") && (copied = clipboardWhen(all)) == all; }, 15000);
    EXPECT_EQ(copied, all) << "the play list's rows, in order";

    // Typing in the play list finds a row by the start of its name.
    ASSERT_TRUE(keys("KP_Subtract"));
    ASSERT_TRUE(type(titles[16]));
    ASSERT_TRUE(keys("Escape"));
    EXPECT_EQ(copyRows(titles[16]), titles[16]);

    // Into the album, down to its second track, Delete, and the box answered
    // with Enter.
    ASSERT_TRUE(focusFileList());
    ASSERT_TRUE(keys("End Return Down Down"));
    EXPECT_EQ(copyRows(tracks[1]), tracks[1]);
    ASSERT_TRUE(keys("Delete"));
    unsigned long box = 0;
    ASSERT_TRUE(waitFor([&] { return (box = otherWindow(pid)) != 0; }, 5000))
        << "no question before deleting";
    ASSERT_TRUE(test::runCommand("xdotool windowactivate --sync " + std::to_string(box) + " key Return"));
    EXPECT_TRUE(waitFor([&] { return !fs::exists(album / tracks[1]); }, 5000));
    EXPECT_TRUE(fs::exists(data() / "Trash" / "files" / tracks[1]));
    EXPECT_TRUE(fs::exists(data() / "Trash" / "info" / (tracks[1] + ".trashinfo")));
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (i == 1) continue;
        EXPECT_TRUE(fs::exists(album / tracks[i])) << tracks[i];
    }

    quit(pid);
    EXPECT_EQ(namesInOrder(playList(), tracks), tracks);
}

TEST_F(JourneyTest, QuittingAndStartingAgainComesBackToTheSameFolderListTrackAndPosition) {
    const Library::Artist& artist = Library::artists()[4];
    const fs::path album = library().album(artist);
    const fs::path fifth = album / Library::trackName(artist, 5);
    writeSettings(album);
    pid_t pid = startPlayer({album.string()});

    // The fifth row played, a seek to the middle, the browser one folder up
    // (onto the album's row), and a pause.
    ASSERT_TRUE(focusPlayList());
    ASSERT_TRUE(keys("Home Down Down Down Down Return"));
    ASSERT_TRUE(clickSeekBar(0.5));
    ASSERT_TRUE(focusFileList());
    ASSERT_TRUE(keys("BackSpace space"));
    sleepMs(500);  // the pause fades out
    quit(pid);
    const std::string first = settings();
    const std::string list = playList();
    EXPECT_EQ(withoutSlash(test::settingOf(first, "Path")), album.parent_path().string());
    EXPECT_EQ(test::settingOf(first, "FilesSelected"), "1");
    EXPECT_EQ(test::settingOf(first, "lastPlayedFile"), fifth.string());
    EXPECT_EQ(test::settingOf(first, "NowPlaying"), "4");
    EXPECT_GE(std::atoi(test::settingOf(first, "lastPlayedPos").c_str()), 10000);
    EXPECT_EQ(namesInOrder(list, {Library::trackName(artist, 4), Library::trackName(artist, 5)}),
              (std::vector<std::string>{Library::trackName(artist, 4), Library::trackName(artist, 5)}));

    // The next start shows the album's row in the browser and the fifth row in
    // the play list, and ends with the same folder, list, track and position.
    pid = startPlayer();
    EXPECT_EQ(copyRows(artist.album), artist.album);
    ASSERT_TRUE(keys("Tab"));
    const std::string title = fs::path(fifth).stem().string();
    EXPECT_EQ(copyRows(title), title);
    quit(pid);
    const std::string second = settings();
    for (const char* key :
         {"Path", "FilesSelected", "lastPlayedFile", "lastPlayedPos", "NowPlaying", "lastPlayedFromPL"})
        EXPECT_EQ(test::settingOf(second, key), test::settingOf(first, key)) << key;
    EXPECT_EQ(playList(), list);
}

}  // namespace
