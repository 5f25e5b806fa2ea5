#include "platform/text_drawing.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/gdi_internal.h"
#include "platform/text_measuring.h"

namespace {

// Windows faces the program names, and what stands in for them here.
struct FaceMapping {
    std::u16string_view windowsFace;
    const char* family;
    double scale;
};

constexpr FaceMapping faceMappings[] = {
    {u"tahoma", "DejaVu Sans", 1.0},
    {u"verdana", "DejaVu Sans", 1.0},
    {u"arial", "Liberation Sans", 1.0},
    {u"lucida console", "DejaVu Sans Mono", 1.0},
    {u"small fonts", "DejaVu Sans", 0.85},
};

// Chinese texts fall back to this face before fontconfig's own choice.
constexpr const char* chineseFallback = "WenQuanYi Micro Hei";

std::u16string lowerAscii(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return lower;
}

PangoContext* contexts[2] = {nullptr, nullptr};

std::future<void>& fontConfigurationAhead() {
    static std::future<void> loading;
    return loading;
}

PangoContext* sharedContext(bool antialias) {
    PangoContext*& context = contexts[antialias ? 1 : 0];
    if (!context) {
        // Two threads reading the configuration at once would each read it
        // whole; the first font waits for the one started ahead.
        if (fontConfigurationAhead().valid()) fontConfigurationAhead().get();
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_language(context, pango_language_from_string("en"));
    }
    return context;
}

struct Metrics {
    int ascent, descent, average;
};

// Columns of a text as the library counts them for its average character
// width: wide characters two, zero-width ones none.
long textColumns(const char* text) {
    long columns = 0;
    for (const char* at = text; *at; at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        columns += g_unichar_iszerowidth(c) ? 0 : g_unichar_iswide(c) ? 2 : 1;
    }
    return columns;
}

// The metrics of the face a description finds first, as the library's own
// metrics give them: the face's ascent and descent (whole pixels, rounded up,
// when the context hints metrics) and the width of the language's sample
// sentence shaped in that face, per column. The library's own answer lays the
// sentence and the digits out through the whole fallback set as well, most of
// the cost of making a font, for the same figures.
bool faceMetrics(PangoContext* context, PangoFontDescription* description, Metrics& metrics) {
    PangoFont* face = pango_context_load_font(context, description);
    if (!face) return false;
    hb_font_extents_t extents{};
    hb_font_get_extents_for_direction(pango_font_get_hb_font(face), HB_DIRECTION_LTR, &extents);
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(context);
    const bool hinted = options && cairo_font_options_get_hint_metrics(options) != CAIRO_HINT_METRICS_OFF;
    metrics.ascent = hinted ? PANGO_UNITS_CEIL(extents.ascender) : extents.ascender;
    metrics.descent = hinted ? PANGO_UNITS_CEIL(-extents.descender) : -extents.descender;

    PangoLanguage* language = pango_context_get_language(context);
    const char* sample = pango_language_get_sample_string(language);
    const int length = static_cast<int>(std::strlen(sample));
    PangoAnalysis analysis{};
    analysis.font = face;
    analysis.gravity = PANGO_GRAVITY_SOUTH;
    analysis.script = PANGO_SCRIPT_LATIN;
    analysis.language = language;
    PangoGlyphString* glyphs = pango_glyph_string_new();
    pango_shape_with_flags(sample, length, sample, length, &analysis, glyphs,
                           pango_context_get_round_glyph_positions(context) ? PANGO_SHAPE_ROUND_POSITIONS
                                                                            : PANGO_SHAPE_NONE);
    const long columns = textColumns(sample);
    metrics.average = columns > 0 ? static_cast<int>(pango_glyph_string_get_width(glyphs) / columns) : 0;
    pango_glyph_string_free(glyphs);
    g_object_unref(face);
    return true;
}

// Metrics of a description are asked for again and again (every font is
// sized by two measurements, and the same faces are made by many widgets),
// so the answers are kept. GUI thread only, like the contexts.
void measure(PangoContext* context, PangoFontDescription* description, int& ascent, int& descent, int& average) {
    static std::map<std::string, Metrics> known;
    char* text = pango_font_description_to_string(description);
    std::string key = (context == contexts[1] ? "1" : "0") + std::string(text);
    g_free(text);
    auto found = known.find(key);
    if (found == known.end()) {
        Metrics measured{};
        if (!faceMetrics(context, description, measured)) {
            PangoFontMetrics* metrics = pango_context_get_metrics(context, description, nullptr);
            measured = Metrics{pango_font_metrics_get_ascent(metrics), pango_font_metrics_get_descent(metrics),
                               pango_font_metrics_get_approximate_char_width(metrics)};
            pango_font_metrics_unref(metrics);
        }
        found = known.emplace(std::move(key), measured).first;
    }
    ascent = found->second.ascent;
    descent = found->second.descent;
    average = found->second.average;
}

FontObject* selectedFont(HDC dc) {
    if (!gdi::isLive(dc)) return nullptr;
    return dc->font ? dc->font : &gdi::defaultFont();
}

// UTF-8 for Pango; lone surrogates become U+FFFD through the converter.
std::string toUtf8(const char16_t* text, int count) {
    return utf16ToUtf8(std::u16string_view(text, static_cast<std::size_t>(count)));
}

}  // namespace

