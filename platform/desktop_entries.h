// Desktop entries of the player in the user's own applications folder
// ($XDG_DATA_HOME/applications, default ~/.local/share/applications): how
// file managers offer the player for file types and folders. Nothing is ever
// written to the system's folders. Any thread.
#pragma once

#include <string>
#include <vector>

struct DesktopEntry {
    std::string name;  // UTF-8
    std::vector<std::u16string>
        command;  // the program's full path and its arguments, field codes (%F) as they are
    std::string icon;
    std::vector<std::string> mimeTypes;
    bool noDisplay = true;  // offered for its types only, not in the menu
};

// The entry as file text: Exec with the program path quoted (only when it
// holds a reserved character) and escaped as desktop entries require. False when the command cannot be written (a path
// that is not UTF-8 or holds control characters).
bool formatDesktopEntry(const DesktopEntry& entry, std::string& text);

// Writes $XDG_DATA_HOME/applications/<fileName> (the folder made when
// missing) in one atomic replacement. changed tells whether the file's
// contents are new. False when it could not be written.
bool writeDesktopEntry(const std::string& fileName, const DesktopEntry& entry, bool& changed);
// Removes the entry; true when it is gone (also when it never was).
bool removeDesktopEntry(const std::string& fileName);
// The file's path.
std::string desktopEntryPath(const std::string& fileName);

// Runs update-desktop-database on the applications folder (started without a
// shell, not waited for); nothing happens or is reported when the program is
// not installed.
void refreshDesktopDatabase();
