/*
 * Turns the text of a station list file into its addresses. The text is split into trimmed lines,
 * and the first non-blank line decides how they are read: "[playlist]" (case ignored) sends every
 * line to the PLS reader, while anything else keeps each non-blank line that does not start with
 * '#'. The PLS reader gathers FileN values in a map keyed by N, so they come out in numeric order
 * whatever order the file lists them in.
 */
#include "audio/list_file_entries.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "core/text_case.h"

namespace {

std::u16string_view trimmed(std::u16string_view text) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Splitting at '\n' alone is enough because trimmed also drops a trailing '\r'. A text that ends
// with '\n' gives no empty last line, since the loop stops once nothing is left.
std::vector<std::u16string_view> linesOf(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find(u'\n');
        lines.push_back(trimmed(text.substr(0, end)));
        text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && compareIgnoringCase(std::u16string(a).c_str(), std::u16string(b).c_str()) == 0;
}

// The number after `prefix` in a text such as "File12"; -1 when it is not one.
std::int64_t numberAfter(std::u16string_view key, std::u16string_view prefix) {
    // Only one to nine digits after the prefix are accepted, which keeps the number far inside the
    // int64 range. With prefix "File", "File12" gives 12, while "File" and "FileX" give -1. With
    // an empty prefix, as for NumberOfEntries' value, the whole text must be digits.
    if (key.size() <= prefix.size() || key.size() > prefix.size() + 9 ||
        !sameIgnoringCase(key.substr(0, prefix.size()), prefix))
        return -1;
    std::int64_t number = 0;
    for (char16_t c : key.substr(prefix.size())) {
        if (c < u'0' || c > u'9') return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

std::vector<std::u16string> plsEntries(const std::vector<std::u16string_view>& lines) {
    // Keyed by number, so a file listing "File2" before "File1" still yields File1's entry first.
    // try_emplace keeps the first value of a repeated key.
    std::map<std::int64_t, std::u16string> files;
    std::int64_t declared = -1;
    bool inList = false;
    for (const std::u16string_view line : lines) {
        if (line.starts_with(u'[')) {
            // Any other bracketed section ends the playlist section, and its keys are ignored
            // until the next "[playlist]".
            inList = sameIgnoringCase(line, u"[playlist]");
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (!inList || equals == std::u16string_view::npos) continue;
        const std::u16string_view key = trimmed(line.substr(0, equals));
        const std::u16string_view value = trimmed(line.substr(equals + 1));
        if (sameIgnoringCase(key, u"NumberOfEntries")) {
            declared = numberAfter(value, u"");
        } else if (const std::int64_t number = numberAfter(key, u"File"); number > 0 && !value.empty()) {
            files.try_emplace(number, value);
        }
    }
    std::vector<std::u16string> entries;
    for (auto& [number, file] : files) {
        // With NumberOfEntries=2 and keys File1 and File3, only File1 is kept. A missing or
        // unreadable count stays -1, and then every file is kept.
        if (declared >= 0 && number > declared) break;
        entries.push_back(std::move(file));
    }
    return entries;
}

}  // namespace

std::vector<std::u16string> listFileEntries(std::u16string_view text) {
    // Drops a byte order mark left at the start of the decoded text.
    if (text.starts_with(u'\xFEFF')) text.remove_prefix(1);
    const std::vector<std::u16string_view> lines = linesOf(text);
    const auto first = std::find_if(lines.begin(), lines.end(), [](std::u16string_view l) { return !l.empty(); });
    if (first != lines.end() && sameIgnoringCase(*first, u"[playlist]")) return plsEntries(lines);
    std::vector<std::u16string> entries;
    for (const std::u16string_view line : lines) {
        if (!line.empty() && line.front() != u'#') entries.emplace_back(line);
    }
    return entries;
}
