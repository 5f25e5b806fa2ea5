// Decoder: one source of 16-bit interleaved samples behind a channel.
//
// The built-in FFmpeg and libopenmpt decoders, plug-in streams and internet
// streams all implement it. A decoder is used by one thread at a time (the
// channel's lock serialises calls); it never needs to be thread-safe itself,
// except that an internet stream fills itself from its own threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/bass.h"

namespace audio {

struct StreamFormat {
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    std::uint32_t origres = 0;
    DWORD ctype = 0;
    std::uint64_t lengthFrames = 0;  // 0 when unknown (live streams)
};

enum class ReadStatus {
    Data,     // frames were written
    Ended,    // no more data
    Stalled,  // a live stream is waiting for the network
    Failed,   // unrecoverable decoding error (treated as the end)
};

struct ReadResult {
    std::int32_t frames = 0;
    ReadStatus status = ReadStatus::Data;
};

class Decoder {
public:
    virtual ~Decoder() = default;

    virtual const StreamFormat& format() const = 0;
    // Up to `frames` frames; a Data result always has frames > 0.
    virtual ReadResult read(std::int16_t* out, std::int32_t frames) = 0;
    // The next read starts exactly at `frame`. False leaves the position
    // unspecified but valid.
    virtual bool seek(std::uint64_t frame) = 0;
    virtual bool seekable() const { return true; }
    // A tag block (BASS_TAG_*) or null; valid until the next call that may
    // change tags (read) or the decoder's end.
    virtual const char* tags(DWORD kind) = 0;
    // BASS_FILEPOS_*; UINT64_MAX when the decoder does not know it.
    virtual std::uint64_t filePosition(DWORD mode) = 0;
    // Counters that change whenever stream metadata (META) or the Ogg logical
    // stream's comments (OGG_CHANGE) change; the channel fires its syncs then.
    virtual std::uint32_t metaSerial() const { return 0; }
    virtual std::uint32_t oggSerial() const { return 0; }
};

// Result of asking a decoder factory to open a file.
struct OpenResult {
    std::unique_ptr<Decoder> decoder;
    int error = BASS_ERROR_FILEFORM;
    // What the demuxers saw, for the plug-ins (empty when unreadable).
    std::string container;
    std::string codec;
};

}  // namespace audio
