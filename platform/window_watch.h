// Watching another program's windows from outside, for the start-up
// figures: when the first top-level window of a process is mapped, and when
// it first shows painted content.
//
// The watcher has its own display connection and never draws. A window
// counts as painted once a grab of its whole area holds more than one
// colour: a freshly mapped window is uniform (its background colour, or the
// black root of the server beneath it), while any drawn text, line or frame
// adds a second colour. The test is the same for every program measured.
#pragma once

#include <sys/types.h>

#include <memory>

class WindowWatch {
public:
    struct FirstWindow {
        bool mapped = false;
        bool painted = false;
        double mappedSeconds = 0;  // since `start` given to waitForPainted
        double paintedSeconds = 0;
        int width = 0;
        int height = 0;
        int grabs = 0;           // window grabs taken until painted
        double grabSeconds = 0;  // the time they took together
    };

    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Connects to the display (null: $DISPLAY) and starts listening for
    // windows mapped on its root, before the program is started. False when
    // the display cannot be opened.
    bool open(const char* displayName);

    // Waits until a top-level window of `pid` (or, when a window carries no
    // process id, any new top-level window) is mapped and painted, polling
    // its pixels every `pollMs` milliseconds. `start` is a CLOCK_MONOTONIC
    // time in seconds. Gives up after `timeoutSeconds` or when `alive`
    // returns false.
    FirstWindow waitForPainted(pid_t pid, double start, double timeoutSeconds, int pollMs,
                               bool (*alive)(pid_t));

private:
    struct State;
    std::unique_ptr<State> state;
};

// CLOCK_MONOTONIC in seconds.
double monotonicSeconds();
