/*
 * Opens and drives the single playback channel held in the audio engine. openTrack closes any
 * earlier channel, opens the new one through openChannel and createChannel, sets the seek bar
 * length and may start a waveform scan. playNowPlaying takes the path from the now-playing file
 * category and routes it: a virtual track goes to the installed cue opener, a play list file
 * becomes one '|'-joined address text, and anything else opens directly. An internet address gets
 * only a placeholder handle while the connect thread works. Seeks, positions and the track end are
 * all offset by trackStartMs, so a cue track counts from its own start.
 */
#include "audio/playback_channel.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <string>
#include <thread>

#include "audio/cue_track.h"
#include "audio/engine_events.h"
#include "audio/internet_stream.h"
#include "audio/list_file_entries.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "core/text_case.h"
#include "audio/tag_readers.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/regular_file.h"

namespace {

// Fade length used both by the smooth pause and by the fade-in when playback starts again.
constexpr DWORD SmoothPauseMs = 320;

float playerVolume() {
    // PlayerVolume is stored as 0..65535, while the library wants 0..1; 65535 gives 1.0.
    return static_cast<float>(appState().PlayerVolume) / 65535.0f;
}

bool isAddress(const char16_t* path) {
    return path && compareIgnoringCaseN(path, u"http", 4) == 0;
}

// Asks a running waveform scan to stop and waits until it has.
void stopWaveformScan(AudioEngine& engine) {
    // A nonzero slot means a scan is running. Without one, scanComplete is left as it is.
    if (engine.scanThreadSlot.load() == 0) return;
    // The abort flag is set before the wait so the scan can see it. The loop then polls every 10
    // ms until the scan clears its slot, with no time limit.
    engine.scanComplete = false;
    engine.scanAbort = true;
    engine.levelCount = 0;
    while (engine.scanThreadSlot.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void pauseAfterFade(HSYNC, DWORD channel, DWORD, void*) {
    // Runs when the volume slide ends. pausePending is checked so that a play started during the
    // fade, which clears it in startPlayback, keeps the channel playing.
    if (audioEngine().pausePending) BASS_ChannelPause(channel);
}

void onTrackEndPosition(HSYNC, DWORD, DWORD, void*) {
    // Position sync installed by setTrackEnd. The library calls it on its own thread.
    trackEndReached();
}

QWORD trackBytes(DWORD channel, std::int64_t milliseconds) {
    // Converts milliseconds to a byte offset in this channel's format: 1500 ms becomes the bytes
    // of 1.5 s.
    return BASS_ChannelSeconds2Bytes(channel, static_cast<double>(milliseconds) * 0.001);
}

// A play list file as text: UTF-8 (with or without its mark), or UTF-16
// little-endian with its mark.
std::u16string listFileText(const char16_t* path) {
    std::string bytes;
    FILE* file = openRegularFileStream(utf16ToPath(path));
    // A file that cannot be opened gives an empty text, and so no list entries.
    if (!file) return {};
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
    std::fclose(file);
    std::u16string text;
    // A leading FF FE pair marks UTF-16 little-endian, and those two bytes are skipped before
    // decoding. Any other text is read as UTF-8, with its three-byte mark removed when present.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        decodeCodePage(CP_UTF16LE, std::string_view(bytes).substr(2), text);
    } else {
        std::string_view body(bytes);
        if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
        decodeCodePage(CP_UTF8, body, text);
    }
    return text;
}

bool fileExists(const char16_t* path) {
    struct stat info{};
    // Only a regular file counts, so a directory or a missing path gives false.
    return ::stat(utf16ToPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FileCategory* category(std::int32_t index) {
    FileCategoryTable& table = fileCategories();
    // The category table is built on first use, whenever it holds fewer than all categories.
    if (table.categoryCount < FileCategoryCount) buildFileCategories(table);
    return table.at(index);
}

}  // namespace

const char16_t* nowPlayingPath() {
    FileCategory* nowPlaying = category(CategoryNowPlaying);
    TextBuffer* first = nowPlaying ? nowPlaying->extensions.at(0) : nullptr;
    // Never returns null: a missing category or an empty one gives an empty text.
    return first ? first->c_str() : u"";
}

void setNowPlayingPath(const char16_t* path) {
    FileCategory* nowPlaying = category(CategoryNowPlaying);
    clearExtensions(nowPlaying);
    // A null or empty path leaves the category empty, which nowPlayingPath then reads as nothing
    // playing.
    if (path && *path) addExtension(nowPlaying, path);
}

DWORD createChannel(const char16_t* path, bool decodeOnly, bool loop) {
    if (!path) return 0;
    DWORD flags = BASS_UNICODE | (loop ? BASS_SAMPLE_LOOP : 0);
    AudioEngine& engine = audioEngine();
    // Only playback goes to the connector. The probes and the scan pass decodeOnly, so an address
    // falls through to the file open below. When no connector is installed, the placeholder is
    // still returned and the state stays Requesting.
    if (isAddress(path) && !decodeOnly) {
        engine.connectionState = ConnectionState::Requesting;
        if (StreamConnector connect = streamConnector()) connect(engine, path);
        return ConnectingPlaceholder;
    }
    // The path is tried as a stream first. If that fails, it is loaded as a module, prescanned for
    // an exact length; a module opened for playback also gets ramping and a position reset on
    // seeks.
    DWORD channel = BASS_StreamCreateFile(false, path, 0, 0, flags | (decodeOnly ? BASS_STREAM_DECODE : 0));
    if (channel) return channel;
    DWORD musicFlags = flags | BASS_MUSIC_PRESCAN | (decodeOnly ? BASS_MUSIC_DECODE : BASS_MUSIC_RAMP | BASS_MUSIC_POSRESET);
    return BASS_MusicLoad(false, path, 0, 0, musicFlags, 0);
}

bool openChannel(const char16_t* path) {
    AudioEngine& engine = audioEngine();
    // The handle is swapped out for 0 before it is freed, so nothing reading engine.channel sees a
    // handle that is being freed.
    if (DWORD previous = engine.channel.exchange(0)) BASS_StreamFree(previous);
    engine.loopTrack = appState().isLoop;
    // loopTrack is stored from the same option the channel is made with, so setLoop and
    // trackEndReached agree with the channel.
    DWORD channel = createChannel(path, false, appState().isLoop);
    engine.channel = channel;
    if (!channel) return false;
    BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, playerVolume());
    engine.transportState = TransportState::Loaded;
    return true;
}

bool openTrack(const char16_t* path, bool refreshUi, bool noScan) {
    AudioEngine& engine = audioEngine();
    EngineEvents& events = engineEvents();
    // wasRestarting is true when a restart was already marked. A scan that had already completed
    // is then kept instead of starting a new one.
    bool wasRestarting = engine.restartInProgress.exchange(true);
    stopWaveformScan(engine);
    engine.trackStartMs = 0;
    closeChannel();
    events.setSeekBarLength(1);
    events.setSeekBarPosition(0);

    if (!openChannel(path)) {
        engine.restartInProgress = false;
        events.repaintSeekBar();
        if (!engine.quietOpen) MessageBoxW(events.mainWindow(), u"Can't play file", path, MB_OK);
        return false;
    }
    DWORD channel = engine.channel;
    double seconds = BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetLength(channel, BASS_POS_BYTE));
    // An unknown length (-1 s) becomes 1 ms, and the max keeps the seek bar length at least 1 even
    // for a zero-length file.
    auto lengthMs = seconds == -1.0 ? 1 : static_cast<int>(std::lround(seconds * 1000.0));
    events.setSeekBarLength(std::max(lengthMs, 1));

    // A scan starts on a fresh open, or on a restart whose earlier scan had not completed; noScan
    // skips it in both cases.
    if (!noScan && (!wasRestarting || !engine.scanComplete)) {
        engine.scanComplete = false;
        engine.restartInProgress = false;
        events.startWaveformScan();
    }
    if (refreshUi) {
        events.refreshTrackInfo();
        events.refreshNowPlaying();
        events.selectCurrentFile(path);
        events.repaintPlayList();
        events.repaintSeekBar();
    }
    if (appState().OSDView != 2) events.showOsd();
    return true;
}

bool playNowPlaying(bool refreshUi) {
    EngineEvents& events = engineEvents();
    std::u16string path = nowPlayingPath();
    bool opened = false;
    bool tried = false;
    FileCategory* playLists = category(CategoryPlayListFiles);
    if (isVirtualTrackPath(path.c_str())) {
        // A missing audio file leaves the track unplayed without a message;
        // play order moves on.
        tried = true;
        CueTrackOpener openCueTrack = cueTrackOpener();
        opened = openCueTrack && openCueTrack(path.c_str());
        if (opened && refreshUi) {
            events.refreshNowPlaying();
            events.selectCurrentFile(path.c_str());
            events.repaintPlayList();
        }
    } else if (fileExists(path.c_str()) && hasExtension(playLists, extensionOf(path.c_str()))) {
        tried = true;
        std::u16string joined;
        // Each entry of the list file becomes one part of a text such as "a|b|c". createChannel
        // hands that whole text to the stream connector as one address. The now-playing path
        // becomes the joined text, while the list file itself stays the selected file.
        for (const std::u16string& entry : listFileEntries(listFileText(path.c_str()))) {
            if (!joined.empty()) joined.push_back(u'|');
            joined += entry;
        }
        setNowPlayingPath(joined.c_str());
        opened = openTrack(joined.c_str(), refreshUi, false);
        if (refreshUi) events.selectCurrentFile(path.c_str());
    }
    // Anything that is neither a virtual track nor an existing play list file is opened as a path
    // or address.
    if (!tried) opened = openTrack(path.c_str(), refreshUi, false);
    events.repaintSeekBar();
    return opened;
}

void startPlayback() {
    AudioEngine& engine = audioEngine();
    // While connecting, the channel is only the placeholder, so nothing is started here;
    // watchBuffering asks for playback once enough is buffered.
    if (engine.connectionState == ConnectionState::Requesting) return;
    engine.pausePending = false;
    DWORD channel = engine.channel;
    // The smooth path starts the channel first and then slides the volume up to the player volume
    // over 320 ms. The plain path sets the volume before playing.
    if (appState().isSmoothPause) {
        BASS_ChannelPlay(channel, false);
        BASS_ChannelSlideAttribute(channel, BASS_ATTRIB_VOL, playerVolume(), SmoothPauseMs);
    } else {
        BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, playerVolume());
        BASS_ChannelPlay(channel, false);
    }
    engine.transportState = TransportState::Playing;
}

