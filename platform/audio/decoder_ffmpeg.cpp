#include "platform/audio/decoder_ffmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

#include "platform/audio/tags.h"
#include "platform/regular_file.h"

namespace audio {

namespace {

constexpr int MaxConsecutiveErrors = 500;  // damaged data is skipped, endless garbage ends the stream
constexpr std::uint64_t Unknown = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t KeptTagBlocks = 16;  // replaced tag blocks stay readable this long

bool isLayoutUsable(const AVChannelLayout& layout) {
    return layout.nb_channels > 0 && layout.order != AV_CHANNEL_ORDER_UNSPEC;
}

AVChannelLayout layoutOf(const AVChannelLayout& given, int channels) {
    AVChannelLayout layout{};
    if (isLayoutUsable(given) && given.nb_channels == channels) {
        av_channel_layout_copy(&layout, &given);
    } else {
        av_channel_layout_default(&layout, channels);
    }
    return layout;
}

bool containerIs(const AVFormatContext* format, std::string_view names) {
    return format && format->iformat && format->iformat->name && std::string_view(format->iformat->name) == names;
}

bool isIntegerPcm(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S32LE:
        return true;
    default:
        return false;
    }
}

void appendMetadata(std::string& list, const AVDictionary* metadata) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        appendTagItem(list, entry->key, entry->value);
    }
}

// The first audio stream whose codec the header named; -1 when the demuxer
// needs to look at packets first.
int firstKnownAudioStream(const AVFormatContext* demuxer) {
    for (unsigned i = 0; i < demuxer->nb_streams; ++i) {
        const AVCodecParameters* parameters = demuxer->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && parameters->codec_id != AV_CODEC_ID_NONE) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The type code the MPEG audio frame header names, 0 when it is none.
DWORD mpegLayerType(std::uint32_t header) {
    if ((header & 0xFFE00000u) != 0xFFE00000u) return 0;  // no frame sync
    switch ((header >> 17) & 3) {
    case 3:
        return BASS_CTYPE_STREAM_MP1;
    case 2:
        return BASS_CTYPE_STREAM_MP2;
    case 1:
        return BASS_CTYPE_STREAM_MP3;
    default:
        return 0;
    }
}

// One frame of a raw stream as its header describes it.
struct RawFrame {
    int bytes = 0;
    int samples = 0;
    int rate = 0;
    int bitrate = 0;  // bits per second; 0 where the header does not say
};

// An MPEG audio frame header (layers 1-3, MPEG-1, 2 and 2.5); false when the
// four bytes are none, or name a free-format bit rate.
bool readMpegHeader(const std::uint8_t* b, RawFrame& frame) {
    std::uint32_t h = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    if ((h & 0xFFE00000u) != 0xFFE00000u) return false;
    int version = (h >> 19) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 4 - static_cast<int>((h >> 17) & 3);
    int bitrateIndex = (h >> 12) & 15;
    int rateIndex = (h >> 10) & 3;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    static constexpr int kbps[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer 1
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer 2
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer 3
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 layer 1
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 layers 2 and 3
    };
    static constexpr int rates[3] = {44100, 48000, 32000};
    bool mpeg1 = version == 3;
    int row = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    int bitrate = kbps[row][bitrateIndex - 1] * 1000;
    frame.bitrate = bitrate;
    frame.rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    int padding = (h >> 9) & 1;
    if (layer == 1) {
        frame.samples = 384;
        frame.bytes = (12 * bitrate / frame.rate + padding) * 4;
    } else {
        frame.samples = layer == 3 && !mpeg1 ? 576 : 1152;
        frame.bytes = frame.samples / 8 * bitrate / frame.rate + padding;
    }
    return true;
}

// An ADTS header (raw AAC).
bool readAdtsHeader(const std::uint8_t* b, RawFrame& frame) {
    if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return false;
    static constexpr int rates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                      22050, 16000, 12000, 11025, 8000,  7350};
    int rateIndex = (b[2] >> 2) & 15;
    if (rateIndex >= 13) return false;
    frame.rate = rates[rateIndex];
    frame.bytes = ((b[3] & 3) << 11) | (b[4] << 3) | (b[5] >> 5);
    frame.samples = ((b[6] & 3) + 1) * 1024;
    return frame.bytes >= 7;
}

}  // namespace

