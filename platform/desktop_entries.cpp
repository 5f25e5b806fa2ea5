#include "platform/desktop_entries.h"

#include <unistd.h>

#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/mime_database.h"
#include "platform/process_launch.h"

namespace {

std::string applicationsFolder() {
    const std::string data = userDataFolder();
    return data.empty() ? data : data + "/applications";
}

// Bytes that are not UTF-8 come back from pathToUtf16 as lone surrogates.
bool isValidUtf8(const std::string& bytes) {
    for (char16_t unit : pathToUtf16(bytes)) {
        if (unit >= 0xDC80 && unit <= 0xDCFF) return false;
    }
    return true;
}

// The characters desktop files reserve in an Exec line: an argument that
// holds one must be quoted. Quoting more than that is allowed but not read
// by every reader (xdg-mime takes a quoted program for a missing one).
bool needsQuotes(const std::string& argument) {
    return argument.empty() || argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
}

// One argument of Exec, quoted only when it must be: inside quotes '"', '`',
// '$' and '\' take a backslash. Then the value's own escape rule doubles
// every backslash. A literal '%' of the program path is written "%%"; the
// player's own arguments are plain words and field codes.
bool quotedArgument(const std::string& argument, bool programPath, std::string& out) {
    const bool quote = programPath && needsQuotes(argument);
    std::string inner;
    for (unsigned char c : argument) {
        if (c < 0x20 || c == 0x7F) return false;
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) inner.push_back('\\');
        inner.push_back(static_cast<char>(c));
    }
    std::string text = quote ? "\"" + inner + "\"" : inner;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '%' && programPath) {
            out += "%%";
        } else {
            out.push_back(c);
        }
    }
    return true;
}

}  // namespace

bool formatDesktopEntry(const DesktopEntry& entry, std::string& text) {
    if (entry.command.empty()) return false;
    std::string exec;
    for (std::size_t i = 0; i < entry.command.size(); ++i) {
        const std::string argument = utf16ToPath(entry.command[i]);
        if (!isValidUtf8(argument)) return false;
        if (i > 0) exec.push_back(' ');
        if (!quotedArgument(argument, i == 0, exec)) return false;
    }
    text = "[Desktop Entry]\nType=Application\nName=" + entry.name + "\nExec=" + exec + "\n";
    if (!entry.icon.empty()) text += "Icon=" + entry.icon + "\n";
    text += "Terminal=false\n";
    if (entry.noDisplay) text += "NoDisplay=true\n";
    if (!entry.mimeTypes.empty()) {
        text += "MimeType=";
        for (const std::string& type : entry.mimeTypes) text += type + ";";
        text += "\n";
    }
    return true;
}

std::string desktopEntryPath(const std::string& fileName) {
    const std::string folder = applicationsFolder();
    return folder.empty() ? folder : folder + "/" + fileName;
}

bool writeDesktopEntry(const std::string& fileName, const DesktopEntry& entry, bool& changed) {
    changed = false;
    std::string text;
    const std::string path = desktopEntryPath(fileName);
    if (path.empty() || !formatDesktopEntry(entry, text)) return false;
    std::string old;
    if (readRegularFile(path, old) && old == text) return true;
    if (!makeFolders(applicationsFolder()) || !replaceFileAtomically(path, text)) return false;
    changed = true;
    return true;
}

bool removeDesktopEntry(const std::string& fileName) {
    const std::string path = desktopEntryPath(fileName);
    if (path.empty()) return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void refreshDesktopDatabase() {
    const std::string folder = applicationsFolder();
    if (folder.empty() || ::access(folder.c_str(), F_OK) != 0) return;
    startProgram({u"update-desktop-database", pathToUtf16(folder)});
}
