/*
 * Plays, pauses and walks the PlayList rows in list or shuffled order, and ends tracks. playNext
 * and playPrevious pick a candidate row from the PlayOrderState (nowPlaying, playedCount and each
 * row's PlayListOrder number) and pass it to playRow, trying again after a row fails. tick is
 * called again and again; it moves the seek bar and calls endOfTrack once a track has run out,
 * which either chains to playNext or stops and may start the shutdown. userPaused and the last
 * tick's second and position are file-level state shared by these calls. stopPlayback sets the
 * seek bar length to 1, which the tick functions read as no track.
 */
#include "media/play_order.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/random.h"
#include "gui/list_grid.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "platform/message_box.h"
#include "platform/shutdown.h"

const char16_t* const ShutdownMessage =
    u"Quelmor has finished playback of PlayList and is going to shut system down in 30 sec...";

namespace {

// endOfTrack reads this after the list has stopped; shutdownAfterList hands out a reference to it
// so the menu command can flip it.
bool shutdownFlag = false;
// The player's own mark: paused by the user.
bool userPaused = false;
// These hold what the last tick showed: its whole second and its clamped position in ms. Both
// start at -1, so the first tick always repaints and tickQuietMilliseconds returns 0 until a tick
// has run.
std::int32_t lastTickSecond = -1;
std::int32_t lastTickPosition = -1;

// Without a PlayList grid the count is 0, which makes playNext return false and keeps endOfTrack
// from chaining.
int rowCount() {
    const ListGrid* grid = mediaHost().playList();
    return grid ? grid->rowCount : 0;
}

// Expects a valid row and an existing grid; every caller checks nowPlayingInList before calling
// this.
std::int32_t orderOf(int row) {
    return mediaHost().playList()->rows[row].cells[PlayListOrder].value;
}

// A linear search by play-order number; -1 when no row carries that number, and callers then give
// up.
int rowWithOrder(std::int32_t number) {
    const ListGrid* grid = mediaHost().playList();
    for (int r = 0; grid && r < grid->rowCount; ++r) {
        if (grid->rows[r].cells[PlayListOrder].value == number) return r;
    }
    return -1;
}

// nowPlaying may hold an index outside the grid, for example -1; only an index inside the grid may
// be passed to orderOf.
bool nowPlayingInList() {
    const std::int32_t now = playOrderState().nowPlaying;
    return now >= 0 && now < rowCount();
}

// Waiting at its end after a smooth pause: the fade was asked for and the
// channel has not been started again.
bool waitingAtEnd() {
    return audioEngine().pausePending.load();
}

void updatePlayButton() {
    MediaHost& host = mediaHost();
    // Status 0 is treated as playing, so the pause image shows only then and only when the user
    // has not paused.
    host.setPlayButtonImage(playbackStatus() == 0 && !userPaused ? PlayButtonPause : PlayButtonPlay);
    host.repaintPlayButton();
}

bool shuffleMode(bool invert) {
    // The invert flag flips the setting: isShuffle on with invert true walks in list order.
    return appState().isShuffle != invert;
}

void showError(int code) {
    char text[512];
    // snprintf truncates the message to the 512-byte buffer.
    std::snprintf(text, sizeof text, "Error code \"%d\":\n%s", code, std::strerror(code));
    MessageBoxA(0, text, "Error occurred", MB_SYSTEMMODAL | MB_ICONERROR);
}

// A walk through the list skips rows that cannot be opened without a box
// for each: only a file the user picks himself is worth one.
class QuietOpens {
public:
    // Sets quietOpen for the lifetime of this object and restores the earlier value, so a walk
    // nested in another walk does not switch it off early.
    QuietOpens() : was_(audioEngine().quietOpen.exchange(true)) {}
    ~QuietOpens() { audioEngine().quietOpen = was_; }
    QuietOpens(const QuietOpens&) = delete;
    QuietOpens& operator=(const QuietOpens&) = delete;

private:
    bool was_;
};

void endOfTrack() {
    MediaHost& host = mediaHost();
    PlayOrderState& state = playOrderState();
    host.closeStatisticsInterval();
    const std::int32_t length = host.seekBarLength();
    host.setSeekBar(length, length);
    // Showing the play image makes endDue false, so later ticks do not call endOfTrack again for
    // the same ended track.
    host.setPlayButtonImage(PlayButtonPlay);
    // Chains only for a track that came from the list, and only while the current row is still in
    // the list or the list loops.
    if (rowCount() > 0 && state.fromPlayList && (nowPlayingInList() || appState().isLoopPlayList)) {
        if (playNext(false)) return;
    }
    // Runs only when nothing else started: the channel is stopped but stays open.
    stopPlayback(true, true);
    if (shutdownFlag) {
        ShutdownRequest request;
        request.message = ShutdownMessage;
        request.seconds = 30;
        request.forceApplications = true;
        // Falls back to EPERM when the failed request left errno at 0.
        if (!startSystemShutdown(request)) showError(errno != 0 ? errno : EPERM);
    }
}

}  // namespace

