// A list in a toolkit window on the test display, for the list's input and
// painting tests, with the keys the list believes held under the test's
// control.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "gui/list_grid.h"
#include "tests/support/gui_harness.h"

namespace test {

// While it lives, the list sees exactly these keys as held.
class HeldListKeys {
public:
    HeldListKeys(std::initializer_list<int> keys) {
        held() = std::set<int>(keys);
        listKeyState = &HeldListKeys::read;
    }
    ~HeldListKeys() {
        held().clear();
        listKeyState = GetKeyState;
    }
    HeldListKeys(const HeldListKeys&) = delete;
    HeldListKeys& operator=(const HeldListKeys&) = delete;

private:
    static std::set<int>& held() {
        static std::set<int> keys;
        return keys;
    }
    static short read(int key) { return held().count(key) ? static_cast<short>(-128) : 0; }
};

// A list at (10, 10), 200 pixels wide, rows 16 pixels apart with ten whole
// rows in view, one text column (the key column), focused.
class ListGridHost : public ::testing::Test {
protected:
    static constexpr int Left = 10;
    static constexpr int Top = 10;
    static constexpr int Width = 200;
    static constexpr int Step = 16;
    static constexpr int Height = ListHeaderHeight + 1 + 165;

    void SetUp() override {
        list = new ListGrid(Left, Top, Width, Height, &CallbackLog::callback);
        list->addColumns(1);
        addWidget(list, host.window);
        list->font.height = Step;
        setFocus(list->index, host.window, false);
    }

    void addRows(std::initializer_list<const char16_t*> names) {
        for (const char16_t* name : names) {
            list->addRow();
            list->setCellText(0, -1, name, -1);
        }
        log.clear();
    }

    void addNumberedRows(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string narrow = "row" + std::to_string(i);
            const std::u16string name(narrow.begin(), narrow.end());
            list->addRow();
            list->setCellText(0, -1, name.c_str(), -1);
        }
        log.clear();
    }

    // The middle of a row in view, in client coordinates.
    int rowY(int row) const { return Top + ListHeaderHeight + 1 + (row - list->topRow) * Step + Step / 2; }
    int headerY() const { return Top + ListHeaderHeight / 2; }

    LRESULT key(UINT message, WPARAM code, LPARAM lParam = 0) { return host.send(message, code, lParam); }
    void type(const std::u16string& text) {
        for (char16_t unit : text) key(WM_CHAR, unit);
    }
    // Presses far apart in time, so that two on one pixel stay two presses.
    void settle() { host.ticks(31); }

    std::u16string textOf(int row) const {
        const char16_t* text = list->cellText(list->keyColumn, row);
        return text ? text : u"";
    }
    std::set<int> selectedRows() const {
        std::set<int> selected;
        for (int r = 0; r < list->rowCount; ++r) {
            if (list->rows[r].selected) selected.insert(r);
        }
        return selected;
    }

    ToolkitWindow host{260, 240, false};
    CallbackLog log;
    ListGrid* list = nullptr;
};

}  // namespace test
