// The time texts of the main window: the play list totals in the status
// list, the time list beside the graphical seek bar, and the position texts
// of the seek bar itself. The text builders are plain functions so that the
// figures can be checked without a window.
#pragma once

#include <cstdint>
#include <string>

// A status row is a label, a full stop and a value; the list draws the part
// after the last full stop right-aligned. Returns the row with its value
// replaced (a row without a full stop gets one).
std::u16string withStatusValue(const std::u16string& row, const std::u16string& value);

// "elapsed / total" of the play list, with hours: the played duration less
// what is left of the current track when it came from the play list.
std::u16string statusTimeValue(std::uint64_t playedDuration, std::uint64_t totalDuration,
                               std::int32_t position, std::int32_t length, bool fromPlayList);
// "played / rows".
std::u16string statusTracksValue(std::uint32_t playedCount, int rowCount);

// The seek bar's texts: position and length, with hours on the plain bar
// only, and the percentage of the time list.
struct SeekTexts {
    std::u16string position;
    std::u16string length;
    std::u16string percent;
};
SeekTexts seekTexts(std::int32_t value, std::int32_t maximum, bool graphical);

// The graphical bar's position line for a bar of the given width: rounded to
// the nearest pixel inside the one-pixel frame; 0 draws no line.
int positionLineX(int width, std::int32_t value, std::int32_t maximum);
