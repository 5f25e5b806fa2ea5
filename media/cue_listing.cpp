/*
 * Reads a cue sheet's album performer, audio extension and non-skipped tracks into a CueListing,
 * then feeds that listing to the play list or to the file browser's grid. Both consumers name each
 * track with cueVirtualName from its number text and title, whose leading digits findTrackLine
 * reads back when the track is opened. mergeCueEntries works on a folder grid that is already
 * filled, collapsing a single-file sheet into the row of its audio file. mergedEntrySheet goes
 * back from such a merged name to the sheet on disk.
 */
#include "media/cue_listing.h"

#include <cstdio>
#include <filesystem>

#include "audio/playback_channel.h"
#include "core/file_categories.h"
#include "core/text_case.h"
#include "core/text_utils.h"
#include "gui/file_browser.h"
#include "gui/list_grid.h"
#include "media/cue_sheet.h"
#include "media/play_list.h"
#include "platform/code_page.h"

namespace {

// Appended after the audio extension of a merged row; mergedEntrySheet recognises such a row by
// its trailing "| cue".
constexpr std::u16string_view MergedSuffix = u" | cue";

const FileCategory* categoryAt(std::int32_t index) {
    FileCategoryTable& table = fileCategories();
    // The category table is filled lazily on first use; once all FileCategoryCount entries are
    // present the build is skipped.
    if (table.categoryCount < FileCategoryCount) buildFileCategories(table);
    return table.at(index);
}

std::u16string extensionAfterDot(std::u16string_view name) {
    std::size_t slash = name.rfind(u'/');
    std::size_t dot = name.rfind(u'.');
    // A dot inside a folder name is no extension: for "a.b/c" the dot precedes the slash and the
    // result is empty.
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) return {};
    return std::u16string(name.substr(dot + 1));
}

std::u16string fileNameOf(std::u16string_view path) {
    std::size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

bool equalIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return compareIgnoringCase(a.c_str(), b.c_str()) == 0;
}

}  // namespace

CueListing readCueListing(const TrackInfo& record) {
    CueListing listing;
    std::string_view text = sheetBytes(record);
    // The "FILE" limit confines the album performer to the header before the first FILE, so a
    // track's own PERFORMER is never taken.
    if (std::size_t at = findKeyword(text, 0, "PERFORMER", "FILE"); at != std::string_view::npos) {
        listing.albumPerformer = decodeSheetText(record, keywordValue(text, at, "PERFORMER"));
    }
    if (std::size_t at = findKeyword(text, 0, "FILE"); at != std::string_view::npos) {
        std::string_view value = keywordValue(text, at, "FILE");
        // at + 5 is the first byte after "FILE "; a quoted name keeps its spaces, while an
        // unquoted one loses its last word.
        if (at + 5 < text.size() && text[at + 5] != '"' && value.rfind(' ') != std::string_view::npos) {
            value = value.substr(0, value.rfind(' '));  // "Album.wav WAVE": the file type is no part of the name
        }
        listing.extension = extensionAfterDot(decodeFileName(record, value));
    }
    for (std::size_t line = findKeyword(text, 0, "TRACK"); line != std::string_view::npos;
         line = findKeyword(text, nextLine(text, line), "TRACK")) {
        std::size_t block = nextLine(text, line);
        // A REM SKIP found before the next TRACK leaves this track out of the listing.
        if (findKeyword(text, block, "REM SKIP", "TRACK") != std::string_view::npos) continue;
        CueListEntry entry;
        std::string_view value = keywordValue(text, line, "TRACK");
        std::size_t space = value.find(' ');
        // For "01 AUDIO" the number text is "01 " with its space; a bare "01" gets the space
        // appended below, so each number text ends in one.
        entry.numberText = decodeSheetText(record, value.substr(0, space == std::string_view::npos ? value.size() : space + 1));
        if (space == std::string_view::npos) entry.numberText.push_back(u' ');
        if (std::size_t at = findKeyword(text, block, "TITLE", "TRACK"); at != std::string_view::npos) {
            entry.title = decodeSheetText(record, keywordValue(text, at, "TITLE"));
        } else {
            char title[32];
            // Without a TITLE the name comes from up to three leading digits: "01 " becomes "Track
            // 01".
            std::snprintf(title, sizeof title, "Track %02i", virtualTrackNumber(entry.numberText));
            entry.title = utf8ToUtf16(title);
        }
        if (std::size_t at = findKeyword(text, block, "PERFORMER", "TRACK"); at != std::string_view::npos) {
            entry.performer = decodeSheetText(record, keywordValue(text, at, "PERFORMER"));
        }
        std::int32_t start = 0;
        std::int32_t duration = 0;
        // A zero or negative result leaves duration at 0, as when the next INDEX is earlier or the
        // last track runs against an unknown audio length.
        if (cueTrackTimes(text, line, record.length, start, duration) && duration > 0) entry.duration = duration;
        listing.tracks.push_back(std::move(entry));
    }
    return listing;
}

