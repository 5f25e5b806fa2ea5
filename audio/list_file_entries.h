// The addresses a station list file names, in order: an M3U list (every
// line that is neither blank nor a '#' comment) or a PLS list (the FileN=
// keys of its [playlist] section, by number, up to NumberOfEntries when it
// is given; TitleN=, LengthN= and Version= are not needed to play).
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::u16string> listFileEntries(std::u16string_view text);