void smoothPause() {
    AudioEngine& engine = audioEngine();
    DWORD channel = engine.channel;
    engine.pausePending = true;
    BASS_ChannelSlideAttribute(channel, BASS_ATTRIB_VOL, 0.0f, SmoothPauseMs);
    // A one-time mixtime sync fires when the slide ends. transportState becomes Paused at once,
    // although the channel keeps playing through the fade.
    BASS_ChannelSetSync(channel, BASS_SYNC_SLIDE | BASS_SYNC_MIXTIME | BASS_SYNC_ONETIME, 0, pauseAfterFade,
                        nullptr);
    engine.transportState = TransportState::Paused;
}

void pausePlayback() {
    if (appState().isSmoothPause) {
        smoothPause();
        return;
    }
    BASS_ChannelPause(audioEngine().channel);
    audioEngine().transportState = TransportState::Paused;
}

void closeChannel() {
    AudioEngine& engine = audioEngine();
    stopWaveformScan(engine);
    // A placeholder handle also cancels the connect thread. The handle may be a stream or a
    // module, so both free calls are made.
    if (DWORD channel = engine.channel.exchange(0)) {
        if (channel == ConnectingPlaceholder) cancelStreamConnect();
        engine.connectionState = ConnectionState::Idle;
        BASS_ChannelStop(channel);
        BASS_MusicFree(channel);
        BASS_StreamFree(channel);
    }
    engine.transportState = TransportState::Stopped;
}

