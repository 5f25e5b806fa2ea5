// The file types of the desktop's shared MIME database, as far as file name
// extensions decide them: the "*.ext" globs of the globs2 files in
// $XDG_DATA_HOME/mime (default ~/.local/share/mime) and in every folder of
// $XDG_DATA_DIRS (default /usr/local/share and /usr/share). Other globs and
// content sniffing play no part. Any thread; each object reads the files once.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

class MimeGlobs {
public:
    // Reads the globs2 files; folders and files that are missing add nothing.
    void load();
    // The same from the given data folders only (each holding mime/globs2), in
    // order of precedence.
    void loadFrom(const std::vector<std::string>& dataFolders);

    // The types an extension (without the dot) stands for: among the globs of
    // the highest weight, every audio type (several audio formats share one
    // container extension), or else the first type listed. Empty when no glob
    // names the extension.
    std::vector<std::string> typesOfExtension(std::u16string_view extension) const;

private:
    struct Glob {
        int weight = 50;
        std::string type;
        std::string extension;  // as written, for case-sensitive globs
        bool caseSensitive = false;
    };
    void read(const std::string& path);
    std::multimap<std::string, Glob> byLowerExtension_;  // in order of reading
};

// The user's own data and configuration folders ($XDG_DATA_HOME, default
// ~/.local/share; $XDG_CONFIG_HOME, default ~/.config), without a trailing
// '/'. Empty when neither the variable nor HOME gives an absolute path.
std::string userDataFolder();
std::string userConfigFolder();
// Creates the folder and its missing parents (new ones private to the user).
bool makeFolders(const std::string& path);
