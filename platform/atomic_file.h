// Whole-file replacement that never leaves a damaged file behind.
//
// The new contents go to a temporary file in the same folder, which is
// flushed and then renamed over the target, keeping the target's permission
// bits. Until commit() succeeds the old file is untouched; a writer destroyed
// without commit removes its temporary file.
#pragma once

#include <string>
#include <string_view>

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Starts a replacement of `path` (UTF-8). False when the folder does not
    // take new files.
    bool begin(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    // Collects bytes; they reach the disk at commit.
    void append(std::string_view bytes) { pending_.append(bytes); }
    // Writes, flushes and renames. False leaves the old file as it was.
    bool commit();
    // Drops the replacement.
    void abandon();

private:
    std::string target_;
    std::string temporary_;
    std::string pending_;
    int fd_ = -1;
};

// One-call form of the writer.
bool replaceFileAtomically(const std::string& path, std::string_view bytes);
