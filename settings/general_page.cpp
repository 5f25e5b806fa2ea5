// The general page: themes, on-screen display, shell integration, tray
// options, miscellaneous switches, the two margin sliders, the music folder
// box and the About canvas. Every change takes effect at once.
#include <algorithm>
#include <string>

#include "core/app_state.h"
#include "gui/themes.h"
#include "media/panel_commands.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "settings/settings_internal.h"
#include "ui/main_window.h"

namespace {

// Left edge of the About canvas and of the music folder box.
constexpr int SideListX = 119;
constexpr int SideListWidth = 204;
constexpr int Gap = 7;
// Highest slider value. A slider value v stands for margin v - 1, so margins run from -1 to 10.
constexpr int MarginMaximum = 11;
constexpr const char16_t* MusicFolderHint = u"在此填写你的音乐文件夹路径 (快捷键Ctrl+2，以便快速访问)";

// Row r names theme FirstThemeId + r.
const char16_t* const ThemeNames[ThemeCount] = {u"Dark Modern",  u"Dark Flat",  u"Dark",
                                                u"Windows 2000", u"Windows XP", u"Light"};
// The show-icons check row comes right after the theme radio rows.
constexpr int ShowIconsRow = ThemeCount;

// Does nothing while the main window has no handle.
void sendMain(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HWND hwnd = mainWindow().window.hwnd) SendMessageW(hwnd, message, wParam, lParam);
}

// Turns only the chosen row on; a chosen value outside 0..count-1 turns every row off.
void setRadioGlyphs(ListGrid& list, int count, int chosen) {
    for (int row = 0; row < count; ++row) setGlyph(list, row, row == chosen ? GlyphRadioOn : GlyphRadioOff);
}

// Inverts a check row's option and shows the new glyph; returns the new value.
bool invertCheck(ListGrid& list, int row, bool& option) {
    option = !option;
    setGlyph(list, row, option ? GlyphCheckOn : GlyphCheckOff);
    return option;
}

// ---- Theme list ----------------------------------------------------------------------

void chooseTheme(int row) {
    AppState& state = appState();
    SettingsDialog& d = settingsDialog();
    // For example, row 2 selects theme FirstThemeId + 2. Out-of-range rows, and the row of the
    // current theme, return before anything changes.
    const std::uint32_t id = FirstThemeId + static_cast<std::uint32_t>(row);
    if (row < 0 || row >= ThemeCount || id == state.Theme) return;
    state.Theme = id;
    setRadioGlyphs(*d.themeList, ThemeCount, row);
    MainWindow& m = mainWindow();
    sendMain(WM_SIZE, SizeWithoutRelayout, 0);
    sendMain(WM_SIZE, SizeWithoutRelayout, 0);
    // A compact main window has its height refitted before the theme is applied.
    if (m.compact) refitHeight();
    // The main window is themed first, then the dialog. The dialog is laid out again and its page
    // shown before both windows get a non-client repaint.
    if (m.window.hwnd) applyTheme(id, m.window, &m);
    applyDialogTheme();
    relayout(dialogWindow());
    showPage();
    sendMain(WM_NCPAINT, 1, 0);
    if (d.hwnd) SendMessageW(d.hwnd, WM_NCPAINT, 1, 0);
}

// Switches column 0 of the FileList and the PlayList between an icon column and a hidden number
// column; a missing list, or one with no columns, is skipped.
void showIcons(bool on) {
    MainWindow& m = mainWindow();
    for (ListGrid* list : {m.fileList, m.playListGrid}) {
        if (!list || list->columnCount == 0) continue;
        list->columns[0].type = on ? ColumnIcon : ColumnHiddenNumber;
        redrawWidget(list);
        if (m.window.hwnd) list->redraw();
    }
    // The theme list is redrawn too, because it holds the show-icons row.
    redrawWidget(settingsDialog().themeList);
}

LRESULT onThemeList(HWND, UINT message, WPARAM wParam, LPARAM) {
    ListGrid& list = *settingsDialog().themeList;
    // Theme rows act on a focus change, like radio buttons, while the show-icons row acts on
    // activation. Focusing ShowIconsRow reaches chooseTheme, which returns because that row is out
    // of range.
    if (message == WM_COMMAND && wParam == ListFocusChanged) {
        chooseTheme(list.focusRow);
    } else if (isActivation(message, wParam) && list.focusRow == ShowIconsRow) {
        showIcons(invertCheck(list, ShowIconsRow, appState().isShowIcons));
        list.redraw();
    }
    return 1;
}

// ---- OSD list ------------------------------------------------------------------------

