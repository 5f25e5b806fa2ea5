/*
 * Runs the GUI thread's message loop. GetMessageW and PeekMessageW look in a fixed order: sent
 * messages from other threads, due timers, posted messages, translated X input, a pending quit,
 * then WM_PAINT. When none is found, the loop sleeps in epoll on an eventfd, the X connection and
 * any added descriptors. Posted messages, and messages sent from other threads, go into a
 * mutex-guarded shared queue and wake the loop through the eventfd. A sending thread blocks on a
 * promise until the GUI thread has run its message. Input, quit state and the last key belong to
 * the GUI thread only.
 */
#include "platform/message_queue.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <future>
#include <mutex>
#include <span>
#include <unordered_set>
#include <vector>

#include "platform/input_internal.h"
#include "platform/message_loop_internal.h"
#include "platform/timers.h"
#include "platform/window_record.h"
#include "platform/window_system.h"
#include "platform/x11_connection.h"

namespace {

// keys holds the key states seen when the input was queued; keyboard::takeStates installs them as
// the entry is removed.
struct InputEntry {
    MSG message;
    std::u16string typed;
    keyboard::KeyStates keys{};
};

// Lives on the sending thread's stack, and the queue holds only a pointer to it. The pointer stays
// valid because the sender waits on result until the GUI thread sets it.
struct SentEntry {
    MSG message;
    std::promise<LRESULT> result;
};

struct Descriptor {
    int fd;
    std::function<void()> onReadable;
};

// Shared with posting threads, under `lock`.
struct SharedQueue {
    std::mutex lock;
    std::deque<MSG> posted;
    std::deque<SentEntry*> sent;
    std::unordered_set<HWND> windows;
    // Created lazily by wakeDescriptor as a nonblocking eventfd; it stays -1 until then, or when
    // eventfd fails.
    int wakeFd = -1;
};

// A function-local static, so the queue exists before its first use from any thread.
SharedQueue& shared() {
    static SharedQueue queue;
    return queue;
}

int wakeDescriptor() {
    SharedQueue& q = shared();
    std::lock_guard guard(q.lock);
    if (q.wakeFd < 0) q.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return q.wakeFd;
}

// Adds 1 to the eventfd counter, which makes the descriptor readable and ends an epoll_wait on it.
void wake() {
    const int fd = wakeDescriptor();
    const std::uint64_t one = 1;
    if (fd < 0) return;
    // A full counter already wakes the loop, so a failed write loses nothing.
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
}

// GUI thread only.
std::deque<InputEntry> inputQueue;
std::vector<Descriptor> descriptors;
bool quitPending = false;
int quitCode = 0;
// Stamped into MSG::pt of each message made here.
POINT lastPointer;
// The last key-down removed from the input queue and the text it typed; TranslateMessage acts only
// on a message equal to this one.
MSG lastKey;
std::u16string lastKeyText;
ModalLoopHook modalHook;
// Tick count of the last epoll wait, used to space out zero-timeout looks.
DWORD lastDescriptorPoll = 0;

// The loop sleeps in epoll_wait on a set that changes only when descriptors
// are added or removed, so an idle wake-up neither rebuilds a list nor
// registers every descriptor with the kernel again, as poll() would.
// Event data: the kind in the high word, the descriptor in the low one.
enum class Source : std::uint64_t { Wake = 0, Display = 1, Watched = 2 };
// -1 until ensureWaitSet creates the set.
int epollFd = -1;
int watchedDisplayFd = -1;

// E.g. watched descriptor 7 is tagged (2 << 32) | 7 = 0x200000007, and pollDescriptors splits it
// back into kind and descriptor.
std::uint64_t tag(Source source, int fd) {
    return (static_cast<std::uint64_t>(source) << 32) | static_cast<std::uint32_t>(fd);
}

// A failed epoll_ctl is ignored.
void watch(Source source, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = tag(source, fd);
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
}

void unwatch(int fd) {
    // A descriptor closed before its removal has left the set already.
    epoll_event ignored{};
    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, &ignored);
}

// Creates the epoll set when it is first needed and adds the wake eventfd plus every descriptor
// registered so far; addLoopDescriptor adds later ones. Returns false when epoll_create1 fails,
// and creation is tried again on the next wait.
bool ensureWaitSet() {
    if (epollFd >= 0) return true;
    epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0) return false;
    watch(Source::Wake, wakeDescriptor());
    for (const Descriptor& d : descriptors) watch(Source::Watched, d.fd);
    return true;
}

