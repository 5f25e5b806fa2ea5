/*
 * Opens an http or https URL as a live stream through FFmpeg. A download thread reads the
 * connection into a byte ring; the demuxer reads that ring through readRing as custom I/O; a
 * decode thread keeps about half a second of samples ready; and the channel's read takes from that
 * queue. One mutex guards the ring, the sample queue, the counters and the tag texts, with
 * dataReady_ waking ring readers and spaceFree_ waking the download and decode threads. While
 * connecting, an interrupt callback enforces a silence timeout, an overall limit and cancellation;
 * afterwards only destruction stops the waits.
 */
#include "platform/audio/stream_url.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/decoder_ffmpeg.h"
#include "platform/audio/tags.h"

namespace audio {

namespace {

// Connecting (until the stream's format is known) gives up when the server
// sends nothing for ConnectTimeout, and after ConnectLimit in all, so a
// server that answers and then trickles or stalls cannot hold the caller.
constexpr auto ConnectTimeout = std::chrono::seconds(5);
// An absolute limit counted from the start of open; unlike the silence deadline it is never pushed
// back.
constexpr auto ConnectLimit = std::chrono::seconds(20);
constexpr auto ConnectPoll = std::chrono::milliseconds(50);
constexpr std::size_t DefaultBufferBytes = 80000;  // five seconds at 128 kbit/s
// Bounds for a bitrate-sized ring in block mode.
constexpr std::size_t MinBufferBytes = 32 * 1024;
constexpr std::size_t MaxBufferBytes = 2 * 1024 * 1024;
// A known length above 64 MiB is streamed through a bounded ring, like a live stream, instead of
// being held whole.
constexpr std::uint64_t MaxWholeFileBytes = 64u << 20;
constexpr int ReadBlockBytes = 16 * 1024;
constexpr std::size_t KeptTexts = 16;  // older tag texts stay readable a while
// A live stream joined in the middle of a frame looks like nothing much to
// every format probe, which then reads on and on (and what it read no longer
// counts as buffered). Stations name their format; a probe, where one is
// still needed, stops here and takes the best guess.
constexpr unsigned ProbeLimitBytes = 32 * 1024;

// The demuxer a Content-Type names ("audio/mpeg; charset=..." too); null
// for types that are not one format.
const AVInputFormat* formatOfContentType(std::string_view type) {
    // Parameters are cut off and trailing spaces trimmed: "audio/mpeg; charset=utf-8" becomes
    // "audio/mpeg". The comparison is case-insensitive.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
    std::string lower(type);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static const struct {
        const char* type;
        const char* format;
    } Known[] = {
        {"audio/mpeg", "mp3"},       {"audio/mp3", "mp3"},   {"audio/mpeg3", "mp3"}, {"audio/x-mpeg", "mp3"},
        {"audio/aac", "aac"},        {"audio/aacp", "aac"},  {"audio/x-aac", "aac"}, {"application/ogg", "ogg"},
        {"audio/ogg", "ogg"},        {"audio/vorbis", "ogg"}, {"audio/opus", "ogg"}, {"audio/flac", "flac"},
        {"audio/x-flac", "flac"},
    };
    for (const auto& known : Known) {
        // av_find_input_format may still return null when FFmpeg was built without that demuxer,
        // so the open falls back to probing.
        if (lower == known.type) return av_find_input_format(known.format);
    }
    return nullptr;
}

std::string ioOption(AVIOContext* io, const char* name) {
    std::uint8_t* value = nullptr;
    // av_opt_get hands back an allocated copy, freed here after copying; a missing option gives an
    // empty string.
    if (av_opt_get(io, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value) return {};
    std::string text(reinterpret_cast<char*>(value));
    av_free(value);
    return text;
}

int icyBitrate(const std::string& headers) {
    auto at = headers.find("icy-br:");
    if (at == std::string::npos) return 0;
    // The search is case-sensitive and 7 skips "icy-br:"; atoi stops at the first non-digit, so
    // "icy-br:128,128" gives 128 and text with no number gives 0.
    return std::atoi(headers.c_str() + at + 7);
}

// A "key=value" list with its terminators; empty for null.
std::string copyTagList(const char* list) {
    std::string copy;
    // Each entry is copied with its own terminator, then one extra terminator closes the list:
    // "a=1", "b=2" becomes "a=1\0b=2\0\0". A null or empty list stays empty, which tags() turns
    // into null.
    for (const char* at = list; at && *at; at += std::strlen(at) + 1) copy.append(at, std::strlen(at) + 1);
    if (!copy.empty()) copy.push_back('\0');
    return copy;
}

// Raised by cancelUrlOpens; an open that sees it change gives up.
std::atomic<std::uint32_t> cancelSerial{0};

std::mutex trustLock;
std::string trustedCertificates;  // empty: the system's authorities

// A copy taken under the lock, so each open reads one consistent value; a change applies only to
// opens that start later.
std::string trustedCertificatesFile() {
    std::lock_guard lock(trustLock);
    return trustedCertificates;
}

// Frees whatever options avio_open2 did not consume, on every return path of open.
struct DictionaryHolder {
    AVDictionary* dictionary = nullptr;
    ~DictionaryHolder() { av_dict_free(&dictionary); }
};

class NetStream final : public Decoder {
public:
    // The snapshot lets cancelUrlOpens reach only opens begun before it; a later cancel raises the
    // serial past this value.
    NetStream(DOWNLOADPROC* proc, void* user) : proc_(proc), user_(user), openSerial_(cancelSerial.load()) {}
    ~NetStream() override;

    int open(const std::string& url, DWORD offset, DWORD flags);

    const StreamFormat& format() const override { return format_; }
    ReadResult read(std::int16_t* out, std::int32_t frames) override;
    bool seek(std::uint64_t) override { return false; }
    bool seekable() const override { return false; }
    const char* tags(DWORD kind) override;
    std::uint64_t filePosition(DWORD mode) override;
    std::uint32_t metaSerial() const override { return metaSerial_; }
    std::uint32_t oggSerial() const override { return oggSerial_; }

private:
    // Connecting gives up after ConnectTimeout of silence, after ConnectLimit,
    // or when cancelled; once connected, a silent line is waited out (the
    // channel reports a stall) until the stream is freed. FFmpeg's own read
    // timeout would end the stream for good.
    static int interrupted(void* opaque) {
        auto* self = static_cast<NetStream*>(opaque);
        // abort_ is set by the destructor and interrupts any blocking FFmpeg call; the connect
        // limits apply only while connecting_.
        if (self->abort_) return 1;
        return self->connecting_ && self->connectGivenUp() ? 1 : 0;
    }
    bool connectGivenUp() const {
        if (cancelSerial.load() != openSerial_) return true;
        const auto now = std::chrono::steady_clock::now();
        // The silence deadline moves forward with every block the download thread receives while
        // connecting.
        return now > connectDeadline_.load() || now > connectLimit_;
    }
    bool cancelled() const { return cancelSerial.load() != openSerial_; }
    static int readRing(void* self, std::uint8_t* buffer, int size);
    void download();
    void decode();
    void keepText(std::deque<std::string>& texts, std::string text);

    DOWNLOADPROC* proc_;
    void* user_;
    std::atomic<bool> abort_{false};
    std::uint32_t openSerial_;
    std::atomic<bool> connecting_{true};
    std::atomic<std::chrono::steady_clock::time_point> connectDeadline_{};
    std::chrono::steady_clock::time_point connectLimit_;
    AVIOContext* http_ = nullptr;
    AVIOContext* demuxIo_ = nullptr;
    std::unique_ptr<FfmpegDecoder> inner_;
    StreamFormat format_;

    std::mutex mutex_;
    std::condition_variable dataReady_;
    std::condition_variable spaceFree_;
    // A circular byte buffer: data starts at ringRead_ and runs ringFill_ bytes, wrapping at the
    // end, so the next write lands at (ringRead_ + ringFill_) % size.
    std::vector<std::uint8_t> ring_;
    std::size_t ringRead_ = 0;
    std::size_t ringFill_ = 0;
    // Running byte totals, in the ring and out of it, reported by filePosition.
    std::uint64_t downloaded_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t contentLength_ = 0;
    bool blockMode_ = true;
    bool downloadDone_ = false;

    // Interleaved samples; samplesOffset_ counts samples, not frames, already handed to the
    // channel.
    std::vector<std::int16_t> samples_;  // decoded, waiting for the channel
    std::size_t samplesOffset_ = 0;
    std::uint32_t queueFrames_ = 0;      // how much the decode thread keeps ready
    bool decodeDone_ = false;
    bool refilling_ = false;             // after a stall, wait for half a queue

    std::string icyList_;
    std::string httpList_;
    std::deque<std::string> metaTexts_;
    std::deque<std::string> oggTexts_;
    std::string lastMetaPacket_;
    std::atomic<std::uint32_t> metaSerial_{0};
    std::atomic<std::uint32_t> oggSerial_{0};

    std::thread downloader_;
    std::thread decoder_;
};

// The threads are woken and joined before anything they use is freed. inner_'s demuxer refers to
// demuxIo_, so it goes first, and demuxIo_'s buffer is freed on its own because avio_context_free
// leaves it.
NetStream::~NetStream() {
    abort_ = true;
    dataReady_.notify_all();
    spaceFree_.notify_all();
    if (downloader_.joinable()) downloader_.join();
    if (decoder_.joinable()) decoder_.join();
    inner_.reset();
    if (demuxIo_) {
        av_freep(&demuxIo_->buffer);
        avio_context_free(&demuxIo_);
    }
    avio_closep(&http_);
}

void NetStream::keepText(std::deque<std::string>& texts, std::string text) {
    // Other deque elements stay in place on push_back and pop_front, so pointers tags() returned
    // earlier remain valid until their own text is dropped.
    texts.push_back(std::move(text));
    if (texts.size() > KeptTexts) texts.pop_front();
}

// Returns a BASS error code; on failure the caller destroys the object, and the destructor stops
// any thread already started.
int NetStream::open(const std::string& url, DWORD offset, DWORD flags) {
    DictionaryHolder options;
    av_dict_set(&options.dictionary, "icy", "1", 0);
    av_dict_set(&options.dictionary, "user_agent", "Quelmor", 0);
    av_dict_set(&options.dictionary, "protocol_whitelist", "http,https,tcp,tls", 0);
    // FFmpeg takes any certificate unless asked to check it and the name.
    av_dict_set(&options.dictionary, "tls_verify", "1", 0);
    if (const std::string authorities = trustedCertificatesFile(); !authorities.empty())
        av_dict_set(&options.dictionary, "ca_file", authorities.c_str(), 0);
    // A nonzero offset asks the server to start that many bytes into the resource.
    if (offset) av_dict_set_int(&options.dictionary, "offset", offset, 0);
    AVIOInterruptCB interrupt{&NetStream::interrupted, this};
    const auto started = std::chrono::steady_clock::now();
    connectDeadline_ = started + ConnectTimeout;
    connectLimit_ = started + ConnectLimit;
    int opened = avio_open2(&http_, url.c_str(), AVIO_FLAG_READ, &interrupt, &options.dictionary);
    if (opened < 0) {
        connecting_ = false;
        // A cancel is reported as ENDED, a timeout or an exceeded limit as TIMEOUT, and any other
        // failure as FILEOPEN.
        if (cancelled()) return BASS_ERROR_ENDED;
        return opened == AVERROR(ETIMEDOUT) || connectGivenUp() ? BASS_ERROR_TIMEOUT : BASS_ERROR_FILEOPEN;
    }

    std::string icyHeaders = ioOption(http_, "icy_metadata_headers");
    icyList_ = headerLinesToList(icyHeaders);
    std::string mime = ioOption(http_, "mime_type");
    if (!mime.empty()) httpList_ = headerLinesToList("Content-Type: " + mime);
    std::int64_t size = avio_size(http_);
    // avio_size is zero or negative when the server gives no length, which counts as unknown.
    contentLength_ = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    // Block mode streams through a bounded ring; otherwise the ring holds the whole body. Unknown
    // length or a length over 64 MiB forces block mode.
    blockMode_ = (flags & BASS_STREAM_BLOCK) || contentLength_ == 0 || contentLength_ > MaxWholeFileBytes;
    std::size_t capacity = static_cast<std::size_t>(contentLength_);
    if (blockMode_) {
        int bitrate = icyBitrate(icyHeaders);
        // icy-br is in kbit/s, so times 125 gives bytes per second and times 5 gives five seconds:
        // 128 gives 80000 bytes, 320 gives 200000, and 8 gives 5000, raised to the 32768 floor.
        capacity = bitrate > 0 ? static_cast<std::size_t>(bitrate) * 125 * 5 : DefaultBufferBytes;
        capacity = std::clamp(capacity, MinBufferBytes, MaxBufferBytes);
    }
    ring_.assign(capacity, 0);

    if ((flags & BASS_STREAM_STATUS) && proc_) {
        // The HTTP list loses its final terminator so the ICY entries continue the same list; with
        // neither, two terminators make an empty list. Length 0 marks the call as headers rather
        // than data.
        std::string headers = httpList_.empty() ? icyList_ : httpList_.substr(0, httpList_.size() - 1) + icyList_;
        if (headers.empty()) headers.assign(2, '\0');
        proc_(headers.data(), 0, user_);
    }
    // The download must already be running, because probing the format below reads through the
    // ring.
    downloader_ = std::thread([this] { download(); });

    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ReadBlockBytes));
    demuxIo_ = ioBuffer ? avio_alloc_context(ioBuffer, ReadBlockBytes, 0, this, &NetStream::readRing, nullptr, nullptr)
                        : nullptr;
    if (!demuxIo_) {
        av_free(ioBuffer);
        return BASS_ERROR_MEM;
    }
    // With the custom-I/O flag, closing the demuxer leaves demuxIo_ alone; the destructor frees
    // it.
    auto newDemuxer = [&]() {
        AVFormatContext* demuxer = avformat_alloc_context();
        if (!demuxer) return demuxer;
        demuxer->pb = demuxIo_;
        demuxer->flags |= AVFMT_FLAG_CUSTOM_IO;
        demuxer->interrupt_callback = interrupt;
        demuxer->format_probesize = ProbeLimitBytes;
        return demuxer;
    };
    // Why the format could not be found: the connection gave up, or the
    // data is no stream the decoders know.
    auto probeError = [this](int error) {
        connecting_ = false;
        if (cancelled()) return BASS_ERROR_ENDED;
        return connectGivenUp() ? BASS_ERROR_TIMEOUT : error;
    };
    AVFormatContext* demuxer = newDemuxer();
    if (!demuxer) return BASS_ERROR_MEM;
    const AVInputFormat* named = formatOfContentType(mime);
    // The type the server named is tried first. A failed avformat_open_input frees the context, so
    // the retry needs a fresh one.
    if (avformat_open_input(&demuxer, nullptr, named, nullptr) < 0) {
        // Data that is not what its type says: what follows is probed.
        if (!named || connectGivenUp()) return probeError(BASS_ERROR_FILEFORM);
        demuxer = newDemuxer();
        if (!demuxer) return BASS_ERROR_MEM;
        if (avformat_open_input(&demuxer, nullptr, nullptr, nullptr) < 0) return probeError(BASS_ERROR_FILEFORM);
    }
    FfmpegOpenOptions decodeOptions;
    decodeOptions.typer = networkStreamType;
    int error = BASS_ERROR_FILEFORM;
    inner_ = FfmpegDecoder::create(demuxer, "", decodeOptions, error);
    if (!inner_) return probeError(error);
    // Also catches a cancel or limit that passed while the decoder was being set up, so a late
    // connection still fails.
    if (connectGivenUp()) return probeError(BASS_ERROR_TIMEOUT);
    connecting_ = false;
    format_ = inner_->format();
    format_.lengthFrames = 0;  // a stream has no known end
    // Half a second of frames: 22050 at 44100 Hz.
    queueFrames_ = format_.rate / 2;
    // The first Ogg tags are recorded so BASS_TAG_OGG has a value before any chained stream
    // changes them.
    keepText(oggTexts_, copyTagList(inner_->tags(BASS_TAG_OGG)));
    // Started only now that format_ and queueFrames_ are set, since the decode thread reads both.
    decoder_ = std::thread([this] { decode(); });
    return BASS_OK;
}

int NetStream::readRing(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<NetStream*>(opaque);
    std::unique_lock lock(self->mutex_);
    // However long the network is silent: the channel meanwhile reports a
    // stall, and plays on when data comes. Only the end of the download or
    // the stream's end stops the wait.
    auto ready = [self] { return self->abort_ || self->ringFill_ > 0 || self->downloadDone_; };
    // While connecting, the wait wakes every 50 ms to check the limits; once connected it waits
    // without bound for data, the end, or abort.
    while (self->connecting_ && !ready()) {
        // While the format is being found, the connect limits still apply.
        if (self->connectGivenUp()) return AVERROR_EXIT;
        self->dataReady_.wait_for(lock, ConnectPoll);
    }
    self->dataReady_.wait(lock, ready);
    if (self->abort_) return AVERROR_EXIT;
    // End of file only when the download has finished and the ring is drained; bytes still in the
    // ring are delivered first.
    if (self->ringFill_ == 0) return AVERROR_EOF;
    std::size_t take = std::min(static_cast<std::size_t>(size), self->ringFill_);
    // The copy wraps in two parts: with a 100-byte ring, ringRead_ 90 and take 30, bytes 90..99
    // come first, then 0..19.
    std::size_t first = std::min(take, self->ring_.size() - self->ringRead_);
    std::memcpy(buffer, self->ring_.data() + self->ringRead_, first);
    std::memcpy(buffer + first, self->ring_.data(), take - first);
    self->ringRead_ = (self->ringRead_ + take) % self->ring_.size();
    self->ringFill_ -= take;
    self->consumed_ += take;
    self->spaceFree_.notify_all();
    return static_cast<int>(take);
}

void NetStream::download() {
    std::vector<std::uint8_t> block(ReadBlockBytes);
    while (!abort_) {
        int got = avio_read_partial(http_, block.data(), ReadBlockBytes);
        // EAGAIN, and a zero read that is not end of file, are retried; any other error ends the
        // download.
        if (got == AVERROR(EAGAIN)) continue;
        if (got < 0) break;
        if (got == 0) {
            if (avio_feof(http_)) break;
            continue;
        }
        if (connecting_) connectDeadline_ = std::chrono::steady_clock::now() + ConnectTimeout;
        std::string packet = ioOption(http_, "icy_metadata_packet");
        // Only a changed metadata packet is stored and counted, so the serial rises once per new
        // title, not per block.
        if (!packet.empty() && packet != lastMetaPacket_) {
            lastMetaPacket_ = packet;
            std::lock_guard lock(mutex_);
            keepText(metaTexts_, packet);
            ++metaSerial_;
        }
        // The user callback gets the raw bytes before they enter the ring, outside the lock.
        if (proc_) proc_(block.data(), static_cast<DWORD>(got), user_);
        std::size_t written = 0;
        auto size = static_cast<std::size_t>(got);
        std::unique_lock lock(mutex_);
        // A block larger than the free space goes in several pieces, each waiting for readRing to
        // free room.
        while (written < size && !abort_) {
            spaceFree_.wait(lock, [this] { return abort_ || ringFill_ < ring_.size(); });
            if (abort_) break;
            std::size_t space = ring_.size() - ringFill_;
            std::size_t take = std::min(space, size - written);
            std::size_t at = (ringRead_ + ringFill_) % ring_.size();
            std::size_t first = std::min(take, ring_.size() - at);
            std::memcpy(ring_.data() + at, block.data() + written, first);
            std::memcpy(ring_.data(), block.data() + written + first, take - first);
            ringFill_ += take;
            downloaded_ += take;
            written += take;
            dataReady_.notify_all();
        }
    }
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so readRing's predicate cannot miss it between its check and its
        // wait.
        downloadDone_ = true;
    }
    dataReady_.notify_all();
    // A null pointer with length 0 tells the callback the download ended, except when the stream
    // is being destroyed.
    if (proc_ && !abort_) proc_(nullptr, 0, user_);
}

