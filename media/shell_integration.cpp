#include "media/shell_integration.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/file_categories.h"
#include "platform/code_page.h"
#include "platform/default_application.h"
#include "platform/desktop_entries.h"
#include "platform/mime_apps_list.h"
#include "platform/mime_database.h"
#include "platform/registry.h"
#include "platform/system_paths.h"

namespace {

constexpr std::string_view DefaultGroup = "Default Applications";
constexpr std::string_view AddedGroup = "Added Associations";
constexpr const char* IconName = "quelmor";
constexpr const char* FolderType = "inode/directory";
constexpr const char16_t* BackupKeyPrefix = u"Software\\Quelmor\\MimeTypes\\";
constexpr const char16_t* BackupValue = u"Quelmor_Back";

struct AssociationClass {
    FileCategoryIndex category;
    const char* desktopId;
};
constexpr AssociationClass Classes[] = {
    {CategoryLossless, "quelmor-lossless.desktop"},
    {CategoryLossy, "quelmor-lossy.desktop"},
    {CategoryModules, "quelmor-music.desktop"},
};

struct FolderVerb {
    const char* desktopId;
    const char* name;
    const char16_t* flag;  // before the folder, or null
};
constexpr FolderVerb FolderVerbs[] = {
    {"quelmor-open-folder.desktop", "Open in Quelmor", nullptr},
    {"quelmor-add-folder.desktop", "Add to Quelmor PlayList", u"/add"},
};

bool isOwnId(std::string_view id) {
    for (const AssociationClass& c : Classes) {
        if (id == c.desktopId) return true;
    }
    return false;
}

// A default that names exactly one of the player's own entries.
bool isOwnDefault(const std::optional<std::string>& value) {
    if (!value) return false;
    const std::vector<std::string> ids = splitDesktopIds(*value);
    return ids.size() == 1 && isOwnId(ids.front());
}

std::vector<std::u16string> extensionsOf(FileCategoryIndex index) {
    std::vector<std::u16string> extensions;
    const FileCategory* category = fileCategories().at(index);
    if (!category) return extensions;
    for (std::int32_t i = 0; i < category->extensions.count; ++i) {
        const TextBuffer* extension = category->extensions.at(i);
        if (extension && !extension->view().empty() && extension->view() != u"*")
            extensions.emplace_back(extension->view());
    }
    return extensions;
}

// One change of the associations: the list of defaults and the kept
// previous defaults, edited in memory and written once.
class AssociationEdit {
public:
    AssociationEdit() {
        listUsable_ = list_.load();
        globs_.load();
    }

    std::vector<std::string> typesOf(std::u16string_view extension) const {
        return globs_.typesOfExtension(extension);
    }

    void claim(const std::string& type, const char* desktopId) {
        if (!listUsable_) return;
        const std::optional<std::string> current = list_.value(DefaultGroup, type);
        // The player's own entries are never kept as a previous default, so
        // registering again cannot lose the real one.
        if (current && !isOwnDefault(current) && *current != desktopId) backup(type) = *current;
        list_.setValue(DefaultGroup, type, std::string(desktopId) + ";");
        std::vector<std::string> added = splitDesktopIds(list_.value(AddedGroup, type).value_or(""));
        if (std::find(added.begin(), added.end(), desktopId) == added.end()) {
            added.insert(added.begin(), desktopId);
            list_.setValue(AddedGroup, type, joinDesktopIds(added));
        }
    }

    void release(const std::string& type) {
        if (!listUsable_) return;
        std::optional<std::string>& kept = backup(type);
        // A default chosen since then, in another program, stays.
        if (isOwnDefault(list_.value(DefaultGroup, type))) {
            if (kept) {
                list_.setValue(DefaultGroup, type, *kept);
            } else {
                list_.removeKey(DefaultGroup, type);
            }
        }
        kept.reset();
        if (const std::optional<std::string> value = list_.value(AddedGroup, type)) {
            std::vector<std::string> added = splitDesktopIds(*value);
            std::erase_if(added, [](const std::string& id) { return isOwnId(id); });
            if (added.empty()) {
                list_.removeKey(AddedGroup, type);
            } else if (joinDesktopIds(added) != joinDesktopIds(splitDesktopIds(*value))) {
                list_.setValue(AddedGroup, type, joinDesktopIds(added));
            }
        }
    }

    // New previous defaults are stored before the list changes and old ones
    // removed only after it, so a failure never loses one.
    void commit() {
        if (!listUsable_) return;
        for (const auto& [type, value] : backups_) {
            if (value && value != original_[type]) writeBackup(type, *value);
        }
        if (!list_.save()) return;
        for (const auto& [type, value] : backups_) {
            if (!value && original_[type]) deleteBackup(type);
        }
    }

private:
    std::optional<std::string>& backup(const std::string& type) {
        auto found = backups_.find(type);
        if (found != backups_.end()) return found->second;
        std::optional<std::string> stored = readBackup(type);
        original_[type] = stored;
        return backups_[type] = stored;
    }

    static std::u16string keyOf(const std::string& type) { return BackupKeyPrefix + utf8ToUtf16(type); }

    static std::optional<std::string> readBackup(const std::string& type) {
        HKEY key = 0;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyOf(type).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        std::optional<std::string> value;
        DWORD size = 0;
        DWORD kind = 0;
        if (RegQueryValueExW(key, BackupValue, &kind, nullptr, &size) == ERROR_SUCCESS && kind == REG_SZ) {
            std::u16string text(size / sizeof(char16_t), u'\0');
            if (RegQueryValueExW(key, BackupValue, &kind, reinterpret_cast<BYTE*>(text.data()), &size) ==
                ERROR_SUCCESS) {
                while (!text.empty() && text.back() == u'\0') text.pop_back();
                value = utf16ToUtf8(text);
            }
        }
        RegCloseKey(key);
        return value;
    }

