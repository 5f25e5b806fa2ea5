#include "platform/text_measuring.h"

#include <pango/pangocairo.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/code_page.h"

namespace text {
namespace {

// Scripts of the characters the fast path takes. Common characters (digits,
// punctuation, spaces) take the script of the letters around them, as Pango's
// itemizer gives them.
enum Script : std::uint8_t { Common, Latin, Greek, Cyrillic, ScriptCount, Refused };

// What a character needs. Refused: combining marks, controls, format and
// bidirectional characters, right-to-left and complex scripts, surrogates,
// characters that may be drawn as emoji, and whatever lies outside the ranges
// below, all of which Pango shapes in ways a sum of widths cannot follow.
Script classify(char16_t c) {
    if (c < 0x20) return Refused;
    if (c < 0x7F) return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ? Latin : Common;
    if (c < 0xA0) return Refused;
    if (c < 0xC0) {
        if (c == 0xAD || c == 0xA9 || c == 0xAE) return Refused;  // soft hyphen, emoji-capable signs
        return c == 0xAA || c == 0xBA ? Latin : Common;
    }
    if (c < 0x250) return c == 0xD7 || c == 0xF7 ? Common : Latin;
    if (c < 0x2B0) return Latin;
    if (c < 0x370) return Refused;  // modifier letters, combining marks
    if (c < 0x400) return c == 0x374 || c == 0x37E || c == 0x385 || c == 0x387 ? Refused : Greek;
    if (c < 0x530) return c >= 0x483 && c <= 0x489 ? Refused : Cyrillic;
    if (c >= 0x1E00 && c < 0x1F00) return Latin;
    if (c >= 0x2010 && c < 0x2028) return Common;
    if (c >= 0x2030 && c < 0x205F) return c == 0x203C || c == 0x2049 ? Refused : Common;
    if (c >= 0x20A0 && c < 0x20C0) return Common;
    return Refused;
}

// Brackets Pango pairs when it resolves scripts: the closing partner of an
// opening bracket, or 0.
char16_t closingBracketOf(char16_t c) {
    switch (c) {
        case u'(':
            return u')';
        case u'<':
            return u'>';
        case u'[':
            return u']';
        case u'{':
            return u'}';
        case 0xAB:
            return 0xBB;
        case 0x2018:
            return 0x2019;
        case 0x201C:
            return 0x201D;
        case 0x2039:
            return 0x203A;
        case 0x2045:
            return 0x2046;
        default:
            return 0;
    }
}

bool isClosingBracket(char16_t c) {
    return c == u')' || c == u'>' || c == u']' || c == u'}' || c == 0xBB || c == 0x2019 || c == 0x201D ||
           c == 0x203A || c == 0x2046;
}

// Where a tail laid out on its own may begin: an extension's dot, a word's
// space, a separator.
bool isTailStart(char16_t c) {
    return c == u'.' || c == u' ' || c == u'-' || c == u'_';
}

// Longest tail worth remembering, in UTF-16 units.
constexpr int MaxTail = 16;

PangoScript pangoScript(Script script) {
    switch (script) {
        case Latin:
            return PANGO_SCRIPT_LATIN;
        case Greek:
            return PANGO_SCRIPT_GREEK;
        case Cyrillic:
            return PANGO_SCRIPT_CYRILLIC;
        default:
            return PANGO_SCRIPT_COMMON;
    }
}

constexpr std::int32_t Unknown = INT32_MIN;
constexpr std::int32_t Unusable = INT32_MIN + 1;
constexpr char16_t LineEnd = 0xFFFF;  // "no next character"

// Characters 0x20..0x7E and the line end, for the dense table.
constexpr int AsciiSlots = 96;

int asciiSlot(char16_t c) {
    if (c == LineEnd) return AsciiSlots - 1;
    return c >= 0x20 && c < 0x7F ? c - 0x20 : -1;
}

}  // namespace

class WidthCache {
public:
    WidthCache(PangoContext* context, const PangoFontDescription* description)
        : context_(static_cast<PangoContext*>(g_object_ref(context))), attributes_(pango_attr_list_new()) {
        pango_attr_list_insert(attributes_, pango_attr_font_desc_new(description));
        layout_ = pango_layout_new(context_);
        pango_layout_set_font_description(layout_, description);
        pango_layout_set_single_paragraph_mode(layout_, TRUE);
        // The face the font's own text lands in; characters Pango would take
        // from a fallback face are left to Pango.
        GList* items = itemize("a", 1);
        if (items) {
            auto* item = static_cast<PangoItem*>(items->data);
            if (item->analysis.font) primary_ = static_cast<PangoFont*>(g_object_ref(item->analysis.font));
            g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
        }
    }
    ~WidthCache() {
        if (primary_) g_object_unref(primary_);
        g_object_unref(layout_);
        pango_attr_list_unref(attributes_);
        g_object_unref(context_);
    }
    WidthCache(const WidthCache&) = delete;
    WidthCache& operator=(const WidthCache&) = delete;

