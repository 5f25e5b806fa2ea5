// Internet streams (radio): the connect thread that tries one address or
// several ('|'-separated, as built from an m3u list) in turn, the connection
// status in the track information list, and the watcher on the main
// window's tick that starts playback once enough is buffered.
//
// The connect thread and the library's threads never touch the list or the
// channel: they queue a report and call the installed poster, which posts a
// message to the GUI thread; the GUI thread then runs deliverStreamReports.
// A connection that completes after the user stopped or opened something
// else is discarded (its stream freed). The GUI thread never waits for a
// connect thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_engine.h"

// The status texts.
std::u16string requestingText(int number, int count);
constexpr const char16_t* ConnectingText = u"Connecting...";
constexpr const char16_t* BufferingText = u"Buffering...";
constexpr const char16_t* DisconnectedText = u"Disconnected";

// The address list split at '|'; blanks around each address are dropped,
// and so are empty ones.
std::vector<std::u16string> splitStreamAddresses(std::u16string_view addresses);

// Called (on any thread) after a report was queued; it posts the message
// whose handling runs deliverStreamReports. Without one, reports wait until
// deliverStreamReports is called.
using StreamReportPoster = void (*)();
void setStreamReportPoster(StreamReportPoster poster);

// The stream connector (setStreamConnector): stops an earlier connect
// thread, then starts one for the address text. GUI thread.
void startStreamConnect(AudioEngine& engine, const char16_t* addresses);

// Asks the connect thread to give up without waiting for it (the channel
// was closed while connecting). Any thread.
void cancelStreamConnect();

// Gives the connect thread up: it is asked to stop, and whatever it still
// reports is stale. It is never waited for (a name lookup that gets no
// answer holds it for seconds, beyond any cancel); it ends on its own and
// frees what it opened late. GUI thread; the player's ending runs it before
// the engine stops.
void stopStreamConnect(AudioEngine& engine);

// Connection state := state, and the text into the status cell in place,
// with a repaint of the list. GUI thread.
void setConnectionStatus(AudioEngine& engine, ConnectionState state, const std::u16string& text);

// Applies the queued reports: status texts, the stream that connected (it
// becomes the channel and the now playing path), every address failing
// ("Disconnected", nothing playing) and stream title changes. GUI thread.
void deliverStreamReports(AudioEngine& engine);

// What the tick's caller has to do after watchBuffering.
enum class StreamWatchAction {
    None,
    StartPlayback,  // run the play/pause toggle: enough is buffered
    StreamEnded,    // the stream ended or broke off while playing: stop
};

// Every tick; acts on every 51st call. While buffering: more than 75 % of
// the buffer filled, or the download ended, arms the title syncs and the
// volume and asks for playback. While streaming: refreshes the track
// information, and reports a stream that has ended. GUI thread.
StreamWatchAction watchBuffering(AudioEngine& engine);
