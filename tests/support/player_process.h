// The player program run as a user runs it: its own program folder (so its
// Settings.ini, PlayList.dcp and Scrobbler.dcp are the test's), its own
// runtime folder (so its instance socket is private), on the test display.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace test {

class PlayerProcess {
public:
    PlayerProcess();
    ~PlayerProcess();  // kills and reaps every process it started
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // The built player program (QUELMOR_BUILD_DIR, else beside the test).
    static std::filesystem::path builtProgram();

    // The program folder: a link to the player and its Plugins folder.
    const std::filesystem::path& folder() const { return folder_.path(); }
    std::filesystem::path runtime() const { return runtime_.path(); }

    // Starts the player with arguments; its output goes to log (a file in the
    // program folder when empty). Extra "NAME=value" texts go to its environment.
    pid_t start(const std::vector<std::string>& arguments, const std::string& log = {},
                const std::vector<std::string>& environment = {});
    // Waits until a player listens for second starts.
    bool waitForInstance(int timeoutMs = 15000) const;
    // The exit code; -1 while it still runs after timeoutMs, -2 when a signal
    // ended it.
    int waitExit(pid_t pid, int timeoutMs);
    // The X window of a process (its _NET_WM_PID), 0 when none is mapped yet.
    static unsigned long windowOf(pid_t pid, int timeoutMs = 15000);

private:
    TempDir folder_;
    TempDir runtime_;
    std::vector<pid_t> started_;
    int logs_ = 0;
};

}  // namespace test
