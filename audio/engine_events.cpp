/*
 * Without a registered implementation, engineEvents returns a do-nothing instance, so callers
 * never check for null.
 */
#include "audio/engine_events.h"

#include <atomic>

namespace {

EngineEvents silentEvents;
std::atomic<EngineEvents*> currentEvents{nullptr};

}  // namespace

void setEngineEvents(EngineEvents* events) {
    currentEvents = events;
    setTrackInfoView(events);
}

EngineEvents& engineEvents() {
    EngineEvents* events = currentEvents.load();
    return events ? *events : silentEvents;
}