    // Width in Pango units of character a's glyph when b follows it (LineEnd:
    // nothing follows), or Unusable.
    std::int32_t glyphWidth(Script script, char16_t a, char16_t b) {
        const int slotA = asciiSlot(a);
        const int slotB = asciiSlot(b);
        if (slotA >= 0 && slotB >= 0) {
            std::vector<std::int32_t>& table = dense_[script];
            if (table.empty()) table.assign(AsciiSlots * AsciiSlots, Unknown);
            std::int32_t& entry = table[static_cast<std::size_t>(slotA * AsciiSlots + slotB)];
            if (entry == Unknown) entry = probe(script, a, b);
            return entry;
        }
        const std::uint64_t key =
            (static_cast<std::uint64_t>(script) << 32) | (static_cast<std::uint64_t>(a) << 16) | b;
        auto found = sparse_.find(key);
        if (found != sparse_.end()) return found->second;
        const std::int32_t width = probe(script, a, b);
        sparse_.emplace(key, width);
        return width;
    }

    // Laid-out width in Pango units of a short tail of a name that holds a
    // ligature (".flac"), remembered: the same few tails end many names.
    std::int32_t tailWidth(std::u16string_view tail) {
        std::u16string key(tail);
        auto found = tails_.find(key);
        if (found != tails_.end()) return found->second;
        if (tails_.size() >= MaxTails) tails_.clear();
        const std::string utf8 = utf16ToUtf8(tail);
        pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
        PangoRectangle logical;
        pango_layout_get_extents(layout_, nullptr, &logical);
        const std::int32_t width = logical.x == 0 ? logical.width : Unusable;
        tails_.emplace(std::move(key), width);
        return width;
    }

    static constexpr std::size_t MaxTails = 4096;

private:
    GList* itemize(const char* utf8, int length) {
        return pango_itemize(context_, utf8, 0, length, attributes_, nullptr);
    }

    // Shapes the pair as the layout would shape it inside a text of the
    // script: one item, in the first face, left to right, one glyph per
    // character (a ligature or a missing glyph makes the pair unusable).
    std::int32_t probe(Script script, char16_t a, char16_t b) {
        if (!primary_) return Unusable;
        const char16_t pair[2] = {a, b};
        const int units = b == LineEnd ? 1 : 2;
        const std::string utf8 = utf16ToUtf8(std::u16string_view(pair, static_cast<std::size_t>(units)));
        const int length = static_cast<int>(utf8.size());
        GList* items = itemize(utf8.data(), length);
        std::int32_t width = Unusable;
        if (items && !items->next) {
            auto* item = static_cast<PangoItem*>(items->data);
            const PangoScript own = static_cast<PangoScript>(item->analysis.script);
            const bool usable = item->analysis.font == primary_ && item->num_chars == units &&
                                (item->analysis.level & 1) == 0 &&
                                (own == PANGO_SCRIPT_COMMON || own == pangoScript(script));
            if (usable) {
                item->analysis.script = static_cast<guint8>(pangoScript(script));
                PangoGlyphString* glyphs = pango_glyph_string_new();
                pango_shape_with_flags(utf8.data() + item->offset, item->length, utf8.data(), length,
                                       &item->analysis, glyphs, PANGO_SHAPE_ROUND_POSITIONS);
                bool plain = glyphs->num_glyphs == units && glyphs->log_clusters[0] == 0 &&
                             (units == 1 || glyphs->log_clusters[1] > 0);
                for (int i = 0; plain && i < glyphs->num_glyphs; ++i) {
                    const PangoGlyph glyph = glyphs->glyphs[i].glyph;
                    plain = glyph != PANGO_GLYPH_EMPTY && !(glyph & PANGO_GLYPH_UNKNOWN_FLAG);
                }
                if (plain) width = glyphs->glyphs[0].geometry.width;
                pango_glyph_string_free(glyphs);
            }
        }
        g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
        return width;
    }

