/*
 * Runs the handlers of syncs. SyncList keeps a channel's syncs and passes each due one to deliver,
 * which calls MIXTIME handlers at once and posts the others to a single Dispatcher thread. The
 * dispatcher takes calls in the order they were posted and runs each with its mutex released.
 * drain blocks until the queue is empty and no handler is running.
 */
#include "platform/audio/syncs.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace audio {

namespace {

// Holds its own copy of the Sync, so a call that is already queued still runs after the sync is
// removed from its list.
struct QueuedCall {
    Sync sync;
    DWORD channel;
    DWORD data;
};

// One thread for the whole library; started on first use, lives until exit.
class Dispatcher {
public:
    static Dispatcher& instance() {
        static Dispatcher dispatcher;
        return dispatcher;
    }

    void post(const QueuedCall& call) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(call);
        }
        wake_.notify_all();
    }

    void drain() {
        // On the dispatcher thread busy_ stays true while the handler runs, so waiting here would
        // never end.
        if (std::this_thread::get_id() == thread_.get_id()) return;  // a handler waiting for itself
        std::unique_lock lock(mutex_);
        // Both conditions are needed: run pops a call before invoking it, so an empty queue alone
        // does not mean the handler has returned.
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

    ~Dispatcher() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    // thread_ is declared last, so the mutex, condition variables and queue are constructed before
    // run starts using them.
    Dispatcher() : thread_([this] { run(); }) {}

    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Once stopping_ is set, calls still queued are run first; the thread exits only when
            // the queue is empty.
            if (queue_.empty()) return;
            QueuedCall call = queue_.front();
            queue_.pop_front();
            busy_ = true;
            // The mutex is released during the handler, so a handler that adds a sync, and
            // therefore posts, does not deadlock.
            lock.unlock();
            call.sync.proc(call.sync.handle, call.channel, call.data, call.sync.user);
            lock.lock();
            busy_ = false;
            // Waiters in drain are woken only when a handler has finished and nothing else is
            // queued.
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<QueuedCall> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// Shared by every SyncList; the atomic increment keeps handles unique across channels and threads.
std::atomic<HSYNC> nextSyncHandle{0x100};

}  // namespace

HSYNC SyncList::add(DWORD type, QWORD param, SYNCPROC* proc, void* user) {
    Sync sync;
    sync.handle = nextSyncHandle.fetch_add(1);
    sync.type = type;
    sync.param = param;
    sync.proc = proc;
    sync.user = user;
    syncs_.push_back(sync);
    return sync.handle;
}

bool SyncList::remove(HSYNC handle) {
    for (auto it = syncs_.begin(); it != syncs_.end(); ++it) {
        if (it->handle == handle) {
            syncs_.erase(it);
            return true;
        }
    }
    return false;
}

QWORD SyncList::nextPosition(QWORD position) const {
    QWORD next = std::numeric_limits<QWORD>::max();
    for (const Sync& sync : syncs_) {
        // Only positions strictly above `position` count: with POS syncs at 100, 300 and 500 and
        // position 100, the result is 300.
        if (sync.kind() == BASS_SYNC_POS && sync.param > position && sync.param < next) next = sync.param;
    }
    return next;
}

bool SyncList::hasKind(DWORD kind) const {
    for (const Sync& sync : syncs_) {
        if (sync.kind() == kind) return true;
    }
    return false;
}

void SyncList::deliver(const Sync& sync, DWORD channel, DWORD data) {
    // A sync registered without a handler is skipped and never queued.
    if (!sync.proc) return;
    if (sync.mixtime()) {
        sync.proc(sync.handle, channel, data, sync.user);
    } else {
        Dispatcher::instance().post({sync, channel, data});
    }
}

void drainSyncQueue() {
    Dispatcher::instance().drain();
}

}  // namespace audio
