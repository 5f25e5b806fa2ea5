// ID3v2 tags: versions 2.2 (three-letter frames), 2.3 and 2.4, with the
// unsynchronisation of the whole tag (2.2, 2.3) or of single frames (2.4).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/tag_readers.h"
#include "platform/code_page.h"

namespace {

// A tag header is 10 bytes: "ID3", major version, revision, flags and four sync-safe size bytes.
constexpr std::size_t HeaderSize = 10;
constexpr unsigned char HeaderUnsync = 0x80;
constexpr unsigned char HeaderExtended = 0x40;
constexpr unsigned char HeaderFooter = 0x10;
constexpr unsigned FrameCompressed23 = 0x0080;
constexpr unsigned FrameEncrypted23 = 0x0040;
constexpr unsigned FrameCompressed24 = 0x0008;
constexpr unsigned FrameEncrypted24 = 0x0004;
constexpr unsigned FrameUnsync24 = 0x0002;
constexpr unsigned FrameLengthIndicator24 = 0x0001;

std::uint32_t bigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Each byte carries 7 bits, so bytes 00 00 02 01 give (2 << 7) | 1 = 257.
std::uint32_t syncSafe(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0] & 0x7Fu} << 21) | (std::uint32_t{bytes[1] & 0x7Fu} << 14) |
           (std::uint32_t{bytes[2] & 0x7Fu} << 7) | (bytes[3] & 0x7Fu);
}

bool isSyncSafe(const unsigned char* bytes) {
    return ((bytes[0] | bytes[1] | bytes[2] | bytes[3]) & 0x80) == 0;
}

// Drops the zero byte that unsynchronisation puts after every 0xFF.
std::vector<unsigned char> resynchronise(const unsigned char* data, std::size_t size) {
    std::vector<unsigned char> out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(data[i]);
        // FF 00 E0 becomes FF E0; a final FF with no byte after it is kept.
        if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0x00) ++i;
    }
    return out;
}

bool isInterestingFrame(const std::string& name) {
    // Version 2.2 three-letter names sit beside their 2.3/2.4 four-letter names; every other frame
    // is walked past but not read.
    static constexpr const char* Names[] = {"TIT2", "TT2", "TPE1", "TP1", "TALB", "TAL", "TYER", "TYE",
                                            "TCON", "TCO", "TRCK", "TRK", "COMM", "COM"};
    for (const char* known : Names) {
        if (name == known) return true;
    }
    return false;
}

// Bytes of one zero terminator in a text encoding (two for UTF-16).
std::size_t terminatorWidth(UINT encoding) {
    return encoding == CP_UTF16LE || encoding == CP_UTF16BE ? 2 : 1;
}

// Skips a zero-terminated text (a comment's description) in `encoding`.
std::size_t skipTerminated(const unsigned char* data, std::size_t size, UINT encoding) {
    std::size_t width = terminatorWidth(encoding);
    // UTF-16 text is searched in two-byte steps from its start, so a zero half of a character
    // never ends it early. With no terminator the whole rest is skipped and the comment text comes
    // out empty.
    for (std::size_t i = 0; i + width <= size; i += width) {
        if (data[i] == 0 && (width == 1 || data[i + 1] == 0)) return i + width;
    }
    return size;
}

// Selector 0, or any unknown value, falls back to the caller's code page.
UINT encodingOf(unsigned char selector, UINT codePage) {
    switch (selector) {
    case 1:
        return CP_UTF16LE;
    case 2:
        return CP_UTF16BE;
    case 3:
        return CP_UTF8;
    default:
        return codePage;
    }
}

// Passes one frame's text to Store field. `data` starts at the encoding byte.
void storeFrame(const std::string& name, const unsigned char* data, std::size_t size, UINT codePage, bool& commentSeen, TrackInfo& record) {
    if (size == 0) return;
    UINT encoding = encodingOf(data[0], codePage);
    std::size_t at = 1;
    bool comment = name == "COMM" || name == "COM";
    if (comment) {
        // Only the first comment frame in the tag is used; later ones return here.
        if (commentSeen) return;
        commentSeen = true;
        at += 3;  // language
        if (at > size) return;
        // The description (usually empty) comes first in the same encoding.
        std::size_t skip = 0;
        // A byte-order mark before the description is stepped over, and the description is then
        // searched in two-byte units.
        if (size - at >= 2 && ((data[at] == 0xFF && data[at + 1] == 0xFE) || (data[at] == 0xFE && data[at + 1] == 0xFF))) {
            skip = 2;
        }
        at += skip + skipTerminated(data + at + skip, size - at - skip, skip ? CP_UTF16LE : encoding);
        if (at > size) return;
    }
    // A byte-order mark before the text overrides the encoding byte and is not passed on.
    if (size - at >= 2) {
        if (data[at] == 0xFF && data[at + 1] == 0xFE) {
            encoding = CP_UTF16LE;
            at += 2;
        } else if (data[at] == 0xFE && data[at + 1] == 0xFF) {
            encoding = CP_UTF16BE;
            at += 2;
        }
    }
    storeField(name.c_str(), reinterpret_cast<const char*>(data + at), size - at, encoding, KeyStyle::Id3v2, record);
}

}  // namespace

