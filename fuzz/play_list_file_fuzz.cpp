// PlayList.dcp images: the reader keeps what it can read, and what it read
// writes back into an image that reads back to the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gui/list_grid.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "media/play_list_file.h"

namespace {

struct GridHost : MediaHost {
    GridHost() : grid(new ListGrid(0, 0, 300, 200, nullptr)) { setUpPlayListColumns(*grid); }
    ListGrid* playList() override { return grid.get(); }
    WidgetPtr<ListGrid> grid;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static GridHost* host = new GridHost;
    setMediaHost(host);
    PlayOrderState state;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!readPlayListImage(bytes, *host->grid, state)) return 0;
    if (state.nowPlaying < 0 || state.nowPlaying > host->grid->rowCount) std::abort();
    if (state.playedDuration > state.totalDuration) std::abort();
    const int rows = host->grid->rowCount;
    const std::string first = playListImage(*host->grid, state.nowPlaying);
    PlayOrderState again;
    if (!readPlayListImage(first, *host->grid, again) || host->grid->rowCount != rows) std::abort();
    if (playListImage(*host->grid, again.nowPlaying) != first) std::abort();
    return 0;
}