    PangoContext* context_;
    PangoAttrList* attributes_;
    PangoFont* primary_ = nullptr;
    std::vector<std::int32_t> dense_[ScriptCount];
    std::unordered_map<std::uint64_t, std::int32_t> sparse_;
    PangoLayout* layout_ = nullptr;
    std::unordered_map<std::u16string, std::int32_t> tails_;
};

std::shared_ptr<WidthCache> widthCacheFor(PangoContext* context, const PangoFontDescription* description) {
    // GUI thread only. Fonts made again with the same description (a zoom back
    // and forth, a dialog opened twice) find their widths already known.
    static std::map<std::pair<PangoContext*, std::string>, std::weak_ptr<WidthCache>> caches;
    char* name = pango_font_description_to_string(description);
    std::pair<PangoContext*, std::string> key{context, name ? name : ""};
    g_free(name);
    if (auto existing = caches[key].lock()) return existing;
    std::erase_if(caches, [](const auto& entry) { return entry.second.expired(); });
    auto made = std::make_shared<WidthCache>(context, description);
    caches[key] = made;
    return made;
}

int simpleTextWidth(WidthCache& cache, const char16_t* text, int count) {
    // Each character's script as Pango's itemizer resolves it: common
    // characters join the run before them (the first letter's run at the
    // start). A closing bracket would join its opening bracket's run; a pair
    // that spans two runs is left to Pango.
    constexpr int Inline = 128;
    Script inlineRuns[Inline];
    std::vector<Script> longRuns;
    Script* runs = inlineRuns;
    if (count > Inline) {
        longRuns.resize(static_cast<std::size_t>(count));
        runs = longRuns.data();
    }
    Script current = Common;
    for (int i = 0; i < count && current == Common; ++i) {
        const Script own = classify(text[i]);
        if (own == Refused) return -1;
        current = own;
    }
    struct Open {
        char16_t closer;
        Script script;
    };
    Open openers[16];
    int depth = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i];
        const Script own = classify(c);
        if (own == Refused) return -1;
        if (own != Common) {
            current = own;
        } else if (const char16_t closer = closingBracketOf(c)) {
            if (depth == static_cast<int>(std::size(openers))) return -1;
            openers[depth++] = Open{closer, current};
        } else if (isClosingBracket(c)) {
            int match = depth - 1;
            while (match >= 0 && openers[match].closer != c) --match;
            if (match >= 0) {
                if (openers[match].script != current) return -1;
                depth = match;
            }
        }
        runs[i] = current;
    }
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        // Kerning stops where a run ends: each run is shaped on its own.
        const char16_t next = i + 1 < count && runs[i + 1] == runs[i] ? text[i + 1] : LineEnd;
        const std::int32_t width = cache.glyphWidth(runs[i], text[i], next);
        if (width != Unusable) {
            sum += width;
            continue;
        }
        // A ligature (or a glyph the pair model cannot place): a glyph's
        // width depends only on what follows it, so the tail from the word
        // boundary before it can be laid out alone and remembered, provided
        // it is one run that resolves to the same script on its own. A run
        // starts a tail as well ("Кино.flac": the dot ends the Cyrillic run).
        int start = i;
        while (start > 0 && !isTailStart(text[start]) && runs[start - 1] == runs[start]) --start;
        if (count - start > MaxTail) return -1;
        bool letter = runs[start] == Common;
        for (int k = start; k < count; ++k) {
            if (runs[k] != runs[start]) return -1;
            letter = letter || classify(text[k]) != Common;
        }
        if (!letter) return -1;
        // Undo the widths summed from the boundary on; the glyph before it
        // keeps its kerning with the boundary character.
        for (int k = start; k < i; ++k) sum -= cache.glyphWidth(runs[k], text[k], text[k + 1]);
        const std::int32_t tail =
            cache.tailWidth(std::u16string_view(text + start, static_cast<std::size_t>(count - start)));
        if (tail == Unusable) return -1;
        sum += tail;
        break;
    }
    if (sum < 0) return -1;
    // The layout's pixel extents round the logical width up to whole pixels.
    return static_cast<int>((sum + PANGO_SCALE - 1) / PANGO_SCALE);
}

}  // namespace text
