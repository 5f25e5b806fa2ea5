/*
 * Reads tag blocks from local files. TagFile opens the file once and serves bounded pread calls.
 * The ID3v1, ID3v2 and APE readers find their tag at fixed offsets and check its signature and
 * sizes before reading it. The APE reader and headerLinesToList build lists of zero-terminated
 * texts through appendTagItem, and finishTagList closes each list with one more zero.
 */
#include "platform/audio/tags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/regular_file.h"

namespace audio {

namespace {

// Caps every declared tag size, so a damaged size field cannot cause a huge allocation.
constexpr std::size_t MaxTagBytes = 16u << 20;  // no real tag is larger
constexpr std::size_t ApeFooterBytes = 32;

// Returns 0 when fewer than four bytes remain at `at`.
std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return 0;
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

std::string_view untilZero(std::string_view text) {
    auto zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

}  // namespace

TagFile::TagFile(const std::string& path) {
    struct stat info {};
    fd_ = openRegularFileForReading(path, &info);
    // size_ stays 0 for a file that did not open, so every read returns empty.
    if (fd_ >= 0) size_ = static_cast<std::uint64_t>(info.st_size);
}

TagFile::~TagFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string TagFile::read(std::uint64_t offset, std::size_t bytes) const {
    if (fd_ < 0 || offset >= size_) return {};
    // Clamps the request to the file's end: with size 100, offset 90 and 32 bytes asked, 10 are
    // read.
    bytes = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, size_ - offset));
    std::string out(bytes, '\0');
    std::size_t done = 0;
    while (done < bytes) {
        ssize_t n = ::pread(fd_, out.data() + done, bytes - done, static_cast<off_t>(offset + done));
        // End of file or an error stops the loop; the caller receives the bytes read so far.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
}

std::string readId3v1Block(const TagFile& file) {
    if (file.size() < 128) return {};
    std::string block = file.read(file.size() - 128, 128);
    // A short read is rejected the same way as a missing "TAG" signature.
    if (block.size() != 128 || block.compare(0, 3, "TAG") != 0) return {};
    return block;
}

std::string readId3v2Block(const TagFile& file) {
    std::string header = file.read(0, 10);
    if (header.size() < 10 || header.compare(0, 3, "ID3") != 0) return {};
    auto byte = [&](int i) { return static_cast<unsigned char>(header[static_cast<std::size_t>(i)]); };
    // The two version bytes may not be 0xFF.
    if (byte(3) == 0xFF || byte(4) == 0xFF) return {};
    for (int i = 6; i < 10; ++i) {
        if (byte(i) & 0x80) return {};  // size bytes carry seven bits each
    }
    // Each size byte adds seven bits: 0,0,2,1 gives 2*128+1 = 257 bytes, or a total of 267 with
    // the header, and 277 when flag 0x10 marks a footer.
    std::size_t size = (static_cast<std::size_t>(byte(6)) << 21) | (static_cast<std::size_t>(byte(7)) << 14) |
                       (static_cast<std::size_t>(byte(8)) << 7) | byte(9);
    std::size_t total = 10 + size + ((byte(5) & 0x10) ? 10 : 0);
    if (total > MaxTagBytes) return {};
    // A tag cut off by the end of the file is padded to the size its header
    // declares, so a reader may trust that size.
    std::string block = file.read(0, total);
    block.resize(total, '\0');
    return block;
}

std::string readApeTagList(const TagFile& file) {
    // The footer sits at the very end, or right before an ID3v1 block.
    std::uint64_t end = file.size();
    // An ID3v1 block moves the expected end of the APE tag 128 bytes earlier.
    if (end >= 128 && !readId3v1Block(file).empty()) end -= 128;
    if (end < ApeFooterBytes) return {};
    std::string footer = file.read(end - ApeFooterBytes, ApeFooterBytes);
    if (footer.size() != ApeFooterBytes || footer.compare(0, 8, "APETAGEX") != 0) return {};
    std::uint32_t tagSize = littleEndian32(footer, 12);  // items and footer
    std::uint32_t itemCount = littleEndian32(footer, 16);
    // The declared size must cover at least the footer, stay under the cap and fit before `end`;
    // otherwise end - tagSize would wrap around.
    if (tagSize < ApeFooterBytes || tagSize > MaxTagBytes || tagSize > end) return {};
    // The items fill the tagSize - 32 bytes that end where the footer starts.
    std::string items = file.read(end - tagSize, tagSize - ApeFooterBytes);

    std::string list;
    std::size_t at = 0;
    // Needs the 8-byte header (value size and flags) plus at least one key byte; itemCount also
    // bounds the loop against an inflated count.
    for (std::uint32_t i = 0; i < itemCount && at + 8 < items.size(); ++i) {
        std::uint32_t valueSize = littleEndian32(items, at);
        std::uint32_t flags = littleEndian32(items, at + 4);
        std::size_t keyStart = at + 8;
        std::size_t keyEnd = items.find('\0', keyStart);
        if (keyEnd == std::string::npos) break;
        std::size_t valueStart = keyEnd + 1;
        // The value must fit in what follows the key's terminator; a larger size ends the parse
        // instead of reading past the buffer.
        if (valueSize > items.size() - std::min(valueStart, items.size())) break;
        std::string_view key(items.data() + keyStart, keyEnd - keyStart);
        std::string_view value(items.data() + valueStart, valueSize);
        // Bits 1–2 of the flags give the item type; only type 0 is taken, while other items are
        // still stepped over by advancing `at`.
        if (((flags >> 1) & 3) == 0 && !key.empty()) appendTagItem(list, key, untilZero(value));  // UTF-8 text items
        at = valueStart + valueSize;
    }
    finishTagList(list);
    return list;
}

void appendTagItem(std::string& list, std::string_view key, std::string_view value) {
    list.append(untilZero(key));
    list.push_back('=');
    list.append(untilZero(value));
    list.push_back('\0');
}

void finishTagList(std::string& list) {
    // "a=1\0" becomes "a=1\0\0"; an empty list gets no terminator.
    if (!list.empty()) list.push_back('\0');
}

std::string headerLinesToList(std::string_view lines) {
    std::string list;
    std::size_t start = 0;
    while (start < lines.size()) {
        // A CR LF pair yields an empty line between the two characters, which is skipped: "a:
        // b\r\nc: d" becomes "a: b\0c: d\0\0".
        std::size_t end = lines.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = lines.size();
        std::string_view line = untilZero(lines.substr(start, end - start));
        if (!line.empty()) {
            list.append(line);
            list.push_back('\0');
        }
        start = end + 1;
    }
    finishTagList(list);
    return list;
}

}  // namespace audio