void NetStream::decode() {
    const std::size_t channels = format_.channels;
    std::vector<std::int16_t> block(2048 * channels);
    std::uint32_t oggSeen = inner_->oggSerial();
    while (!abort_) {
        {
            std::unique_lock lock(mutex_);
            // Waits until fewer than queueFrames_ frames remain unread; read() signals spaceFree_
            // as it takes samples.
            spaceFree_.wait(lock, [&] { return abort_ || (samples_.size() - samplesOffset_) / channels < queueFrames_; });
            if (abort_) break;
        }
        // Decoding runs outside the lock, so the channel's read is not held up by it.
        ReadResult result = inner_->read(block.data(), 2048);
        std::lock_guard lock(mutex_);
        // A new Ogg serial means a chained stream began; its tags are kept and oggSerial_ raised.
        if (inner_->oggSerial() != oggSeen) {
            oggSeen = inner_->oggSerial();
            keepText(oggTexts_, copyTagList(inner_->tags(BASS_TAG_OGG)));
            ++oggSerial_;
        }
        // Ended and Failed both finish the queue; read() then reports Ended once the remaining
        // samples are taken.
        if (result.status != ReadStatus::Data) {
            decodeDone_ = true;
            break;
        }
        // The consumed prefix is dropped before appending, so the vector holds little more than
        // the unread queue.
        if (samplesOffset_ > 0) {
            samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(samplesOffset_));
            samplesOffset_ = 0;
        }
        samples_.insert(samples_.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(result.frames * channels));
    }
}

