// Play list figures with 100,000 rows: loading and saving PlayList.dcp, the
// memory the rows take, and a whole shuffle cycle of Next. The rows name
// files that do not exist, so every Next opens nothing and walks on: one
// call plays through the whole cycle, pick by pick.
//
// Targets: load under 150 ms, 100,000 rows under 40 MB resident, and a
// shuffle pick that does not grow with the list (never quadratic over a
// cycle).
//
// Also the desktop associations' refresh that a start with
// isSIWithAudioFiles runs when nothing changed (the system's MIME database,
// the engine's usual extensions).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/audio_engine.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "core/random.h"
#include "gui/list_grid.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "media/play_list_file.h"
#include "media/play_order.h"
#include "media/shell_integration.h"
#include "platform/process_launch.h"
#include "platform/program_directory.h"
#include "platform/registry.h"

namespace {

struct GridHost : MediaHost {
    GridHost() : grid(new ListGrid(0, 0, 600, 700, nullptr)) {
        setUpPlayListColumns(*grid);
        setMediaHost(this);
    }
    ~GridHost() override { setMediaHost(nullptr); }
    ListGrid* playList() override { return grid.get(); }
    WidgetPtr<ListGrid> grid;
};

// A saved list of `rows` tracks in nested folders, a third of them played.
std::string listImage(int rows) {
    std::string out = "\xEF\xBB\xBF[Quelmor 1.0 PlayList]";
    out.push_back('\0');
    out += "\r\n#Elements: " + std::to_string(rows) + '\0' + "\r\n#NowPlaying: 0" + '\0' + "\r\n";
    for (int i = 0; i < rows; ++i) {
        out += "/home/user/Music/Artist " + std::to_string(i / 500) + "/Album " + std::to_string(i / 12) +
               "/" + std::to_string(i % 12 + 1) + " Track title number " + std::to_string(i) +
               (i % 3 ? ".mp3" : ".flac");
        out.push_back('\0');
        out += std::to_string(180000 + i % 120000);
        out.push_back('\0');
        out += i % 3 == 0 ? std::to_string(i / 3) : "-1";
        out.push_back('\0');
        out += "\r\n";
    }
    return out;
}

double residentMegabytes() {
    long pages = 0, resident = 0;
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(file);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string temporaryFolder() {
    char pattern[] = "/tmp/quelmor-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string("/tmp/");
}

void BM_LoadPlayList(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::string folder = temporaryFolder();
    setProgramDirectoryOverride(std::u16string(folder.begin(), folder.end()));
    {
        FILE* file = std::fopen((folder + "PlayList.dcp").c_str(), "wb");
        const std::string image = listImage(rows);
        std::fwrite(image.data(), 1, image.size(), file);
        std::fclose(file);
    }
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* host = new GridHost;
        const double before = residentMegabytes();
        state.ResumeTiming();
        loadPlayList(playOrderState());
        state.PauseTiming();
        // The largest growth: a later load may reuse what an earlier one freed.
        grown = std::max(grown, residentMegabytes() - before);
        benchmark::DoNotOptimize(host->grid->rowCount);
        delete host;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["rowsMB"] = grown;
    std::remove((folder + "PlayList.dcp").c_str());
    setProgramDirectoryOverride(u"");
}
BENCHMARK(BM_LoadPlayList)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SavePlayList(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    GridHost host;
    readPlayListImage(listImage(rows), *host.grid, playOrderState());
    const std::string folder = temporaryFolder();
    setProgramDirectoryOverride(std::u16string(folder.begin(), folder.end()));
    for (auto _ : state) benchmark::DoNotOptimize(savePlayList());
    state.counters["rows"] = rows;
    std::remove((folder + "PlayList.dcp").c_str());
    setProgramDirectoryOverride(u"");
}
BENCHMARK(BM_SavePlayList)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One Next call tries every row once in shuffled order, each pick a failed
// open, so the time per item is the cost of a pick.
void BM_ShuffleCycle(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    appState().isShuffle = true;
    appState().isLoopPlayList = false;
    audioEngine().quietOpen = true;
    randomGenerator().seed(1);
    GridHost host;
    std::string image = listImage(rows);
    for (auto _ : state) {
        state.PauseTiming();
        readPlayListImage(image, *host.grid, playOrderState());
        resetOrder(false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(playNext(false));
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ShuffleCycle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RefreshAssociationsUnchanged(benchmark::State& state) {
    const std::string folder = temporaryFolder();
    ::setenv("XDG_DATA_HOME", (folder + "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    setRegistryFolder(folder + "config/quelmor");
    setProcessStartHook([](const std::vector<std::u16string>&) { return true; });
    FileCategoryTable& table = fileCategories();
    buildFileCategories(table);
    for (const char16_t* e : {u"flac", u"wav", u"ape", u"wv", u"tta", u"aiff", u"alac", u"m4a"})
        addExtension(table.at(CategoryLossless), e);
    for (const char16_t* e :
         {u"mp3", u"mp2", u"mp1", u"ogg", u"oga", u"opus", u"aac", u"wma", u"mpc", u"spx"})
        addExtension(table.at(CategoryLossy), e);
    for (const char16_t* e : {u"mod", u"xm", u"s3m", u"it", u"mtm", u"umx", u"mo3"})
        addExtension(table.at(CategoryModules), e);
    registerAssociations();
    for (auto _ : state) refreshAssociations();
    state.counters["extensions"] = 25;
    removeAssociations(false);
    setProcessStartHook(nullptr);
    setRegistryFolder("");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RefreshAssociationsUnchanged)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
