// Text on the X CLIPBOARD selection (UTF8_STRING, with STRING for old clients).
//
// Writing makes the process the selection's owner: the text stays available to
// other programs while the process runs and until another program copies.
// Text travels unchanged (line breaks included). GUI thread only.
#pragma once

#include <string>
#include <string_view>

// False without a display or when ownership could not be taken.
bool writeClipboardText(std::u16string_view text);
// The clipboard's text; false when it holds none (or its owner does not answer
// within a second).
bool readClipboardText(std::u16string& text);
