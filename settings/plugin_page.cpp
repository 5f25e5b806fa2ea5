// The plug-in page: the engine's format list (the two built-in rows, then a
// row per loaded plug-in) and the button that loads the library and its
// plug-ins again.
#include "audio/engine.h"
#include "media/panel_commands.h"
#include "settings/settings_internal.h"
#include "ui/main_window.h"

namespace {

LRESULT onReload(HWND, UINT message, WPARAM, LPARAM) {
    if (message != WM_LBUTTONUP) return 1;
    ListGrid& list = *settingsDialog().pluginList;
    const int focus = list.focusRow;
    restartEngine(audioEngine(), DeviceInUse);
    fillPluginList();
    list.focusRow = std::min(focus, list.rowCount - 1);
    list.redraw();
    // Files of newly loaded formats now show as audio.
    if (mainWindow().window.hwnd && mainWindow().fileList) refreshFileList(true);
    return 1;
}

}  // namespace

void addPluginWidgets() {
    SettingsDialog& d = settingsDialog();
    d.pluginList = addDialogWidget(new ListGrid(119, 30, 100, 100, nullptr));
    d.reload = addDialogWidget(new Button(u"重载所有插件", onReload, 0, 0, 110, 23));
}

void setUpPluginList() {
    ListGrid& list = *settingsDialog().pluginList;
    list.addColumns(3);
    list.setColumnTitle(0, u"名称");
    list.setColumnTitle(1, u"格式");
    list.setColumnTitle(2, u"插件路径");
    list.columns[2].widthMode = WidthFill;
    list.font.height = 17;
}

void fillPluginList() {
    ListGrid& list = *settingsDialog().pluginList;
    const CategoryPalette& colours = currentPalette().categories;
    list.clearRows(true);
    int row = 0;
    for (const FormatEntry* entry : audioEngine().formatList) {
        if (!entry || !list.addRow()) continue;
        TextBuffer name;
        if (entry->groupName) name.assignAnsi(entry->groupName);
        list.setCellText(0, -1, name.c_str(), -1);
        list.setCellText(1, -1, entry->extensionFilter.c_str(), -1);
        list.setCellText(2, -1, entry->libraryFile.c_str(), -1);
        list.setRowColour(-1, row < 2 ? colours.image : colours.folder);
        ++row;
    }
    redrawWidget(&list);
}
