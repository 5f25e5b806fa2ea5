/*
 * Publishes the player as an MPRIS object on the user's session bus through sd-bus, with one
 * global Published record holding the connection, its slots, the identity, the control and the
 * last state. publishMediaPlayer builds that record, registers the root and player vtables, asks
 * for the bus name asynchronously and hooks the bus socket into the message loop. readIncoming
 * then dispatches each incoming message to the method and property callbacks here. Property reads
 * are answered from the stored state, while calls and writes are refused during a message box,
 * answered, and handed to the control. updateMediaPlayer compares states to emit
 * PropertiesChanged, and a failing bus tears everything down through drop.
 */
#include "platform/session_bus.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/message_box.h"
#include "platform/message_queue.h"

namespace {

// Both vtables are registered at this one object path. NoTrack is the path reported as
// mpris:trackid when the state has no track.
constexpr const char* ObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* RootInterface = "org.mpris.MediaPlayer2";
constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* NoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* InvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
// The error name that busyRefusal returns while a message box waits for its answer.
constexpr const char* Busy = "io.github.quelmor.Error.Busy";

// Deleters for unique_ptr. The bus one flushes what is queued, closes the connection and drops the
// reference.
struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using BusHandle = std::unique_ptr<sd_bus, BusUnref>;
using SlotHandle = std::unique_ptr<sd_bus_slot, SlotUnref>;

struct Published {
    // The slots are destroyed before the bus they belong to.
    BusHandle bus;
    SlotHandle rootSlot;
    SlotHandle playerSlot;
    SlotHandle nameSlot;
    // The bus socket registered with the message loop. It stays -1 until sd_bus_get_fd succeeds,
    // and drop removes it from the loop only when it is non-negative.
    int fd = -1;
    MediaPlayerIdentity identity;
    // Not owned. publishMediaPlayer refuses a null control, so a live record always has one.
    MediaPlayerControl* control = nullptr;
    MediaPlayerState state;
};

// The only publication, null whenever there is no connection. Callbacks test it because a handler
// may have ended the publication.
Published* published = nullptr;

// Declared ahead because flush and readIncoming both fall back to it when the bus fails.
void drop();

// Writes what is queued. The messages are small and the bus is local, so a
// short blocking write is cheaper than watching the socket for room.
void flush() {
    // A failed flush means the connection is unusable, so the whole publication is dropped.
    if (published && sd_bus_flush(published->bus.get()) < 0) drop();
}

// The loop's callback for the bus socket. It dispatches every queued message, which runs the
// vtable callbacks below, and then writes the replies they queued.
void readIncoming() {
    if (!published) return;
    int result = 0;
    // The library may hold more than one message after a read.
    while ((result = sd_bus_process(published->bus.get(), nullptr)) > 0) {
        // Stops at once if something run during processing ended the publication, so the bus is
        // not used again.
        if (!published) return;
    }
    if (result < 0) {
        drop();  // the bus went away
        return;
    }
    flush();
}

void drop() {
    if (!published) return;
    // published is cleared before anything is released, so any code reached during teardown sees
    // no publication. The slots are released before the bus, and the record is freed last.
    Published* gone = published;
    published = nullptr;
    if (gone->fd >= 0) removeLoopDescriptor(gone->fd);
    gone->nameSlot.reset();
    gone->playerSlot.reset();
    gone->rootSlot.reset();
    gone->bus.reset();
    delete gone;
}

MediaPlayerControl& control() {
    return *published->control;
}

// ---- Methods ------------------------------------------------------------------

using Action = void (MediaPlayerControl::*)();

// While a message box waits for its answer the player takes no requests: a
// request carried out inside the box's loop could open a box of its own, and
// a client calling in a loop would stack them without end. Reads still work.
// 0 when the request may go on, else the error to return.
int busyRefusal(sd_bus_error* error) {
    // sd_bus_error_set returns a negative value, so a refusal is non-zero and the handler returns
    // it as its result.
    if (!messageBoxOpen()) return 0;
    return sd_bus_error_set(error, Busy, "The player waits for an answer in a message box");
}

// One handler for every method without arguments. The reply is queued before the action runs, so
// the caller is answered even if the action takes long or opens a window. The action is skipped if
// the publication is gone.
template <Action action>
int simpleMethod(sd_bus_message* message, void*, sd_bus_error* error) {
    if (const int busy = busyRefusal(error)) return busy;
    const int replied = sd_bus_reply_method_return(message, nullptr);
    if (published) (control().*action)();
    return replied;
}

// The offset is signed microseconds and is passed on unchecked. On a track that cannot seek the
// call is answered but does nothing.
int seekMethod(sd_bus_message* message, void*, sd_bus_error* error) {
    if (const int busy = busyRefusal(error)) return busy;
    std::int64_t offset = 0;
    const int read = sd_bus_message_read(message, "x", &offset);
    if (read < 0) return read;
    const int replied = sd_bus_reply_method_return(message, nullptr);
    if (published && published->state.canSeek) control().seek(offset);
    return replied;
}

// The position must lie between 0 and the track's length. With lengthUs 180000000, a position of
// 200000000 gets InvalidArgs; with lengthUs 0 (unknown) only negative positions are refused.
int setPositionMethod(sd_bus_message* message, void*, sd_bus_error* error) {
    const char* track = nullptr;
    std::int64_t position = 0;
    if (const int busy = busyRefusal(error)) return busy;
    const int read = sd_bus_message_read(message, "ox", &track, &position);
    if (read < 0) return read;
    const MediaPlayerState& state = published->state;
    if (position < 0 || (state.lengthUs > 0 && position > state.lengthUs))
        return sd_bus_error_set(error, InvalidArgs, "The position lies outside the track");
    const int replied = sd_bus_reply_method_return(message, nullptr);
    // A call for another track was meant for one that has already gone; it
    // is answered and does nothing.
    if (state.canSeek && !state.trackId.empty() && state.trackId == track) control().setPosition(position);
    return replied;
}

bool schemeSupported(const char* uri) {
    const char* colon = std::strchr(uri, ':');
    if (!colon) return false;
    const std::size_t length = static_cast<std::size_t>(colon - uri);
    for (const std::string& scheme : published->identity.uriSchemes) {
        if (scheme.size() == length && strncasecmp(scheme.c_str(), uri, length) == 0) return true;
    }
    return false;
}

int openUriMethod(sd_bus_message* message, void*, sd_bus_error* error) {
    const char* uri = nullptr;
    if (const int busy = busyRefusal(error)) return busy;
    const int read = sd_bus_message_read(message, "s", &uri);
    if (read < 0) return read;
    // Unlike the other methods, this one replies only after the control has answered. A scheme not
    // in the list, or false from openUri, gives the same InvalidArgs error.
    if (!schemeSupported(uri) || !control().openUri(uri))
        return sd_bus_error_set(error, InvalidArgs, "This address cannot be opened");
    return sd_bus_reply_method_return(message, nullptr);
}

// ---- Properties -----------------------------------------------------------------

int appendStrings(sd_bus_message* reply, const std::vector<std::string>& values) {
    // Writes an array of strings. After the first failure no more values are appended, and that
    // error is returned instead of closing the container.
    int result = sd_bus_message_open_container(reply, 'a', "s");
    for (const std::string& value : values) {
        if (result >= 0) result = sd_bus_message_append(reply, "s", value.c_str());
    }
    return result >= 0 ? sd_bus_message_close_container(reply) : result;
}

// Text from the player is UTF-8 already; anything else would break the
// message, so such a value is left out.
bool validText(const std::string& text) {
    // Empty text counts as invalid, which is how empty fields are left out of Metadata.
    if (text.empty()) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // The lead byte gives the number of continuation bytes: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two, 11110xxx three. Any other lead byte fails. For example, 0xC3 >> 5 is 6, so
        // one continuation byte must follow.
        int extra = *p < 0x80 ? 0 : (*p >> 5) == 6 ? 1 : (*p >> 4) == 14 ? 2 : (*p >> 3) == 30 ? 3 : -1;
        // NUL bytes are refused. A sequence cut off by the end of the string fails before its
        // continuation bytes are read.
        if (extra < 0 || *p == 0 || end - p < extra + 1) return false;
        ++p;
        for (; extra > 0; --extra, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
        }
    }
    return true;
}

