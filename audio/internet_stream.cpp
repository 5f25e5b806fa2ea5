#include "audio/internet_stream.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/engine_events.h"
#include "audio/playback_channel.h"
#include "audio/stream_information.h"
#include "core/app_state.h"
#include "platform/code_page.h"

namespace {

constexpr unsigned WatchEvery = 50;  // the watcher acts when its counter has passed this
constexpr QWORD StartPercent = 75;
constexpr QWORD Unknown = ~QWORD{0};

struct StreamReport {
    enum Kind { Status, Opened, Failed, TitleChanged } kind = Status;
    unsigned generation = 0;
    ConnectionState state = ConnectionState::Idle;
    std::u16string text;  // Status: the status text; Opened: the address that worked
    HSTREAM stream = 0;   // Opened
};

// What the GUI thread and every connect thread share. A connect thread may
// hang where no cancel reaches it (a name lookup that gets no answer), so
// it is never waited for: it keeps this alive by its own reference, and
// whatever it reports after it was given up is stale.
struct Shared {
    std::mutex mutex;
    std::deque<StreamReport> reports;
    std::atomic<unsigned> generation{0};  // of the newest connect; 0 never used
    std::atomic<StreamReportPoster> poster{nullptr};
};

struct ConnectRun {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    unsigned threadGeneration = 0;  // of the connect thread the worker slot stands for
    unsigned watchCounter = 0;
};

// GUI thread.
ConnectRun& run() {
    static ConnectRun state;
    return state;
}

// The generation the download callback reports for: it is called on the
// connect thread while BASS_StreamCreateURL runs.
thread_local unsigned callbackGeneration = 0;

void queue(Shared& shared, StreamReport report) {
    {
        std::lock_guard lock(shared.mutex);
        shared.reports.push_back(std::move(report));
    }
    if (StreamReportPoster post = shared.poster.load()) post();
}

bool current(const Shared& shared, unsigned generation) {
    return generation == shared.generation.load();
}

void reportStatus(Shared& shared, unsigned generation, ConnectionState state, std::u16string text) {
    StreamReport report;
    report.kind = StreamReport::Status;
    report.generation = generation;
    report.state = state;
    report.text = std::move(text);
    queue(shared, std::move(report));
}

// The connect thread's shared state, for the download callback.
thread_local Shared* callbackShared = nullptr;

void onDownload(const void* buffer, DWORD length, void*) {
    // The headers have arrived.
    if (buffer && length == 0 && callbackGeneration != 0 && callbackShared)
        reportStatus(*callbackShared, callbackGeneration, ConnectionState::Connected, ConnectingText);
}

void onTitleChange(HSYNC, DWORD, DWORD, void*) {
    // A library thread; the player's state outlives every stream.
    static const std::shared_ptr<Shared> shared = run().shared;
    StreamReport report;
    report.kind = StreamReport::TitleChanged;
    report.generation = shared->generation.load();
    queue(*shared, std::move(report));
}

void connectStream(std::shared_ptr<Shared> shared, unsigned generation, std::u16string addressText) {
    callbackGeneration = generation;
    callbackShared = shared.get();
    const std::vector<std::u16string> addresses = splitStreamAddresses(addressText);
    const int count = static_cast<int>(addresses.size());
    StreamReport last;
    last.kind = StreamReport::Failed;
    last.generation = generation;
    for (int i = 0; i < count && current(*shared, generation); ++i) {
        reportStatus(*shared, generation, ConnectionState::Requesting, requestingText(i + 1, count));
        const std::string url = utf16ToUtf8(addresses[static_cast<std::size_t>(i)]);
        HSTREAM stream = BASS_StreamCreateURL(url.c_str(), 0,
                                              BASS_STREAM_STATUS | BASS_STREAM_BLOCK | BASS_STREAM_AUTOFREE,
                                              onDownload, nullptr);
        if (!stream) continue;
        if (!current(*shared, generation)) {
            BASS_StreamFree(stream);
            break;
        }
        last.kind = StreamReport::Opened;
        last.text = addresses[static_cast<std::size_t>(i)];
        last.stream = stream;
        break;
    }
    callbackGeneration = 0;
    callbackShared = nullptr;
    queue(*shared, std::move(last));
}

// The worker slot stands for the connect thread until its last report has
// arrived or it was given up.
void freeConnectSlot(AudioEngine& engine) {
    run().threadGeneration = 0;
    engine.connectThreadSlot = WorkerSlotFree;
}

bool stillConnecting(const AudioEngine& engine) {
    return engine.channel.load() == ConnectingPlaceholder;
}

void apply(AudioEngine& engine, StreamReport& report) {
    const bool fresh = current(*run().shared, report.generation);
    // The last report of the thread: it has ended (or is about to).
    const bool last = report.kind == StreamReport::Opened || report.kind == StreamReport::Failed;
    if (last && report.generation == run().threadGeneration) freeConnectSlot(engine);
    switch (report.kind) {
        case StreamReport::Status:
            if (!fresh) return;
            if (stillConnecting(engine)) {
                setConnectionStatus(engine, report.state, report.text);
            } else {
                cancelStreamConnect();  // stopped, or something else opened
            }
            return;
        case StreamReport::Opened: {
            DWORD expected = ConnectingPlaceholder;
            if (!fresh || !engine.channel.compare_exchange_strong(expected, report.stream)) {
                BASS_StreamFree(report.stream);  // the user has moved on
                return;
            }
            setNowPlayingPath(report.text.c_str());
            engineEvents().refreshNowPlaying();
            setConnectionStatus(engine, ConnectionState::Buffering, BufferingText);
            return;
        }
        case StreamReport::Failed: {
            if (!fresh) return;
            DWORD expected = ConnectingPlaceholder;
            if (!engine.channel.compare_exchange_strong(expected, 0)) return;
            engine.transportState = TransportState::Stopped;
            setConnectionStatus(engine, ConnectionState::Idle, DisconnectedText);
            engineEvents().updatePlayPauseButton();
            return;
        }
        case StreamReport::TitleChanged:
            if (fresh && engine.connectionState == ConnectionState::Streaming) refreshTrackInfo(engine);
            return;
    }
}

}  // namespace

