#include "ui/output_devices.h"

#include <algorithm>
#include <cstdio>

#include "core/text_buffer.h"
#include "gui/list_grid.h"
#include "gui/theme_palettes.h"
#include "gui/themes.h"
#include "platform/code_page.h"

namespace {

std::u16string yesNo(bool yes) {
    return yes ? u"是" : u"No";
}

std::u16string format(const char* pattern, int a, int b = 0, const char* text = "") {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, text);
    return utf8ToUtf16(buffer);
}

const CategoryPalette& categoryColours() {
    const ThemeState& theme = themeState();
    return theme.palette ? theme.palette->categories : themePalette(1102).categories;
}

// The device rows take category colours, so a theme change recolours them
// like every other list: the default device as audio files, a usable device
// as other files, a disabled one as hidden files.
COLORREF deviceColour(int glyph) {
    const CategoryPalette& colours = categoryColours();
    if (glyph == DeviceGlyphDefault) return colours.audio;
    if (glyph == DeviceGlyphEnabled) return colours.otherFile;
    return colours.hidden;
}

void addTextRow(ListGrid& list, int column, const char* ansi) {
    TextBuffer text;
    text.assignAnsi(ansi ? ansi : "");
    list.setCellText(column, -1, text.c_str(), -1);
}

}  // namespace

std::vector<std::pair<std::u16string, std::u16string>> deviceCapabilityRows(const BASS_INFO& info) {
    const auto i = [](DWORD value) { return static_cast<int>(value); };
    const DWORD flags = info.flags;
    return {
        {u"驱动支持 DirectSound", (flags & DSCAPS_EMULDRIVER) ? u"No" : u"是"},
        {u"单声道支持", yesNo(flags & DSCAPS_SECONDARYMONO)},
        {u"立体声支持", yesNo(flags & DSCAPS_SECONDARYSTEREO)},
        {u"8-bit 支持", yesNo(flags & DSCAPS_SECONDARY8BIT)},
        {u"16-bit 支持", yesNo(flags & DSCAPS_SECONDARY16BIT)},
        {u"硬件可用内存", format("%i", i(info.hwfree))},
        {u"硬件总共内存", format("%i", i(info.hwsize))},
        {u"可用采样槽", format("%i (%i 3D slots)", i(info.freesam), i(info.free3d))},
        {u"支持的采样码流", format("From %i to %i%s", i(info.minrate), i(info.maxrate),
                                   (flags & DSCAPS_CONTINUOUSRATE) ? " (all)" : " (not all)")},
        {u"DirectSound 版本", format("%i", i(info.dsver))},
        {u"声道数支持", format("%i", i(info.speakers))},
        {u"输出采样率（仅 Vista+）", format("%i", i(info.freq))},
    };
}

void fillDeviceLists(ListGrid& devices, ListGrid& capabilities) {
    const int top = devices.topRow;
    devices.clearRows(false);
    const DWORD inUse = BASS_GetDevice();
    int focus = -1;
    BASS_DEVICEINFO info{};
    for (DWORD n = 1; BASS_GetDeviceInfo(n, &info); ++n) {
        if (!devices.addRow()) break;
        int glyph = DeviceGlyphDisabled;
        if (info.flags & BASS_DEVICE_DEFAULT) {
            glyph = DeviceGlyphDefault;
        } else if (info.flags & BASS_DEVICE_ENABLED) {
            glyph = DeviceGlyphEnabled;
        }
        devices.setCellValue(0, glyph);
        addTextRow(devices, 1, info.name);
        addTextRow(devices, 2, info.driver);
        devices.setRowColour(-1, deviceColour(glyph));
        if (n == inUse) focus = devices.rowCount - 1;
    }
    devices.topRow = std::max(0, std::min(top, devices.rowCount - 1));
    // The focus moves without a notification: the page would take it as the
    // user choosing that device. On "No sound" (not listed) no row holds it,
    // so that any row, the default's too, is a choice.
    devices.focusRow = focus;

    capabilities.clearRows(false);
    BASS_INFO caps{};
    if (!BASS_GetInfo(&caps)) return;
    const COLORREF plain = categoryColours().otherFile;
    for (const auto& [caption, value] : deviceCapabilityRows(caps)) {
        if (!capabilities.addRow()) break;
        capabilities.setCellText(0, -1, caption.c_str(), -1);
        capabilities.setCellText(1, -1, value.c_str(), -1);
        capabilities.setRowColour(-1, plain);
    }
}
