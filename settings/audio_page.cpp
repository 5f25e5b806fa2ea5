// The audio page: the output devices and the capabilities of the one in use,
// the playback switches and what the volume bar controls.
#include "audio/engine.h"
#include "core/app_state.h"
#include "settings/settings_internal.h"

namespace {

// Width shared by the playback and volume lists.
constexpr int SideListWidth = 204;

// Filling is left to a hook; when no hook is installed, both lists stay as they are.
void fillDevices() {
    SettingsDialog& d = settingsDialog();
    SettingsDialogHooks& hooks = settingsDialogHooks();
    if (hooks.fillDeviceLists) hooks.fillDeviceLists(d.deviceList, d.capabilityList);
}

// Only focus changes are handled. The code uses lParam as the row the focus returns to when the
// newly focused row is disabled.
LRESULT onDeviceList(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COMMAND || wParam != ListFocusChanged) return 1;
    SettingsDialog& d = settingsDialog();
    ListGrid& list = *d.deviceList;
    const int row = list.focusRow;
    if (row < 0 || row >= list.rowCount) return 1;
    if (glyphAt(list, row) == ListNoIcon) {
        // A disabled device cannot be chosen: the focus goes straight back.
        list.focusRow = static_cast<int>(lParam);
        return 1;
    }
    // List rows count from 0 while restartEngine is given row + 1, so row 0 restarts the engine on
    // device 1. Both lists are then refilled and redrawn.
    restartEngine(audioEngine(), row + 1);
    fillDevices();
    redrawWidget(d.deviceList);
    redrawWidget(d.capabilityList);
    return 1;
}

LRESULT onPlaybackList(HWND, UINT message, WPARAM wParam, LPARAM) {
    ListGrid& list = *settingsDialog().playbackList;
    if (!isActivation(message, wParam)) return 1;
    AppState& state = appState();
    // This order must match the rows added in setUpAudioPage; for example, row 2 toggles
    // isSupressStandby.
    bool* options[] = {&state.isSmoothPause, &state.isRememberPosInTrack, &state.isSupressStandby,
                       &state.isSkipSilence};
    const int row = list.focusRow;
    // Rows outside 0-3, whether there is no focus or the row lies past the four options, are
    // ignored.
    if (row < 0 || row > 3) return 1;
    // The playback code reads these options when it needs them.
    bool& option = *options[row];
    option = !option;
    setGlyph(list, row, option ? GlyphCheckOn : GlyphCheckOff);
    list.redraw();
    return 1;
}

LRESULT onVolumeList(HWND, UINT message, WPARAM wParam, LPARAM) {
    ListGrid& list = *settingsDialog().volumeList;
    AppState& state = appState();
    const int row = list.focusRow;
    if (message == WM_COMMAND && wParam == ListFocusChanged) {
        // Rows 0-2 are the radio choices, and the row index is stored directly as pVolumeControls.
        // Focusing the row already chosen changes nothing.
        if (row < 0 || row > 2 || static_cast<std::uint32_t>(row) == state.pVolumeControls) return 1;
        state.pVolumeControls = static_cast<std::uint32_t>(row);
        for (int r = 0; r < 3; ++r) setGlyph(list, r, r == row ? GlyphRadioOn : GlyphRadioOff);
        list.redraw();
    } else if (isActivation(message, wParam) && row == 3) {
        state.isVolumeAutoCenter = !state.isVolumeAutoCenter;
        setGlyph(list, 3, state.isVolumeAutoCenter ? GlyphCheckOn : GlyphCheckOff);
        list.redraw();
    }
    return 1;
}

}  // namespace

void addAudioWidgets() {
    SettingsDialog& d = settingsDialog();
    // The device list is 187 pixels high, and the capability list starts 9 pixels below it at 30 +
    // 187 + 9.
    d.deviceList = addDialogWidget(new ListGrid(119, 30, 100, 187, onDeviceList));
    d.capabilityList = addDialogWidget(new ListGrid(119, 30 + 187 + 9, 100, 100, nullptr));
    d.playbackList = addDialogWidget(new ListGrid(0, 30, SideListWidth, 90, onPlaybackList));
    // The volume list starts 7 pixels below the 90-pixel playback list.
    d.volumeList = addDialogWidget(new ListGrid(0, 30 + 90 + 7, SideListWidth, 90, onVolumeList));
}

// Must run after addAudioWidgets, which creates the four lists this function dereferences.
void setUpAudioPage() {
    SettingsDialog& d = settingsDialog();
    const AppState& state = appState();

    ListGrid& devices = *d.deviceList;
    devices.addColumns(3);
    setUpGlyphColumn(devices, 0, devices.inset + 13);
    devices.columns[0].ownHeader = 0;
    devices.columns[1].gridAfter = 0;
    devices.setColumnTitle(1, u"音频设备");
    devices.setColumnTitle(2, u"设备驱动");
    devices.columns[2].widthMode = WidthFill;
    devices.idleFocusBar = true;
    devices.font.height = 17;

    ListGrid& capabilities = *d.capabilityList;
    capabilities.addColumns(2);
    capabilities.setColumnTitle(0, u"信息");
    capabilities.setColumnTitle(1, u"值");
    capabilities.columns[1].widthMode = WidthFill;
    capabilities.font.height = 17;

    setUpOptionList(*d.playbackList, u"回放");
    addCheckRow(*d.playbackList, u"平滑播放/暂停", state.isSmoothPause);
    addCheckRow(*d.playbackList, u"记忆音轨位置", state.isRememberPosInTrack);
    addCheckRow(*d.playbackList, u"播放时禁止自动待机", state.isSupressStandby);
    addCheckRow(*d.playbackList, u"跳过音频结尾的无声段", state.isSkipSilence);

    setUpOptionList(*d.volumeList, u"音量栏控制");
    addRadioRow(*d.volumeList, u"系统主音量", state.pVolumeControls == 0);
    addRadioRow(*d.volumeList, u"系统波形音量", state.pVolumeControls == 1);
    addRadioRow(*d.volumeList, u"播放器音量", state.pVolumeControls == 2);
    addCheckRow(*d.volumeList, u"自动设置音量中心平衡", state.isVolumeAutoCenter);
    // Focus is set only for a stored value of 0-2; any other value shows all three radios off and
    // leaves the focus unset.
    if (state.pVolumeControls <= 2) d.volumeList->setFocusRow(static_cast<int>(state.pVolumeControls));
}

// Only the device lists need refilling; the option rows are built once in setUpAudioPage.
void fillAudioPage() {
    fillDevices();
}
