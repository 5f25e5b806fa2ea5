// TextBuffer: a growable UTF-16 text with a cached 8-bit copy.
//
// A zero-filled TextBuffer is a valid empty buffer, so records that embed one
// can be zero-allocated. The buffer grows to exactly the size an operation
// needs, never to a multiple, and never shrinks. While `text` is set its
// length is below `capacity` (units, terminator included).
//
// When the heap cannot grow the text, the operation writes nothing and the old
// text stays intact (the heap has already shown "Not enough memory").
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win_types.h"

class TextBuffer {
public:
    TextBuffer() = default;
    explicit TextBuffer(const char16_t* initial) { assign(initial); }
    ~TextBuffer() { release(); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;

    // Grows the text to hold n units (terminator included). False only when
    // the heap failed; n <= 0 or a large enough buffer changes nothing.
    bool reserve(std::int32_t n);

    // Units before the terminator; reports "len > allocated" when the
    // invariant is broken, and returns the length all the same.
    std::int32_t length() const;
    char16_t charAt(std::int32_t index) const;

    void assign(const char16_t* source);
    void assign(std::u16string_view source);
    // Copies at most `count` units (-1 for all), stopping at a terminator.
    void assignPrefix(const char16_t* source, std::int32_t count);
    void append(const char16_t* source);
    void append(std::u16string_view source);
    void appendChar(char16_t unit);

    // From 8-bit text in a code page; byteCount -1 takes all up to the NUL.
    void assignNarrow(const char* source, std::int32_t byteCount, UINT codePage);
    void assignAnsi(const char* source, std::int32_t byteCount = -1);
    // Appends ANSI text; a failed conversion reports "No unicode" and keeps
    // the previous text.
    void appendAnsi(const char* source, std::int32_t byteCount = -1);

    // The whole text in a code page, owned by the buffer and replaced by the
    // next call. Never null.
    const char* toNarrow(UINT codePage);

    // Paths use '/' as their separator.
    void joinPath(const char16_t* directory, const char16_t* name);
    void joinPath(const char16_t* directory, const char16_t* name, const char16_t* extension);
    void ensureTrailingSeparator();
    void trimTrailing(char16_t unit);
    // Terminates the text at index and returns the unit after it, or null when
    // index is outside the text.
    char16_t* cutAt(std::int32_t index);
    // In place: separators become terminators; with trim, spaces and carriage
    // returns around every piece go and the pieces are packed. Returns the
    // number of pieces (0 for a buffer that holds nothing).
    int split(char16_t separator, bool trim);
    void swapByteOrder();
    void normaliseInteger();

    // Ordinal comparison: -1, 0 or 1; 0 also when either text is null or the
    // other is empty.
    int compareExactly(const TextBuffer& other) const;
    // True when equal ignoring case, and also when `other` is null or this
    // buffer is empty.
    bool equalsIgnoringCase(const char16_t* other) const;
    // Compares the first min(both lengths) units ignoring case.
    bool differsFrom(const char16_t* other) const;

    void release();

    // Convenience views; an untouched buffer reads as "".
    const char16_t* c_str() const { return text ? text : u""; }
    std::u16string_view view() const { return text ? std::u16string_view(text) : std::u16string_view(); }
    bool empty() const { return !text || text[0] == 0; }

    char16_t* text = nullptr;
    char* narrow = nullptr;
    std::int32_t capacity = 0;

private:
    bool overlaps(std::u16string_view source) const;
};