// Writes one dictionary entry {key: variant of `type`}. Each step runs only if the previous one
// succeeded, so the first negative result is returned.
int appendEntry(sd_bus_message* reply, const char* key, const char* type, auto... value) {
    int result = sd_bus_message_open_container(reply, 'e', "sv");
    if (result >= 0) result = sd_bus_message_append(reply, "s", key);
    if (result >= 0) result = sd_bus_message_open_container(reply, 'v', type);
    if (result >= 0) result = sd_bus_message_append(reply, type, value...);
    if (result >= 0) result = sd_bus_message_close_container(reply);
    if (result >= 0) result = sd_bus_message_close_container(reply);
    return result;
}

// mpris:trackid is always written, as NoTrack when there is no track. The other fields are written
// only with a track, and each only when it is known (length above 0) or is valid UTF-8 text.
int appendMetadata(sd_bus_message* reply, const MediaPlayerState& state) {
    int result = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (result < 0) return result;
    result =
        appendEntry(reply, "mpris:trackid", "o", state.trackId.empty() ? NoTrack : state.trackId.c_str());
    if (!state.trackId.empty()) {
        if (result >= 0 && state.lengthUs > 0)
            result = appendEntry(reply, "mpris:length", "x", state.lengthUs);
        if (result >= 0 && validText(state.title))
            result = appendEntry(reply, "xesam:title", "s", state.title.c_str());
        if (result >= 0 && validText(state.artist)) {
            // A list of artists; the player knows one text.
            result = sd_bus_message_open_container(reply, 'e', "sv");
            if (result >= 0) result = sd_bus_message_append(reply, "s", "xesam:artist");
            if (result >= 0) result = sd_bus_message_open_container(reply, 'v', "as");
            // The player's single artist text becomes an array with one string.
            if (result >= 0) result = appendStrings(reply, {state.artist});
            if (result >= 0) result = sd_bus_message_close_container(reply);
            if (result >= 0) result = sd_bus_message_close_container(reply);
        }
        if (result >= 0 && validText(state.album))
            result = appendEntry(reply, "xesam:album", "s", state.album.c_str());
        if (result >= 0 && validText(state.url))
            result = appendEntry(reply, "xesam:url", "s", state.url.c_str());
    }
    return result >= 0 ? sd_bus_message_close_container(reply) : result;
}

