// The player program started and ended as a person on Linux does: with a
// Settings.ini written by an editor, in a fresh home, from a terminal whose
// output has gone, beside a player that hangs, and asked for --help.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/player_process.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
        test::useNullAlsa(media_);
    }

    fs::path settingsPath() const { return player_.folder() / "Settings.ini"; }
    std::string settings() const { return test::readFile(settingsPath()); }

    // Starts the player and waits until its start has saved: Settings.ini
    // then differs from `before` (or exists, when there was none).
    pid_t startAndWaitForSave(const std::string& before, const std::vector<std::string>& environment = {}) {
        const pid_t pid = player_.start({}, {}, environment);
        EXPECT_TRUE(player_.waitForInstance());
        for (int i = 0; i < 750; ++i) {
            if (fs::exists(settingsPath()) && settings() != before) break;
            sleepMs(20);
        }
        return pid;
    }

    void end(pid_t pid) {
        ::kill(pid, SIGTERM);
        ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    }

    test::TempDir media_;
    test::PlayerProcess player_;
};

// Lines ending in LF (any editor here) are read; what the player writes back
// ends in CR LF and keeps every value. A file it cannot use at all is kept
// beside the new one.
TEST_F(StartUp, SettingsWrittenByAnEditorKeepEveryValue) {
    const std::string edited =
        "[General]\n"
        "isShuffle = 0\n"
        "PlayerVolume = 30000\n"
        "isLoop = 1\n"
        "isShowIcons = 0\r\n"
        "OSDView = 2\n"
        "MusicFolder = /srv/music\n"
        "\n"
        "[HotKeys]\n"
        "05 = 10000000B2\n";
    test::writeFile(settingsPath(), edited);
    pid_t pid = startAndWaitForSave(edited);
    end(pid);
    const std::string saved = settings();
    EXPECT_NE(saved.find("\r\nisShuffle = 0\r\n"), std::string::npos) << saved;
    EXPECT_EQ(test::settingOf(saved, "isShuffle"), "0");
    EXPECT_EQ(test::settingOf(saved, "PlayerVolume"), "30000");
    EXPECT_EQ(test::settingOf(saved, "isLoop"), "1");
    EXPECT_EQ(test::settingOf(saved, "isShowIcons"), "0");
    EXPECT_EQ(test::settingOf(saved, "OSDView"), "2");
    EXPECT_EQ(test::settingOf(saved, "MusicFolder"), "/srv/music");
    EXPECT_EQ(test::settingOf(saved, "05", "HotKeys"), "10000000B2");
    EXPECT_FALSE(fs::exists(player_.folder() / "Settings.ini.bak"));

    // Not a settings file the reader can use: it is kept, byte for byte.
    const std::string unusable = "General:\n  isShuffle: 0\n";
    test::writeFile(settingsPath(), unusable);
    pid = startAndWaitForSave(unusable);
    end(pid);
    EXPECT_EQ(test::settingOf(settings(), "isShuffle"), "1");
    EXPECT_EQ(test::readFile(player_.folder() / "Settings.ini.bak"), unusable);
}

