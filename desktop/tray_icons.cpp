#include "desktop/tray_icons.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/app_state.h"
#include "platform/bitmap_loader.h"
#include "platform/bitmaps.h"
#include "platform/device_context.h"
#include "platform/keyboard_layout.h"
#include "platform/system_times.h"
#include "platform/timers.h"

namespace {

constexpr UINT TrayCallbackMessage = WM_APP;
constexpr UINT CpuIconId = 0;
constexpr UINT LanguageIconId = 1;
constexpr UINT AddFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
constexpr UINT ModifyFlags = NIF_ICON | NIF_TIP;
// The meter's own timer: it wakes a resting loop for the samples, which
// the 10 ms tick, resting while nothing else happens, would not.
constexpr UINT_PTR CpuSampleTimerId = 0x7E50;

// The meter's picture, bottom row first, one hexadecimal digit per pixel of
// the standard 16-colour palette.
constexpr const char* MeterRows[16] = {
    "0000000000000000", "0000000000000000", "008fffffffffff00", "0080202020202f00",
    "0082222222222f00", "0080202020202f00", "0082222222222f00", "0080202020202f00",
    "0082222222222f00", "0080202020202f00", "0082222222222f00", "0080202020202f00",
    "0082222222222f00", "0080202020202f00", "0088888888888f00", "0000000000000000",
};
// A level's bar row from pixel 2 to 13: grey, ten bright green, white.
constexpr const char* BarRow = "8aaaaaaaaaaf";

constexpr std::uint32_t StandardPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

int hexDigit(char c) {
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

// Process-wide, as the meter and the language icon remember them.
int lastLevel = -1;
int lastLanguage = -1;

std::vector<std::unique_ptr<TrayIcon>> trayList;
HWND sampleOwner = 0;
unsigned samplingPeriod = 0;  // of the running timer, 0 when none

void sampleTimer(HWND, UINT, UINT_PTR, DWORD) {
    updateTrayIcons();
}

// The timer runs exactly while the meter is shown in a notification area,
// at its sample spacing: without a tray manager nobody sees the meter, and
// the manager that comes docks it and starts the samples again.
void keepSampleTimer() {
    if (!sampleOwner) return;
    const unsigned wanted = appState().isShowCPU && trayManagerPresent() ? CpuUsageIcon::samplePeriod() : 0;
    if (wanted == samplingPeriod) return;
    if (wanted) {
        if (SetTimer(sampleOwner, CpuSampleTimerId, wanted, sampleTimer)) samplingPeriod = wanted;
    } else {
        KillTimer(sampleOwner, CpuSampleTimerId);
        samplingPeriod = 0;
    }
}

HICON iconFromPixels(const std::array<std::uint32_t, 256>& pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -16;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return nullptr;
    }
    std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
    HICON icon = createIconFromBitmap(bitmap);
    DeleteObject(bitmap);
    return icon;
}

}  // namespace

// ---- Base ----------------------------------------------------------------------------

TrayIcon::TrayIcon(HWND owner, UINT id) {
    data_.hWnd = owner;
    data_.uID = id;
    data_.uCallbackMessage = TrayCallbackMessage;
}

bool TrayIcon::add() {
    data_.uFlags = AddFlags;
    return Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
}

void TrayIcon::modifyOrAdd() {
    data_.uFlags = ModifyFlags;
    // Fails when the notification area lost the icon (its manager restarted).
    if (!Shell_NotifyIconW(NIM_MODIFY, &data_)) add();
}

void TrayIcon::removeFromTray() {
    Shell_NotifyIconW(NIM_DELETE, &data_);
}

void TrayIcon::setTip(std::u16string_view tip) {
    const std::size_t length = std::min(tip.size(), std::size(data_.szTip) - 1);
    std::copy_n(tip.begin(), length, data_.szTip);
    data_.szTip[length] = u'\0';
}

// ---- CPU usage -------------------------------------------------------------------------

std::array<std::uint32_t, 256> cpuMeterPixels(int level) {
    std::array<std::uint32_t, 256> pixels{};
    for (int row = 0; row < 16; ++row) {
        // Rows 3 .. 3 + level - 1 (counted from the bottom) hold the bar.
        const bool bar = row >= 3 && row < 3 + level;
        for (int x = 0; x < 16; ++x) {
            char digit = MeterRows[row][x];
            if (bar && x >= 2 && x <= 13) digit = BarRow[x - 2];
            pixels[static_cast<std::size_t>((15 - row) * 16 + x)] =
                0xFF000000u | StandardPalette[hexDigit(digit)];
        }
    }
    return pixels;
}

CpuUsageIcon::CpuUsageIcon(HWND owner) : TrayIcon(owner, CpuIconId) {
    for (int level = 0; level < 12; ++level)
        icons_[static_cast<std::size_t>(level)] = iconFromPixels(cpuMeterPixels(level));
    data_.hIcon = icons_[0];
    if (appState().isShowCPU) add();
    haveTimes_ = GetSystemTimes(&previousIdle_, &previousKernel_, &previousUser_) != FALSE;
    lastSample_ = GetTickCount();
}

CpuUsageIcon::~CpuUsageIcon() {
    removeFromTray();
    for (HICON icon : icons_)
        if (icon) DestroyIcon(icon);
}

