// The player as a media player on a private session bus: properties read
// back, each call's effect on the running player, the change signals, what
// is refused, the name kept by the first player, and a player without a bus.
#include "app/mpris.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// Fixed pause used by every polling loop below; a loop's try count times this length gives its
// overall limit, e.g. 100 tries of 50 ms is 5 s.
void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Accepted file addresses take only an empty or localhost host, any case of scheme, and have their
// escapes decoded; http and https pass through unchanged; other hosts, relative file forms, broken
// or NUL escapes, queries, other schemes, empty hosts and spaces are refused.
TEST(MediaPlayerAddresses, OpenUriAddressesBecomePathsOrAreRefused) {
    struct Case {
        const char* uri;
        bool accepted;
        std::u16string location;
    } cases[] = {
        {"file:///music/a%20b.flac", true, u"/music/a b.flac"},
        {"file://localhost/music/x.mp3", true, u"/music/x.mp3"},
        {"FILE:/music/x.mp3", true, u"/music/x.mp3"},
        {"file:///music/%D0%B6.ogg", true, u"/music/ж.ogg"},
        {"file:///music/%FF.ogg", true, u"/music/\xDCFF.ogg"},  // a byte that is not UTF-8 stays that byte
        {"http://127.0.0.1:8000/radio", true, u"http://127.0.0.1:8000/radio"},
        {"HTTPS://example.org/a.mp3", true, u"HTTPS://example.org/a.mp3"},
        {"file://otherhost/music/x.mp3", false, u""},
        {"file://localhostx/music/x.mp3", false, u""},
        {"file:music/x.mp3", false, u""},
        {"file:///music/%2", false, u""},
        {"file:///music/%zz.mp3", false, u""},
        {"file:///music/%00.mp3", false, u""},
        {"file:///music/x.mp3?x=1", false, u""},
        {"ftp://example.org/a.mp3", false, u""},
        {"smb://host/share/a.mp3", false, u""},
        {"http://", false, u""},
        {"http://host/a b", false, u""},
        {"", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        // The output is preset with a marker, so an accepted address must overwrite it; for
        // refused cases only the return value is checked.
        std::u16string location = u"stale";
        EXPECT_EQ(locationFromUri(c.uri, location), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(location, c.location);
        }
    }
    std::u16string location;
    // The path here uses only valid characters, so the refusal comes from a length limit that
    // applies on top of the syntax rules.
    EXPECT_FALSE(locationFromUri("file:///" + std::string(300, 'a'), location))
        << "longer than a hand-over holds";
}

TEST(MediaPlayerAddresses, TrackPathsBecomeFileAddressesThatReadBack) {
    // Each path holds characters that must be escaped (space, '#', '%'), a non-ASCII letter, or a
    // code unit of the kind the table above keeps for a byte that is not UTF-8; all must come back
    // unchanged through locationFromUri.
    for (const std::u16string path : {u"/music/a b#1%.flac", u"/music/ж/x.ogg", u"/music/\xDC80raw.wav"}) {
        const std::string uri = uriFromLocation(path);
        EXPECT_EQ(uri.rfind("file:///music/", 0), 0u) << uri;
        // Space, '#' and the raw byte 0x80 must all be percent-escaped, so none may appear
        // literally in the address.
        EXPECT_EQ(uri.find_first_of(" #\x80"), std::string::npos) << uri;
        std::u16string back;
        EXPECT_TRUE(locationFromUri(uri, back)) << uri;
        EXPECT_EQ(back, path);
    }
    EXPECT_EQ(uriFromLocation(u"http://127.0.0.1/radio"), "http://127.0.0.1/radio");
}

// Prefix for busctl commands: the well-known bus name, then the object path, each followed by a
// space so an interface, member or property can be appended directly.
const std::string Object = "org.mpris.MediaPlayer2.quelmor /org/mpris/MediaPlayer2 ";
// Adds the player interface, so get, call and set only need the member and its arguments.
const std::string Player = Object + "org.mpris.MediaPlayer2.Player ";

class MediaPlayerTest : public ::testing::Test {
protected:
    // Each test needs a window manager, the built player program and the private bus; an ASSERT
    // failing in SetUp ends the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
        ASSERT_EQ(bus_.address().rfind("unix:", 0), 0u) << "dbus-daemon did not start";
        test::useNullAlsa(media_);
    }

    // Only the private bus's address is passed through the environment, so the player registers
    // there rather than on the user's session bus; a missing window fails the test but the pid is
    // still returned so the caller can end the process.
    pid_t startPlayer(test::PlayerProcess& player, const std::vector<std::string>& arguments) {
        const pid_t pid = player.start(arguments, {}, {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address()});
        EXPECT_NE(test::PlayerProcess::windowOf(pid), 0u);
        return pid;
    }

    // Returns busctl's text form, a type letter then the value, e.g. s "Playing", b true or d 0.2,
    // which is what every comparison below matches.
    std::string get(const std::string& property) const {
        return bus_.busctl("get-property " + Player + property);
    }

    // Waits until a property reads as expected; the last reading.
    std::string waitFor(const std::string& property, const std::string& expected,
                        int timeoutMs = 5000) const {
        std::string value;
        // With the default 5000 ms this reads at most 100 times; on timeout the caller gets the
        // last differing value, so the failure message shows what was read.
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            value = get(property);
            if (value == expected) break;
            sleepMs(50);
        }
        return value;
    }

    // Only whether busctl succeeded matters; its printed reply is dropped, and a refused request
    // shows up as false.
    bool call(const std::string& arguments) const {
        bool ok = false;
        bus_.busctl("call " + Player + arguments, &ok);
        return ok;
    }
    bool set(const std::string& arguments) const {
        bool ok = false;
        bus_.busctl("set-property " + Player + arguments, &ok);
        return ok;
    }

    std::string trackId() const {
        const std::string metadata = get("Metadata");
        const std::size_t at = metadata.find("/io/github/");
        // The track id is an object path inside Metadata, taken from "/io/github/" up to the
        // closing quote; an empty string means none was found.
        return at == std::string::npos ? "" : metadata.substr(at, metadata.find('"', at) - at);
    }

    // The position in whole seconds.
    long positionSeconds() const {
        const std::string value = get("Position");
        // busctl prints Position as "x" and microseconds; "x 12000000" gives 12 by integer
        // division, and any other reading gives -1, which no wanted second matches.
        return value.rfind("x ", 0) == 0 ? std::stol(value.substr(2)) / 1000000 : -1;
    }

    // How many windows carry this title now.
    static int windowsNamed(const std::string& title) {
        // The title is anchored at both ends, so only windows with exactly this name count; each
        // line xdotool prints is one window id, and -1 means the search could not be run.
        FILE* pipe = ::popen(("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").c_str(), "r");
        if (!pipe) return -1;
        int lines = 0;
        for (int c = 0; (c = std::fgetc(pipe)) != EOF;) lines += c == '\n';
        ::pclose(pipe);
        return lines;
    }
    static int waitForWindows(const std::string& title, int count) {
        int seen = windowsNamed(title);
        // Up to 300 further checks 50 ms apart, about 15 s, ending early once the wanted count is
        // seen.
        for (int i = 0; i < 300 && seen != count; ++i) {
            sleepMs(50);
            seen = windowsNamed(title);
        }
        return seen;
    }

    // Members are destroyed in reverse order of declaration, so player_ goes first, then media_,
    // then bus_.
    test::PrivateBus bus_;
    test::TempDir media_;
    test::PlayerProcess player_;
};

