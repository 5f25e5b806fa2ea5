// Streams decoded through FFmpeg: local files for the built-in formats and
// the plug-ins, and the demuxing side of internet streams.
//
// Output is always 16-bit interleaved at the rate and channel count of the
// first decoded frame; later frames with another layout or rate are
// converted to it. Seeking is sample-exact: the demuxer seeks at or before
// the target less a run-in for lossy decoders, and the decoded surplus is
// dropped. Positions count from the first sample a straight decode hands
// out, so a priming delay the decoder skips (encoder padding, pre-skip) never
// shifts them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/decoder.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVCodecParameters;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace audio {

// Decides whether a stream is ours and which type code it gets; 0 refuses.
using StreamTyper = DWORD (*)(const AVFormatContext* format, const AVCodecParameters* codec, const void* context);

// The built-in formats: MPEG layers 1-3, Ogg Vorbis, WAVE, AIFF.
DWORD builtinStreamType(const AVFormatContext* format, const AVCodecParameters* codec, const void* context);

struct FfmpegOpenOptions {
    StreamTyper typer = builtinStreamType;
    const void* typerContext = nullptr;
    bool prescan = false;  // count the packets for an exact length
};

class FfmpegDecoder final : public Decoder {
public:
    ~FfmpegDecoder() override;

    const StreamFormat& format() const override { return format_; }
    ReadResult read(std::int16_t* out, std::int32_t frames) override;
    bool seek(std::uint64_t frame) override;
    bool seekable() const override;
    const char* tags(DWORD kind) override;
    std::uint64_t filePosition(DWORD mode) override;
    std::uint32_t oggSerial() const override { return oggSerial_; }

    // Takes the demuxer over (closing it with avformat_close_input); a null
    // return means the stream was refused or undecodable and `error` says why.
    // `codecSeen` receives the audio codec's name when one was found.
    static std::unique_ptr<FfmpegDecoder> create(AVFormatContext* demuxer, const std::string& localPath,
                                                 const FfmpegOpenOptions& options, int& error,
                                                 std::string* codecSeen = nullptr);

private:
    FfmpegDecoder() = default;
    bool decodeNextFrame();
    bool convertFrame(AVFrame* frame);
    void countPacketsForLength();
    void rebuildMetadataTags();
    void setTagBlock(DWORD kind, std::string block);
    void estimateLength();
    [[nodiscard]] bool mpegLengthFromHeaders(std::int64_t start, std::int64_t size, std::int64_t& frames);
    std::int64_t toOutputFrames(std::int64_t streamTime) const;
    std::int64_t fromOutputFrames(std::int64_t frames) const;
    bool seekThroughIndex(std::int64_t time);
    bool extendIndex(std::int64_t untilTime);
    bool walkFrameHeaders(std::int64_t untilTime);
    std::int64_t packetDuration(const AVPacket* packet) const;

    AVFormatContext* demuxer_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int resamplerSourceFormat_ = -1;
    int resamplerSourceRate_ = 0;
    int resamplerSourceChannels_ = 0;
    int streamIndex_ = -1;
    std::int64_t streamStart_ = 0;  // start time in the stream's time base

    StreamFormat format_;
    std::string localPath_;
    std::vector<std::int16_t> pending_;  // decoded, not yet handed out
    std::size_t pendingOffset_ = 0;      // in samples
    std::uint64_t nextFrame_ = 0;        // frame number of the next sample handed out
    std::uint64_t dropUntil_ = 0;        // after a seek: frames before this are discarded
    std::int64_t decodeFrameStart_ = 0;  // frame number of the next decoded frame's first sample
    bool aligning_ = false;              // the first frame after a seek sets the position
    // Where the first sample handed out lies on the stream's clock, in output
    // frames from the stream's start: decoders that skip a priming delay
    // (encoder padding, pre-skip) start later than the first packet.
    std::int64_t origin_ = 0;
    bool originKnown_ = false;
    std::int64_t preroll_ = 0;  // frames decoded before a seek target so lossy decoders settle

    // Raw elementary streams (MPEG audio, ADTS) carry no time stamps: the
    // demuxer guesses them from byte positions. Such streams are timed by
    // their own packet durations instead, and seek through an index of packet
    // positions built by reading (not decoding) packets as far as needed.
    struct IndexEntry {
        std::int64_t pos;
        std::int64_t time;  // stream time base
    };
    bool ownClock_ = false;
    std::int64_t clock_ = 0;  // time of the next packet, stream time base
    std::vector<IndexEntry> index_;
    bool indexComplete_ = false;
    bool draining_ = false;
    bool ended_ = false;
    int consecutiveErrors_ = 0;

    // The stream's first packet, for what the header did not say: the
    // MPEG audio layer, and the length of a file without one.
    std::int64_t firstPacketBytes_ = 0;
    std::int64_t firstPacketDuration_ = 0;  // in the stream's time base; 0 when unknown
    std::int64_t firstPacketPos_ = -1;
    std::uint32_t firstPacketHeader_ = 0;   // its first four bytes, big-endian

    // Blocks handed out stay where they are: a block replaced when the
    // stream's comments change is retired, not freed, because a reader on
    // another thread may still hold it.
    std::map<DWORD, std::unique_ptr<const std::string>> tagBlocks_;
    std::deque<std::unique_ptr<const std::string>> retiredTags_;
    bool fileTagsRead_ = false;
    std::uint32_t oggSerial_ = 0;
};

// Opens a local file (UTF-8 path). On failure the result carries the error
// and what the demuxer recognised, for the plug-ins.
OpenResult openFfmpegFile(const std::string& path, const FfmpegOpenOptions& options);

// FFmpeg writes nothing to the terminal (the player reports failures itself).
void silenceFfmpegLog();

// FFmpeg's own names for a stream, "" when unknown.
std::string containerName(const AVFormatContext* format);
std::string codecName(const AVCodecParameters* codec);

}  // namespace audio
