#include "media/play_list_file.h"

#include <cerrno>
#include <charconv>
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
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    appendField(out, std::string_view(text, static_cast<std::size_t>(end - text)));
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

// Widens ASCII bytes unit by unit; false (out unspecified) at the first byte
// outside ASCII, which needs the full path conversion.
bool widenAscii(std::string_view bytes, std::u16string& out) {
    out.resize(bytes.size());
    char16_t* to = out.data();
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) return false;
        *to++ = static_cast<char16_t>(byte);
    }
    return true;
}

// Appends text as path bytes when it is all ASCII; false (out as it was)
// otherwise.
bool appendAscii(std::string& out, const char16_t* text) {
    std::size_t units = 0;
    while (text[units]) {
        if (text[units] >= 0x80) return false;
        ++units;
    }
    const std::size_t at = out.size();
    out.resize(at + units);
    char* to = out.data() + at;
    for (std::size_t i = 0; i < units; ++i) to[i] = static_cast<char>(text[i]);
    return true;
}

// The row's path as saved: folder + name + "." + extension, as rowPath builds
// it, in the file's path bytes.
void appendRowPath(std::string& out, const char16_t* folder, const char16_t* name, const char16_t* extension,
                   std::u16string& scratch) {
    folder = folder ? folder : u"";
    const std::size_t start = out.size();
    bool plain = appendAscii(out, folder);
    if (plain && *folder && out.back() != '/') out.push_back('/');
    if (plain && name) plain = appendAscii(out, name);
    if (plain && extension && *extension) {
        out.push_back('.');
        plain = appendAscii(out, extension);
    }
    if (plain) return;
    out.resize(start);
    scratch.assign(folder);
    if (!scratch.empty() && scratch.back() != u'/') scratch.push_back(u'/');
    if (name) scratch += name;
    if (extension && *extension) {
        scratch.push_back(u'.');
        scratch += extension;
    }
    out += utf16ToPath(scratch);
}

// A row's path split the way splitRowPath splits it, into one buffer as three
// terminated texts: the folder at 0, the name at `name`, the extension at
// `extension`.
void splitIntoPieces(std::u16string_view path, std::u16string& pieces, std::size_t& name,
                     std::size_t& extension) {
    const std::size_t slash = path.rfind(u'/');
    const std::size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind(u'.');
    if (dot != std::u16string_view::npos && (dot < nameStart || dot + 1 == path.size()))
        dot = std::u16string_view::npos;
    const std::size_t nameEnd = dot == std::u16string_view::npos ? path.size() : dot;
    pieces.assign(path.substr(0, nameStart));
    if (pieces.empty() || pieces.back() != u'/') pieces.push_back(u'/');
    pieces.push_back(0);
    name = pieces.size();
    pieces.append(path.substr(nameStart, nameEnd - nameStart));
    pieces.push_back(0);
    extension = pieces.size();
    if (dot != std::u16string_view::npos) pieces.append(path.substr(dot + 1));
    pieces.push_back(0);
}

void appendImageHeader(std::string& out, const ListGrid& grid, int nowPlaying) {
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
}

void appendImageRow(std::string& out, const ListGrid& grid, int r, std::u16string& scratch) {
    const char16_t* folder = grid.cellText(PlayListFolder, r);
    const char16_t* name = grid.cellText(PlayListName, r);
    const char16_t* extension = grid.cellText(PlayListExtension, r);
    appendRowPath(out, folder, name, extension, scratch);
    out.push_back('\0');
    appendNumber(out, grid.rows[r].cells[PlayListDuration].value);
    appendNumber(out, grid.rows[r].cells[PlayListOrder].value);
    out.append("\r\n");
}

// True when the file already holds exactly the list's image: saving it again
// would change nothing. The image is made and compared a piece at a time.
bool fileHoldsImage(const std::u16string& path, const ListGrid& grid, int nowPlaying) {
    constexpr std::size_t PieceBytes = 64 * 1024;
    int row = -1;
    std::u16string scratch;
    return regularFileHolds(utf16ToPath(path), [&](std::string& piece) {
        if (row < 0) {
            appendImageHeader(piece, grid, nowPlaying);
            row = 0;
        }
        while (row < grid.rowCount && piece.size() < PieceBytes) appendImageRow(piece, grid, row++, scratch);
        return row < grid.rowCount;
    });
}

}  // namespace

std::u16string playListFilePath() {
    return settingsDirectory() + u"PlayList.dcp";
}

std::string playListImage(const ListGrid& grid, int nowPlaying) {
    std::string out;
    out.reserve(64 + static_cast<std::size_t>(grid.rowCount) * 96);
    appendImageHeader(out, grid, nowPlaying);
    std::u16string scratch;
    for (int r = 0; r < grid.rowCount; ++r) appendImageRow(out, grid, r, scratch);
    return out;
}

bool savePlayList() {
    ListGrid* grid = mediaHost().playList();
    if (!grid) return false;
    const int nowPlaying = playOrderState().nowPlaying;
    // Every start saves the list it has just read: an unchanged file is
    // left as it is rather than written and synced again (unless it could
    // not be replaced, which is reported as before).
    const std::u16string path = playListFilePath();
    if (fileHoldsImage(path, *grid, nowPlaying) && canReplaceFile(utf16ToPath(path))) return true;
    if (writeWholeFile(path, playListImage(*grid, nowPlaying))) return true;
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
    std::u16string path, pieces;
    std::size_t nameAt = 0, extensionAt = 0;
    while (grid.rowCount < elements && at < bytes.size()) {
        std::string_view pathBytes, duration, order;
        std::size_t next = at;
        // A row cut short by the end of the data is dropped whole.
        if (!takeField(bytes, next, pathBytes, next) || !takeField(bytes, next, duration, next) ||
            !takeField(bytes, next, order, next)) {
            break;
        }
        if (!grid.addRow()) break;
        if (!widenAscii(pathBytes, path)) path = pathToUtf16(pathBytes);
        splitIntoPieces(path, pieces, nameAt, extensionAt);
        const char16_t* extension = pieces.c_str() + extensionAt;
        grid.setCellText(PlayListFolder, -1, pieces.c_str(), -1);
        grid.setCellText(PlayListName, -1, pieces.c_str() + nameAt, -1);
        grid.setCellText(PlayListExtension, -1, extension, -1);
        const std::int32_t length = fieldNumber(duration);
        grid.setCellValue(PlayListDuration, length);
        const std::uint64_t counted = length > 0 ? static_cast<std::uint64_t>(length) : 0;
        state.totalDuration += counted;
        const std::int32_t number = fieldNumber(order);
        grid.setCellValue(PlayListOrder, number);
        const FileCategory* type = rowFileType(extension);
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
