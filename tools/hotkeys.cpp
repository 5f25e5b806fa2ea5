/*
 * Keeps one process-wide table of global hotkey bindings, seeded from DefaultHotkeys, whose index
 * is the id used with RegisterHotKey and UnregisterHotKey. registerHotkeys remembers its window in
 * hotkeyWindow, so the reset functions can only release live bindings after it has run. Bindings
 * persist as one 64-bit value per id under a two-digit name, and loadHotkeys takes the modifiers
 * from the high 32 bits and the key from the low 32. volumeStep and keyName are helpers for volume
 * keys and the key column.
 */
#include "tools/hotkeys.h"

#include <algorithm>
#include <string>

#include "core/settings_store.h"
#include "platform/hotkeys.h"
#include "platform/key_names.h"
#include "platform/virtual_key_codes.h"

namespace {

constexpr std::uint32_t None = 0;
constexpr std::uint32_t Win = MOD_WIN;
constexpr std::uint32_t WinShift = MOD_WIN | MOD_SHIFT;
constexpr std::uint32_t WinCtrl = MOD_WIN | MOD_CONTROL;
constexpr std::uint32_t WinAlt = MOD_WIN | MOD_ALT;
constexpr std::uint32_t CtrlAlt = MOD_CONTROL | MOD_ALT;

// The array index is the hotkey id, so one action can own several rows with different keys; every
// row starts unregistered.
constexpr std::array<HotkeyEntry, HotkeyCount> DefaultHotkeys{{
    {u"播放上一首曲目", None, VK_MEDIA_PREV_TRACK, false},
    {u"播放上一首曲目", Win, VK_UP, false},
    {u"播放上一首曲目（至指定随机相反）", WinShift, VK_UP, false},
    {u"切换播放/暂停", None, VK_MEDIA_PLAY_PAUSE, false},
    {u"切换播放/暂停", Win, VK_SPACE, false},
    {u"停止回放", None, VK_MEDIA_STOP, false},
    {u"停止回放", Win, 0x43, false},
    {u"播放下一曲目", None, VK_MEDIA_NEXT_TRACK, false},
    {u"播放下一曲目", Win, VK_DOWN, false},
    {u"播放下一曲目（至指定随机相反）", WinShift, VK_DOWN, false},
    {u"向后跳 5%", Win, VK_LEFT, false},
    {u"向后跳 20%", WinCtrl, VK_LEFT, false},
    {u"向前跳 5%", Win, VK_RIGHT, false},
    {u"向前跳 20%", WinCtrl, VK_RIGHT, false},
    {u"加大系统主音量", None, VK_VOLUME_UP, false},
    {u"加大系统主音量", WinCtrl, VK_UP, false},
    {u"减小系统主音量", None, VK_VOLUME_DOWN, false},
    {u"减小系统主音量", WinCtrl, VK_DOWN, false},
    {u"平衡左移", WinShift, VK_LEFT, false},
    {u"平衡右移", WinShift, VK_RIGHT, false},
    {u"静音/恢复系统主音量", WinCtrl, VK_SPACE, false},
    {u"加大系统波形音量", WinAlt, VK_UP, false},
    {u"减小系统波形音量", WinAlt, VK_DOWN, false},
    {u"静音/恢复系统波形音量", WinAlt, VK_SPACE, false},
    {u"加大播放器音量", Win, VK_ADD, false},
    {u"减小播放器音量", Win, VK_SUBTRACT, false},
    {u"显示/隐藏主窗口", Win, VK_ESCAPE, false},
    {u"切换“栏-窗口”模式", Win, VK_OEM_3, false},
    {u"显示/隐藏 OSD 面板", Win, VK_NUMPAD0, false},
    {u"显示/隐藏 OSD 面板", Win, VK_INSERT, false},
    {u"关闭", None, VK_BROWSER_FAVORITES, false},
    {u"结束活动的应用", CtrlAlt, VK_NUMPAD0, false},
    {u"结束活动的应用", CtrlAlt, VK_INSERT, false},
    {u"结束活动的应用", MOD_SHIFT, VK_MEDIA_PREV_TRACK, false},
    {u"关闭活动的应用", MOD_ALT, VK_MEDIA_PREV_TRACK, false},
    {u"窗口置于光标之下", WinShift, 0x45, false},
    {u"显示活动窗口的HWND", None, VK_LAUNCH_MAIL, false},
    {u"切换活动窗口的“置顶”参数", WinShift, 0x54, false},
    {u"在活动窗口中锁定鼠标指针", WinCtrl, VK_DELETE, false},
    {u"切换挂起的活动进程", CtrlAlt, VK_SPACE, false},
    {u"重新开始回放当前音轨", Win, VK_RETURN, false},
    {u"重新开始窗口 Aero", MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F1, false},
}};

// Pairs a virtual-key code with the text shown for it in place of the platform's key name.
struct NamedKey {
    std::uint32_t code;
    const char16_t* name;
};

// Keys whose names the key column spells out itself.
constexpr std::array<NamedKey, 19> OwnKeyNames{{
    {0x5F, u"Sleep"},
    {0xA6, u"Browser Back"},
    {0xA7, u"Browser Forward"},
    {0xA8, u"Browser Refresh"},
    {0xA9, u"Browser Stop"},
    {0xAA, u"Browser Search"},
    {0xAB, u"浏览器收藏夹"},
    {0xAC, u"浏览器首页"},
    {0xAD, u"Volume Mute"},
    {0xAE, u"音量减小"},
    {0xAF, u"音量加大"},
    {0xB0, u"下一首曲目"},
    {0xB1, u"上一首曲目"},
    {0xB2, u"停止播放"},
    {0xB3, u"播放/暂停"},
    {0xB4, u"启动邮件"},
    {0xB5, u"Launch Media Select"},
    {0xB6, u"Launch App1"},
    {0xB7, u"Launch App2"},
}};

// The window the bindings were last registered for.
HWND hotkeyWindow = 0;

// Zero-padded for ids 0 to 99, e.g. 7 gives "07" and 41 gives "41".
std::u16string twoDigits(int id) {
    return {static_cast<char16_t>(u'0' + id / 10), static_cast<char16_t>(u'0' + id % 10)};
}

}  // namespace

