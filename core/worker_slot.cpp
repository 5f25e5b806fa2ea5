#include "core/worker_slot.h"

#include <chrono>
#include <thread>

void claimWorkerSlot(WorkerSlot& slot) {
    for (;;) {
        std::intptr_t previous = slot.exchange(WorkerSlotClaiming);
        if (previous == WorkerSlotFree) return;
        // Someone else is claiming (-1) or a worker runs: put its handle back.
        if (previous != WorkerSlotClaiming) {
            std::intptr_t expected = WorkerSlotClaiming;
            slot.compare_exchange_strong(expected, previous);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
