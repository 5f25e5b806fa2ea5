/*
 * Loads a cue sheet into a TrackInfo's sheetText, either from a text file or from an audio file's
 * tags, and answers line-based queries on those bytes: keywords, values, INDEX times and FILE
 * paths. A track is addressed by a virtual name whose leading digits give its number;
 * findTrackLine turns that into a "TRACK nn" line, and the other lookups work from there.
 * openCueTrack fills the record's tags from the sheet, opens the governing audio file as a
 * play-list open and places the track's start and length in the engine. The events sink set by
 * setCueTrackEvents is then told of the opened track.
 */
#include "media/cue_sheet.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "audio/audio_engine.h"
#include "audio/cue_track.h"
#include "audio/engine_events.h"
#include "audio/playback_channel.h"
#include "audio/stream_information.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "core/heap.h"
#include "core/text_buffer.h"
#include "media/play_list.h"
#include "platform/code_page.h"
#include "platform/regular_file.h"

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
// No sane sheet comes near this; a bigger file is not read at all.
constexpr std::size_t MaxSheetBytes = 16u << 20;

// Set through setCueTrackEvents and read with an atomic load in openCueTrack; null means nobody is
// told of opened tracks.
std::atomic<CueTrackEvents*> currentEvents{nullptr};

bool isLineStart(std::string_view text, std::size_t at) {
    // A keyword counts only at a line start or after leading spaces.
    return at == 0 || text[at - 1] == '\n';
}

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

std::string_view withoutMark(std::string_view text) {
    // The mark is skipped for parsing, but sheetIsUtf8 still sees it in the stored bytes.
    if (text.substr(0, 3) == Utf8Mark) text.remove_prefix(3);
    return text;
}

bool pathExists(const std::u16string& path, bool fileOnly) {
    struct stat info{};
    if (::stat(utf16ToPath(path).c_str(), &info) != 0) return false;
    // fileOnly rejects directories; any other kind of entry passes.
    return !fileOnly || !S_ISDIR(info.st_mode);
}

const FileCategory* categoryAt(std::int32_t index) {
    FileCategoryTable& table = fileCategories();
    if (table.categoryCount < FileCategoryCount) buildFileCategories(table);
    return table.at(index);
}

std::u16string folderOf(std::u16string_view path) {
    std::size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash + 1));
}

// The whole file, or false when it cannot be read or is too big.
bool readWholeFile(const char16_t* path, std::string& bytes) {
    FILE* file = openRegularFileStream(utf16ToPath(path));
    if (!file) return false;
    char block[16384];
    std::size_t got = 0;
    bool fits = true;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        // The limit is checked before appending, so a file over MaxSheetBytes fails as a whole
        // rather than being cut short.
        if (bytes.size() + got > MaxSheetBytes) {
            fits = false;
            break;
        }
        bytes.append(block, got);
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return fits && !failed;
}

void storeSheetBytes(TrackInfo& record, std::string_view bytes) {
    auto* sheet = static_cast<char*>(heapAlloc(bytes.size() + 3));  // followed by three zero bytes
    if (!sheet) return;
    std::memcpy(sheet, bytes.data(), bytes.size());
    // The previous sheet is freed only after the new copy succeeded.
    heapFree(record.sheetText);
    record.sheetText = sheet;
    // sheetBytes counts the copied bytes, not the three extra.
    record.sheetBytes = static_cast<std::uint32_t>(bytes.size());
}

// The governing FILE line of a track: the nearest one at or before it.
std::size_t governingFileLine(std::string_view text, std::size_t trackLine) {
    // The loop stops once a FILE lies past the track line: with FILE at 0, TRACK at 40 and FILE at
    // 90, the result is 0.
    std::size_t best = std::string_view::npos;
    for (std::size_t at = findKeyword(text, 0, "FILE"); at != std::string_view::npos && at <= trackLine;
         at = findKeyword(text, nextLine(text, at), "FILE")) {
        best = at;
    }
    return best;
}

