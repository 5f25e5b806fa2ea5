// The settings dialog's record, opening, window procedure, closing, page
// switching and theme.
#include "settings/settings_dialog.h"

#include <algorithm>

#include "audio/engine.h"
#include "core/app_state.h"
#include "gui/themes.h"
#include "platform/bitmap_loader.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "settings/settings_internal.h"
#include "ui/main_window.h"

namespace {

constexpr const char16_t* DialogTitle = u"设置";
constexpr unsigned DialogIcon = 103;
constexpr unsigned GlyphBitmap = 113;
constexpr int GlyphCell = 13;
constexpr int PageRowHeight = 20;
constexpr int EngineLoadCapacity = 40;

const char16_t* const PageNames[SettingsPageCount] = {u"一般",     u"音频",        u"热键",
                                                      u"热键设定", u"插件 (输入)", u"歌曲记录"};

// The hooks that setSettingsDialogHooks swaps. A replacement returns the previous set, so a caller
// can put it back.
SettingsDialogHooks hooks;

// Calls of the procedure in progress: a close asked for from inside a
// widget's handling (the caption's close button, Escape) waits until the
// outermost call returns, so that no widget is freed under its own feet.
int procedureDepth = 0;
bool closeRequested = false;

LRESULT onCaption(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// Choosing a page row rebuilds the dialog for that page.
LRESULT onPageList(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && wParam == ListFocusChanged) showPage();
    return 1;
}

// One row per page in PageNames order, so a row's index is the page number that currentPage
// returns.
void setUpPageList(ListGrid& list) {
    list.addColumns(1);
    list.columns[0].widthMode = WidthFill;
    list.keyColumn = 0;
    list.fillMode = true;
    list.headerHeight = 0;
    list.font.height = PageRowHeight;
    list.idleFocusBar = true;
    list.solidFocusBar = true;
    const COLORREF colour = currentPalette().categories.otherFile;
    for (int page = 0; page < SettingsPageCount; ++page) {
        list.addRow();
        list.setCellText(0, page, PageNames[page], -1);
        list.setRowColour(page, colour);
    }
}

// Caption, page list and CPU box take indices 0 to 2, which showPage never hides. The count must
// equal SettingsWidgetCount and no slot may be null, since showPage addresses widgets by index. A
// false result makes openSettingsDialog close again.
bool createDialogWidgets() {
    SettingsDialog& d = settingsDialog();
    d.caption = addDialogWidget(new CaptionBar(onCaption, DialogTitle));
    d.pageList = addDialogWidget(new ListGrid(10, 30, 100, 100, onPageList));
    d.engineLoad = addDialogWidget(new EditBox(u"CPU: ", 10, 0, 100, 19, nullptr));
    addGeneralWidgets();
    addAudioWidgets();
    addHotkeyWidgets();
    addPluginWidgets();
    addStatisticsWidgets();
    GuiWindow& w = dialogWindow();
    if (w.widgetCount != SettingsWidgetCount) return false;
    for (int i = 0; i < w.widgetCount; ++i) {
        if (!w.widgets[i]) return false;
    }
    return true;
}

// Destroys the window and releases the glyph strip. The static record is then destroyed and
// rebuilt in place, so every field returns to its default. The window record is moved into a local
// first, so it is freed only when closeNow returns, after the reset.
void closeNow() {
    SettingsDialog& d = settingsDialog();
    // Cleared first, so that a pending request cannot lead to a second close.
    closeRequested = false;
    if (!d.window) return;
    GuiWindow& w = *d.window;
    destroyWindow(w);
    releaseStrip(d.glyphs);
    std::unique_ptr<GuiWindow> gone = std::move(d.window);
    d.~SettingsDialog();
    new (&d) SettingsDialog();
}

LRESULT dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SettingsDialog& d = settingsDialog();
    GuiWindow& w = *d.window;
    // A taken key that types nothing (F5, an arrow) has no character to
    // swallow: the next key press ends the wait, so that it is not the
    // user's next typed character that disappears.
    if (message == WM_KEYDOWN) d.swallowNextCharacter = false;
    if (message == WM_CHAR && d.swallowNextCharacter) {
        d.swallowNextCharacter = false;
        return finishMessage(w, hwnd, message, wParam, lParam, DefWindowProcW(hwnd, message, wParam, lParam));
    }
    // While a capture is on, key and character messages never reach the widgets. A key down goes
    // to captureKeyDown and a character goes to the default procedure.
    if (d.captureState != 0 && (message == WM_KEYDOWN || message == WM_CHAR)) {
        LRESULT result = 0;
        if (message == WM_KEYDOWN) {
            captureKeyDown(wParam);
        } else {
            result = DefWindowProcW(hwnd, message, wParam, lParam);
        }
        return finishMessage(w, hwnd, message, wParam, lParam, result);
    }

