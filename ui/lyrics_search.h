// The lyrics search a double click on the track information list starts:
// "artist - title lyrics" sent to the web search in the default browser.
// GUI thread.
#pragma once

#include <string>
#include <string_view>

class ListGrid;

constexpr const char16_t* DefaultLyricsSearchHost = u"www.google.com";

// "artist - title lyrics". The title row ends in "." and the track number
// when the track has one; unless the title cell is still a fresh one
// (group 1), the text from the title's last "." on is dropped when it looks
// like that ending (no blank after the dot), so "Mr. Blue Sky" stays whole.
std::u16string lyricsQuery(std::u16string_view artist, std::u16string_view title, bool titleFresh);

// The query as UTF-8, each blank as "+", every other byte as "%XX".
std::string encodeLyricsQuery(std::u16string_view query);

// The search address on host ("www.google.com" when empty; an address with
// its own scheme is used as given, https otherwise).
std::string lyricsSearchAddress(std::u16string_view host, std::u16string_view query);

// Opens the address (xdg-open, no shell); tests put a recorder in its place.
using AddressOpener = void (*)(const std::string& address);
AddressOpener setAddressOpener(AddressOpener opener);

// The search for the artist and title rows of the list, on the host of the
// LyricsSearchHost setting.
void searchLyrics(const ListGrid& trackInfo);
