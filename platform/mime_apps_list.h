// The user's choice of applications per file type: $XDG_CONFIG_HOME/
// mimeapps.list (default ~/.config/mimeapps.list), a desktop-entry style file
// with the groups [Default Applications] and [Added Associations], each line
// "type=app.desktop;other.desktop;".
//
// The file belongs to the whole desktop, so it is edited in place: only the
// lines this program sets or removes change; every other line, group,
// comment and even damaged or unreadable text stays byte for byte, line
// endings included. A file that exists but cannot be read is never written.
// save() is one atomic replacement. Not thread safe; one object per edit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MimeAppsList {
public:
    // Reads the user's file. False when it exists but cannot be read; then
    // save() refuses. A missing file is an empty list.
    bool load();
    bool loadFrom(const std::string& path);

    // The value of `key` in `group` (the first such line), without the
    // blanks around "=".
    std::optional<std::string> value(std::string_view group, std::string_view key) const;
    // Sets the key's first line in the group (the others of the same key
    // go), or adds it at the end of the group; a missing group is added at
    // the end of the file.
    void setValue(std::string_view group, std::string_view key, std::string_view value);
    // Removes every line of the key in the group.
    void removeKey(std::string_view group, std::string_view key);

    bool changed() const { return changed_; }
    // Writes the file when its bytes changed. True when the file holds the
    // list (also when nothing needed writing).
    bool save();

    const std::string& path() const { return path_; }

private:
    // The lines of a group: [first, end) after its header; npos when absent.
    bool findGroup(std::string_view group, std::size_t& first, std::size_t& end) const;
    std::string path_;
    std::vector<std::string> lines_;  // each with its own line ending, the last perhaps without
    std::string loaded_;              // the file as read (or last written)
    bool readable_ = false;
    bool changed_ = false;
};

// The desktop entry names of a list value ("a.desktop;b.desktop;"), in order.
std::vector<std::string> splitDesktopIds(std::string_view value);
std::string joinDesktopIds(const std::vector<std::string>& ids);
