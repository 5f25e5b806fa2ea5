/*
 * Manages the GDI font held by a FontSpec. A window creates and owns one, and widgets share it
 * through copyFont without owning it. dropHandle deletes a handle only when the record owns it, so
 * a shared handle is left to its owner. copyFont and fontHeight read heights from tmHeight with
 * the font selected into a DC, while createFont stores the asked height.
 */
#include "gui/font_record.h"

#include "gui/surface.h"
#include "platform/device_context.h"

namespace {

// Selects the font only for the measurement and puts the previous object back, leaving the DC as
// found; a null DC gives 0.
int measureHeight(HDC dc, HFONT font) {
    if (!dc) return 0;
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics;
    int height = GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : 0;
    if (previous) SelectObject(dc, previous);
    return height;
}

// Clearing owned too keeps a later call or the destructor from deleting the same handle twice.
void dropHandle(FontSpec& font) {
    if (font.owned && font.handle) DeleteObject(font.handle);
    font.handle = nullptr;
    font.owned = false;
}

}  // namespace

FontSpec::~FontSpec() {
    dropHandle(*this);
}

void createFont(FontSpec& font, const char16_t* face, int height, int weight, DWORD charset) {
    dropHandle(font);
    // Width 0 lets GDI choose the width for the height; the stored height is the asked value, not
    // a measured one.
    font.handle = CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset, OUT_TT_PRECIS,
                              CLIP_DEFAULT_PRECIS, static_cast<DWORD>(font.quality), DEFAULT_PITCH, face);
    font.faceName.assign(face);
    font.height = height;
    font.owned = true;
}

void copyFont(const FontSpec& source, FontSpec& target) {
    // Returning early when the handles already match avoids dropping and re-measuring the same
    // font.
    if (!target.inherit || target.handle == source.handle) return;
    dropHandle(target);
    target.handle = source.handle;
    target.quality = source.quality;
    target.faceName.assign(source.faceName.c_str());
    // Measured against a screen-compatible DC, as the window has no DC yet
    // when its first widgets are added.
    HDC screen = CreateCompatibleDC(nullptr);
    target.height = measureHeight(screen, target.handle);
    if (screen) DeleteDC(screen);
    target.owned = false;
}

void releaseFont(FontSpec& font) {
    dropHandle(font);
    font.faceName.release();
}

int fontHeight(Surface& surface, const FontSpec& font) {
    if (!surface.memoryDC) return 0;
    // Unlike measureHeight, this leaves the font selected in the memory DC afterwards.
    SelectObject(surface.memoryDC, font.handle);
    TEXTMETRICW metrics;
    return GetTextMetricsW(surface.memoryDC, &metrics) ? metrics.tmHeight : 0;
}
