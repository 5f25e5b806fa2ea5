/*
 * Finds the user's home and music folders from the environment and the user directories file.
 * homeBytes accepts $HOME only when it is absolute, and configurationBytes prefers an absolute
 * $XDG_CONFIG_HOME, else $HOME/.config. userMusicFolder reads that folder's user-dirs.dirs whole,
 * hands each line to folderOfLine, keeps the last value found and converts it with pathToUtf16.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/code_page.h"

namespace {

std::string homeBytes() {
    const char* home = std::getenv("HOME");
    // An unset or relative HOME gives empty, which every caller here treats as having no home.
    return home && home[0] == '/' ? std::string(home) : std::string();
}

std::string configurationBytes() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return config;
    const std::string home = homeBytes();
    return home.empty() ? std::string() : home + "/.config";
}

// The value of a line `KEY="value"`: shell quoting with backslash escapes,
// a leading $HOME expanded; empty when it is neither absolute nor under
// $HOME.
std::string folderOfLine(std::string_view line, std::string_view key) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, key.size()) != key) return {};
    line.remove_prefix(key.size());
    if (line.substr(0, 2) != "=\"") return {};
    line.remove_prefix(2);
    std::string value;
    // A backslash takes the next byte literally. The value ends at the first unescaped quote, or
    // at the end of the line when there is no closing quote.
    for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value.push_back(line[i]);
    }
    // "$HOME" counts only when it is followed by the end or by '/': "$HOME/Music" with
    // HOME=/home/u becomes "/home/u/Music". "$HOMEX" stays as it is and is then refused because it
    // is not absolute.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
        const std::string home = homeBytes();
        if (home.empty()) return {};
        value = home + value.substr(5);
    }
    return value.empty() || value.front() != '/' ? std::string() : value;
}

}  // namespace

std::u16string homeFolder() {
    return pathToUtf16(homeBytes());
}

std::u16string userMusicFolder() {
    const std::string config = configurationBytes();
    std::string contents;
    if (config.empty() || !readRegularFile(config + "/user-dirs.dirs", contents)) return {};
    std::string found;
    std::size_t at = 0;
    while (at < contents.size()) {
        std::size_t end = contents.find('\n', at);
        if (end == std::string::npos) end = contents.size();
        const std::string value = folderOfLine(std::string_view(contents).substr(at, end - at), "XDG_MUSIC_DIR");
        if (!value.empty()) found = value;  // the last line wins, as in the shell
        at = end + 1;
    }
    // Trailing slashes are cut from both values so that "/home/u/" matches "/home/u"; size > 1
    // keeps "/" itself.
    std::string home = homeBytes();
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (found.empty() || found == home) return {};
    return pathToUtf16(found);
}
