// Internet streams: the time from Enter on a station's address to the first
// sample the output takes from the stream, against a local radio server, on
// ALSA's null device, with the watcher on the 10 ms tick as the player runs
// it. The connect thread, the buffering to 75 % and the watcher's half-second
// step are all inside the figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "audio/engine.h"
#include "audio/internet_stream.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "platform/code_page.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/radio_server.h"

namespace {

struct Station {
    test::TempDir dir;
    std::unique_ptr<test::RadioServer> server;
    Station() {
        test::useNullAlsa(dir);
        test::makeAudio(dir, "radio.mp3", "sine=frequency=440:duration=30", "-ac 2 -ar 44100 -b:a 128k");
        test::makeAudio(dir, "radio.ogg", "sine=frequency=440:duration=1", "-ac 2 -c:a libvorbis");
        server = std::make_unique<test::RadioServer>(dir, dir / "radio.mp3", dir / "radio.ogg");
    }
};

void connect(AudioEngine& engine, const char16_t* addresses) {
    startStreamConnect(engine, addresses);
}

void BM_StationToFirstSample(benchmark::State& state) {
    static Station station;
    resetAppState(appState());
    appState().isSmoothPause = false;
    setStreamConnector(connect);
    AudioEngine& engine = audioEngine();
    if (!startEngine(engine)) {
        state.SkipWithError("no engine");
        return;
    }
    const std::u16string address = utf8ToUtf16(station.server->url("/radio"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        openTrack(address.c_str(), false, true);
        bool heard = false;
        while (!heard && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the tick
            deliverStreamReports(engine);
            if (watchBuffering(engine) == StreamWatchAction::StartPlayback) startPlayback();
            heard = engine.connectionState == ConnectionState::Streaming &&
                    BASS_ChannelGetPosition(engine.channel, BASS_POS_BYTE) > 0;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        if (!heard) state.SkipWithError("the station never played");
        closeChannel();
    }
    stopStreamConnect(engine);
    stopEngine();
    setStreamConnector(nullptr);
}
BENCHMARK(BM_StationToFirstSample)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
