/*
 * Reads and writes settings either as one section of an INI-style file in the settings folder or
 * as values of one registry key, chosen by the target given to open(). Opening a file section for
 * reading parses it into entries, and the read methods search those entries, turning to the
 * registry only when no entries are held. Opening one for writing starts the new file text in
 * image_ and the write methods collect entries; close() appends them and replaces the file. While
 * a SettingsFileBatch is alive, close() instead stores that text in the batch's map by path, so
 * later sections of the same file build on it and commit() writes each file once. Files that could
 * neither be used nor copied aside are remembered so that no later open for writing replaces them.
 */
#include "core/settings_store.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/heap.h"
#include "core/text_case.h"
#include "core/text_utils.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/program_directory.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view Separator = " = ";

// Each byte becomes one unit, which is exact for the ASCII digits and minus sign that
// std::to_string produces.
std::u16string toWide(const std::string& digits) {
    return std::u16string(digits.begin(), digits.end());
}

bool isFileTarget(std::uintptr_t target) {
    return target == SettingsAppend || target == SettingsCreate;
}

// The files of the running batch, by native path, as they will be written.
struct PendingFiles {
    std::map<std::string, std::string> images;
};
// Null while no batch is alive; only the outermost SettingsFileBatch creates and resets it.
std::unique_ptr<PendingFiles> activeBatch;

// Files that could not be used and could not be kept aside either: no save
// replaces them.
std::set<std::string>& untouchableFiles() {
    static std::set<std::string> files;
    return files;
}

// The text a batch has already collected for this path, or null outside a batch or before any
// section of that file was closed in it.
const std::string* pendingImage(const std::string& path) {
    if (!activeBatch) return nullptr;
    auto found = activeBatch->images.find(path);
    return found == activeBatch->images.end() ? nullptr : &found->second;
}

}  // namespace

