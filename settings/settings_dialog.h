// The settings dialog: the player's second toolkit window. A page list on
// the left chooses one of six pages (general, audio, the two hotkey pages,
// plug-ins, statistics); each page is a set of widgets of the same window
// shown or hidden together. Almost every option is a row of a small list
// with a check-box or radio-button glyph, and a change takes effect at once:
// the dialog writes the AppState field and calls whatever applies it. The
// dialog never writes Settings.ini; the options are saved at exit.
//
// Operations owned by parts of the player that live above this layer or
// beside it (the on-screen display, the tray icons, the output device lists,
// the shell integration, the main window's on-top state) are reached through
// SettingsDialogHooks, which app/ fills. An empty hook skips its step.
//
// Everything here runs on the GUI thread.
#pragma once

#include <functional>
#include <memory>

#include "gui/bitmap_strip.h"
#include "gui/button.h"
#include "gui/canvas.h"
#include "gui/caption_bar.h"
#include "gui/edit_box.h"
#include "gui/gui_window.h"
#include "gui/list_grid.h"
#include "gui/slider.h"

class ListGrid;

constexpr int SettingsWidgetCount = 31;
constexpr int SettingsPageCount = 6;
constexpr int DialogWidth = 680;
constexpr int DialogHeight = 637;
constexpr int SettingsClientHeight = 578;

// Pages, the rows of the page list.
enum SettingsPage : int {
    PageGeneral = 0,
    PageAudio = 1,
    PageHotkeys = 2,
    PageHotkeySettings = 3,
    PagePlugins = 4,
    PageStatistics = 5,
};

// Cells of the dialog's glyph strip.
constexpr int GlyphCheckOff = 0;
constexpr int GlyphCheckOn = 1;
constexpr int GlyphRadioOff = 2;
constexpr int GlyphRadioOn = 3;

// The two tray icons the options switch.
enum class TrayIconChoice { Language, Cpu };

struct SettingsDialogHooks {
    // The on-screen display drawn at once (the "always show" choice).
    std::function<void(bool)> drawOsd;
    // Shows the on-screen display as it is (on top, without activation) or
    // hides it.
    std::function<void(bool shown)> setOsdShown;
    // A tray icon's update (force: add it to the notification area) and
    // removal, and whether it is shown now.
    std::function<void(TrayIconChoice, bool force)> updateTrayIcon;
    std::function<void(TrayIconChoice)> removeTrayIcon;
    std::function<bool(TrayIconChoice)> trayIconShown;
    // Fills the device list (focus on the device in use, not notified) and
    // the capability list.
    std::function<void(ListGrid* devices, ListGrid* capabilities)> fillDeviceLists;
    // The folder verb toggle: inverts isSIOpenFolder (verb 0) or
    // isSIAddFolder (verb 1) and writes or deletes the verb.
    std::function<void(int verb)> toggleFolderVerb;
    // Set associations with the new value of isSIWithAudioFiles.
    std::function<void(bool)> setAssociations;
    // The main window's always-on-top state.
    std::function<void(bool)> setTopmost;
};

// Replaces the hooks; the previous ones are returned.
SettingsDialogHooks setSettingsDialogHooks(SettingsDialogHooks hooks);
SettingsDialogHooks& settingsDialogHooks();

// The process-wide dialog record. Every pointer is null while the dialog is
// closed; the widgets belong to the window.
struct SettingsDialog {
    std::unique_ptr<GuiWindow> window;
    HWND hwnd = 0;

    CaptionBar* caption = nullptr;       // 0
    ListGrid* pageList = nullptr;        // 1
    EditBox* engineLoad = nullptr;       // 2
    Canvas* about = nullptr;             // 3
    EditBox* musicFolder = nullptr;      // 4
    ListGrid* themeList = nullptr;       // 5
    ListGrid* osdList = nullptr;         // 6
    ListGrid* shellList = nullptr;       // 7
    ListGrid* trayList = nullptr;        // 8
    ListGrid* miscList = nullptr;        // 9
    Slider* smallMargin = nullptr;       // 10
    Slider* bigMargin = nullptr;         // 11
    ListGrid* deviceList = nullptr;      // 12
    ListGrid* capabilityList = nullptr;  // 13
    ListGrid* playbackList = nullptr;    // 14
    ListGrid* volumeList = nullptr;      // 15
    ListGrid* hotkeyList = nullptr;      // 16
    Button* defaults = nullptr;          // 17
    Button* registerAll = nullptr;       // 18
    Button* unregisterAll = nullptr;     // 19
    ListGrid* switcherList = nullptr;    // 20
    ListGrid* launcherList = nullptr;    // 21
    Button* add = nullptr;               // 22
    Button* remove = nullptr;            // 23
    Button* apply = nullptr;             // 24
    EditBox* command = nullptr;          // 25
    ListGrid* pluginList = nullptr;      // 26
    Button* reload = nullptr;            // 27
    ListGrid* statisticsList = nullptr;  // 28
    Button* statisticsSwitch = nullptr;  // 29
    Button* reset = nullptr;             // 30

    // Key capture of the hotkey pages: 0 idle, 1 armed, 2 capturing.
    int captureState = 0;
    ListGrid* captureTarget = nullptr;
    bool swallowNextCharacter = false;

    // The check-box and radio-button glyphs every glyph column draws.
    BitmapStrip glyphs;
};

SettingsDialog& settingsDialog();

// Opens the dialog on the general page; when it is open already it is
// restored if minimised and brought to the foreground.
void openSettingsDialog();
// Closes the dialog at once when it is open (the player's ending).
void closeSettingsDialog();
// The dialog's OS window, 0 while it is closed.
HWND settingsWindowHandle();
// Shows the page that is the page list's focus row and fills its lists.
void showPage();

// The dialog's window procedure.
LRESULT settingsDialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