// A FILE name as written: the quoted name, or an unquoted one without the
// file type word that follows it ("Album.wav WAVE").
std::string_view fileLineName(std::string_view text, std::size_t at) {
    std::string_view value = keywordValue(text, at, "FILE");
    // at + 5 skips "FILE " to where the name starts.
    std::size_t start = at + 5;
    if (start < text.size() && text[start] == '"') return value;
    std::size_t space = value.rfind(' ');
    // space > 0 keeps a name that would otherwise become empty.
    if (space != std::string_view::npos && space > 0) value = value.substr(0, space);
    return value;
}

std::u16string audioFileOfLine(const TrackInfo& record, std::string_view text, std::size_t fileLine) {
    if (fileLine == std::string_view::npos) return {};
    std::u16string name = decodeFileName(record, fileLineName(text, fileLine));
    // An absolute name is used as written; a relative one is joined to the sheet's folder.
    if (!name.empty() && name.front() == u'/') return name;
    return folderOf(record.sourcePath.view()) + name;
}

void assignFromSheet(const TrackInfo& record, TextBuffer& field, std::string_view text, std::size_t at,
                     std::string_view keyword) {
    // A missing keyword leaves the field as it was.
    if (at == std::string_view::npos) return;
    field.assign(std::u16string_view(decodeSheetText(record, keywordValue(text, at, keyword))));
}

}  // namespace

std::string_view sheetBytes(const TrackInfo& record) {
    if (!record.sheetText) return {};
    return withoutMark(std::string_view(record.sheetText, record.sheetBytes));
}

bool sheetIsUtf8(const TrackInfo& record) {
    // loadCueSheet marks tag sheets as UTF-8; file sheets count as UTF-8 only by a leading mark,
    // which a converted UTF-16 file also gains.
    return record.sheetIsUtf8 ||
           (record.sheetText && std::string_view(record.sheetText, record.sheetBytes).substr(0, 3) == Utf8Mark);
}

std::size_t findKeyword(std::string_view text, std::size_t from, std::string_view keyword, std::string_view limit) {
    std::size_t line = from;
    // A start inside a line moves to the next line, so searching from just past a keyword never
    // matches it again.
    if (line < text.size() && !isLineStart(text, line)) line = nextLine(text, line);
    while (line < text.size()) {
        std::size_t at = line;
        while (at < text.size() && text[at] == ' ') ++at;
        std::string_view rest = text.substr(at);
        // Reaching the limit first ends the search and confines lookups to a block: "TITLE" with
        // limit "TRACK" finds only the current track's title.
        if (!limit.empty() && rest.substr(0, limit.size()) == limit) return std::string_view::npos;
        // The match is a prefix, so "INDEX 01" is found on "INDEX 01 00:00:00".
        if (rest.substr(0, keyword.size()) == keyword) return at;
        line = nextLine(text, at);
    }
    return std::string_view::npos;
}

std::size_t nextLine(std::string_view text, std::size_t at) {
    std::size_t end = text.find('\n', at);
    // Past the last line the result is text.size(), which ends every loop over lines.
    return end == std::string_view::npos ? text.size() : end + 1;
}

std::string_view keywordValue(std::string_view text, std::size_t at, std::string_view keyword) {
    // The value begins one byte after the keyword, so exactly one separator is assumed.
    std::size_t start = at + keyword.size() + 1;
    if (start >= text.size()) return {};
    std::size_t end = start;
    while (end < text.size() && !isLineEnd(text[end])) ++end;
    if (text[start] == '"') {
        std::size_t close = text.find('"', start + 1);
        // A quoted value runs to the closing quote on the same line, or to the line end when the
        // quote is not closed.
        if (close != std::string_view::npos && close < end) return text.substr(start + 1, close - start - 1);
        return text.substr(start + 1, end - start - 1);
    }
    // An unquoted value is the rest of the line, trailing spaces included.
    return text.substr(start, end - start);
}