std::string containerName(const AVFormatContext* format) {
    return format && format->iformat && format->iformat->name ? format->iformat->name : "";
}

std::string codecName(const AVCodecParameters* codec) {
    return codec ? avcodec_get_name(codec->codec_id) : "";
}

DWORD builtinStreamType(const AVFormatContext* format, const AVCodecParameters* codec, const void*) {
    AVCodecID id = codec->codec_id;
    if (containerIs(format, "mp3")) {
        if (id == AV_CODEC_ID_MP3) return BASS_CTYPE_STREAM_MP3;
        if (id == AV_CODEC_ID_MP2) return BASS_CTYPE_STREAM_MP2;
        if (id == AV_CODEC_ID_MP1) return BASS_CTYPE_STREAM_MP1;
        return 0;
    }
    if (containerIs(format, "ogg")) return id == AV_CODEC_ID_VORBIS ? BASS_CTYPE_STREAM_OGG : 0;
    if (containerIs(format, "wav") || containerIs(format, "w64")) {
        if (isIntegerPcm(id)) return BASS_CTYPE_STREAM_WAV_PCM;
        if (id == AV_CODEC_ID_PCM_F32LE || id == AV_CODEC_ID_PCM_F64LE) return BASS_CTYPE_STREAM_WAV_FLOAT;
        return BASS_CTYPE_STREAM_WAV | (codec->codec_tag & 0xFFFF);  // other WAVE codecs by format tag
    }
    if (containerIs(format, "aiff")) return BASS_CTYPE_STREAM_AIFF;
    return 0;
}

FfmpegDecoder::~FfmpegDecoder() {
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&demuxer_);
}

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::create(AVFormatContext* demuxer, const std::string& localPath,
                                                     const FfmpegOpenOptions& options, int& error,
                                                     std::string* codecSeen) {
    std::unique_ptr<FfmpegDecoder> d(new FfmpegDecoder);
    d->demuxer_ = demuxer;
    d->localPath_ = localPath;

    // Most demuxers know the codec from the header alone; stream probing
    // (slow) is only for those that do not.
    int index = firstKnownAudioStream(demuxer);
    if (index < 0) {
        if (avformat_find_stream_info(demuxer, nullptr) < 0) {
            error = BASS_ERROR_FILEFORM;
            return nullptr;
        }
        index = av_find_best_stream(demuxer, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    if (index < 0) {
        error = demuxer->nb_streams ? BASS_ERROR_NOTAUDIO : BASS_ERROR_FILEFORM;
        return nullptr;
    }
    AVStream* stream = demuxer->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    if (codecSeen) *codecSeen = codecName(parameters);
    DWORD ctype = options.typer(demuxer, parameters, options.typerContext);
    if (!ctype) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        error = BASS_ERROR_CODEC;
        return nullptr;
    }
    d->codec_ = avcodec_alloc_context3(codec);
    if (!d->codec_ || avcodec_parameters_to_context(d->codec_, parameters) < 0) {
        error = BASS_ERROR_MEM;
        return nullptr;
    }
    d->codec_->pkt_timebase = stream->time_base;
    if (avcodec_open2(d->codec_, codec, nullptr) < 0) {
        error = BASS_ERROR_CODEC;
        return nullptr;
    }
    for (unsigned i = 0; i < demuxer->nb_streams; ++i) {
        if (static_cast<int>(i) != index) demuxer->streams[i]->discard = AVDISCARD_ALL;  // cover art and the like
    }
    d->streamIndex_ = index;
    d->streamStart_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Raw streams whose packets carry no times of their own.
    d->ownClock_ = containerIs(demuxer, "mp3") || containerIs(demuxer, "aac");
    d->clock_ = d->streamStart_;
    d->packet_ = av_packet_alloc();
    d->frame_ = av_frame_alloc();
    if (!d->packet_ || !d->frame_) {
        error = BASS_ERROR_MEM;
        return nullptr;
    }
    d->format_.ctype = ctype;
    if (parameters->bits_per_raw_sample > 0) {
        d->format_.origres = static_cast<std::uint32_t>(parameters->bits_per_raw_sample);
    } else if (isIntegerPcm(parameters->codec_id) || parameters->codec_id == AV_CODEC_ID_PCM_F32LE ||
               containerIs(demuxer, "aiff")) {
        d->format_.origres = static_cast<std::uint32_t>(std::max(0, parameters->bits_per_coded_sample));
    }

    // The first frame fixes the output format.
    if (!d->decodeNextFrame()) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    if (d->format_.origres == 0 && d->codec_->bits_per_raw_sample > 0) {
        d->format_.origres = static_cast<std::uint32_t>(d->codec_->bits_per_raw_sample);  // lossless decoders know it now
    }
    DWORD layer = mpegLayerType(d->firstPacketHeader_);
    if (layer && (ctype == BASS_CTYPE_STREAM_MP1 || ctype == BASS_CTYPE_STREAM_MP2 || ctype == BASS_CTYPE_STREAM_MP3)) {
        d->format_.ctype = layer;  // the demuxer calls every MPEG audio file layer 3
    }
    std::uint32_t rate = d->format_.rate;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSY)) {
        d->preroll_ = std::max<std::int64_t>(8 * std::max(d->codec_->frame_size, 1152), rate / 10);
    }
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
        d->format_.lengthFrames =
            static_cast<std::uint64_t>(av_rescale_q(stream->duration, stream->time_base, AVRational{1, static_cast<int>(rate)}));
    } else if (demuxer->duration > 0 && demuxer->duration != AV_NOPTS_VALUE) {
        d->format_.lengthFrames = static_cast<std::uint64_t>(av_rescale(demuxer->duration, rate, AV_TIME_BASE));
    }
    if (d->format_.lengthFrames == 0) d->estimateLength();
    if (options.prescan && d->seekable()) d->countPacketsForLength();
    d->rebuildMetadataTags();
    return d;
}

