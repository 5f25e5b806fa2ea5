/*
 * Reads a local file's tags and length from its headers alone, without a playback channel.
 * probeFromHeaders stores the ID3v1 block, then the APE list or else the ID3v2 block. It then
 * looks at the bytes after any ID3v2 tag for FLAC metadata, Ogg Vorbis pages or a RIFF WAVE chunk
 * list, and otherwise searches for MPEG frames. When no length comes from the headers, fastProbe
 * falls back to probeTags.
 */
#include "audio/fast_probe.h"

#include <cmath>
#include <string>
#include <string_view>

#include "audio/playback_channel.h"
#include "audio/tag_readers.h"
#include "core/app_state.h"
#include "platform/audio/bass.h"
#include "platform/audio/tags.h"
#include "platform/code_page.h"

namespace {

// How far into a file the first MPEG frame is looked for (after any ID3v2
// tag), and the most header data read for Ogg and FLAC tags.
constexpr std::size_t FrameSearchBytes = 64 * 1024;
// The cap is checked against the two Ogg header packets gathered so far.
constexpr std::size_t MaxHeaderBytes = 16u << 20;
// The Ogg page at the end that carries the length is within this many bytes.
constexpr std::size_t OggTailBytes = 65307 + 4;

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return 0;
    auto b = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

std::uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return 0;
    auto b = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

std::uint16_t littleEndian16(std::string_view bytes, std::size_t at) {
    if (at + 2 > bytes.size()) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint64_t littleEndian64(std::string_view bytes, std::size_t at) {
    return littleEndian32(bytes, at) | (static_cast<std::uint64_t>(littleEndian32(bytes, at + 4)) << 32);
}

// Milliseconds the way the channel reports them: frames over the rate,
// rounded to the nearest.
std::int32_t framesToMs(std::uint64_t frames, std::uint32_t rate) {
    // Example: 44100 frames at 44100 Hz give 1000 ms. A rate of 0 gives 0 rather than dividing.
    if (rate == 0) return 0;
    return static_cast<std::int32_t>(std::lround(static_cast<double>(frames) * 1000.0 / rate));
}

// ---- MPEG audio ------------------------------------------------------------

struct MpegHeader {
    bool valid = false;
    bool lowSampling = false;  // MPEG 2 and 2.5
    bool mono = false;
    int layer = 0;
    std::uint32_t rate = 0;
    std::uint32_t samplesPerFrame = 0;
    std::uint32_t frameBytes = 0;
};

MpegHeader parseMpegHeader(std::uint32_t word) {
    MpegHeader h;
    // The 11 sync bits must all be set. Reserved field values are refused, and so are bitrate
    // index 0 and index 15, so every accepted header yields a finite frame size.
    if ((word & 0xFFE00000u) != 0xFFE00000u) return h;
    int version = (word >> 19) & 3;  // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    int layerBits = (word >> 17) & 3;
    int bitrateIndex = (word >> 12) & 15;
    int rateIndex = (word >> 10) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return h;
    static const std::uint32_t rates[3] = {44100, 48000, 32000};
    static const std::uint16_t kbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    h.layer = 4 - layerBits;
    h.lowSampling = version != 3;
    h.rate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    h.mono = ((word >> 6) & 3) == 3;
    std::uint32_t bitrate = kbps[h.lowSampling ? 1 : 0][h.layer - 1][bitrateIndex] * 1000u;
    std::uint32_t padding = (word >> 9) & 1;
    if (h.layer == 1) {
        h.samplesPerFrame = 384;
        h.frameBytes = (12 * bitrate / h.rate + padding) * 4;
    } else {
        h.samplesPerFrame = (h.layer == 3 && h.lowSampling) ? 576 : 1152;
        // Example: MPEG 1 layer III at 128 kbps and 44100 Hz gives 1152 / 8 * 128000 / 44100 = 417
        // bytes, or 418 with the padding bit.
        h.frameBytes = h.samplesPerFrame / 8 * bitrate / h.rate + padding;
    }
    h.valid = h.frameBytes >= 4;
    return h;
}

// The frame count an Xing/Info or VBRI header in the first frame gives, or 0.
std::uint32_t frameCountOf(const MpegHeader& header, std::string_view frame) {
    // Xing/Info after the side information.
    std::size_t xing = 4 + (header.lowSampling ? (header.mono ? 9 : 17) : (header.mono ? 17 : 32));
    // The Xing/Info tag sits after the 4-byte header and the side information, whose size depends
    // on version and channel mode. The lowest bit of its flags word says whether a frame count
    // follows.
    if (xing + 12 <= frame.size()) {
        std::string_view tag = frame.substr(xing, 4);
        if (tag == "Xing" || tag == "Info") {
            std::uint32_t flags = bigEndian32(frame, xing + 4);
            return (flags & 1) ? bigEndian32(frame, xing + 8) : 0;
        }
    }
    // VBRI at a fixed place, version 1 only.
    constexpr std::size_t Vbri = 4 + 32;
    // VBRI is looked for only after 32 bytes of side information, and only when its two version
    // bytes read 1. The frame count lies 14 bytes after the tag.
    if (Vbri + 18 <= frame.size() && frame.substr(Vbri, 4) == "VBRI" && frame[Vbri + 4] == 0 &&
        frame[Vbri + 5] == 1) {
        return bigEndian32(frame, Vbri + 14);
    }
    return 0;
}

// True when an MPEG stream starts within the search window after `start`
// and its first frame carries a frame count.
bool mpegLength(const audio::TagFile& file, std::uint64_t start, std::int32_t& lengthMs) {
    std::string window = file.read(start, FrameSearchBytes + 4);
    for (std::size_t at = 0; at + 4 <= window.size(); ++at) {
        if (static_cast<unsigned char>(window[at]) != 0xFF) continue;
        MpegHeader header = parseMpegHeader(bigEndian32(window, at));
        if (!header.valid) continue;
        // A second header right after the first tells a frame from noise.
        std::size_t next = at + header.frameBytes;
        // The second header is taken from the window when it lies inside it, else read from the
        // file. When the first frame ends exactly at the end of the file, nothing follows to check
        // and the header is accepted.
        std::string nextBytes =
            next + 4 <= window.size() ? window.substr(next, 4) : file.read(start + next, 4);
        if (nextBytes.size() == 4) {
            MpegHeader second = parseMpegHeader(bigEndian32(nextBytes, 0));
            // A following header with another layer or rate means the 0xFF byte was not a frame
            // start, and the search moves one byte on.
            if (!second.valid || second.layer != header.layer || second.rate != header.rate) continue;
        } else if (start + next != file.size()) {
            continue;
        }
        std::string frame = at + header.frameBytes <= window.size()
                                ? window.substr(at, header.frameBytes)
                                : file.read(start + at, header.frameBytes);
        std::uint32_t frames = frameCountOf(header, frame);
        // The first frame that passes decides. Without an Xing, Info or VBRI count the probe gives
        // up rather than search further, and fastProbe then falls back to probeTags.
        if (frames == 0) return false;  // a length only the decoder can give
        // Example: 1000 frames of 1152 samples at 44100 Hz give 26122 ms.
        lengthMs = framesToMs(static_cast<std::uint64_t>(frames) * header.samplesPerFrame, header.rate);
        return true;
    }
    return false;
}

// ---- Vorbis comments -------------------------------------------------------

// A Vorbis comment block (vendor, count, "key=value" texts) into the record.
bool readVorbisComments(std::string_view block, TrackInfo& record) {
    std::size_t at = 0;
    std::uint32_t vendor = littleEndian32(block, at);
    // The vendor length must leave room for itself and the count, 4 bytes each; a block under 8
    // bytes, or one with a larger vendor length, is refused.
    if (block.size() < 8 || vendor > block.size() - 8) return false;
    at += 4 + vendor;
    std::uint32_t count = littleEndian32(block, at);
    at += 4;
    for (std::uint32_t i = 0; i < count && at + 4 <= block.size(); ++i) {
        std::uint32_t size = littleEndian32(block, at);
        at += 4;
        // A comment whose size overruns the block ends the list; the comments before it are kept,
        // and true is still returned.
        if (size > block.size() - at) break;
        std::string_view item = block.substr(at, size);
        at += size;
        auto zero = item.find('\0');
        // Text after an embedded NUL is dropped, and items with no '=' or an empty key are
        // skipped.
        if (zero != std::string_view::npos) item = item.substr(0, zero);
        auto equals = item.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        std::string key(item.substr(0, equals));
        std::string_view value = item.substr(equals + 1);
        storeField(key.c_str(), value.data(), value.size(), CP_UTF8, KeyStyle::Text, record);
    }
    return true;
}

// ---- FLAC ------------------------------------------------------------------

// "fLaC", then metadata blocks: STREAMINFO (rate and total samples) and the
// Vorbis comment block.
bool flacProbe(const audio::TagFile& file, std::uint64_t start, bool withContainerTags, TrackInfo& record) {
    std::uint64_t at = start + 4;
    std::uint64_t samples = 0;
    std::uint32_t rate = 0;
    // At most 1024 blocks are walked. In each header the top bit marks the last block, the low 7
    // bits give the type and the next three bytes give the body size.
    for (int blocks = 0; blocks < 1024; ++blocks) {
        std::string header = file.read(at, 4);
        if (header.size() < 4) return false;
        auto type = static_cast<unsigned char>(header[0]) & 0x7F;
        bool last = (static_cast<unsigned char>(header[0]) & 0x80) != 0;
        std::uint32_t size = bigEndian32(header, 0) & 0xFFFFFF;
        if (type == 0) {
            std::string info = file.read(at + 4, 18);
            if (info.size() < 18) return false;
            auto u = [&](std::size_t i) {
                return static_cast<std::uint64_t>(static_cast<unsigned char>(info[i]));
            };
            // In STREAMINFO the rate is the 20 bits starting at byte 10, and the total sample
            // count is the 36 bits ending at byte 17.
            rate = static_cast<std::uint32_t>((u(10) << 12) | (u(11) << 4) | (u(12) >> 4));
            samples = ((u(13) & 0x0F) << 32) | (u(14) << 24) | (u(15) << 16) | (u(16) << 8) | u(17);
        } else if (type == 4 && withContainerTags) {
            // Comments are read only when no APE or ID3v2 tag was stored.
            readVorbisComments(file.read(at + 4, size), record);
        }
        at += 4 + size;
        if (last) break;
    }
    // A total of 0 samples gives no length from the headers, so the probe fails.
    if (rate == 0 || samples == 0) return false;
    record.length = framesToMs(samples, rate);
    return true;
}

// ---- Ogg Vorbis ------------------------------------------------------------

struct OggPage {
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    std::size_t bodyBytes = 0;
    std::size_t headerBytes = 0;
    std::string segments;
};

bool readOggPage(std::string_view data, std::size_t at, OggPage& page) {
    if (at + 27 > data.size() || data.substr(at, 4) != "OggS") return false;
    auto segmentCount = static_cast<unsigned char>(data[at + 26]);
    if (at + 27 + segmentCount > data.size()) return false;
    page.granule = littleEndian64(data, at + 6);
    page.serial = littleEndian32(data, at + 14);
    page.segments.assign(data.substr(at + 27, segmentCount));
    page.headerBytes = 27 + segmentCount;
    page.bodyBytes = 0;
    for (char lacing : page.segments) page.bodyBytes += static_cast<unsigned char>(lacing);
    return true;
}

bool oggVorbisProbe(const audio::TagFile& file, bool withContainerTags, TrackInfo& record) {
    // Gather the first two packets (identification and comments) of the
    // first stream from the opening pages.
    std::string packets[2];
    int packet = 0;
    std::uint64_t at = 0;
    std::uint32_t serial = 0;
    bool first = true;
    // Reading stops after two packets, at the end of the file, or once the gathered bytes reach
    // MaxHeaderBytes.
    while (packet < 2 && at < file.size() && packets[0].size() + packets[1].size() < MaxHeaderBytes) {
        std::string head = file.read(at, 27 + 255);
        OggPage page;
        if (!readOggPage(head, 0, page)) return false;
        if (first) serial = page.serial;
        first = false;
        std::string body = file.read(at + page.headerBytes, page.bodyBytes);
        at += page.headerBytes + page.bodyBytes;
        // Pages of other streams are skipped whole; the serial of the first page picks the stream.
        if (page.serial != serial) continue;
        std::size_t offset = 0;
        for (char lacing : page.segments) {
            auto bytes = static_cast<unsigned char>(lacing);
            // std::min keeps the append inside a body that was read short.
            if (packet < 2) packets[packet].append(body, std::min(offset, body.size()), bytes);
            offset += bytes;
            // A lacing value below 255 closes a packet, so a packet of exactly 255 bytes runs on
            // into a following 0-length segment.
            if (bytes < 255) ++packet;
        }
    }
    const std::string& id = packets[0];
    // The identification packet must be at least 30 bytes long; the rate is its little-endian word
    // at byte 12.
    if (id.size() < 30 || id.compare(0, 7, "\x01vorbis") != 0) return false;
    std::uint32_t rate = littleEndian32(id, 12);
    if (withContainerTags && packets[1].compare(0, 7, "\x03vorbis") == 0) {
        readVorbisComments(std::string_view(packets[1]).substr(7), record);
    }
    // The last page of the stream holds the stream's length in samples.
    std::uint64_t tailStart = file.size() > OggTailBytes ? file.size() - OggTailBytes : 0;
    std::string tail = file.read(tailStart, OggTailBytes);
    std::uint64_t granule = 0;
    bool found = false;
    // The scan goes backwards from the last page start in the tail. Pages of other streams, and
    // pages whose granule is all ones, are passed over; the first match gives the sample total.
    for (std::size_t pos = tail.rfind("OggS"); pos != std::string::npos;
         pos = pos ? tail.rfind("OggS", pos - 1) : std::string::npos) {
        OggPage page;
        if (readOggPage(tail, pos, page) && page.serial == serial && page.granule != ~std::uint64_t{0}) {
            granule = page.granule;
            found = true;
            break;
        }
        if (pos == 0) break;
    }
    // A granule of 0, no match or a zero rate leaves the length to probeTags.
    if (!found || rate == 0 || granule == 0) return false;
    record.length = framesToMs(granule, rate);
    return true;
}

// ---- WAV -------------------------------------------------------------------

bool wavProbe(const audio::TagFile& file, TrackInfo& record) {
    std::uint64_t at = 12;
    std::uint32_t rate = 0;
    std::uint32_t blockAlign = 0;
    std::uint16_t format = 0;
    for (int chunks = 0; chunks < 64; ++chunks) {
        std::string header = file.read(at, 8);
        if (header.size() < 8) return false;
        std::uint32_t size = littleEndian32(header, 4);
        std::string_view id = std::string_view(header).substr(0, 4);
        if (id == "fmt ") {
            std::string fmt = file.read(at + 8, 16);
            if (fmt.size() < 16) return false;
            format = littleEndian16(fmt, 0);
            rate = littleEndian32(fmt, 4);
            blockAlign = littleEndian16(fmt, 12);
        } else if (id == "data") {
            // Integer PCM only; anything else has its own idea of a frame.
            if (format != 1 || rate == 0 || blockAlign == 0) return false;
            std::uint64_t available = file.size() - std::min(file.size(), at + 8);
            // A data size of 0, or one reaching past the end of the file, is replaced by what is
            // available. Example: 176400 bytes with blockAlign 4 at 44100 Hz are 44100 frames, or
            // 1000 ms.
            std::uint64_t bytes = (size == 0 || size > available) ? available : size;
            record.length = framesToMs(bytes / blockAlign, rate);
            // Less than one whole frame of data counts as failure, even though the length 0 was
            // stored.
            return bytes >= blockAlign;
        }
        // An odd-sized chunk is followed by a pad byte. After 64 chunks without data the probe
        // gives up.
        at += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace

bool probeFromHeaders(const char16_t* path, TrackInfo& record) {
    if (!path) return false;
    audio::TagFile file(utf16ToPath(path));
    if (!file.isOpen()) return false;
    record.sourcePath.assign(path);

    // The blocks the decoder reads from every local file, in the order
    // readTags takes them: ID3v1, then APE before ID3v2 before the
    // container's own comments.
    const UINT codePage = appState().globalCP;
    std::string id3v1 = audio::readId3v1Block(file);
    if (!id3v1.empty()) readId3v1(id3v1.data(), id3v1.size(), codePage, record);
    std::string ape = audio::readApeTagList(file);
    std::string id3v2 = audio::readId3v2Block(file);
    // fileTags records whether APE or ID3v2 supplied tags; only without them are the FLAC or Ogg
    // comments read.
    bool fileTags = true;
    if (!ape.empty()) {
        readTagList(ape.data(), ape.size(), record);
    } else if (!id3v2.empty()) {
        readId3v2(reinterpret_cast<const unsigned char*>(id3v2.data()), id3v2.size(), codePage, record);
    } else {
        fileTags = false;
    }

    // The audio is taken to start right after the ID3v2 block, so that block's size is the offset
    // both for the magic and for the MPEG search.
    std::string magic = file.read(id3v2.size(), 12);
    if (magic.compare(0, 4, "fLaC") == 0) return flacProbe(file, id3v2.size(), !fileTags, record);
    // Ogg and WAV are recognised only at the very start of the file, while FLAC is also found
    // after an ID3v2 tag.
    if (id3v2.empty() && magic.compare(0, 4, "OggS") == 0) return oggVorbisProbe(file, !fileTags, record);
    if (id3v2.empty() && magic.size() == 12 && magic.compare(0, 4, "RIFF") == 0 &&
        magic.compare(8, 4, "WAVE") == 0) {
        return wavProbe(file, record);
    }
    return mpegLength(file, id3v2.size(), record.length);
}

bool fastProbe(const char16_t* path, TrackInfo& record) {
    // The header pass is tried first; if it fails, the record is released before probeTags is
    // asked.
    if (probeFromHeaders(path, record)) return true;
    record.release();
    return probeTags(path, record);
}
