// Tag blocks in the forms BASS_ChannelGetTags hands out, read straight from
// local files (ID3v1, ID3v2, APEv2) or built from key/value pairs.
//
// Every reader bounds its reads by the file's size and by caps of its own,
// so a damaged tag yields an empty block, never an overrun.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace audio {

// Reads a local file with pread; an unopenable file reads as empty.
class TagFile {
public:
    explicit TagFile(const std::string& path);
    ~TagFile();
    TagFile(const TagFile&) = delete;
    TagFile& operator=(const TagFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    // Bytes at offset; fewer (or none) at the end of the file.
    std::string read(std::uint64_t offset, std::size_t bytes) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The last 128 bytes when they start with "TAG", else empty.
std::string readId3v1Block(const TagFile& file);
// The whole ID3v2 tag at the start of the file (header, frames, footer);
// a tag cut off by the end of the file is padded with zeros to its declared
// size. Empty when there is none.
std::string readId3v2Block(const TagFile& file);
// The text items of an APEv2 tag at the end of the file (before an ID3v1
// block) as a "key=value" list; empty when there is none.
std::string readApeTagList(const TagFile& file);

// Appends "key=value" and its terminator. Keys or values holding a zero byte
// are cut there.
void appendTagItem(std::string& list, std::string_view key, std::string_view value);
// Ends a list with the empty text (a lone terminator); an empty list stays
// empty so that "no tags" and "no block" stay the same thing.
void finishTagList(std::string& list);

// Turns ICY/HTTP header lines ("key: value" separated by CR/LF) into the list
// form: each line zero-terminated, then an empty text.
std::string headerLinesToList(std::string_view lines);

}  // namespace audio
