// Stream information: what the playing channel is (format name, bitrate,
// sample rate and resolution, channel count) in column 1 of the track
// information list, beside the tag lines of column 0; and the refresh of the
// whole list after a track was opened or a stream's title changed.
//
// The list lives in the main window, which implements TrackInfoList; without
// one nothing is shown, but the engine's sample rate is still stored. GUI
// thread only.
#pragma once

#include <cstdint>
#include <string>

#include "audio/audio_engine.h"
#include "audio/track_info.h"

// Rows of the track information list that this file writes.
enum TrackInfoRow : int {
    InfoFormatRow = 0,
    InfoBitrateRow = 1,
    InfoRateRow = 2,
    InfoChannelsRow = 3,
    InfoGenreRow = 4,   // column 0: the genre an internet stream's headers name
    InfoStatusRow = 5,  // column 1: the connection status, written in place later
};

// Room kept in the status cell for the connection status.
constexpr int StatusCellRoom = 30;

class TrackInfoList {
public:
    virtual ~TrackInfoList() = default;
    // Writes a cell; room > 0 asks for a buffer of that many characters that
    // the owner may rewrite in place.
    virtual void setInfoCell(int /*row*/, int /*column*/, const std::u16string& /*text*/, int /*room*/) {}
    virtual void repaintInfoList() {}
    virtual int infoTopRow() { return 0; }
    virtual int infoRowCount() { return 6; }
    virtual void setInfoTopRow(int /*row*/) {}
    // The tags of the opened track, for the play statistics.
    virtual void tagsRead(const TrackInfo& /*record*/) {}
};

void setTrackInfoList(TrackInfoList* list);
TrackInfoList* trackInfoList();

// The format name of a channel type code: the plug-in's name for it when the
// plug-in lists the code, else the player's own table ("MO3 (...)" for packed
// modules). An unknown code names "Unknown" for a live channel and "Audio
// Codec" otherwise.
std::u16string streamFormatName(DWORD typeCode, HPLUGIN plugin, bool channelLive);

// kbit/s of a file: its size over its length, plus a half, rounded to the
// nearest (halves to even). 0 when either is unknown.
int fileBitrate(QWORD fileBytes, double seconds);

// The bitrate ("icy-br:") of an ICY header list (zero-terminated texts ended
// by an empty one), 0 without one; an "icy-genre:" header's text goes to genre.
int icyBitrate(const char* headers, std::u16string* genre);

// Fills column 1 from the channel and stores its sample rate in the engine.
void showStreamInfo(AudioEngine& engine, bool repaint);

// Tags (or the placeholders when nothing is open) into column 0, then the
// stream information, keeping the list's top row.
void refreshTrackInfo(AudioEngine& engine);
