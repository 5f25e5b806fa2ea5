// The single-instance channel: how a second start of the player finds the
// running one and hands its request over.
//
// The running player listens on a Unix domain socket named after its instance
// title, in a folder only the user can enter ($XDG_RUNTIME_DIR/quelmor, else
// /tmp/quelmor-<uid>, mode 0700); connections from other users are refused by
// their peer credentials. Finding the player is connecting. A record sent over
// a connection is delivered to the receiving window as WM_COPYDATA (dwData 0,
// cbData the received size, lpData the bytes) on the GUI thread; the sender
// gets its answer once the window procedure has returned. A connection closed
// without data (a start without a request) delivers nothing.
#pragma once

#include <cstddef>
#include <string>

#include "platform/window_messages.h"

// The socket path for a title; empty when no private folder can be had.
std::string instanceSocketPath(const char16_t* title);

// Starts listening for `title` and delivering to `receiver`. False when not
// listening yet: the folder is not private, or another live player holds the
// name. In the second case the channel looks again every half second (on the
// GUI thread's loop) and takes the name as soon as that player has ended, so
// a player started alongside another one is found once it is the only one.
// The name is held through a lock on "<socket>.lock" beside the socket; only
// its holder removes or binds the socket file.
bool listenForInstances(const char16_t* title, HWND receiver);
// Whether this process holds the name now.
bool listeningForInstances();
// Closes the channel (and stops waiting for the name); the socket is removed.
void stopListeningForInstances();

// The second start's end of the channel.
class InstanceConnection {
public:
    // Connects to the running instance of `title`, if there is one, waiting
    // at most timeoutMs for a player that does not take connections.
    explicit InstanceConnection(const char16_t* title, int timeoutMs = 5000);
    ~InstanceConnection();
    InstanceConnection(const InstanceConnection&) = delete;
    InstanceConnection& operator=(const InstanceConnection&) = delete;

    [[nodiscard]] bool connected() const { return fd_ >= 0; }
    // A player holds the name but took no connection within the timeout.
    [[nodiscard]] bool unanswered() const { return unanswered_; }
    // Sends the record and waits (at most timeoutMs) until the receiver has
    // handled it. True when the receiver answered.
    [[nodiscard]] bool handOver(const void* data, std::size_t size, int timeoutMs = 15000);

private:
    int fd_ = -1;
    bool unanswered_ = false;
};
