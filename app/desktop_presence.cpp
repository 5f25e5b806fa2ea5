#include "app/desktop_presence.h"

#include "app/main_procedure.h"
#include "desktop/osd.h"
#include "desktop/tray_icons.h"
#include "ui/main_window_hosts.h"

void installDesktopPresence(HWND mainWindow) {
    createOsd();
    createTrayIcons(mainWindow);
    MainWindowHooks windowHooks = mainWindowHooks();
    windowHooks.showOsd = showOsd;
    setMainWindowHooks(windowHooks);
    TickHooks hooks = setTickHooks({});
    hooks.trayIcons = updateTrayIcons;
    // The meter's samples come with its own timer and a keyboard change
    // arrives as an event, so the icons never need the tick to run.
    hooks.trayIconsAtRest = [] { return true; };
    hooks.osd = osdTick;
    hooks.osdAtRest = osdTickAtRest;
    setTickHooks(std::move(hooks));
}

void removeDesktopPresence() {
    TickHooks hooks = setTickHooks({});
    hooks.trayIcons = nullptr;
    hooks.trayIconsAtRest = nullptr;
    hooks.osd = nullptr;
    hooks.osdAtRest = nullptr;
    setTickHooks(std::move(hooks));
    MainWindowHooks windowHooks = mainWindowHooks();
    windowHooks.showOsd = nullptr;
    setMainWindowHooks(windowHooks);
    destroyTrayIcons();
    destroyOsd();
}