void seekTo(std::int32_t milliseconds) {
    AudioEngine& engine = audioEngine();
    DWORD channel = engine.channel;
    // trackStartMs shifts positions to the track's own start: with trackStartMs 60000, seeking to
    // 5000 goes to 65 s in the file.
    BASS_ChannelSetPosition(channel, trackBytes(channel, std::int64_t{engine.trackStartMs} + milliseconds), BASS_POS_BYTE);
}

std::int32_t positionMs() {
    AudioEngine& engine = audioEngine();
    // Any connection state other than Idle reports 0, because the channel may still be the
    // placeholder.
    if (engine.connectionState != ConnectionState::Idle) return 0;
    DWORD channel = engine.channel;
    double seconds = BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetPosition(channel, BASS_POS_BYTE));
    if (seconds < 0.0) return 0;  // no channel
    return static_cast<std::int32_t>(std::lround(seconds * 1000.0)) - engine.trackStartMs;
}

void setVolume(std::uint32_t level) {
    // The level is clamped to 65535 before it is applied and saved in PlayerVolume.
    if (level > 65535) level = 65535;
    BASS_ChannelSetAttribute(audioEngine().channel, BASS_ATTRIB_VOL, static_cast<float>(level) / 65535.0f);
    appState().PlayerVolume = level;
}