bool parseSettingsSection(const char* data, std::size_t size, const char* header, std::size_t headerBytes,
                          PtrArray<SettingEntry>& entries) {
    std::string_view all(data, size);
    // The mark is dropped so a header on the first line still matches.
    if (all.substr(0, ByteOrderMark.size()) == ByteOrderMark) all.remove_prefix(ByteOrderMark.size());
    std::string_view wanted(header, headerBytes);

    bool found = false;
    std::size_t at = 0;
    while (at < all.size()) {
        // Lines end in CR LF as written, or in a bare LF as any editor here
        // leaves them; a last line without either is not read.
        std::size_t end = all.find('\n', at);
        if (end == std::string_view::npos) break;
        std::string_view line = all.substr(at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        at = end + 1;
        if (!found) {
            // The header only has to begin the line, so anything after its closing bracket is
            // ignored.
            found = line.substr(0, wanted.size()) == wanted;
            continue;
        }
        // A blank line ends the section only when the next line opens a header: in "[A]\r\nx =
        // 1\r\n\r\n[B]\r\n" the blank line stops the scan, while a blank line between two entries
        // is skipped.
        if (line.empty()) {
            if (all.substr(at, 1) == "[") break;
            continue;
        }
        // Only the first separator splits, so "a = b = c" gives key "a" and value "b = c"; lines
        // without it are ignored.
        std::size_t split = line.find(Separator);
        if (split == std::string_view::npos) continue;
        SettingEntry* entry = entries.appendNew();
        // A record that could not be allocated leaves a null slot, which every reader of entries
        // skips.
        if (!entry) continue;
        std::string_view key = line.substr(0, split);
        std::string_view value = line.substr(split + Separator.size());
        entry->key.assignNarrow(key.data(), static_cast<std::int32_t>(key.size()), CP_UTF8);
        entry->value.assignNarrow(value.data(), static_cast<std::int32_t>(value.size()), CP_UTF8);
        // Keep both texts allocated so an empty value still reads as "".
        entry->key.reserve(1);
        entry->value.reserve(1);
    }
    // True even when the section holds no entries, which leaves entries empty so reads find
    // nothing.
    return found;
}

bool SettingsStore::open(std::uintptr_t target, const char16_t* keyPath, DWORD access) {
    close();
    if (!keyPath) return false;
    if (isFileTarget(target)) return openFile(target, keyPath, access);
    // Read access only opens an existing key; any other mask creates the key when it is missing.
    LONG result = access == KEY_READ ? RegOpenKeyExW(target, keyPath, 0, access, &registryKey)
                                     : RegCreateKeyExW(target, keyPath, access, &registryKey, nullptr);
    // Cleared so close() never passes a handle from a failed call to RegCloseKey.
    if (result != ERROR_SUCCESS) registryKey = 0;
    return result == ERROR_SUCCESS;
}

bool SettingsStore::openFile(std::uintptr_t target, const char16_t* keyPath, DWORD access) {
    std::u16string_view path(keyPath);
    // The text before the first backslash names the file and the rest the section:
    // "Settings.ini\Main" gives the file Settings.ini and the header "[Main]".
    std::size_t slash = path.find(u'\\');
    if (slash == std::u16string_view::npos) return false;
    std::u16string fullPath = settingsDirectory();
    fullPath.append(path.substr(0, slash));
    // Appended rather than "[" + text: GCC 12 at -O3 reports a false overlap
    // for a literal before a temporary string.
    std::string header = "[";
    header += utf16ToUtf8(path.substr(slash + 1));
    header += ']';

    std::string nativePath = utf16ToPath(fullPath);
    if (access == KEY_READ) {
        // Only a regular file is read: a FIFO or device named Settings.ini
        // counts as missing instead of blocking the start.
        std::string contents;
        if (!readRegularFile(nativePath, contents)) return false;
        return parseSettingsSection(contents.data(), contents.size(), header.data(), header.size(), entries);
    }

    // Refused before anything is collected, so the write methods of this store then go to the
    // registry branch with no key.
    if (!canReplaceFile(nativePath) || untouchableFiles().contains(nativePath)) return false;
    std::string previous;
    bool exists = false;
    // SettingsCreate ignores any existing file and starts a fresh one with the byte order mark.
    if (target == SettingsAppend) {
        // Within a batch, the sections closed so far are the file.
        const std::string* pending = pendingImage(nativePath);
        if (pending) {
            previous = *pending;
            exists = true;
        } else {
            exists = readRegularFile(nativePath, previous);
        }
    }
    image_.clear();
    // An extra CR LF after the earlier text yields the blank line that the parser reads as the end
    // of the previous section.
    if (exists) {
        image_ = std::move(previous);
        image_.append(LineEnd);
    } else {
        image_.append(ByteOrderMark);
    }
    image_.append(header);
    image_.append(LineEnd);
    path_ = std::move(nativePath);
    // From here the write methods collect entries instead of calling the registry.
    writing_ = true;
    return true;
}

bool SettingsStore::writingFile() const {
    return writing_;
}

bool SettingsStore::close() {
    if (registryKey) {
        RegCloseKey(registryKey);
        registryKey = 0;
        return true;
    }
    file.close();
    if (!writingFile()) return true;
    // Cleared before writing, so a second close(), such as the destructor's, adds nothing, also
    // when the replacement failed.
    writing_ = false;
    for (SettingEntry* entry : entries) {
        if (!entry) continue;
        image_.append(entry->key.toNarrow(CP_UTF8));
        image_.append(Separator);
        image_.append(entry->value.toNarrow(CP_UTF8));
        image_.append(LineEnd);
    }
    std::string image = std::move(image_);
    image_.clear();
    if (activeBatch) {
        // Any earlier image of this path is overwritten; it already contains that image because
        // openFile started from it.
        activeBatch->images[path_] = std::move(image);
        return true;
    }
    return replaceFileAtomically(path_, image);
}

SettingsFileBatch::SettingsFileBatch() : outermost_(activeBatch == nullptr) {
    if (outermost_) activeBatch = std::make_unique<PendingFiles>();
}

SettingsFileBatch::~SettingsFileBatch() {
    if (!outermost_) return;
    activeBatch.reset();
}

bool SettingsFileBatch::commit() {
    // An inner batch, or one already destroyed, writes nothing and reports success.
    if (!outermost_ || !activeBatch) return true;
    bool good = true;
    // The replacement is evaluated before the && so every file is still attempted after one fails.
    for (const auto& [path, image] : activeBatch->images) good = replaceFileAtomically(path, image) && good;
    // Emptied so a second commit() writes nothing again and returns true.
    activeBatch->images.clear();
    return good;
}

void SettingsStore::freeEntries() {
    entries.freeAll();
}

void SettingsStore::appendEntry(const char16_t* name, const std::u16string& value) {
    SettingEntry* entry = entries.appendNew();
    if (!entry) return;
    // A null name is stored as an empty key, which findEntry never matches by name.
    entry->key.assign(name ? name : u"");
    entry->value.assign(value);
}

void SettingsStore::writeUnsigned(const char16_t* name, std::uint32_t value) {
    if (writingFile()) {
        appendEntry(name, toWide(std::to_string(value)));
    } else {
        RegSetValueExW(registryKey, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
}

void SettingsStore::writeSigned(const char16_t* name, std::int32_t value) {
    if (writingFile()) {
        appendEntry(name, toWide(std::to_string(value)));
    } else {
        RegSetValueExW(registryKey, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
}

void SettingsStore::write64(const char16_t* name, std::uint64_t value) {
    if (writingFile()) {
        // File mode stores 64-bit values as hex text, which read64 reads back with parseHex; the
        // registry gets the eight raw bytes.
        appendEntry(name, formatHexWide(value));
    } else {
        RegSetValueExW(registryKey, name, REG_BINARY, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
}

void SettingsStore::writeText(const char16_t* name, const char16_t* text) {
    if (writingFile()) {
        appendEntry(name, text ? text : u"");
    } else if (text) {
        // The byte count includes the terminator: "abc" gives (3 + 1) * 2 = 8 bytes.
        auto bytes = static_cast<DWORD>((textLength(text) + 1) * sizeof(char16_t));
        RegSetValueExW(registryKey, name, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
    }
}

SettingEntry* SettingsStore::findEntry(const char16_t* name) const {
    for (SettingEntry* entry : entries) {
        if (!entry) continue;
        // A null name matches the first entry present.
        if (!name) return entry;
        // An entry without a key (a damaged line such as " = 1") answers no
        // name; it would otherwise shadow every key after it.
        if (!entry->key.empty() && compareIgnoringCase(entry->key.c_str(), name) == 0) return entry;
    }
    return nullptr;
}

bool SettingsStore::queryRegistry(const char16_t* name, void* data, DWORD size) {
    if (!registryKey) return false;
    // got is updated by the call; a stored value larger than size makes the query fail instead of
    // being cut.
    DWORD got = size;
    return RegQueryValueExW(registryKey, name, nullptr, static_cast<BYTE*>(data), &got) == ERROR_SUCCESS;
}

bool SettingsStore::read32(const char16_t* name, std::uint32_t& out) {
    if (entries.count > 0) {
        SettingEntry* entry = findEntry(name);
        if (!entry) return false;
        out = static_cast<std::uint32_t>(parseDecimal(entry->value.c_str()));
        return true;
    }
    std::uint32_t value = 0;
    if (!queryRegistry(name, &value, sizeof value)) return false;
    out = value;
    return true;
}

bool SettingsStore::read64(const char16_t* name, std::uint64_t& out) {
    if (entries.count > 0) {
        SettingEntry* entry = findEntry(name);
        if (!entry) return false;
        out = parseHex(entry->value.c_str());
        return true;
    }
    std::uint64_t value = 0;
    if (!queryRegistry(name, &value, sizeof value)) return false;
    out = value;
    return true;
}

bool SettingsStore::readText(const char16_t* name, char16_t* buffer) {
    if (!buffer) return false;
    if (entries.count > 0) {
        SettingEntry* entry = findEntry(name);
        if (!entry) return false;
        std::u16string_view value = entry->value.view();
        // Longer values are cut to 259 units so the terminator always fits in SettingsTextUnits.
        std::size_t units = std::min<std::size_t>(value.size(), SettingsTextUnits - 1);
        value.copy(buffer, units);
        buffer[units] = 0;
        return true;
    }
    char16_t local[SettingsTextUnits + 1] = {};
    if (!queryRegistry(name, local, SettingsTextUnits * sizeof(char16_t))) return false;
    // Forces termination when the stored text filled all 260 queried units without its own
    // terminator.
    local[SettingsTextUnits - 1] = 0;
    std::memcpy(buffer, local, SettingsTextUnits * sizeof(char16_t));
    return true;
}

bool SettingsStore::readText(const char16_t* name, TextBuffer& out) {
    if (entries.count > 0) {
        SettingEntry* entry = findEntry(name);
        if (!entry) return false;
        out.assign(entry->value.view());
        out.reserve(1);
        return true;
    }
    if (!registryKey) return false;
    DWORD bytes = 0;
    if (RegQueryValueExW(registryKey, name, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return false;
    // Room for every stored byte plus a terminator, also when the stored
    // text has none.
    auto units = static_cast<std::int32_t>(bytes / 2 + 2);
    TextBuffer value;
    if (!value.reserve(units)) return false;
    DWORD size = static_cast<DWORD>((units - 1) * 2);
    if (RegQueryValueExW(registryKey, name, nullptr, reinterpret_cast<BYTE*>(value.text), &size) != ERROR_SUCCESS)
        return false;
    // size now holds the bytes actually returned, so this ends the text right after them.
    value.text[size / 2] = 0;
    out.assign(value.view());
    out.reserve(1);
    return true;
}

void keepUnusableSettingsFile(const char16_t* fileName) {
    if (!fileName) return;
    const std::string path = utf16ToPath(settingsDirectory() + fileName);
    // Without a copy the path joins the set that openFile checks, so no save in this process
    // replaces the file.
    if (!keepCopyOf(path, path + ".bak")) untouchableFiles().insert(path);
}

bool deleteRegistryTree(HKEY root, const char16_t* keyPath) {
    if (!keyPath) return false;
    // A plain delete succeeds at once when the key has no subkeys.
    if (RegDeleteKeyW(root, keyPath) == ERROR_SUCCESS) return true;
    HKEY key = 0;
    LONG opened = RegOpenKeyExW(root, keyPath, 0, KEY_READ, &key);
    // A key that cannot be found counts as already deleted.
    if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;
    std::u16string working(keyPath);
    working.push_back(u'\\');
    // Index 0 is asked for each time because deleting a subkey moves the rest down; the loop stops
    // when enumeration fails or a subtree cannot be deleted, so an undeletable child does not loop
    // forever.
    for (;;) {
        char16_t name[SettingsTextUnits] = {};
        DWORD units = SettingsTextUnits;
        if (RegEnumKeyExW(key, 0, name, &units) != ERROR_SUCCESS) break;
        if (!deleteRegistryTree(root, (working + name).c_str())) break;
    }
    RegCloseKey(key);
    // The result of this last delete is the whole result, so a subtree left behind makes it false.
    return RegDeleteKeyW(root, keyPath) == ERROR_SUCCESS;
}