ReadResult NetStream::read(std::int16_t* out, std::int32_t frames) {
    std::lock_guard lock(mutex_);
    const std::size_t channels = format_.channels;
    std::size_t available = (samples_.size() - samplesOffset_) / channels;
    // After a stall, nothing plays until half a queue is ready: 11025 frames at 44100 Hz. This
    // avoids stuttering on every small arrival, unless decoding has ended.
    if (refilling_ && available < queueFrames_ / 2 && !decodeDone_) return {0, ReadStatus::Stalled};
    refilling_ = false;
    if (available == 0) {
        if (decodeDone_) return {0, ReadStatus::Ended};
        refilling_ = true;
        return {0, ReadStatus::Stalled};
    }
    // Returns fewer frames than asked when fewer are queued, never blocking.
    std::size_t take = std::min<std::size_t>(available, static_cast<std::size_t>(frames));
    std::memcpy(out, samples_.data() + samplesOffset_, take * channels * sizeof(std::int16_t));
    samplesOffset_ += take * channels;
    spaceFree_.notify_all();
    return {static_cast<std::int32_t>(take), ReadStatus::Data};
}

const char* NetStream::tags(DWORD kind) {
    std::lock_guard lock(mutex_);
    auto last = [](const std::deque<std::string>& texts) -> const char* {
        return texts.empty() || texts.back().empty() ? nullptr : texts.back().c_str();
    };
    switch (kind) {
    case BASS_TAG_ICY:
        // The ICY and HTTP lists are fixed after open; the returned pointers stay valid while the
        // stream lives.
        return icyList_.empty() ? nullptr : icyList_.data();
    case BASS_TAG_HTTP:
        return httpList_.empty() ? nullptr : httpList_.data();
    case BASS_TAG_META:
        return last(metaTexts_);
    case BASS_TAG_OGG:
        return last(oggTexts_);
    default:
        return nullptr;
    }
}

