// What the main window's controls start in the running player.
#include "app/hand_over.h"
#include "app/main_procedure.h"
#include "audio/waveform_scan.h"
#include "platform/message_queue.h"
#include "ui/main_window.h"
#include "ui/main_window_hosts.h"
#include "ui/waveform_view.h"

namespace {

class PlayerWindowEvents : public MainWindowEvents {
public:
    void settingsPressed() override {
        const HWND hwnd = mainWindow().window.hwnd;
        if (hwnd) SendMessageW(hwnd, WM_COMMAND, CommandSettings, 0);
    }
    void locationEntered(const std::u16string& text) override { openTypedLocation(text); }
    bool startWaveformScan() override { return startWaveformView(); }
    void drawWaveform(Surface& surface, int x, int y) override { drawWaveformView(surface, x, y); }
    void resizeWaveform(int width, int height) override { resizeWaveformView(width, height); }
};

}  // namespace

MainWindowEvents* playerWindowEvents() {
    static PlayerWindowEvents events;
    return &events;
}

void installWaveformHooks() {
    MainWindowHooks hooks = mainWindowHooks();
    hooks.startWaveformScan = [] { startWaveformView(); };
    setMainWindowHooks(hooks);
}

void endWaveform() {
    freeWaveform();
}