// The X connection is watched from the first wait after it opened until it
// is lost.
void followDisplay() {
    const int fd = x11::connected() ? ConnectionNumber(x11::display()) : -1;
    // Only a change of connection touches the set: a new connection number replaces the old one,
    // and -1 removes it.
    if (fd == watchedDisplayFd) return;
    if (watchedDisplayFd >= 0) unwatch(watchedDisplayFd);
    watchedDisplayFd = fd;
    if (fd >= 0) watch(Source::Display, fd);
}

// While messages keep coming the loop never sleeps in poll; watched
// descriptors are then looked at every few milliseconds, not on every message.
constexpr DWORD descriptorPollInterval = 5;

// A null hwnd matches every window and the range 0 to 0 matches every message; otherwise the range
// is inclusive at both ends.
bool matches(const MSG& message, HWND hwnd, UINT first, UINT last) {
    if (hwnd && message.hwnd != hwnd) return false;
    if (first == 0 && last == 0) return true;
    return message.message >= first && message.message <= last;
}

void stamp(MSG& message) {
    message.time = GetTickCount();
    message.pt = lastPointer;
}

// Takes all pending sent messages under the lock at once and runs them outside it, so a procedure
// may send or post again. Each result fulfils its sender's promise, which releases the waiting
// thread.
void runSentMessages() {
    SharedQueue& q = shared();
    std::deque<SentEntry*> batch;
    {
        std::lock_guard guard(q.lock);
        if (q.sent.empty()) return;
        batch.swap(q.sent);
    }
    for (SentEntry* entry : batch) {
        const MSG& m = entry->message;
        entry->result.set_value(SendMessageW(m.hwnd, m.message, m.wParam, m.lParam));
    }
}

// Waits up to timeoutMs (-1 without limit, 0 only to look) for the wake eventfd, the X connection
// or a watched descriptor. The wake counter is drained, a readable display is only noted for the
// next pump, and watched descriptors have their callbacks run. At most 16 events are taken per
// wait; level-triggered descriptors left over report again on the next wait.
void pollDescriptors(int timeoutMs) {
    if (!ensureWaitSet()) {
        // Without a wait set the timers still keep their pace.
        ::poll(nullptr, 0, timeoutMs);
        lastDescriptorPoll = GetTickCount();
        return;
    }
    followDisplay();
    constexpr int most = 16;
    epoll_event events[most];
    const int woken = ::epoll_wait(epollFd, events, most, timeoutMs);
    lastDescriptorPoll = GetTickCount();
    if (woken <= 0) return;
    // Collect first: a callback may add or remove descriptors.
    int ready[most];
    int readyCount = 0;
    for (int i = 0; i < woken; ++i) {
        const auto source = static_cast<Source>(events[i].data.u64 >> 32);
        const int fd = static_cast<int>(events[i].data.u64 & 0xFFFFFFFFu);
        if (source == Source::Wake) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto got = ::read(fd, &count, sizeof count);
        } else if (source == Source::Display) {
            events::noteReadable();
        } else {
            ready[readyCount++] = fd;
        }
    }
    for (int fd : std::span(ready, static_cast<std::size_t>(readyCount))) {
        auto found = std::find_if(descriptors.begin(), descriptors.end(),
                                  [fd](const Descriptor& d) { return d.fd == fd; });
        // Skips a descriptor removed by an earlier callback in the same batch.
        if (found == descriptors.end()) continue;
        // The callback is copied so it survives if it removes its own entry.
        auto callback = found->onReadable;
        callback();
    }
}

