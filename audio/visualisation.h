// The visualiser's picture: an off-screen 32-bit pixel block the size of the
// panel's inside, drawn as a spectrum analyser or an oscilloscope of the
// playing channel and copied to the panel's device context at (1, 1).
//
// The blocks are allocated on resize only, so drawing a frame allocates
// nothing. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bitmaps.h"

constexpr int VisualSpectrum = 0;
constexpr int VisualOscilloscope = 1;
// Floats per column in the sample block.
constexpr int VisualSampleChannels = 8;

struct VisualSurface {
    BITMAPINFO header{};
    int width = 0;
    int height = 0;
    std::uint32_t* pixels = nullptr;  // width x height, 0x00RRGGBB, row 0 at the bottom
    float* samples = nullptr;         // width x VisualSampleChannels
    // The bar gradient by row (height entries), rebuilt when its colours change.
    std::uint32_t* barColours = nullptr;
    std::uint32_t barStart = 0;
    std::uint32_t barEnd = 0;
    bool barColoursValid = false;
};

// The process-wide surface of the visualiser panel.
VisualSurface& visualSurface();

void initVisualSurface();
// Frees both blocks and allocates width x height pixels and the sample block
// (zero-filled). False (and an empty surface) when either size is not
// positive or memory runs out.
bool resizeVisualSurface(int width, int height);
void freeVisualSurface();

// What one frame depends on besides the channel's data.
struct VisualScene {
    DWORD channel = 0;
    bool stopped = true;
    bool barMode = false;  // the small window: no grid, no label
    std::uint32_t themeId = 1099;
    bool seekGraphical = true;
    int sampleRate = 0;
};

// The frequency label a spectrum frame asks for; empty text when none.
struct VisualLabel {
    std::u16string text;
    int x = 0;
    int y = 0;
    UINT alignment = 0;
    COLORREF colour = 0;
};

// Draws one frame into the pixel block: mode VisualSpectrum or
// VisualOscilloscope. False for any other mode or an empty surface.
bool renderVisualFrame(VisualSurface& surface, int mode, const VisualScene& scene, VisualLabel& label);

// Gradient entry k (1 ... n) from start to end with divisor d, per component,
// rounded. Colours are 0x00RRGGBB.
std::uint32_t gradientEntry(std::uint32_t start, std::uint32_t end, int k, int d);

// The scene of the playing channel, as the options and the engine give it.
VisualScene currentVisualScene();

// The rows of the device context a frame changed, [top, bottom): the rows
// that differ from the frame drawn before it, or the whole frame when that
// one had another size, mode or label. Empty when nothing changed.
struct VisualFrameRows {
    int top = 0;
    int bottom = 0;
};

// Renders the current scene and copies it to (1, 1) of the device context,
// then writes the frequency label. False for an unknown mode. With `changed`,
// tells which rows differ from the frame drawn before. When the device context
// still holds that frame (nothing was drawn over it), only the changed rows
// are copied and the label is written again only where they reach it.
bool drawVisualFrame(HDC dc, int mode, VisualFrameRows* changed = nullptr, bool holdsLastFrame = false);