std::u16string requestingText(int number, int count) {
    if (count <= 1) return u"Sending request...";
    return u"Sending request " + utf8ToUtf16(std::to_string(number)) + u"...";
}

std::vector<std::u16string> splitStreamAddresses(std::u16string_view addresses) {
    std::vector<std::u16string> out;
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t start = 0;
    while (start <= addresses.size()) {
        std::size_t end = addresses.find(u'|', start);
        if (end == std::u16string_view::npos) end = addresses.size();
        std::u16string_view one = addresses.substr(start, end - start);
        while (!one.empty() && blank(one.front())) one.remove_prefix(1);
        while (!one.empty() && blank(one.back())) one.remove_suffix(1);
        if (!one.empty()) out.emplace_back(one);
        start = end + 1;
    }
    return out;
}

void setStreamReportPoster(StreamReportPoster poster) {
    run().shared->poster = poster;
}

void startStreamConnect(AudioEngine& engine, const char16_t* addresses) {
    stopStreamConnect(engine);
    claimWorkerSlot(engine.connectThreadSlot);
    ConnectRun& r = run();
    const unsigned generation = r.shared->generation.load() + 1;
    r.shared->generation = generation;
    engine.connectionState = ConnectionState::Requesting;
    r.watchCounter = 0;
    r.threadGeneration = generation;
    engine.connectThreadSlot = static_cast<std::intptr_t>(generation);
    try {
        std::thread(connectStream, r.shared, generation, std::u16string(addresses ? addresses : u"")).detach();
    } catch (const std::system_error&) {
        StreamReport failed;
        failed.kind = StreamReport::Failed;
        failed.generation = generation;
        queue(*r.shared, std::move(failed));
    }
}

void cancelStreamConnect() {
    Shared& shared = *run().shared;
    ++shared.generation;  // whatever it still reports is stale
    BASS_StreamCancelURL();
}

void stopStreamConnect(AudioEngine& engine) {
    if (run().threadGeneration == 0) return;
    cancelStreamConnect();
    freeConnectSlot(engine);
}

void setConnectionStatus(AudioEngine& engine, ConnectionState state, const std::u16string& text) {
    engine.connectionState = state;
    TrackInfoList* list = trackInfoList();
    if (!list) return;
    list->setInfoCell(InfoStatusRow, 1, text.substr(0, StatusCellRoom), StatusCellRoom);
    list->repaintInfoList();
}

void deliverStreamReports(AudioEngine& engine) {
    Shared& shared = *run().shared;
    std::deque<StreamReport> taken;
    {
        std::lock_guard lock(shared.mutex);
        taken.swap(shared.reports);
    }
    for (StreamReport& report : taken) apply(engine, report);
}

StreamWatchAction watchBuffering(AudioEngine& engine) {
    ConnectRun& r = run();
    if (++r.watchCounter <= WatchEvery) return StreamWatchAction::None;
    r.watchCounter = 0;
    const DWORD channel = engine.channel.load();
    switch (engine.connectionState.load()) {
        case ConnectionState::Buffering: {
            const QWORD buffered = BASS_StreamGetFilePosition(channel, BASS_FILEPOS_BUFFER);
            const QWORD end = BASS_StreamGetFilePosition(channel, BASS_FILEPOS_END);
            const QWORD connected = BASS_StreamGetFilePosition(channel, BASS_FILEPOS_CONNECTED);
            if (buffered == Unknown) return StreamWatchAction::StreamEnded;  // the stream is gone
            // An end of 0 (or unknown) gives no percentage: wait for the
            // download to end instead.
            const QWORD progress = end == 0 || end == Unknown ? 0 : buffered * 100 / end;
            if (progress <= StartPercent && connected != 0) return StreamWatchAction::None;
            BASS_ChannelSetSync(channel, BASS_SYNC_META, 0, onTitleChange, nullptr);
            BASS_ChannelSetSync(channel, BASS_SYNC_OGG_CHANGE, 0, onTitleChange, nullptr);
            BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL,
                                     static_cast<float>(appState().PlayerVolume) / 65535.0f);
            engine.transportState = TransportState::Loaded;
            engine.connectionState = ConnectionState::Streaming;
            return StreamWatchAction::StartPlayback;
        }
        case ConnectionState::Streaming:
            // A stream that ended was freed by the library.
            if (BASS_ChannelIsActive(channel) == BASS_ACTIVE_STOPPED &&
                BASS_StreamGetFilePosition(channel, BASS_FILEPOS_BUFFER) == Unknown)
                return StreamWatchAction::StreamEnded;
            refreshTrackInfo(engine);
            return StreamWatchAction::None;
        default:
            return StreamWatchAction::None;
    }
}
