#include "platform/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/code_page.h"
#include "platform/message_queue.h"

namespace {

// Records are small; anything larger is not a hand-over and is dropped.
constexpr std::size_t largestRecord = 64 * 1024;
constexpr std::size_t mostPendingConnections = 16;
// How often a player that could not take the name looks again.
constexpr long retryMilliseconds = 500;

struct Pending {
    int fd;
    std::vector<unsigned char> bytes;
};

// GUI thread only.
int listenFd = -1;
std::string listenPath;
HWND receiverWindow = 0;
std::deque<Pending> pending;
// The name belongs to whoever holds the lock on "<socket>.lock"; the kernel
// lets go of it when the holder ends, however it ends.
int lockFd = -1;
// Ticks while the name is held by another player.
int retryFd = -1;
std::string wantedPath;

bool privateFolder(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT || ::mkdir(path.c_str(), 0700) != 0) return false;
        if (::lstat(path.c_str(), &info) != 0) return false;
    }
    // Our own real folder (not a link), closed to everyone else.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::string folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        struct stat info {};
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
            const std::string path = std::string(runtime) + "/quelmor";
            if (privateFolder(path)) return path;
        }
    }
    const std::string path = "/tmp/quelmor-" + std::to_string(::geteuid());
    return privateFolder(path) ? path : std::string();
}

bool sameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::geteuid();
}

bool addressFor(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    return true;
}

void closePending(int fd) {
    removeLoopDescriptor(fd);
    ::close(fd);
    std::erase_if(pending, [fd](const Pending& p) { return p.fd == fd; });
}

void deliver(int fd) {
    auto found = std::find_if(pending.begin(), pending.end(), [fd](const Pending& p) { return p.fd == fd; });
    if (found == pending.end()) return;
    std::vector<unsigned char> bytes = std::move(found->bytes);
    if (!bytes.empty() && receiverWindow) {
        COPYDATASTRUCT data;
        data.dwData = 0;
        data.cbData = static_cast<DWORD>(bytes.size());
        data.lpData = bytes.data();
        SendMessageW(receiverWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    // The answer tells the sender that the request has been handled.
    const char done = 1;
    [[maybe_unused]] auto sent = ::send(fd, &done, 1, MSG_NOSIGNAL);
    closePending(fd);
}

void readPending(int fd) {
    auto found = std::find_if(pending.begin(), pending.end(), [fd](const Pending& p) { return p.fd == fd; });
    if (found == pending.end()) return;
    unsigned char chunk[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            found->bytes.insert(found->bytes.end(), chunk, chunk + got);
            if (found->bytes.size() > largestRecord) {
                closePending(fd);
                return;
            }
            continue;
        }
        if (got == 0) {
            deliver(fd);  // the sender finished writing
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) closePending(fd);
        return;
    }
}

void acceptConnections() {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (!sameUser(fd)) {
            ::close(fd);
            continue;
        }
        if (pending.size() >= mostPendingConnections) closePending(pending.front().fd);
        pending.push_back(Pending{fd, {}});
        addLoopDescriptor(fd, [fd] { readPending(fd); });
    }
}

// A player that hangs accepts nothing: once its queue of connections is
// full, a connect waits for room, and a send for the peer to read. The send
// timeout bounds both (a local stream socket waits for a full queue with it).
bool connectTo(const std::string& path, int timeoutMs, int& fd, bool& unanswered) {
    unanswered = false;
    sockaddr_un address;
    if (!addressFor(path, address)) return false;
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    timeval limit{};
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result == 0 && sameUser(fd)) return true;
    // The name is held by a player whose queue stayed full all along.
    unanswered = result != 0 && errno == EAGAIN;
    ::close(fd);
    fd = -1;
    return false;
}

}  // namespace

std::string instanceSocketPath(const char16_t* title) {
    const std::string base = folder();
    if (base.empty() || !title) return {};
    std::string name = utf16ToPath(title);
    std::replace(name.begin(), name.end(), '/', '_');
    std::string path = base + "/" + name + ".socket";
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        // Long titles: a stable hash keeps the name within the address limit.
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
        path = base + "/" + std::to_string(hash) + ".socket";
    }
    return path;
}

namespace {

void stopRetrying() {
    if (retryFd < 0) return;
    removeLoopDescriptor(retryFd);
    ::close(retryFd);
    retryFd = -1;
}

// Takes the name if it is free: the lock first, then the socket. Only the
// lock holder ever removes or binds the socket file, so a socket left by a
// player that died is removed safely and a live one is never touched.
bool takeName(const std::string& path) {
    sockaddr_un address;
    if (!addressFor(path, address)) return false;
    const std::string lockPath = path + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return false;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return false;
    }
    ::unlink(path.c_str());  // left by a player that ended without tidying up
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        ::close(lock);
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        ::close(lock);
        return false;
    }
    lockFd = lock;
    listenFd = fd;
    listenPath = path;
    addLoopDescriptor(fd, acceptConnections);
    return true;
}

void retryTick() {
    std::uint64_t expirations = 0;
    [[maybe_unused]] auto got = ::read(retryFd, &expirations, sizeof expirations);
    if (takeName(wantedPath)) stopRetrying();
}

bool startRetrying() {
    retryFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (retryFd < 0) return false;
    itimerspec every{};
    every.it_interval.tv_sec = retryMilliseconds / 1000;
    every.it_interval.tv_nsec = (retryMilliseconds % 1000) * 1000000;
    every.it_value = every.it_interval;
    if (::timerfd_settime(retryFd, 0, &every, nullptr) != 0) {
        ::close(retryFd);
        retryFd = -1;
        return false;
    }
    addLoopDescriptor(retryFd, retryTick);
    return true;
}

}  // namespace

bool listenForInstances(const char16_t* title, HWND receiver) {
    stopListeningForInstances();
    const std::string path = instanceSocketPath(title);
    sockaddr_un address;
    if (!addressFor(path, address)) return false;
    receiverWindow = receiver;
    if (takeName(path)) return true;
    // Another player (one started with /fs, or a start at the same moment)
    // has the name. Take it when that player ends, so later starts find us.
    wantedPath = path;
    startRetrying();
    return false;
}

bool listeningForInstances() {
    return listenFd >= 0;
}

void stopListeningForInstances() {
    stopRetrying();
    wantedPath.clear();
    while (!pending.empty()) closePending(pending.front().fd);
    if (listenFd >= 0) {
        removeLoopDescriptor(listenFd);
        ::close(listenFd);
        // Still ours: nobody else binds while we hold the lock.
        ::unlink(listenPath.c_str());
    }
    if (lockFd >= 0) ::close(lockFd);
    lockFd = -1;
    listenFd = -1;
    listenPath.clear();
    receiverWindow = 0;
}

InstanceConnection::InstanceConnection(const char16_t* title, int timeoutMs) {
    connectTo(instanceSocketPath(title), timeoutMs, fd_, unanswered_);
}

InstanceConnection::~InstanceConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceConnection::handOver(const void* data, std::size_t size, int timeoutMs) {
    if (fd_ < 0) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t written = ::send(fd_, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        sent += static_cast<std::size_t>(written);
    }
    ::shutdown(fd_, SHUT_WR);
    pollfd answer{fd_, POLLIN, 0};
    if (::poll(&answer, 1, timeoutMs) <= 0) return false;
    char done = 0;
    return ::recv(fd_, &done, 1, 0) == 1 && done == 1;
}