// Stopped, and any value outside the enum, falls through to "Stopped". loopName ends in "None" in
// the same way.
const char* statusName(MediaPlaybackStatus status) {
    switch (status) {
        case MediaPlaybackStatus::Playing:
            return "Playing";
        case MediaPlaybackStatus::Paused:
            return "Paused";
        case MediaPlaybackStatus::Stopped:
            break;
    }
    return "Stopped";
}

const char* loopName(MediaLoopStatus loop) {
    switch (loop) {
        case MediaLoopStatus::Track:
            return "Track";
        case MediaLoopStatus::Playlist:
            return "Playlist";
        case MediaLoopStatus::None:
            break;
    }
    return "None";
}

// sd-bus takes a "b" argument as an int, so the bool is passed as 0 or 1.
int appendBool(sd_bus_message* reply, bool value) {
    const int flag = value ? 1 : 0;
    return sd_bus_message_append(reply, "b", flag);
}

// One getter serves every property of both vtables and picks its answer by name. Fixed answers
// (CanQuit true, Fullscreen false, the rates 1.0) sit beside values read from the stored state and
// identity.
int getProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
                sd_bus_error* error) {
    if (!published) return sd_bus_error_set(error, "org.freedesktop.DBus.Error.Failed", "Not available");
    const MediaPlayerIdentity& identity = published->identity;
    const MediaPlayerState& state = published->state;
    const std::string_view name = property;
    if (name == "CanQuit" || name == "CanRaise" || name == "CanControl") return appendBool(reply, true);
    if (name == "HasTrackList" || name == "Fullscreen" || name == "CanSetFullscreen")
        return appendBool(reply, false);
    if (name == "Identity") return sd_bus_message_append(reply, "s", identity.identity.c_str());
    if (name == "DesktopEntry") return sd_bus_message_append(reply, "s", identity.desktopEntry.c_str());
    if (name == "SupportedUriSchemes") return appendStrings(reply, identity.uriSchemes);
    if (name == "SupportedMimeTypes") return appendStrings(reply, identity.mimeTypes);
    if (name == "PlaybackStatus") return sd_bus_message_append(reply, "s", statusName(state.status));
    if (name == "LoopStatus") return sd_bus_message_append(reply, "s", loopName(state.loop));
    if (name == "Shuffle") return appendBool(reply, state.shuffle);
    if (name == "Volume") return sd_bus_message_append(reply, "d", state.volume);
    if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate")
        return sd_bus_message_append(reply, "d", 1.0);
    if (name == "Position") {
        // Position is asked of the control at the time of the read, not stored. With no track it
        // is 0 and the control is not called.
        const std::int64_t position = state.trackId.empty() ? 0 : published->control->positionUs();
        return sd_bus_message_append(reply, "x", position);
    }
    if (name == "Metadata") return appendMetadata(reply, state);
    if (name == "CanGoNext") return appendBool(reply, state.canGoNext);
    if (name == "CanGoPrevious") return appendBool(reply, state.canGoPrevious);
    if (name == "CanPlay") return appendBool(reply, state.canPlay);
    if (name == "CanPause") return appendBool(reply, state.canPause);
    if (name == "CanSeek") return appendBool(reply, state.canSeek);
    return sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownProperty", "No such property");
}