std::int32_t cueTimeMs(std::string_view value) {
    std::int64_t parts[3] = {0, 0, 0};
    int part = 0;
    std::size_t i = 0;
    while (i < value.size() && value[i] == ' ') ++i;
    for (; i < value.size() && part < 3; ++i) {
        char c = value[i];
        if (c >= '0' && c <= '9') {
            // Each part is capped at 100000000 so that the sum below stays well inside 64 bits.
            parts[part] = std::min<std::int64_t>(parts[part] * 10 + (c - '0'), 100000000);
        } else if (c == ':') {
            ++part;
        } else {
            break;
        }
    }
    // mm:ss:ff at 75 frames a second: "03:20:30" gives 180000 + 20000 + 400 = 200400 ms.
    std::int64_t ms = parts[0] * 60000 + parts[1] * 1000 + parts[2] * 1000 / 75;
    // A time that is too long is clamped to INT32_MAX instead of wrapping.
    return static_cast<std::int32_t>(std::min<std::int64_t>(ms, INT32_MAX));
}

bool cueTrackTimes(std::string_view text, std::size_t trackLine, std::int32_t audioLengthMs, std::int32_t& startMs,
                   std::int32_t& durationMs) {
    std::size_t block = nextLine(text, trackLine);
    // Without an INDEX 01 before the next TRACK the track has no times.
    std::size_t start = findKeyword(text, block, "INDEX 01", "TRACK");
    if (start == std::string_view::npos) return false;
    startMs = cueTimeMs(keywordValue(text, start, "INDEX 01"));
    std::int64_t end = audioLengthMs;
    // The next track ends this one only within the same FILE; otherwise the end is audioLengthMs.
    std::size_t next = findKeyword(text, block, "TRACK", "FILE");
    if (next != std::string_view::npos) {
        std::size_t nextBlock = nextLine(text, next);
        std::size_t gap = findKeyword(text, nextBlock, "INDEX 00", "TRACK");
        if (gap != std::string_view::npos) {
            // The next track's pregap (INDEX 00) ends this one before that track's INDEX 01.
            end = cueTimeMs(keywordValue(text, gap, "INDEX 00"));
        } else if (std::size_t index = findKeyword(text, nextBlock, "INDEX 01", "TRACK");
                   index != std::string_view::npos) {
            end = cueTimeMs(keywordValue(text, index, "INDEX 01"));
        }
    }
    // The duration can come out zero or negative when times are out of order or the audio length
    // is unknown; readCueListing and cueTrackDuration drop such values.
    durationMs = static_cast<std::int32_t>(std::clamp<std::int64_t>(end - startMs, INT32_MIN, INT32_MAX));
    return true;
}

std::u16string decodeSheetText(const TrackInfo& record, std::string_view bytes) {
    TextBuffer text;
    if (bytes.empty()) return {};
    text.assignNarrow(bytes.data(), static_cast<std::int32_t>(bytes.size()),
                      sheetIsUtf8(record) ? CP_UTF8 : appState().globalCP);
    return std::u16string(text.view());
}

std::u16string decodeFileName(const TrackInfo& record, std::string_view bytes) {
    (void)record;  // names are file names in both cases: UTF-8, or the system's code page (UTF-8 too)
    std::u16string name = pathToUtf16(bytes);
    // Backslash separators become slashes, so folderOf and the '/' checks work on them.
    std::replace(name.begin(), name.end(), u'\\', u'/');
    return name;
}

bool loadCueSheet(TrackInfo& record, const char16_t* path) {
    // Released first, so a failed load leaves no earlier sheet behind.
    record.release();
    if (!path || !pathExists(path, true)) return false;
    // Extensions of the play-list category are read as text sheets; any other file is probed for a
    // sheet in its tags.
    if (hasExtension(categoryAt(CategoryPlayListFiles), extensionOf(path))) {
        std::string bytes;
        if (!readWholeFile(path, bytes)) return false;
        // A UTF-16LE mark makes the text convert to UTF-8, dropping an odd last byte.
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
            static_cast<unsigned char>(bytes[1]) == 0xFE) {
            std::u16string wide;
            decodeCodePage(CP_UTF16LE, std::string_view(bytes).substr(0, bytes.size() & ~std::size_t{1}), wide);
            bytes = utf16ToUtf8(wide);  // the mark becomes the UTF-8 mark
        }
        storeSheetBytes(record, bytes);
        record.sourcePath.assign(path);
        // The flag stays false; only a UTF-8 mark in the bytes makes sheetIsUtf8() true.
        record.sheetIsUtf8 = false;
        return record.sheetText != nullptr;
    }
    if (!probeTags(path, record) || !record.sheetText) {
        // On failure the probed length is kept while everything else is released.
        std::int32_t length = record.length;
        record.release();
        record.length = length;
        return false;
    }
    record.sourcePath.assign(path);
    // A tag sheet's audio is the tagged file itself, which cueTrackAudioFile and openCueTrack rely
    // on.
    record.sheetIsUtf8 = true;
    return true;
}