// A first start opens the user's music folder, not the file system's root;
// the folder shown, its first row and its focus row are saved and come back.
TEST_F(StartUp, TheFileListOpensTheMusicFolderAndComesBackWhereItWas) {
    const fs::path home = media_ / "home";
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Tunes");
    test::writeFile(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    const std::vector<std::string> environment = {"HOME=" + home.string(),
                                                  "XDG_CONFIG_HOME=" + (home / ".config").string()};
    pid_t pid = startAndWaitForSave("", environment);
    end(pid);
    EXPECT_EQ(test::settingOf(settings(), "Path"), (home / "Tunes").string() + "/");

    // A long folder, scrolled and focused further down.
    const fs::path library = media_ / "library";
    for (int i = 10; i < 70; ++i) fs::create_directories(library / ("album " + std::to_string(i)));
    std::string before = settings();
    const auto replace = [&before](const std::string& key, const std::string& value) {
        const std::string old = "\r\n" + key + " = " + test::settingOf(before, key) + "\r\n";
        ASSERT_NE(before.find(old), std::string::npos) << key;
        before.replace(before.find(old), old.size(), "\r\n" + key + " = " + value + "\r\n");
    };
    replace("Path", library.string() + "/");
    replace("FilesTop", "7");
    replace("FilesSelected", "12");
    test::writeFile(settingsPath(), before);
    pid = startAndWaitForSave(before, environment);
    end(pid);
    const std::string saved = settings();
    EXPECT_EQ(test::settingOf(saved, "Path"), library.string() + "/");
    EXPECT_EQ(test::settingOf(saved, "FilesTop"), "7");
    EXPECT_EQ(test::settingOf(saved, "FilesSelected"), "12");
}

// A save killed half-way leaves its temporary beside the file: the next start
// removes those of every file the player saves, and nothing else.
TEST_F(StartUp, TemporariesOfKilledSavesAreRemovedAtStart) {
    const fs::path config = media_ / "config";
    fs::create_directories(config / "quelmor");
    const std::vector<fs::path> abandoned = {config / "quelmor/registry.tmp-Ab12Cd", config / "mimeapps.list.tmp-9zYx8W",
                                             player_.folder() / "PlayList.dcp.tmp-Qw3rTy"};
    const std::vector<fs::path> others = {config / "mimeapps.list.XYZ123", config / "quelmor/registry.tmp-short"};
    for (const fs::path& file : abandoned) test::writeFile(file, "half");
    for (const fs::path& file : others) test::writeFile(file, "not ours");
    const pid_t pid = startAndWaitForSave("", {"XDG_CONFIG_HOME=" + config.string()});
    end(pid);
    for (const fs::path& file : abandoned) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : others) EXPECT_TRUE(fs::exists(file)) << file;
}

// The scheduler state letter of a process ('T' when stopped), 0 when gone.
char stateOf(pid_t pid) {
    const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

bool becomes(const std::function<bool()>& condition, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (condition()) return true;
        sleepMs(20);
    }
    return condition();
}

// Stopped from the player's hotkey, a program started from a terminal would
// be killed with that terminal's shell: the player continues it when it ends.
TEST_F(StartUp, AProgramThePlayerStoppedGoesOnWhenThePlayerEnds) {
    const pid_t player = startAndWaitForSave("");  // its hotkeys are taken by then
    // Another program with a window: a second player of its own.
    const pid_t other = player_.start({"/fs"});
    const unsigned long window = test::PlayerProcess::windowOf(other);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + std::to_string(window)).c_str()), 0);
    ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+alt+space"), 0);
    ASSERT_TRUE(becomes([&] { return stateOf(other) == 'T'; }));
    end(player);
    EXPECT_TRUE(becomes([&] { return stateOf(other) != 'T'; }));
    end(other);
}