std::size_t id3v2DeclaredSize(const unsigned char* header, std::size_t available) {
    if (!header || available < HeaderSize || std::memcmp(header, "ID3", 3) != 0) return 0;
    // A version or revision byte of 0xFF, or a size byte with its top bit set, means no valid tag,
    // so 0 is returned. Otherwise the result is the whole tag: a declared size of 257 with a
    // footer gives 10 + 257 + 10 = 277.
    if (header[3] == 0xFF || header[4] == 0xFF || !isSyncSafe(header + 6)) return 0;
    return HeaderSize + syncSafe(header + 6) + ((header[5] & HeaderFooter) ? 10 : 0);
}

void readId3v2(const unsigned char* block, std::size_t size, UINT codePage, TrackInfo& record) {
    if (id3v2DeclaredSize(block, size) == 0) return;
    const int major = block[3];
    const unsigned char flags = block[5];
    if (major < 2 || major > 4) return;
    // Clamped to the bytes the caller has; the footer is never read.
    std::size_t tagEnd = std::min(size, HeaderSize + syncSafe(block + 6));

    // Whole-tag unsynchronisation (2.2 and 2.3; 2.4 marks it per frame).
    std::vector<unsigned char> body(block + HeaderSize, block + tagEnd);
    if ((flags & HeaderUnsync) && major < 4) body = resynchronise(body.data(), body.size());
    const unsigned char* data = body.data();
    const std::size_t end = body.size();

    std::size_t pos = 0;
    if ((flags & HeaderExtended) && major >= 3 && end >= 4) {
        // In 2.4 the sync-safe size includes itself. In 2.3 it is big-endian and excludes its own
        // 4 bytes, hence the + 4. A size past the body simply leaves the frame loop with nothing
        // to do.
        std::size_t extended = major == 4 ? syncSafe(data) : bigEndian(data, 4) + 4;
        pos = extended;
    }
    const bool threeLetter = major == 2;
    const std::size_t frameHeader = threeLetter ? 6 : 10;
    bool commentSeen = false;
    while (pos + frameHeader <= end) {
        const unsigned char* frame = data + pos;
        bool padding = true;
        for (int i = 1; i <= 5; ++i) padding = padding && frame[i] == 0;
        // Zero bytes where a frame name and size would be mean padding, and the walk stops.
        if (padding || frame[0] == 0) break;
        std::string name(reinterpret_cast<const char*>(frame), threeLetter ? 3 : 4);
        std::size_t frameSize = 0;
        unsigned frameFlags = 0;
        if (threeLetter) {
            frameSize = bigEndian(frame + 3, 3);
        } else {
            // A 2.4 size with a top bit set is read as plain big-endian instead.
            frameSize = (major == 4 && isSyncSafe(frame + 4)) ? syncSafe(frame + 4) : bigEndian(frame + 4, 4);
            frameFlags = bigEndian(frame + 8, 2);
        }
        // Written as a subtraction so a huge size cannot overflow; the loop condition keeps end -
        // pos - frameHeader from going negative.
        if (frameSize > end - pos - frameHeader) break;  // reaches past the tag: the walk ends
        const unsigned char* payload = frame + frameHeader;
        std::size_t payloadSize = frameSize;
        // Moved past the frame before the name check, so skipped frames still advance the walk.
        pos += frameHeader + frameSize;
        if (!isInterestingFrame(name)) continue;

        std::vector<unsigned char> unsynced;
        if (major == 4) {
            if (frameFlags & (FrameCompressed24 | FrameEncrypted24)) continue;
            // The 4-byte data length indicator is dropped before the text.
            if (frameFlags & FrameLengthIndicator24) {
                if (payloadSize < 4) continue;
                payload += 4;
                payloadSize -= 4;
            }
            if (frameFlags & FrameUnsync24) {
                unsynced = resynchronise(payload, payloadSize);
                payload = unsynced.data();
                payloadSize = unsynced.size();
            }
        } else if (major == 3 && (frameFlags & (FrameCompressed23 | FrameEncrypted23))) {
            continue;
        }
        storeFrame(name, payload, payloadSize, codePage, commentSeen, record);
    }
}
