// List grid figures with large lists: adding rows, painting one page, a page
// with one huge cell, Page Down, sorting by the key column and a substring
// search. The list paints into an off-screen surface, so no display is needed.
//
// Targets: a page paints in under 2 ms whatever the row count; sorting
// 100,000 natural-order names takes under 150 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gui/list_grid.h"
#include "platform/bitmaps.h"
#include "platform/device_context.h"

namespace {

constexpr int ListWidth = 600;
constexpr int ListHeight = 700;  // about 40 rows of 17 pixels

// A memory DC with a bitmap, standing in for a window's back buffer.
class OffscreenBuffer {
public:
    OffscreenBuffer() {
        surface.memoryDC = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(nullptr, ListWidth + 20, ListHeight + 20);
        SelectObject(surface.memoryDC, bitmap_);
        surface.width = ListWidth + 20;
        surface.height = ListHeight + 20;
    }
    ~OffscreenBuffer() {
        DeleteDC(surface.memoryDC);
        DeleteObject(bitmap_);
        surface.memoryDC = nullptr;
    }
    OffscreenBuffer(const OffscreenBuffer&) = delete;
    OffscreenBuffer& operator=(const OffscreenBuffer&) = delete;

    Surface surface;

private:
    HBITMAP bitmap_ = nullptr;
};

std::u16string widen(const std::string& narrow) {
    return std::u16string(narrow.begin(), narrow.end());
}

// Names as a folder listing has them: some folders, mostly numbered tracks,
// in shuffled order.
std::vector<std::u16string> makeNames(int count) {
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i % 20 == 0) {
            names.push_back(widen("Album " + std::to_string(i / 20)));
        } else {
            names.push_back(
                widen("Artist " + std::to_string(i % 97) + " - Track" + std::to_string(i) + ".flac"));
        }
    }
    std::mt19937 random(12345);
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

// A file-browser-like list: icon, name (type 1, the key column), size, type.
struct BenchList {
    explicit BenchList(int rows) : list(new ListGrid(10, 10, ListWidth, ListHeight, nullptr)) {
        createFont(list->font, u"Tahoma", 13, 0, RUSSIAN_CHARSET);
        list->font.height = 17;
        list->attachSurface(buffer.surface);
        list->focusState = FocusHas;
        setUpColumns(*list);
        fill(*list, makeNames(rows));
    }

    static void setUpColumns(ListGrid& grid) {
        grid.addColumns(4);
        grid.columns[0].type = ColumnIcon;
        grid.columns[0].width = 21;
        grid.columns[1].type = ColumnName;
        grid.columns[1].widthMode = WidthFill;
        grid.columns[2].type = ColumnNumber;
        grid.columns[2].width = 70;
        grid.columns[2].align = TA_RIGHT;
        grid.keyColumn = 1;
    }

    static void fill(ListGrid& grid, const std::vector<std::u16string>& names) {
        int index = 0;
        for (const std::u16string& name : names) {
            grid.addRow();
            grid.setCellValue(0, ListNoIcon);
            grid.setCellText(1, -1, name.c_str(), -1);
            const bool folder = name[0] == u'A' && name[1] == u'l';
            if (folder) grid.cell(1, -1)->group = CellGroupFirst;
            grid.setCellValue(2, index++ * 4096);
            grid.setCellText(3, -1, folder ? u"<Папка>" : u"flac", 0);
        }
    }

    OffscreenBuffer buffer;
    WidgetPtr<ListGrid> list;
};

void AddRows(benchmark::State& state) {
    const auto names = makeNames(static_cast<int>(state.range(0)));
    OffscreenBuffer buffer;
    for (auto _ : state) {
        WidgetPtr<ListGrid> list(new ListGrid(10, 10, ListWidth, ListHeight, nullptr));
        createFont(list->font, u"Tahoma", 13, 0, RUSSIAN_CHARSET);
        list->attachSurface(buffer.surface);
        BenchList::setUpColumns(*list);
        BenchList::fill(*list, names);
        benchmark::DoNotOptimize(list->rowCount);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AddRows)->Arg(100000)->Unit(benchmark::kMillisecond);

void PaintPage(benchmark::State& state) {
    BenchList bench(static_cast<int>(state.range(0)));
    bench.list->setFocusRowCentred(bench.list->rowCount / 2);
    for (auto _ : state) benchmark::DoNotOptimize(bench.list->paint());
    state.counters["rows in view"] = bench.list->fullRows(true);
}
BENCHMARK(PaintPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A page where one name is range(0) characters long: the cell is drawn and
// measured only as far as it can show.
void PaintPageWithHugeCell(benchmark::State& state) {
    BenchList bench(100);
    const std::u16string huge(static_cast<std::size_t>(state.range(0)), u'W');
    bench.list->setCellText(1, 3, huge.c_str(), -1);
    for (auto _ : state) benchmark::DoNotOptimize(bench.list->paint());
}
BENCHMARK(PaintPageWithHugeCell)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void PageDown(benchmark::State& state) {
    BenchList bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (bench.list->focusRow >= bench.list->rowCount - 1) bench.list->onKey(WM_KEYDOWN, VK_HOME, 0);
        bench.list->onKey(WM_KEYDOWN, VK_NEXT, 0);  // moves and repaints
    }
}
BENCHMARK(PageDown)->Arg(100000)->Unit(benchmark::kMicrosecond);

void SortByKeyColumn(benchmark::State& state) {
    BenchList bench(static_cast<int>(state.range(0)));
    ListGrid& list = *bench.list;
    // Every round sorts the same shuffled order.
    std::vector<ListRow> shuffled(list.rows, list.rows + list.rowCount);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(static_cast<void*>(list.rows), shuffled.data(), shuffled.size() * sizeof(ListRow));
        state.ResumeTiming();
        list.sort(list.keyColumn);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SortByKeyColumn)->Arg(100000)->Unit(benchmark::kMillisecond);

void SubstringSearch(benchmark::State& state) {
    BenchList bench(static_cast<int>(state.range(0)));
    ListGrid& list = *bench.list;
    list.searchMode = true;
    list.searchBox->visible = true;
    list.searchBox->text.assign(u"*track777");
    int hits = 0;
    for (auto _ : state) {
        list.runSearch();  // marks every row, moves the focus, repaints
        hits = 0;
        for (int r = 0; r < list.rowCount; ++r) hits += list.rows[r].searchHit;
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SubstringSearch)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