// A function-local static copy, so edits persist across calls and the defaults stay untouched for
// resets.
std::array<HotkeyEntry, HotkeyCount>& hotkeyTable() {
    static std::array<HotkeyEntry, HotkeyCount> table = DefaultHotkeys;
    return table;
}

// Bindings are released before the table is overwritten, because the defaults carry registered
// false and would otherwise hide live registrations.
void setDefaultHotkeys() {
    if (hotkeyWindow) unregisterHotkeys(hotkeyWindow);
    hotkeyTable() = DefaultHotkeys;
}

// A half-open range clamped to the table: (-3, 5) resets ids 0 to 4, and first >= end does
// nothing.
void setDefaultHotkeyRange(int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, HotkeyCount);
    auto& table = hotkeyTable();
    for (int id = first; id < end; ++id) {
        if (hotkeyWindow) UnregisterHotKey(hotkeyWindow, id);
        table[id] = DefaultHotkeys[id];
        table[id].registered = false;
    }
}

void registerHotkeys(HWND window) {
    hotkeyWindow = window;
    auto& table = hotkeyTable();
    for (int id = 0; id < HotkeyCount; ++id) {
        HotkeyEntry& entry = table[id];
        if (entry.modifiers & HotkeySwitchedOff) continue;
        // Short-circuits, so an entry already registered is not registered twice; a failed
        // registration stays false and is retried on the next call.
        entry.registered = entry.registered || RegisterHotKey(window, id, entry.modifiers, entry.key);
    }
}

void unregisterHotkeys(HWND window) {
    for (int id = 0; id < HotkeyCount; ++id) {
        UnregisterHotKey(window, id);
        hotkeyTable()[id].registered = false;
    }
}

// Ids with no stored value keep their current binding; registered flags are left as they are, so
// changes apply only after re-registering.
void loadHotkeys() {
    SettingsStore store;
    if (store.open(SettingsAppend, u"Settings.ini\\HotKeys", KEY_READ)) {
        auto& table = hotkeyTable();
        for (int id = 0; id < HotkeyCount; ++id) {
            std::uint64_t value;
            if (!store.read64(twoDigits(id).c_str(), value)) continue;
            table[id].modifiers = static_cast<std::uint32_t>(value >> 32);
            table[id].key = static_cast<std::uint32_t>(value);
        }
    }
    // Runs whether or not open succeeded.
    store.close();
    store.freeEntries();
}

void saveHotkeys() {
    SettingsStore store;
    if (store.open(SettingsAppend, u"Settings.ini\\HotKeys", KEY_WRITE)) {
        for (int id = 0; id < HotkeyCount; ++id) {
            const HotkeyEntry& entry = hotkeyTable()[id];
            store.write64(twoDigits(id).c_str(), packBinding(entry.modifiers, entry.key));
        }
    }
    store.close();
    store.freeEntries();
}

// Each press moves by 1, 2, 3 or 5 percent of maximum, chosen from the current percentage, and the
// result is clamped to 0..maximum. With maximum 1000, value 100 and direction 2: 10% steps +30 to
// 130, then 13% steps +50 to 180. A direction of 0 returns value unchanged.
std::uint32_t volumeStep(int direction, std::uint32_t value, std::uint32_t maximum) {
    if (maximum == 0) return 0;
    std::int64_t current = value;
    int presses = direction < 0 ? -direction : direction;
    for (int i = 0; i < presses; ++i) {
        std::int64_t percent = current * 100 / maximum;
        int step;
        if (direction > 0) {
            step = percent > 10 ? 5 : percent > 5 ? 3 : percent > 3 ? 2 : 1;
        } else {
            step = percent <= 3 ? -1 : percent <= 5 ? -2 : percent <= 10 ? -3 : -5;
        }
        // Integer division truncates toward zero, so with maximum below 100 a 1% step adds
        // nothing.
        current += static_cast<std::int64_t>(maximum) * step / 100;
        if (current < 0) current = 0;
        if (current > maximum) current = maximum;
    }
    return static_cast<std::uint32_t>(current);
}

void keyName(TextBuffer& buffer, std::uint32_t code) {
    for (const auto& named : OwnKeyNames) {
        if (named.code == code) {
            buffer.assign(named.name);
            return;
        }
    }
    // Codes in these ranges are passed to virtualKeyName with the extended flag set.
    bool extended = (code >= 0x21 && code <= 0x5E) || code == 0x6F || code == 0x90 || code > 0x91;
    buffer.assign(virtualKeyName(code, extended));
}