namespace text {

// Laid-out texts of one font. Shaping a text costs far more than drawing it,
// and the same texts come back all the time (a label on every frame, the rows
// a list shows), so each text is laid out once per way of laying it out. The
// least recently used entry takes a new text.
struct LayoutCache {
    struct Entry {
        std::string key;
        PangoLayout* layout = nullptr;
        std::uint64_t used = 0;
        int width = -1;                    // logical width in pixels, once asked for
        int baseline = -1;                 // baseline in pixels, once asked for
        int draws = 0;                     // times drawn since laid out
        cairo_surface_t* mask = nullptr;   // the glyphs' coverage, made on the second draw
        int maskX = 0;                     // its top-left, from the layout's origin
        int maskY = 0;

        void forgetMask() {
            if (mask) cairo_surface_destroy(mask);
            mask = nullptr;
            draws = 0;
        }
    };
    static constexpr std::size_t Capacity = 48;
    std::vector<Entry> entries;
    std::uint64_t clock = 0;

    LayoutCache() { entries.reserve(Capacity); }
    ~LayoutCache() {
        for (Entry& entry : entries) {
            entry.forgetMask();
            g_object_unref(entry.layout);
        }
    }
};

void LayoutCacheDeleter::operator()(LayoutCache* cache) const {
    delete cache;
}

}  // namespace text