bool& shutdownAfterList() {
    return shutdownFlag;
}

void playOrPause() {
    AudioEngine& engine = audioEngine();
    MediaHost& host = mediaHost();
    // With no channel the status is taken as 2, so the first press starts the list.
    const int status = engine.channel.load() == 0 ? 2 : playbackStatus();
    enum { Start, Resume, Pause, Nothing } action = Nothing;
    if (status == -1) {
        action = Nothing;
    } else if (status == 2) {
        // A channel waiting at its end after a smooth pause is resumed instead of moving on to the
        // next row.
        action = engine.channel.load() != 0 && waitingAtEnd() ? Resume : Start;
    } else if (status == 1) {
        action = Resume;
    } else {
        action = userPaused ? Resume : Pause;
    }
    switch (action) {
        case Start:
            userPaused = false;
            playNext(false);
            break;
        case Pause:
            host.closeStatisticsInterval();
            // A smooth pause leaves userPaused false; the fade sets pausePending, so the next
            // press sees status 2 and resumes.
            if (appState().isSmoothPause) {
                smoothPause();
            } else {
                pausePlayback();
                userPaused = true;
            }
            break;
        case Resume:
            host.startStatisticsInterval();
            userPaused = false;
            startPlayback();
            break;
        // Returns before updatePlayButton, so the button stays as it is.
        case Nothing:
            return;
    }
    updatePlayButton();
}

bool playNext(bool invertShuffle) {
    const int rows = rowCount();
    if (rows == 0) return false;
    PlayOrderState& state = playOrderState();
    const bool shuffle = shuffleMode(invertShuffle);
    // Example in list order: with 5 rows and nowPlaying 4 the walk is complete, resetOrder runs,
    // and the walk starts over.
    if (appState().isLoopPlayList) {
        const bool complete = shuffle ? unplayedRowCount() == 0 : state.nowPlaying >= rows - 1;
        if (complete) resetOrder(false);
    }
    // Every failed row is played (numbered) and the walk moves past it, so
    // the loop ends after each row was tried at most once.
    const QuietOpens quiet;
    // Allows rows + 1 attempts, one more than there are rows.
    for (int attempt = 0; attempt <= rows; ++attempt) {
        int candidate = -1;
        if (shuffle) {
            const bool current = nowPlayingInList();
            const std::int32_t number = current ? orderOf(state.nowPlaying) : -1;
            // A number below playedCount - 1 means the user stepped back through the played order.
            // Number 2 with playedCount 5 replays the row numbered 3 before any new random row is
            // drawn.
            if (current && number != -1 && number < static_cast<std::int32_t>(state.playedCount) - 1) {
                candidate = rowWithOrder(number + 1);
            }
            if (candidate < 0) {
                const std::uint32_t left = unplayedRowCount();
                if (left == 0) return false;
                // The modulo maps the random value onto one of the rows not yet played.
                candidate = unplayedRow(randomGenerator().next() % left);
            }
        } else if (state.nowPlaying == 0 && state.playedCount == 0) {
            candidate = 0;
        } else {
            candidate = state.nowPlaying + 1;
            if (candidate < 0 || candidate >= rows) return false;
        }
        if (candidate < 0) return false;
        if (playRow(candidate, true, false)) return true;
    }
    return false;
}

bool playPrevious(bool invertShuffle) {
    PlayOrderState& state = playOrderState();
    const bool shuffle = shuffleMode(invertShuffle);
    const QuietOpens quiet;
    // The row count is read again on each attempt, so the bound follows the current grid.
    for (int attempt = 0; attempt <= rowCount(); ++attempt) {
        if (!nowPlayingInList()) return false;
        int candidate = -1;
        if (shuffle) {
            const std::int32_t number = orderOf(state.nowPlaying);
            // Fewer than two rows played, or the first number, means there is nothing earlier in
            // the played order.
            if (state.playedCount < 2 || number < 1) return false;
            candidate = rowWithOrder(number - 1);
        } else {
            if (state.nowPlaying == 0) return false;
            candidate = state.nowPlaying - 1;
        }
        if (candidate < 0) return false;
        if (playRow(candidate, true, false)) return true;
    }
    return false;
}

