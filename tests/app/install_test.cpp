// The installed player: `cmake --install` into a staging folder puts every
// file where the desktop looks for it, the desktop entry and the AppStream
// description pass their validators, and the installed program, started
// through its link in bin/, finds its plug-ins (it plays a FLAC file, a
// format only a plug-in decodes).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/audio_fixtures.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

// Uses QUELMOR_BUILD_DIR when it is set; otherwise it takes the folder of the running test
// program, read through the /proc/self/exe link.
fs::path buildFolder() {
    const char* build = std::getenv("QUELMOR_BUILD_DIR");
    return build ? fs::path(build) : fs::read_symlink("/proc/self/exe").parent_path();
}

// The check passes only if the shell ran and the command exited with code 0; a missing tool or any
// non-zero exit fails it.
bool runs(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& path) {
    const std::string bytes = test::readFile(path);
    // The width and height fields end at byte 23, so a file under 24 bytes cannot hold them. Bytes
    // 1 to 3 of a PNG signature spell "PNG". On failure it returns {0, 0}, which matches none of
    // the sizes checked below.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        // Reads four bytes big-endian. The cast to unsigned char keeps bytes of 0x80 or more from
        // sign-extending. For example, bytes 00 00 01 00 give 256.
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    // In a PNG the IHDR chunk's data starts at offset 16, with the width first and then the
    // height.
    return {word(16), word(20)};
}

TEST(Install, EveryFileLandsInItsPlaceAndTheInstalledPlayerFindsItsPlugins) {
    test::TempDir stage;
    const fs::path build = buildFolder();
    // DESTDIR puts the whole install under the staging folder, while --prefix /usr gives the files
    // the paths they would have on a real system.
    ASSERT_TRUE(runs("DESTDIR='" + stage.path().string() + "' cmake --install '" + build.string() +
                     "' --prefix /usr >/dev/null"));
    const fs::path usr = stage / "usr";
    const fs::path program = usr / "lib/quelmor/quelmor";
    ASSERT_TRUE(fs::is_regular_file(program));
    // The link target is relative, so it still resolves when the tree under usr is moved to
    // another prefix.
    EXPECT_EQ(fs::read_symlink(usr / "bin/quelmor"), "../lib/quelmor/quelmor")
        << "a link that moves with the prefix";
    std::size_t plugins = 0;
    // Each .so in the build's Plugins folder must appear under the installed Plugins folder. The
    // count makes sure the loop checked at least one.
    for (const auto& entry : fs::directory_iterator(build / "Plugins")) {
        if (entry.path().extension() != ".so") continue;
        ++plugins;
        EXPECT_TRUE(fs::exists(usr / "lib/quelmor/Plugins" / entry.path().filename())) << entry.path();
    }
    EXPECT_GT(plugins, 0u);

    const fs::path desktop = usr / "share/applications/quelmor.desktop";
    const fs::path metainfo = usr / "share/metainfo/io.github.quelmor.Quelmor.metainfo.xml";
    ASSERT_TRUE(fs::exists(desktop));
    ASSERT_TRUE(fs::exists(metainfo));
    const std::string entry = test::readFile(desktop);
    for (const char* line : {"Exec=quelmor %F\n", "Icon=quelmor\n", "Categories=AudioVideo;Audio;Player;\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    EXPECT_NE(entry.find("MimeType=audio/mpeg;"), std::string::npos);
    EXPECT_NE(entry.find("audio/flac;"), std::string::npos);
    EXPECT_TRUE(runs("desktop-file-validate '" + desktop.string() + "'"));
    EXPECT_TRUE(runs("appstreamcli validate --no-net '" + metainfo.string() + "' >/dev/null"));
    // Each hicolor size folder must hold an icon whose header gives exactly that size.
    for (std::uint32_t size : {16u, 32u, 48u, 256u}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(pngSize(usr / "share/icons/hicolor" / folder / "apps/quelmor.png"),
                  std::make_pair(size, size))
            << folder;
    }

    // The installed program, started through the link, on a display and a
    // bus of the test's own.
    ASSERT_TRUE(test::ensureDisplay());
    test::TempDir media;
    test::TempDir runtime;
    test::useNullAlsa(media);
    const fs::path song = test::makeAudio(media, "song.flac", "sine=duration=20", "-ac 2 -ar 44100");
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    const std::string link = (usr / "bin/quelmor").string();
    const std::string log = (media / "player.log").string();
    // In the child, PR_SET_PDEATHSIG kills the player if the test process dies. Its output goes to
    // the log, and its bus, runtime and config folders are the test's own. _exit(127) runs only if
    // execl fails.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::freopen(log.c_str(), "w", stdout);
        ::freopen(log.c_str(), "w", stderr);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (runtime / "config").c_str(), 1);
        ::execl(link.c_str(), link.c_str(), song.c_str(), nullptr);
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    const std::string player =
        "org.mpris.MediaPlayer2.quelmor /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player ";
    std::string status;
    // Polls up to 300 times at 50 ms, about 15 seconds, until the player reports Playing over
    // MPRIS.
    for (int i = 0; i < 300 && status != "s \"Playing\""; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        status = bus.busctl("get-property " + player + "PlaybackStatus");
    }
    EXPECT_EQ(status, "s \"Playing\"") << test::readFile(log);
    const std::string metadata = bus.busctl("get-property " + player + "Metadata");
    // MPRIS lengths are in microseconds, so the 20-second FLAC gives 20000000. The plug-in has to
    // decode the file for this length to appear.
    EXPECT_NE(metadata.find("\"mpris:length\" x 20000000"), std::string::npos) << metadata;
    ::kill(pid, SIGTERM);
    int exitStatus = -1;
    ::waitpid(pid, &exitStatus, 0);
    // SIGTERM must lead to a normal exit with code 0.
    EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
    // The program folder may be writable here (root): the files are the
    // user's all the same.
    EXPECT_TRUE(fs::exists(runtime / "config/quelmor/Settings.ini"));
    // Settings go under XDG_CONFIG_HOME, never beside the installed program.
    EXPECT_FALSE(fs::exists(usr / "lib/quelmor/Settings.ini"));
}

}  // namespace