void chooseOsdView(int row) {
    AppState& state = appState();
    // Only rows 0-2 exist, and choosing the current view again does nothing.
    if (row < 0 || row > 2 || static_cast<std::uint32_t>(row) == state.OSDView) return;
    state.OSDView = static_cast<std::uint32_t>(row);
    setRadioGlyphs(*settingsDialog().osdList, 3, row);
    SettingsDialogHooks& hooks = settingsDialogHooks();
    // View 0 draws the OSD and shows it; views 1 and 2 both hide it here.
    if (row == 0) {
        if (hooks.drawOsd) hooks.drawOsd(true);
        if (hooks.setOsdShown) hooks.setOsdShown(true);
    } else if (hooks.setOsdShown) {
        hooks.setOsdShown(false);
    }
}

LRESULT onOsdList(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && wParam == ListFocusChanged)
        chooseOsdView(settingsDialog().osdList->focusRow);
    return 1;
}

// ---- Shell list ----------------------------------------------------------------------

LRESULT onShellList(HWND, UINT message, WPARAM wParam, LPARAM) {
    ListGrid& list = *settingsDialog().shellList;
    if (!isActivation(message, wParam)) return 1;
    AppState& state = appState();
    SettingsDialogHooks& hooks = settingsDialogHooks();
    const int row = list.focusRow;
    // Rows 0 and 1 are the two folder verbs, and row 2 is the audio file associations.
    if (row == 0 || row == 1) {
        bool& option = row == 0 ? state.isSIOpenFolder : state.isSIAddFolder;
        // The verb toggle inverts the option itself as it writes or deletes
        // the verb.
        if (hooks.toggleFolderVerb) {
            // The glyph below reads option after either branch, so it shows whatever value the
            // hook or this code left.
            hooks.toggleFolderVerb(row);
        } else {
            option = !option;
        }
        setGlyph(list, row, option ? GlyphCheckOn : GlyphCheckOff);
    } else if (row == 2) {
        const bool on = invertCheck(list, row, state.isSIWithAudioFiles);
        if (hooks.setAssociations) hooks.setAssociations(on);
    } else {
        return 1;
    }
    list.redraw();
    return 1;
}

// ---- Tray list -----------------------------------------------------------------------

void switchTrayIcon(TrayIconChoice icon, bool on) {
    SettingsDialogHooks& hooks = settingsDialogHooks();
    // Switching on updates the icon to its shown state; switching off removes it.
    if (on) {
        if (hooks.updateTrayIcon) hooks.updateTrayIcon(icon, true);
    } else if (hooks.removeTrayIcon) {
        hooks.removeTrayIcon(icon);
    }
}

// The language icon is refreshed as if it were switched on, so that the
// start button's date has its place recomputed; its own state is kept.
void refreshLanguageIcon() {
    AppState& state = appState();
    SettingsDialogHooks& hooks = settingsDialogHooks();
    // Without a trayIconShown hook, the stored option decides whether the icon counts as shown.
    const bool shown = hooks.trayIconShown ? hooks.trayIconShown(TrayIconChoice::Language) : state.isShowLanguage;
    const bool saved = state.isShowLanguage;
    state.isShowLanguage = true;
    // A shown icon is removed and added back; a hidden one is added and then removed again, so it
    // ends hidden.
    if (shown) {
        if (hooks.removeTrayIcon) hooks.removeTrayIcon(TrayIconChoice::Language);
        if (hooks.updateTrayIcon) hooks.updateTrayIcon(TrayIconChoice::Language, true);
    } else {
        if (hooks.updateTrayIcon) hooks.updateTrayIcon(TrayIconChoice::Language, true);
        if (hooks.removeTrayIcon) hooks.removeTrayIcon(TrayIconChoice::Language);
    }
    // isShowLanguage was forced true only for the duration of the hook calls above.
    state.isShowLanguage = saved;
}

LRESULT onTrayList(HWND, UINT message, WPARAM wParam, LPARAM) {
    ListGrid& list = *settingsDialog().trayList;
    if (!isActivation(message, wParam)) return 1;
    AppState& state = appState();
    switch (list.focusRow) {
        case 0:
            // The rows are, in order, language icon, CPU icon, start-button date and slow updates,
            // matching setUpGeneralPage.
            switchTrayIcon(TrayIconChoice::Language, invertCheck(list, 0, state.isShowLanguage));
            break;
        case 1:
            switchTrayIcon(TrayIconChoice::Cpu, invertCheck(list, 1, state.isShowCPU));
            break;
        case 2:
            // Toggling the date refreshes the language icon, whatever the icon's own setting is.
            invertCheck(list, 2, state.isStartDate);
            refreshLanguageIcon();
            break;
        case 3:
            // Slow tray updates only store the option; nothing else is called here.
            invertCheck(list, 3, state.isTrayUpdateLow);
            break;
        default:
            return 1;
    }
    list.redraw();
    return 1;
}

// ---- Miscellaneous list --------------------------------------------------------------

