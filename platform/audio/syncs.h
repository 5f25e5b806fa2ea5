// Syncs: callbacks a channel makes when something happens to it.
//
// MIXTIME syncs run at once on the thread that is decoding the channel
// (mixer or caller of a decoding read) with the channel's lock held, so a
// seek or stop they make applies before the next sample is read. Other
// syncs are queued to one dispatcher thread and run in order there, so a
// slow handler never holds up the sound.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/bass.h"

namespace audio {

struct Sync {
    HSYNC handle = 0;
    DWORD type = 0;  // with the MIXTIME and ONETIME bits
    QWORD param = 0;
    SYNCPROC* proc = nullptr;
    void* user = nullptr;

    DWORD kind() const { return type & 0xFFFFFF; }
    bool mixtime() const { return (type & BASS_SYNC_MIXTIME) != 0; }
    bool onetime() const { return (type & BASS_SYNC_ONETIME) != 0; }
};

class SyncList {
public:
    HSYNC add(DWORD type, QWORD param, SYNCPROC* proc, void* user);
    bool remove(HSYNC handle);
    // Calls (or queues) every sync of `kind` for which `matches` holds, with
    // `data`; ONETIME syncs are removed first so a handler cannot see them.
    template <typename Match>
    void fire(DWORD channel, DWORD kind, DWORD data, Match matches) {
        std::vector<Sync> due;
        for (auto it = syncs_.begin(); it != syncs_.end();) {
            if (it->kind() == kind && matches(*it)) {
                due.push_back(*it);
                if (it->onetime()) {
                    it = syncs_.erase(it);
                    continue;
                }
            }
            ++it;
        }
        for (const Sync& sync : due) deliver(sync, channel, data);
    }
    void fire(DWORD channel, DWORD kind, DWORD data) {
        fire(channel, kind, data, [](const Sync&) { return true; });
    }
    // Smallest POS sync position above `position`, or UINT64_MAX.
    QWORD nextPosition(QWORD position) const;
    bool hasKind(DWORD kind) const;

private:
    static void deliver(const Sync& sync, DWORD channel, DWORD data);
    std::vector<Sync> syncs_;
};

// Waits until every queued sync handler has returned (tests, shutdown).
void drainSyncQueue();

}  // namespace audio
