// Audio figures, side by side in one run:
// - decode speed of a 5-minute 44.1 kHz stereo MP3 and FLAC through a
//   decoding channel, against `ffmpeg -i FILE -f null -` on the same file;
// - probeTags throughput over 1,000 small tagged files;
// - CPU time (user + system) per second of audio while one MP3 plays on
//   the "No sound" device.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/playback_channel.h"
#include "platform/audio/bass.h"
#include "platform/code_page.h"
#include "platform/program_directory.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Fixtures {
    fs::path dir;
    fs::path mp3;
    fs::path flac;
    std::vector<std::u16string> smallFiles;

    Fixtures() {
        dir = fs::temp_directory_path() / ("quelmor-audio-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        mp3 = dir / "five-minutes.mp3";
        flac = dir / "five-minutes.flac";
        const std::string source = "-f lavfi -i \"sine=frequency=440:duration=300:sample_rate=44100\" -ac 2";
        run("ffmpeg -hide_banner -loglevel error -y " + source + " -b:a 192k \"" + mp3.string() + "\"");
        run("ffmpeg -hide_banner -loglevel error -y " + source + " \"" + flac.string() + "\"");
        fs::path small = dir / "small.mp3";
        run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"sine=duration=0.5\" -metadata title=Bench "
            "-metadata artist=Quelmor -write_id3v1 1 \"" + small.string() + "\"");
        for (int i = 0; i < 1000; ++i) {
            fs::path copy = dir / ("small-" + std::to_string(i) + ".mp3");
            fs::copy_file(small, copy, fs::copy_options::overwrite_existing);
            smallFiles.push_back(utf8ToUtf16(copy.string()));
        }
        std::string plugin = utf16ToUtf8(programDirectory()) + "Plugins/bassflac.so";
        BASS_PluginLoad(plugin.c_str(), 0);
    }
    ~Fixtures() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    static void run(const std::string& command) {
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) std::abort();
    }
};

Fixtures& fixtures() {
    static Fixtures instance;
    return instance;
}

double decodeSeconds(const fs::path& file) {
    auto start = Clock::now();
    DWORD channel = BASS_StreamCreateFile(false, file.c_str(), 0, 0, BASS_STREAM_DECODE);
    if (!channel) return -1.0;
    std::vector<char> buffer(1 << 16);
    while (BASS_ChannelGetData(channel, buffer.data(), static_cast<DWORD>(buffer.size())) != static_cast<DWORD>(-1)) {
    }
    BASS_StreamFree(channel);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ffmpegSeconds(const fs::path& file) {
    auto start = Clock::now();
    Fixtures::run("ffmpeg -hide_banner -loglevel error -threads 1 -i \"" + file.string() + "\" -f null -");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void decodeAgainstFfmpeg(benchmark::State& state, const fs::path& file) {
    double ours = 0.0;
    double theirs = 0.0;
    for (auto _ : state) {
        ours = decodeSeconds(file);
        theirs = ffmpegSeconds(file);
        state.SetIterationTime(ours);
    }
    state.counters["library_s"] = ours;
    state.counters["ffmpeg_s"] = theirs;
    state.counters["x_realtime"] = 300.0 / ours;
    state.counters["speed_vs_ffmpeg"] = theirs / ours;
}

void BM_DecodeMp3(benchmark::State& state) {
    decodeAgainstFfmpeg(state, fixtures().mp3);
}

void BM_DecodeFlac(benchmark::State& state) {
    decodeAgainstFfmpeg(state, fixtures().flac);
}

void BM_ProbeTags(benchmark::State& state) {
    const auto& files = fixtures().smallFiles;
    for (auto _ : state) {
        for (const std::u16string& file : files) {
            TrackInfo record;
            benchmark::DoNotOptimize(probeTags(file.c_str(), record));
        }
    }
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(files.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_PlayMp3OnNoSound(benchmark::State& state) {
    const double listen = 5.0;
    double cpuPerSecond = 0.0;
    for (auto _ : state) {
        BASS_Init(0, 44100, 0, 0, nullptr);
        DWORD channel = BASS_StreamCreateFile(false, fixtures().mp3.c_str(), 0, 0, 0);
        double before = processCpuSeconds();
        BASS_ChannelPlay(channel, false);
        std::this_thread::sleep_for(std::chrono::duration<double>(listen));
        cpuPerSecond = (processCpuSeconds() - before) / listen;
        BASS_Free();
        state.SetIterationTime(listen);
    }
    state.counters["cpu_s_per_audio_s"] = cpuPerSecond;
    state.counters["cpu_percent"] = cpuPerSecond * 100.0;
}

}  // namespace

BENCHMARK(BM_DecodeMp3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFlac)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeTags)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMp3OnNoSound)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