// The FileList listed again with the same entry focused, centred.
void relistKeepingFocus() {
    MainWindow& m = mainWindow();
    ListGrid* list = m.fileList;
    if (!list || !m.window.hwnd) return;
    // The key text is copied into remembered before relisting, so the lookup does not rely on the
    // old cell. A null cell becomes an empty string.
    const char16_t* focused = list->cellText(list->keyColumn, list->focusRow);
    const std::u16string remembered = focused ? focused : u"";
    refreshFileList(false);
    const int row = list->findRow(list->keyColumn, remembered.c_str());
    // When the entry is no longer listed, the focus stays where refreshFileList put it.
    if (row >= 0) list->setFocusRowCentred(row);
    list->redraw();
}

LRESULT onMiscList(HWND, UINT message, WPARAM wParam, LPARAM) {
    ListGrid& list = *settingsDialog().miscList;
    if (!isActivation(message, wParam)) return 1;
    AppState& state = appState();
    MainWindow& m = mainWindow();
    switch (list.focusRow) {
        case 0:
            // The option flips even when there is no visualiser; when there is one, its visibility
            // follows the new value.
            if (m.visualiser) m.visualiser->visible = invertCheck(list, 0, state.isSpectrum);
            sendMain(WM_SIZE, 0, 0);
            sendMain(WM_SIZE, 0, 0);
            break;
        case 1:
            if (m.engineLoad) m.engineLoad->visible = invertCheck(list, 1, state.isCPUUsage);
            sendMain(WM_SIZE, 0, 0);
            break;
        case 2:
            invertCheck(list, 2, state.isMergeCue);
            // Cue merging relists the FileList through refreshFileList(true), while album display
            // uses relistKeepingFocus instead.
            if (m.window.hwnd && m.fileList) refreshFileList(true);
            break;
        case 3:
            invertCheck(list, 3, state.isUseAlbums);
            relistKeepingFocus();
            break;
        case 4: {
            const bool on = invertCheck(list, 4, state.isOnTop);
            // Stay-on-top is applied through the setTopmost hook, only when that hook is
            // installed.
            if (settingsDialogHooks().setTopmost) settingsDialogHooks().setTopmost(on);
            break;
        }
        default:
            return 1;
    }
    list.redraw();
    return 1;
}

// ---- Margin sliders ------------------------------------------------------------------

void marginEvent(Slider& slider, std::int32_t& margin, const char16_t* format, int rightPressValue,
                 UINT message, WPARAM wParam, LPARAM lParam) {
    // The slider asks for its label through WM_NCPAINT, with a TextBuffer in lParam; a null lParam
    // writes nothing.
    if (message == WM_NCPAINT) {
        // The slider shows the margin, not its own value.
        if (auto* text = reinterpret_cast<TextBuffer*>(lParam)) {
            text->assign(format);
            // std::to_string gives ASCII digits and a minus sign, so widening each char to
            // char16_t is enough; for example, margin -1 prints as "-1".
            for (char c : std::to_string(margin)) text->appendChar(static_cast<char16_t>(c));
        }
        return;
    }
    const bool leftDrag = message == WM_MOUSEMOVE && (wParam & MK_LBUTTON);
    // Only a left click, a right click or a drag with the left button held can change the margin.
    if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN && !leftDrag) return;
    // A right click jumps to a preset value capped at the slider maximum: 5 for the small margin
    // and 8 for the big one.
    if (message == WM_RBUTTONDOWN) slider.setValue(std::min(slider.maximum, rightPressValue));
    const int v = slider.value;
    // Slider value v means margin v - 1, so value 6 sets margin 5. Nothing happens when the margin
    // already matches.
    if (v - 1 == margin) return;
    margin = v - 1;
    slider.redraw();
    // After a change, the main window gets a size message without relayout and then a plain one.
    sendMain(WM_SIZE, SizeWithoutRelayout, 0);
    sendMain(WM_SIZE, 0, 0);
}

LRESULT onSmallMargin(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    marginEvent(*settingsDialog().smallMargin, appState().marginSmall, u"边界 小: ", 5, message, wParam,
                lParam);
    return 1;
}

LRESULT onBigMargin(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    marginEvent(*settingsDialog().bigMargin, appState().marginBig, u"边界 大: ", 8, message, wParam, lParam);
    return 1;
}

// ---- Music folder box ----------------------------------------------------------------

LRESULT onMusicFolder(HWND, UINT message, WPARAM, LPARAM) {
    // MusicFolder is overwritten with the box's text on each key-down or character message; other
    // messages leave it alone.
    if (message == WM_KEYDOWN || message == WM_CHAR)
        appState().MusicFolder.assign(settingsDialog().musicFolder->text.view());
    return 1;
}

}  // namespace

