// FileRecord: an open file with its size and path, reused for the settings
// file, the play list, the statistics file and cue sheets.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr int MaxPathUnits = 260;

class FileRecord {
public:
    FileRecord() = default;
    ~FileRecord() { close(); }
    FileRecord(const FileRecord&) = delete;
    FileRecord& operator=(const FileRecord&) = delete;

    // Closes what is open, then opens path (null: the stored path again).
    // False leaves the handle invalid. On success the path (at most 259 units)
    // and the size (0 when unknown) are kept.
    bool open(const char16_t* path, DWORD access, DWORD creation);
    void close();
    bool isOpen() const { return handle >= 0; }

    // Both set `transferred` and return false on an error.
    bool read(void* buffer, DWORD bytes);
    bool write(const void* buffer, DWORD bytes);
    // From the start of the file.
    bool seek(std::uint64_t offset);

    int handle = -1;
    DWORD transferred = 0;
    std::uint64_t size = 0;
    char16_t path[MaxPathUnits] = {};
};
