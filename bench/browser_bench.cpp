// File browser figures: listing a folder of 20,000 files into the FileList
// (sorted, as the player shows it, and unsorted), the bare folder walk, and
// `ls -f` of the same folder as the floor no listing can beat.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/file_categories.h"
#include "gui/file_browser.h"
#include "gui/list_grid.h"
#include "gui/theme_palettes.h"
#include "gui/themes.h"
#include "platform/directory_listing.h"

namespace {

namespace fs = std::filesystem;

// The item rate of every benchmark here is worked out from this count, not from how many files
// were actually created or read.
constexpr int FileCount = 20000;

// A folder of FileCount files of mixed types, made once per run.
class BigFolder {
public:
    // The folder name carries the process id, so two benchmark runs at once each get their own
    // folder.
    BigFolder() {
        path_ = fs::temp_directory_path() / ("quelmor_browser_bench_" + std::to_string(getpid()));
        fs::create_directories(path_);
        const char* extensions[] = {".mp3", ".flac", ".jpg", ".txt", ".mkv", ".ogg", ".cue", ".zip"};
        for (int i = 0; i < FileCount; ++i) {
            // Names cycle through 211 artists and the eight extensions; for example, i = 215 gives
            // "Artist 4 - Track 215.zip" (215 % 211 = 4, 215 % 8 = 7).
            const std::string name = "Artist " + std::to_string(i % 211) + " - Track " + std::to_string(i) +
                                     extensions[i % std::size(extensions)];
            // A file that cannot be created is skipped without an error; the empty file is closed
            // at once.
            if (FILE* file = std::fopen((path_ / name).c_str(), "wb")) std::fclose(file);
        }
        const std::string text = path_.string() + "/";
        // Each byte becomes one UTF-16 unit, and the path keeps its trailing slash.
        wide_.assign(text.begin(), text.end());
    }
    ~BigFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor at
        // exit.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    const char16_t* wide() const { return wide_.c_str(); }

private:
    fs::path path_;
    std::u16string wide_;
};

BigFolder& folder() {
    // The folder is built by the first benchmark that asks for it, before that benchmark's timed
    // loop, and removed at program exit.
    static BigFolder instance;
    return instance;
}

const FileCategoryTable& themedTable() {
    static FileCategoryTable table;
    // The table is filled only on the first call; later calls reuse it as it is.
    if (table.categoryCount == 0) {
        buildFileCategories(table);
        assignCategoryColours(table, themePalette(1099).categories);
        // These lines add extensions to the lossless and lossy categories.
        for (const char16_t* extension : {u"flac", u"wav"}) addExtension(table.at(CategoryLossless), extension);
        for (const char16_t* extension : {u"mp3", u"ogg"}) addExtension(table.at(CategoryLossy), extension);
    }
    return table;
}

void listIntoFileList(benchmark::State& state, bool sort) {
    const char16_t* path = folder().wide();
    const FileCategoryTable& table = themedTable();
    WidgetPtr<ListGrid> list(new ListGrid(0, 0, 600, 700, nullptr));
    // If the list cannot be set up, the benchmark is skipped before any timing starts.
    if (!setupFileList(*list)) {
        state.SkipWithError("file list not set up");
        return;
    }
    list->font.height = 17;
    for (auto _ : state) {
        // Every round lists the whole folder again into the same list; a failed read marks the run
        // but does not stop the loop.
        if (!listFolder(*list, table, path, sort)) state.SkipWithError("folder not readable");
        benchmark::DoNotOptimize(list->rowCount);
    }
    // This counter shows how many rows the last listing left, for comparison with FileCount.
    state.counters["rows"] = list->rowCount;
    state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_ListFolderSorted(benchmark::State& state) {
    listIntoFileList(state, true);
}
BENCHMARK(BM_ListFolderSorted)->Unit(benchmark::kMillisecond);

void BM_ListFolderUnsorted(benchmark::State& state) {
    listIntoFileList(state, false);
}
BENCHMARK(BM_ListFolderUnsorted)->Unit(benchmark::kMillisecond);

// Reading the entries alone, without rows.
void BM_FolderWalk(benchmark::State& state) {
    const std::u16string path = folder().wide();
    for (auto _ : state) {
        // A fresh listing every round makes each walk start by opening the folder.
        DirectoryListing listing;
        FolderEntry entry;
        int count = 0;
        // An unreadable folder counts as zero entries and gives no error.
        if (listing.open(path)) {
            while (listing.next(entry)) ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_FolderWalk)->Unit(benchmark::kMillisecond);

// The floor: `ls -f` (no sorting, no stat) of the same folder, process start
// included.
void BM_LsFloor(benchmark::State& state) {
    // Single quotes keep the path as one shell word, and the output is thrown away.
    const std::string command = "ls -f '" + folder().path().string() + "' > /dev/null";
    for (auto _ : state) {
        // std::system goes through the shell, so each round includes starting both the shell and
        // ls.
        if (std::system(command.c_str()) != 0) state.SkipWithError("ls failed");
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_LsFloor)->Unit(benchmark::kMillisecond);

}  // namespace
