/*
 * Text and number helpers built on the case table. They cover prefix and substring matching
 * without case, decimal and hex parsing for narrow and UTF-16 text, hex formatting, in-place
 * splitting of a command line, and classing file extensions by media kind. The parsers are shared
 * templates, so both character widths behave alike. Every case-insensitive path goes through
 * text_case's one-to-one lowering.
 */
#include "core/text_utils.h"

#include <array>
#include <string_view>

#include "core/text_case.h"

int comparePrefix(const char16_t* a, const char16_t* b, std::int32_t n) {
    if (!a || !b) return 1;
    std::size_t lengthA = textLength(a);
    std::size_t lengthB = textLength(b);
    // With n = 3, "ab" against "abc" returns 1 before anything is compared; a null text also gives
    // 1.
    if (n >= 0 && (lengthA < static_cast<std::size_t>(n) || lengthB < static_cast<std::size_t>(n))) return 1;
    std::size_t shorter = std::min(lengthA, lengthB);
    // A negative n compares the whole shorter text: n = -1 with "abc" and "ABCD" compares 3 units
    // and gives 0.
    std::size_t count = (n >= 0 && static_cast<std::size_t>(n) <= shorter) ? static_cast<std::size_t>(n) : shorter;
    return compareIgnoringCaseN(a, b, count);
}

const char16_t* findIgnoringCase(const char16_t* haystack, const char16_t* needle) {
    if (!haystack || !needle) return nullptr;
    std::u16string lowHaystack(haystack);
    std::u16string lowNeedle(needle);
    lowerInPlace(lowHaystack.data());
    lowerInPlace(lowNeedle.data());
    // Lowering keeps each unit at its index, so the offset found in the lowered copies is also
    // valid in the original haystack.
    std::size_t at = lowHaystack.find(lowNeedle);
    return at == std::u16string::npos ? nullptr : haystack + at;
}

namespace {

template <typename Char>
std::int32_t parseDecimalImpl(const Char* text) {
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    std::uint32_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(*text - '0');
        ++text;
    }
    // The negation is done in unsigned arithmetic, so a value past the int32 range wraps.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

template <typename Char>
std::uint64_t parseHexImpl(const Char* text) {
    if (!text) return 0;
    std::uint64_t value = 0;
    for (;; ++text) {
        unsigned digit;
        if (*text >= '0' && *text <= '9') {
            digit = static_cast<unsigned>(*text - '0');
        } else if (*text >= 'A' && *text <= 'F') {
            digit = static_cast<unsigned>(*text - 'A' + 10);
        } else if (*text >= 'a' && *text <= 'f') {
            digit = static_cast<unsigned>(*text - 'a' + 10);
        } else {
            return value;
        }
        // With more than 16 digits, the earliest digits are shifted out of the 64 bits.
        value = (value << 4) | digit;
    }
}

}  // namespace

std::int32_t parseDecimal(const char* text) {
    return parseDecimalImpl(text);
}

std::int32_t parseDecimal(const char16_t* text) {
    return parseDecimalImpl(text);
}

std::uint64_t parseHex(const char* text) {
    return parseHexImpl(text);
}

std::uint64_t parseHex(const char16_t* text) {
    return parseHexImpl(text);
}

std::string formatHex(std::uint64_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::array<char, 16> reversed{};
    std::size_t n = 0;
    do {
        reversed[n++] = Digits[value & 0xF];
        value >>= 4;
    } while (value);
    // Digits were stored least significant first. Walking the reverse iterators from rend() - n
    // visits indices n - 1 down to 0, so 0x1A gives "1A", and the do-while makes 0 give "0".
    return std::string(reversed.rend() - static_cast<std::ptrdiff_t>(n), reversed.rend());
}

std::u16string formatHexWide(std::uint64_t value) {
    std::string narrow = formatHex(value);
    return std::u16string(narrow.begin(), narrow.end());
}

int splitArguments(char16_t* line) {
    if (!line) return 0;
    char16_t* read = line;
    char16_t* write = line;
    int count = 0;
    while (*read == u' ') ++read;
    while (*read) {
        bool quoted = false;
        // Inside quotes a space is copied as part of the argument, while the quotes themselves are
        // dropped: the line  ab "c d" packs to "ab" and "c d".
        while (*read && (quoted || *read != u' ')) {
            if (*read == u'"') {
                quoted = !quoted;
            } else {
                *write++ = *read;
            }
            ++read;
        }
        // Skip the separating spaces before terminating: the terminator may
        // land on the first of them.
        while (*read == u' ') ++read;
        *write++ = 0;
        ++count;
    }
    // Clear what is left of the old line behind the packed arguments.
    while (write < read) *write++ = 0;
    return count;
}

namespace {

struct ExtensionEntry {
    std::u16string_view extension;
    MediaClass mediaClass;
};

constexpr std::array<ExtensionEntry, 21> ExtensionClasses{{
    {u"als", MediaClass::Lossless},  {u"ape", MediaClass::Lossless}, {u"cda", MediaClass::Lossless},
    {u"flac", MediaClass::Lossless}, {u"la", MediaClass::Lossless},  {u"mac", MediaClass::Lossless},
    {u"ofr", MediaClass::Lossless},  {u"tak", MediaClass::Lossless}, {u"tta", MediaClass::Lossless},
    {u"wav", MediaClass::Lossless},  {u"wv", MediaClass::Lossless},  {u"it", MediaClass::Module},
    {u"kar", MediaClass::Module},    {u"mid", MediaClass::Module},   {u"midi", MediaClass::Module},
    {u"mo3", MediaClass::Module},    {u"mod", MediaClass::Module},   {u"mtm", MediaClass::Module},
    {u"s3m", MediaClass::Module},    {u"umx", MediaClass::Module},   {u"xm", MediaClass::Module},
}};

}  // namespace

MediaClass extensionClass(const char16_t* extension) {
    if (!extension || !*extension) return MediaClass::None;
    for (const auto& entry : ExtensionClasses) {
        // The length test stops a longer extension from matching. Comparing only the entry's size
        // units, "flacx" would count as lossless.
        if (textLength(extension) == entry.extension.size() &&
            compareIgnoringCaseN(extension, entry.extension.data(), entry.extension.size()) == 0) {
            return entry.mediaClass;
        }
    }
    // Any non-empty extension that is not in the table counts as lossy.
    return MediaClass::Lossy;
}