// Starts the built player with standard output and error on a pipe nobody
// reads any more.
pid_t startWithClosedOutput(const test::PlayerProcess& player, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment) {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    ::close(ends[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    const std::string program = (player.folder() / "quelmor").string();
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables{"XDG_RUNTIME_DIR=" + player.runtime().string()};
    variables.insert(variables.end(), environment.begin(), environment.end());
    for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    return pid;
}

// Kills and reaps a started process that the test did not see end.
struct Reaper {
    pid_t pid;
    ~Reaper() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The exit code, -2 for a signal, -1 (killed) while it still runs after
// timeoutMs.
int waitExit(pid_t pid, int timeoutMs) {
    for (int waited = 0;; waited += 20) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        if (waited >= timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        sleepMs(20);
    }
}

// A terminal closed under the player (or `quelmor | head`) leaves its output
// on a pipe without a reader: writing there fails, and the player goes on.
TEST_F(StartUp, OutputToAPipeNobodyReadsEndsNothing) {
    // The font configuration complains on the output while the window is
    // made (an element it does not know), then works as usual.
    const fs::path fonts = media_ / "fonts.conf";
    test::writeFile(fonts,
                    "<?xml version=\"1.0\"?>\n<fontconfig>\n<include ignore_missing=\"yes\">/etc/fonts/fonts.conf"
                    "</include>\n<unknown-element/>\n</fontconfig>\n");
    const pid_t pid = startWithClosedOutput(player_, {}, {"FONTCONFIG_FILE=" + fonts.string()});
    ASSERT_GT(pid, 0);
    const Reaper reaper{pid};
    ASSERT_TRUE(player_.waitForInstance());
    EXPECT_NE(test::PlayerProcess::windowOf(pid), 0u);
    for (int i = 0; i < 750 && !fs::exists(settingsPath()); ++i) sleepMs(20);
    fs::remove(settingsPath());
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, 15000), 0);
    EXPECT_TRUE(fs::exists(settingsPath()));

    // The answers of --version and --help to such a pipe: a failed command,
    // not one killed.
    for (const char* option : {"--version", "--help"})
        EXPECT_EQ(waitExit(startWithClosedOutput(player_, {option}, {}), 15000), 1) << option;
}

TEST_F(StartUp, HelpAndVersionAnswerOnTheOutputWithoutStartingThePlayer) {
    struct Case {
        const char* option;
        const char* expected;
    };
    for (const Case& c : {Case{"--version", "quelmor 1.0.5\n"}, Case{"--help", "\t/fs - force start"}}) {
        SCOPED_TRACE(c.option);
        const fs::path log = media_ / "answer.log";
        fs::remove(log);
        // No display is needed for the answer.
        const pid_t pid = player_.start({c.option}, log.string(), {"DISPLAY="});
        EXPECT_EQ(player_.waitExit(pid, 15000), 0);
        const std::string answer = test::readFile(log);
        EXPECT_NE(answer.find(c.expected), std::string::npos) << answer;
        EXPECT_EQ(answer.find('\r'), std::string::npos);
        if (std::string(c.option) == "--help") {
            EXPECT_NE(answer.find("--version"), std::string::npos) << answer;
        }
    }
    EXPECT_FALSE(fs::exists(settingsPath()));
}

// A player that hangs takes no connection: a second start gives up after a
// while and says so, however many starts came before it.
TEST_F(StartUp, SecondStartsBesideAHungPlayerEnd) {
    const pid_t player = player_.start({});
    ASSERT_TRUE(player_.waitForInstance());
    ASSERT_NE(test::PlayerProcess::windowOf(player), 0u);
    ASSERT_EQ(::kill(player, SIGSTOP), 0);

    // Each start connects and ends; the connections wait, unanswered, until
    // the queue of the player's socket is full.
    int unanswered = 0;
    for (int start = 0; start < 12; ++start) {
        const fs::path log = media_ / ("second" + std::to_string(start) + ".log");
        const int code = player_.waitExit(player_.start({}, log.string()), 60000);
        ASSERT_NE(code, -1) << "start " << start << " still waits";
        if (code == 1) {
            ++unanswered;
            EXPECT_NE(test::readFile(log).find("does not answer"), std::string::npos);
        } else {
            EXPECT_EQ(code, 0);
        }
    }
    EXPECT_GT(unanswered, 0);
    // A request to hand over cannot be taken either.
    const fs::path song = media_ / "song.wav";
    test::writeFile(song, "");
    EXPECT_EQ(player_.waitExit(player_.start({song.string()}), 60000), 1);
    // /fs does not ask the hung player at all.
    const pid_t forced = player_.start({"/fs"});
    EXPECT_NE(test::PlayerProcess::windowOf(forced), 0u);
    ::kill(forced, SIGTERM);
    EXPECT_EQ(player_.waitExit(forced, 15000), 0);
    ::kill(player, SIGCONT);
}

}  // namespace
