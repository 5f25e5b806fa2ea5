// FontSpec: a font handle with the face and cell height the widgets measure with.
//
// A window creates its own font; widgets that inherit take a copy of the
// window's handle when they are added (the copy does not own it). An owned
// handle is deleted with the record. GUI thread only.
#pragma once

#include "core/text_buffer.h"
#include "platform/text_drawing.h"

struct Surface;

struct FontSpec {
    FontSpec() = default;
    ~FontSpec();
    FontSpec(const FontSpec&) = delete;
    FontSpec& operator=(const FontSpec&) = delete;

    bool owned = false;                 // the handle was created for this record
    int quality = ANTIALIASED_QUALITY;  // passed as the font quality
    HFONT handle = nullptr;
    bool inherit = true;  // take the window font when added to a window
    int height = 0;       // tmHeight of the font in pixels
    TextBuffer faceName;
};

// Deletes the old handle if owned, creates the font with the record's quality
// and takes it as owned; height becomes the asked height.
void createFont(FontSpec& font, const char16_t* face, int height, int weight, DWORD charset);

// Only when the target inherits and uses another handle: the target shares the
// source's handle (not owned), quality and face, and measures its height.
void copyFont(const FontSpec& source, FontSpec& target);

// Deletes the handle if owned and frees the face name.
void releaseFont(FontSpec& font);

// Selects the font into the surface's memory DC and returns its tmHeight.
int fontHeight(Surface& surface, const FontSpec& font);