std::uint64_t NetStream::filePosition(DWORD mode) {
    std::lock_guard lock(mutex_);
    switch (mode) {
    case BASS_FILEPOS_CURRENT:
        return consumed_;
    case BASS_FILEPOS_DOWNLOAD:
        return downloaded_;
    case BASS_FILEPOS_END:
        // In block mode the end is the ring's size, since the stream has no usable total length.
        return blockMode_ ? ring_.size() : contentLength_;
    case BASS_FILEPOS_START:
        return 0;
    case BASS_FILEPOS_CONNECTED:
        // 1 while the download is still running, 0 once it has ended.
        return downloadDone_ ? 0 : 1;
    case BASS_FILEPOS_BUFFER:
        return ringFill_;
    default:
        return std::numeric_limits<std::uint64_t>::max();
    }
}

}  // namespace

DWORD networkStreamType(const AVFormatContext* format, const AVCodecParameters* codec, const void* context) {
    // Built-in types win; the codec switch only covers what they leave unnamed.
    if (DWORD builtin = builtinStreamType(format, codec, context)) return builtin;
    switch (codec->codec_id) {
    case AV_CODEC_ID_AAC:
        return BASS_CTYPE_STREAM_AAC;
    case AV_CODEC_ID_OPUS:
        return BASS_CTYPE_STREAM_OPUS;
    case AV_CODEC_ID_FLAC:
        // FLAC is told apart by container: inside Ogg or bare.
        return std::string_view(format->iformat->name) == "ogg" ? BASS_CTYPE_STREAM_FLAC_OGG : BASS_CTYPE_STREAM_FLAC;
    case AV_CODEC_ID_MP3:
        return BASS_CTYPE_STREAM_MP3;
    case AV_CODEC_ID_VORBIS:
        return BASS_CTYPE_STREAM_OGG;
    default:
        // Any other codec FFmpeg can decode is a generic stream; 0 means it cannot be played.
        return avcodec_find_decoder(codec->codec_id) ? BASS_CTYPE_STREAM : 0;
    }
}

void cancelUrlOpens() {
    // Only opens still connecting notice this; a stream already playing ignores it.
    ++cancelSerial;
}

UrlOpenResult openUrlStream(const std::string& url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user) {
    UrlOpenResult result;
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
        result.error = BASS_ERROR_ILLPARAM;
        return result;
    }
    silenceFfmpegLog();
    auto stream = std::make_unique<NetStream>(proc, user);
    result.error = stream->open(url, offset, flags);
    // On failure the stream is destroyed here, and its destructor stops whatever threads open had
    // started.
    if (result.error == BASS_OK) result.decoder = std::move(stream);
    return result;
}

void setTrustedCertificates(const std::string& pemFile) {
    std::lock_guard lock(trustLock);
    // An empty name goes back to the system's authorities for later opens.
    trustedCertificates = pemFile;
}

}  // namespace audio
