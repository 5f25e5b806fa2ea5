/*
 * Finds the user's XDG folders and builds an extension-to-type index from the shared MIME
 * database's globs2 files. load gathers the data folders, the user's own first, then those of
 * XDG_DATA_DIRS or its default, and loadFrom reads each one's mime/globs2, keeping only plain
 * "*.ext" globs in a multimap keyed by the lower-cased extension. typesOfExtension looks an
 * extension up there, checks case-sensitive globs against the exact spelling and keeps the highest
 * weight. makeFolders creates a folder chain for callers that write user files.
 */
#include "platform/mime_database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/atomic_file.h"
#include "platform/code_page.h"

namespace {

// ASCII letters only; other bytes pass unchanged, so "MP3" matches "mp3" but non-ASCII case
// differences do not.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// $NAME when it is an absolute path, else HOME followed by `fallback`.
std::string xdgFolder(const char* name, const char* fallback) {
    const char* set = std::getenv(name);
    // An empty or relative value falls through to HOME.
    if (set && set[0] == '/') return set;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return std::string(home) + fallback;
}

}  // namespace

std::string userDataFolder() {
    return xdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string userConfigFolder() {
    return xdgFolder("XDG_CONFIG_HOME", "/.config");
}

bool makeFolders(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    // Each prefix ending before a '/' is created in turn: for "/a/b", mkdir runs on "/a" and then,
    // once find returns npos, on the whole path. EEXIST is accepted at each level even when a file
    // holds that name, so the final stat confirms a directory.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void MimeGlobs::load() {
    std::vector<std::string> folders;
    if (std::string own = userDataFolder(); !own.empty()) folders.push_back(own);
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS uses the default; relative entries are skipped.
    std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view folder = list.substr(0, colon);
        if (folder.starts_with('/')) folders.emplace_back(folder);
        list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
    }
    loadFrom(folders);
}

void MimeGlobs::loadFrom(const std::vector<std::string>& dataFolders) {
    // Clearing first makes a second load replace the index instead of adding duplicates.
    byLowerExtension_.clear();
    // A multimap keeps equal keys in insertion order, so within an extension the globs of earlier
    // folders come first.
    for (const std::string& folder : dataFolders) read(folder + "/mime/globs2");
}

void MimeGlobs::read(const std::string& path) {
    std::string bytes;
    if (!readRegularFile(path, bytes)) return;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Blank lines and '#' comments are skipped; a line with fewer than two colons has no glob
        // and is skipped as well.
        if (line.empty() || line.front() == '#') continue;
        // weight:type:glob[:flags[:...]]
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::size_t third = line.find(':', second + 1);
        const std::string_view glob =
            line.substr(second + 1, third == std::string_view::npos ? third : third - second - 1);
        const std::string_view flags =
            third == std::string_view::npos ? std::string_view() : line.substr(third + 1);
        // Only a literal extension after "*." qualifies: "*.tar.gz" is kept as "tar.gz", while
        // "*.[ch]", "*." or "README" are skipped.
        if (!glob.starts_with("*.") || glob.size() < 3 ||
            glob.find_first_of("*?[]", 2) != std::string_view::npos) {
            continue;
        }
        Glob entry;
        // A weight that is not a number reads as 0.
        entry.weight = std::atoi(std::string(line.substr(0, first)).c_str());
        entry.type = std::string(line.substr(first + 1, second - first - 1));
        entry.extension = std::string(glob.substr(2));
        // Flags are searched as plain text, so any flag containing "cs" marks the glob
        // case-sensitive.
        entry.caseSensitive = flags.find("cs") != std::string_view::npos;
        if (entry.type.empty()) continue;
        byLowerExtension_.emplace(lowered(entry.extension), std::move(entry));
    }
}

std::vector<std::string> MimeGlobs::typesOfExtension(std::u16string_view extension) const {
    const std::string name = utf16ToPath(extension);
    std::vector<const Glob*> matches;
    auto [begin, end] = byLowerExtension_.equal_range(lowered(name));
    // Starting at -1, the first non-negative weight wins; weights 50 for audio/a and 60 for
    // video/b keep only video/b.
    int best = -1;
    for (auto it = begin; it != end; ++it) {
        const Glob& glob = it->second;
        // A case-sensitive glob counts only for the exact spelling, so "*.C" with "cs" does not
        // match "c".
        if (glob.caseSensitive && glob.extension != name) continue;
        if (glob.weight > best) {
            best = glob.weight;
            matches.clear();
        }
        if (glob.weight == best) matches.push_back(&glob);
    }
    std::vector<std::string> types;
    // Audio types tied at the top weight are all returned, once each; otherwise only the first
    // tied glob in reading order.
    for (const Glob* glob : matches) {
        if (glob->type.starts_with("audio/") &&
            std::find(types.begin(), types.end(), glob->type) == types.end())
            types.push_back(glob->type);
    }
    if (types.empty() && !matches.empty()) types.push_back(matches.front()->type);
    return types;
}