bool playCurrentAgain(bool restorePosition) {
    MediaHost& host = mediaHost();
    PlayOrderState& state = playOrderState();
    // Stopping clears the now-playing path; the file just chosen is kept.
    const std::u16string chosen = nowPlayingPath();
    const std::int32_t position = host.seekBarPosition();
    // fromPlayList is set only around the stop, so stopPlayback calls markStop for the old row; it
    // is then cleared so the chosen file does not count as a list track.
    state.fromPlayList = true;
    stopPlayback(true, false);
    state.fromPlayList = false;
    host.closeStatisticsInterval();
    setNowPlayingPath(chosen.c_str());
    userPaused = false;
    const bool opened = playNowPlaying(true);
    // The button is refreshed even when opening failed, because the stop changed the state.
    updatePlayButton();
    if (!opened) return false;
    // The seek happens before startPlayback, so playback resumes at the old position instead of at
    // 0.
    if (restorePosition) seekTo(position);
    host.startStatisticsInterval();
    startPlayback();
    updatePlayButton();
    return true;
}

void stopPlayback(bool keepChannel, bool repaint) {
    MediaHost& host = mediaHost();
    AudioEngine& engine = audioEngine();
    if (DWORD channel = engine.channel.load()) BASS_ChannelStop(channel);
    // Clearing pausePending makes waitingAtEnd false, so a later play press starts the list
    // instead of resuming.
    engine.pausePending = false;
    engine.transportState = TransportState::Stopped;
    userPaused = false;
    if (!keepChannel) {
        closeChannel();
        // Length 1 is the value that tick, tickAtRest and tickQuietMilliseconds read as no track.
        host.setSeekBar(0, 1);
        host.repaintSeekBar();
        host.repaintVisualiser();
    }
    if (playOrderState().fromPlayList) markStop(repaint);
    host.refreshFileBrowser(repaint);
}

namespace {

std::int32_t positionOnBar(std::int32_t length) {
    // A negative length counts as 0. For example, position 5200 on a bar of length 5000 gives
    // 5000.
    return std::clamp(positionMs(), 0, std::max(length, 0));
}

// The track ran out while the button still shows it playing: the next tick
// ends it.
bool endDue(MediaHost& host) {
    const bool ended = playbackStatus() == 2 && !waitingAtEnd();
    return ended && host.playButtonImage() == PlayButtonPause;
}

}  // namespace

void tick() {
    MediaHost& host = mediaHost();
    const std::int32_t length = host.seekBarLength();
    if (length == 1) return;
    const std::int32_t position = positionOnBar(length);
    const bool ended = playbackStatus() == 2 && !waitingAtEnd();
    const bool moved = host.moveSeekBar(position);
    lastTickPosition = position;
    const std::int32_t second = position / 1000;
    // Repaints only when the bar moved or the second changed; going from 12.3 s to 12.8 s without
    // a pixel move repaints nothing.
    if (moved || second != lastTickSecond) {
        lastTickSecond = second;
        host.repaintSeekBar();
        if (playOrderState().fromPlayList) host.refreshTimeDisplay();
    }
    if (ended && host.playButtonImage() == PlayButtonPause) endOfTrack();
}

bool tickAtRest() {
    MediaHost& host = mediaHost();
    const std::int32_t length = host.seekBarLength();
    if (length == 1) return true;
    const std::int32_t position = positionOnBar(length);
    // Any change in the position or the second from the last tick means tick has work to do.
    if (position != lastTickPosition || position / 1000 != lastTickSecond) return false;
    return !endDue(host);
}

std::int32_t tickQuietMilliseconds() {
    MediaHost& host = mediaHost();
    const std::int32_t length = host.seekBarLength();
    if (length == 1 || lastTickPosition < 0) return 0;
    const std::int32_t position = positionOnBar(length);
    // The position runs on between ticks; what the last tick showed holds
    // until it reaches the next second, the bar's next pixel or the end.
    if (position < lastTickPosition || position / 1000 != lastTickSecond || endDue(host)) return 0;
    const std::int32_t nextSecond = (lastTickSecond + 1) * 1000;
    const std::int32_t nextPixel = lastTickPosition + host.millisecondsToSeekBarMove(lastTickPosition);
    // Example: last tick at 12400 ms (second 12), 250 ms to the next pixel, now 12500, length
    // 200000. The smallest of 13000, 200000 and 12650 is 12650, which gives 150.
    const std::int32_t quiet = std::min({nextSecond, length, nextPixel}) - position;
    return std::max(quiet, 0);
}

void seekFromSeekBar(std::int32_t position) {
    MediaHost& host = mediaHost();
    const std::int32_t length = host.seekBarLength();
    // With isLoop on, the channel repeats the track, so a click at the end seeks instead of
    // advancing.
    if (position >= length && rowCount() > 0 && playOrderState().fromPlayList && !appState().isLoop) {
        host.postNextHotkey();
        return;
    }
    // A click at or past the end is clamped to length - 1; for example, 180000 on a bar of length
    // 180000 seeks to 179999.
    seekTo(position >= length ? std::max(length - 1, 0) : position);
}
