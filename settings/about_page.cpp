// The About canvas of the general page: the player's title, what it is, its
// command line and the formats the loaded plug-ins support.
#include <algorithm>

#include "core/app_state.h"
#include "core/file_categories.h"
#include "gui/drawing.h"
#include "gui/themes.h"
#include "platform/device_context.h"
#include "settings/settings_internal.h"
#include "ui/main_window.h"

namespace {

// Fixed head of the About text; aboutBodyText appends the lists of supported formats after it.
constexpr const char16_t* AboutBlock =
    u"Quelmor 是一款轻量级、功能强大的音频播放器  \r\n"
    u"\r\n"
    u"命令行语法（示例）:           \r\n"
    u"\tquelmor \"/home/user/Music/1.mp3\"\r\n"
    u"\tquelmor \"/home/user/Music/\"\r\n"
    u"Modifiers:\r\n"
    u"\tno modifier - opens specified file in player or folder in PlayList\r\n"
    u"\t/add - add specified file/folder to PlayList\r\n"
    u"\t/f - makes FileList follow opening file to the folder it is located in\r\n"
    u"\t/a - does /f and makes Quelmor add all nearby files to PlayList\r\n"
    u"\t/fs - force start (use to run more than one instance at a time)\r\n";

// Appends one category's extensions as "*.a, *.b". The leading "*." is written even when the
// category is missing or has no extensions, which leaves a bare "*.".
void appendExtensions(std::u16string& text, int category) {
    text += u"*.";
    const FileCategory* entry = fileCategories().at(category);
    if (!entry) return;
    bool first = true;
    for (const TextBuffer* extension : entry->extensions) {
        if (!first) text += u", *.";
        text += extension->view();
        first = false;
    }
}

void paintAbout() {
    SettingsDialog& d = settingsDialog();
    Canvas& canvas = *d.about;
    GuiWindow& window = dialogWindow();
    Surface& surface = window.backBuffer;
    if (!surface.memoryDC || !d.miscList) return;
    const ListGrid& look = *d.miscList;
    const std::uint32_t theme = effectiveThemeId(appState().Theme);
    const CategoryPalette& colours = currentPalette().categories;

    beginWidgetDrawing(surface, canvas.font, canvas.x, canvas.y);
    const int w = canvas.width;
    const int h = canvas.height;
    drawBevel(surface, 0, 0, w, h, look.frameLight, look.frameDark);
    // Theme 1102 insets the body fill by two pixels on the right and bottom edges instead of one.
    const int o = theme == 1102 ? 2 : 1;
    fillRectangle(surface, RECT{1, 1, w - o, h - o}, look.bodyTop);

    // The text box keeps an 8-pixel margin. std::max stops its right edge from falling left of its
    // left edge when the canvas is narrower than 16 pixels.
    RECT box{8, 8, std::max(w - 8, 8), h - 8};
    setTextAlignment(surface, TA_CENTER | TA_TOP);
    // Theme ids up to 1101 take the title colour from the video category, and later themes take it
    // from the web category.
    setTextColour(surface, theme <= 1101 ? colours.video : colours.web);
    drawTextWhole(surface, w / 2, 10, mainWindow().window.title, &box);
    // The body starts one title line plus 6 pixels below the top of the box.
    box.top += fontHeight(surface, canvas.font) + 6;

    const std::u16string body = aboutBodyText();
    // The body is drawn in the dialog window's font, not in the canvas font used for the title.
    SelectObject(surface.memoryDC, window.font.handle);
    setTextAlignment(surface, TA_LEFT | TA_TOP);
    setTextColour(surface, colours.folder);
    DrawTextW(surface.memoryDC, body.c_str(), static_cast<int>(body.size()), &box, DT_WORDBREAK);
    endWidgetDrawing(surface);
}

}  // namespace

std::u16string aboutBodyText() {
    std::u16string text = AboutBlock;
    text += u"\r\n所支持格式（加载插件）:";
    text += std::u16string(17, u' ');
    text += u"\r\n\tLossless:\r\n";
    appendExtensions(text, CategoryLossless);
    text += u"\r\n    Lossy:\r\n";
    appendExtensions(text, CategoryLossy);
    text += u"\r\n    Music:\r\n";
    appendExtensions(text, CategoryModules);
    text += u"\r\n    Meta: *.cue, *.m3u";
    return text;
}

LRESULT aboutCanvasEvent(HWND, UINT message, WPARAM, LPARAM) {
    // Painting happens only on WM_NCPAINT. Any other message returns 0, and so does a hidden
    // canvas or a missing dialog window; 1 means the canvas was painted.
    if (message != WM_NCPAINT) return 0;
    SettingsDialog& d = settingsDialog();
    if (!d.about || !d.about->visible || !d.window) return 0;
    paintAbout();
    return 1;
}