// Handles the four writable properties. Each one reads its value, checks it, calls the control and
// returns 0; a refused value leaves the control untouched. Every other name is reported as
// read-only.
int setProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* value, void*,
                sd_bus_error* error) {
    if (!published) return sd_bus_error_set(error, "org.freedesktop.DBus.Error.Failed", "Not available");
    if (const int busy = busyRefusal(error)) return busy;
    const std::string_view name = property;
    if (name == "LoopStatus") {
        const char* text = nullptr;
        const int read = sd_bus_message_read(value, "s", &text);
        if (read < 0) return read;
        const std::string_view loop = text;
        if (loop == "None") {
            control().setLoop(MediaLoopStatus::None);
        } else if (loop == "Track") {
            control().setLoop(MediaLoopStatus::Track);
        } else if (loop == "Playlist") {
            control().setLoop(MediaLoopStatus::Playlist);
        } else {
            return sd_bus_error_set(error, InvalidArgs, "LoopStatus is None, Track or Playlist");
        }
        return 0;
    }
    if (name == "Shuffle") {
        int on = 0;
        const int read = sd_bus_message_read(value, "b", &on);
        if (read < 0) return read;
        control().setShuffle(on != 0);
        return 0;
    }
    if (name == "Volume") {
        double volume = 0.0;
        const int read = sd_bus_message_read(value, "d", &volume);
        if (read < 0) return read;
        // NaN is refused because std::clamp would pass it through unchanged. Other values are
        // forced into range: -0.5 becomes 0.0 and 2.0 becomes 1.0.
        if (std::isnan(volume)) return sd_bus_error_set(error, InvalidArgs, "The volume is a number");
        // Below silence is silence.
        control().setVolume(std::clamp(volume, 0.0, 1.0));
        return 0;
    }
    if (name == "Rate") {
        double rate = 0.0;
        const int read = sd_bus_message_read(value, "d", &rate);
        if (read < 0) return read;
        // The player plays at its one rate only; a rate of nothing is a pause.
        if (rate == 0.0) {
            control().pause();
            return 0;
        }
        // A rate of exactly 1.0 is accepted and changes nothing.
        if (rate != 1.0) return sd_bus_error_set(error, InvalidArgs, "The rate is always 1.0");
        return 0;
    }
    return sd_bus_error_set(error, "org.freedesktop.DBus.Error.PropertyReadOnly",
                            "The property is read-only");
}

// Const properties are never announced. Changes properties are the ones updateMediaPlayer may name
// in PropertiesChanged.
constexpr auto Const = SD_BUS_VTABLE_PROPERTY_CONST;
constexpr auto Changes = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

