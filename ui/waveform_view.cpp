#include "ui/waveform_view.h"

#include "audio/waveform_scan.h"
#include "core/app_state.h"
#include "gui/widget.h"
#include "platform/window_system.h"
#include "ui/main_window.h"

bool startWaveformView() {
    MainWindow& m = mainWindow();
    const AppState& state = appState();
    WaveformScanRequest request;
    const bool windowShown = m.window.hwnd && IsWindowVisible(m.window.hwnd);
    request.viewShown = state.isSeekGraphical && !state.isSmall && windowShown;
    request.trackLengthMs = m.seekBar ? m.seekBar->maximum : 0;
    request.skipSilence = state.isSkipSilence;
    request.notifyWindow = m.window.hwnd;
    request.notifyMessage = WM_REDRAWWIDGET;
    request.notifyParam = m.seekBar ? static_cast<WPARAM>(m.seekBar->index) : 0;
    // A bar that turns graphical before the overview ever had a size gets one now.
    if (request.viewShown && m.seekBar && !waveformStore().bitmap) {
        resizeWaveformView(m.seekBar->width - 2, m.seekBar->height - 2);
    }
    return startWaveformScan(request);
}

void drawWaveformView(Surface& surface, int x, int y, int left, int right) {
    copyWaveform(surface.memoryDC, x, y, left, right);
}

void resizeWaveformView(int width, int height) {
    // The bar's repaints keep following its look while the overview is rebuilt.
    waveformStore().seekGraphical = appState().isSeekGraphical && !appState().isSmall;
    resizeWaveform(width, height);
}
