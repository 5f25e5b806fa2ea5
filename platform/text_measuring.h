// Fast text widths for plain text (inside platform/).
//
// Measuring a name with a Pango layout itemizes, shapes and lays it out; a
// folder of thousands of file names spends most of its listing time there.
// Most names are simple text: one script (Latin, Greek or Cyrillic) with
// digits and punctuation, every character in the font's first face, no
// marks, no right-to-left text. Such text is measured here from cached glyph
// widths: each character's width as Pango shapes it, refined by the character
// that follows it (which carries the font's kerning), so the sum is exactly
// the width the layout reports. Anything else answers "unknown" and the
// caller asks Pango.
//
// A cache belongs to one font description and rendering mode and is shared by
// every font record made with them. GUI thread only, as all drawing is.
#pragma once

#include <memory>

#include "platform/win_types.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace text {

class WidthCache;

// The cache for the description in the context (made on first use; a later
// font with the same description gets the same cache).
std::shared_ptr<WidthCache> widthCacheFor(PangoContext* context, const PangoFontDescription* description);

// Width in pixels of a single line of `count` UTF-16 units, equal to the
// logical width of a Pango layout of the text; -1 when the text needs Pango.
int simpleTextWidth(WidthCache& cache, const char16_t* text, int count);

// The ascent, descent and average character width (Pango units) a font of a
// family list, weight, style and absolute size in pixels gets from its first
// face, antialiased or not, and the text library's own metrics of the same
// face (laid out through the whole fallback set), which they must equal. False
// when no face is found. For the tests.
struct FaceFigures {
    int ascent = 0;
    int descent = 0;
    int average = 0;
};
bool measureFaceBothWays(const char* families, int weight, bool italic, double pixels, bool antialias,
                         FaceFigures& quick, FaceFigures& library);

}  // namespace text

// The fast width of the text in the DC's font, -1 when the text (or a symbol
// font) needs the full layout. GetTextExtentPoint32W answers the same width
// either way; this tells which way it went.
int plainTextWidth(HDC dc, const char16_t* text, int count);