    static void writeBackup(const std::string& type, const std::string& value) {
        HKEY key = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, keyOf(type).c_str(), KEY_ALL_ACCESS, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        const std::u16string text = utf8ToUtf16(value);
        RegSetValueExW(key, BackupValue, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
    }

    static void deleteBackup(const std::string& type) {
        HKEY key = 0;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyOf(type).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return;
        RegDeleteValueW(key, BackupValue);
        RegCloseKey(key);
        RegDeleteKeyW(HKEY_CURRENT_USER, keyOf(type).c_str());
    }

    MimeAppsList list_;
    bool listUsable_ = false;
    MimeGlobs globs_;
    std::map<std::string, std::optional<std::string>> backups_;
    std::map<std::string, std::optional<std::string>> original_;
};

std::u16string programPath() {
    return pathToUtf16(executablePath());
}

// Returns whether an entry file changed.
bool registerWith(AssociationEdit& edit) {
    bool entriesChanged = false;
    TextBuffer& registered = appState().RegisteredAssociations;
    registered.assign(u"");
    std::u16string extensionList;
    // A type shared by extensions of two classes (a container of lossless
    // and lossy audio) goes to the first class only: one default, one entry.
    std::set<std::string> taken;
    for (const AssociationClass& c : Classes) {
        DesktopEntry entry;
        entry.name = "Quelmor";
        entry.command = {programPath(), u"/f", u"%F"};
        entry.icon = IconName;
        std::vector<std::string> types;
        for (const std::u16string& extension : extensionsOf(c.category)) {
            extensionList += extension + u";";
            for (const std::string& type : edit.typesOf(extension)) {
                if (taken.insert(type).second) types.push_back(type);
            }
        }
        entry.mimeTypes = types;
        bool changed = false;
        // A type is never given to an entry that could not be written (a
        // program path the entry cannot hold).
        const bool written = writeDesktopEntry(c.desktopId, entry, changed);
        entriesChanged = entriesChanged || changed;
        if (!written) continue;
        for (const std::string& type : types) edit.claim(type, c.desktopId);
    }
    registered.assign(std::u16string_view(extensionList));
    return entriesChanged;
}

bool removeWith(AssociationEdit& edit, bool keepIdentifiers) {
    bool entriesChanged = false;
    if (!keepIdentifiers) {
        for (const AssociationClass& c : Classes) {
            entriesChanged = entriesChanged || ::access(desktopEntryPath(c.desktopId).c_str(), F_OK) == 0;
            removeDesktopEntry(c.desktopId);
        }
    }
    std::set<std::string> released;
    std::u16string_view list = appState().RegisteredAssociations.view();
    while (!list.empty()) {
        const std::size_t semicolon = list.find(u';');
        const std::u16string_view extension = list.substr(0, semicolon);
        list.remove_prefix(semicolon == std::u16string_view::npos ? list.size() : semicolon + 1);
        if (extension.empty()) continue;
        for (const std::string& type : edit.typesOf(extension)) {
            if (released.insert(type).second) edit.release(type);
        }
    }
    appState().RegisteredAssociations.assign(u"");
    return entriesChanged;
}

}  // namespace

void registerAssociations() {
    AssociationEdit edit;
    const bool changed = registerWith(edit);
    edit.commit();
    if (changed) refreshDesktopDatabase();
}

void removeAssociations(bool keepIdentifiers) {
    AssociationEdit edit;
    const bool changed = removeWith(edit, keepIdentifiers);
    edit.commit();
    if (changed) refreshDesktopDatabase();
}

void setAssociations(bool on) {
    AssociationEdit edit;
    bool changed = removeWith(edit, on);
    if (on) changed = registerWith(edit) || changed;
    edit.commit();
    if (changed) refreshDesktopDatabase();
}

void refreshAssociations() {
    // Without the engine (a start without sound) no format is known: the
    // associations stay as they are instead of being taken back.
    bool known = false;
    for (const AssociationClass& c : Classes) known = known || !extensionsOf(c.category).empty();
    if (known) setAssociations(true);
}

namespace {

// The verbs are offered for folders through their type, and a desktop that
// has no default for folders in a mimeapps.list takes any entry that lists
// the type: the application folders open with stays pinned before one of
// ours can become it. False when there is none to pin: then the verb does
// not list the type, so that folders never start opening in the player.
bool keepFolderDefault() {
    std::vector<std::string> ours;
    for (const FolderVerb& verb : FolderVerbs) ours.emplace_back(verb.desktopId);
    const DefaultApplication current = defaultApplicationFor(FolderType, ours);
    if (current.pinned) return true;
    if (current.desktopId.empty()) return false;
    MimeAppsList list;
    if (!list.load()) return false;
    list.setValue(DefaultGroup, FolderType, current.desktopId + ";");
    return list.save();
}

}  // namespace

bool toggleFolderVerb(int row) {
    if (row != 0 && row != 1) return false;
    AppState& state = appState();
    bool& on = row == 0 ? state.isSIOpenFolder : state.isSIAddFolder;
    on = !on;
    const FolderVerb& verb = FolderVerbs[row];
    bool changed = true;
    if (on) {
        DesktopEntry entry;
        entry.name = verb.name;
        entry.command = {programPath()};
        if (verb.flag) entry.command.emplace_back(verb.flag);
        entry.command.emplace_back(u"%f");
        entry.icon = IconName;
        if (keepFolderDefault()) entry.mimeTypes = {FolderType};
        writeDesktopEntry(verb.desktopId, entry, changed);
    } else {
        removeDesktopEntry(verb.desktopId);
    }
    if (changed) refreshDesktopDatabase();
    return on;
}
