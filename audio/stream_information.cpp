/*
 * Fills column 1 of the track information list with what the channel is, and refreshes the whole
 * list. The list pointer is atomic and set by its owner, and every cell write goes through
 * writeCell, which does nothing when no list is set. showStreamInfo reads the channel info and
 * picks the bitrate source: ICY headers while the connection state is not Idle, none for modules
 * and MIDI, and file size over length otherwise. refreshTrackInfo shows the tags, or the
 * placeholders when nothing is open, then the stream information, and restores the list's top row.
 */
#include "audio/stream_information.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "audio/playback_channel.h"
#include "core/text_utils.h"
#include "core/text_buffer.h"
#include "platform/code_page.h"

namespace {

std::atomic<TrackInfoList*> currentList{nullptr};

struct FormatName {
    DWORD typeCode;
    const char16_t* name;
};

constexpr FormatName FormatNames[] = {
    {0x10002, u"OGG Vorbis"},
    {0x10003, u"MPEG layer 1"},
    {0x10004, u"MPEG layer 2"},
    {0x10005, u"MPEG layer 3"},
    {0x10006, u"Audio IFF"},
    {0x20000, u"Generic MOD (Unknown Music)"},
    {0x20001, u"MultiTracker"},
    {0x20002, u"ScreamTracker 3"},
    {0x20003, u"FastTracker 2"},
    {0x20004, u"Impulse Tracker"},
    {0x40000, u"Generic WAVE (Unknown)"},
    {0x50001, u"Integer PCM WAVE"},
    {0x50003, u"Floating-point PCM WAVE"},
    {0x10900, u"FLAC"},
};

const char16_t* tableName(DWORD typeCode) {
    for (const FormatName& entry : FormatNames) {
        if (entry.typeCode == typeCode) return entry.name;
    }
    return nullptr;
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The format gets the value first and then the suffix; a format without "%s" leaves the suffix
// unused. The result is cut to 47 characters.
std::u16string numbered(const char* format, int value, const char* suffix = "") {
    char text[48];
    std::snprintf(text, sizeof text, format, value, suffix);
    return utf8ToUtf16(text);
}

void writeCell(int row, int column, const std::u16string& text, int room = 0) {
    if (TrackInfoList* list = trackInfoList()) list->setInfoCell(row, column, text, room);
}

}  // namespace

void setTrackInfoList(TrackInfoList* list) {
    currentList = list;
}

TrackInfoList* trackInfoList() {
    return currentList;
}

std::u16string streamFormatName(DWORD typeCode, HPLUGIN plugin, bool channelLive) {
    if (plugin) {
        if (const BASS_PLUGININFO* info = BASS_PluginGetInfo(plugin)) {
            for (DWORD i = 0; i < info->formatc && info->formats; ++i) {
                if (info->formats[i].ctype != typeCode) continue;
                // The FLAC code gets this fixed name whatever the plug-in calls it.
                if (typeCode == 0x10900) return u"FLAC";
                TextBuffer name;
                name.assignAnsi(info->formats[i].name ? info->formats[i].name : "");
                return std::u16string(name.view());
            }
        }
    }
    // A code counts as a module only when every bit of the MOD mask is set. An MO3 module is named
    // by its inner type with the MO3 bit cleared, for example "MO3 (Impulse Tracker)".
    const bool module = (typeCode & BASS_CTYPE_MUSIC_MOD) == BASS_CTYPE_MUSIC_MOD;
    if (module && (typeCode & BASS_CTYPE_MUSIC_MO3)) {
        const char16_t* inner = tableName(typeCode & ~BASS_CTYPE_MUSIC_MO3);
        return std::u16string(u"MO3 (") + (inner ? inner : channelLive ? u"Unknown" : u"Audio Codec") + u")";
    }
    if (const char16_t* name = tableName(typeCode)) return name;
    return channelLive ? u"Unknown" : u"Audio Codec";
}

int fileBitrate(QWORD fileBytes, double seconds) {
    // A length that is not positive (or is NaN) or an unknown size (-1) gives 0.
    if (!(seconds > 0.0) || fileBytes == static_cast<QWORD>(-1)) return 0;
    // The half added before rounding to the nearest is how the player has
    // always shown bitrates: 128.33 shows as 129.
    double rate = std::nearbyint(static_cast<double>(fileBytes) / (seconds * 125.0) + 0.5);
    // A rate that would not fit an int gives 0.
    if (!(rate < 2147483647.0)) return 0;
    return static_cast<int>(rate);
}

int icyBitrate(const char* headers, std::u16string* genre) {
    int bitrate = 0;
    if (!headers) return 0;
    // Walks the zero-terminated headers until the empty one. When a header repeats, the later
    // icy-br or icy-genre wins.
    for (const char* header = headers; *header; header += std::strlen(header) + 1) {
        if (startsWith(header, "icy-br:")) {
            bitrate = parseDecimal(header + 7);
        } else if (startsWith(header, "icy-genre:") && genre) {
            TextBuffer text;
            text.assignAnsi(header + 10);
            *genre = text.view();
        }
    }
    return bitrate;
}

void showStreamInfo(AudioEngine& engine, bool repaint) {
    DWORD channel = engine.channel;
    BASS_CHANNELINFO info{};
    // With no channel, or when the info cannot be read, every field is zero, so the list shows "0
    // Hz" and "0 Channels".
    if (!channel || !BASS_ChannelGetInfo(channel, &info)) info = BASS_CHANNELINFO{};
    // live only picks between "Unknown" and "Audio Codec" for a code without a name.
    const bool live = channel != 0 && engine.transportState != TransportState::Stopped;
    writeCell(InfoFormatRow, 1, streamFormatName(info.ctype, info.plugin, live));

    int bitrate = 0;
    if (engine.connectionState != ConnectionState::Idle) {
        std::u16string genre;
        bool named = false;
        const char* headers = BASS_ChannelGetTags(channel, BASS_TAG_ICY);
        bitrate = icyBitrate(headers, &genre);
        // The genre row is written only when an icy-genre header exists, even an empty one;
        // otherwise the row is left as it was.
        for (const char* header = headers; header && *header; header += std::strlen(header) + 1) {
            named = named || startsWith(header, "icy-genre:");
        }
        if (named) writeCell(InfoGenreRow, 0, genre);
    } else if ((info.ctype & BASS_CTYPE_MUSIC_MOD) || info.ctype == BASS_CTYPE_STREAM_MIDI) {
        bitrate = 0;
    } else if (channel) {
        double seconds = BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetLength(channel, BASS_POS_BYTE));
        if (seconds != -1.0) bitrate = fileBitrate(BASS_StreamGetFilePosition(channel, BASS_FILEPOS_END), seconds);
    }
    writeCell(InfoBitrateRow, 1, numbered("%i kbit/s", bitrate));

