// The file browser in a toolkit window, to try by hand (under Xvfb or on a
// desktop): a FileList browsing this machine's folders in any of the six
// themes, with the current folder in a path box above it.
//
//   quelmor_browser_demo [--theme ID] [--folder PATH] [--drives] [--screenshot FILE]
//
// Keys in the list: Enter (or a double click) opens the row, Backspace goes
// up, F2 switches to the next theme, F5 lists the folder again. --drives
// starts at the drive list (the mount points) instead of a folder. --screenshot
// paints the window, writes its contents as a binary PPM and ends.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_categories.h"
#include "gui/caption_bar.h"
#include "gui/edit_box.h"
#include "gui/file_browser.h"
#include "gui/gui_window.h"
#include "tests/gui/demo/demo_window.h"
#include "gui/list_grid.h"
#include "gui/themes.h"
#include "platform/bitmaps.h"
#include "platform/message_queue.h"
#include "platform/timers.h"
#include "platform/window_system.h"

namespace {

// Sizes in pixels. The list starts at 19 + 4 + 20 + 4 = 47.
constexpr int DemoWidth = 560;
constexpr int DemoHeight = 420;
constexpr int CaptionHeight = 19;
constexpr int PathHeight = 20;
constexpr int Gap = 4;

// Held in one global, because the window procedure and the widget callbacks are free functions
// that are given no pointer to it.
struct BrowserDemo {
    GuiWindow window;
    CaptionBar* caption = nullptr;
    EditBox* pathBox = nullptr;
    ListGrid* list = nullptr;
    FileBrowser browser;
    std::uint32_t themeId = 1099;
};

BrowserDemo demo;

// Keeps the path box in step with browser.path after each navigation.
void showPath() {
    demo.pathBox->text.assign(demo.browser.path.view());
    demo.pathBox->redraw();
}

void layOut() {
    // The client size is the window size minus its borders. The list fills what is left below 47,
    // leaving a 4-pixel gap on each side.
    const int w = demo.window.width - demo.window.borderLeft - demo.window.borderRight;
    const int h = demo.window.height - demo.window.borderTop - demo.window.borderBottom;
    const int listTop = CaptionHeight + Gap + PathHeight + Gap;
    demo.caption->setBounds(0, 0, w, CaptionHeight);
    demo.pathBox->setBounds(Gap, CaptionHeight + Gap, w - 2 * Gap, PathHeight);
    demo.list->setBounds(Gap, listTop, w - 2 * Gap, h - listTop - Gap);
}

void nextTheme() {
    // Steps to the next theme id and wraps from the last back to FirstThemeId.
    demo.themeId = demo.themeId >= FirstThemeId + ThemeCount - 1 ? FirstThemeId : demo.themeId + 1;
    applyTheme(demo.themeId, demo.window);
    std::u16string title = u"Quelmor file browser: ";
    title += themePalette(demo.themeId).name;
    demo.caption->setTitle(title.c_str());
    demo.caption->redraw();
}

LRESULT onListKey(HWND, UINT message, WPARAM wParam, LPARAM) {
    // Only key-downs are handled, and none while the list's search mode is taking typed keys.
    // Answering 0 leaves the key to the list.
    if (message != WM_KEYDOWN || !demo.list || demo.list->searchMode) return 0;
    switch (wParam) {
        case VK_RETURN:
            demo.browser.enter();
            break;
        case VK_BACK:
            demo.browser.goUp();
            break;
        case VK_F2:
            nextTheme();
            // Switching theme leaves the path unchanged, so it returns without calling showPath.
            return 1;
        case VK_F5:
            // The drive list's path starts with ChooseDriveText and is not relisted. For a folder,
            // a copy of the path is taken first, since open takes a pointer and browser.path is
            // what it navigates.
            if (!demo.browser.path.view().starts_with(ChooseDriveText)) {
                const std::u16string folder(demo.browser.path.view());
                demo.browser.open(folder.c_str());
            }
            break;
        default:
            return 0;
    }
    showPath();
    return 1;
}

LRESULT onCaption(HWND, UINT message, WPARAM, LPARAM) {
    // Answers 1 to button releases on the caption and 0 to everything else.
    return message == WM_LBUTTONUP ? 1 : 0;
}

LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return demoWindowMessage(demo.window, hwnd, message, wParam, lParam, layOut, demo.list != nullptr);
}