bool FfmpegDecoder::convertFrame(AVFrame* frame) {
    int channels = frame->ch_layout.nb_channels;
    if (channels <= 0 || frame->sample_rate <= 0 || frame->nb_samples <= 0) return false;
    if (format_.rate == 0) {
        format_.rate = static_cast<std::uint32_t>(frame->sample_rate);
        format_.channels = static_cast<std::uint32_t>(channels);
    }
    int outChannels = static_cast<int>(format_.channels);
    int outRate = static_cast<int>(format_.rate);
    pending_.clear();
    pendingOffset_ = 0;
    if (frame->format == AV_SAMPLE_FMT_S16 && channels == outChannels && frame->sample_rate == outRate && !resampler_) {
        auto samples = static_cast<std::size_t>(frame->nb_samples) * static_cast<std::size_t>(channels);
        const auto* source = reinterpret_cast<const std::int16_t*>(frame->extended_data[0]);
        pending_.assign(source, source + samples);
        return true;
    }
    if (!resampler_ || resamplerSourceFormat_ != frame->format || resamplerSourceRate_ != frame->sample_rate ||
        resamplerSourceChannels_ != channels) {
        swr_free(&resampler_);
        AVChannelLayout in = layoutOf(frame->ch_layout, channels);
        AVChannelLayout out = layoutOf(frame->ch_layout, outChannels);
        int made = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, outRate, &in,
                                       static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (made < 0 || swr_init(resampler_) < 0) {
            swr_free(&resampler_);
            return false;
        }
        resamplerSourceFormat_ = frame->format;
        resamplerSourceRate_ = frame->sample_rate;
        resamplerSourceChannels_ = channels;
    }
    int capacity = swr_get_out_samples(resampler_, frame->nb_samples);
    if (capacity <= 0) return false;
    pending_.resize(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(outChannels));
    auto* target = reinterpret_cast<std::uint8_t*>(pending_.data());
    int produced = swr_convert(resampler_, &target, capacity, const_cast<const std::uint8_t**>(frame->extended_data),
                               frame->nb_samples);
    if (produced < 0) return false;
    pending_.resize(static_cast<std::size_t>(produced) * static_cast<std::size_t>(outChannels));
    return true;
}