namespace {

// How a text is laid out; part of the cache key.
struct LayoutShape {
    bool singleParagraph = true;
    int width = -1;  // Pango units, -1 for none
    PangoWrapMode wrap = PANGO_WRAP_WORD;
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
};

// The font's layout of `utf8` in `shape`, from the cache or laid out now.
text::LayoutCache::Entry& entryOf(FontObject& font, const std::string& utf8, const LayoutShape& shape) {
    if (!font.layouts) font.layouts.reset(new text::LayoutCache());
    text::LayoutCache& cache = *font.layouts;
    std::string key;
    key.reserve(utf8.size() + 12);
    const auto addNumber = [&key](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) key.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    addNumber(static_cast<std::uint32_t>(shape.width));
    addNumber((shape.singleParagraph ? 1u : 0u) | static_cast<std::uint32_t>(shape.wrap) << 1 |
              static_cast<std::uint32_t>(shape.ellipsize) << 4 | static_cast<std::uint32_t>(shape.alignment) << 7);
    key += utf8;
    ++cache.clock;
    text::LayoutCache::Entry* slot = nullptr;
    for (text::LayoutCache::Entry& entry : cache.entries) {
        if (entry.key == key) {
            entry.used = cache.clock;
            return entry;
        }
        if (!slot || entry.used < slot->used) slot = &entry;
    }
    if (cache.entries.size() < text::LayoutCache::Capacity) {
        PangoLayout* layout = pango_layout_new(sharedContext(font.antialias));
        pango_layout_set_font_description(layout, font.description);
        cache.entries.push_back({std::string(), layout, 0});
        slot = &cache.entries.back();
    }
    PangoLayout* layout = slot->layout;
    pango_layout_set_single_paragraph_mode(layout, shape.singleParagraph);
    pango_layout_set_width(layout, shape.width);
    pango_layout_set_wrap(layout, shape.wrap);
    pango_layout_set_ellipsize(layout, shape.ellipsize);
    pango_layout_set_alignment(layout, shape.alignment);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    slot->key = std::move(key);
    slot->used = cache.clock;
    slot->forgetMask();
    slot->width = -1;
    slot->baseline = -1;
    return *slot;
}

PangoLayout* layoutOf(FontObject& font, const std::string& utf8, const LayoutShape& shape) {
    return entryOf(font, utf8, shape).layout;
}

text::LayoutCache::Entry& singleLineEntry(FontObject& font, const char16_t* text, int count) {
    return entryOf(font, toUtf8(text, count), LayoutShape{});
}

PangoLayout* singleLineLayout(FontObject& font, const char16_t* text, int count) {
    return singleLineEntry(font, text, count).layout;
}

// Draws a laid-out text with its top-left at (x, y) in the colour and clip
// already set on `cr`. A text drawn again is painted through a coverage mask
// of its glyphs, made once: the glyphs are added into it exactly as they
// would be combined on the target, so the pixels are the same, and the
// shaping engine's renderer is not run again.
void showEntry(cairo_t* cr, text::LayoutCache::Entry& entry, int x, int y) {
    if (entry.draws < 1 || (!entry.mask && entry.draws > 1)) {
        entry.draws = std::min(entry.draws + 1, 2);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, entry.layout);
        return;
    }
    if (!entry.mask) {
        ++entry.draws;
        PangoRectangle ink;
        pango_layout_get_pixel_extents(entry.layout, &ink, nullptr);
        constexpr int pad = 4;  // hinting may reach past Pango's ink box
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(1, ink.width + 2 * pad),
                                                           std::max(1, ink.height + 2 * pad));
        cairo_t* maskCr = cairo_create(mask);
        cairo_set_operator(maskCr, CAIRO_OPERATOR_ADD);
        cairo_set_antialias(maskCr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_move_to(maskCr, pad - ink.x, pad - ink.y);
        pango_cairo_show_layout(maskCr, entry.layout);
        cairo_destroy(maskCr);
        cairo_surface_flush(mask);
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mask);
            cairo_move_to(cr, x, y);
            pango_cairo_show_layout(cr, entry.layout);
            return;
        }
        entry.mask = mask;
        entry.maskX = ink.x - pad;
        entry.maskY = ink.y - pad;
    }
    cairo_mask_surface(cr, entry.mask, x + entry.maskX, y + entry.maskY);
}

int textWidth(FontObject& font, const char16_t* text, int count) {
    if (font.symbols != FontObject::Symbols::Plain) return count * symbols::advance(font);
    text::LayoutCache::Entry& entry = singleLineEntry(font, text, count);
    if (entry.width < 0) {
        PangoRectangle logical;
        pango_layout_get_pixel_extents(entry.layout, nullptr, &logical);
        entry.width = logical.width;
    }
    return entry.width;
}

// Measuring only: plain text is summed from cached glyph widths, the rest is
// laid out. Drawing needs the layout and goes through textWidth instead.
int measuredWidth(FontObject& font, const char16_t* text, int count) {
    if (font.symbols == FontObject::Symbols::Plain) {
        if (!font.widths) font.widths = text::widthCacheFor(sharedContext(font.antialias), font.description);
        const int width = text::simpleTextWidth(*font.widths, text, count);
        if (width >= 0) return width;
    }
    return textWidth(font, text, count);
}

