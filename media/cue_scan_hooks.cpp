/*
 * Supplies the folder scan with three cue callbacks through setCueHooks. The first turns a
 * single-file sheet into play list rows for its audio, the second lists a sheet held in an audio
 * file's tags, and the third works out a virtual track's duration. Each loads the sheet with
 * loadCueSheet before using it.
 */
#include "media/cue_scan_hooks.h"

#include <string>

#include "audio/fast_probe.h"
#include "media/cue_listing.h"
#include "media/cue_sheet.h"
#include "media/folder_scan.h"
#include "media/media_host.h"

namespace {

// The length of an audio file from its headers (or the decoder), 0 when it
// does not open.
std::int32_t audioLength(const std::u16string& path) {
    TrackInfo probe;
    return fastProbe(path.c_str(), probe) && probe.length > 0 ? probe.length : 0;
}

// A .cue file whose one FILE exists: its tracks replace the audio file.
bool addSheetFile(const std::u16string& sheetPath) {
    TrackInfo record;
    if (!loadCueSheet(record, sheetPath.c_str()) || countCueFiles(record) != 1) return false;
    std::u16string audio;
    // The audio is resolved through track 01's FILE line, then searched for under other media
    // extensions.
    if (!cueTrackAudioFile(u"01 ", record, audio) || !findAudioFile(audio)) return false;
    // The length is set before listing, so the last track's duration reaches the end of the audio.
    record.length = audioLength(audio);
    rememberAdded(audio);
    listCueTracksIntoPlayList(record);
    mediaHost().postRedrawStatus();
    return true;
}

bool addEmbeddedSheet(const std::u16string& audioPath, const TrackInfo& probed) {
    // When the probe already holds this file's sheet it is listed directly; otherwise the tags are
    // read again.
    if (probed.sourcePath.view() == audioPath && probed.sheetText) {
        if (listCueTracksIntoPlayList(probed) <= 0) return false;
    } else {
        TrackInfo record;
        if (!loadCueSheet(record, audioPath.c_str())) return false;
        // A sheet without its own length takes the probed one, so the last track still gets a
        // duration.
        if (record.length <= 0) record.length = probed.length;
        if (listCueTracksIntoPlayList(record) <= 0) return false;
    }
    mediaHost().postRedrawStatus();
    return true;
}

bool virtualTrackDuration(const std::u16string& parentPath, const std::u16string& trackName,
                          std::int32_t& duration) {
    TrackInfo record;
    if (!loadCueSheet(record, parentPath.c_str())) return false;
    std::u16string audio;
    if (!cueTrackAudioFile(trackName, record, audio)) return false;
    // The audio is probed only when the record lacks a length and the file is found.
    if (record.length <= 0 && findAudioFile(audio)) record.length = audioLength(audio);
    duration = cueTrackDuration(trackName, record);
    return true;
}

}  // namespace

void installCueScanHooks() {
    CueHooks hooks;
    hooks.addSheetFile = &addSheetFile;
    hooks.addEmbeddedSheet = &addEmbeddedSheet;
    hooks.virtualTrackDuration = &virtualTrackDuration;
    setCueHooks(hooks);
}