// Sent messages run first and are never returned. The search order is then: a timer overdue by a
// whole period, posted messages, queued input, a pending quit, any due timer, and last a window
// that needs painting. So a timer that has fallen a full period behind comes ahead of input.
// Without remove, the message stays where it is.
bool takeMessage(MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
    runSentMessages();
    // While messages keep coming the loop never sleeps, so descriptors get a zero-timeout look at
    // most once per descriptorPollInterval.
    if (!descriptors.empty() && GetTickCount() - lastDescriptorPoll >= descriptorPollInterval)
        pollDescriptors(0);
    // Reads waiting X events into the input queue before the queues are searched.
    if (x11::connected() && x11::onGuiThread()) events::pump();

    MSG message;
    if (timers::takeDue(&message, remove, true, hwnd) && matches(message, hwnd, first, last)) {
        *out = message;
        return true;
    }
    {
        SharedQueue& q = shared();
        std::lock_guard guard(q.lock);
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (!matches(*it, hwnd, first, last)) continue;
            *out = *it;
            if (remove) q.posted.erase(it);
            return true;
        }
    }
    for (auto it = inputQueue.begin(); it != inputQueue.end(); ++it) {
        if (!matches(it->message, hwnd, first, last)) continue;
        *out = it->message;
        if (remove) {
            // Only a removal installs the entry's key states and records the key-down and its text
            // for TranslateMessage; a peek changes neither.
            keyboard::takeStates(it->keys);
            if (out->message == WM_KEYDOWN || out->message == WM_SYSKEYDOWN) {
                lastKey = *out;
                lastKeyText = it->typed;
            }
            inputQueue.erase(it);
        }
        return true;
    }
    if (quitPending) {
        out->hwnd = 0;
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(quitCode);
        out->lParam = 0;
        stamp(*out);
        // A peek leaves the quit pending and a removal clears it, so one PostQuitMessage yields
        // one WM_QUIT.
        if (remove) quitPending = false;
        return true;
    }
    if (timers::takeDue(&message, remove, false, hwnd) && matches(message, hwnd, first, last)) {
        *out = message;
        return true;
    }
    // Paint messages are never queued. They are made on demand for the window windows::nextToPaint
    // names and come after every other kind.
    const HWND paint = windows::nextToPaint();
    MSG paintMessage;
    paintMessage.hwnd = paint;
    paintMessage.message = WM_PAINT;
    if (paint && matches(paintMessage, hwnd, first, last)) {
        // WM_PAINT stays pending until BeginPaint validates the window.
        *out = MSG{};
        out->hwnd = paint;
        out->message = WM_PAINT;
        stamp(*out);
        return true;
    }
    return false;
}

// Sends buffered X requests first, then returns at once if Xlib already holds unread events, since
// those would not make the socket readable. Otherwise it sleeps until the next timer or timeoutMs,
// whichever is sooner: a timer due in 40 ms with a 25 ms timeout waits 25. With -1 for both, it
// waits without limit.
void sleepUntilMessage(int timeoutMs) {
    if (x11::connected() && x11::onGuiThread()) {
        events::flush();
        if (XEventsQueued(x11::display(), QueuedAlready) > 0) return;
    }
    int wait = timers::millisecondsUntilNext();
    if (timeoutMs >= 0 && (wait < 0 || timeoutMs < wait)) wait = timeoutMs;
    pollDescriptors(wait);
}

}  // namespace

