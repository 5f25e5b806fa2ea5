#include "core/clipboard.h"

#include <string>

#include "platform/clipboard.h"

bool putClipboardText(const TextBuffer& text) {
    return writeClipboardText(text.view());
}

void getClipboardText(TextBuffer& buffer) {
    std::u16string text;
    if (readClipboardText(text)) {
        // A wide text ends at its terminator, whatever follows it.
        buffer.assign(text.c_str());
    } else if (!buffer.empty()) {
        buffer.assign(u"");
    }
}
