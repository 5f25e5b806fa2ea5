// Worker slot: one word per kind of worker thread. 0 means free, -1 being
// claimed, any other value the handle of the running worker. The claim is the
// one lock-free handshake between the GUI thread and a worker.
#pragma once

#include <atomic>
#include <cstdint>

using WorkerSlot = std::atomic<std::intptr_t>;

constexpr std::intptr_t WorkerSlotFree = 0;
constexpr std::intptr_t WorkerSlotClaiming = -1;

// Waits (10 ms steps, no time-out) until the slot is free and leaves it
// claimed (-1). The caller then stores its worker's handle with
// `slot.store(handle)`; the worker stores 0 when it ends.
void claimWorkerSlot(WorkerSlot& slot);
