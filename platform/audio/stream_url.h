// Internet streams: http(s) addresses through FFmpeg's http protocol with
// ICY metadata.
//
// A download thread fills a byte buffer from the connection (and hands each
// block to the caller's download callback); a decode thread demuxes and
// decodes from that buffer into a short sample queue; the channel takes
// samples from the queue without ever blocking, and reports a stall when
// the queue runs dry. In block mode (BASS_STREAM_BLOCK, or a stream of
// unknown length) the byte buffer holds about five seconds of the stream
// and BASS_FILEPOS_END reports its size; otherwise it holds the whole file.
#pragma once

#include <string>

#include "platform/audio/decoder.h"

struct AVFormatContext;
struct AVCodecParameters;

namespace audio {

struct UrlOpenResult {
    std::unique_ptr<Decoder> decoder;
    int error = BASS_ERROR_FILEOPEN;
};

// Blocks until the server answered and the stream's format is known, or
// failed. Only http:// and https:// addresses are accepted.
UrlOpenResult openUrlStream(const std::string& url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);

// Every open still in progress gives up (BASS_ERROR_ENDED). Any thread.
void cancelUrlOpens();

// https servers must show a certificate for their name that the system's
// certificate authorities vouch for; a non-empty file (PEM) replaces the
// system's authorities, for a server with a private authority. Any thread;
// applies to the opens that start afterwards.
void setTrustedCertificates(const std::string& pemFile);

// The type code of a stream arriving over the network (any codec FFmpeg
// decodes; the built-in codes where they apply).
DWORD networkStreamType(const AVFormatContext* format, const AVCodecParameters* codec, const void*);

}  // namespace audio