// Windows' menu and label prefixes: "&x" underlines x (not drawn here), "&&" is "&".
std::u16string stripPrefixes(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        else if (text[i] == u'&') continue;
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

// Fontconfig keeps its font caches for the life of the process and hands
// pieces of them out in a way leak checkers cannot follow; they are not leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

FontObject::~FontObject() {
    layouts.reset();
    if (description) pango_font_description_free(description);
}

namespace text {

bool measureFaceBothWays(const char* families, int weight, bool italic, double pixels, bool antialias,
                         FaceFigures& quick, FaceFigures& library) {
    PangoContext* context = sharedContext(antialias);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, families);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
    Metrics first{};
    const bool found = faceMetrics(context, description, first);
    quick = FaceFigures{first.ascent, first.descent, first.average};
    PangoFont* face = found ? pango_context_load_font(context, description) : nullptr;
    if (face) {
        PangoFontMetrics* metrics = pango_font_get_metrics(face, pango_context_get_language(context));
        library = FaceFigures{pango_font_metrics_get_ascent(metrics), pango_font_metrics_get_descent(metrics),
                              pango_font_metrics_get_approximate_char_width(metrics)};
        pango_font_metrics_unref(metrics);
        g_object_unref(face);
    }
    pango_font_description_free(description);
    return found && face;
}


void initialiseFont(FontObject& font, int height, int weight, bool italic, DWORD quality, const char16_t* face) {
    font.face = face ? face : u"";
    const std::u16string key = lowerAscii(font.face);
    font.antialias = quality != NONANTIALIASED_QUALITY;
    font.weight = weight <= 0 ? FW_NORMAL : std::clamp(weight, 100, 900);
    if (key == u"marlett") font.symbols = FontObject::Symbols::Marlett;
    if (key == u"webdings") font.symbols = FontObject::Symbols::Webdings;

    std::string family;
    double scale = 1.0;
    for (const FaceMapping& mapping : faceMappings) {
        if (key == mapping.windowsFace) {
            family = mapping.family;
            scale = mapping.scale;
        }
    }
    if (family.empty()) {
        family = font.face.empty() || font.symbols != FontObject::Symbols::Plain ? std::string("DejaVu Sans")
                                                                                : utf16ToUtf8(font.face) + ",DejaVu Sans";
    }
    family += ",";
    family += chineseFallback;

    font.description = pango_font_description_new();
    pango_font_description_set_family(font.description, family.c_str());
    pango_font_description_set_weight(font.description, static_cast<PangoWeight>(font.weight));
    pango_font_description_set_style(font.description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

    const int requested = height == 0 ? 13 : height;
    const int magnitude = std::abs(requested);
    PangoContext* context = sharedContext(font.antialias);
    int ascent = 0;
    int descent = 0;
    int average = 0;
    double size = magnitude;
    if (requested > 0) {
        // A positive height is the whole cell: find the size whose ascent plus
        // descent fills it.
        pango_font_description_set_absolute_size(font.description, magnitude * PANGO_SCALE);
        measure(context, font.description, ascent, descent, average);
        const double cell = static_cast<double>(ascent + descent) / PANGO_SCALE;
        if (cell > 0) size = magnitude * magnitude / cell;
    }
    size *= scale;
    pango_font_description_set_absolute_size(font.description, size * PANGO_SCALE);
    measure(context, font.description, ascent, descent, average);

    if (font.symbols != FontObject::Symbols::Plain) {
        font.cellHeight = magnitude;
        font.ascent = static_cast<int>(std::lround(magnitude * 0.8));
    } else {
        font.ascent = static_cast<int>(std::lround(static_cast<double>(ascent) / PANGO_SCALE));
        const int fullCell = static_cast<int>(std::lround(static_cast<double>(ascent + descent) / PANGO_SCALE));
        font.cellHeight = requested > 0 && scale == 1.0 ? magnitude : fullCell;
    }
    font.descent = font.cellHeight - font.ascent;
    font.averageWidth = std::max(1, static_cast<int>(std::lround(static_cast<double>(average) / PANGO_SCALE)));
}

}  // namespace text

HFONT CreateFontW(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD quality, DWORD, const char16_t* face) {
    auto* font = new FontObject();
    text::initialiseFont(*font, height, weight, italic != 0, quality, face);
    gdi::track(font);
    return font;
}

UINT SetTextAlign(HDC dc, UINT align) {
    if (!gdi::isLive(dc)) return 0xFFFFFFFF;
    const UINT previous = dc->textAlign;
    dc->textAlign = align;
    return previous;
}

UINT GetTextAlign(HDC dc) {
    return gdi::isLive(dc) ? dc->textAlign : 0xFFFFFFFF;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count, const INT*) {
    FontObject* font = selectedFont(dc);
    if (!font) return FALSE;
    if (!text) count = 0;
    cairo_t* cr = gdi::beginDrawing(*dc);
    if (!cr) return FALSE;

    if (rect && (options & ETO_OPAQUE)) {
        gdi::setColour(cr, dc->backgroundColour);
        cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        cairo_fill(cr);
    }
    if (rect && (options & ETO_CLIPPED)) {
        cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        cairo_clip(cr);
    }
    if (count > 0) {
        const int n = static_cast<int>(count);
        const int width = textWidth(*font, text, n);
        int left = x;
        if ((dc->textAlign & TA_CENTER) == TA_CENTER) left = x - width / 2;
        else if (dc->textAlign & TA_RIGHT) left = x - width;
        int baseline = y + font->ascent;
        if ((dc->textAlign & TA_BASELINE) == TA_BASELINE) baseline = y;
        else if (dc->textAlign & TA_BOTTOM) baseline = y - font->descent;
        const int top = baseline - font->ascent;

        if (dc->backgroundMode == OPAQUE && !(options & ETO_OPAQUE)) {
            gdi::setColour(cr, dc->backgroundColour);
            cairo_rectangle(cr, left, top, width, font->cellHeight);
            cairo_fill(cr);
        }
        gdi::setColour(cr, dc->textColour);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        if (font->symbols != FontObject::Symbols::Plain) {
            symbols::draw(cr, *font, text, n, left, top);
        } else {
            // The layout textWidth used; place its baseline on ours.
            text::LayoutCache::Entry& entry = singleLineEntry(*font, text, n);
            if (entry.baseline < 0) entry.baseline = pango_layout_get_baseline(entry.layout) / PANGO_SCALE;
            showEntry(cr, entry, left, baseline - entry.baseline);
        }
    }
    gdi::endDrawing(*dc, cr);
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int count) {
    return ExtTextOutW(dc, x, y, 0, nullptr, text, count > 0 ? static_cast<UINT>(count) : 0, nullptr);
}

BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size) {
    FontObject* font = selectedFont(dc);
    if (!font || !size) return FALSE;
    size->cx = text && count > 0 ? measuredWidth(*font, text, count) : 0;
    size->cy = font->cellHeight;
    return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    const FontObject* font = selectedFont(dc);
    if (!font || !metrics) return FALSE;
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = font->cellHeight;
    metrics->tmAscent = font->ascent;
    metrics->tmDescent = font->descent;
    metrics->tmAveCharWidth = font->averageWidth;
    metrics->tmMaxCharWidth = font->averageWidth * 2;
    metrics->tmWeight = font->weight;
    return TRUE;
}

