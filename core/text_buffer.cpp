/*
 * Implements TextBuffer on a heap block of UTF-16 units plus a separate 8-bit block. Every write
 * first calls reserve(), which grows the block to exactly the requested unit count through
 * heapResize and leaves the old text untouched when that fails. Sources pointing into the buffer
 * itself are copied out before any growth, since the block pointer can change when it grows. The
 * 8-bit copy in narrow is rebuilt on each toNarrow() call, and release() frees both blocks.
 */
#include "core/text_buffer.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/heap.h"
#include "core/text_case.h"
#include "core/text_utils.h"
#include "platform/code_page.h"

namespace {

constexpr char16_t PathSeparator = u'/';

// The units split() strips from both ends of each piece when trimming.
bool isTrimmed(char16_t unit) {
    return unit == u' ' || unit == u'\r';
}

}  // namespace

// The source is left zeroed, a valid empty buffer whose destructor frees nothing.
TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : text(std::exchange(other.text, nullptr)),
      narrow(std::exchange(other.narrow, nullptr)),
      capacity(std::exchange(other.capacity, 0)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
        // The old blocks are freed before taking the source's, so they are not leaked.
        release();
        text = std::exchange(other.text, nullptr);
        narrow = std::exchange(other.narrow, nullptr);
        capacity = std::exchange(other.capacity, 0);
    }
    return *this;
}

bool TextBuffer::reserve(std::int32_t n) {
    if (n <= 0 || capacity >= n) return true;
    void* block = text;
    // With no block yet there are no old bytes to keep.
    std::size_t oldBytes = text ? static_cast<std::size_t>(capacity) * 2 : 0;
    if (!heapResize(block, oldBytes, static_cast<std::size_t>(n) * 2)) return false;
    text = static_cast<char16_t*>(block);
    // A first allocation is terminated at once so the new buffer reads as "".
    if (capacity == 0) text[0] = 0;
    capacity = n;
    return true;
}

std::int32_t TextBuffer::length() const {
    if (!text) return 0;
    auto n = static_cast<std::int32_t>(textLength(text));
    // The problem is reported but the measured length is still returned.
    if (n >= capacity) reportInformation("len > allocated");
    return n;
}

char16_t TextBuffer::charAt(std::int32_t index) const {
    if (index < 0 || index >= length()) return 0;
    return text[index];
}

bool TextBuffer::overlaps(std::u16string_view source) const {
    // Tests against the whole allocated capacity, not just the current text, because growth can
    // move any part of it.
    return text && source.data() < text + capacity && source.data() + source.size() > text;
}

void TextBuffer::assign(std::u16string_view source) {
    // A source inside this buffer must be copied out before the buffer grows.
    if (overlaps(source)) {
        assign(std::u16string_view(std::u16string(source)));
        return;
    }
    auto n = static_cast<std::int32_t>(source.size());
    // One more unit for the terminator: "abc" reserves 4 units.
    if (!reserve(n + 1)) return;
    // An empty view may carry no data pointer at all; memcpy must not see it.
    if (n > 0) std::memcpy(text, source.data(), source.size() * sizeof(char16_t));
    text[n] = 0;
}

void TextBuffer::assign(const char16_t* source) {
    if (!source) return;
    assign(std::u16string_view(source));
}

void TextBuffer::assignPrefix(const char16_t* source, std::int32_t count) {
    if (!source) return;
    std::size_t available = textLength(source);
    if (count < 0) count = static_cast<std::int32_t>(available);
    std::size_t take = std::min<std::size_t>(available, static_cast<std::size_t>(count));
    // The units are copied out first because source may lie inside this buffer, which reserve()
    // can move.
    std::u16string copy(source, take);
    if (!reserve(count + 2)) return;
    std::memcpy(text, copy.data(), take * sizeof(char16_t));
    text[take] = 0;
}

void TextBuffer::append(std::u16string_view source) {
    if (source.empty()) return;
    if (overlaps(source)) {
        append(std::u16string_view(std::u16string(source)));
        return;
    }
    std::int32_t old = length();
    if (!reserve(old + static_cast<std::int32_t>(source.size()) + 1)) return;
    std::memcpy(text + old, source.data(), source.size() * sizeof(char16_t));
    text[old + source.size()] = 0;
}

void TextBuffer::append(const char16_t* source) {
    if (!source) return;
    append(std::u16string_view(source));
}

void TextBuffer::appendChar(char16_t unit) {
    std::int32_t old = length();
    if (!reserve(old + 2)) return;
    text[old] = unit;
    text[old + 1] = 0;
}

void TextBuffer::assignNarrow(const char* source, std::int32_t byteCount, UINT codePage) {
    if (!source) return;
    std::size_t bytes = byteCount < 0 ? std::strlen(source) : static_cast<std::size_t>(byteCount);
    std::u16string wide;
    // A failed conversion yields empty text rather than leaving the old text.
    if (!decodeCodePage(codePage, std::string_view(source, bytes), wide)) wide.clear();
    // Every code page yields at most one unit per byte, so bytes + 1 holds it.
    if (!reserve(static_cast<std::int32_t>(bytes) + 1)) return;
    std::size_t units = std::min(wide.size(), bytes);
    std::memcpy(text, wide.data(), units * sizeof(char16_t));
    text[units] = 0;
}

void TextBuffer::assignAnsi(const char* source, std::int32_t byteCount) {
    assignNarrow(source, byteCount, CP_ACP);
}

