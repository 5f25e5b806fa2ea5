// The player as a media player on the desktop's session bus: what each
// remote call does to the player, and the state it shows to the desktop.
//
// Calls come in on the GUI thread while the loop reads the bus; each one is
// posted to the main window as WM_MEDIAPLAYERREQUEST and carried out there
// like a hotkey or a button. Changes of the shown state are noticed by a
// timer that rests while nothing it shows has changed, so an idle player
// does no work for it. GUI thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/window_messages.h"

// A remote request for the main window: wParam is the MediaPlayerRequest,
// lParam its value.
constexpr UINT WM_MEDIAPLAYERREQUEST = WM_APP + 0x120;

enum class MediaPlayerRequest : WPARAM {
    Raise = 1,
    Play,
    Pause,
    SeekBy,        // lParam: microseconds, either way
    SeekTo,        // lParam: microseconds from the track's start
    OpenLocation,  // the oldest location waiting
    LoopNone,
    LoopTrack,
    LoopPlayList,
    ShuffleOn,
    ShuffleOff,
    Volume,  // lParam: 0 … 65535
    Next,
    Previous,
};

// Publishes the player on the session bus (once the main window exists).
// Quietly does nothing without a bus.
void startMediaPlayerRemote();
// Withdraws it (the player's ending). Safe to call more than once.
void stopMediaPlayerRemote();

// WM_MEDIAPLAYERREQUEST.
void mediaPlayerRequest(WPARAM request, LPARAM value);

// The path or address an OpenUri address names: file: addresses become
// local paths (percent escapes decoded, "localhost" or no host only), http
// and https addresses stay as they are. False for anything else, and for a
// path that is too long for a hand-over.
bool locationFromUri(std::string_view uri, std::u16string& location);
// The address of a path for the track's metadata: file:// with every byte
// outside the unreserved set escaped; addresses stay as they are.
std::string uriFromLocation(std::u16string_view location);
