/*
 * Edits mimeapps.list as a vector of raw lines, each keeping its own line ending, so joining them
 * back reproduces untouched text exactly. loadFrom splits the file's bytes and keeps a copy in
 * loaded_. value, setValue and removeKey find a group with findGroup and work only inside its line
 * range, setting changed_ when they alter a line. save joins the lines and writes only when
 * something changed and the result differs from the loaded bytes; it refuses when loading met a
 * file that exists but could not be read.
 */
#include "platform/mime_apps_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/mime_database.h"

namespace {

// Strips every trailing '\n' and '\r', so "a=b\r\n" becomes "a=b" and CRLF lines compare like LF
// lines.
std::string_view withoutEnding(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

// Only spaces and tabs are removed, at both ends; other whitespace stays.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isHeader(std::string_view line) {
    line = trimmed(withoutEnding(line));
    // "[]" also counts as a header, one with an empty group name.
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// The key of a "key=value" line, or empty.
std::string_view keyOf(std::string_view line) {
    line = withoutEnding(line);
    // Only the first '=' separates, so "a=b=c" has key "a"; a line without '=', such as a comment
    // or header, yields an empty key.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    return trimmed(line.substr(0, equals));
}

std::string_view endingOf(std::string_view line) {
    // The trailing run of '\r' and '\n', e.g. "\r\n" for "a=b\r\n", or empty for a last line
    // without a break; setValue reuses it so a rewritten line keeps its ending.
    std::size_t length = withoutEnding(line).size();
    return line.substr(length);
}

}  // namespace

bool MimeAppsList::load() {
    const std::string folder = userConfigFolder();
    // With no absolute XDG_CONFIG_HOME or HOME there is no file; readable_ false makes save
    // refuse.
    if (folder.empty()) {
        readable_ = false;
        return false;
    }
    return loadFrom(folder + "/mimeapps.list");
}

bool MimeAppsList::loadFrom(const std::string& path) {
    // Every field is reset first, so a failed load leaves an empty list rather than the previous
    // file's lines.
    path_ = path;
    lines_.clear();
    loaded_.clear();
    changed_ = false;
    std::string bytes;
    struct stat info {};
    if (!readRegularFile(path, bytes)) {
        // Missing is empty; anything else there is not ours to overwrite.
        readable_ = ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
        return readable_;
    }
    readable_ = true;
    loaded_ = bytes;
    std::size_t start = 0;
    // Each line keeps its '\n'; "a\nb" gives "a\n" and "b". An empty file gives no lines.
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
        lines_.push_back(bytes.substr(start, next - start));
        start = next;
    }
    return true;
}

bool MimeAppsList::findGroup(std::string_view group, std::size_t& first, std::size_t& end) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view header = trimmed(withoutEnding(lines_[i]));
        // The trimmed line must be exactly "[group]"; names compare case-sensitively, blanks
        // inside the brackets count, and only the first matching group is used.
        if (!isHeader(header) || header.substr(1, header.size() - 2) != group) continue;
        first = i + 1;
        end = first;
        while (end < lines_.size() && !isHeader(lines_[end])) ++end;
        return true;
    }
    return false;
}

std::optional<std::string> MimeAppsList::value(std::string_view group, std::string_view key) const {
    std::size_t first = 0;
    std::size_t end = 0;
    if (!findGroup(group, first, end)) return std::nullopt;
    for (std::size_t i = first; i < end; ++i) {
        if (keyOf(lines_[i]) != key) continue;
        const std::string_view line = withoutEnding(lines_[i]);
        // Everything after the first '=', trimmed: "x = a.desktop; " yields "a.desktop;".
        return std::string(trimmed(line.substr(line.find('=') + 1)));
    }
    return std::nullopt;
}

void MimeAppsList::setValue(std::string_view group, std::string_view key, std::string_view value) {
    const std::string text = std::string(key) + "=" + std::string(value);
    std::size_t first = 0;
    std::size_t end = 0;
    if (!findGroup(group, first, end)) {
        // Before a new group, the last line gets a break if it lacks one, then a blank separator
        // line unless the file already ends with a blank line.
        if (!lines_.empty() && !lines_.back().ends_with('\n')) lines_.back() += "\n";
        if (!lines_.empty() && !withoutEnding(lines_.back()).empty()) lines_.push_back("\n");
        lines_.push_back("[" + std::string(group) + "]\n");
        lines_.push_back(text + "\n");
        changed_ = true;
        return;
    }
    bool done = false;
    for (std::size_t i = first; i < end; ++i) {
        if (keyOf(lines_[i]) != key) continue;
        // Later lines of the same key are erased; i and end step back so the line that slides into
        // place is still checked and the range stays inside the group.
        if (done) {
            lines_.erase(lines_.begin() + static_cast<long>(i));
            --i;
            --end;
            changed_ = true;
            continue;
        }
        const std::string line = text + std::string(endingOf(lines_[i]));
        // The last line of a file without a final line break keeps none.
        if (line != lines_[i]) {
            lines_[i] = line;
            changed_ = true;
        }
        done = true;
    }
    if (done) return;
    // After the group's last line that is not blank.
    std::size_t at = end;
    while (at > first && trimmed(withoutEnding(lines_[at - 1])).empty()) --at;
    // For group lines "a=1\n" and "\n", at points at the blank line and the new key goes before
    // it. A line without a break there can only be the file's last, and it gets one so the new
    // line stands alone.
    if (at > 0 && !lines_[at - 1].ends_with('\n')) lines_[at - 1] += "\n";
    lines_.insert(lines_.begin() + static_cast<long>(at), text + "\n");
    changed_ = true;
}

void MimeAppsList::removeKey(std::string_view group, std::string_view key) {
    std::size_t first = 0;
    std::size_t end = 0;
    if (!findGroup(group, first, end)) return;
    // Walking backwards lets erase shift only lines already checked; "i-- > first" checks index
    // first last and never wraps below zero.
    for (std::size_t i = end; i-- > first;) {
        if (keyOf(lines_[i]) != key) continue;
        lines_.erase(lines_.begin() + static_cast<long>(i));
        changed_ = true;
    }
}

bool MimeAppsList::save() {
    // Nothing to write counts as success, even for an unreadable file.
    if (!changed_) return true;
    if (!readable_ || path_.empty()) return false;
    std::string bytes;
    for (const std::string& line : lines_) bytes += line;
    // Edits that cancel out (a type released and claimed again) write nothing.
    if (bytes == loaded_) {
        changed_ = false;
        return true;
    }
    const std::size_t slash = path_.rfind('/');
    // The result of makeFolders is not checked; success depends only on the replacement.
    if (slash != std::string::npos && slash > 0) makeFolders(path_.substr(0, slash));
    if (!replaceFileAtomically(path_, bytes)) return false;
    loaded_ = std::move(bytes);
    changed_ = false;
    return true;
}

// Each id is trimmed and empty pieces are dropped, so " a.desktop;;b.desktop; " gives two ids.
std::vector<std::string> splitDesktopIds(std::string_view value) {
    std::vector<std::string> ids;
    while (!value.empty()) {
        const std::size_t semicolon = value.find(';');
        const std::string_view id = trimmed(value.substr(0, semicolon));
        if (!id.empty()) ids.emplace_back(id);
        value.remove_prefix(semicolon == std::string_view::npos ? value.size() : semicolon + 1);
    }
    return ids;
}

std::string joinDesktopIds(const std::vector<std::string>& ids) {
    std::string value;
    // Every id gets a trailing ';'; an empty vector gives an empty string.
    for (const std::string& id : ids) value += id + ";";
    return value;
}
