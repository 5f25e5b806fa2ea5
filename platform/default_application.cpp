/*
 * Finds the desktop entry that opens a MIME type by reading mimeapps.list files first and the type
 * caches after. Folder lists come from the XDG variables, with their standard fallbacks, after the
 * user's own folder. An entry counts only when a file of that name exists in one of the
 * applications folders and it is not in the ignored list. The first usable entry wins; an entry
 * found in a mimeapps.list is returned as pinned.
 */
#include "platform/default_application.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/mime_apps_list.h"
#include "platform/mime_database.h"

namespace {

// Uses the fallback when the variable is unset or empty. Each entry loses its trailing slashes,
// and relative entries are dropped. For example, "/a//:rel:/b" gives "/a" and "/b"; "/" stays "/".
std::vector<std::string> folderList(const char* variable, std::string_view fallback) {
    const char* value = std::getenv(variable);
    std::string_view list = value && *value ? std::string_view(value) : fallback;
    std::vector<std::string> folders;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        std::string folder(list.substr(0, colon));
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (!folder.empty() && folder.front() == '/') folders.push_back(std::move(folder));
        list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
    }
    return folders;
}

// The user's data folder comes first, so its entries are found before the system's.
std::vector<std::string> applicationFolders() {
    std::vector<std::string> folders;
    if (const std::string own = userDataFolder(); !own.empty()) folders.push_back(own + "/applications");
    for (const std::string& data : folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders.push_back(data + "/applications");
    return folders;
}

// "GNOME:Unity" gives "gnome-", "unity-", then "" for the plain list.
std::vector<std::string> listPrefixes() {
    std::vector<std::string> prefixes;
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    std::string_view list = desktops ? desktops : "";
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        std::string name(list.substr(0, colon));
        // Only ASCII capitals are lowered, so "GNOME" gives "gnome-".
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
        if (!name.empty()) prefixes.push_back(name + "-");
        list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
    }
    prefixes.emplace_back();
    return prefixes;
}

// A missing, unreadable or unparsable file gives no value, and so does a file without the key; the
// caller then moves on to the next file.
std::optional<std::string> listed(const std::string& path, std::string_view group, std::string_view type) {
    if (::access(path.c_str(), R_OK) != 0) return std::nullopt;
    MimeAppsList list;
    if (!list.loadFrom(path)) return std::nullopt;
    return list.value(group, type);
}

}  // namespace

DefaultApplication defaultApplicationFor(std::string_view type, const std::vector<std::string>& ignored) {
    const std::vector<std::string> applications = applicationFolders();
    // An id is usable when it is not ignored and a file of that name exists in any applications
    // folder; a listed but uninstalled entry is skipped.
    const auto usable = [&](const std::string& id) {
        if (std::find(ignored.begin(), ignored.end(), id) != ignored.end()) return false;
        return std::any_of(applications.begin(), applications.end(),
                           [&](const std::string& folder) { return ::access((folder + "/" + id).c_str(), F_OK) == 0; });
    };

    std::vector<std::string> listFolders;
    if (const std::string own = userConfigFolder(); !own.empty()) listFolders.push_back(own);
    for (std::string& folder : folderList("XDG_CONFIG_DIRS", "/etc/xdg")) listFolders.push_back(std::move(folder));
    listFolders.insert(listFolders.end(), applications.begin(), applications.end());
    const std::vector<std::string> prefixes = listPrefixes();
    // Config folders (the user's, then XDG_CONFIG_DIRS) come first, then the applications folders.
    // Within each folder, the desktop-specific lists come before the plain one.
    for (const std::string& folder : listFolders) {
        for (const std::string& prefix : prefixes) {
            const auto value = listed(folder + "/" + prefix + "mimeapps.list", "Default Applications", type);
            if (!value) continue;
            for (const std::string& id : splitDesktopIds(*value)) {
                if (usable(id)) return {id, true};
            }
        }
    }
    // Reached only when no mimeapps.list names a usable entry. In each folder and prefix,
    // defaults.list is read before mimeinfo.cache, and a hit here is not pinned.
    for (const std::string& folder : applications) {
        for (const std::string& prefix : prefixes) {
            for (const auto& [file, group] : {std::pair{"defaults.list", "Default Applications"},
                                              std::pair{"mimeinfo.cache", "MIME Cache"}}) {
                const auto value = listed(folder + "/" + prefix + file, group, type);
                if (!value) continue;
                for (const std::string& id : splitDesktopIds(*value)) {
                    if (usable(id)) return {id, false};
                }
            }
        }
    }
    // An empty desktop id means nothing opens the type.
    return {};
}
