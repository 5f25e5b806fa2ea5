#include "media/play_list_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/file_categories.h"
#include "core/text_utils.h"
#include "gui/list_grid.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/program_directory.h"

namespace {

constexpr std::string_view Mark = "\xEF\xBB\xBF";
constexpr std::string_view HeaderText = "[Quelmor 1.0 PlayList]";
constexpr std::string_view ElementsKey = "#Elements:";
constexpr std::string_view NowPlayingKey = "#NowPlaying:";

void appendField(std::string& out, std::string_view text) {
    out.append(text);
    out.push_back('\0');
}

void appendNumber(std::string& out, std::int32_t value) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%i", static_cast<int>(value));
    appendField(out, std::string_view(text, static_cast<std::size_t>(length)));
}

// The one call through which the file is replaced; the old file or the new
// one is on disk at every moment. errno tells why it failed.
bool writeWholeFile(const std::u16string& path, std::string_view bytes) {
    errno = 0;
    return replaceFileAtomically(utf16ToPath(path), bytes);
}

void showWriteError(int code) {
    char text[512];
    std::snprintf(text, sizeof text, "Error code \"%d\":\n%s", code, std::strerror(code));
    MessageBoxA(0, text, "Error occurred", MB_SYSTEMMODAL | MB_ICONERROR);
}

// A field starting at `at`: its text up to the zero byte, and the position
// after that byte. False when the data ends before the zero byte.
bool takeField(std::string_view bytes, std::size_t at, std::string_view& field, std::size_t& next) {
    if (at >= bytes.size()) return false;
    const std::size_t zero = bytes.find('\0', at);
    if (zero == std::string_view::npos) return false;
    field = bytes.substr(at, zero - at);
    next = zero + 1;
    return true;
}

// Parse decimal over a field that is not terminated in the file image.
std::int32_t fieldNumber(std::string_view field) {
    char text[24];
    const std::size_t length = std::min(field.size(), sizeof text - 1);
    std::memcpy(text, field.data(), length);
    text[length] = 0;
    return parseDecimal(text);
}

// The number after `key` in the line that starts at `at` (the key's own text
// is not checked, as the older readers never did).
bool takeHeaderNumber(std::string_view bytes, std::size_t at, std::string_view key, std::int32_t& value,
                      std::size_t& next) {
    std::string_view field;
    if (!takeField(bytes, at, field, next)) return false;
    value = fieldNumber(field.substr(std::min(key.size(), field.size())));
    return true;
}


}  // namespace

std::u16string playListFilePath() {
    return settingsDirectory() + u"PlayList.dcp";
}

std::string playListImage(const ListGrid& grid, int nowPlaying) {
    std::string out;
    out.reserve(64 + static_cast<std::size_t>(grid.rowCount) * 96);
    out.append(Mark);
    appendField(out, HeaderText);
    out.append("\r\n");
    char line[48];
    std::snprintf(line, sizeof line, "#Elements: %i", grid.rowCount);
    appendField(out, line);
    out.append("\r\n");
    std::snprintf(line, sizeof line, "#NowPlaying: %i", nowPlaying);
    appendField(out, line);
    out.append("\r\n");
    std::u16string path;
    for (int r = 0; r < grid.rowCount; ++r) {
        const char16_t* folder = grid.cellText(PlayListFolder, r);
        const char16_t* name = grid.cellText(PlayListName, r);
        const char16_t* extension = grid.cellText(PlayListExtension, r);
        path.assign(folder ? folder : u"");
        if (!path.empty() && path.back() != u'/') path.push_back(u'/');
        if (name) path += name;
        if (extension && *extension) {
            path.push_back(u'.');
            path += extension;
        }
        appendField(out, utf16ToPath(path));
        appendNumber(out, grid.rows[r].cells[PlayListDuration].value);
        appendNumber(out, grid.rows[r].cells[PlayListOrder].value);
        out.append("\r\n");
    }
    return out;
}

bool savePlayList() {
    ListGrid* grid = mediaHost().playList();
    if (!grid) return false;
    const std::string image = playListImage(*grid, playOrderState().nowPlaying);
    if (writeWholeFile(playListFilePath(), image)) return true;
    showWriteError(errno != 0 ? errno : EIO);
    return false;
}

bool readPlayListImage(std::string_view bytes, ListGrid& grid, PlayOrderState& state) {
    grid.clearRows(true);
    playOrderChanged();
    state.nowPlaying = 0;
    state.playedCount = 0;
    state.totalDuration = 0;
    state.playedDuration = 0;
    const std::size_t headerLength = Mark.size() + HeaderText.size();
    if (bytes.size() < headerLength || bytes.substr(0, Mark.size()) != Mark ||
        bytes.substr(Mark.size(), HeaderText.size()) != HeaderText) {
        return false;
    }

    std::int32_t elements = 0;
    std::int32_t savedNowPlaying = 0;
    std::size_t at = headerLength + 1 + 2;
    if (!takeHeaderNumber(bytes, at, ElementsKey, elements, at) ||
        !takeHeaderNumber(bytes, at + 2, NowPlayingKey, savedNowPlaying, at)) {
        return true;  // a header without rows: an empty list
    }
    at += 2;

    rowFileType(nullptr);  // builds the category table when it is not there yet
    const FileCategory* played = fileCategories().at(CategoryPlayList15);
    std::u16string folder, name, extension;
    while (grid.rowCount < elements && at < bytes.size()) {
        std::string_view path, duration, order;
        std::size_t next = at;
        // A row cut short by the end of the data is dropped whole.
        if (!takeField(bytes, next, path, next) || !takeField(bytes, next, duration, next) ||
            !takeField(bytes, next, order, next)) {
            break;
        }
        if (!grid.addRow()) break;
        splitRowPath(pathToUtf16(path), folder, name, extension);
        grid.setCellText(PlayListFolder, -1, folder.c_str(), -1);
        grid.setCellText(PlayListName, -1, name.c_str(), -1);
        grid.setCellText(PlayListExtension, -1, extension.c_str(), -1);
        const std::int32_t length = fieldNumber(duration);
        grid.setCellValue(PlayListDuration, length);
        const std::uint64_t counted = length > 0 ? static_cast<std::uint64_t>(length) : 0;
        state.totalDuration += counted;
        const std::int32_t number = fieldNumber(order);
        grid.setCellValue(PlayListOrder, number);
        const FileCategory* type = rowFileType(extension.c_str());
        const std::int32_t icon = type ? type->icon : 0;
        if (number == -1) {
            grid.setCellValue(PlayListIcon, icon);
            grid.setRowColour(-1, type ? type->colour : grid.rowTextDefault);
        } else {
            state.playedDuration += counted;
            ++state.playedCount;
            grid.setCellValue(PlayListIcon, -icon);
            grid.setRowColour(-1, played ? played->colour : grid.rowTextDefault);
        }
        at = next + 2;
    }
    if (savedNowPlaying >= 0 && savedNowPlaying < grid.rowCount &&
        grid.rows[savedNowPlaying].cells[PlayListOrder].value != -1) {
        state.nowPlaying = savedNowPlaying;
    }
    return true;
}

bool loadPlayList(PlayOrderState& state) {
    ListGrid* grid = mediaHost().playList();
    if (!grid) return false;
    // Read in one piece; a FIFO or device under the file's name counts as missing.
    std::string bytes;
    if (!readRegularFile(utf16ToPath(playListFilePath()), bytes)) return false;
    const bool read = readPlayListImage(bytes, *grid, state);
    mediaHost().repaintPlayList();
    totalsChanged();
    return read;
}