int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format) {
    FontObject* font = selectedFont(dc);
    if (!font || !rect || !text) return 0;
    std::u16string_view view = count < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<std::size_t>(count));
    const std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(view) : stripPrefixes(view);
    const int boxWidth = rect->right - rect->left;
    const int boxHeight = rect->bottom - rect->top;

    if (font->symbols != FontObject::Symbols::Plain) {
        // Symbol glyphs are single cells; lay them out as one line.
        const int width = static_cast<int>(shown.size()) * symbols::advance(*font);
        if (format & DT_CALCRECT) {
            rect->right = rect->left + width;
            rect->bottom = rect->top + font->cellHeight;
            return font->cellHeight;
        }
        cairo_t* cr = gdi::beginDrawing(*dc);
        if (!cr) return 0;
        gdi::setColour(cr, dc->textColour);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        int x = rect->left;
        if (format & DT_CENTER) x += (boxWidth - width) / 2;
        else if (format & DT_RIGHT) x += boxWidth - width;
        symbols::draw(cr, *font, shown.data(), static_cast<int>(shown.size()), x, rect->top);
        gdi::endDrawing(*dc, cr);
        return font->cellHeight;
    }

    const bool singleLine = (format & DT_SINGLELINE) != 0;
    const bool wraps = (format & DT_WORDBREAK) && !singleLine;
    const bool ellipsis = (format & DT_END_ELLIPSIS) != 0;
    LayoutShape shape;
    shape.singleParagraph = singleLine;
    shape.width = (wraps || ellipsis) && boxWidth > 0 ? boxWidth * PANGO_SCALE : -1;
    shape.wrap = PANGO_WRAP_WORD_CHAR;
    shape.ellipsize = ellipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE;
    if (format & DT_CENTER) shape.alignment = PANGO_ALIGN_CENTER;
    else if (format & DT_RIGHT) shape.alignment = PANGO_ALIGN_RIGHT;
    PangoLayout* layout = layoutOf(*font, utf16ToUtf8(shown), shape);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    const int height = std::max(logical.height, font->cellHeight);

    if (format & DT_CALCRECT) {
        rect->right = rect->left + logical.width;
        rect->bottom = rect->top + height;
        return height;
    }
    cairo_t* cr = gdi::beginDrawing(*dc);
    if (!cr) return 0;
    if (!(format & DT_NOCLIP)) {
        cairo_rectangle(cr, rect->left, rect->top, boxWidth, boxHeight);
        cairo_clip(cr);
    }
    int top = rect->top;
    if (singleLine && (format & DT_VCENTER)) top += (boxHeight - height) / 2;
    else if (singleLine && (format & DT_BOTTOM)) top += boxHeight - height;
    // Without a width Pango aligns nothing; place the block ourselves.
    int left = rect->left;
    if (pango_layout_get_width(layout) < 0) {
        if (format & DT_CENTER) left += (boxWidth - logical.width) / 2;
        else if (format & DT_RIGHT) left += boxWidth - logical.width;
    }
    gdi::setColour(cr, dc->textColour);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_move_to(cr, left, top);
    pango_cairo_show_layout(cr, layout);
    gdi::endDrawing(*dc, cr);
    return height;
}

int plainTextWidth(HDC dc, const char16_t* text, int count) {
    FontObject* font = selectedFont(dc);
    if (!font || !text || count <= 0 || font->symbols != FontObject::Symbols::Plain) return -1;
    if (!font->widths) font->widths = text::widthCacheFor(sharedContext(font->antialias), font->description);
    return text::simpleTextWidth(*font->widths, text, count);
}

bool fontCoversText(HDC dc, const char16_t* text, int count) {
    FontObject* font = selectedFont(dc);
    if (!font || !text || count <= 0) return false;
    if (font->symbols != FontObject::Symbols::Plain) return true;
    return pango_layout_get_unknown_glyphs_count(singleLineLayout(*font, text, count)) == 0;
}

void loadFontConfigurationAhead() {
    std::future<void>& loading = fontConfigurationAhead();
    if (!loading.valid() && !contexts[0] && !contexts[1]) loading = std::async(std::launch::async, [] { FcInit(); });
}
