/*
 * Converts text between byte encodings and UTF-16. UTF-8 is decoded and encoded by hand; CP_ACP
 * and file paths use that same code but escape undecodable bytes into lone low surrogates, so the
 * bytes survive a round trip. UTF-16 in either byte order is a byte shuffle, and every other code
 * page goes through iconv with descriptors cached per thread. MultiByteToWideChar and
 * WideCharToMultiByte wrap decodeCodePage and encodeCodePage, adding NUL-terminated input and size
 * queries.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

constexpr char16_t ReplacementCharacter = 0xFFFD;
// A byte that is not part of valid UTF-8 in a system name is kept as the lone
// low surrogate EscapeBase + byte (U+DC80 to U+DCFF), which no valid UTF-8
// decodes to, so it can be turned back into the same byte.
constexpr char16_t EscapeBase = 0xDC00;

// Replace turns each bad byte into U+FFFD; Escape keeps it as EscapeBase + byte, so
// appendUtf8Encoded in the same mode writes the byte back.
enum class Malformed { Replace, Escape };

// Decodes one sequence at a time. A lead byte that is invalid, truncated, followed by a
// non-continuation byte, overlong, above U+10FFFF or a surrogate costs one bad unit and one byte,
// and the following bytes are examined afresh. Example: E2 82 AC builds cp 0x2, then 0x82, then
// 0x20AC, which passes min 0x800.
void appendUtf8Decoded(std::string_view in, std::u16string& out, Malformed malformed = Malformed::Replace) {
    // One unit per byte is enough: ASCII needs exactly that and longer sequences need fewer.
    out.reserve(out.size() + in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    auto bad = [&](unsigned char byte) {
        out.push_back(malformed == Malformed::Escape ? static_cast<char16_t>(EscapeBase + byte) : ReplacementCharacter);
    };
    while (p < end) {
        unsigned c = *p;
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(c));
            ++p;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            bad(*p);
            ++p;
            continue;
        }
        // Fewer than extra + 1 bytes remain; the continuation bytes left behind are later rejected
        // one by one, since 0x80 to 0xBF match no lead pattern.
        if (end - p <= extra) {
            // Truncated sequence at the end of the data.
            bad(*p);
            ++p;
            continue;
        }
        bool good = true;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // min rejects overlong forms: C0 80 builds cp 0, below 0x80, so it is bad rather than a
        // second encoding of NUL.
        if (!good || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            bad(*p);
            ++p;
            continue;
        }
        p += extra + 1;
        // Code points above the BMP are split into a surrogate pair: U+1F600 minus 0x10000 is
        // 0xF600, giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
}

// Joins a high surrogate with a following low one; an unpaired surrogate becomes U+FFFD, except
// that Escape mode writes units U+DC80 to U+DCFF back as the raw byte they hold.
void appendUtf8Encoded(std::u16string_view in, std::string& out, Malformed malformed = Malformed::Replace) {
    // 1.5 bytes per unit is only a guess; push_back grows the string when the text needs more.
    out.reserve(out.size() + in.size() * 3 / 2);
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (malformed == Malformed::Escape && cp >= EscapeBase + 0x80 && cp <= EscapeBase + 0xFF) {
            out.push_back(static_cast<char>(cp - EscapeBase));
            continue;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = ReplacementCharacter;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

// iconv descriptors are not thread-safe, so each thread keeps its own, one per
// direction and code page, opened on first use.
struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// The iconv name of a code page number: the numbers iconv does not know as
// "CP<n>" by their own names, every other one as "CP<n>".
std::string charsetName(UINT codePage) {
    switch (codePage) {
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 54936: return "GB18030";
    case 10000: return "MACINTOSH";
    case 51932: return "EUC-JP";
    case 65000: return "UTF-7";
    default: break;
    }
    // 28591 becomes ISO-8859-1 and 28605 becomes ISO-8859-15.
    if (codePage >= 28591 && codePage <= 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// Returns the thread's descriptor for this code page and direction, or (iconv_t)-1 when iconv
// cannot open one; failures are not cached, so a later call tries again.
iconv_t converterFor(UINT codePage, bool toWide) {
    thread_local std::unordered_map<std::uint64_t, IconvHandle> cache;
    // Code page in the upper bits and direction in the lowest bit, so each pair gets its own
    // entry.
    std::uint64_t key = (static_cast<std::uint64_t>(codePage) << 1) | (toWide ? 1 : 0);
    auto it = cache.find(key);
    if (it != cache.end()) return static_cast<iconv_t>(it->second.get());
    const std::string charset = charsetName(codePage);
    iconv_t cd = toWide ? iconv_open("UTF-16LE", charset.c_str()) : iconv_open(charset.c_str(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    cache.emplace(key, IconvHandle(cd));
    return cd;
}

// Appends the decoded units; returns false only when no converter opens, and otherwise puts U+FFFD
// in place of each byte iconv rejects.
bool iconvDecode(UINT codePage, std::string_view in, std::u16string& out) {
    iconv_t cd = converterFor(codePage, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Reset the shift state so nothing from an earlier conversion on this thread carries over.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    // Four output bytes per input byte plus slack usually lets one pass finish; E2BIG only means
    // the buffer filled, and the loop drains it and goes on.
    std::string buffer(in.size() * 4 + 8, '\0');
    while (srcLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        size_t produced = buffer.size() - dstLeft;
        // Units are built little-endian from byte pairs; an odd trailing byte in a chunk is not
        // read.
        for (size_t i = 0; i + 1 < produced; i += 2) {
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i]) |
                                                (static_cast<unsigned char>(buffer[i + 1]) << 8)));
        }
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // A byte the code page does not define, or a sequence cut by the end.
        out.push_back(ReplacementCharacter);
        // Skip the one offending byte and reset the state before converting the rest.
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// Lays the units out as UTF-16LE bytes and runs iconv over them; each unit the code page cannot
// hold becomes one '?'.
bool iconvEncode(UINT codePage, std::u16string_view in, std::string& out) {
    iconv_t cd = converterFor(codePage, false);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string bytes(in.size() * 2, '\0');
    for (size_t i = 0; i < in.size(); ++i) {
        bytes[2 * i] = static_cast<char>(in[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(in[i] >> 8);
    }
    char* src = bytes.data();
    size_t srcLeft = bytes.size();
    std::string buffer(in.size() * 4 + 8, '\0');
    while (srcLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        out.push_back('?');
        // Skip the unit (both halves of a surrogate pair).
        size_t skip = 2;
        auto unit = static_cast<char16_t>(static_cast<unsigned char>(src[0]) |
                                          (static_cast<unsigned char>(src[1]) << 8));
        // srcLeft >= 4 keeps a high surrogate at the very end from skipping past the input.
        if (unit >= 0xD800 && unit <= 0xDBFF && srcLeft >= 4) skip = 4;
        src += skip;
        srcLeft -= std::min(skip, srcLeft);
    }
    // Stateful encodings (UTF-7) end their last run only when told the input
    // is over.
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer.data(), buffer.size() - dstLeft);
    return true;
}

}  // namespace

// Replaces out with the decoded text; false only when iconv has no converter for the code page.
bool decodeCodePage(UINT codePage, std::string_view source, std::u16string& out) {
    out.clear();
    switch (codePage) {
        // CP_ACP is read as UTF-8 with invalid bytes escaped, the same rule pathToUtf16 uses.
        case CP_ACP:
            appendUtf8Decoded(source, out, Malformed::Escape);
            return true;
        case CP_UTF8:
            appendUtf8Decoded(source, out);
            return true;
        case CP_UTF16LE:
        case CP_UTF16BE: {
            bool big = codePage == CP_UTF16BE;
            out.reserve(source.size() / 2);
            // An odd final byte has no partner and is dropped.
            for (size_t i = 0; i + 1 < source.size(); i += 2) {
                auto a = static_cast<unsigned char>(source[i]);
                auto b = static_cast<unsigned char>(source[i + 1]);
                out.push_back(static_cast<char16_t>(big ? (a << 8) | b : a | (b << 8)));
            }
            return true;
        }
        default:
            return iconvDecode(codePage, source, out);
    }
}

// Replaces out with the encoded text; false only when iconv has no converter for the code page.
bool encodeCodePage(UINT codePage, std::u16string_view source, std::string& out) {
    out.clear();
    switch (codePage) {
        case CP_ACP:
            appendUtf8Encoded(source, out, Malformed::Escape);
            return true;
        case CP_UTF8:
            appendUtf8Encoded(source, out);
            return true;
        case CP_UTF16LE:
        case CP_UTF16BE: {
            bool big = codePage == CP_UTF16BE;
            out.reserve(source.size() * 2);
            for (char16_t unit : source) {
                char lo = static_cast<char>(unit & 0xFF);
                char hi = static_cast<char>(unit >> 8);
                out.push_back(big ? hi : lo);
                out.push_back(big ? lo : hi);
            }
            return true;
        }
        default:
            return iconvEncode(codePage, source, out);
    }
}

std::u16string utf8ToUtf16(std::string_view source) {
    std::u16string out;
    appendUtf8Decoded(source, out);
    return out;
}

std::string utf16ToUtf8(std::u16string_view source) {
    std::string out;
    appendUtf8Encoded(source, out);
    return out;
}

// Paths escape bad bytes instead of replacing them, so a name that is not valid UTF-8 comes back
// as the same bytes through utf16ToPath.
std::u16string pathToUtf16(std::string_view source) {
    std::u16string out;
    appendUtf8Decoded(source, out, Malformed::Escape);
    return out;
}

std::string utf16ToPath(std::u16string_view source) {
    std::string out;
    appendUtf8Encoded(source, out, Malformed::Escape);
    return out;
}

// Decodes in Escape mode and looks for escape units; valid input never decodes to U+DC80 to
// U+DCFF, so any such unit marks a bad byte.
bool isValidUtf8(std::string_view source) {
    std::u16string decoded;
    appendUtf8Decoded(source, decoded, Malformed::Escape);
    return std::none_of(decoded.begin(), decoded.end(), [&](char16_t unit) {
        return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
    });
}

// sourceBytes of -1 means NUL-terminated, and the terminator is converted and counted, so "ab"
// gives 3 units. targetUnits of 0 asks only for the size needed. A null source, a length of 0 or
// below -1, a failed conversion or a buffer too small for the whole result all return 0.
int MultiByteToWideChar(UINT codePage, const char* source, int sourceBytes, char16_t* target, int targetUnits) {
    if (!source || sourceBytes == 0 || sourceBytes < -1 || targetUnits < 0) return 0;
    bool withTerminator = sourceBytes == -1;
    size_t length = withTerminator ? std::strlen(source) : static_cast<size_t>(sourceBytes);
    std::u16string wide;
    if (!decodeCodePage(codePage, std::string_view(source, length), wide)) return 0;
    if (withTerminator) wide.push_back(u'\0');
    if (targetUnits == 0) return static_cast<int>(wide.size());
    if (!target || wide.size() > static_cast<size_t>(targetUnits)) return 0;
    std::memcpy(target, wide.data(), wide.size() * sizeof(char16_t));
    return static_cast<int>(wide.size());
}

// Same contract in the other direction: u"é" with -1 in CP_UTF8 needs C3 A9 00, so 3 bytes.
int WideCharToMultiByte(UINT codePage, const char16_t* source, int sourceUnits, char* target, int targetBytes) {
    if (!source || sourceUnits == 0 || sourceUnits < -1 || targetBytes < 0) return 0;
    bool withTerminator = sourceUnits == -1;
    size_t length = 0;
    if (withTerminator) {
        while (source[length]) ++length;
    } else {
        length = static_cast<size_t>(sourceUnits);
    }
    std::string narrow;
    if (!encodeCodePage(codePage, std::u16string_view(source, length), narrow)) return 0;
    if (withTerminator) narrow.push_back('\0');
    if (targetBytes == 0) return static_cast<int>(narrow.size());
    if (!target || narrow.size() > static_cast<size_t>(targetBytes)) return 0;
    std::memcpy(target, narrow.data(), narrow.size());
    return static_cast<int>(narrow.size());
}
