// Cue sheets: one audio file split into tracks, read from a .cue file or
// from the "cuesheet" tag of an audio file. Sheets are only read.
//
// A loaded sheet lives in a TrackInfo record: the source path (the .cue file,
// or the audio file whose tag holds the sheet), the sheet's bytes followed by
// three zero bytes, the UTF-8 flag (set for a sheet from a tag) and the audio
// length when it is known.
//
// A cue track is addressed by a virtual path, <source path>/<NN Title>.<ext>,
// whose file name (the "virtual name") carries the track number in its first
// three characters. A '/' inside a title would split the path and is written
// as U+2215.
//
// Sheet text: a keyword counts only at the start of a line (after spaces, not
// tabs); lines end in LF with or without CR. Texts are UTF-8 for a sheet from
// a tag or with a UTF-8 mark (a UTF-16 .cue file becomes UTF-8 with the mark
// when loaded), else 8-bit text in the code page of the option globalCP; the
// names on FILE lines of such a sheet are file names, read the way the system
// reads names from disk.
//
// Listing and resolving run on the GUI thread; the folder scan also loads,
// measures and lists sheets on its worker (never opening tracks there).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "audio/track_info.h"

// ---- Sheet text --------------------------------------------------------------

// The sheet's bytes without a leading UTF-8 mark; empty without a sheet.
std::string_view sheetBytes(const TrackInfo& record);
bool sheetIsUtf8(const TrackInfo& record);

// Position of the first keyword line at or after `from` (a line start), or
// npos; with a limit keyword, a keyword at or after the next limit line does
// not count.
std::size_t findKeyword(std::string_view text, std::size_t from, std::string_view keyword,
                        std::string_view limit = {});
// The value of the keyword line at `at`: from one character after the keyword
// to the end of the line, or between double quotes when it starts with one
// (to the end of the line when the closing quote is missing).
std::string_view keywordValue(std::string_view text, std::size_t at, std::string_view keyword);
// The start of the line after the one holding `at`.
std::size_t nextLine(std::string_view text, std::size_t at);

// "mm:ss:ff" (75 frames a second) in milliseconds.
std::int32_t cueTimeMs(std::string_view value);

// Start and length of the track whose TRACK line starts at `trackLine`: it
// starts at its INDEX 01 and ends at the next track's INDEX 00 (else INDEX
// 01) when that track follows in the same FILE block, else at audioLengthMs.
// False when the track has no INDEX 01.
bool cueTrackTimes(std::string_view text, std::size_t trackLine, std::int32_t audioLengthMs,
                   std::int32_t& startMs, std::int32_t& durationMs);

// A sheet text decoded for display (titles, performers, tags).
std::u16string decodeSheetText(const TrackInfo& record, std::string_view bytes);
// The name of a FILE line as a relative or absolute path ('\' read as '/').
std::u16string decodeFileName(const TrackInfo& record, std::string_view bytes);

// ---- Loading and resolving ---------------------------------------------------

// Loads the sheet of a .cue file (any extension of the play list file
// category) or of an audio file's "cuesheet" tag into a cleared record. True
// when the record holds a sheet.
bool loadCueSheet(TrackInfo& record, const char16_t* path);

// The number of FILE lines.
int countCueFiles(const TrackInfo& record);

// The track number of a virtual name (its first three characters), 0 when
// they hold none.
int virtualTrackNumber(std::u16string_view virtualName);
// The position of the TRACK line of a virtual name's track, or npos.
std::size_t findTrackLine(const TrackInfo& record, std::u16string_view virtualName);

// The track's length with the record's audio length; 0 when the track or its
// INDEX 01 is missing, and never negative.
std::int32_t cueTrackDuration(std::u16string_view virtualName, const TrackInfo& record);
// The audio file of a track: the FILE line governing it, taken in the sheet's
// folder unless it is absolute; the source path itself for a sheet from a
// tag. False when the track is missing.
bool cueTrackAudioFile(std::u16string_view virtualName, const TrackInfo& record, std::u16string& path);

// True when the file exists, or a file of the same name exists under another
// media extension (lossless, lossy, then music), which replaces the path.
bool findAudioFile(std::u16string& path);

// The virtual name of a track: its number text ("01 "), its title with '/'
// written as U+2215, and a dot and the extension when there is one.
std::u16string cueVirtualName(std::u16string_view numberText, std::u16string_view title,
                              std::u16string_view extension);

// ---- Playing -----------------------------------------------------------------

// Receives the tags of an opened cue track for the play statistics (the main
// window implements it; nothing happens without one).
class CueTrackEvents {
public:
    virtual ~CueTrackEvents() = default;
    virtual void cueTrackOpened(const TrackInfo& /*tags*/) {}
};
void setCueTrackEvents(CueTrackEvents* events);

// Opens a track of a loaded sheet on the playback channel (not started): the
// sheet's tags go into the record, the audio file (found under any media
// extension) is opened quietly, the channel is placed on the track's span and
// pathReal becomes the audio file. Whatever the outcome the record is shown,
// handed to the statistics and the stream information is refreshed. True
// when the track plays.
bool openCueTrack(std::u16string_view virtualName, TrackInfo& record);

// Loads the sheet at the parent of a virtual path and opens its track.
bool openCueTrackPath(const char16_t* virtualPath);

// Lets the engine play cue tracks from the now-playing path.
void installCueTrackOpener();
