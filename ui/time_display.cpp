/*
 * Builds the time texts of the main window: the status list's track and time rows, and the seek
 * bar's position, length and percent texts and its position line. Each status row keeps its
 * caption up to the last dot and takes a new value after it. refreshTimeDisplay reads the play
 * order state and the seek bar, rewrites both rows, and remeasures the column only when the time
 * text's length changed.
 */
#include "ui/time_display.h"

#include <cstdio>

#include "core/app_state.h"
#include "gui/list_grid.h"
#include "media/play_list.h"
#include "platform/failure_log.h"
#include "platform/message_queue.h"
#include "ui/main_window.h"

namespace {

// Widens each byte to one char16_t unchanged; here it only carries the digits and signs that
// snprintf writes.
std::u16string ascii(const char* text) {
    std::u16string result;
    while (*text) result.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text++)));
    return result;
}

}  // namespace

std::u16string withStatusValue(const std::u16string& row, const std::u16string& value) {
    // The caption runs up to and including the last dot, and a row without a dot gets one: "音轨."
    // with "3 / 10" gives "音轨.3 / 10".
    const std::size_t dot = row.rfind(u'.');
    std::u16string result = dot == std::u16string::npos ? row + u"." : row.substr(0, dot + 1);
    return result + value;
}

std::u16string statusTimeValue(std::uint64_t playedDuration, std::uint64_t totalDuration,
                               std::int32_t position, std::int32_t length, bool fromPlayList) {
    std::uint64_t elapsed = playedDuration;
    // From the PlayList, what is left of the current track comes off the played duration: played
    // 300000, length 200000 and position 50000 give 150000.
    if (fromPlayList && length > position) {
        const auto left = static_cast<std::uint64_t>(length - position);
        // A track's remainder can exceed what was counted while totals are
        // being rebuilt; the display never wraps below zero.
        elapsed = elapsed > left ? elapsed - left : 0;
    }
    return formatDuration(elapsed, true) + u" / " + formatDuration(totalDuration, true);
}

std::u16string statusTracksValue(std::uint32_t playedCount, int rowCount) {
    char text[40];
    std::snprintf(text, sizeof text, "%u / %i", playedCount, rowCount);
    return ascii(text);
}

SeekTexts seekTexts(std::int32_t value, std::int32_t maximum, bool graphical) {
    SeekTexts texts;
    const auto position = static_cast<std::uint64_t>(value > 0 ? value : 0);
    const auto length = static_cast<std::uint64_t>(maximum > 0 ? maximum : 0);
    texts.position = formatDuration(position, !graphical);
    texts.length = formatDuration(length, !graphical);
    // The percent truncates: 1500 of 4000 gives 37%; a maximum of zero or less gives 0%.
    char percent[24];
    std::snprintf(percent, sizeof percent, "%i%%",
                  maximum > 0 ? static_cast<int>(static_cast<std::int64_t>(position) * 100 / maximum) : 0);
    texts.percent = ascii(percent);
    return texts;
}

int positionLineX(int width, std::int32_t value, std::int32_t maximum) {
    // Rounds to the nearest of width - 2 columns: width 102, value 150 and maximum 300 give 50;
    // zero means no line is drawn.
    if (maximum <= 0 || value <= 0) return 0;
    const std::int64_t span = width - 2;
    return static_cast<int>((span * value + maximum / 2) / maximum);
}

void refreshTimeDisplay(bool keepTracks, bool repaint) {
    MainWindow& m = mainWindow();
    ListGrid* status = m.status;
    if (!status || !m.seekBar) return;
    const PlayOrderState& order = playOrderState();
    const int rows = m.playListGrid ? m.playListGrid->rowCount : 0;
    // With keepTracks the track row stays; otherwise it shows playedCount over the PlayList's
    // rows, 0 when there is no grid.
    if (!keepTracks) {
        const char16_t* row = status->cellText(0, StatusTracksRow);
        const std::u16string text =
            withStatusValue(row ? row : u"音轨.", statusTracksValue(order.playedCount, rows));
        logIfFailed(status->setCellText(0, StatusTracksRow, text.c_str(), -1), "setCellText");
    }
    const char16_t* row = status->cellText(0, StatusTimeRow);
    const std::u16string before = row ? row : u"时间.";
    const std::u16string text =
        withStatusValue(before, statusTimeValue(order.playedDuration, order.totalDuration, m.seekBar->value,
                                                m.seekBar->maximum, order.fromPlayList));
    logIfFailed(status->setCellText(0, StatusTimeRow, text.c_str(), -1), "setCellText");
    // Remeasuring is skipped while the text keeps its length, the usual case as the time ticks on.
    if (text.size() != before.size()) {
        status->remeasureColumn(0, 0, 2);
        // A status list alone on its side sizes with its text.
        const AppState& state = appState();
        // LCR 1 unswapped or LCR 2 swapped leaves the status list alone on its side.
        const bool alone = (state.LCR == 1 && !state.isSwapPanels) || (state.LCR == 2 && state.isSwapPanels);
        if (alone && m.window.hwnd) SendMessageW(m.window.hwnd, WM_SIZE, 0, 0);
    }
    if (repaint && m.ready) status->redraw();
}