TEST_F(MediaPlayerTest, PropertiesReadBackAndEveryCallDrivesThePlayer) {
    // Two 30 s sine files; that length reappears in Metadata as mpris:length 30000000
    // microseconds.
    for (const char* name : {"alpha", "bravo"})
        test::makeAudio(media_, std::string(name) + ".wav", "sine=duration=30", "-ac 2 -ar 44100");
    // A folder fills the play list; Play starts its first track.
    const pid_t pid = startPlayer(player_, {media_.path().string()});
    // CanPlay becoming true shows the folder's tracks are in the list; before that Play would have
    // nothing to start.
    ASSERT_EQ(waitFor("CanPlay", "b true"), "b true");
    EXPECT_EQ(get("PlaybackStatus"), "s \"Stopped\"");
    ASSERT_TRUE(call("Play"));
    ASSERT_EQ(waitFor("PlaybackStatus", "s \"Playing\""), "s \"Playing\"");

    const std::string root = Object + "org.mpris.MediaPlayer2 ";
    EXPECT_EQ(bus_.busctl("get-property " + root + "Identity"), "s \"Quelmor\"");
    EXPECT_EQ(bus_.busctl("get-property " + root + "DesktopEntry"), "s \"quelmor\"");
    EXPECT_EQ(bus_.busctl("get-property " + root + "HasTrackList"), "b false");
    EXPECT_EQ(bus_.busctl("get-property " + root + "SupportedUriSchemes"),
              "as 3 \"file\" \"http\" \"https\"");
    EXPECT_EQ(get("CanGoNext"), "b true");
    EXPECT_EQ(get("CanSeek"), "b true");
    EXPECT_EQ(get("CanControl"), "b true");
    EXPECT_EQ(get("Rate"), "d 1");
    const std::string metadata = get("Metadata");
    EXPECT_NE(metadata.find("\"mpris:length\" x 30000000"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("\"xesam:url\" s \"file://" + media_.path().string()), std::string::npos)
        << metadata;
    EXPECT_NE(metadata.find("\"xesam:title\" s \""), std::string::npos) << metadata;
    const std::string first = trackId();
    ASSERT_FALSE(first.empty()) << metadata;

    // A pause is announced to everyone listening.
    const fs::path monitor = media_ / "monitor.txt";
    // A background busctl monitor, ended by timeout after 10 s, records the traffic of the
    // player's name into a file; the 700 ms pause lets it subscribe before the pause it must
    // observe.
    ASSERT_EQ(std::system(("timeout 10 busctl --address='" + bus_.address() +
                           "' monitor org.mpris.MediaPlayer2.quelmor >" + monitor.string() + " 2>&1 &")
                              .c_str()),
              0);
    sleepMs(700);
    ASSERT_TRUE(call("PlayPause"));
    EXPECT_EQ(waitFor("PlaybackStatus", "s \"Paused\""), "s \"Paused\"");
    std::string signals;
    // The monitor writes asynchronously, so its file is reread up to 100 times until the new
    // status appears in it.
    for (int i = 0; i < 100 && signals.find("\"Paused\"") == std::string::npos; ++i) {
        sleepMs(50);
        signals = test::readFile(monitor);
    }
    EXPECT_NE(signals.find("Member=PropertiesChanged"), std::string::npos) << signals;
    EXPECT_NE(signals.find("STRING \"Paused\""), std::string::npos) << signals;

    ASSERT_TRUE(call("Play"));
    EXPECT_EQ(waitFor("PlaybackStatus", "s \"Playing\""), "s \"Playing\"");
    ASSERT_TRUE(call("Pause"));
    EXPECT_EQ(waitFor("PlaybackStatus", "s \"Paused\""), "s \"Paused\"");

    // Seeking, absolute and relative, while paused; each announces Seeked.
    ASSERT_TRUE(call("SetPosition ox " + first + " 12000000"));
    // The absolute move went to 12000000 microseconds; polled until the whole-second reading is
    // 12.
    for (int i = 0; i < 100 && positionSeconds() != 12; ++i) sleepMs(50);
    EXPECT_EQ(positionSeconds(), 12);
    // "--" ends busctl's own options, so the negative offset is taken as the argument; 12 s minus
    // 5 s gives the 7 s awaited next.
    ASSERT_TRUE(call("Seek x -- -5000000"));
    for (int i = 0; i < 100 && positionSeconds() != 7; ++i) sleepMs(50);
    EXPECT_EQ(positionSeconds(), 7);
    signals = test::readFile(monitor);
    EXPECT_NE(signals.find("Member=Seeked"), std::string::npos) << signals;

    // Another track is another track id.
    ASSERT_TRUE(call("Next"));
    // Next must replace the track id read earlier; polled for up to 5 s.
    for (int i = 0; i < 100 && trackId() == first; ++i) sleepMs(50);
    EXPECT_NE(trackId(), first);
    EXPECT_EQ(waitFor("PlaybackStatus", "s \"Paused\""), "s \"Paused\"") << "a skip keeps the pause";
    ASSERT_TRUE(call("Stop"));
    EXPECT_EQ(waitFor("PlaybackStatus", "s \"Stopped\""), "s \"Stopped\"");

    // The play modes and the volume are the player's own settings.
    ASSERT_TRUE(set("LoopStatus s Track"));
    EXPECT_EQ(waitFor("LoopStatus", "s \"Track\""), "s \"Track\"");
    ASSERT_TRUE(set("LoopStatus s Playlist"));
    EXPECT_EQ(waitFor("LoopStatus", "s \"Playlist\""), "s \"Playlist\"");
    ASSERT_TRUE(set("Shuffle b false"));
    EXPECT_EQ(waitFor("Shuffle", "b false"), "b false");
    // 0.2 reads back as 0.2 over the bus and is saved below as 13107, which is 0.2 of the
    // full-scale 65535 that the defaults store.
    ASSERT_TRUE(set("Volume d 0.2"));
    EXPECT_EQ(waitFor("Volume", "d 0.2"), "d 0.2");
    ASSERT_TRUE(set("Volume d 7"));
    EXPECT_EQ(waitFor("Volume", "d 1"), "d 1") << "larger volumes are full volume";
    // Set back to 0.2 after the clamp, so the saved file shows a value from the bus rather than
    // full volume.
    ASSERT_TRUE(set("Volume d 0.2"));
    EXPECT_EQ(waitFor("Volume", "d 0.2"), "d 0.2");

    // Quit on the root interface prints nothing on success; the player must then end with status
    // 0, having written its settings.
    ASSERT_TRUE(bus_.busctl("call " + Object + "org.mpris.MediaPlayer2 Quit").empty());
    ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    const std::string settings = test::readFile(player_.folder() / "Settings.ini");
    // LoopStatus Playlist appears as isLoop = 0 with isLoopPlayList = 1, Shuffle false as
    // isShuffle = 0, and volume 0.2 as 13107.
    for (const char* line : {"isLoop = 0", "isLoopPlayList = 1", "isShuffle = 0", "PlayerVolume = 13107"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << "\n" << settings;
}

TEST_F(MediaPlayerTest, BadRequestsAreRefusedAndChangeNothing) {
    // The 30 s file plays; the 5 s file is opened only at the end, so its address showing in
    // Metadata proves OpenUri worked.
    test::makeAudio(media_, "song.wav", "sine=duration=30", "-ac 2 -ar 44100");
    const fs::path other = test::makeAudio(media_, "other.wav", "sine=duration=5", "-ac 1 -ar 8000");
    const pid_t pid = startPlayer(player_, {(media_ / "song.wav").string()});
    ASSERT_EQ(waitFor("PlaybackStatus", "s \"Playing\""), "s \"Playing\"");
    // Paused, the position stands still, so it can be compared exactly after the refused requests.
    ASSERT_TRUE(call("Pause"));
    ASSERT_EQ(waitFor("PlaybackStatus", "s \"Paused\""), "s \"Paused\"");
    // Snapshot of the state that every refused request must leave as it was.
    const std::string metadata = get("Metadata");
    const std::string track = trackId();
    const long position = positionSeconds();

    const struct {
        const char* what;
        std::string arguments;
        bool isCall;
    } refused[] = {
        {"volume that is not a number", "Volume d nan", false},
        {"unknown loop status", "LoopStatus s Forever", false},
        {"another rate", "Rate d 2", false},
        {"read-only property", "PlaybackStatus s Playing", false},
        {"position before the start", "SetPosition ox " + track + " -- -1", true},
        {"position past the end", "SetPosition ox " + track + " 31000000", true},
        {"unsupported scheme", "OpenUri s ftp://127.0.0.1/a.wav", true},
        {"file that does not exist", "OpenUri s file://" + media_.path().string() + "/none.wav", true},
        {"file on another host", "OpenUri s file://elsewhere" + other.string(), true},
        {"wrong argument type", "SetPosition s /x", true},
    };
    // Properties go through set-property and methods through call; each must report failure.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(r.isCall ? call(r.arguments) : set(r.arguments));
    }
    // A position for a track that is no longer the current one is accepted
    // and ignored.
    EXPECT_TRUE(call("SetPosition ox /io/github/quelmor/Track/999 3000000"));
    // Gives any change that was wrongly accepted time to take effect before the state is compared.
    sleepMs(500);
    // Volume stays at its default full level and LoopStatus at None, so neither refused value took
    // hold.
    EXPECT_EQ(get("Volume"), "d 1");
    EXPECT_EQ(get("LoopStatus"), "s \"None\"");
    EXPECT_EQ(get("Metadata"), metadata);
    EXPECT_EQ(positionSeconds(), position);
    EXPECT_EQ(get("PlaybackStatus"), "s \"Paused\"");

    // What is accepted opens: a file address plays that file.
    ASSERT_TRUE(call("OpenUri s file://" + other.string()));
    // Polls up to 5 s for the opened file's name to appear in Metadata.
    for (int i = 0; i < 100 && get("Metadata").find("other.wav") == std::string::npos; ++i) sleepMs(50);
    EXPECT_NE(get("Metadata").find("\"xesam:url\" s \"file://" + other.string() + "\""), std::string::npos);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(player_.waitExit(pid, 15000), 0);
}

TEST_F(MediaPlayerTest, TransportRequestsKeepTheirStateAsRemotesExpect) {
    for (const char* name : {"alpha", "bravo", "charlie"})
        test::makeAudio(media_, std::string(name) + ".wav", "sine=duration=30", "-ac 2 -ar 44100");
    // Three 30 s files: enough that Next from the first and Previous back to it stay inside the
    // list.
    const pid_t pid = startPlayer(player_, {media_.path().string()});
    ASSERT_EQ(waitFor("CanPlay", "b true"), "b true");
    ASSERT_TRUE(call("Play"));
    ASSERT_EQ(waitFor("PlaybackStatus", "s \"Playing\""), "s \"Playing\"");
    // Five characters after the folder's path and its slash are enough to tell alpha, bravo and
    // charlie apart.
    const auto playingFile = [&] {
        const std::string metadata = get("Metadata");
        const std::size_t at = metadata.find(media_.path().string() + "/");
        return at == std::string::npos ? std::string() : metadata.substr(at + media_.path().string().size() + 1, 5);
    };
    // The folder's order is the list's: the first track is whichever came first.
    const std::string first = playingFile();
    ASSERT_FALSE(first.empty());

    // A rate of nothing pauses; a skip while paused stays paused.
    ASSERT_TRUE(set("Rate d 0"));
    // A rate of 0 is accepted and pauses, whereas another rate of 2 is refused in the previous
    // test.
    ASSERT_EQ(waitFor("PlaybackStatus", "s \"Paused\""), "s \"Paused\"");
    ASSERT_TRUE(call("Next"));
    for (int i = 0; i < 100 && playingFile() == first; ++i) sleepMs(50);
    EXPECT_NE(playingFile(), first);
    EXPECT_EQ(waitFor("PlaybackStatus", "s \"Paused\""), "s \"Paused\"");

    // Stopped stays stopped; Play then starts the track that is current.
    ASSERT_TRUE(call("Stop"));
    ASSERT_EQ(waitFor("PlaybackStatus", "s \"Stopped\""), "s \"Stopped\"");
    // Previous while stopped moves back to the first track without starting it, so the Play after
    // it plays that track.
    ASSERT_TRUE(call("Previous"));
    ASSERT_TRUE(call("Play"));
    ASSERT_EQ(waitFor("PlaybackStatus", "s \"Playing\""), "s \"Playing\"");
    EXPECT_EQ(playingFile(), first);
    // A second Stop and Play replays the current track rather than advancing.
    ASSERT_TRUE(call("Stop"));
    ASSERT_EQ(waitFor("PlaybackStatus", "s \"Stopped\""), "s \"Stopped\"");
    ASSERT_TRUE(call("Play"));
    ASSERT_EQ(waitFor("PlaybackStatus", "s \"Playing\""), "s \"Playing\"");
    EXPECT_EQ(playingFile(), first);

    // Below silence is silence.
    ASSERT_TRUE(set("Volume d -- -0.5"));
    // The negative volume is raised to 0.
    EXPECT_EQ(waitFor("Volume", "d 0"), "d 0");
    ::kill(pid, SIGTERM);
    EXPECT_EQ(player_.waitExit(pid, 15000), 0);
}

// One box at a time: requests from the bus are refused while it waits for
// its answer, a second start's request runs after it, and the ending is
// heard under it.
TEST_F(MediaPlayerTest, RequestsWhileABoxIsUpNeverOpenBoxesOfTheirOwn) {
    // A file of 4096 identical bytes under an .mp3 name; opening it puts up a box titled with its
    // path, which the window checks below rely on.
    const fs::path broken = media_ / "broken.mp3";
    test::writeFile(broken, std::string(4096, '\x5A'));
    const fs::path song = test::makeAudio(media_, "song.wav", "sine=duration=30", "-ac 1 -ar 8000");
    // Started with no files; waitForInstance comes before any bus request, and the player starts
    // out stopped.
    const pid_t pid = startPlayer(player_, {});
    ASSERT_TRUE(player_.waitForInstance());
    ASSERT_EQ(waitFor("PlaybackStatus", "s \"Stopped\""), "s \"Stopped\"");

    ASSERT_TRUE(call("OpenUri s file://" + broken.string()));
    ASSERT_EQ(waitForWindows(broken.string(), 1), 1);
    // Five rounds of an open, a method and a property write, all refused while the box is up.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(call("OpenUri s file://" + broken.string()));
        EXPECT_FALSE(call("Play"));
        EXPECT_FALSE(set("Volume d 0.5"));
    }
    EXPECT_EQ(get("Volume"), "d 1") << "reads are answered";
    // A second start handing over song.wav ends with status 0 itself, but its request is held, so
    // the first player stays stopped with no next track and still one box.
    const pid_t second = player_.start({song.string()});
    EXPECT_EQ(player_.waitExit(second, 15000), 0);
    EXPECT_EQ(get("PlaybackStatus"), "s \"Stopped\"") << "the second start waits for the box";
    EXPECT_EQ(get("CanGoNext"), "b false");
    EXPECT_EQ(windowsNamed(broken.string()), 1);

    // Answered: the held request opens its file (played, or added when it
    // follows the last open closely).
    ASSERT_TRUE(std::system(("xdotool search --onlyvisible --name '^" + broken.string() +
                             "$' windowactivate --sync key Return")
                                .c_str()) == 0);
    // Return sent to the box's window answers it; then either the held file plays, or its addition
    // makes Next possible, and both count as opened.
    bool opened = false;
    for (int i = 0; i < 200 && !opened; ++i) {
        opened = get("PlaybackStatus") == "s \"Playing\"" || get("CanGoNext") == "b true";
        if (!opened) sleepMs(50);
    }
    EXPECT_TRUE(opened);
    EXPECT_EQ(waitForWindows(broken.string(), 0), 0);

    // An open that follows the last one within the quick-succession time
    // (99 ms) is an add, which shows no box: let that time pass.
    sleepMs(250);
    ASSERT_TRUE(call("OpenUri s file://" + broken.string()));
    ASSERT_EQ(waitForWindows(broken.string(), 1), 1);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(player_.waitExit(pid, 15000), 0);
}

// A loaded machine may take seconds to start a sanitized player: the waits
// for the bus names are generous.
TEST_F(MediaPlayerTest, ASecondPlayerLeavesTheNameToTheFirstAndNoBusIsNoMatter) {
    const pid_t first = startPlayer(player_, {});
    // GetConnectionUnixProcessID answers with the pid of the process owning a name, as "u <pid>".
    const std::string owner =
        "call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus GetConnectionUnixProcessID s ";
    std::string answer;
    // Up to 300 reads 50 ms apart, since claiming the name can take seconds on a loaded machine.
    for (int i = 0; i < 300 && answer != "u " + std::to_string(first); ++i) {
        answer = bus_.busctl(owner + "org.mpris.MediaPlayer2.quelmor");
        sleepMs(50);
    }
    EXPECT_EQ(answer, "u " + std::to_string(first));

    test::PlayerProcess secondFolder;
    // The second player, unable to take the shared name, claims one ending in its own pid.
    const pid_t second = startPlayer(secondFolder, {"/fs"});
    const std::string ownName = "org.mpris.MediaPlayer2.quelmor.instance" + std::to_string(second);
    for (int i = 0; i < 300 && bus_.busctl(owner + ownName) != "u " + std::to_string(second); ++i)
        sleepMs(50);
    EXPECT_EQ(bus_.busctl(owner + ownName), "u " + std::to_string(second));
    // The shared name still belongs to the first player.
    EXPECT_EQ(bus_.busctl(owner + "org.mpris.MediaPlayer2.quelmor"), "u " + std::to_string(first));
    ::kill(second, SIGTERM);
    EXPECT_EQ(secondFolder.waitExit(second, 15000), 0);
    ::kill(first, SIGTERM);
    EXPECT_EQ(player_.waitExit(first, 15000), 0);

    // A bus address that leads nowhere: the player runs and ends as always.
    test::PlayerProcess alone;
    // The address names a socket file in the temporary folder that never exists, so no bus can be
    // reached.
    const pid_t pid =
        alone.start({}, {}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (media_ / "nobus").string()});
    EXPECT_NE(test::PlayerProcess::windowOf(pid), 0u);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(alone.waitExit(pid, 15000), 0);
}

}  // namespace