    engine.sampleRate = static_cast<std::int32_t>(info.freq);
    std::u16string rate = numbered("%i Hz", static_cast<int>(info.freq));
    if (info.origres) rate += numbered(" (%i bit)", static_cast<int>(info.origres));
    writeCell(InfoRateRow, 1, rate);
    writeCell(InfoChannelsRow, 1, numbered("%i Channel%s", static_cast<int>(info.chans), info.chans == 1 ? "" : "s"));
    // The status cell is written empty but with room for 30 characters, so setConnectionStatus can
    // rewrite it in place later.
    writeCell(InfoStatusRow, 1, u"", StatusCellRoom);
    if (repaint) {
        if (TrackInfoList* list = trackInfoList()) list->repaintInfoList();
    }
}

void refreshTrackInfo(AudioEngine& engine) {
    TrackInfoList* list = trackInfoList();
    int top = list ? list->infoTopRow() : 0;
    TrackInfo record;
    DWORD channel = engine.channel;
    // A channel counts as open when it is active, or when it was loaded but never started.
    bool open = (channel && BASS_ChannelIsActive(channel) != BASS_ACTIVE_STOPPED) ||
                engine.transportState == TransportState::Loaded;
    if (open) {
        readTags(channel, record);
        if (list) list->tagsRead(record);
    } else {
        fillPlaceholders(record);
    }
    showRecord(record);
    showStreamInfo(engine, false);
    if (!list) return;
    list->repaintInfoList();
    // The saved top row is clamped into 0..rows-1, so a list that got shorter does not keep a top
    // row past its end.
    list->setInfoTopRow(std::max(0, std::min(top, list->infoRowCount() - 1)));
    list->repaintInfoList();
}