int listCueTracksIntoPlayList(const TrackInfo& record) {
    CueListing listing = readCueListing(record);
    // Track rows live under the sheet's path as if it were a folder: "/m/Album.cue/".
    std::u16string folder(record.sourcePath.view());
    folder.push_back(u'/');
    int added = 0;
    for (const CueListEntry& track : listing.tracks) {
        // No extension in the name; appendRow takes the extension as a separate argument.
        std::u16string name = cueVirtualName(track.numberText, track.title, u"");
        // Only rows that appendRow accepts are counted; a refused row does not stop the loop.
        if (appendRow(folder.c_str(), name.c_str(), listing.extension.c_str(), track.duration, true)) ++added;
    }
    return added;
}

void listCueTracksIntoFileBrowser(const TrackInfo& record, FileBrowser& browser) {
    CueListing listing = readCueListing(record);
    std::u16string folder(record.sourcePath.view());
    folder.push_back(u'/');
    browser.path.assign(std::u16string_view(folder));
    // The playing file is matched only when it lies directly inside this sheet's virtual folder;
    // its remaining name is compared with each row's name below.
    std::u16string playing(nowPlayingPath());
    std::u16string playingName;
    if (playing.size() > folder.size() && playing.compare(0, folder.size(), folder) == 0 &&
        playing.find(u'/', folder.size()) == std::u16string::npos) {
        playingName = playing.substr(folder.size());
    }
    // The path is already set even when the browser has no list to fill.
    if (!browser.list) return;
    ListGrid& list = *browser.list;
    list.clearRows(true);
    // The ".." row goes first, with the up category's icon and colour.
    if (list.addRow()) {
        const FileCategory* up = categoryAt(CategoryUp);
        list.setCellValue(FileIconColumn, up->icon);
        list.setCellText(FileNameColumn, -1, u"..", -1);
        list.cell(FileNameColumn, -1)->group = CellGroupFirst;
        list.setCellText(FileTypeColumn, -1, u"<Вверх>", 0);
        list.setRowColour(-1, up->colour);
    }
    MediaClass media = extensionClass(listing.extension.c_str());
    const FileCategory* style =
        categoryAt(media == MediaClass::None ? CategoryOtherFiles : static_cast<std::int32_t>(media));
    for (const CueListEntry& track : listing.tracks) {
        std::u16string shown = track.title;
        // The performer is appended only when it differs from the album's, ignoring case.
        if (!track.performer.empty() && !equalIgnoringCase(track.performer, listing.albumPerformer)) {
            shown += u" [" + track.performer + u"]";
        }
        // Named as the play list names it, so that the entry is one file
        // name inside the sheet whatever its title holds.
        const std::u16string name = cueVirtualName(track.numberText, shown, listing.extension);
        const FileCategory* rowStyle = name == playingName ? categoryAt(CategoryNowPlaying) : style;
        // A refused row ends the listing; rows already added stay.
        if (!list.addRow()) break;
        list.setCellValue(FileIconColumn, rowStyle->icon);
        list.setCellText(FileNameColumn, -1, name.c_str(), -1);
        list.setRowColour(-1, rowStyle->colour);
    }
    // Focus goes to the first row, which is the ".." entry when it was added.
    list.setFocusRow(0);
}

