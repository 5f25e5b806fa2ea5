/*
 * Publishes the player's state to the desktop's media-player remote (the MPRIS names in identity)
 * and turns the remote's requests into the player's own hotkeys, menu commands and seeks.
 * startMediaPlayerRemote publishes a first state and arms a 50 ms watch timer whose rest check,
 * nothingChanged, compares a numeric Observed snapshot and the playing path against the last
 * published one. The timer wakes only on a difference or a seek and then publishes again through
 * publishChanges. PlayerControl receives the remote's calls and mostly posts messages to the main
 * window, where mediaPlayerRequest acts on them. The file also converts between locations and file
 * or http URIs.
 */
#include "app/mpris.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iterator>

#include "app/hand_over.h"
#include "app/instance.h"
#include "app/main_procedure.h"
#include "app/remote_hold.h"
#include "audio/audio_engine.h"
#include "audio/playback_channel.h"
#include "audio/track_info.h"
#include "core/app_state.h"
#include "gui/slider.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "media/play_order.h"
#include "platform/code_page.h"
#include "platform/message_queue.h"
#include "platform/session_bus.h"
#include "platform/timers.h"
#include "ui/main_window.h"

namespace {

constexpr UINT_PTR WatchTimerId = 0x4D50;
constexpr UINT WatchPeriodMs = 50;
// A position that moved this far from where playing would have taken it
// was a seek.
constexpr std::int64_t SeekJumpMs = 1500;
// openUri refuses new locations while this many wait for their OpenLocation message.
constexpr std::size_t MostWaitingLocations = 16;
// Posted as WM_HOTKEY's number for stop, as HotkeyPlayPause is for play/pause.
constexpr WPARAM HotkeyStop = 5;

// What the published state is made from. Compared on every rest check, so
// it holds numbers only; the track's path is compared in place.
struct Observed {
    // The playbackStatus value; currentState reads 0 and -1 as playing, 1 as paused and anything
    // else as stopped, so 2 starts out stopped.
    int status = 2;
    bool isLoop = false;
    bool isLoopPlayList = false;
    bool isShuffle = false;
    std::uint32_t volume = 0;
    int rows = 0;
    DWORD channel = 0;
    ConnectionState connection = ConnectionState::Idle;
    int length = 0;
    bool operator==(const Observed&) const = default;
};

// The published state and the bookkeeping the watch timer needs between looks; one instance lives
// in remote().
struct Remote {
    bool started = false;
    Observed observed;
    std::u16string path;  // the track the metadata was read for
    // Counts the track ids handed out, so each new track gets a different trackId.
    std::uint64_t trackNumber = 0;
    std::string trackId;
    // Where the position was at the last look, and when.
    std::int64_t lastPositionMs = 0;
    DWORD lastPositionTick = 0;
    // Set by the rest check when the position jumped; publishChanges announces it and clears it.
    bool seekSeen = false;
    // Locations from openUri, taken one at a time, oldest first, by each OpenLocation message.
    std::deque<std::u16string> waitingLocations;
};

Remote& remote() {
    static Remote state;
    return state;
}

HWND mainHwnd() {
    return mainWindow().window.hwnd;
}

// Without a seek bar the length reads 1, which hasTrack treats as no known length.
int trackLengthMs() {
    const Slider* bar = mainWindow().seekBar;
    return bar ? bar->maximum : 1;
}

int rowCount() {
    const ListGrid* grid = mediaHost().playList();
    return grid ? grid->rowCount : 0;
}

Observed observe() {
    const AppState& state = appState();
    const AudioEngine& engine = audioEngine();
    Observed now;
    now.status = playbackStatus();
    now.isLoop = state.isLoop;
    now.isLoopPlayList = state.isLoopPlayList;
    now.isShuffle = state.isShuffle;
    now.volume = state.PlayerVolume;
    now.rows = rowCount();
    now.channel = engine.channel;
    now.connection = engine.connectionState;
    now.length = trackLengthMs();
    return now;
}

// A channel alone is not enough: a length of 1 or less means nothing to seek in.
bool hasTrack(const Observed& observed) {
    return observed.channel != 0 && observed.length > 1;
}

// Only an "http" or "HTTP" prefix counts, which also covers "https"; mixed case such as "Http"
// does not.
bool isAddress(std::u16string_view path) {
    return path.size() >= 4 && (path.substr(0, 4) == u"http" || path.substr(0, 4) == u"HTTP");
}

// Playing moves the position on by the time that passed; any other move is
// a jump. A new track is no seek.
bool positionJumped(const Observed& now) {
    Remote& r = remote();
    const DWORD tick = GetTickCount();
    const std::int64_t position = now.channel ? positionMs() : 0;
    std::int64_t expected = r.lastPositionMs;
    // Only a playing status advances the expected position; paused or stopped, it should not move
    // at all.
    if (now.status == 0) expected += static_cast<std::int64_t>(tick - r.lastPositionTick);
    // A jump counts only when nothing else observed changed since the last publish. Example: last
    // at 10000 ms, playing, 50 ms later the expected position is 10050; a position of 14000
    // differs by 3950 > 1500, so it was a seek.
    const bool jumped = now == r.observed && hasTrack(now) && std::llabs(position - expected) > SeekJumpMs;
    r.lastPositionMs = position;
    r.lastPositionTick = tick;
    return jumped;
}

bool sameTrackPath() {
    const char16_t* path = nowPlayingPath();
    return std::u16string_view(path ? path : u"") == remote().path;
}

// "/music/a.b.flac" gives "a.b"; a leading dot as in ".hidden" is kept, since only a dot after the
// first unit cuts.
std::u16string fileTitle(std::u16string_view path) {
    if (const auto slash = path.find_last_of(u'/'); slash != std::u16string_view::npos)
        path.remove_prefix(slash + 1);
    if (const auto dot = path.rfind(u'.'); dot != std::u16string_view::npos && dot > 0)
        path = path.substr(0, dot);
    return std::u16string(path);
}

// Also records the playing path in remote().path, which sameTrackPath later compares against.
MediaPlayerState currentState(const Observed& now) {
    Remote& r = remote();
    MediaPlayerState state;
    state.status = now.status == 0 || now.status == -1 ? MediaPlaybackStatus::Playing
                   : now.status == 1                   ? MediaPlaybackStatus::Paused
                                                       : MediaPlaybackStatus::Stopped;
    state.loop = now.isLoop           ? MediaLoopStatus::Track
                 : now.isLoopPlayList ? MediaLoopStatus::Playlist
                                      : MediaLoopStatus::None;
    state.shuffle = now.isShuffle;
    // The player volume runs from 0 to 65535; 65535 publishes 1.0.
    state.volume = static_cast<double>(now.volume) / 65535.0;
    state.canGoNext = now.rows > 0;
    state.canGoPrevious = now.rows > 0;
    state.canPlay = now.rows > 0 || now.channel != 0;
    state.canPause = now.channel != 0;
    if (!now.channel) {
        r.path.clear();
        return state;
    }
    const char16_t* path = nowPlayingPath();
    r.path = path ? path : u"";
    state.trackId = r.trackId;
    state.url = uriFromLocation(r.path);
    const bool stream = isAddress(r.path);
    // Streams and connections still in progress are not offered for seeking.
    state.canSeek = hasTrack(now) && !stream && now.connection == ConnectionState::Idle;
    if (now.length > 1) state.lengthUs = static_cast<std::int64_t>(now.length) * 1000;
    TrackInfo record;
    // A channel that is still connecting has no tags to read, so the record stays empty.
    if (now.channel != ConnectingPlaceholder) readTags(now.channel, record);
    state.title = utf16ToUtf8(record.title.view());
    state.artist = utf16ToUtf8(record.artist.view());
    state.album = utf16ToUtf8(record.album.view());
    // An untitled file falls back to its file name; an untitled stream keeps an empty title.
    if (state.title.empty() && !stream) state.title = utf16ToUtf8(fileTitle(r.path));
    return state;
}

void publishChanges() {
    Remote& r = remote();
    const Observed now = observe();
    // Must be worked out before currentState, which overwrites the remembered path with the
    // current one.
    const bool newTrack = now.channel != r.observed.channel || !sameTrackPath() || r.trackId.empty();
    if (newTrack && now.channel) r.trackId = "/io/github/quelmor/Track/" + std::to_string(++r.trackNumber);
    if (!now.channel) r.trackId.clear();
    updateMediaPlayer(currentState(now));
    r.observed = now;
    // Restarts the position baseline so the next rest check measures movement from this publish.
    r.lastPositionMs = now.channel ? positionMs() : 0;
    r.lastPositionTick = GetTickCount();
    // A seek on a new track is not announced; the new track's state already carries its position.
    if (r.seekSeen && now.channel && !newTrack) announceMediaPlayerSeek(r.lastPositionMs * 1000);
    r.seekSeen = false;
}

// Before the loop sleeps: the timer may rest while what it shows is current.
bool nothingChanged() {
    const Remote& r = remote();
    const Observed now = observe();
    // Written through remote() because r is a const view; r.seekSeen then reads the new value.
    if (positionJumped(now)) remote().seekSeen = true;
    return !r.seekSeen && now == r.observed && (!now.channel || sameTrackPath());
}

void watchTimer(HWND, UINT, UINT_PTR, DWORD) {
    publishChanges();
}

void post(MediaPlayerRequest request, LPARAM value = 0) {
    PostMessageW(mainHwnd(), WM_MEDIAPLAYERREQUEST, static_cast<WPARAM>(request), value);
}

void postHotkey(WPARAM id) {
    PostMessageW(mainHwnd(), WM_HOTKEY, id, 0);
}

// Each call goes to the main window as a posted message, so the player's state changes only in the
// main window's own message handling, in arrival order; positionUs alone reads the engine
// directly.
class PlayerControl final : public MediaPlayerControl {
public:
    void raise() override { post(MediaPlayerRequest::Raise); }
    void quit() override { PostMessageW(mainHwnd(), WM_CLOSE, 0, 0); }
    void playPause() override { postHotkey(HotkeyPlayPause); }
    void play() override { post(MediaPlayerRequest::Play); }
    void pause() override { post(MediaPlayerRequest::Pause); }
    void stop() override { postHotkey(HotkeyStop); }
    void next() override { post(MediaPlayerRequest::Next); }
    void previous() override { post(MediaPlayerRequest::Previous); }
    void seek(std::int64_t offsetUs) override {
        post(MediaPlayerRequest::SeekBy, static_cast<LPARAM>(offsetUs));
    }
    void setPosition(std::int64_t positionUs) override {
        post(MediaPlayerRequest::SeekTo, static_cast<LPARAM>(positionUs));
    }
    bool openUri(const std::string& uri) override {
        std::u16string location;
        // Checks run here, before queuing, so the remote learns at once that a location was
        // refused.
        if (!locationFromUri(uri, location)) return false;
        Remote& r = remote();
        if (!isAddress(location)) {
            std::error_code error;
            // Local files must exist when asked for; addresses are queued unchecked.
            if (!std::filesystem::exists(utf16ToPath(location), error)) return false;
        }
        if (r.waitingLocations.size() >= MostWaitingLocations) return false;
        r.waitingLocations.push_back(std::move(location));
        post(MediaPlayerRequest::OpenLocation);
        return true;
    }
    void setLoop(MediaLoopStatus loop) override {
        post(loop == MediaLoopStatus::Track      ? MediaPlayerRequest::LoopTrack
             : loop == MediaLoopStatus::Playlist ? MediaPlayerRequest::LoopPlayList
                                                 : MediaPlayerRequest::LoopNone);
    }
    void setShuffle(bool on) override {
        post(on ? MediaPlayerRequest::ShuffleOn : MediaPlayerRequest::ShuffleOff);
    }
    void setVolume(double volume) override {
        // The remote's 0.0 to 1.0 is clamped, then scaled to 0 to 65535; 0.5 gives 32768 after
        // rounding.
        post(MediaPlayerRequest::Volume,
             static_cast<LPARAM>(std::lround(std::clamp(volume, 0.0, 1.0) * 65535.0)));
    }
    std::int64_t positionUs() override {
        return audioEngine().channel ? static_cast<std::int64_t>(positionMs()) * 1000 : 0;
    }
};

PlayerControl& playerControl() {
    static PlayerControl control;
    return control;
}

MediaPlayerIdentity identity() {
    MediaPlayerIdentity id;
    id.busName = "org.mpris.MediaPlayer2.quelmor";
    id.identity = "Quelmor";
    id.desktopEntry = "quelmor";
    id.uriSchemes = {"file", "http", "https"};
    id.mimeTypes = {"audio/mpeg",         "audio/flac",       "audio/x-flac",    "audio/ogg",
                    "audio/x-vorbis+ogg", "audio/opus",       "audio/x-wav",     "audio/wav",
                    "audio/aac",          "audio/mp4",        "audio/x-m4a",     "audio/x-ape",
                    "audio/x-wavpack",    "audio/x-musepack", "audio/x-tta",     "audio/x-ms-wma",
                    "audio/ac3",          "audio/x-speex",    "audio/x-mod",     "audio/x-xm",
                    "audio/x-s3m",        "audio/x-it",       "audio/x-mpegurl", "application/x-cue"};
    return id;
}

// Seeks within the track as the seek bar does; a seek past the end moves on
// to the next track.
void seekWithin(std::int64_t targetMs) {
    MainWindow& m = mainWindow();
    const int length = trackLengthMs();
    if (!audioEngine().channel || length <= 1) return;
    // A target at or past the end moves on to the next track through the next hotkey, sent and
    // handled at once.
    if (targetMs >= length) {
        SendMessageW(mainHwnd(), WM_HOTKEY, HotkeyNext, 0);
        return;
    }
    // Negative targets, as a long backward SeekBy gives, land at the start.
    const auto target = static_cast<std::int32_t>(std::max<std::int64_t>(targetMs, 0));
    seekTo(target);
    if (m.moveSeekBar(target)) m.repaintSeekBar();
    Remote& r = remote();
    // Resets the baseline and announces here, so the watcher does not report this seek a second
    // time as a jump.
    r.lastPositionMs = positionMs();
    r.lastPositionTick = GetTickCount();
    r.seekSeen = false;
    announceMediaPlayerSeek(r.lastPositionMs * 1000);
}

// Another track, in the state the player was in: a paused player pauses
// the new track, a stopped one stops it (and Play then starts it).
void stepTrack(WPARAM hotkey) {
    const HWND hwnd = mainHwnd();
    const int before = playbackStatus();
    SendMessageW(hwnd, WM_HOTKEY, hotkey, 0);
    // Nothing more is needed when the player was playing before, or when the new track is not
    // playing afterwards.
    if (before == 0 || before == -1 || playbackStatus() != 0) return;
    if (before == 2) {
        SendMessageW(hwnd, WM_HOTKEY, HotkeyStop, 0);
        return;
    }
    // A paused player: the new track began playing, so it is paused to match.
    mediaHost().closeStatisticsInterval();
    pausePlayback();
    updatePlayButton();
}

// Play while stopped starts the track that was current, where the play
// button would go on to the next row.
void playCurrent() {
    const PlayOrderState& order = playOrderState();
    const int rows = rowCount();
    // A stopped player that played from the play list restarts its current row, if that row still
    // exists.
    if (audioEngine().channel.load() == 0 && order.fromPlayList && order.playedCount > 0 && order.nowPlaying >= 0 &&
        order.nowPlaying < rows) {
        (void)playRow(order.nowPlaying, true, false);
        return;
    }
    const std::u16string_view last = appState().lastPlayedFile.view();
    // A player that last played a single file outside the list plays that file again.
    if (audioEngine().channel.load() == 0 && !order.fromPlayList && !last.empty()) {
        const std::u16string path(last);
        setNowPlayingPath(path.c_str());
        (void)playCurrentAgain(false);
        return;
    }
    SendMessageW(mainHwnd(), WM_HOTKEY, HotkeyPlayPause, 0);
}

void setLoops(bool track, bool playList) {
    const AppState& state = appState();
    // Each menu command runs only when its flag differs from the wanted one.
    if (state.isLoop != track) runMenuCommand(CommandLoop);
    if (state.isLoopPlayList != playList) runMenuCommand(CommandLoopPlayList);
}

// Decodes %XX escapes in either case. "%2Fa" gives "/a". A '%' with fewer than two units after it,
// or with a non-hex digit, fails.
bool percentDecode(std::string_view text, std::string& out) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // The escape needs both digits inside the text, at i + 1 and i + 2.
        if (i + 2 >= text.size()) return false;
        const int high = hex(text[i + 1]);
        const int low = hex(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // A path holds no NUL.
    return out.find('\0') == std::string::npos;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool locationFromUri(std::string_view uri, std::u16string& location) {
    location.clear();
    constexpr std::size_t MostUnits = std::size(HandOverRecord{}.path) - 1;
    if (startsWithNoCase(uri, "http://") || startsWithNoCase(uri, "https://")) {
        // Whitespace and NUL are refused in addresses.
        if (uri.find_first_of(std::string_view(" \t\r\n\0", 5)) != std::string_view::npos) return false;
        location = utf8ToUtf16(uri);
        // The URI must be longer than eight bytes.
        return uri.size() > 8 && location.size() <= MostUnits;
    }
    if (!startsWithNoCase(uri, "file:")) return false;
    std::string_view rest = uri.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return false;
        const std::string_view host = rest.substr(0, slash);
        // Any host other than an empty one or "localhost" names another machine; the size check
        // stops longer names that merely begin with it.
        if (!host.empty() && !startsWithNoCase(host, "localhost")) return false;
        if (!host.empty() && host.size() != 9) return false;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return false;
    // Neither a query nor a fragment names part of a file.
    if (rest.find_first_of("?#") != std::string_view::npos) return false;
    std::string path;
    if (!percentDecode(rest, path)) return false;
    location = pathToUtf16(path);
    return location.size() <= MostUnits;
}

std::string uriFromLocation(std::u16string_view location) {
    if (isAddress(location)) return utf16ToUtf8(location);
    const std::string path = utf16ToPath(location);
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '/';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += Hex[byte >> 4];
            uri += Hex[byte & 15];
        }
    }
    return uri;
}

