// Pop-up menus and message boxes: modal windows driven by simulated input.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/input_synthesis.h"
#include "platform/virtual_keys.h"
#include "platform/message_box.h"
#include "platform/message_box_window.h"
#include "platform/message_queue.h"
#include "platform/popup_menu.h"
#include "platform/window_system.h"
#include "tests/support/message_pump.h"
#include "tests/support/recording_window.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

// Every test gets an owner window and a four-entry menu: command 40035, a separator, a greyed
// 40038, and 40014 with X as its & letter.
class ModalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::ensureDisplay()); }
    void SetUp() override {
        owner = std::make_unique<test::RecordingWindow>(50, 50, 400, 300);
        ASSERT_NE(owner->hwnd(), 0u);
        menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 40035, u"随机播放\tF10");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 40038, u"&Restart\tF12");
        AppendMenuW(menu, MF_STRING, 40014, u"E&xit");
        owner->clear();
    }
    void TearDown() override {
        // The hook is cleared so it cannot fire in a later modal loop.
        setModalLoopHook(nullptr);
        DestroyMenu(menu);
    }

    // Clicks item `index` of the menu once it is up.
    void clickItemWhenShown(int index) {
        // The hook runs with the menu window once the modal loop is up. It points 20 px in from
        // the item's left edge at mid-height, passing the rectangle's values straight as absolute
        // coordinates, then clicks.
        setModalLoopHook([index](HWND menuWindow) {
            RECT item;
            ASSERT_TRUE(popupMenuItemRect(menuWindow, index, &item));
            mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>(item.left + 20),
                        static_cast<DWORD>((item.top + item.bottom) / 2), 0, 0);
            mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
            mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
        });
    }
    void pressWhenShown(std::vector<UINT> keys) {
        // Each key is pressed and released in turn, in the given order.
        setModalLoopHook([keys](HWND) {
            for (UINT key : keys) {
                keybd_event(static_cast<BYTE>(key), 0, 0, 0);
                keybd_event(static_cast<BYTE>(key), 0, KEYEVENTF_KEYUP, 0);
            }
        });
    }

    std::unique_ptr<test::RecordingWindow> owner;
    HMENU menu = nullptr;
};

TEST_F(ModalTest, AClickOnAnItemReturnsItsCommand) {
    // Position 3 counts the separator and the greyed item, so it is E&xit, 40014; the owner must
    // also have seen WM_INITMENUPOPUP.
    clickItemWhenShown(3);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, owner->hwnd(), nullptr), 40014);
    EXPECT_FALSE(owner->messagesOf(WM_INITMENUPOPUP).empty());
}

TEST_F(ModalTest, WithoutReturnCommandTheChoiceIsPostedAsWmCommand) {
    // Without TPM_RETURNCMD the call only reports success, and 40035 reaches the owner later as a
    // posted WM_COMMAND that must be pumped.
    clickItemWhenShown(0);
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 100, 100, 0, owner->hwnd(), nullptr));
    ASSERT_TRUE(test::pumpUntil([&] { return !owner->messagesOf(WM_COMMAND).empty(); }));
    EXPECT_EQ(owner->messagesOf(WM_COMMAND)[0].wParam, 40035u);
}

TEST_F(ModalTest, GreyedItemsSeparatorsAndClicksOutsideChooseNothing) {
    // A click near the top-left of the greyed item, then one at 900,900 outside the menu, must end
    // tracking with 0.
    setModalLoopHook([](HWND menuWindow) {
        RECT item;
        popupMenuItemRect(menuWindow, 2, &item);
        mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>(item.left + 5),
                    static_cast<DWORD>(item.top + 3), 0, 0);
        mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
        mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
        mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 900, 900, 0, 0);
        mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
        mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, owner->hwnd(), nullptr), 0);
}

TEST_F(ModalTest, KeysMoveChooseAndCancel) {
    struct Case {
        std::vector<UINT> keys;
        BOOL chosen;
    } cases[] = {
        {{VK_ESCAPE}, 0},
        {{VK_DOWN, VK_RETURN}, 40035},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 40014},  // skips the separator and the greyed item
        {{'X'}, 40014},                           // the "&" letter
    };
    // Each case opens the menu anew with its own keys; a first Down lands on 40035, so the menu
    // opens with nothing selected.
    for (const Case& c : cases) {
        pressWhenShown(c.keys);
        EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, owner->hwnd(), nullptr), c.chosen);
    }
}

