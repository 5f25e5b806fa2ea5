// The colour palettes of the six themes, one record per widget class, with
// the colour fields in the order the widgets keep them. Colours are COLORREF
// values (0x00BBGGRR).
#pragma once

#include <array>
#include <cstdint>

#include "platform/win_types.h"

enum class ThemeId : std::uint32_t {
    DarkModern = 1099,
    DarkFlat = 1100,
    Dark = 1101,
    Windows2000 = 1102,
    WindowsXP = 1103,
    Light = 1104,
};

constexpr int ThemeCount = 6;
constexpr std::uint32_t FirstThemeId = 1099;

enum class CaptionGradient : std::uint8_t { LeftToRight, TopToBottom };

struct WindowPalette {
    COLORREF backgroundTop;
    COLORREF backgroundBottom;
    COLORREF frameOuterLight;
    COLORREF frameOuterDark;
    COLORREF frameInner;
    COLORREF frameSecondLight;
    COLORREF frameSecondDark;
    COLORREF frameBandLight;
    COLORREF frameBandDark;
};

struct CaptionPalette {
    COLORREF activeText;
    COLORREF activeLeft;
    COLORREF activeRight;
    COLORREF bottomLine;
    COLORREF inactiveText;
    COLORREF inactiveLeft;
    COLORREF inactiveRight;
    COLORREF effectColour;
};

struct ButtonPalette {
    COLORREF textColour;
    COLORREF faceTop;
    COLORREF faceBottom;
    COLORREF light;
    COLORREF dark;
    COLORREF shadow;
    COLORREF accent;
};

struct EditPalette {
    COLORREF textColour;
    COLORREF backTop;
    COLORREF backBottom;
    COLORREF frameLight;
    COLORREF frameDark;
    COLORREF selectionTop;
    COLORREF selectionBottom;
};

struct ScrollBarPalette {
    COLORREF trackStart;
    COLORREF trackEnd;
    COLORREF cornerColour;
    COLORREF pressedTrack;
};

struct ListPalette {
    COLORREF rowTextDefault;
    COLORREF bodyTop;
    COLORREF bodyBottom;
    COLORREF frameLight;
    COLORREF frameDark;
    COLORREF headerText;
    COLORREF headerTop;
    COLORREF headerBottom;
    COLORREF headerLight;
    COLORREF headerDark;
    COLORREF gridLine;
    COLORREF focusTop;
    COLORREF focusBottom;
    COLORREF idleFocusTop;
    COLORREF idleFocusBottom;
    COLORREF selectedText;
    COLORREF matchText;
};

struct SliderPalette {
    COLORREF textColour;
    COLORREF trackTop;
    COLORREF trackBottom;
    COLORREF frameLight;
    COLORREF frameDark;
    COLORREF fillTextColour;
    COLORREF fillStart;
    COLORREF fillEnd;
    COLORREF altFillStart;
    COLORREF altFillEnd;
};

// Scroll-bar and caption buttons are buttons and take the button layout.
using ScrollButtonPalette = ButtonPalette;
using CaptionButtonPalette = ButtonPalette;

// Row colours of the file-type categories.
struct CategoryPalette {
    COLORREF drive;       // category 0
    COLORREF folder;      // categories 1 and 2
    COLORREF archive;     // 3
    COLORREF executable;  // 4
    COLORREF hidden;      // 5
    COLORREF image;       // 6, and 17 (now playing)
    COLORREF video;       // 7
    COLORREF audio;       // 8, 11, 12, 13, 16, 18
    COLORREF web;         // 9
    COLORREF otherFile;   // 10
    COLORREF category15;  // 15
    COLORREF extra;
};

struct ThemePalette {
    ThemeId id;
    const char16_t* name;
    bool flat;
    CaptionGradient captionGradient;
    int fileIconBitmap;  // 111 for light themes, 130 for dark ones
    WindowPalette window;
    CaptionPalette caption;
    ButtonPalette button;
    ScrollButtonPalette scrollButton;
    CaptionButtonPalette captionButton;
    EditPalette edit;
    ScrollBarPalette scrollBar;
    ListPalette list;
    SliderPalette slider;
    CategoryPalette categories;
};

// The palettes of a theme. Unknown ids are shown as Windows 2000 (1102).
const ThemePalette& themePalette(std::uint32_t themeId);
// The id a theme number stands for (unknown ids become 1102).
std::uint32_t effectiveThemeId(std::uint32_t themeId);
