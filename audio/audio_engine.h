// AudioEngine: the process-wide audio record — transport and connection
// state, the one playback channel, the start of the current cue track, the
// format list and the waveform scan's handshake fields.
//
// Written by the GUI thread, except the fields marked otherwise: the stream
// connect thread writes the channel handle and the connection and transport
// states, library threads read pausePending and trackStartMs, the scan
// thread clears its slot. Those fields are atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/ptr_array.h"
#include "core/text_buffer.h"
#include "core/worker_slot.h"
#include "platform/audio/bass.h"

enum class TransportState : std::int32_t {
    Playing = 0,
    Paused = 1,
    Stopped = 2,
    Loaded = 4,  // opened, never started
};

enum class ConnectionState : std::int32_t {
    Idle = 0,
    Requesting = 1,
    Connected = 2,
    Buffering = 3,
    Streaming = 4,
};

// One row of the format list the settings dialog shows.
struct FormatEntry {
    const char* groupName = nullptr;  // not owned: a literal or the plug-in's first format name
    TextBuffer libraryFile;           // "bass.dll" for the built-in rows, else the plug-in's path
    TextBuffer extensionFilter;       // "*.mp3;*.mp2"
    HPLUGIN pluginHandle = 0;         // 0 for the built-in rows
};

// The channel value while an internet stream is still connecting; the
// library rejects it like any stale handle.
constexpr DWORD ConnectingPlaceholder = 1;

struct AudioEngine {
    std::atomic<TransportState> transportState{TransportState::Stopped};
    std::atomic<ConnectionState> connectionState{ConnectionState::Idle};
    std::atomic<std::int32_t> sampleRate{0};
    bool initialised = false;
    PtrArray<FormatEntry> formatList;
    bool clearSpectrumWhenStopped = false;
    std::int32_t sampleBufferChannels = 0;
    std::atomic<bool> restartInProgress{false};

    // The playback channel.
    std::atomic<DWORD> channel{0};
    std::atomic<bool> pausePending{false};
    std::atomic<std::int32_t> trackStartMs{0};
    // Mirrors isLoop for the end-of-track handler, which runs on a library thread.
    std::atomic<bool> loopTrack{false};
    // Set by callers that open tracks in bulk (folder adds, cue handling,
    // start-up restore): a file that fails to open shows no message then.
    std::atomic<bool> quietOpen{false};

    // The waveform scan's handshake: the scan thread owns its slot.
    WorkerSlot scanThreadSlot{0};
    std::atomic<bool> scanAbort{false};
    std::atomic<bool> scanComplete{false};
    std::atomic<std::uint32_t> levelCount{0};
    // The stream connect thread's slot.
    WorkerSlot connectThreadSlot{0};
};

AudioEngine& audioEngine();

// The address text of an internet stream (one address, or several joined
// with '|') goes here when a playback channel is created for it. The stream
// connect code installs its starter; until then the engine only records the
// request (connection state Requesting).
using StreamConnector = void (*)(AudioEngine& engine, const char16_t* addresses);
void setStreamConnector(StreamConnector connector);
StreamConnector streamConnector();