// Needs the main window; every earlier Remote field is reset. If publishing fails, started stays
// false and no timer is armed, so a later call tries again.
void startMediaPlayerRemote() {
    Remote& r = remote();
    const HWND hwnd = mainHwnd();
    if (r.started || !hwnd) return;
    r = Remote{};
    const Observed now = observe();
    if (now.channel) r.trackId = "/io/github/quelmor/Track/" + std::to_string(++r.trackNumber);
    const MediaPlayerState initial = currentState(now);
    r.observed = now;
    if (!publishMediaPlayer(identity(), &playerControl(), initial)) return;
    r.started = true;
    // Arming the rest check right after the timer lets the loop sleep this timer whenever nothing
    // it publishes changed.
    SetTimer(hwnd, WatchTimerId, WatchPeriodMs, watchTimer);
    SetTimerRestCheck(hwnd, WatchTimerId, nothingChanged);
}

// Queued locations are dropped, since their OpenLocation messages will find nothing to open.
void stopMediaPlayerRemote() {
    Remote& r = remote();
    if (!r.started) return;
    r.started = false;
    if (const HWND hwnd = mainHwnd()) KillTimer(hwnd, WatchTimerId);
    withdrawMediaPlayer();
    r.waitingLocations.clear();
}

void mediaPlayerRequest(WPARAM request, LPARAM value) {
    // While a box is open the request is held and replayed later with the same values through this
    // same function.
    if (holdWhileBoxOpen([request, value] { mediaPlayerRequest(request, value); })) return;
    Remote& r = remote();
    const HWND hwnd = mainHwnd();
    // Read once, before any action, so each case acts on the state the request found.
    const int status = playbackStatus();
    switch (static_cast<MediaPlayerRequest>(request)) {
        case MediaPlayerRequest::Raise:
            showMainWindow(true);
            break;
        case MediaPlayerRequest::Play:
            // Play on a paused player resumes it; on a stopped one playCurrent starts it; while
            // playing nothing happens.
            if (status == 1) SendMessageW(hwnd, WM_HOTKEY, HotkeyPlayPause, 0);
            if (status == 2) playCurrent();
            break;
        case MediaPlayerRequest::Pause:
            // Only status 0 is paused here; the other playing status, -1, is left as it is.
            if (status == 0) SendMessageW(hwnd, WM_HOTKEY, HotkeyPlayPause, 0);
            break;
        case MediaPlayerRequest::SeekBy:
            // The offset arrives in microseconds and is added to the current position in
            // milliseconds.
            seekWithin(positionMs() + static_cast<std::int64_t>(value) / 1000);
            break;
        case MediaPlayerRequest::SeekTo:
            // Clamped to one millisecond before the end, so an absolute seek stays in the track
            // instead of moving on. Length 200000 ms and 250 s asked give 199999.
            seekWithin(std::min<std::int64_t>(static_cast<std::int64_t>(value) / 1000, trackLengthMs() - 1));
            break;
        case MediaPlayerRequest::OpenLocation: {
            if (r.waitingLocations.empty()) break;
            // Each OpenLocation message takes exactly one queued location, so locations open in
            // the order openUri accepted them.
            const std::u16string location = std::move(r.waitingLocations.front());
            r.waitingLocations.pop_front();
            if (isAddress(location)) {
                openTypedLocation(location);
                break;
            }
            HandOverRecord record;
            // Local paths go through the same hand-over as files handed over to the player.
            std::copy(location.begin(), location.end(), record.path);
            processHandOver(record);
            break;
        }
        case MediaPlayerRequest::LoopNone:
            setLoops(false, false);
            break;
        case MediaPlayerRequest::LoopTrack:
            setLoops(true, false);
            break;
        case MediaPlayerRequest::LoopPlayList:
            setLoops(false, true);
            break;
        case MediaPlayerRequest::ShuffleOn:
        case MediaPlayerRequest::ShuffleOff:
            if (appState().isShuffle != (request == static_cast<WPARAM>(MediaPlayerRequest::ShuffleOn)))
                runMenuCommand(CommandShuffle);
            break;
        case MediaPlayerRequest::Volume:
            setVolume(static_cast<std::uint32_t>(std::clamp<LPARAM>(value, 0, 65535)));
            // Lets the slider and volume target follow the new value at once.
            volumeTick();
            break;
        case MediaPlayerRequest::Next:
            stepTrack(HotkeyNext);
            break;
        case MediaPlayerRequest::Previous:
            stepTrack(HotkeyPrevious);
            break;
    }
}