int countCueFiles(const TrackInfo& record) {
    std::string_view text = sheetBytes(record);
    int count = 0;
    for (std::size_t at = findKeyword(text, 0, "FILE"); at != std::string_view::npos;
         at = findKeyword(text, nextLine(text, at), "FILE")) {
        ++count;
    }
    return count;
}

int virtualTrackNumber(std::u16string_view virtualName) {
    int number = 0;
    // At most three leading digits count: "12 Song" gives 12 and "A1" gives 0.
    for (char16_t unit : virtualName.substr(0, 3)) {
        if (unit < u'0' || unit > u'9') break;
        number = number * 10 + (unit - u'0');
    }
    return number;
}

std::size_t findTrackLine(const TrackInfo& record, std::u16string_view virtualName) {
    char keyword[16];
    // Zero-padded to two digits, so number 7 looks for "TRACK 07"; 100 or more is printed in full.
    std::snprintf(keyword, sizeof keyword, "TRACK %02i", virtualTrackNumber(virtualName));
    return findKeyword(sheetBytes(record), 0, keyword);
}

std::int32_t cueTrackDuration(std::u16string_view virtualName, const TrackInfo& record) {
    std::string_view text = sheetBytes(record);
    std::size_t line = findTrackLine(record, virtualName);
    std::int32_t start = 0;
    std::int32_t duration = 0;
    if (line == std::string_view::npos || !cueTrackTimes(text, line, record.length, start, duration)) return 0;
    return std::max(duration, 0);
}

bool cueTrackAudioFile(std::u16string_view virtualName, const TrackInfo& record, std::u16string& path) {
    std::string_view text = sheetBytes(record);
    std::size_t line = findTrackLine(record, virtualName);
    if (line == std::string_view::npos) return false;
    // A tag sheet plays its own file, whatever its FILE lines say.
    if (record.sheetIsUtf8) {
        path = record.sourcePath.view();
        return true;
    }
    path = audioFileOfLine(record, text, governingFileLine(text, line));
    return !path.empty();
}

bool findAudioFile(std::u16string& path) {
    // When the named file is missing, the same stem is tried with each lossless, lossy and module
    // extension in that order; the first that exists replaces path.
    if (pathExists(path, true)) return true;
    std::size_t dot = path.rfind(u'.');
    std::size_t slash = path.rfind(u'/');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return false;
    for (std::int32_t index : {CategoryLossless, CategoryLossy, CategoryModules}) {
        const FileCategory* category = categoryAt(index);
        if (!category) continue;
        for (std::int32_t i = 0; i < category->extensions.count; ++i) {
            std::u16string candidate = path.substr(0, dot + 1);
            candidate += category->extensions.at(i)->view();
            if (pathExists(candidate, true)) {
                path = candidate;
                return true;
            }
        }
    }
    return false;
}

std::u16string cueVirtualName(std::u16string_view numberText, std::u16string_view title,
                              std::u16string_view extension) {
    std::u16string name(numberText);
    // A slash in a title becomes U+2215, so the title cannot add a folder level to the virtual
    // path.
    for (char16_t unit : title) name.push_back(unit == u'/' ? u'\u2215' : unit);
    if (!extension.empty()) {
        name.push_back(u'.');
        name += extension;
    }
    return name;
}

void setCueTrackEvents(CueTrackEvents* events) {
    currentEvents = events;
}

