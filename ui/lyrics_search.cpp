/*
 * Turns the track information list into "artist - title lyrics". The query is percent-encoded into
 * a search address and handed to the current opener. The default opener is ShellExecuteW through
 * openInBrowser, and setAddressOpener replaces it.
 */
#include "ui/lyrics_search.h"

#include "core/app_state.h"
#include "gui/list_grid.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/shell_operations.h"
#include "platform/window_messages.h"

namespace {

void openInBrowser(const std::string& address) {
    // What the browser does is not ours to know. The opener itself is a
    // separate package on Linux, and without it the double click would do
    // nothing at all, so its absence is told.
    constexpr int LowestStarted = 33;
    if (ShellExecuteW(0, u"open", utf8ToUtf16(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL) >= LowestStarted)
        return;
    MessageBoxW(0, u"The lyrics search opens the web browser with xdg-open, which is not installed (package xdg-utils).",
                u"Lyrics search", MB_OK | MB_ICONWARNING);
}

AddressOpener opener = openInBrowser;

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

// Traces: "Song.3" becomes "Song"; in "Mr. Blue Sky" the ending " Blue Sky" holds a blank, so the
// title is kept. "Song." has an empty ending and stays whole, and a fresh title is never cut.
std::u16string lyricsQuery(std::u16string_view artist, std::u16string_view title, bool titleFresh) {
    if (!titleFresh) {
        const std::size_t dot = title.rfind(u'.');
        if (dot != std::u16string_view::npos) {
            const std::u16string_view ending = title.substr(dot + 1);
            bool trackLike = !ending.empty();
            for (char16_t c : ending) trackLike = trackLike && !isBlank(c);
            if (trackLike) title = title.substr(0, dot);
        }
    }
    std::u16string query(artist);
    query += u" - ";
    query += title;
    query += u" lyrics";
    return query;
}

// Only the blank is kept readable; letters are escaped too, so "a b" becomes "%61+%62". byte >> 4
// and byte & 0xF are both within the 16-entry table.
std::string encodeLyricsQuery(std::u16string_view query) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char byte : utf16ToUtf8(query)) {
        if (byte == ' ') {
            encoded.push_back('+');
            continue;
        }
        encoded.push_back('%');
        encoded.push_back(Hex[byte >> 4]);
        encoded.push_back(Hex[byte & 0xF]);
    }
    return encoded;
}

std::string lyricsSearchAddress(std::u16string_view host, std::u16string_view query) {
    std::string base = utf16ToUtf8(host.empty() ? std::u16string_view(DefaultLyricsSearchHost) : host);
    while (!base.empty() && (base.back() == '/' || base.back() == ' ')) base.pop_back();
    while (!base.empty() && base.front() == ' ') base.erase(0, 1);
    if (base.empty()) base = utf16ToUtf8(DefaultLyricsSearchHost);
    if (base.find("://") == std::string::npos) base = "https://" + base;
    return base + "/search?&q=" + encodeLyricsQuery(query) + "&ie=utf-8&oe=utf-8&btnI=I%27m+Feeling+Lucky";
}

// A null replacement puts openInBrowser back, so opener is never null.
AddressOpener setAddressOpener(AddressOpener replacement) {
    AddressOpener previous = opener;
    opener = replacement ? replacement : openInBrowser;
    return previous;
}

// Lists with fewer than two rows or no column are ignored. Null cell texts become empty strings.
// The title counts as fresh only when cell (0, 0) is in CellGroupFirst.
void searchLyrics(const ListGrid& trackInfo) {
    if (trackInfo.rowCount < 2 || trackInfo.columnCount < 1) return;
    const char16_t* title = trackInfo.cellText(0, 0);
    const char16_t* artist = trackInfo.cellText(0, 1);
    const ListCell* titleCell = trackInfo.cell(0, 0);
    const bool fresh = titleCell && titleCell->group == CellGroupFirst;
    const std::u16string query = lyricsQuery(artist ? artist : u"", title ? title : u"", fresh);
    opener(lyricsSearchAddress(appState().LyricsSearchHost.view(), query));
}
