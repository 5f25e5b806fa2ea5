// Shutting the machine down after the play list has finished.
//
// The message is shown and the machine is powered off after `seconds` by
// `systemctl poweroff`, started without a shell from a detached process, so
// the countdown runs whatever the player does meanwhile. Tests install a
// hook and never reach the machine.
#pragma once

#include <functional>
#include <string>

struct ShutdownRequest {
    std::u16string message;
    int seconds = 0;
    bool forceApplications = false;  // do not wait for programs that hold the shutdown off
    bool restart = false;
};

// True when the shutdown was scheduled; false sets errno.
bool startSystemShutdown(const ShutdownRequest& request);

// The hook answers instead of the machine (true: scheduled). An empty
// function restores the machine. Returns the previous hook.
using ShutdownHook = std::function<bool(const ShutdownRequest&)>;
ShutdownHook setShutdownHook(ShutdownHook hook);