// The audio engine fills the audio categories in the player; the demo names
// a few formats itself.
void fillAudioCategories() {
    FileCategoryTable& table = fileCategories();
    for (const char16_t* extension : {u"flac", u"wav", u"ape", u"wv"}) addExtension(table.at(CategoryLossless), extension);
    for (const char16_t* extension : {u"mp3", u"ogg", u"opus", u"m4a", u"aac", u"wma"})
        addExtension(table.at(CategoryLossy), extension);
    for (const char16_t* extension : {u"mod", u"xm", u"it", u"s3m", u"mid"})
        addExtension(table.at(CategoryModules), extension);
}


// The window's back buffer (its client area) as a binary PPM.
bool writeBackBuffer(const char* path) {
    const Surface& buffer = demo.window.backBuffer;
    const int w = buffer.width;
    const int h = buffer.height;
    if (!buffer.bitmap || w <= 0 || h <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    // The negative height gives top-down rows, which is the order PPM expects. GetDIBits returns
    // the number of scan lines it copied, and anything short of h counts as failure.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (GetDIBits(buffer.memoryDC, buffer.bitmap, 0, static_cast<UINT>(h), bgra.data(), &info, DIB_RGB_COLORS) != h)
        return false;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(bgra.size() / 4 * 3);
    // Each BGRA pixel becomes R, G, B taken from bytes 2, 1 and 0; alpha is dropped.
    for (std::size_t i = 0; i < bgra.size(); i += 4) rgb.insert(rgb.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", w, h);
    std::fwrite(rgb.data(), 1, rgb.size(), file);
    return std::fclose(file) == 0;
}

std::u16string widen(const char* text) {
    std::u16string wide;
    // Each byte becomes one char16_t of the same value. Going through unsigned char keeps bytes of
    // 0x80 and above from turning negative.
    for (const char* p = text; *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return wide;
}

}  // namespace

int main(int argc, char** argv) {
    const char* screenshot = nullptr;
    bool drives = false;
    const char* home = std::getenv("HOME");
    // Starts from HOME, or from "/" when HOME is unset.
    std::u16string folder = home ? widen(home) : u"/";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--drives") == 0) drives = true;
        // --drives takes no value, so it is checked first. The other flags are read only when a
        // value follows them.
        if (i + 1 >= argc) continue;
        if (std::strcmp(argv[i], "--screenshot") == 0)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--theme") == 0)
            demo.themeId = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--folder") == 0)
            folder = widen(argv[++i]);
    }
    demo.themeId = effectiveThemeId(demo.themeId);

    initWindow(u"Quelmor file browser", demo.window, CentreWindow, CentreWindow, DemoWidth, DemoHeight);
    createWindow(procedure, demo.window, 0);
    if (!demo.window.hwnd) {
        std::fprintf(stderr, "quelmor_browser_demo: no display\n");
        return 1;
    }
    std::u16string title = u"Quelmor file browser: ";
    title += themePalette(demo.themeId).name;
    demo.caption = new CaptionBar(onCaption, title.c_str());
    addWidget(demo.caption, demo.window);
    demo.pathBox = new EditBox(u"", Gap, CaptionHeight + Gap, 200, PathHeight, nullptr);
    addWidget(demo.pathBox, demo.window);
    demo.list = new ListGrid(Gap, 50, 200, 200, onListKey);
    // Without a working file list the demo exits with status 1.
    if (!setupFileList(*demo.list)) return 1;
    addWidget(demo.list, demo.window);
    demo.list->font.height = 17;
    demo.list->thinScrollBars();
    demo.list->idleFocusBar = true;

    // The list is registered with the theme state before applyTheme runs. The audio categories are
    // filled only after applyTheme has built the category table.
    themeState().fileList = demo.list;
    applyTheme(demo.themeId, demo.window);  // builds the category table
    fillAudioCategories();
    demo.browser.list = demo.list;
    // With --drives, or when the folder cannot be opened, it starts at the drive list with the
    // path set to "/".
    if (drives || !demo.browser.open(folder.c_str())) {
        demo.browser.path.assign(u"/");
        demo.browser.showDrives();
    }
    showPath();
    setFocus(demo.list->index, demo.window, false);
    showWindow(0, demo.window);

    int status = 0;
    // In screenshot mode it pumps messages for a while, repaints everything and presents before
    // reading the back buffer. A failed write gives status 1.
    if (screenshot) {
        pumpFor(300);
        redrawAll(demo.window);
        present(demo.window);
        status = writeBackBuffer(screenshot) ? 0 : 1;
    } else {
        MSG message;
        // GetMessageW returns 0 on WM_QUIT, which ends the loop.
        while (GetMessageW(&message, 0, 0, 0)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    destroyWindow(demo.window);
    releaseThemeState();
    return status;
}