void mergeCueEntries(ListGrid& list, const char16_t* folder) {
    // A null folder means names are joined as they stand; otherwise a trailing slash is ensured.
    std::u16string base(folder ? folder : u"");
    if (!base.empty() && base.back() != u'/') base.push_back(u'/');
    // Walking from the bottom means deleting the sheet row shifts only rows already visited.
    for (int row = list.rowCount - 1; row >= 0; --row) {
        const char16_t* cell = list.cellText(FileNameColumn, row);
        if (!cell) continue;
        std::u16string name(cell);
        if (!equalIgnoringCase(extensionAfterDot(name), u"cue")) continue;
        TrackInfo record;
        std::u16string sheetPath = base + name;
        // Only sheets naming exactly one FILE are merged.
        if (!loadCueSheet(record, sheetPath.c_str()) || countCueFiles(record) != 1) continue;
        std::u16string audio;
        std::string_view text = sheetBytes(record);
        std::size_t track = findKeyword(text, 0, "TRACK");
        if (track == std::string_view::npos) continue;
        // The audio file of the sheet's first track, under whichever media
        // extension it exists.
        char16_t number[4] = {0};
        std::u16string value = decodeSheetText(record, keywordValue(text, track, "TRACK"));
        // The first three code units of the first TRACK value, such as "01 " from "01 AUDIO", are
        // enough for findTrackLine.
        for (std::size_t i = 0; i < 3 && i < value.size(); ++i) number[i] = value[i];
        if (!cueTrackAudioFile(number, record, audio) || !findAudioFile(audio)) continue;
        // Drops ".cue", four units, since the extension matched "cue" ignoring case.
        std::u16string stem = name.substr(0, name.size() - 4);
        std::u16string audioName = fileNameOf(audio);
        for (int neighbour : {row - 1, row + 1}) {
            if (neighbour < 0 || neighbour >= list.rowCount) continue;
            const char16_t* other = list.cellText(FileNameColumn, neighbour);
            if (!other) continue;
            std::u16string otherName(other);
            // The neighbour must be the audio file itself and share the sheet's stem: "Album.cue"
            // next to "Album.flac".
            if (otherName.compare(0, stem.size(), stem) != 0 || otherName != audioName) continue;
            std::u16string merged = stem + u"." + extensionAfterDot(audioName) + std::u16string(MergedSuffix);
            list.setCellText(FileNameColumn, neighbour, merged.c_str(), -1);
            // Only the sheet row is selected so that deleteSelectedRows removes just it; any
            // earlier selection is cleared.
            for (int i = 0; i < list.rowCount; ++i) list.rows[i].selected = 0;
            list.rows[row].selected = 1;
            list.deleteSelectedRows(true, false);
            break;
        }
    }
}

std::u16string mergedEntrySheet(std::u16string_view path) {
    if (!path.ends_with(u"| cue")) return {};
    std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos) return {};
    // The merged entry only says that a sheet is there; on disk it keeps its
    // own spelling of the extension ("Album.CUE").
    const std::u16string stem(path.substr(0, dot + 1));
    std::error_code error;
    // The lower-case spelling is tried first; otherwise the folder is searched for the same base
    // with "cue" in any case.
    if (std::filesystem::exists(utf16ToPath(stem + u"cue"), error)) return stem + u"cue";
    const std::size_t slash = stem.rfind(u'/');
    // A path without a slash is looked up in the current folder.
    const std::u16string folder = slash == std::u16string::npos ? u"./" : stem.substr(0, slash + 1);
    const std::u16string_view base = std::u16string_view(stem).substr(slash == std::u16string::npos ? 0 : slash + 1);
    // The error code keeps a missing or unreadable folder from throwing; the loop then sees no
    // entries.
    for (const auto& entry : std::filesystem::directory_iterator(utf16ToPath(folder), error)) {
        const std::u16string name = pathToUtf16(entry.path().filename().string());
        if (name.size() == base.size() + 3 && name.starts_with(base) &&
            compareIgnoringCase(name.c_str() + base.size(), u"cue") == 0)
            return folder + name;
    }
    // When nothing is found the lower-case name is still returned, so callers get a path even with
    // no sheet on disk.
    return stem + u"cue";
}
