// Adding a folder of 10,000 small tagged MP3 files to the play list, with
// tags and lengths: the whole add (scan, probe, rows) and the probe alone,
// by the header route and by the decoder. Files per second are printed as
// the items-per-second counter.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/engine.h"
#include "audio/fast_probe.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "gui/list_grid.h"
#include "media/folder_scan.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "platform/code_page.h"

namespace {

namespace fs = std::filesystem;
// The corpus size: Corpus makes this many copies, AddFolder expects exactly this many play list
// rows, and ProbeHeaders probes every one of them.
constexpr int FileCount = 10000;

// Builds a folder under the temporary directory, named with the process id, holding one tagged
// one-second MP3 made by ffmpeg and then FileCount byte-identical copies of it in music/; the
// destructor deletes the whole tree.
struct Corpus {
    fs::path root;
    Corpus() {
        root = fs::temp_directory_path() / ("quelmor-scan-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "music");
        fs::path seed = root / "seed.mp3";
        std::string command =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:duration=1 "
            "-c:a libmp3lame -b:a 32k -id3v2_version 3 -write_id3v1 1 -metadata title=Song "
            "-metadata artist=Singer -metadata album=Record -metadata genre=Jazz \"" +
            seed.string() + "\" >/dev/null 2>&1";
        // Without ffmpeg no seed file exists and every benchmark would measure nothing, so the run
        // stops here.
        if (std::system(command.c_str()) != 0) std::abort();
        for (int i = 0; i < FileCount; ++i)
            fs::copy_file(seed, root / "music" / ("track" + std::to_string(i) + ".mp3"));
    }
    ~Corpus() { fs::remove_all(root); }
};

// A function-local static, so the 10,000 copies are made once, by whichever benchmark runs first,
// and removed at program exit.
Corpus& corpus() {
    static Corpus c;
    return c;
}

LRESULT noCallback(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// Hands scanFolder the play list grid set for the current iteration, whose rowCount is checked
// afterwards.
struct Host : MediaHost {
    ListGrid* grid = nullptr;
    ListGrid* playList() override { return grid; }
};

void setUpCategories() {
    buildFileCategories(fileCategories());
    FileCategory* lossy = fileCategories().at(CategoryLossy);
    addExtension(lossy, u"mp3");
    lossy->enabled = true;
}

void AddFolder(benchmark::State& state) {
    corpus();
    setUpCategories();
    // The trailing slash lets u"music/" be appended directly at the scanFolder call.
    std::u16string folder = utf8ToUtf16(corpus().root.string() + "/");
    for (auto _ : state) {
        Host host;
        // A new grid each iteration starts at zero rows, so the check below counts only this
        // iteration's additions.
        auto playList = std::make_unique<ListGrid>(0, 0, 300, 200, noCallback);
        setUpPlayListColumns(*playList);
        host.grid = playList.get();
        setMediaHost(&host);
        ListGrid source(0, 0, 300, 200, noCallback);
        setUpPlayListColumns(source);
        source.addRow();
        source.setCellText(PlayListFolder, -1, folder.c_str(), -1);
        source.setCellText(PlayListName, -1, u"music", -1);
        // A list in the play list's layout hands over files; the folder goes
        // through Scan folder directly, as a folder entry of the browser does.
        listBusy() = true;
        scanFolder(folder + u"music/", 0);
        listBusy() = false;
        if (playList->rowCount != FileCount) state.SkipWithError("not every file was added");
        // The host is a loop-local object, so it is unregistered before it is destroyed at the end
        // of the iteration.
        setMediaHost(nullptr);
    }
    // Three iterations count 30,000 items, so the items-per-second counter reads as files per
    // second.
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(AddFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void ProbeHeaders(benchmark::State& state) {
    corpus();
    std::u16string folder = utf8ToUtf16((corpus().root / "music").string() + "/");
    for (auto _ : state) {
        for (int i = 0; i < FileCount; ++i) {
            TrackInfo record;
            // Rebuilds the names Corpus wrote, e.g. i = 42 gives track42.mp3.
            std::u16string path = folder + u"track" + utf8ToUtf16(std::to_string(i)) + u".mp3";
            if (!probeFromHeaders(path.c_str(), record)) state.SkipWithError("header route failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(ProbeHeaders)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void ProbeDecoder(benchmark::State& state) {
    corpus();
    // The decoder route runs with the engine started here and stopped after the loop.
    startEngine(audioEngine());
    std::u16string folder = utf8ToUtf16((corpus().root / "music").string() + "/");
    // Only the first 1,000 files are probed, once; items processed uses this same count, so files
    // per second stays comparable with ProbeHeaders.
    const int files = 1000;
    for (auto _ : state) {
        for (int i = 0; i < files; ++i) {
            TrackInfo record;
            std::u16string path = folder + u"track" + utf8ToUtf16(std::to_string(i)) + u".mp3";
            probeTags(path.c_str(), record);
        }
    }
    stopEngine();
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(ProbeDecoder)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
