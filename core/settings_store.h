// SettingsStore: key/value access to one section of Settings.ini (file mode)
// or to one registry key (registry mode).
//
// File mode: Settings.ini lives in the settings folder. A section opened for
// writing collects its entries in memory; close() writes them and replaces the
// file atomically, so a crash or a full disk never leaves a damaged file. The
// byte layout: UTF-8 mark on creation only, "[Section]\r\n", one
// "key = value\r\n" per entry, sections after the first preceded by "\r\n".
// While a SettingsFileBatch is alive, closing a section only adds it to the
// batch's image of the file, and the batch replaces the file once with every
// section in it.
//
// Registry mode: every write goes to the registry at once.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_record.h"
#include "core/ptr_array.h"
#include "core/text_buffer.h"
#include "platform/registry.h"

// File-mode targets of open(); any other target is a registry root key.
constexpr std::uintptr_t SettingsAppend = 500;
constexpr std::uintptr_t SettingsCreate = 501;

constexpr int SettingsTextUnits = 260;

struct SettingEntry {
    TextBuffer key;
    TextBuffer value;
};

class SettingsStore {
public:
    SettingsStore() = default;
    ~SettingsStore() { close(); }
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // keyPath is "File.ini\Section" for the file modes, a key path under the
    // root for registry mode. access is KEY_READ or KEY_WRITE for files, any
    // mask for the registry. Closes whatever was open first.
    bool open(std::uintptr_t target, const char16_t* keyPath, DWORD access);
    // Writes a file section (false when that failed; the old file stays) or
    // closes the registry key. Closing a closed store does nothing. The entries
    // stay until freeEntries().
    bool close();
    void freeEntries();

    void writeUnsigned(const char16_t* name, std::uint32_t value);
    void writeSigned(const char16_t* name, std::int32_t value);
    void write64(const char16_t* name, std::uint64_t value);
    void writeText(const char16_t* name, const char16_t* text);

    bool read32(const char16_t* name, std::uint32_t& out);
    bool read64(const char16_t* name, std::uint64_t& out);
    // Into a caller buffer of SettingsTextUnits units; longer texts are cut.
    bool readText(const char16_t* name, char16_t* buffer);
    bool readText(const char16_t* name, TextBuffer& out);

    FileRecord file;
    PtrArray<SettingEntry> entries;
    HKEY registryKey = 0;

private:
    bool openFile(std::uintptr_t target, const char16_t* keyPath, DWORD access);
    bool writingFile() const;
    void appendEntry(const char16_t* name, const std::u16string& value);
    SettingEntry* findEntry(const char16_t* name) const;
    bool queryRegistry(const char16_t* name, void* data, DWORD size);

    // File mode, open for writing: the native path and the whole new file as
    // far as it is known (earlier sections, this header).
    bool writing_ = false;
    std::string path_;
    std::string image_;
};

// Makes one save of several sections one replacement of the file. Between
// construction and commit(), file-mode sections opened for writing start from
// the batch's image (not the file on disk) and closing them adds to that
// image; commit() writes each touched file once. A batch destroyed without
// commit() writes nothing, so the old file stays. A batch made while another
// is alive joins the outer one (its commit does nothing). GUI thread only.
class SettingsFileBatch {
public:
    SettingsFileBatch();
    ~SettingsFileBatch();
    SettingsFileBatch(const SettingsFileBatch&) = delete;
    SettingsFileBatch& operator=(const SettingsFileBatch&) = delete;

    // True when every file of the batch was replaced (or nothing was written).
    bool commit();

private:
    bool outermost_;
};

// A settings file (a name in the settings folder) that was there but could
// not be used is kept beside it as "<name>.bak" before the next save replaces
// it. When no copy can be made, every later open for writing of that file in
// this process fails, so the file stays as it is.
void keepUnusableSettingsFile(const char16_t* fileName);

// Deletes a registry key and everything under it. True when it is gone, also
// when it never existed.
bool deleteRegistryTree(HKEY root, const char16_t* keyPath);

// Parses the section `header` ("[Name]") out of a whole Settings.ini image.
// Returns whether the header was found; entries are appended in file order.
// Exposed for the fuzzer and the tests.
bool parseSettingsSection(const char* data, std::size_t size, const char* header, std::size_t headerBytes,
                          PtrArray<SettingEntry>& entries);
