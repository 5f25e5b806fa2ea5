// A recording stand-in for the main window around a PlayList grid without a
// window, with a recognisable style per file type, for the play list and
// play order tests.
#pragma once

#include <string>
#include <vector>

#include "audio/playback_channel.h"
#include "core/file_categories.h"
#include "gui/list_grid.h"
#include "media/media_host.h"
#include "media/play_list.h"

namespace test {

// Icons and colours that tell the types apart.
constexpr int LosslessIcon = 3, LossyIcon = 4, ModuleIcon = 5, NowPlayingIcon = 9;
// The colours are small, distinct numbers, so a test can tell from a row's colour which style it
// got.
constexpr COLORREF LosslessColour = 0x000011, LossyColour = 0x000012, ModuleColour = 0x000013;
// NormalText is set in the constructor as the grid's default row text colour.
constexpr COLORREF PlayedColour = 0x000015, NowPlayingColour = 0x000017, NormalText = 0x0000AA;

// Stands in for the main window. It gives the play-list code a real grid, keeps the seek bar,
// status text and play-button image as plain fields, and records the other callbacks by name in
// calls.
class RecordingHost : public MediaHost {
public:
    // Builds a 300 by 200 grid with no parent and the play-list columns, fills the category table
    // if it is still short, and restyles five categories. It then clears the now-playing path and
    // resets the play-order state. Registering as media host comes last, so later play-list calls
    // work on this grid, and a second host starts a fresh, empty list.
    RecordingHost() : grid(new ListGrid(0, 0, 300, 200, nullptr)) {
        setUpPlayListColumns(*grid);
        grid->rowTextDefault = NormalText;
        FileCategoryTable& table = fileCategories();
        // The table is built only once. The styles below are written again for every host into the
        // shared table, and they stay there after the host is destroyed.
        if (table.categoryCount < FileCategoryCount) buildFileCategories(table);
        style(CategoryLossless, LosslessIcon, LosslessColour);
        style(CategoryLossy, LossyIcon, LossyColour);
        style(CategoryModules, ModuleIcon, ModuleColour);
        style(CategoryPlayList15, 0, PlayedColour);
        style(CategoryNowPlaying, NowPlayingIcon, NowPlayingColour);
        setNowPlayingPath(nullptr);
        playOrderState() = PlayOrderState{};
        playOrderChanged();
        setMediaHost(this);
    }
    // Unregisters first, then clears the play-order state and the now-playing path, so the next
    // test begins empty.
    ~RecordingHost() override {
        setMediaHost(nullptr);
        playOrderState() = PlayOrderState{};
        setNowPlayingPath(nullptr);
    }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    ListGrid* playList() override { return grid.get(); }
    void repaintPlayList() override { calls.push_back("repaintPlayList"); }
    void refreshFileBrowser(bool repaint) override { calls.push_back(repaint ? "browser+paint" : "browser"); }
    std::u16string statusText() override { return status; }
    void setStatusText(const std::u16string& text) override { status = text; }
    void postRedrawStatus() override { calls.push_back("redrawStatus"); }
    void refreshTimeDisplay() override { ++timeRefreshes; }
    int playButtonImage() override { return playImage; }
    void setPlayButtonImage(int image) override { playImage = image; }
    std::int32_t seekBarPosition() override { return seekPosition; }
    std::int32_t seekBarLength() override { return seekLength; }
    void setSeekBar(std::int32_t position, std::int32_t length) override {
        seekPosition = position;
        seekLength = length;
    }
    // Stores the position and returns false in every case.
    bool moveSeekBar(std::int32_t position) override {
        seekPosition = position;
        return false;
    }
    void postNextHotkey() override { calls.push_back("nextHotkey"); }
    void closeStatisticsInterval() override { calls.push_back("closeInterval"); }
    void startStatisticsInterval() override { calls.push_back("startInterval"); }

    // How many times a callback with that name was recorded.
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call ? 1 : 0;
        return n;
    }

    // Appends rows "/music/<name>" with the given durations.
    void addRows(std::initializer_list<std::pair<const char16_t*, int>> rows) {
        for (const auto& [name, duration] : rows) {
            std::u16string folder, title, extension;
            // Splits the joined path back into the folder, title and extension that appendRow
            // takes.
            splitRowPath(std::u16string(u"/music/") + name, folder, title, extension);
            appendRow(folder.c_str(), title.c_str(), extension.c_str(), duration, false);
        }
    }
    std::int32_t order(int row) const { return grid->rows[row].cells[PlayListOrder].value; }
    std::int32_t icon(int row) const { return grid->rows[row].cells[PlayListIcon].value; }
    COLORREF colour(int row) const { return grid->rows[row].colour; }
    // The play-order numbers from top to bottom, where -1 marks an unplayed row.
    std::vector<std::int32_t> orders() const {
        std::vector<std::int32_t> numbers;
        for (int r = 0; r < grid->rowCount; ++r) numbers.push_back(order(r));
        return numbers;
    }

    WidgetPtr<ListGrid> grid;
    std::vector<std::string> calls;
    std::u16string status;
    int timeRefreshes = 0;
    int playImage = PlayButtonPlay;
    std::int32_t seekPosition = 0;
    std::int32_t seekLength = 1;

private:
    // Writes the icon and colour into that entry of the shared category table, where rows of that
    // category pick them up.
    static void style(std::int32_t index, std::int32_t icon, COLORREF colour) {
        FileCategory* type = fileCategories().at(index);
        type->icon = icon;
        type->colour = colour;
    }
};

}  // namespace test