TEST_F(ModalTest, MenuItemsKeepTheirStates) {
    // CheckMenuItem returns the item's previous state, and (DWORD)-1 for an id not in the menu.
    EXPECT_EQ(CheckMenuItem(menu, 40035, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(menu, 40035, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 99, MF_CHECKED), static_cast<DWORD>(-1));
    // Devices go in at the top by position and are taken out the same way.
    InsertMenuA(menu, 0, MF_BYPOSITION | MF_CHECKED, 1, "Default");
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetMenuItemID(menu, 0), 1u);
    EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemID(menu, 0), 40035u);
    HMENU system = GetSystemMenu(owner->hwnd(), FALSE);
    EXPECT_EQ(GetMenuItemCount(system), 7);
    // Greying works the same way by command on the owner's system menu, which holds seven entries.
    EnableMenuItem(system, SC_MAXIMIZE, MF_GRAYED);
    EXPECT_EQ(GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
}

TEST_F(ModalTest, TheHookAnswersBoxesWithoutAWindow) {
    // The recorder supplies IDNO, so no box window opens and the modal hook never runs; the flags
    // it records are those passed in.
    installMessageBoxWindow();
    test::MessageBoxRecorder recorder(IDNO);
    bool modalShown = false;
    setModalLoopHook([&](HWND) { modalShown = true; });
    EXPECT_EQ(MessageBoxW(owner->hwnd(), u"Delete?", u"Quelmor", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_FALSE(modalShown);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].flags, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(ModalTest, TheBoxWindowIsAnsweredFromTheKeyboard) {
    installMessageBoxWindow();
    // 'N' picks No on a Yes/No box, and Return takes OK on an OK box.
    pressWhenShown({'N'});
    EXPECT_EQ(MessageBoxW(owner->hwnd(), u"删除这些文件？", u"信息", MB_YESNO | MB_ICONQUESTION), IDNO);
    pressWhenShown({VK_RETURN});
    EXPECT_EQ(MessageBoxA(0, "Not enough memory", "Information", MB_SYSTEMMODAL | MB_ICONINFORMATION), IDOK);
    // Escape cannot dismiss a Yes/No box; Tab moves to No and Space presses it.
    pressWhenShown({VK_ESCAPE, VK_TAB, VK_SPACE});
    EXPECT_EQ(MessageBoxW(0, u"Really?", u"Quelmor", MB_YESNO), IDNO);
    // Input for other windows is held off while the box is up.
    EXPECT_TRUE(owner->messagesIn(WM_KEYDOWN, WM_KEYUP).empty());
    // The presenter is cleared so later tests start with none installed.
    setMessageBoxPresenter(nullptr);
}

// A box nobody answered must never confirm: a delete question is No.
TEST_F(ModalTest, ABoxLeftWithoutAChoiceAnswersTheSafeChoice) {
    const struct {
        UINT flags;
        int answer;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL},
        {MB_OK | MB_ICONINFORMATION, IDOK},
    };
    // Each flag set is checked four ways: the result of unansweredMessageBoxResult, a box
    // destroyed from the hook, and a box asked for off the GUI thread; a Yes/No box is also
    // checked with no presenter at all.
    installMessageBoxWindow();
    for (const auto& box : cases) {
        EXPECT_EQ(unansweredMessageBoxResult(box.flags), box.answer);
        // The window goes away before anyone chose.
        setModalLoopHook([](HWND window) { DestroyWindow(window); });
        EXPECT_EQ(MessageBoxW(owner->hwnd(), u"Delete the selected files?", u"Quelmor", box.flags), box.answer);
        setModalLoopHook(nullptr);
        // Off the GUI thread no box can be shown.
        int answer = 0;
        std::thread worker([&] { answer = MessageBoxW(0, u"Delete?", u"Quelmor", box.flags); });
        worker.join();
        EXPECT_EQ(answer, box.answer);
    }
    // Without any presenter the box goes to stderr.
    MessageBoxHandler presenter = setMessageBoxPresenter(nullptr);
    EXPECT_EQ(MessageBoxA(0, "Delete?", "Quelmor", MB_YESNO), IDNO);
    setMessageBoxPresenter(presenter);
}

}  // namespace
