/*
 * Keeps listening totals per distinct track and moves them to and from Scrobbler.dcp. beginTrack
 * finds or appends the matching StatEntry and makes it current. startInterval stamps clockSource
 * and closeInterval adds the elapsed milliseconds, both only while timing is set, and endTrack
 * drops the current entry. encodeStatistics and decodeStatistics turn the entry list into the
 * zero-terminated file image with CR LF line ends and back, and saveStatistics and loadStatistics
 * wrap them around the file. statisticsRows and fillStatisticsTable turn the entries into table
 * texts.
 */
#include "media/play_statistics.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/app_state.h"
#include "core/file_categories.h"
#include "core/text_utils.h"
#include "gui/list_grid.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/program_directory.h"

namespace {

// decodeStatistics requires the byte-order mark followed directly by HeaderText; the count key may
// come anywhere after them.
constexpr std::string_view Mark = "\xEF\xBB\xBF";
constexpr std::string_view HeaderText = "[Quelmor 1.0 Scrobbler]";
constexpr std::string_view CountKey = "#Elements:";
// The rows below this index get the played colour.
constexpr int FirstRowsInTextColour = 10;

std::int64_t systemClock() {
    using namespace std::chrono;
    // 100 ns units, the resolution the interval arithmetic is written for.
    return duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(
               system_clock::now().time_since_epoch())
        .count();
}

// This is file state that tests replace through setStatisticsClock.
StatisticsClock clockSource = systemClock;

bool emptyText(const TextBuffer& text) {
    return text.empty();
}

// Genre and year: equal when either side has nothing.
bool looselyEqual(const TextBuffer& a, const TextBuffer& b) {
    // An entry saved without a genre matches a later record that has one, and the reverse also
    // holds.
    if (emptyText(a) || emptyText(b)) return true;
    return a.view() == b.view();
}

bool matches(const StatEntry& entry, const TrackInfo& record) {
    // The length must match exactly before any text is compared.
    if (entry.length != record.length) return false;
    // compareExactly is 0 when its own text is null or the other is empty:
    // the record's missing tag or the entry's empty field.
    if (record.title.compareExactly(entry.title) != 0) return false;
    if (record.album.compareExactly(entry.album) != 0) return false;
    if (record.artist.compareExactly(entry.artist) != 0) return false;
    return looselyEqual(entry.genre, record.genre) && looselyEqual(entry.year, record.year);
}

void copyText(TextBuffer& to, const TextBuffer& from) {
    // A null source leaves the target as it was.
    if (from.text) to.assign(from.text);
}

void appendField(std::string& out, std::string_view text) {
    out.append(text);
    // Each field ends in a zero byte even when it is empty, so every row has exactly seven fields
    // for the reader to count.
    out.push_back('\0');
}

std::string utf8Of(const TextBuffer& text) {
    return utf16ToUtf8(text.view());
}

// Reads one zero-terminated field at `at`; false when the data ends first.
bool takeField(std::string_view bytes, std::size_t& at, std::string_view& field) {
    // at == size is allowed and fails on the search below. Example: for "ab\0c" from 0, the field
    // is "ab" and at becomes 3; from 3 no zero byte follows, so the call returns false.
    if (at > bytes.size()) return false;
    std::size_t zero = bytes.find('\0', at);
    if (zero == std::string_view::npos) return false;
    field = bytes.substr(at, zero - at);
    at = zero + 1;
    return true;
}

void assignUtf8(TextBuffer& to, std::string_view field) {
    // An empty field leaves the new entry's text empty.
    if (field.empty()) return;
    to.assign(std::u16string_view(utf8ToUtf16(field)));
}

void showWriteError(int code) {
    char text[512];
    std::snprintf(text, sizeof text, "Error code \"%d\":\n%s", code, std::strerror(code));
    MessageBoxA(0, text, "Error occurred", MB_SYSTEMMODAL | MB_ICONERROR);
}

std::u16string twoDigits(int value) {
    char text[16];
    // Pads to two digits, so 7 becomes "07"; larger values keep all their digits.
    std::snprintf(text, sizeof text, "%02i", value);
    return utf8ToUtf16(text);
}

}  // namespace

