/*
 * Keeps a small registry of keys and typed values in one text file. Keys live in a map by
 * lower-cased full path, with values under each key by lower-cased name. ensureLoaded reads the
 * file once, on first use or after setFolder, and each change rewrites the whole file atomically.
 * A handle is a number, counted up from 0x1000, that maps to a key path; the two roots are fixed
 * handles and never stored keys. Every public call takes the registry's mutex, loads the file,
 * then resolves its handle and sub-key to a path before acting.
 */
#include "platform/registry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/code_page.h"

namespace {

// name keeps the spelling it was set with; data holds the raw bytes given, whatever the type says.
struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::string data;
};

struct Key {
    std::u16string path;                  // as first created, root name first
    std::map<std::u16string, Value> values;  // by lower-cased name
};

// Only A–Z are folded, so lookups ignore ASCII case and compare other letters exactly.
char16_t lowerAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

std::u16string folded(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) c = lowerAscii(c);
    return out;
}

// Two lower-case digits per byte: the bytes 0x0a 0xff become "0aff", and no bytes give "".
std::string toHex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(Digits[b >> 4]);
        out.push_back(Digits[b & 0xF]);
    }
    return out;
}

// Accepts only lower-case digits in pairs, the form toHex writes: "0A" or "abc" fail and leave out
// partly filled.
bool fromHex(std::string_view hex, std::string& out) {
    if (hex.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (char c : {hex[i], hex[i + 1]}) {
            value <<= 4;
            if (c >= '0' && c <= '9') value |= c - '0';
            else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
            else return false;
        }
        out.push_back(static_cast<char>(value));
    }
    return true;
}

class Registry {
public:
    std::mutex lock;

    void setFolder(const std::string& folder) {
        folder_ = folder;
        loaded_ = false;
        keys_.clear();
        handles_.clear();
    }

