// The player on the desktop's session bus: the media player object that
// panels, media-key daemons and command-line remotes find under a well-known
// name and drive (the org.mpris.MediaPlayer2 interfaces).
//
// The connection lives on the GUI thread: its socket is one of the message
// loop's watched descriptors, so incoming calls are read and answered there,
// between messages, and no thread is started. Property reads are answered
// from the last state given to updateMediaPlayer (the position is asked for
// live); calls and property writes are checked here against their types and
// ranges, answered at once, and handed to the MediaPlayerControl, whose
// implementation posts them to the window like any other request.
//
// Without a session bus (no address, nothing listening, the bus gone later)
// every function here is quiet and does nothing; the player runs as before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class MediaPlaybackStatus : std::uint8_t { Stopped, Paused, Playing };
enum class MediaLoopStatus : std::uint8_t { None, Track, Playlist };

// What the player shows; compared field by field, so that only what changed
// is announced.
struct MediaPlayerState {
    MediaPlaybackStatus status = MediaPlaybackStatus::Stopped;
    MediaLoopStatus loop = MediaLoopStatus::None;
    bool shuffle = false;
    double volume = 1.0;  // 0.0 … 1.0
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;
    // The current track. An empty trackId means no track; otherwise an
    // object path that changes whenever another track is opened.
    std::string trackId;
    std::int64_t lengthUs = 0;  // 0: unknown (not published)
    std::string title;          // UTF-8; empty ones are not published
    std::string artist;
    std::string album;
    std::string url;  // file:// or the stream's address

    bool operator==(const MediaPlayerState&) const = default;
};

// The fixed facts: the names the desktop shows and what OpenUri takes.
struct MediaPlayerIdentity {
    std::string busName;  // well-known name, e.g. "org.mpris.MediaPlayer2.name"
    std::string identity;
    std::string desktopEntry;
    std::vector<std::string> uriSchemes;
    std::vector<std::string> mimeTypes;
};

// The player's side. Every call arrives on the GUI thread while the loop
// reads the bus, after its arguments passed the checks described with it;
// the caller has already been answered.
class MediaPlayerControl {
public:
    virtual ~MediaPlayerControl() = default;
    virtual void raise() = 0;
    virtual void quit() = 0;
    virtual void playPause() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // Relative; any value (the player clamps or moves on).
    virtual void seek(std::int64_t offsetUs) = 0;
    // Only for the current track, 0 ≤ position ≤ its length.
    virtual void setPosition(std::int64_t positionUs) = 0;
    // The scheme is one of the identity's; false refuses the address.
    virtual bool openUri(const std::string& uri) = 0;
    virtual void setLoop(MediaLoopStatus loop) = 0;
    virtual void setShuffle(bool on) = 0;
    // 0.0 … 1.0 (larger values arrive as 1.0; negative and NaN are refused).
    virtual void setVolume(double volume) = 0;
    // The playing position now, for reads of Position.
    virtual std::int64_t positionUs() = 0;
};

// Connects to the session bus, puts the object in place and asks for the
// name. A name already held by another player is not taken: this one then
// asks for "<busName>.instance<pid>" instead. False when there is no bus
// (nothing else happens then). `control` must outlive the connection.
bool publishMediaPlayer(const MediaPlayerIdentity& identity, MediaPlayerControl* control,
                        const MediaPlayerState& initial);
// Stores the state and announces the properties that changed
// (PropertiesChanged); nothing is sent when nothing changed.
void updateMediaPlayer(const MediaPlayerState& state);
// The Seeked signal, after the player jumped to a new position.
void announceMediaPlayerSeek(std::int64_t positionUs);
// Whether the object is published on a live connection.
bool mediaPlayerPublished();
// Drops the name and the connection.
void withdrawMediaPlayer();