StatLog& statLog() {
    static StatLog log;
    return log;
}

void setStatisticsClock(StatisticsClock clock) {
    // Null restores systemClock.
    clockSource = clock ? clock : systemClock;
}

void beginTrack(StatLog& log, const TrackInfo& record) {
    if (!appState().isScrobblerEnabled) return;
    StatEntry* found = nullptr;
    // A linear scan that skips null slots; the first match wins.
    for (StatEntry* entry : log.entries) {
        if (entry && matches(*entry, record)) {
            found = entry;
            break;
        }
    }
    if (!found) {
        found = log.entries.appendNew();
        if (!found) return;  // the heap has reported it; nothing is timed
        copyText(found->title, record.title);
        copyText(found->artist, record.artist);
        copyText(found->album, record.album);
        copyText(found->genre, record.genre);
        copyText(found->year, record.year);
        found->length = record.length;
    }
    // A found entry and a new entry both become current with timing set; no interval is open yet.
    log.current = found;
    log.timing = true;
}

void closeInterval(StatLog& log) {
    bool open = log.intervalOpen;
    // intervalOpen is cleared before the checks, so a second close adds nothing.
    log.intervalOpen = false;
    if (!open || !log.timing || !log.current) return;
    // Divides 100 ns units by 10000 to get ms; for example, 25,000,000 units give 2500 ms.
    std::int64_t elapsed = (clockSource() - log.startTime) / 10000;
    if (elapsed > 0) log.current->listened += static_cast<std::uint64_t>(elapsed);
}

void startInterval(StatLog& log) {
    if (!log.timing || !appState().isScrobblerEnabled) return;
    // Calling this again restarts the interval from the later time.
    log.startTime = clockSource();
    log.intervalOpen = true;
}

void endTrack(StatLog& log) {
    log.intervalOpen = false;
    log.timing = false;
    log.current = nullptr;
}

void clearStatistics(StatLog& log) {
    log.current = nullptr;
    log.timing = false;
    log.intervalOpen = false;
    log.entries.freeAll();
}

std::string encodeStatistics(const StatLog& log) {
    std::int32_t count = 0;
    // Only non-null slots are counted, so the count matches the rows written below.
    for (const StatEntry* entry : log.entries) count += entry ? 1 : 0;
    std::string out;
    out.append(Mark);
    appendField(out, HeaderText);
    out.append("\r\n");
    appendField(out, std::string(CountKey) + " " + std::to_string(count));
    out.append("\r\n");
    for (const StatEntry* entry : log.entries) {
        if (!entry) continue;
        appendField(out, utf8Of(entry->artist));
        appendField(out, utf8Of(entry->title));
        appendField(out, utf8Of(entry->album));
        appendField(out, utf8Of(entry->genre));
        appendField(out, utf8Of(entry->year));
        appendField(out, std::to_string(entry->length));
        // listened is written in hex and read back with parseHex.
        appendField(out, formatHex(entry->listened));
        out.append("\r\n");
    }
    return out;
}