namespace loop {

// Stamps the time and pointer as the input is queued and snapshots the live key states that go
// with it.
void queueInput(const MSG& message, std::u16string typed) {
    InputEntry entry{message, std::move(typed), keyboard::liveStates()};
    entry.message.time = GetTickCount();
    entry.message.pt = lastPointer;
    inputQueue.push_back(std::move(entry));
}

void noteWindowCreated(HWND hwnd) {
    SharedQueue& q = shared();
    std::lock_guard guard(q.lock);
    q.windows.insert(hwnd);
}

// Also removes the window from the set that PostMessageW and cross-thread SendMessageW check.
void noteWindowDestroyed(HWND hwnd) {
    {
        SharedQueue& q = shared();
        std::lock_guard guard(q.lock);
        q.windows.erase(hwnd);
        std::erase_if(q.posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    }
    std::erase_if(inputQueue, [hwnd](const InputEntry& e) { return e.message.hwnd == hwnd; });
    timers::killAllFor(hwnd);
}

bool isKnownWindow(HWND hwnd) {
    SharedQueue& q = shared();
    std::lock_guard guard(q.lock);
    return q.windows.count(hwnd) != 0;
}

void notePointer(int x, int y) {
    lastPointer.x = x;
    lastPointer.y = y;
}

}  // namespace loop

// Loops until a message is taken, sleeping between tries. Returns FALSE only for WM_QUIT, and -1
// for a null MSG pointer.
BOOL GetMessageW(MSG* message, HWND hwnd, UINT first, UINT last) {
    if (!message) return -1;
    while (!takeMessage(message, hwnd, first, last, true)) sleepUntilMessage(-1);
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* message, HWND hwnd, UINT first, UINT last, UINT removeFlags) {
    if (!message) return FALSE;
    return takeMessage(message, hwnd, first, last, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage() {
    MSG ignored;
    while (!takeMessage(&ignored, 0, 0, 0, false)) sleepUntilMessage(-1);
    return TRUE;
}

// Like WaitMessage but gives up after timeoutMs. It only peeks, so a message it finds stays for
// the next GetMessageW.
bool waitMessageFor(int timeoutMs) {
    MSG ignored;
    const DWORD start = GetTickCount();
    for (;;) {
        if (takeMessage(&ignored, 0, 0, 0, false)) return true;
        // Unsigned DWORD subtraction keeps the elapsed time right across a wrap of the tick
        // counter.
        const int spent = static_cast<int>(GetTickCount() - start);
        if (spent >= timeoutMs) return false;
        sleepUntilMessage(timeoutMs - spent);
    }
}

// Acts only on the key-down that takeMessage last removed, compared by window, key, lParam and
// time, and only once, because its text is cleared afterwards. The text is walked backwards and
// each character is pushed to the front: a key that typed "ab" pushes b, then a, so the queue
// reads a, b, then later input.
BOOL TranslateMessage(const MSG* message) {
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return FALSE;
    if (message->hwnd != lastKey.hwnd || message->wParam != lastKey.wParam ||
        message->lParam != lastKey.lParam || message->time != lastKey.time || lastKeyText.empty()) {
        return FALSE;
    }
    const UINT charMessage = message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The characters go ahead of later input, right behind their key.
    for (auto it = lastKeyText.rbegin(); it != lastKeyText.rend(); ++it) {
        InputEntry entry;
        // The characters carry the key states now handled, which are those of their key-down.
        entry.keys = keyboard::handledStates();
        entry.message = *message;
        entry.message.message = charMessage;
        entry.message.wParam = *it;
        inputQueue.push_front(std::move(entry));
    }
    lastKeyText.clear();
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message) return 0;
    // A WM_TIMER whose lParam holds a procedure calls that procedure with the time instead of the
    // window procedure.
    if (message->message == WM_TIMER && message->lParam) {
        auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        procedure(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    if (!message->hwnd) return 0;
    return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SharedQueue& q = shared();
    {
        std::lock_guard guard(q.lock);
        // Messages for unknown windows are refused. A null window posts a thread message, which
        // DispatchMessageW ignores.
        if (hwnd && q.windows.count(hwnd) == 0) return FALSE;
        MSG entry;
        entry.hwnd = hwnd;
        entry.message = message;
        entry.wParam = wParam;
        entry.lParam = lParam;
        entry.time = GetTickCount();
        q.posted.push_back(entry);
    }
    wake();
    return TRUE;
}

// From another thread while connected, the message is queued for the GUI thread and this thread
// blocks until runSentMessages sets the result. On the GUI thread, or without a connection, the
// procedure is called directly. Returns 0 for an unknown window or one without a procedure.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (x11::connected() && !x11::onGuiThread()) {
        if (!loop::isKnownWindow(hwnd)) return 0;
        SentEntry entry;
        entry.message.hwnd = hwnd;
        entry.message.message = message;
        entry.message.wParam = wParam;
        entry.message.lParam = lParam;
        auto result = entry.result.get_future();
        {
            SharedQueue& q = shared();
            std::lock_guard guard(q.lock);
            q.sent.push_back(&entry);
        }
        wake();
        return result.get();
    }
    WindowRecord* window = windows::find(hwnd);
    if (!window || !window->procedure) return 0;
    return window->procedure(hwnd, message, wParam, lParam);
}

// Only sets a flag, so the quit comes after posted and input messages already waiting; the wake
// ends a sleep so the flag is seen.
void PostQuitMessage(int exitCode) {
    quitPending = true;
    quitCode = exitCode;
    wake();
}

// Registering a descriptor again replaces its callback. It joins epoll at once only if the set
// exists; otherwise ensureWaitSet adds it.
void addLoopDescriptor(int fd, std::function<void()> onReadable) {
    removeLoopDescriptor(fd);
    descriptors.push_back({fd, std::move(onReadable)});
    if (epollFd >= 0) watch(Source::Watched, fd);
}

void removeLoopDescriptor(int fd) {
    const auto removed = std::erase_if(descriptors, [fd](const Descriptor& d) { return d.fd == fd; });
    if (removed && epollFd >= 0) unwatch(fd);
}

// Runs a nested loop until done returns true. On WM_QUIT it posts the quit again for the outer
// loop and returns false.
bool runModalLoop(const std::function<bool()>& done) {
    MSG message;
    while (!done()) {
        if (!GetMessageW(&message, 0, 0, 0)) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

// Returns the previous hook so a scope can restore it.
ModalLoopHook setModalLoopHook(ModalLoopHook hook) {
    modalHook.swap(hook);
    return hook;
}

namespace loop {
// Called by the modal windows once they hold the pointer and keyboard.
void announceModalWindow(HWND hwnd) {
    if (modalHook) {
        // Copied before the call, so the hook may replace itself while it runs.
        ModalLoopHook hook = modalHook;
        hook(hwnd);
    }
}
}  // namespace loop
