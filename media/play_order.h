// Play order and transport: play and pause, next and previous in list or
// shuffled order, stop, the end of a track and of the list, and the shutdown
// after the list.
//
// Works on the PlayList rows and the PlayOrderState (play_list.h) and drives
// the playback channel. Repeating one track is the channel's loop, so a
// looping track never ends and never asks for the next row. GUI thread only;
// tick() runs from the main window's 10 ms timer.
#pragma once

#include <cstdint>

// The shutdown after the list: toggled by a menu command, not saved, off at
// start-up.
bool& shutdownAfterList();

// Start, pause or resume, as the channel's state asks; a stalled stream is
// left alone.
void playOrPause();
// The next row in list or shuffled order (shuffled when isShuffle differs
// from invertShuffle); rows that fail to open are skipped. False when
// nothing started.
bool playNext(bool invertShuffle);
// The row before the current one in list order or in the order played.
bool playPrevious(bool invertShuffle);
// Plays the file just chosen outside the list (the file browser, the command
// line, a drop), marking the old current row played; restorePosition seeks
// to where the seek bar was.
bool playCurrentAgain(bool restorePosition);
// Stops; keepChannel leaves the stopped channel open.
void stopPlayback(bool keepChannel, bool repaint);
// Moves the seek bar and notices the end of a track.
void tick();
// Whether tick() would change nothing now: no track, or the position and the
// end state are what the last tick saw. The caller makes sure the position
// cannot move on its own (nothing plays).
bool tickAtRest();
// While a track plays at its natural pace: for how many milliseconds from now
// tick() would change nothing (the next whole second, the seek bar's next
// pixel, the end of the track, whichever comes first); 0 when it has
// something to do now or cannot tell.
std::int32_t tickQuietMilliseconds();
// A click on the seek bar: at the very end of a play list track (and without
// isLoop) it asks for the next row instead of seeking.
void seekFromSeekBar(std::int32_t position);

// The message of the shutdown after the list.
extern const char16_t* const ShutdownMessage;