int CpuUsageIcon::levelOf(std::uint64_t busy, std::uint64_t total) {
    if (total == 0) return -1;
    return static_cast<int>((busy * 11 + total / 2) / total);
}

int CpuUsageIcon::percentOf(std::uint64_t busy, std::uint64_t total) {
    if (total == 0) return 0;
    return static_cast<int>((busy * 100 + total / 2) / total);
}

unsigned CpuUsageIcon::samplePeriod() {
    return appState().isTrayUpdateLow ? 500 : 100;
}

void CpuUsageIcon::update(bool force) {
    if (!appState().isShowCPU) return;
    // Nobody sees the meter without a notification area; the manager that
    // comes docks the kept icon and the samples go on.
    if (!force && !trayManagerPresent()) return;
    // Every 10 or 50 ticks of 10 ms: counted in time, as the tick rests
    // while the player is idle and then comes only with the meter's timer.
    const std::uint32_t now = GetTickCount();
    if (!force && now - lastSample_ < samplePeriod() - 5) return;
    lastSample_ = now;
    std::uint64_t idle = 0, kernel = 0, user = 0;
    // Without counters the meter stays at level 0.
    const bool changed =
        haveTimes_ && GetSystemTimes(&idle, &kernel, &user) && takeSample(idle, kernel, user);
    // A forced update follows turning the meter on: it goes back into the
    // notification area even when the load kept its level meanwhile.
    if (force && !changed) modifyOrAdd();
}

bool CpuUsageIcon::takeSample(std::uint64_t idle, std::uint64_t kernel, std::uint64_t user) {
    const std::uint64_t dIdle = idle - previousIdle_;
    const std::uint64_t dKernel = kernel - previousKernel_;
    const std::uint64_t dUser = user - previousUser_;
    previousIdle_ = idle;
    previousKernel_ = kernel;
    previousUser_ = user;
    const std::uint64_t total = dKernel + dUser;
    if (total == 0) return false;
    const std::uint64_t busy = total > dIdle ? total - dIdle : 0;
    const int level = levelOf(busy, total);
    if (level == lastLevel || level >= 12) return false;
    lastLevel = level;
    data_.hIcon = icons_[static_cast<std::size_t>(level)];
    char16_t tip[64];
    char text[64];
    std::snprintf(text, sizeof text, "CPU Usage: %i%%", percentOf(busy, total));
    std::size_t n = 0;
    for (; text[n]; ++n) tip[n] = static_cast<char16_t>(text[n]);
    setTip(std::u16string_view(tip, n));
    modifyOrAdd();
    return true;
}

// ---- Keyboard language ---------------------------------------------------------------

KeyboardLanguageIcon::KeyboardLanguageIcon(HWND owner) : TrayIcon(owner, LanguageIconId) {
    for (unsigned i = 0; i < 3; ++i) icons_[i] = LoadIconW(nullptr, MAKEINTRESOURCEW(124 + i));
    data_.hIcon = icons_[0];
    if (appState().isShowLanguage) add();
}

KeyboardLanguageIcon::~KeyboardLanguageIcon() {
    removeFromTray();
    for (HICON icon : icons_)
        if (icon) DestroyIcon(icon);
}

void KeyboardLanguageIcon::update(bool force) {
    if (!appState().isShowLanguage) return;
    const WORD language = foregroundKeyboardLanguage();
    if (language == lastLanguage && !force) return;
    showLanguage(language);
}

void KeyboardLanguageIcon::showLanguage(WORD language) {
    lastLanguage = language;
    switch (language) {
        case 1049:
            data_.hIcon = icons_[0];
            setTip(u"Russian");
            break;
        case 1033:
            data_.hIcon = icons_[1];
            setTip(u"English");
            break;
        case 1041:
            data_.hIcon = icons_[2];
            setTip(u"Japanese");
            break;
        default:
            data_.hIcon = nullptr;
            setTip(u"Unsupported");
            break;
    }
    modifyOrAdd();
}

// ---- The list --------------------------------------------------------------------------

void createTrayIcons(HWND owner) {
    destroyTrayIcons();
    trayList.push_back(std::make_unique<CpuUsageIcon>(owner));
    trayList.push_back(std::make_unique<KeyboardLanguageIcon>(owner));
    sampleOwner = owner;
    samplingPeriod = 0;
    setTrayManagerWatch([](bool) { keepSampleTimer(); });
    keepSampleTimer();
}

void applyTrayIconSettings() {
    const bool wanted[] = {appState().isShowCPU, appState().isShowLanguage};
    for (std::size_t i = 0; i < trayList.size() && i < std::size(wanted); ++i) {
        if (wanted[i]) {
            trayList[i]->update(true);
        } else {
            trayList[i]->remove();
        }
    }
    keepSampleTimer();
}

void destroyTrayIcons() {
    if (sampleOwner && samplingPeriod) KillTimer(sampleOwner, CpuSampleTimerId);
    setTrayManagerWatch({});
    sampleOwner = 0;
    samplingPeriod = 0;
    trayList.clear();
}

void updateTrayIcons() {
    for (auto& icon : trayList) icon->update(false);
    keepSampleTimer();
}

TrayIcon* trayIcon(int index) {
    return index >= 0 && index < static_cast<int>(trayList.size())
               ? trayList[static_cast<std::size_t>(index)].get()
               : nullptr;
}

void resetTrayMemories() {
    lastLevel = -1;
    lastLanguage = -1;
}