// Must run before setUpGeneralPage, which dereferences every widget created here.
void addGeneralWidgets() {
    SettingsDialog& d = settingsDialog();
    d.about = addDialogWidget(new Canvas(aboutCanvasEvent, SideListX, 30));
    d.musicFolder = addDialogWidget(new EditBox(u"", SideListX, 0, 100, 19, onMusicFolder));
    int y = 30;
    // Stacks the side lists from y = 30 with a 7-pixel gap: the theme list spans 30-171, the OSD
    // list starts at 178, and so on. Both sliders get the y left after the misc list, which is
    // 549.
    auto sideList = [&](WidgetCallback callback, int height) {
        ListGrid* list = addDialogWidget(new ListGrid(0, y, SideListWidth, height, callback));
        y += height + Gap;
        return list;
    };
    d.themeList = sideList(onThemeList, 141);
    d.osdList = sideList(onOsdList, 73);
    d.shellList = sideList(onShellList, 73);
    d.trayList = sideList(onTrayList, 90);
    d.miscList = sideList(onMiscList, 107);
    d.smallMargin = addDialogWidget(new Slider(y, 90, 20, onSmallMargin));
    d.bigMargin = addDialogWidget(new Slider(y, 108, 20, onBigMargin));
}

void setUpGeneralPage() {
    SettingsDialog& d = settingsDialog();
    const AppState& state = appState();

    // When MusicFolder is empty, the box shows MusicFolderHint, but MusicFolder itself is not
    // changed here.
    d.musicFolder->text.assign(state.MusicFolder.length() > 0 ? state.MusicFolder.view()
                                                              : std::u16string_view(MusicFolderHint));

    setUpOptionList(*d.themeList, u"主题");
    // Theme rows go first, so that row r maps to FirstThemeId + r and the check row lands at
    // ShowIconsRow.
    for (int row = 0; row < ThemeCount; ++row)
        addRadioRow(*d.themeList, ThemeNames[row],
                    FirstThemeId + static_cast<std::uint32_t>(row) == state.Theme);
    addCheckRow(*d.themeList, u"显示图标", state.isShowIcons);

    // The row order in each list is what the event handlers switch on, so reordering rows here
    // means changing the matching cases there.
    setUpOptionList(*d.miscList, u"杂项");
    addCheckRow(*d.miscList, u"显示频谱", state.isSpectrum);
    addCheckRow(*d.miscList, u"显示 CPU 使用率", state.isCPUUsage);
    addCheckRow(*d.miscList, u"合并 .cue 文件提示", state.isMergeCue);
    addCheckRow(*d.miscList, u"显示专辑为 “1998...”", state.isUseAlbums);
    addCheckRow(*d.miscList, u"总是置顶", state.isOnTop);

    setUpOptionList(*d.trayList, u"托盘选项");
    addCheckRow(*d.trayList, u"显示语言图标", state.isShowLanguage);
    addCheckRow(*d.trayList, u"显示 CPU 负载", state.isShowCPU);
    addCheckRow(*d.trayList, u"“开始”按钮显示日期", state.isStartDate);
    addCheckRow(*d.trayList, u"托盘图标慢速更新", state.isTrayUpdateLow);

    setUpOptionList(*d.osdList, u"OSD 行为");
    addRadioRow(*d.osdList, u"总是显示", state.OSDView == 0);
    addRadioRow(*d.osdList, u"打开文件时显示", state.OSDView == 1);
    addRadioRow(*d.osdList, u"不显示", state.OSDView == 2);

    setUpOptionList(*d.shellList, u"文件夹右键外壳集成");
    addCheckRow(*d.shellList, u" “以 Quelmor 打开”", state.isSIOpenFolder);
    addCheckRow(*d.shellList, u" “添加到 Quelmor 播放列表”", state.isSIAddFolder);
    addCheckRow(*d.shellList, u"关联支持的音频文件", state.isSIWithAudioFiles);

    // A stored view outside 0-2 leaves the focus unset, so it never points past the radio rows.
    if (state.OSDView <= 2) d.osdList->setFocusRow(static_cast<int>(state.OSDView));
    // The subtraction is unsigned, so a Theme below FirstThemeId wraps to a large value that fails
    // the row check.
    const std::uint32_t themeRow = state.Theme - FirstThemeId;
    if (state.Theme >= FirstThemeId && themeRow < ThemeCount)
        d.themeList->setFocusRow(static_cast<int>(themeRow));

    // The maximum is set before the values below, which are clamped to 0-11; for example, a stored
    // margin of 4 shows as slider value 5.
    for (Slider* slider : {d.smallMargin, d.bigMargin}) slider->maximum = MarginMaximum;
    d.smallMargin->setValue(std::clamp(state.marginSmall + 1, 0, MarginMaximum));
    d.bigMargin->setValue(std::clamp(state.marginBig + 1, 0, MarginMaximum));
}
