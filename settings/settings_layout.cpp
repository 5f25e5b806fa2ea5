// Placement of the dialog's widgets for the client size. The page list and
// the engine load box stand on every page; each page places its own widgets
// right of the page list. Values not named here stay as created.
#include <algorithm>

#include "settings/settings_internal.h"

namespace {

// Each K handed to setBounds leaves that coordinate or size as created, so most x and y values
// come from the widgets' constructors, such as 119 and 30 for the statistics list.
constexpr int K = KeepValue;
// Width kept free for the option lists beside the about canvas and the device list. With a client
// width of 660 and the canvas at x 119, the canvas gets 660 - 204 - 119 - 18 = 319, and the lists
// start at 119 + 319 + 9 = 447.
constexpr int SideListWidth = 204;
constexpr int EditHeight = 19;
constexpr int ButtonHeight = 23;
// With the client height of 578 and the page list at y 30, the list is 578 - 19 - 30 - 18 = 511
// high and ends at 541. The engine load box then sits at 550 and ends at 569.
constexpr int PageTop = 30;

// right and bottom read the bounds as they are now, so each call must follow the setBounds of the
// widget it measures.
int right(const Widget* widget) {
    return widget->x + widget->width;
}

int bottom(const Widget* widget) {
    return widget->y + widget->height;
}

// Right-aligns the pair, leaving room for two 94-pixel buttons and 13 pixels, but keeps it 9
// pixels clear of defaults, whose y it shares, so defaults must be placed first. With W 660 the
// start is 459 unless defaults ends past 450.
void placeRegisterButtons(SettingsDialog& d, int W) {
    const int x = std::max(right(d.defaults) + 9, W - 94 - 94 - 13);
    d.registerAll->setBounds(x, d.defaults->y, K, K);
    d.unregisterAll->setBounds(right(d.registerAll) + 4, d.defaults->y, K, K);
}

void layoutGeneral(SettingsDialog& d, int W, int H) {
    Canvas* about = d.about;
    // The canvas leaves the option column and, below it, a 19-pixel row for the music folder box
    // with 9 pixels above and below.
    about->setBounds(K, K, W - SideListWidth - about->x - 18, H - EditHeight - about->y - 18);
    d.musicFolder->setBounds(K, bottom(about) + 9, about->width, K);
    const int x = right(about) + 9;
    for (Widget* widget : {static_cast<Widget*>(d.themeList), static_cast<Widget*>(d.osdList),
                           static_cast<Widget*>(d.shellList), static_cast<Widget*>(d.trayList),
                           static_cast<Widget*>(d.miscList), static_cast<Widget*>(d.smallMargin)}) {
        widget->setBounds(x, K, K, K);
    }
    d.bigMargin->setBounds(right(d.smallMargin) + 6, K, K, K);
}

void layoutAudio(SettingsDialog& d, int W, int H) {
    ListGrid* devices = d.deviceList;
    devices->setBounds(K, K, W - SideListWidth - devices->x - 18, K);
    ListGrid* capabilities = d.capabilityList;
    // The capability list keeps its position and stretches to 9 pixels from the right and bottom
    // edges.
    capabilities->setBounds(K, K, W - capabilities->x - 9, H - capabilities->y - 9);
    d.playbackList->setBounds(right(devices) + 9, K, K, K);
    d.volumeList->setBounds(right(devices) + 9, K, K, K);
}

void layoutHotkeys(SettingsDialog& d, int W, int H) {
    ListGrid* hotkeys = d.hotkeyList;
    // Leaves a 23-pixel button row with a 9-pixel gap above and below it.
    hotkeys->setBounds(K, K, W - hotkeys->x - 9, H - ButtonHeight - hotkeys->y - 18);
    d.defaults->setBounds(K, bottom(hotkeys) + 9, K, K);
    placeRegisterButtons(d, W);
}

void layoutHotkeySettings(SettingsDialog& d, int W, int H) {
    ListGrid* hotkeys = d.hotkeyList;
    hotkeys->setBounds(K, K, W - hotkeys->x - 9, 209);
    // The modifier columns of the switcher line up with the hotkey list's.
    hotkeys->layoutColumns();
    ListGrid* switcher = d.switcherList;
    // Both counts are checked so that columns[1] exists on each list.
    if (switcher->columnCount > 1 && hotkeys->columnCount > 1)
        switcher->columns[1].width = hotkeys->columns[1].width;
    switcher->setBounds(K, bottom(hotkeys) + 9, W - switcher->x - 9, 25);
    ListGrid* launcher = d.launcherList;
    launcher->setBounds(K, bottom(switcher) + 9, hotkeys->width, K);
    // A second call, because the height depends on the y set just above: what remains after the
    // edit row, the button row and three 9-pixel gaps.
    launcher->setBounds(K, K, K, H - EditHeight - ButtonHeight - launcher->y - 27);
    const int rowY = bottom(launcher) + 9;
    d.add->setBounds(K, rowY, K, K);
    d.remove->setBounds(K, rowY, K, K);
    d.command->setBounds(K, rowY, W - 46 - d.command->x - 13, K);
    d.apply->setBounds(right(d.command) + 4, rowY, K, K);
    d.defaults->setBounds(K, bottom(d.command) + 9, K, K);
    placeRegisterButtons(d, W);
}

void layoutPlugins(SettingsDialog& d, int W, int H) {
    ListGrid* plugins = d.pluginList;
    plugins->setBounds(K, K, W - plugins->x - 9, H - ButtonHeight - plugins->y - 18);
    // 110 wide and 9 pixels from the right edge, but never left of the page list's right edge plus
    // 9.
    d.reload->setBounds(std::max(right(d.pageList) + 9, W - 110 - 9), bottom(plugins) + 9, K, K);
}

void layoutStatistics(SettingsDialog& d, int W, int H) {
    ListGrid* statistics = d.statisticsList;
    statistics->setBounds(K, K, W - statistics->x - 9, H - ButtonHeight - statistics->y - 18);
    d.statisticsSwitch->setBounds(right(d.pageList) + 9, bottom(statistics) + 9, K, K);
    d.reset->setBounds(std::max(right(d.statisticsSwitch) + 9, W - 110 - 9), d.statisticsSwitch->y, K, K);
}

}  // namespace

void layoutSettingsDialog() {
    SettingsDialog& d = settingsDialog();
    // Nothing is placed until the window exists and reset, the record's widget 30, is set; the
    // pointers used below are not checked one by one.
    if (!d.window || !d.reset) return;
    const GuiWindow& w = *d.window;
    const int W = w.width - w.borderLeft - w.borderRight;
    const int H = w.height - w.borderTop - w.borderBottom;
    d.caption->setBounds(K, K, W, K);
    d.pageList->setBounds(K, K, K, H - EditHeight - PageTop - 18);
    d.engineLoad->setBounds(K, bottom(d.pageList) + 9, K, K);
    // Only the page on show is placed; other pages' widgets keep their last bounds, and a page
    // outside 0 to 5 gets only the shared widgets.
    switch (currentPage()) {
        case PageGeneral:
            layoutGeneral(d, W, H);
            break;
        case PageAudio:
            layoutAudio(d, W, H);
            break;
        case PageHotkeys:
            layoutHotkeys(d, W, H);
            break;
        case PageHotkeySettings:
            layoutHotkeySettings(d, W, H);
            break;
        case PagePlugins:
            layoutPlugins(d, W, H);
            break;
        case PageStatistics:
            layoutStatistics(d, W, H);
            break;
        default:
            break;
    }
}