bool FfmpegDecoder::decodeNextFrame() {
    while (true) {
        int received = avcodec_receive_frame(codec_, frame_);
        if (received == 0) {
            std::int64_t pts = frame_->best_effort_timestamp;
            bool converted = convertFrame(frame_);
            av_frame_unref(frame_);
            if (!converted) {
                if (++consecutiveErrors_ > MaxConsecutiveErrors) return false;
                continue;
            }
            consecutiveErrors_ = 0;
            auto frames = static_cast<std::uint64_t>(pending_.size() / std::max(1u, format_.channels));
            std::int64_t at = pts != AV_NOPTS_VALUE ? toOutputFrames(pts - streamStart_) : 0;
            if (!originKnown_) {
                originKnown_ = true;
                origin_ = at;
            }
            if (ownClock_ && !aligning_ && pts != AV_NOPTS_VALUE) {
                // The decoder dropped a damaged frame: silence keeps the
                // samples where the packets' times put them, the same whether
                // the stream was played through or sought.
                std::int64_t gap = at - origin_ - decodeFrameStart_;
                if (gap > 0 && gap <= static_cast<std::int64_t>(format_.rate)) {
                    pending_.insert(pending_.begin(), static_cast<std::size_t>(gap) * format_.channels, 0);
                    frames += static_cast<std::uint64_t>(gap);
                }
            }
            if (aligning_) {
                // The first frame after a seek tells where the demuxer landed.
                aligning_ = false;
                decodeFrameStart_ = pts != AV_NOPTS_VALUE ? at - origin_ : static_cast<std::int64_t>(dropUntil_);
                const AVRational base = demuxer_->streams[streamIndex_]->time_base;
                std::int64_t tick = av_rescale_rnd(base.num, format_.rate, base.den, AV_ROUND_UP);
                if (pts != AV_NOPTS_VALUE && tick > 1) {
                    // Times coarser than a sample (ASF counts milliseconds).
                    // Frames start on a grid of their power-of-two size, so
                    // the start rounds to a grid step well above the error.
                    auto size = static_cast<std::int64_t>(frames);
                    std::int64_t largest = size & -size;
                    std::int64_t grid = 1;
                    while (grid < 6 * tick) grid *= 2;
                    if (grid <= largest) {
                        std::int64_t shifted = decodeFrameStart_ + grid / 2;
                        decodeFrameStart_ = (shifted >= 0 ? shifted / grid : (shifted - grid + 1) / grid) * grid;
                    }
                }
            }
            std::int64_t start = decodeFrameStart_;
            decodeFrameStart_ += static_cast<std::int64_t>(frames);
            auto until = static_cast<std::int64_t>(dropUntil_);
            if (start + static_cast<std::int64_t>(frames) <= until) continue;  // wholly before the seek target
            if (start < until) pendingOffset_ = static_cast<std::size_t>(until - start) * format_.channels;
            if (pendingOffset_ < pending_.size()) return true;
            continue;
        }
        if (received == AVERROR_EOF) {
            ended_ = true;
            return false;
        }
        if (received != AVERROR(EAGAIN)) {
            if (++consecutiveErrors_ > MaxConsecutiveErrors) return false;
            continue;
        }
        if (draining_) {
            ended_ = true;
            return false;
        }
        int read = av_read_frame(demuxer_, packet_);
        if (read < 0) {
            // End of file, or data so damaged the demuxer gives up: drain.
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (demuxer_->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED ||
            demuxer_->streams[streamIndex_]->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED) {
            demuxer_->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
            demuxer_->streams[streamIndex_]->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
            rebuildMetadataTags();
            ++oggSerial_;
        }
        if (packet_->stream_index == streamIndex_ && firstPacketBytes_ == 0 && packet_->size > 0) {
            firstPacketBytes_ = packet_->size;
            firstPacketDuration_ = packet_->duration;
            firstPacketPos_ = packet_->pos;
            for (int i = 0; i < 4; ++i) {
                firstPacketHeader_ = (firstPacketHeader_ << 8) | (i < packet_->size ? packet_->data[i] : 0);
            }
        }
        if (packet_->stream_index == streamIndex_ && ownClock_) {
            packet_->pts = packet_->dts = clock_;
            clock_ += packetDuration(packet_);
        }
        if (packet_->stream_index == streamIndex_) {
            int sent = avcodec_send_packet(codec_, packet_);
            if (sent < 0 && sent != AVERROR(EAGAIN) && ++consecutiveErrors_ > MaxConsecutiveErrors) {
                av_packet_unref(packet_);
                return false;
            }
        }
        av_packet_unref(packet_);
    }
}

ReadResult FfmpegDecoder::read(std::int16_t* out, std::int32_t frames) {
    std::int32_t written = 0;
    auto channels = static_cast<std::size_t>(std::max(1u, format_.channels));
    while (written < frames) {
        if (pendingOffset_ >= pending_.size()) {
            if (ended_ || !decodeNextFrame()) break;
        }
        std::size_t available = (pending_.size() - pendingOffset_) / channels;
        auto take = static_cast<std::size_t>(std::min<std::int64_t>(frames - written, static_cast<std::int64_t>(available)));
        std::memcpy(out + static_cast<std::size_t>(written) * channels, pending_.data() + pendingOffset_,
                    take * channels * sizeof(std::int16_t));
        pendingOffset_ += take * channels;
        written += static_cast<std::int32_t>(take);
    }
    nextFrame_ += static_cast<std::uint64_t>(written);
    if (written > 0) return {written, ReadStatus::Data};
    return {0, ReadStatus::Ended};
}

bool FfmpegDecoder::seekable() const {
    return demuxer_->pb && (demuxer_->pb->seekable & AVIO_SEEKABLE_NORMAL);
}

std::int64_t FfmpegDecoder::toOutputFrames(std::int64_t streamTime) const {
    return av_rescale_q(streamTime, demuxer_->streams[streamIndex_]->time_base,
                        AVRational{1, static_cast<int>(format_.rate)});
}

std::int64_t FfmpegDecoder::fromOutputFrames(std::int64_t frames) const {
    return av_rescale_q(frames, AVRational{1, static_cast<int>(format_.rate)},
                        demuxer_->streams[streamIndex_]->time_base);
}

std::int64_t FfmpegDecoder::packetDuration(const AVPacket* packet) const {
    if (packet->duration > 0) return packet->duration;
    int rate = codec_->sample_rate > 0 ? codec_->sample_rate : static_cast<int>(format_.rate);
    if (codec_->frame_size <= 0 || rate <= 0) return 0;
    return av_rescale_q(codec_->frame_size, AVRational{1, rate}, demuxer_->streams[streamIndex_]->time_base);
}

// Reads packets from the last indexed one on until the index passes
// `untilTime` or the stream ends. The demuxer's position is left anywhere.
bool FfmpegDecoder::extendIndex(std::int64_t untilTime) {
    if (index_.empty()) {
        if (firstPacketPos_ < 0) return false;
        index_.push_back({firstPacketPos_, streamStart_});
    }
    if (indexComplete_ || index_.back().time > untilTime) return true;
    if (walkFrameHeaders(untilTime)) return true;
    // Damaged data or a header this walk does not know: the demuxer resyncs.
    if (av_seek_frame(demuxer_, -1, index_.back().pos, AVSEEK_FLAG_BYTE) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return false;
    std::int64_t time = index_.back().time;
    bool first = true;
    bool ok = true;
    while (true) {
        if (av_read_frame(demuxer_, packet) < 0) {
            indexComplete_ = true;
            break;
        }
        if (packet->stream_index == streamIndex_ && packet->size > 0) {
            if (!first) {
                if (packet->pos <= index_.back().pos) {
                    ok = false;  // the demuxer cannot say where its packets are
                    break;
                }
                index_.push_back({packet->pos, time});
            }
            first = false;
            std::int64_t duration = packetDuration(packet);
            if (duration <= 0) {
                ok = false;
                break;
            }
            time += duration;
        }
        av_packet_unref(packet);
        if (index_.back().time > untilTime) break;
    }
    av_packet_free(&packet);
    return ok;
}

// Steps from frame header to frame header, which is much faster than having
// the demuxer read each packet. True when the index passes `untilTime` or the
// frames run up to the end of the file (a tag may follow them).
bool FfmpegDecoder::walkFrameHeaders(std::int64_t untilTime) {
    bool mpeg = containerIs(demuxer_, "mp3");
    if (!mpeg && !containerIs(demuxer_, "aac")) return false;
    AVIOContext* io = demuxer_->pb;
    std::int64_t size = avio_size(io);
    const AVRational base = demuxer_->streams[streamIndex_]->time_base;
    std::int64_t pos = index_.back().pos;
    std::int64_t time = index_.back().time;
    std::uint8_t header[7];
    while (true) {
        if (avio_seek(io, pos, SEEK_SET) < 0 || avio_read(io, header, sizeof header) != sizeof header) break;
        RawFrame frame;
        if (!(mpeg ? readMpegHeader(header, frame) : readAdtsHeader(header, frame))) break;
        pos += frame.bytes;
        time += av_rescale_q(frame.samples, AVRational{1, frame.rate}, base);
        if (size > 0 && pos >= size) break;
        index_.push_back({pos, time});
        if (time > untilTime) return true;
    }
    if (size > 0 && size - pos < 4096) {
        // Up to the end, but for at most a trailing tag: the last entry
        // may be one the demuxer never gives, which is harmless.
        indexComplete_ = true;
        return true;
    }
    return false;
}

bool FfmpegDecoder::seekThroughIndex(std::int64_t time) {
    if (!extendIndex(time)) return false;
    auto after = std::upper_bound(index_.begin(), index_.end(), time,
                                  [](std::int64_t t, const IndexEntry& entry) { return t < entry.time; });
    const IndexEntry& entry = after == index_.begin() ? index_.front() : *(after - 1);
    if (av_seek_frame(demuxer_, -1, entry.pos, AVSEEK_FLAG_BYTE) < 0) return false;
    clock_ = entry.time;
    return true;
}

bool FfmpegDecoder::seek(std::uint64_t frame) {
    if (!seekable() || format_.rate == 0) return false;
    // Lossy decoders need a run-in before the target: start that much earlier
    // (into the priming delay, if need be) and drop the surplus.
    std::int64_t from = std::max<std::int64_t>(0, static_cast<std::int64_t>(frame) + origin_ - preroll_);
    std::int64_t ts = fromOutputFrames(from) + streamStart_;
    AVStream* stream = demuxer_->streams[streamIndex_];
    if (from == 0 && avformat_index_get_entries_count(stream) > 0) {
        // The container may hide priming packets before the stream's start
        // time (MP4's edit list); its index still has them.
        ts = std::min(ts, avformat_index_get_entry(stream, 0)->timestamp);
    }
    bool done = false;
    if (ownClock_) {
        done = seekThroughIndex(ts);
        if (!done && av_seek_frame(demuxer_, -1, std::max<std::int64_t>(firstPacketPos_, 0), AVSEEK_FLAG_BYTE) >= 0) {
            done = true;  // no index: decode from the first packet and drop up to the target
            clock_ = streamStart_;
        }
    } else {
        done = avformat_seek_file(demuxer_, streamIndex_, std::numeric_limits<std::int64_t>::min(), ts, ts, 0) >= 0 ||
               av_seek_frame(demuxer_, streamIndex_, ts, AVSEEK_FLAG_BACKWARD) >= 0 ||
               (from == 0 && av_seek_frame(demuxer_, -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD) >= 0);
    }
    if (!done) return false;
    // A fresh decoder rather than a flushed one: some keep state across a
    // flush, and a seek to the start must give what the first play gave.
    AVCodecContext* fresh = avcodec_alloc_context3(codec_->codec);
    if (fresh && avcodec_parameters_to_context(fresh, demuxer_->streams[streamIndex_]->codecpar) >= 0) {
        fresh->pkt_timebase = codec_->pkt_timebase;
        if (avcodec_open2(fresh, fresh->codec ? fresh->codec : codec_->codec, nullptr) >= 0) std::swap(fresh, codec_);
    }
    avcodec_free_context(&fresh);
    avcodec_flush_buffers(codec_);
    if (resampler_) swr_init(resampler_);  // forget the resampler's history
    pending_.clear();
    pendingOffset_ = 0;
    dropUntil_ = frame;
    aligning_ = true;
    draining_ = false;
    ended_ = false;
    nextFrame_ = frame;
    return true;
}

// A file whose header gives no length (MPEG audio without a VBR header, raw
// AAC or AC-3, a WAVE file with a bad data size): the bytes from the first
// packet to the end, at the size and duration of that packet (or at the
// sample format's own size for PCM).
void FfmpegDecoder::estimateLength() {
    std::int64_t size = demuxer_->pb ? avio_size(demuxer_->pb) : -1;
    std::int64_t start = std::max<std::int64_t>(firstPacketPos_, 0);
    if (size <= start || format_.rate == 0) return;
    std::int64_t bytes = size - start;
    const AVStream* stream = demuxer_->streams[streamIndex_];
    const AVCodecParameters* parameters = stream->codecpar;
    const AVRational outBase{1, static_cast<int>(format_.rate)};
    std::int64_t frames = 0;
    if (av_get_bits_per_sample(parameters->codec_id) > 0 && parameters->block_align > 0 && parameters->sample_rate > 0) {
        frames = av_rescale(bytes / parameters->block_align, format_.rate, parameters->sample_rate);
    } else if (mpegLengthFromHeaders(start, size, frames)) {
        // A variable bit rate without a header that says so.
    } else if (firstPacketBytes_ > 0 && firstPacketDuration_ > 0) {
        frames = av_rescale(bytes, av_rescale_q(firstPacketDuration_, stream->time_base, outBase), firstPacketBytes_);
    } else if (parameters->bit_rate > 0) {
        frames = av_rescale(bytes * 8, format_.rate, parameters->bit_rate);
    }
    if (frames > 0) format_.lengthFrames = static_cast<std::uint64_t>(frames);
}

namespace {

// Whether a frame somewhere in the file has another bit rate than `bitrate`:
// a look at a few places spread over it (a frame there is one whose header is
// followed by another header where it says the next frame starts).
bool otherBitrateInside(AVIOContext* io, std::int64_t start, std::int64_t size, int bitrate, int rate) {
    constexpr int Places = 8;
    constexpr int Window = 4096;
    std::uint8_t bytes[Window];
    for (int place = 1; place < Places; ++place) {
        const std::int64_t at = start + (size - start) * place / Places;
        if (avio_seek(io, at, SEEK_SET) < 0) return false;
        const int got = avio_read(io, bytes, Window);
        for (int i = 0; i + 4 <= got; ++i) {
            RawFrame frame;
            RawFrame next;
            if (!readMpegHeader(bytes + i, frame) || frame.rate != rate) continue;
            if (i + frame.bytes + 4 > got || !readMpegHeader(bytes + i + frame.bytes, next) || next.rate != rate)
                continue;
            if (frame.bitrate != bitrate) return true;
            break;
        }
    }
    return false;
}

}  // namespace

// MPEG audio whose frames differ in bit rate: the first frame says nothing
// about the rest (an encoder spends few bits on a quiet start), so the frame
// headers are walked to the end (a few bytes read per frame). A walk stopped
// by damaged data counts the rest at the rate walked so far. False for a
// constant bit rate, which the first frame measures exactly. The demuxer's
// read position is kept.
bool FfmpegDecoder::mpegLengthFromHeaders(std::int64_t start, std::int64_t size, std::int64_t& frames) {
    AVIOContext* io = demuxer_->pb;
    if (!containerIs(demuxer_, "mp3") || !io || !(io->seekable & AVIO_SEEKABLE_NORMAL)) return false;
    const std::int64_t here = avio_tell(io);
    std::uint8_t header[4];
    RawFrame first;
    bool varies = avio_seek(io, start, SEEK_SET) >= 0 && avio_read(io, header, sizeof header) == sizeof header &&
                  readMpegHeader(header, first) && otherBitrateInside(io, start, size, first.bitrate, first.rate);
    std::int64_t pos = start;
    std::int64_t samples = 0;
    while (varies && pos < size) {
        RawFrame frame;
        if (avio_seek(io, pos, SEEK_SET) < 0 || avio_read(io, header, sizeof header) != sizeof header ||
            !readMpegHeader(header, frame) || frame.rate != first.rate) {
            break;
        }
        pos += frame.bytes;
        samples += frame.samples;
    }
    avio_seek(io, here, SEEK_SET);
    if (!varies || pos <= start) return false;
    // Up to a trailing tag the walk is exact; short of that, the rest is
    // counted at the bytes per sample walked.
    if (size - pos > 4096) samples = av_rescale(samples, size - start, pos - start);
    frames = av_rescale(samples, format_.rate, first.rate);
    return frames > 0;
}

void FfmpegDecoder::countPacketsForLength() {
    AVStream* stream = demuxer_->streams[streamIndex_];
    std::int64_t total = 0;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return;
    while (av_read_frame(demuxer_, packet) >= 0) {
        if (packet->stream_index == streamIndex_ && packet->duration > 0) total += packet->duration;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (total > 0) {
        format_.lengthFrames = static_cast<std::uint64_t>(
            av_rescale_q(total, stream->time_base, AVRational{1, static_cast<int>(format_.rate)}));
    }
    seek(0);
}

void FfmpegDecoder::rebuildMetadataTags() {
    DWORD kind = 0;
    if (containerIs(demuxer_, "ogg") || containerIs(demuxer_, "flac")) {
        kind = BASS_TAG_OGG;
    } else if (containerIs(demuxer_, "mov,mp4,m4a,3gp,3g2,mj2")) {
        kind = BASS_TAG_MP4;
    } else if (containerIs(demuxer_, "asf")) {
        kind = BASS_TAG_WMA;
    } else {
        return;
    }
    std::string list;
    appendMetadata(list, demuxer_->metadata);
    appendMetadata(list, demuxer_->streams[streamIndex_]->metadata);
    finishTagList(list);
    setTagBlock(kind, std::move(list));
}

void FfmpegDecoder::setTagBlock(DWORD kind, std::string block) {
    auto& slot = tagBlocks_[kind];
    if (slot) {
        retiredTags_.push_back(std::move(slot));
        if (retiredTags_.size() > KeptTagBlocks) retiredTags_.pop_front();
    }
    slot = std::make_unique<const std::string>(std::move(block));
}

const char* FfmpegDecoder::tags(DWORD kind) {
    if (!fileTagsRead_ && !localPath_.empty()) {
        fileTagsRead_ = true;
        TagFile file(localPath_);
        setTagBlock(BASS_TAG_ID3, readId3v1Block(file));
        setTagBlock(BASS_TAG_ID3V2, readId3v2Block(file));
        setTagBlock(BASS_TAG_APE, readApeTagList(file));
    }
    auto found = tagBlocks_.find(kind);
    if (found == tagBlocks_.end() || !found->second || found->second->empty()) return nullptr;
    return found->second->data();
}

std::uint64_t FfmpegDecoder::filePosition(DWORD mode) {
    AVIOContext* io = demuxer_->pb;
    switch (mode) {
    case BASS_FILEPOS_CURRENT:
        return io ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, avio_tell(io))) : Unknown;
    case BASS_FILEPOS_DOWNLOAD:
    case BASS_FILEPOS_END: {
        std::int64_t size = io ? avio_size(io) : -1;
        return size >= 0 ? static_cast<std::uint64_t>(size) : Unknown;
    }
    case BASS_FILEPOS_START: {
        const char* id3v2 = tags(BASS_TAG_ID3V2);
        return id3v2 ? tagBlocks_[BASS_TAG_ID3V2]->size() : 0;
    }
    default:
        return Unknown;
    }
}

void silenceFfmpegLog() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });  // damaged files are expected, not news
}

OpenResult openFfmpegFile(const std::string& path, const FfmpegOpenOptions& options) {
    silenceFfmpegLog();
    OpenResult result;
    AVFormatContext* demuxer = nullptr;
    // Only plain files: a path must never reach FFmpeg's protocol handlers,
    // and a FIFO or device would hold the opening thread.
    if (!isRegularFile(path)) {
        result.error = BASS_ERROR_FILEOPEN;
        return result;
    }
    std::string url = "file:" + path;
    int opened = avformat_open_input(&demuxer, url.c_str(), nullptr, nullptr);
    if (opened < 0) {
        result.error = (opened == AVERROR(ENOENT) || opened == AVERROR(EACCES) || opened == AVERROR(EISDIR))
                           ? BASS_ERROR_FILEOPEN
                           : BASS_ERROR_FILEFORM;
        return result;
    }
    result.container = containerName(demuxer);
    int error = BASS_ERROR_FILEFORM;
    result.decoder = FfmpegDecoder::create(demuxer, path, options, error, &result.codec);
    result.error = result.decoder ? BASS_OK : error;
    return result;
}

}  // namespace audio
