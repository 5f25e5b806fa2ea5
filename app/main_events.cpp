// What the main window's controls start in the running player.
#include "app/hand_over.h"
#include "app/main_procedure.h"
#include "audio/system_volume.h"
#include "audio/waveform_scan.h"
#include "core/app_state.h"
#include "platform/message_queue.h"
#include "platform/system_mixer.h"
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
    void drawWaveform(Surface& surface, int x, int y, int left, int right) override {
        drawWaveformView(surface, x, y, left, right);
    }
    std::uint64_t waveformRevision() override { return ::waveformRevision(); }
    void resizeWaveform(int width, int height) override { resizeWaveformView(width, height); }

    // pVolumeControls 0 and 1 put the system's master or wave line behind
    // the slider; one that cannot be read leaves the slider where it is.
    std::uint32_t readVolume(bool& muted) override {
        if (!systemTarget()) return MainWindowEvents::readVolume(muted);
        const bool wave = appState().pVolumeControls == 1;
        muted = isSystemMuted(wave);
        const std::int32_t value = getSystemVolume(wave);
        const Slider* slider = mainWindow().volume;
        if (value < 0) return slider ? static_cast<std::uint32_t>(std::max(slider->value, 0)) : 0;
        return static_cast<std::uint32_t>(value);
    }
    void applyVolume(std::uint32_t value) override {
        if (!systemTarget()) return MainWindowEvents::applyVolume(value);
        setSystemVolume(appState().pVolumeControls == 1, value);
    }
    void toggleMute() override {
        if (!systemTarget()) return MainWindowEvents::toggleMute();
        toggleSystemMute(appState().pVolumeControls == 1);
    }

private:
    static bool systemTarget() { return appState().pVolumeControls < 2; }
};

}  // namespace

MainWindowEvents* playerWindowEvents() {
    static PlayerWindowEvents events;
    return &events;
}

void installSystemVolume() {
    refreshSystemVolume();
    // Another program moved the system volume: the slider follows at once
    // when it shows that volume.
    setSystemMixerWatcher([] {
        if (appState().pVolumeControls < 2) volumeTick();
    });
}

void installWaveformHooks() {
    MainWindowHooks hooks = mainWindowHooks();
    hooks.startWaveformScan = [] { startWaveformView(); };
    setMainWindowHooks(hooks);
}

void endWaveform() {
    freeWaveform();
}