void TextBuffer::appendAnsi(const char* source, std::int32_t byteCount) {
    if (!source) return;
    std::size_t bytes = byteCount < 0 ? std::strlen(source) : static_cast<std::size_t>(byteCount);
    // Zero bytes append nothing and report nothing.
    if (bytes == 0) return;
    std::u16string wide;
    if (!decodeCodePage(CP_ACP, std::string_view(source, bytes), wide) || wide.empty()) {
        reportInformation("No unicode");
        return;
    }
    std::int32_t old = length();
    if (!reserve(old + static_cast<std::int32_t>(bytes) + 1)) return;
    std::memcpy(text + old, wide.data(), wide.size() * sizeof(char16_t));
    text[old + wide.size()] = 0;
}

const char* TextBuffer::toNarrow(UINT codePage) {
    // The previous 8-bit copy is freed, so a pointer from an earlier call must not be used after
    // this one.
    heapFree(narrow);
    narrow = nullptr;
    std::string bytes;
    encodeCodePage(codePage, view(), bytes);
    narrow = static_cast<char*>(heapAlloc(bytes.size() + 1));
    // A failed allocation returns a literal empty string so callers never get null.
    if (!narrow) return "";
    std::memcpy(narrow, bytes.data(), bytes.size());
    narrow[bytes.size()] = 0;
    return narrow;
}

void TextBuffer::joinPath(const char16_t* directory, const char16_t* name) {
    if (!directory || !name) return;
    std::u16string joined(directory);
    // A separator is added only when the directory is non-empty and lacks one: ("dir", "a") gives
    // "dir/a", ("", "a") gives "a".
    if (!joined.empty() && joined.back() != PathSeparator) joined.push_back(PathSeparator);
    joined.append(name);
    if (!reserve(static_cast<std::int32_t>(textLength(directory) + textLength(name)) + 3)) return;
    assign(joined);
}

void TextBuffer::joinPath(const char16_t* directory, const char16_t* name, const char16_t* extension) {
    if (!directory || !name || !extension) return;
    std::u16string withExtension(name);
    withExtension.push_back(u'.');
    withExtension.append(extension);
    // ("dir", "a", "txt") gives "dir/a.txt".
    joinPath(directory, withExtension.c_str());
}

void TextBuffer::ensureTrailingSeparator() {
    std::int32_t n = length();
    if (n > 0 && text[n - 1] != PathSeparator) appendChar(PathSeparator);
}

void TextBuffer::trimTrailing(char16_t unit) {
    std::int32_t n = length();
    while (n > 0 && text[n - 1] == unit) text[--n] = 0;
}

char16_t* TextBuffer::cutAt(std::int32_t index) {
    // The terminator position itself is outside the text, so cutting there fails.
    if (index < 0 || index >= length()) return nullptr;
    text[index] = 0;
    return text + index + 1;
}

int TextBuffer::split(char16_t separator, bool trim) {
    if (!text) return 0;
    std::int32_t n = length();
    if (!trim) {
        // Without trimming nothing moves: "a,b,,c" split on ',' gives 4 pieces, one of them empty.
        int pieces = 1;
        for (std::int32_t i = 0; i < n; ++i) {
            if (text[i] == separator) {
                text[i] = 0;
                ++pieces;
            }
        }
        return pieces;
    }
    int pieces = 0;
    std::int32_t write = 0;
    std::int32_t start = 0;
    // Running up to n itself makes a trailing separator give one more, empty piece: "a," gives 2
    // pieces.
    while (start <= n) {
        std::int32_t end = start;
        while (end < n && text[end] != separator) ++end;
        std::int32_t first = start;
        std::int32_t last = end;
        while (first < last && isTrimmed(text[first])) ++first;
        while (last > first && isTrimmed(text[last - 1])) --last;
        // write never passes first, so moving forward in place is safe.
        for (std::int32_t i = first; i < last; ++i) text[write++] = text[i];
        // With trimming, " a , b\r" split on ',' becomes "a", "b" packed as "a\0b\0", 2 pieces.
        text[write++] = 0;
        ++pieces;
        start = end + 1;
    }
    // Clears the units left behind by packing so no stale text follows the last piece.
    for (std::int32_t i = write; i < n; ++i) text[i] = 0;
    return pieces;
}

void TextBuffer::swapByteOrder() {
    std::int32_t n = length();
    // Swaps the two bytes of every unit before the terminator.
    for (std::int32_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>((text[i] << 8) | (text[i] >> 8));
}

void TextBuffer::normaliseInteger() {
    // The text is rewritten as the decimal form of the value parseDecimal reads from it.
    std::int32_t value = parseDecimal(c_str());
    std::string digits = std::to_string(value);
    assign(std::u16string(digits.begin(), digits.end()));
}

int TextBuffer::compareExactly(const TextBuffer& other) const {
    if (!text || !other.text || other.text[0] == 0) return 0;
    for (std::size_t i = 0;; ++i) {
        char16_t a = text[i];
        char16_t b = other.text[i];
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
    }
}

bool TextBuffer::equalsIgnoringCase(const char16_t* other) const {
    if (!other || empty()) return true;
    return compareIgnoringCase(text, other) == 0;
}

bool TextBuffer::differsFrom(const char16_t* other) const {
    if (!other) return false;
    // Only the shared prefix is compared, so "abc" and "AB" do not differ.
    auto shorter = static_cast<std::int32_t>(std::min<std::size_t>(textLength(c_str()), textLength(other)));
    return comparePrefix(c_str(), other, shorter) != 0;
}

void TextBuffer::release() {
    heapFree(text);
    heapFree(narrow);
    // Resetting every field returns the buffer to the zero-filled empty state, ready for reuse.
    text = nullptr;
    narrow = nullptr;
    capacity = 0;
}