bool decodeStatistics(StatLog& log, std::string_view bytes) {
    // The log is cleared first, so a wrong header leaves it empty.
    clearStatistics(log);
    std::size_t headerBytes = Mark.size() + HeaderText.size();
    if (bytes.size() < headerBytes || bytes.substr(0, Mark.size()) != Mark ||
        bytes.substr(Mark.size(), HeaderText.size()) != HeaderText) {
        return false;
    }
    std::size_t key = bytes.find(CountKey, headerBytes);
    // A file without a count gives an empty log and still succeeds.
    if (key == std::string_view::npos) return true;
    std::size_t at = key + CountKey.size();
    std::string_view countText;
    if (!takeField(bytes, at, countText)) return true;
    // countText still holds the space written after the colon.
    std::int32_t count = parseDecimal(std::string(countText).c_str());
    // A count larger than the number of rows stops at the first incomplete row.
    for (std::int32_t i = 0; i < count; ++i) {
        // One line end before each row: CR LF, or a bare LF from a hand-edited
        // file. Only one, as a text may itself start with a line break.
        if (at < bytes.size() && bytes[at] == '\r') ++at;
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        std::string_view fields[7];
        bool whole = true;
        for (std::string_view& field : fields) whole = whole && takeField(bytes, at, field);
        if (!whole) break;  // a row cut off by the end of the data is dropped
        StatEntry* entry = log.entries.appendNew();
        if (!entry) break;
        assignUtf8(entry->artist, fields[0]);
        assignUtf8(entry->title, fields[1]);
        assignUtf8(entry->album, fields[2]);
        assignUtf8(entry->genre, fields[3]);
        assignUtf8(entry->year, fields[4]);
        entry->length = parseDecimal(std::string(fields[5]).c_str());
        entry->listened = parseHex(std::string(fields[6]).c_str());
    }
    return true;
}

std::u16string statisticsPath() {
    return settingsDirectory() + u"Scrobbler.dcp";
}

bool saveStatistics(const StatLog& log) {
    std::string path = utf16ToPath(statisticsPath());
    // errno is reset, so an earlier value is not reported; EIO covers a failure that left errno at
    // 0.
    errno = 0;
    if (!replaceFileAtomically(path, encodeStatistics(log))) {
        showWriteError(errno ? errno : EIO);
        return false;
    }
    return true;
}

bool loadStatistics(StatLog& log) {
    // Read in one piece; a FIFO or device under the file's name counts as missing.
    std::string bytes;
    if (!readRegularFile(utf16ToPath(statisticsPath()), bytes)) return false;
    return decodeStatistics(log, bytes);
}

std::u16string formatListened(std::uint64_t milliseconds) {
    std::uint64_t seconds = milliseconds / 1000;
    // Example: 3,725,000 ms is 3725 s, which gives "1:02:05"; 59,000 ms gives "00:59".
    if (seconds < 3600)
        return twoDigits(static_cast<int>(seconds / 60)) + u":" + twoDigits(static_cast<int>(seconds % 60));
    return utf8ToUtf16(std::to_string(seconds / 3600)) + u":" +
           twoDigits(static_cast<int>(seconds / 60 % 60)) + u":" + twoDigits(static_cast<int>(seconds % 60));
}

std::vector<StatRowTexts> statisticsRows(const StatLog& log) {
    std::vector<StatRowTexts> rows;
    for (const StatEntry* entry : log.entries) {
        if (!entry) continue;
        // Plays are whole lengths listened, by integer division: 600000 ms over a 200000 ms track
        // counts 3. A length of 0 gives 0.
        std::uint64_t plays =
            entry->length > 0 ? entry->listened / static_cast<std::uint64_t>(entry->length) : 0;
        rows.push_back({std::u16string(entry->artist.view()), std::u16string(entry->title.view()),
                        std::u16string(entry->album.view()), std::u16string(entry->genre.view()),
                        std::u16string(entry->year.view()), formatListened(entry->listened),
                        utf8ToUtf16(std::to_string(static_cast<std::int32_t>(plays)))});
    }
    return rows;
}

void fillStatisticsTable(const StatLog& log, ListGrid& grid) {
    grid.clearRows(true);
    const FileCategory* played = fileCategories().at(CategoryPlayList15);
    // Without the played category the later rows also use the grid's normal text colour.
    COLORREF playedColour = played ? played->colour : grid.rowTextDefault;
    int index = 0;
    for (const StatRowTexts& row : statisticsRows(log)) {
        if (!grid.addRow()) break;
        // Fills only as many columns as both the row and the grid have.
        for (int column = 0; column < static_cast<int>(row.size()) && column < grid.columnCount; ++column) {
            grid.setCellText(column, -1, row[static_cast<std::size_t>(column)].c_str(), -1);
        }
        grid.setRowColour(-1, index < FirstRowsInTextColour ? grid.rowTextDefault : playedColour);
        ++index;
    }
}
