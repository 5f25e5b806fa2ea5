/*
 * Holds the single engine record, built on first use, and the installed stream connector, which
 * stays null until set.
 */
#include "audio/audio_engine.h"

namespace {

std::atomic<StreamConnector> currentConnector{nullptr};

}  // namespace

AudioEngine& audioEngine() {
    static AudioEngine engine;
    return engine;
}

void setStreamConnector(StreamConnector connector) {
    currentConnector = connector;
}

StreamConnector streamConnector() {
    return currentConnector;
}
