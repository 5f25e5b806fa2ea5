// The clipboard as the program uses it: one text at a time.
#pragma once

#include "core/text_buffer.h"

// Put text: the buffer's text becomes the clipboard's (an empty buffer puts
// an empty text). False when the clipboard cannot be taken.
bool putClipboardText(const TextBuffer& text);

// Get text: the clipboard's text is assigned to the buffer, up to its first
// terminator; when the clipboard holds no text a non-empty buffer is emptied.
void getClipboardText(TextBuffer& buffer);