// The root interface: Raise and Quit, plus facts that never change, so every property is Const.
// The offsets are 0 because getProperty picks by name.
const sd_bus_vtable rootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", simpleMethod<&MediaPlayerControl::raise>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", simpleMethod<&MediaPlayerControl::quit>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", getProperty, 0, Const),
    SD_BUS_PROPERTY("CanRaise", "b", getProperty, 0, Const),
    SD_BUS_PROPERTY("Fullscreen", "b", getProperty, 0, Const),
    SD_BUS_PROPERTY("CanSetFullscreen", "b", getProperty, 0, Const),
    SD_BUS_PROPERTY("HasTrackList", "b", getProperty, 0, Const),
    SD_BUS_PROPERTY("Identity", "s", getProperty, 0, Const),
    SD_BUS_PROPERTY("DesktopEntry", "s", getProperty, 0, Const),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", getProperty, 0, Const),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", getProperty, 0, Const),
    SD_BUS_VTABLE_END,
};

// Apart from Position and the fixed rates and CanControl, every property announces changes, and
// these names must match the ones updateMediaPlayer sends. Methods and writable properties are
// marked unprivileged so that ordinary session clients may use them.
const sd_bus_vtable playerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", simpleMethod<&MediaPlayerControl::next>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", simpleMethod<&MediaPlayerControl::previous>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", simpleMethod<&MediaPlayerControl::pause>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", simpleMethod<&MediaPlayerControl::playPause>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", simpleMethod<&MediaPlayerControl::stop>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", simpleMethod<&MediaPlayerControl::play>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("Seek", "x", SD_BUS_PARAM(Offset), "", , seekMethod, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("SetPosition", "ox", SD_BUS_PARAM(TrackId) SD_BUS_PARAM(Position), "", ,
                             setPositionMethod, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("OpenUri", "s", SD_BUS_PARAM(Uri), "", , openUriMethod,
                             SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL_WITH_NAMES("Seeked", "x", SD_BUS_PARAM(Position), 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", getProperty, 0, Changes),
    SD_BUS_WRITABLE_PROPERTY("LoopStatus", "s", getProperty, setProperty, 0,
                             Changes | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_WRITABLE_PROPERTY("Rate", "d", getProperty, setProperty, 0, Changes | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_WRITABLE_PROPERTY("Shuffle", "b", getProperty, setProperty, 0,
                             Changes | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Metadata", "a{sv}", getProperty, 0, Changes),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", getProperty, setProperty, 0,
                             Changes | SD_BUS_VTABLE_UNPRIVILEGED),
    // Read when asked; announced only through Seeked.
    SD_BUS_PROPERTY("Position", "x", getProperty, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", getProperty, 0, Const),
    SD_BUS_PROPERTY("MaximumRate", "d", getProperty, 0, Const),
    SD_BUS_PROPERTY("CanGoNext", "b", getProperty, 0, Changes),
    SD_BUS_PROPERTY("CanGoPrevious", "b", getProperty, 0, Changes),
    SD_BUS_PROPERTY("CanPlay", "b", getProperty, 0, Changes),
    SD_BUS_PROPERTY("CanPause", "b", getProperty, 0, Changes),
    SD_BUS_PROPERTY("CanSeek", "b", getProperty, 0, Changes),
    SD_BUS_PROPERTY("CanControl", "b", getProperty, 0, Const),
    SD_BUS_VTABLE_END,
};

// The answer to the name request: when another player holds the name, this
// one asks for its own per-process name instead of queueing for the shared one.
int nameAnswered(sd_bus_message* reply, void*, sd_bus_error*) {
    if (!published) return 0;
    std::uint32_t result = 0;
    // In the RequestName reply, 1 means primary owner and 4 means already owner. An error reply or
    // an unreadable one counts as not owning the name.
    const bool owner = !sd_bus_message_is_method_error(reply, nullptr) &&
                       sd_bus_message_read(reply, "u", &result) >= 0 && (result == 1 || result == 4);
    const std::string instanceName = published->identity.busName + ".instance" + std::to_string(::getpid());
    if (owner || published->identity.busName == instanceName) return 0;
    sd_bus_slot* slot = nullptr;
    // The identity records the per-process name being asked for. Resetting nameSlot replaces the
    // slot of the request that was just answered.
    published->identity.busName = instanceName;
    if (sd_bus_request_name_async(published->bus.get(), &slot, instanceName.c_str(), 0, nameAnswered,
                                  nullptr) >= 0)
        published->nameSlot.reset(slot);
    return 0;
}

}  // namespace

bool publishMediaPlayer(const MediaPlayerIdentity& identity, MediaPlayerControl* control,
                        const MediaPlayerState& initial) {
    // Any earlier publication is withdrawn first, so at most one exists.
    withdrawMediaPlayer();
    if (!control) return false;
    sd_bus* raw = nullptr;
    // Until `state` is released below, every early return destroys the half-built record through
    // its unique_ptr members, closing the bus and its slots.
    if (sd_bus_open_user(&raw) < 0 || !raw) return false;
    auto state = std::make_unique<Published>();
    state->bus.reset(raw);
    sd_bus* bus = raw;
    // Reused for each registration; each slot is handed to its owner in the record before the next
    // call.
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_object_vtable(bus, &slot, ObjectPath, RootInterface, rootVtable, nullptr) < 0)
        return false;
    state->rootSlot.reset(slot);
    if (sd_bus_add_object_vtable(bus, &slot, ObjectPath, PlayerInterface, playerVtable, nullptr) < 0)
        return false;
    state->playerSlot.reset(slot);
    if (sd_bus_request_name_async(bus, &slot, identity.busName.c_str(), 0, nameAnswered, nullptr) < 0)
        return false;
    state->nameSlot.reset(slot);
    state->fd = sd_bus_get_fd(bus);
    if (state->fd < 0) return false;
    // Nothing reached the other end yet: a bus address that leads nowhere
    // shows here.
    if (sd_bus_flush(bus) < 0) return false;
    state->identity = identity;
    state->control = control;
    state->state = initial;
    // The record becomes the global publication only after every step has succeeded.
    published = state.release();
    addLoopDescriptor(published->fd, readIncoming);
    // Reads at once whatever arrived during setup, such as the name reply. If that read fails,
    // drop has already run and false is returned.
    readIncoming();
    return published != nullptr;
}

void updateMediaPlayer(const MediaPlayerState& state) {
    // Returns early when nothing is published or the new state equals the stored one.
    if (!published || published->state == state) return;
    const MediaPlayerState before = published->state;
    // The state is stored before the signal is built, because sd-bus fills in the announced values
    // by calling getProperty. Only changed properties are named; any of the six track fields
    // changes Metadata. For example, changing only the volume from 1.0 to 0.5 sends just "Volume".
    published->state = state;
    std::vector<const char*> changed;
    if (before.status != state.status) changed.push_back("PlaybackStatus");
    if (before.loop != state.loop) changed.push_back("LoopStatus");
    if (before.shuffle != state.shuffle) changed.push_back("Shuffle");
    if (before.volume != state.volume) changed.push_back("Volume");
    if (before.trackId != state.trackId || before.lengthUs != state.lengthUs || before.title != state.title ||
        before.artist != state.artist || before.album != state.album || before.url != state.url)
        changed.push_back("Metadata");
    if (before.canGoNext != state.canGoNext) changed.push_back("CanGoNext");
    if (before.canGoPrevious != state.canGoPrevious) changed.push_back("CanGoPrevious");
    if (before.canPlay != state.canPlay) changed.push_back("CanPlay");
    if (before.canPause != state.canPause) changed.push_back("CanPause");
    if (before.canSeek != state.canSeek) changed.push_back("CanSeek");
    if (changed.empty()) return;
    // The list of names ends with a null pointer, as the strv call requires.
    changed.push_back(nullptr);
    sd_bus_emit_properties_changed_strv(published->bus.get(), ObjectPath, PlayerInterface,
                                        const_cast<char**>(changed.data()));
    flush();
}

void announceMediaPlayerSeek(std::int64_t positionUs) {
    if (!published) return;
    // The position is in microseconds. The flush sends the signal now rather than at the next read
    // of the socket.
    sd_bus_emit_signal(published->bus.get(), ObjectPath, PlayerInterface, "Seeked", "x", positionUs);
    flush();
}

bool mediaPlayerPublished() {
    return published != nullptr;
}

void withdrawMediaPlayer() {
    // drop does nothing when nothing is published, so this may be called at any time.
    drop();
}
