// The statistics page: the play statistics table, the switch that turns
// recording on and off, and the reset that empties the table at once.
#include "core/app_state.h"
#include "media/play_statistics.h"
#include "settings/settings_internal.h"

namespace {

const char16_t* const StatisticsTitles[] = {u"艺术家", u"标题",     u"专辑",    u"流派",
                                            u"年份",   u"播放时间", u"播放次数"};

LRESULT onStatisticsSwitch(HWND, UINT message, WPARAM, LPARAM) {
    // The button's own toggle look follows the click.
    if (message == WM_LBUTTONUP) appState().isScrobblerEnabled = !appState().isScrobblerEnabled;
    return 1;
}

LRESULT onReset(HWND, UINT message, WPARAM, LPARAM) {
    if (message != WM_LBUTTONUP) return 1;
    clearStatistics(statLog());
    fillStatisticsPage();
    redrawWidget(settingsDialog().statisticsList);
    return 1;
}

}  // namespace

void addStatisticsWidgets() {
    SettingsDialog& d = settingsDialog();
    d.statisticsList = addDialogWidget(new ListGrid(119, 30, 100, 100, nullptr));
    d.statisticsSwitch = addDialogWidget(new Button(u"启用记录", onStatisticsSwitch, 119, 0, 110, 23));
    d.reset = addDialogWidget(new Button(u"复位统计数据", onReset, 0, 0, 110, 23));
}

void setUpStatisticsPage() {
    SettingsDialog& d = settingsDialog();
    ListGrid& list = *d.statisticsList;
    list.addColumns(7);
    for (int c = 0; c < 7; ++c) list.setColumnTitle(c, StatisticsTitles[c]);
    list.font.height = 17;
    d.statisticsSwitch->toggleState = appState().isScrobblerEnabled ? ToggleOn : ToggleOff;
}

void fillStatisticsPage() {
    fillStatisticsTable(statLog(), *settingsDialog().statisticsList);
}
