/*
 * Wires internet streams into the running player: a connector that starts the connect thread, a
 * poster that turns any number of queued reports into one WM_STREAMREPORT for the main window, and
 * the tick's stream stage. removeStreamWatch takes each of these away again.
 */
#include "app/stream_watch.h"

#include <atomic>

#include "app/main_procedure.h"
#include "audio/internet_stream.h"
#include "audio/stream_information.h"
#include "media/play_order.h"
#include "platform/message_queue.h"
#include "ui/main_window.h"

namespace {

std::atomic<HWND> reportWindow{0};

// Any thread: one message is enough however many reports wait.
std::atomic<bool> reportPosted{false};

void postReport() {
    // Only the caller that flips the flag posts; if posting fails, the flag is cleared so that the
    // next report tries again.
    if (reportPosted.exchange(true)) return;
    if (!PostMessageW(reportWindow.load(), WM_STREAMREPORT, 0, 0)) reportPosted = false;
}

void connect(AudioEngine& engine, const char16_t* addresses) {
    startStreamConnect(engine, addresses);
}

}  // namespace

void installStreamWatch() {
    reportWindow = mainWindow().window.hwnd;
    setStreamReportPoster(postReport);
    setStreamConnector(connect);
    // Only the stream stage changes; the other hooks are set back as they were.
    TickHooks hooks = setTickHooks({});
    hooks.stream = streamWatchTick;
    setTickHooks(std::move(hooks));
}

void removeStreamWatch() {
    stopStreamConnect(audioEngine());
    setStreamConnector(nullptr);
    setStreamReportPoster(nullptr);
    reportWindow = 0;
    TickHooks hooks = setTickHooks({});
    hooks.stream = nullptr;
    setTickHooks(std::move(hooks));
}

void streamReportArrived() {
    // The flag is cleared before delivering, so a report queued during delivery posts a fresh
    // message.
    reportPosted = false;
    deliverStreamReports(audioEngine());
    updatePlayButton();
}

void streamWatchTick() {
    switch (watchBuffering(audioEngine())) {
        case StreamWatchAction::StartPlayback:
            playOrPause();
            updatePlayButton();
            break;
        case StreamWatchAction::StreamEnded:
            // The library freed the ended stream; the player stops cleanly.
            stopPlayback(false, true);
            refreshTrackInfo(audioEngine());
            updatePlayButton();
            break;
        case StreamWatchAction::None:
            break;
    }
}