    handleMessage(w, &message, wParam, lParam);
    LRESULT result = 0;
    switch (message) {
        // After the widgets have handled a key down, captureKeyDown moves an armed capture to
        // waiting, or with no capture lets Escape close the dialog.
        case WM_KEYDOWN:
            captureKeyDown(wParam);
            break;
        case WM_TIMER:
            updateEngineLoad();
            break;
        case WM_SIZE:
        case WM_SIZING:
            if (w.caption) layoutSettingsDialog();
            result = DefWindowProcW(hwnd, message, wParam, lParam);
            break;
        case WM_USER:
            if (wParam == LayoutRequestWParam && lParam == LayoutRequestLParam && w.caption)
                layoutSettingsDialog();
            break;
        // The close is only recorded here, and no finishMessage runs for it.
        // settingsDialogProcedure runs closeNow once the outermost call returns.
        case WM_CLOSE:
            closeRequested = true;
            return 0;
        case WM_DESTROY:
            d.hwnd = 0;
            d.caption = nullptr;
            break;
        // Returning nonzero to WM_ERASEBKGND reports the background as erased. WM_NCPAINT never
        // reaches the default procedure, so neither message is drawn by it.
        case WM_ERASEBKGND:
        case WM_NCPAINT:
            result = 1;
            break;
        // Keeping F10 and SC_KEYMENU from the default procedure stops the keyboard from entering
        // menu mode.
        case WM_SYSKEYDOWN:
            if (wParam != VK_F10) result = DefWindowProcW(hwnd, message, wParam, lParam);
            break;
        case WM_SYSCOMMAND:
            if (wParam != SC_KEYMENU) result = DefWindowProcW(hwnd, message, wParam, lParam);
            break;
        default:
            result = DefWindowProcW(hwnd, message, wParam, lParam);
            break;
    }
    // Skip finishMessage when the window record is no longer there.
    if (!d.window) return result;
    return finishMessage(w, hwnd, message, wParam, lParam, result);
}

}  // namespace

SettingsDialogHooks setSettingsDialogHooks(SettingsDialogHooks replacement) {
    SettingsDialogHooks previous = std::move(hooks);
    hooks = std::move(replacement);
    return previous;
}

SettingsDialogHooks& settingsDialogHooks() {
    return hooks;
}

// The one dialog record, made on first use; closeNow resets it in place.
SettingsDialog& settingsDialog() {
    static SettingsDialog dialog;
    return dialog;
}

GuiWindow& dialogWindow() {
    return *settingsDialog().window;
}

const ThemePalette& currentPalette() {
    return themePalette(appState().Theme);
}

// The page list's focus row is the page number; before the list exists the result is 0.
int currentPage() {
    const ListGrid* pages = settingsDialog().pageList;
    return pages ? pages->focusRow : 0;
}

void redrawWidget(Widget* widget) {
    if (widget && settingsDialog().hwnd) widget->redraw();
}

// Inside a call of the window procedure, the close waits for the outermost call to return;
// otherwise it happens now.
void closeSettingsDialog() {
    if (procedureDepth > 0) {
        closeRequested = true;
        return;
    }
    closeNow();
}

HWND settingsWindowHandle() {
    return settingsDialog().hwnd;
}

void applyDialogTheme() {
    SettingsDialog& d = settingsDialog();
    if (!d.window) return;
    GuiWindow& w = *d.window;
    // Rows carry the category colours of the theme the dialog was last given;
    // an id the dialog never had counts as the default theme.
    if (w.themeId < static_cast<int>(FirstThemeId) ||
        w.themeId >= static_cast<int>(FirstThemeId) + ThemeCount)
        w.themeId = 1102;
    applyTheme(appState().Theme, w, nullptr);
    if (d.captureTarget && d.captureState != 0) {
        // The capture keeps its own colours over the theme's.
        const bool dark = effectiveThemeId(appState().Theme) < 1102;
        d.captureTarget->focusTop = dark ? 0x3240B3 : 0xAEA6FF;
        d.captureTarget->focusBottom = dark ? 0x25347D : 0x7D71FF;
    }
}