bool openCueTrack(std::u16string_view virtualName, TrackInfo& record) {
    AudioEngine& engine = audioEngine();
    std::string_view text = sheetBytes(record);
    bool playing = false;

    std::size_t line = findTrackLine(record, virtualName);
    // Album-wide tags come only from the header before the first FILE; a TITLE there is the album
    // name.
    for (auto [keyword, field] : {std::pair{"REM GENRE", &TrackInfo::genre}, {"REM DATE", &TrackInfo::year},
                                  {"REM COMMENT", &TrackInfo::comment}, {"TITLE", &TrackInfo::album},
                                  {"PERFORMER", &TrackInfo::artist}}) {
        assignFromSheet(record, record.*field, text, findKeyword(text, 0, keyword, "FILE"), keyword);
    }
    if (line != std::string_view::npos) {
        std::u16string audio = record.sheetIsUtf8 ? std::u16string(record.sourcePath.view())
                                                  : audioFileOfLine(record, text, governingFileLine(text, line));
        std::size_t block = nextLine(text, line);
        assignFromSheet(record, record.title, text, findKeyword(text, block, "TITLE", "TRACK"), "TITLE");
        // A track's own PERFORMER overrides the album one set above.
        assignFromSheet(record, record.artist, text, findKeyword(text, block, "PERFORMER", "TRACK"), "PERFORMER");
        char number[16];
        std::snprintf(number, sizeof number, "%02i", virtualTrackNumber(virtualName));
        record.trackNumber.assign(std::u16string_view(utf8ToUtf16(number)));

        if (!audio.empty() && findAudioFile(audio)) {
            bool wasRestarting = engine.restartInProgress;
            // The quiet-open and play-list flags are restored after openTrack, whatever it
            // returns.
            bool wasQuiet = engine.quietOpen.exchange(true);
            // The open counts as one from the play list, whatever started it.
            PlayOrderState& order = playOrderState();
            bool wasFromPlayList = order.fromPlayList;
            order.fromPlayList = true;
            playing = openTrack(audio.c_str(), false, true);
            order.fromPlayList = wasFromPlayList;
            engine.quietOpen = wasQuiet;
            if (playing) {
                appState().pathReal.assign(std::u16string_view(audio));
                DWORD channel = engine.channel;
                double seconds = BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetLength(channel, BASS_POS_BYTE));
                // The engine's length is rounded to milliseconds; a negative seconds value, which
                // BASS returns on error, becomes 0.
                auto lengthMs = seconds < 0.0 ? 0 : static_cast<std::int32_t>(seconds * 1000.0 + 0.5);
                std::int32_t start = 0;
                std::int32_t duration = 0;
                // Without INDEX times the track is placed at start 0 with a 1 ms duration.
                if (!cueTrackTimes(text, line, lengthMs, start, duration)) duration = 1;
                placeCueTrack(start, duration, wasRestarting);
                // The statistics know the track by its own length, not the file's.
                record.length = std::max(duration, 1);
            }
        }
    }
    // The record is shown and reported even when no audio opened, so the sheet's tags still
    // appear.
    showRecord(record);
    if (CueTrackEvents* events = currentEvents.load()) events->cueTrackOpened(record);
    showStreamInfo(engine, false);
    return playing;
}

bool openCueTrackPath(const char16_t* virtualPath) {
    if (!virtualPath) return false;
    std::u16string_view path(virtualPath);
    // virtualTrackSlash splits the sheet path from the track name; a path without one is no
    // virtual track.
    std::size_t slash = virtualTrackSlash(virtualPath);
    if (slash == std::u16string_view::npos) return false;
    std::u16string sheet(path.substr(0, slash));
    TrackInfo record;
    if (!loadCueSheet(record, sheet.c_str())) {
        showStreamInfo(audioEngine(), false);
        return false;
    }
    return openCueTrack(path.substr(slash + 1), record);
}

void installCueTrackOpener() {
    // Registers openCueTrackPath, so paths of the form sheet/track open through openCueTrack.
    setCueTrackOpener(openCueTrackPath);
}
