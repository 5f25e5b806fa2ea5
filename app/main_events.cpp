// What the main window's controls start in the running player.
#include "app/hand_over.h"
#include "app/main_procedure.h"
#include "platform/message_queue.h"
#include "ui/main_window.h"

namespace {

class PlayerWindowEvents : public MainWindowEvents {
public:
    void settingsPressed() override {
        const HWND hwnd = mainWindow().window.hwnd;
        if (hwnd) SendMessageW(hwnd, WM_COMMAND, CommandSettings, 0);
    }
    void locationEntered(const std::u16string& text) override { openTypedLocation(text); }
};

}  // namespace

MainWindowEvents* playerWindowEvents() {
    static PlayerWindowEvents events;
    return &events;
}