// A second open brings the existing window to the front, restoring it first if it is minimized.
void openSettingsDialog() {
    SettingsDialog& d = settingsDialog();
    if (d.hwnd) {
        if (IsIconic(d.hwnd)) SendMessageW(d.hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        SetForegroundWindow(d.hwnd);
        return;
    }
    if (d.window) closeNow();  // a close still pending from a nested call
    const AppState& state = appState();
    d.window = std::make_unique<GuiWindow>();
    GuiWindow& w = *d.window;

    initWindow(DialogTitle, w, CentreWindow, CentreWindow, DialogWidth, DialogHeight);
    const GuiWindow& main = mainWindow().window;
    // Directly left of the player when there is room for it there. Where
    // the player is now: a move the window manager ran reaches the window's
    // record, not the toolkit's copy of its position.
    RECT player{};
    // Example: a dialog 500 wide beside a player whose left edge is at 700 gets x = 200. With the
    // player's left edge at 400 there is no room, and the centred position stays.
    if (main.hwnd && GetWindowRect(main.hwnd, &player) && w.width < player.left) w.x = player.left - w.width;
    DWORD exStyle = WS_EX_APPWINDOW | WS_EX_TOOLWINDOW;
    if (state.isOnTop) exStyle |= WS_EX_TOPMOST;
    createWindow(settingsDialogProcedure, w, exStyle);
    // d.hwnd is set only after createWindow returns, so any message sent while the window is being
    // created goes to DefWindowProcW in settingsDialogProcedure.
    d.hwnd = w.hwnd;
    if (!d.hwnd || !createDialogWidgets()) {
        closeNow();
        return;
    }

    // The glyphs every check box and radio button of the dialog draws.
    loadStrip(d.glyphs, GlyphBitmap, GlyphCell, w.backBuffer.memoryDC);
    d.caption->icon = LoadIconW(nullptr, MAKEINTRESOURCEW(DialogIcon));
    d.caption->ownsIcon = d.caption->icon != nullptr;
    d.caption->textEffect = TextEffectShadow;
    d.caption->useMenuButton = false;
    applyTheme(state.Theme, w, nullptr);

    resizeSurface(w.backBuffer, w.width, w.height);
    relayout(w);

    // The about widget keeps its own font instead of the window's.
    createFont(d.about->font, u"Verdana", 24, 700, DEFAULT_CHARSET);
    d.about->font.inherit = false;
    d.engineLoad->text.reserve(EngineLoadCapacity);
    setUpPageList(*d.pageList);
    setUpGeneralPage();
    setUpAudioPage();
    setUpHotkeyLists();
    setUpPluginList();
    setUpStatisticsPage();

    setFocus(1, w, false);
    showPage();

    // The height is the fixed client height plus the window's top and bottom borders. The top edge
    // is kept at screen coordinate 0 or below it.
    const int clientHeightWanted = SettingsClientHeight + w.borderTop + w.borderBottom;
    MoveWindow(w.hwnd, w.x, std::max(w.y, 0), w.width, clientHeightWanted, FALSE);
    syncBounds(w);
    showWindow(0, w);
}

// Hides every widget from index 3 on, shows the range that the current page owns, then fills that
// page's data. The hotkey list is cleared first because both hotkey pages fill it, with entries 0
// to 30 or 31 to 41.
void showPage() {
    SettingsDialog& d = settingsDialog();
    if (!d.window || !d.hotkeyList) return;
    GuiWindow& w = *d.window;
    d.hotkeyList->clearRows(true);
    for (int i = 3; i < w.widgetCount; ++i) w.widgets[i]->visible = false;
    auto showRange = [&](int first, int last) {
        for (int i = first; i <= last && i < w.widgetCount; ++i) w.widgets[i]->visible = true;
    };
    switch (currentPage()) {
        case PageGeneral:
            showRange(3, 11);
            break;
        case PageAudio:
            showRange(12, 15);
            fillAudioPage();
            break;
        case PageHotkeys:
            showRange(16, 19);
            fillHotkeyRows(0, 31);
            break;
        case PageHotkeySettings:
            showRange(16, 25);
            fillLauncherRows();
            fillSwitcherRow();
            fillHotkeyRows(31, 42);
            break;
        case PagePlugins:
            showRange(26, 27);
            fillPluginList();
            break;
        case PageStatistics:
            showRange(28, 30);
            fillStatisticsPage();
            break;
        default:
            break;
    }
    if (w.hwnd) {
        // Some sizes are worked out from positions the same run sets: the
        // second run completes them.
        SendMessageW(w.hwnd, WM_SIZE, SizeWithoutRelayout, 0);
        SendMessageW(w.hwnd, WM_SIZE, SizeWithoutRelayout, 0);
    }
    redrawAll(w);
    present(w);
}

// Replaces everything after the last space of the CPU box with the current load text, so "CPU: "
// plus the old value becomes "CPU: " plus the new one. Without a space, the whole text is
// replaced. The redraw is skipped when nothing changed.
void updateEngineLoad() {
    SettingsDialog& d = settingsDialog();
    if (!d.engineLoad) return;
    TextBuffer load;
    cpuLoadText(load, 3);
    std::u16string text(d.engineLoad->text.view());
    const auto blank = text.rfind(u' ');
    text.resize(blank == std::u16string::npos ? 0 : blank + 1);
    text += load.view();
    if (text == d.engineLoad->text.view()) return;
    d.engineLoad->text.assign(text);
    redrawWidget(d.engineLoad);
}

// Messages for another window, or arriving with no dialog record, go to the default procedure. The
// depth counter lets closeSettingsDialog and WM_CLOSE wait; the close runs here when the outermost
// call returns.
LRESULT settingsDialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SettingsDialog& d = settingsDialog();
    if (!d.window || !hwnd || hwnd != d.hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
    ++procedureDepth;
    const LRESULT result = dispatch(hwnd, message, wParam, lParam);
    --procedureDepth;
    if (procedureDepth == 0 && closeRequested) closeNow();
    return result;
}