    // loaded_ is set before reading, so a missing or unreadable file leaves an empty registry that
    // is not read again until setFolder. Lines are "K <hex path>" followed by its "V <type> <hex
    // name> <hex data>" lines, with "-" for an empty field.
    void ensureLoaded() {
        if (loaded_) return;
        loaded_ = true;
        keys_.clear();
        std::string contents;
        readRegularFile(filePath(), contents);
        std::istringstream in(contents);
        std::string line;
        Key* current = nullptr;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind;
            fields >> kind;
            std::string first;
            std::string bytes;
            if (kind == "K" && fields >> first && fromHex(first, bytes)) {
                std::u16string path = utf8ToUtf16(bytes);
                // Two K lines whose paths differ only in case land in one key, spelled as the
                // later line spells it.
                current = &keys_[folded(path)];
                current->path = path;
            } else if (kind == "V" && current) {
                DWORD type = 0;
                std::string data;
                fields >> type >> first >> data;
                std::string name;
                if (!fromHex(first == "-" ? "" : first, name) || !fromHex(data == "-" ? "" : data, bytes)) continue;
                Value value{utf8ToUtf16(name), type, bytes};
                current->values[folded(value.name)] = value;
            }
        }
    }

    // keys_ is ordered by folded path, so each key is written before its sub-keys.
    bool save() {
        std::string out;
        for (const auto& [id, key] : keys_) {
            out += "K " + toHex(utf16ToUtf8(key.path)) + "\n";
            for (const auto& [valueId, value] : key.values) {
                std::string name = toHex(utf16ToUtf8(value.name));
                std::string data = toHex(value.data);
                out += "V " + std::to_string(value.type) + " " + (name.empty() ? "-" : name) + " " +
                       (data.empty() ? "-" : data) + "\n";
            }
        }
        // Only the folder and its parent are made, and their errors are ignored; the atomic
        // replace alone decides the result.
        std::string folder = folderPath();
        ::mkdir(parentOf(folder).c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        return replaceFileAtomically(filePath(), out);
    }

    // The full path of parent + sub-key, or "" when the parent is unknown.
    std::u16string resolve(HKEY parent, const char16_t* subKey) {
        // Example: HKEY_CURRENT_USER with sub-key "\Software\Quelmor\" resolves to
        // "HKEY_CURRENT_USER\Software\Quelmor"; a null or empty sub-key gives the parent's own
        // path.
        std::u16string base;
        if (parent == HKEY_CLASSES_ROOT) {
            base = u"HKEY_CLASSES_ROOT";
        } else if (parent == HKEY_CURRENT_USER) {
            base = u"HKEY_CURRENT_USER";
        } else {
            auto it = handles_.find(parent);
            if (it == handles_.end()) return u"";
            base = it->second;
        }
        std::u16string sub = subKey ? subKey : u"";
        while (!sub.empty() && sub.front() == u'\\') sub.erase(0, 1);
        while (!sub.empty() && sub.back() == u'\\') sub.pop_back();
        return sub.empty() ? base : base + u"\\" + sub;
    }

    Key* find(const std::u16string& path) {
        auto it = keys_.find(folded(path));
        return it == keys_.end() ? nullptr : &it->second;
    }

    // A path without a backslash is a root; roots are never entries in keys_.
    bool isRoot(const std::u16string& path) const { return path.find(u'\\') == std::u16string::npos; }

    // Creates the key and every missing key above it. True when it was new.
    bool create(const std::u16string& path) {
        bool created = false;
        // Visits every prefix ending before a backslash and then the whole path: for
        // "HKEY_CURRENT_USER\A\B" it checks the root (skipped), then "HKEY_CURRENT_USER\A" and the
        // full path.
        for (size_t at = path.find(u'\\'); ; at = path.find(u'\\', at + 1)) {
            std::u16string part = at == std::u16string::npos ? path : path.substr(0, at);
            if (!isRoot(part) && !find(part)) {
                keys_[folded(part)].path = part;
                created = true;
            }
            if (at == std::u16string::npos) break;
        }
        return created;
    }

    HKEY openHandle(const std::u16string& path) {
        // A handle stores a path rather than the key itself, so a handle to a key deleted later
        // resolves but no longer finds it.
        HKEY handle = nextHandle_++;
        handles_[handle] = path;
        return handle;
    }

    bool closeHandle(HKEY key) { return handles_.erase(key) > 0; }

    // Only direct children match: for "R\A", "r\a\b" is taken but "r\a\b\c" is not, because of its
    // further backslash. Names come back in their stored spelling, ordered by folded path.
    std::vector<std::u16string> children(const std::u16string& path) {
        std::u16string prefix = folded(path) + u"\\";
        std::vector<std::u16string> names;
        for (const auto& [id, key] : keys_) {
            if (id.size() > prefix.size() && id.compare(0, prefix.size(), prefix) == 0 &&
                id.find(u'\\', prefix.size()) == std::u16string::npos) {
                names.push_back(key.path.substr(prefix.size()));
            }
        }
        return names;
    }

    void erase(const std::u16string& path) { keys_.erase(folded(path)); }

private:
    std::string folderPath() const {
        if (!folder_.empty()) return folder_;
        // With no folder set, the file lives under $XDG_CONFIG_HOME/quelmor, else
        // $HOME/.config/quelmor, else /tmp/.config/quelmor.
        if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
            return std::string(config) + "/quelmor";
        const char* home = std::getenv("HOME");
        return std::string(home && *home ? home : "/tmp") + "/.config/quelmor";
    }
    static std::string parentOf(const std::string& folder) { return folder.substr(0, folder.rfind('/')); }

public:
    std::string filePath() const { return folderPath() + "/registry"; }

private:

    std::string folder_;
    bool loaded_ = false;
    std::map<std::u16string, Key> keys_;  // by lower-cased full path
    std::map<HKEY, std::u16string> handles_;
    HKEY nextHandle_ = 0x1000;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Any failure to write the file is reported as ERROR_ACCESS_DENIED.
LONG saved(Registry& reg) {
    return reg.save() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace

void setRegistryFolder(const std::string& folder) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.setFolder(folder);
}

std::string registryFilePath() {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    return reg.filePath();
}

LONG RegOpenKeyExW(HKEY parent, const char16_t* subKey, DWORD, DWORD, HKEY* result) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.ensureLoaded();
    if (result) *result = 0;
    std::u16string path = reg.resolve(parent, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    // A root always opens, even when no key below it exists.
    if (!reg.isRoot(path) && !reg.find(path)) return ERROR_FILE_NOT_FOUND;
    if (result) *result = reg.openHandle(path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY parent, const char16_t* subKey, DWORD, HKEY* result, DWORD* disposition) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.ensureLoaded();
    if (result) *result = 0;
    std::u16string path = reg.resolve(parent, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    bool created = reg.create(path);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    // Opening an existing key writes nothing; only a newly created key is saved before the handle
    // is given.
    if (created) {
        if (LONG error = saved(reg)) return error;
    }
    if (result) *result = reg.openHandle(path);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    // Closing a root handle always succeeds, since roots are never in handles_.
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    return reg.closeHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExW(HKEY key, const char16_t* name, DWORD* type, BYTE* data, DWORD* size) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.ensureLoaded();
    std::u16string path = reg.resolve(key, nullptr);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    Key* found = reg.find(path);
    if (!found) return ERROR_FILE_NOT_FOUND;
    auto it = found->values.find(folded(name ? name : u""));
    if (it == found->values.end()) return ERROR_FILE_NOT_FOUND;
    const Value& value = it->second;
    if (type) *type = value.type;
    // With no size, only the type can be asked for; data without a size is refused.
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(value.data.size());
    // The size protocol: with no buffer, size receives the byte count; with a buffer that is too
    // small, size receives the count and ERROR_MORE_DATA is returned without copying.
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, const char16_t* name, DWORD type, const BYTE* data, DWORD size) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.ensureLoaded();
    std::u16string path = reg.resolve(key, nullptr);
    // Values cannot be set directly on a root such as HKEY_CURRENT_USER.
    if (path.empty() || reg.isRoot(path)) return ERROR_INVALID_HANDLE;
    Key* found = reg.find(path);
    if (!found) return ERROR_FILE_NOT_FOUND;
    // A null data pointer stores an empty value, whatever size says; setting an existing name
    // replaces its value and its spelling.
    Value value{name ? name : u"", type, std::string(reinterpret_cast<const char*>(data), data ? size : 0)};
    found->values[folded(value.name)] = value;
    return saved(reg);
}

LONG RegDeleteValueW(HKEY key, const char16_t* name) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.ensureLoaded();
    std::u16string path = reg.resolve(key, nullptr);
    Key* found = path.empty() ? nullptr : reg.find(path);
    if (!found) return ERROR_FILE_NOT_FOUND;
    if (found->values.erase(folded(name ? name : u"")) == 0) return ERROR_FILE_NOT_FOUND;
    return saved(reg);
}

LONG RegDeleteKeyW(HKEY parent, const char16_t* subKey) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.ensureLoaded();
    std::u16string path = reg.resolve(parent, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    if (reg.isRoot(path)) return ERROR_ACCESS_DENIED;
    if (!reg.find(path)) return ERROR_FILE_NOT_FOUND;
    // Only a key without sub-keys can be deleted; its values go with it.
    if (!reg.children(path).empty()) return ERROR_ACCESS_DENIED;
    reg.erase(path);
    return saved(reg);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameUnits) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.ensureLoaded();
    std::u16string path = reg.resolve(key, nullptr);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    std::vector<std::u16string> names = reg.children(path);
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    const std::u16string& child = names[index];
    // nameUnits must leave room for the terminator: a child named "Abc" needs at least 4, and on
    // success nameUnits is set to 3.
    if (!name || !nameUnits || *nameUnits <= child.size()) return ERROR_MORE_DATA;
    child.copy(name, child.size());
    name[child.size()] = 0;
    *nameUnits = static_cast<DWORD>(child.size());
    return ERROR_SUCCESS;
}
