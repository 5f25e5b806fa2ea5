// A private PulseAudio server with one null sink, for tests of the system
// mixer and of an output device that goes away. ALSA reaches it through its
// pulse plug-in: the configuration written here makes the default PCM and the
// default control the server, so the default card's mixer has "Master".
//
// The server has its own home and runtime folder in the given folder and
// listens on a socket there; nothing of the machine's sound setup is used.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace test {

class PulseServer {
public:
    // Starts the server and waits until its mixer answers (running() says
    // whether it came up).
    explicit PulseServer(const TempDir& dir);
    ~PulseServer();  // kills and reaps the server
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool running() const { return pid_ > 0; }
    // Ends the server at once (SIGKILL), as a crash or an unplugged device.
    void kill();

    // "NAME=value" texts that point ALSA and the sound client library of a
    // child process at this server.
    const std::vector<std::string>& environment() const { return environment_; }
    // The same for this process; call before its first ALSA use.
    void useInThisProcess() const;

    // Runs amixer on the server's mixer with arguments ("set Master 40000");
    // true when it exited with 0.
    bool amixer(const std::string& arguments) const;
    // The raw values of Master's two channels and whether it is switched on;
    // false when they cannot be read.
    bool master(long& left, long& right, bool& on) const;

private:
    pid_t pid_ = -1;
    std::vector<std::string> environment_;
};

// Master's raw values (0 … 65536 on the pulse mixer) as the player's
// 0 … 65535 volume, rounded to the nearest.
long pulseToVolume(long raw);

}  // namespace test
