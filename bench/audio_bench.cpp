// Audio figures, side by side in one run:
// - decode speed of a 5-minute 44.1 kHz stereo MP3 and FLAC through a
//   decoding channel, against `ffmpeg -i FILE -f null -` on the same file;
// - probeTags throughput over 1,000 small tagged files;
// - CPU time (user + system) per second of audio while one MP3 plays on
//   the "No sound" device;
// - the same on a paced ALSA output, the way a sound card paces a player:
//   the default PCM is a file PCM writing into a FIFO that a child process
//   drains at exactly 44.1 kHz stereo, so the mixer's writes block as on a
//   card. The figure is CPU milliseconds per second of audio the FIFO took;
// - the waveform overview's scan of the same MP3 at idle priority, against
//   `ffmpeg -i FILE -f null -` at normal priority.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <new>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/playback_channel.h"
#include "audio/waveform_scan.h"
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

// Seeking a 5-minute MP3: the first seek near the end finds its packet by
// reading (not decoding) the packets before it; later seeks use what it found.
void BM_SeekMp3(benchmark::State& state) {
    double first = 0.0;
    double later = 0.0;
    for (auto _ : state) {
        DWORD channel = BASS_StreamCreateFile(false, fixtures().mp3.c_str(), 0, 0, BASS_STREAM_DECODE);
        if (!channel) std::abort();
        std::vector<char> buffer(4096);
        auto seekAndRead = [&](double seconds) {
            auto start = Clock::now();
            BASS_ChannelSetPosition(channel, BASS_ChannelSeconds2Bytes(channel, seconds), BASS_POS_BYTE);
            BASS_ChannelGetData(channel, buffer.data(), static_cast<DWORD>(buffer.size()));
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        first = seekAndRead(290.0);
        later = 0.0;
        for (double at : {150.0, 10.0, 270.0, 60.0}) later += seekAndRead(at) / 4;
        BASS_StreamFree(channel);
        state.SetIterationTime(first);
    }
    state.counters["first_seek_ms"] = first * 1000;
    state.counters["later_seek_ms"] = later * 1000;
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

// The overview of the open track, from the start of the scan to its end;
// the scan thread runs at idle priority, as in the player.
void BM_WaveformScanMp3(benchmark::State& state) {
    const std::u16string path = utf8ToUtf16(fixtures().mp3.string());
    double ours = 0.0;
    double theirs = 0.0;
    for (auto _ : state) {
        BASS_Init(0, 44100, 0, 0, nullptr);
        setNowPlayingPath(path.c_str());
        openTrack(path.c_str(), false, false);
        resizeWaveform(400, 60);
        audioEngine().scanComplete = false;
        WaveformScanRequest request;
        request.viewShown = true;
        const auto start = Clock::now();
        if (!startWaveformScan(request)) {
            state.SkipWithError("the scan did not start");
            break;
        }
        while (audioEngine().scanThreadSlot != WorkerSlotFree) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ours = std::chrono::duration<double>(Clock::now() - start).count();
        theirs = ffmpegSeconds(fixtures().mp3);
        state.SetIterationTime(ours);
        freeWaveform();
        closeChannel();
        setNowPlayingPath(u"");
        BASS_Free();
    }
    state.counters["scan_s"] = ours;
    state.counters["ffmpeg_s"] = theirs;
    state.counters["speed_vs_ffmpeg"] = ours > 0 ? theirs / ours : 0.0;
}

constexpr long PacedBytesPerSecond = 176400;  // 44.1 kHz, 2 channels, 16 bits

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The child's loop: takes 10 ms of audio from the FIFO every 10 ms, on the
// clock, and counts the bytes in `consumed` (shared with the parent).
[[noreturn]] void drainFifoInRealTime(const char* fifo, std::atomic<std::uint64_t>* consumed) {
    std::vector<char> block(PacedBytesPerSecond / 100);
    std::uint64_t total = 0;
    while (true) {
        int fd = ::open(fifo, O_RDONLY);  // waits for the player to open the device
        if (fd < 0) _exit(1);
        double start = monotonicSeconds();
        std::uint64_t startTotal = total;
        while (true) {
            double due = start + static_cast<double>(total - startTotal) / PacedBytesPerSecond;
            double wait = due - monotonicSeconds();
            if (wait > 0) {
                timespec pause{static_cast<time_t>(wait), static_cast<long>((wait - static_cast<time_t>(wait)) * 1e9)};
                nanosleep(&pause, nullptr);
            }
            ssize_t got = ::read(fd, block.data(), block.size());
            if (got <= 0) break;  // the player closed the device; wait for the next open
            total += static_cast<std::uint64_t>(got);
            consumed->store(total);
        }
        ::close(fd);
    }
}

void BM_PlayMp3OnPacedOutput(benchmark::State& state) {
    const double warmUp = 1.0;
    const double listen = 10.0;
    fs::path fifo = fixtures().dir / "pcm.fifo";
    fs::path config = fixtures().dir / "asound.conf";
    ::mkfifo(fifo.c_str(), 0600);
    std::ofstream(config) << "pcm.!default { type plug slave { pcm \"paced\" format S16_LE rate 44100 channels 2 } }\n"
                             "pcm.paced { type file slave.pcm \"null\" file \"" << fifo.string() << "\" format \"raw\" }\n"
                             "pcm.null { type null }\n";
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    void* shared = mmap(nullptr, sizeof(std::atomic<std::uint64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    auto* consumed = new (shared) std::atomic<std::uint64_t>(0);
    pid_t drain = fork();
    if (drain == 0) drainFifoInRealTime(fifo.c_str(), consumed);
    double msPerSecond = 0.0;
    for (auto _ : state) {
        if (!BASS_Init(-1, 192000, 0, 0, nullptr)) {  // as the player starts its engine
            state.SkipWithError("the paced device did not open");
            break;
        }
        DWORD channel = BASS_StreamCreateFile(false, fixtures().mp3.c_str(), 0, 0, 0);
        BASS_ChannelPlay(channel, false);
        std::this_thread::sleep_for(std::chrono::duration<double>(warmUp));
        double cpuBefore = processCpuSeconds();
        std::uint64_t bytesBefore = consumed->load();
        std::this_thread::sleep_for(std::chrono::duration<double>(listen));
        double cpu = processCpuSeconds() - cpuBefore;
        double audioSeconds = static_cast<double>(consumed->load() - bytesBefore) / PacedBytesPerSecond;
        BASS_Free();
        msPerSecond = audioSeconds > 0 ? cpu * 1000.0 / audioSeconds : 0.0;
        state.counters["audio_s"] = audioSeconds;
        state.SetIterationTime(listen);
    }
    kill(drain, SIGKILL);
    waitpid(drain, nullptr, 0);
    munmap(shared, sizeof(std::atomic<std::uint64_t>));
    ::unsetenv("ALSA_CONFIG_PATH");
    state.counters["cpu_ms_per_audio_s"] = msPerSecond;
}

}  // namespace

BENCHMARK(BM_DecodeMp3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFlac)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekMp3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeTags)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMp3OnNoSound)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveformScanMp3)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMp3OnPacedOutput)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