void setLoop(bool on) {
    audioEngine().loopTrack = on;
    BASS_ChannelFlags(audioEngine().channel, on ? BASS_SAMPLE_LOOP : 0, 0xFFFFFFFFu);
}

void setTrackEnd(std::int32_t lengthMs) {
    AudioEngine& engine = audioEngine();
    DWORD channel = engine.channel;
    // The sync sits at the track's end within the file, capped at the file's length: start 60000
    // and length 30000 give the bytes of 90 s, unless the file is shorter.
    QWORD end = std::min(BASS_ChannelGetLength(channel, BASS_POS_BYTE),
                         trackBytes(channel, std::int64_t{engine.trackStartMs} + lengthMs));
    BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, end, onTrackEndPosition, nullptr);
}

void trackEndReached() {
    AudioEngine& engine = audioEngine();
    DWORD channel = engine.channel;
    // When looping, the channel seeks back to the track's start. If that seek fails, the channel
    // is stopped instead.
    if (engine.loopTrack &&
        BASS_ChannelSetPosition(channel, trackBytes(channel, engine.trackStartMs), BASS_POS_BYTE)) {
        return;
    }
    BASS_ChannelStop(channel);  // the stopped channel tells play order the track is over
}

int playbackStatus() {
    AudioEngine& engine = audioEngine();
    DWORD channel = engine.channel;
    if (!channel) return 2;
    switch (BASS_ChannelIsActive(channel)) {
    case BASS_ACTIVE_PLAYING:
        // During a smooth pause's fade the library still reports playing, so a Paused transport
        // state turns that into 1.
        return engine.transportState == TransportState::Paused ? 1 : 0;  // a fade-out is running
    case BASS_ACTIVE_PAUSED:
        return 1;
    case BASS_ACTIVE_STALLED:
        return -1;
    default:
        // A stopped channel that was opened but never started reports 1, matching "paused".
        return engine.transportState == TransportState::Loaded ? 1 : 2;
    }
}

bool probeTags(const char16_t* path, TrackInfo& record) {
    // A decode-only channel is heard by no one and never goes to the stream connector. It is freed
    // before returning.
    DWORD channel = createChannel(path, true, false);
    if (!channel) return false;
    record.sourcePath.assign(path);
    readTags(channel, record);
    BASS_StreamFree(channel);
    return true;
}

std::int32_t probeLengthMs(const char16_t* path) {
    DWORD channel = createChannel(path, true, false);
    if (!channel) return -1;
    auto seconds = static_cast<float>(BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetLength(channel, BASS_POS_BYTE)));
    BASS_StreamFree(channel);
    // The library's unknown length (-1) becomes -1 here as well.
    if (seconds < 0.0f) return -1;  // a length the library does not know
    return static_cast<std::int32_t>(std::lround(seconds * 1000.0f));
}

void readTags(DWORD channel, TrackInfo& record) {
    if (const char* id3v1 = BASS_ChannelGetTags(channel, BASS_TAG_ID3)) readTagBlock(id3v1, BASS_TAG_ID3, record);
    // After the ID3v1 block, only the first of the other tag kinds present is read, in the order
    // APE, ID3v2, Ogg, WMA, MP4, META.
    for (DWORD kind : {BASS_TAG_APE, BASS_TAG_ID3V2, BASS_TAG_OGG, BASS_TAG_WMA, BASS_TAG_MP4, BASS_TAG_META}) {
        if (const char* block = BASS_ChannelGetTags(channel, kind)) {
            readTagBlock(block, kind, record);
            break;
        }
    }
    double seconds = BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetLength(channel, BASS_POS_BYTE));
    // An unknown length is stored as 0.
    record.length = seconds < 0.0 ? 0 : static_cast<std::int32_t>(std::lround(seconds * 1000.0));
}
