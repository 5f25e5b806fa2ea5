// The player's icons in the notification area: a meter of the whole
// system's processor load (isShowCPU) and the keyboard language of the
// foreground window (isShowLanguage). Clicks on either reach the main
// window as WM_APP with the mouse message in lParam.
//
// The list holds the CPU icon first and the language icon second. Each
// icon's update(force) is cheap when nothing changed: the tick calls it with
// false, the settings dialog with true after turning an icon on; remove()
// takes an icon out of the notification area (turning it off).
//
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/system_tray.h"

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual void update(bool /*force*/) {}
    virtual void remove() {}

    const NOTIFYICONDATAW& notifyData() const { return data_; }

protected:
    TrayIcon(HWND owner, UINT id);
    // NIM_ADD (message, icon and tip).
    bool add();
    // NIM_MODIFY (icon and tip); when that fails, NIM_ADD.
    void modifyOrAdd();
    void removeFromTray();
    void setTip(std::u16string_view tip);

    NOTIFYICONDATAW data_;
};

// The CPU load bar: twelve pictures for levels 0 to 11, sampled every
// 100 ms (500 ms with isTrayUpdateLow); the tip is "CPU Usage: N%".
class CpuUsageIcon : public TrayIcon {
public:
    explicit CpuUsageIcon(HWND owner);
    ~CpuUsageIcon() override;
    void update(bool force) override;
    void remove() override { removeFromTray(); }

    // The level and percent of a load sample (busy of total time): level
    // 0..11 rounded, or -1 when total is 0.
    static int levelOf(std::uint64_t busy, std::uint64_t total);
    static int percentOf(std::uint64_t busy, std::uint64_t total);
    // The samples' spacing in milliseconds for the current options.
    static unsigned samplePeriod();
    HICON levelIcon(int level) const { return icons_[static_cast<std::size_t>(level)]; }
    // Takes a sample of the given times (kernel includes idle) as update
    // does after reading the system's (tests). False when the meter did not
    // change.
    bool takeSample(std::uint64_t idle, std::uint64_t kernel, std::uint64_t user);

private:
    std::array<HICON, 12> icons_{};
    std::uint64_t previousIdle_ = 0;
    std::uint64_t previousKernel_ = 0;
    std::uint64_t previousUser_ = 0;
    bool haveTimes_ = false;
    std::uint32_t lastSample_ = 0;
};

// The language of the foreground window: Russian, English or Japanese
// pictures and tips, "Unsupported" without a picture for any other.
class KeyboardLanguageIcon : public TrayIcon {
public:
    explicit KeyboardLanguageIcon(HWND owner);
    ~KeyboardLanguageIcon() override;
    void update(bool force) override;
    void remove() override { removeFromTray(); }
    // Shows a language id as update does (tests).
    void showLanguage(WORD language);

private:
    std::array<HICON, 3> icons_{};  // 124 Russian, 125 English, 126 Japanese
};

// The pictures of the CPU meter (level 0..11) as 16 x 16 premultiplied
// pixels, top row first (tests compare against them).
std::array<std::uint32_t, 256> cpuMeterPixels(int level);

// Creates the icons in list order for the owner window and starts the
// meter's sampling timer on it. Icons whose option is off are made but not
// shown.
void createTrayIcons(HWND owner);
// Shows the icons whose option is on and takes out those whose option is
// off, after the settings were read: the icons are made before that, from
// the options' defaults.
void applyTrayIconSettings();
// Removes every icon from the notification area and frees them (ending).
void destroyTrayIcons();
// The tick stage: every icon's update(false).
void updateTrayIcons();
// 0 the CPU icon, 1 the language icon; null before createTrayIcons.
TrayIcon* trayIcon(int index);

// Forgets the process-wide memories (last level, last language) (tests).
void resetTrayMemories();
