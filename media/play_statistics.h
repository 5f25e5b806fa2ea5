// Play statistics: one entry per distinct track with its total listening
// time, kept while isScrobblerEnabled is on, stored in Scrobbler.dcp beside
// the program and shown on the statistics page of the settings dialog.
//
// Listening time is measured by the wall clock between Start interval and
// Close interval, so a pause adds nothing and a clock set back adds 0.
// Everything here runs on the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audio/track_info.h"
#include "core/ptr_array.h"
#include "core/text_buffer.h"
#include "platform/win_types.h"

class ListGrid;

struct StatEntry {
    TextBuffer title;
    TextBuffer artist;
    TextBuffer album;
    TextBuffer year;
    TextBuffer genre;
    std::int32_t length = 0;     // milliseconds, as the track measured when the entry was made
    std::uint64_t listened = 0;  // milliseconds
};

struct StatLog {
    PtrArray<StatEntry> entries;  // in the order of first play
    StatEntry* current = nullptr;
    std::int64_t startTime = 0;  // system time in 100 ns units
    bool timing = false;
    // Between Start interval and Close interval: a second close (stopping
    // while paused) must not count the pause.
    bool intervalOpen = false;
};

// The process-wide log.
StatLog& statLog();

// Begin track: finds the entry of the track the record describes (same
// length; title, album and artist equal unless the record's text is null or
// the entry's empty; genre and year equal unless either side is null or
// empty) or appends one, makes it current and sets timing. Does nothing
// while isScrobblerEnabled is off.
void beginTrack(StatLog& log, const TrackInfo& record);
// Adds the time since Start interval to the current entry while timing is
// set. The caller then clears timing and the current entry where it means to.
void closeInterval(StatLog& log);
// Restarts the clock when timing is set and isScrobblerEnabled is on.
void startInterval(StatLog& log);
// Clears the timing flag and the current entry (after Close interval, when
// the track is left).
void endTrack(StatLog& log);

// Releases every entry; the log is empty and not timing.
void clearStatistics(StatLog& log);

// The file's bytes for a log, and the log from bytes. Parsing keeps every
// whole row that was readable and returns false only for a wrong header.
std::string encodeStatistics(const StatLog& log);
bool decodeStatistics(StatLog& log, std::string_view bytes);

// Scrobbler.dcp in the settings folder. Save replaces the file in one
// step; a failure shows "Error code ..." and keeps the log in memory. Load
// returns false for a missing file (log unchanged) or a wrong header (log
// empty).
std::u16string statisticsPath();
bool saveStatistics(const StatLog& log);
bool loadStatistics(StatLog& log);

// One row of the statistics table: artist, title, album, genre, year,
// listened time and play count.
using StatRowTexts = std::array<std::u16string, 7>;
std::vector<StatRowTexts> statisticsRows(const StatLog& log);
// "%02i:%02i" below one hour, else "%i:%02i:%02i", from milliseconds.
std::u16string formatListened(std::uint64_t milliseconds);
// Fill table: the grid is cleared and gets one row per entry; the first ten
// rows in the grid's normal text colour, later rows in the played colour.
void fillStatisticsTable(const StatLog& log, ListGrid& grid);

// The system clock in 100 ns units. Tests put their own clock in; null
// restores the system's.
using StatisticsClock = std::int64_t (*)();
void setStatisticsClock(StatisticsClock clock);
