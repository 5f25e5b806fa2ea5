// A window with one widget of each kind of the toolkit, to try it by hand
// (under Xvfb or on a desktop) and to take a screenshot of for the tests.
//
//   quelmor_gui_demo [--theme ID] [--screenshot FILE] [--idle-seconds N] [--bare] [--list]
//
// --list adds a list of 100,000 rows beside the widgets (sorting, searching,
// selecting and scrolling by hand; see list_demo.h for its keys).
//
// --screenshot paints the window, writes it (frame included) as a binary PPM
// and ends. --idle-seconds runs the message loop for N seconds and ends, so
// that the cost of an idle window can be measured from outside; with --bare
// the window is a plain platform window with the same 10 ms timer and no
// toolkit, for comparison.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/gui/demo/list_demo.h"

#include "gui/bitmap_strip.h"
#include "gui/button.h"
#include "gui/canvas.h"
#include "gui/caption_bar.h"
#include "gui/drawing.h"
#include "gui/edit_box.h"
#include "gui/gui_window.h"
#include "tests/gui/demo/demo_window.h"
#include "gui/scroll_bar.h"
#include "gui/slider.h"
#include "gui/theme_palettes.h"
#include "platform/bitmap_loader.h"
#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/timers.h"
#include "platform/window_system.h"

namespace {

// Client-independent window size without the list. With --list, main adds 520 and 160; the bare
// window uses it unchanged.
constexpr int DemoWidth = 426;
constexpr int DemoHeight = 300;
// Passed to loadStrip as the strip for the glyph button, with 15-pixel cells.
constexpr unsigned TransportGlyphs = 112;

// Global state of the demo. The callbacks are plain functions with no context, so they reach the
// widgets through this object. The widget pointers stay null until addWidgets sets them, and list
// stays null without --list. clicks counts releases of the push button.
struct Demo {
    GuiWindow window;
    CaptionBar* caption = nullptr;
    Button* pushButton = nullptr;
    Button* toggleButton = nullptr;
    Button* glyphButton = nullptr;
    EditBox* editBox = nullptr;
    Slider* volume = nullptr;
    Slider* level = nullptr;
    Canvas* canvas = nullptr;
    ScrollBar* verticalBar = nullptr;
    ScrollBar* horizontalBar = nullptr;
    Widget* list = nullptr;
    BitmapStrip transport;
    int clicks = 0;
};

Demo demo;

// Copies one button palette and a style onto a button. It is used for the caption buttons, the
// three demo buttons and the scroll-bar parts.
void applyButtonPalette(Button& button, const ButtonPalette& palette, int style) {
    button.textColour = palette.textColour;
    button.faceTop = palette.faceTop;
    button.faceBottom = palette.faceBottom;
    button.light = palette.light;
    button.dark = palette.dark;
    button.shadow = palette.shadow;
    button.accent = palette.accent;
    button.style = style;
}

// Copies the theme's colours into the window and every widget field. It dereferences all the
// widget pointers without checks, so it must run after addWidgets. It only assigns fields and does
// not redraw; main calls it before the window is shown.
void applyTheme(std::uint32_t themeId) {
    const ThemePalette& theme = themePalette(themeId);
    GuiWindow& w = demo.window;
    const WindowPalette& frame = theme.window;
    w.backgroundTop = frame.backgroundTop;
    w.backgroundBottom = frame.backgroundBottom;
    w.frameOuterLight = frame.frameOuterLight;
    w.frameOuterDark = frame.frameOuterDark;
    w.frameInner = frame.frameInner;
    w.frameSecondLight = frame.frameSecondLight;
    w.frameSecondDark = frame.frameSecondDark;
    w.frameBandLight = frame.frameBandLight;
    w.frameBandDark = frame.frameBandDark;
    // The window stores effectiveThemeId of the request, not the requested id itself.
    w.themeId = static_cast<int>(effectiveThemeId(themeId));

    CaptionBar& caption = *demo.caption;
    caption.activeText = theme.caption.activeText;
    caption.activeLeft = theme.caption.activeLeft;
    caption.activeRight = theme.caption.activeRight;
    caption.bottomLine = theme.caption.bottomLine;
    caption.inactiveText = theme.caption.inactiveText;
    caption.inactiveLeft = theme.caption.inactiveLeft;
    caption.inactiveRight = theme.caption.inactiveRight;
    caption.effectColour = theme.caption.effectColour;
    // The flag is 1 only for a left-to-right caption gradient; any other kind gives 0.
    caption.gradientHorizontal = theme.captionGradient == CaptionGradient::LeftToRight ? 1 : 0;
    for (Button* button : {caption.minimizeButton.get(), caption.maximizeButton.get(),
                           caption.closeButton.get(), caption.menuButton.get()}) {
        applyButtonPalette(*button, theme.captionButton, ButtonStyle3D);
    }

    // Flat themes give the three demo buttons the flat-accent style; the others get the 3D style.
    const int buttonStyle = theme.flat ? ButtonStyleFlatAccent : ButtonStyle3D;
    for (Button* button : {demo.pushButton, demo.toggleButton, demo.glyphButton}) {
        applyButtonPalette(*button, theme.button, buttonStyle);
    }

    for (Slider* slider : {demo.volume, demo.level}) {
        const SliderPalette& p = theme.slider;
        slider->textColour = p.textColour;
        slider->trackTop = p.trackTop;
        slider->trackBottom = p.trackBottom;
        slider->frameLight = p.frameLight;
        slider->frameDark = p.frameDark;
        slider->fillTextColour = p.fillTextColour;
        slider->fillStart = p.fillStart;
        slider->fillEnd = p.fillEnd;
        slider->altFillStart = p.altFillStart;
        slider->altFillEnd = p.altFillEnd;
    }

    EditBox& edit = *demo.editBox;
    edit.textColour = theme.edit.textColour;
    edit.backTop = theme.edit.backTop;
    edit.backBottom = theme.edit.backBottom;
    edit.frameLight = theme.edit.frameLight;
    edit.frameDark = theme.edit.frameDark;
    edit.selectionTop = theme.edit.selectionTop;
    edit.selectionBottom = theme.edit.selectionBottom;

    for (ScrollBar* bar : {demo.verticalBar, demo.horizontalBar}) {
        bar->trackStart = theme.scrollBar.trackStart;
        bar->trackEnd = theme.scrollBar.trackEnd;
        bar->cornerColour = theme.scrollBar.cornerColour;
        bar->pressedTrack = theme.scrollBar.pressedTrack;
        for (Button* part : {bar->firstArrow.get(), bar->secondArrow.get(), bar->thumb.get()}) {
            applyButtonPalette(*part, theme.scrollButton, theme.flat ? ButtonStyle3D : ButtonStyleFlat);
        }
    }
}

// Client size is the window size less the borders on both sides; layOut works only in these client
// coordinates.
int clientWidth() {
    return demo.window.width - demo.window.borderLeft - demo.window.borderRight;
}

int clientHeight() {
    return demo.window.height - demo.window.borderTop - demo.window.borderBottom;
}

// The layout request: places every widget for the current client size.
void layOut() {
    const int w = clientWidth();
    const int h = clientHeight();
    // The caption spans the full client width at a height of 19 pixels.
    demo.caption->setBounds(0, 0, w, 19);
    demo.pushButton->setBounds(10, 30, 80, 22);
    demo.toggleButton->setBounds(100, 30, 80, 22);
    demo.glyphButton->setBounds(190, 30, 30, 22);
    demo.editBox->setBounds(10, 62, 250, 20);
    demo.volume->setBounds(10, 92, 250, 16);
    // The canvas ends at 118 + (h - 152) = h - 34. The horizontal bar then sits 8 pixels lower,
    // from h - 26 to h - 10, which leaves a 10-pixel bottom margin. For example, h = 280 gives a
    // canvas 128 pixels tall.
    demo.canvas->setBounds(10, 118, 250, h - 118 - 34);
    demo.horizontalBar->setBounds(10, h - 26, 250, 16);
    // The level slider and the vertical bar both run from y 30 to h - 26, so they line up with the
    // bottom of the horizontal bar.
    demo.level->setBounds(272, 30, 16, h - 56);
    // The list exists only with --list. It starts at x 300 and stops 10 pixels from the right and
    // bottom edges.
    if (demo.list) demo.list->setBounds(300, 30, w - 310, h - 40);
    // The vertical bar is right-aligned with a 10-pixel margin, so it follows the window width
    // when the window is resized.
    demo.verticalBar->setBounds(w - 16 - 10, 30, 16, h - 56);
}

// Counts on button release and shows only the last digit of the count; 12 clicks give "Clicked 2".
// It returns 1 for every message.
LRESULT onPushButton(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP) {
        ++demo.clicks;
        std::u16string text = u"Clicked " + std::u16string(1, static_cast<char16_t>(u'0' + demo.clicks % 10));
        demo.editBox->text.assign(text);
        demo.editBox->caret = 1 << 20;  // past the end: the box starts over at the end of the new text
        demo.editBox->redraw();
    }
    return 1;
}

// A right-button press switches the volume slider between its two fill colour pairs; the callback
// returns 0 for every message.
LRESULT onVolume(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_RBUTTONDOWN) {
        demo.volume->altFill = !demo.volume->altFill;
        demo.volume->redraw();
    }
    return 0;
}

// Returns 1 only for a left-button release and 0 for everything else.
LRESULT onCaption(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_LBUTTONUP ? 1 : 0;
}

// The canvas paints itself: a bar chart of the two sliders and the scroll bar.
LRESULT onCanvas(HWND, UINT message, WPARAM, LPARAM) {
    // Only WM_NCPAINT draws. The null check covers the time before addWidgets sets the pointer.
    // Other messages return 0 for WM_LBUTTONDOWN and 1 otherwise.
    if (message != WM_NCPAINT || !demo.canvas) return message == WM_LBUTTONDOWN ? 0 : 1;
    Canvas& canvas = *demo.canvas;
    Surface& surface = canvas.surface;
    // Coordinates below are relative to the canvas corner until endWidgetDrawing restores the
    // origin; the two calls must stay paired.
    beginWidgetDrawing(surface, canvas.font, canvas.x, canvas.y);
    const int w = canvas.width;
    const int h = canvas.height;
    verticalGradient(surface, RECT{0, 0, w, h}, RGB(24, 24, 28), RGB(48, 48, 56));
    drawBevel(surface, 0, 0, w, h, RGB(16, 16, 16), RGB(96, 96, 96));
    // Each value is a percentage, and std::max stops a zero divisor. Volume 32768 of 65535 gives
    // 50, level 60 of 100 gives 60, and scroll position 30 with range 100 gives 3000 / 99 = 30.
    const int values[3] = {demo.volume->value * 100 / std::max(demo.volume->maximum, 1),
                           demo.level->value * 100 / std::max(demo.level->maximum, 1),
                           demo.verticalBar->position * 100 / std::max(demo.verticalBar->range - 1, 1)};
    const COLORREF colours[3] = {RGB(0x83, 0x9F, 0x25), RGB(0xC6, 0x76, 0x23), RGB(0xB8, 0x6E, 0x2C)};
    for (int i = 0; i < 3; ++i) {
        // A bar is scaled to h - 8 and rests 4 pixels above the bottom; with h = 100 and 50 the
        // bar is 46 pixels tall. The bars are 32 pixels wide at x 8, 48 and 88.
        const int barHeight = (h - 8) * values[i] / 100;
        verticalGradient(surface, RECT{8 + i * 40, h - 4 - barHeight, 40 + i * 40, h - 4}, colours[i],
                         adjustColour(colours[i], static_cast<std::uint16_t>(-50)));
    }
    setTextColour(surface, RGB(220, 220, 220));
    drawTextWhole(surface, 136, 6, canvas.pressedLook ? u"Canvas (pressed)" : u"Canvas");
    endWidgetDrawing(surface);
    return 1;
}

LRESULT onScroll(HWND, UINT message, WPARAM, LPARAM) {
    // Redraws the canvas on timer, mouse-move and press messages of the vertical bar, so the third
    // chart bar follows its position.
    if (message == WM_TIMER || message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN) demo.canvas->redraw();
    return 1;
}

// Creates each widget with new and hands it to addWidget. The coordinates given here are replaced
// by layOut. It needs the created window, because the strip is loaded into the window's
// back-buffer DC.
void addWidgets() {
    GuiWindow& w = demo.window;
    demo.caption = new CaptionBar(onCaption, u"Quelmor toolkit demo");
    addWidget(demo.caption, w);
    demo.pushButton = new Button(u"Button", onPushButton, 10, 30, 80, 22);
    addWidget(demo.pushButton, w);
    demo.toggleButton = new Button(u"Toggle", nullptr, 100, 30, 80, 22);
    demo.toggleButton->toggleState = ToggleOff;
    addWidget(demo.toggleButton, w);
    demo.glyphButton = new Button(nullptr, nullptr, 190, 30, 30, 22);
    loadStrip(demo.transport, TransportGlyphs, 15, w.backBuffer.memoryDC);
    // The button keeps a pointer into the global strip, so the strip must outlive the widgets;
    // main releases it only after destroyWindow.
    demo.glyphButton->strip = &demo.transport;
    demo.glyphButton->glyphMode = true;
    demo.glyphButton->glyphIndex = 1;
    addWidget(demo.glyphButton, w);
    demo.editBox = new EditBox(u"Edit me: Ctrl+A, Ctrl+C, Ctrl+V", 10, 62, 250, 20, nullptr);
    demo.editBox->tabStop = true;
    addWidget(demo.editBox, w);
    demo.volume = new Slider(92, 250, 16, onVolume);
    demo.volume->maximum = 65535;
    demo.volume->setValue(32768);
    addWidget(demo.volume, w);
    demo.level = new Slider(30, 16, 180, nullptr);
    demo.level->orientation = SliderVertical;
    demo.level->maximum = 100;
    demo.level->setValue(60);
    addWidget(demo.level, w);
    demo.canvas = new Canvas(onCanvas, 10, 118);
    addWidget(demo.canvas, w);
    demo.verticalBar = new ScrollBar(0, 30, 16, 180);
    demo.verticalBar->range = 100;
    demo.verticalBar->setPosition(30);
    demo.verticalBar->callback = onScroll;
    addWidget(demo.verticalBar, w);
    demo.horizontalBar = new ScrollBar(10, 0, 250, 16);
    demo.horizontalBar->orientation = ScrollHorizontal;
    demo.horizontalBar->firstArrow->setText(u"3");
    demo.horizontalBar->secondArrow->setText(u"4");
    demo.horizontalBar->range = 50;
    demo.horizontalBar->setPosition(10);
    addWidget(demo.horizontalBar, w);
}

LRESULT demoProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Layout requests that arrive before addWidgets has set caption are ignored, because ready is
    // false until then.
    return demoWindowMessage(demo.window, hwnd, message, wParam, lParam, layOut, demo.caption != nullptr);
}



// With idleSeconds of 0 or less, the loop runs until WM_QUIT. With N > 0, the deadline is checked
// only after a message has been dispatched, so the loop ends at the first message after N seconds;
// the 10 ms timer keeps messages coming.
void runLoop(int idleSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(idleSeconds);
    MSG message;
    while (GetMessageW(&message, 0, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (idleSeconds > 0 && std::chrono::steady_clock::now() >= end) break;
    }
}

LRESULT bareProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Timer ticks are answered directly without DefWindowProcW, so each tick costs only its
    // dispatch.
    if (message == WM_TIMER) return 0;
    // Posting WM_QUIT makes GetMessageW return 0, which ends runLoop when the window is closed.
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs a plain platform window with no toolkit and the same idle rules; it returns 1 when the
// window cannot be created.
int runBareWindow(int idleSeconds) {
    WNDCLASSW windowClass;
    windowClass.lpfnWndProc = bareProcedure;
    windowClass.lpszClassName = u"Quelmor bare window";
    RegisterClassW(&windowClass);
    HWND hwnd = CreateWindowExW(0, u"Quelmor bare window", u"Quelmor bare window", WS_POPUP | WS_THICKFRAME,
                                100, 100, DemoWidth, DemoHeight, 0, nullptr, nullptr, nullptr);
    if (!hwnd) return 1;
    // Timer id 1 fires every 10 ms and has no callback, so WM_TIMER reaches bareProcedure through
    // the queue.
    SetTimer(hwnd, 1, 10, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    runLoop(idleSeconds);
    // Needed when the loop ended by its deadline; in that case the window still exists.
    DestroyWindow(hwnd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* screenshot = nullptr;
    int idleSeconds = 0;
    bool bare = false;
    bool withList = false;
    // Default theme id, used when --theme is not given.
    std::uint32_t themeId = 1099;
    for (int i = 1; i < argc; ++i) {
        // Options that take a value are looked at only when another argument follows, so a
        // trailing --screenshot is ignored. --bare and --list are checked first. Unknown arguments
        // are skipped, and atoi gives 0 for non-numbers; --idle-seconds x therefore runs until the
        // window is closed.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--bare") == 0) bare = true;
        if (std::strcmp(argv[i], "--list") == 0) withList = true;
        if (!hasValue) continue;
        if (std::strcmp(argv[i], "--screenshot") == 0)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--idle-seconds") == 0)
            idleSeconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--theme") == 0)
            themeId = static_cast<std::uint32_t>(std::atoi(argv[++i]));
    }
    // --bare skips the toolkit entirely, so --theme, --list and --screenshot have no effect.
    if (bare) return runBareWindow(idleSeconds);
    // With --list the window is 946 x 460 instead of 426 x 300.
    initWindow(u"Quelmor toolkit demo", demo.window, CentreWindow, CentreWindow, withList ? DemoWidth + 520 : DemoWidth,
               withList ? DemoHeight + 160 : DemoHeight);
    createWindow(demoProcedure, demo.window, 0);
    // With no display, createWindow leaves hwnd null.
    if (!demo.window.hwnd) {
        std::fprintf(stderr, "quelmor_gui_demo: no display\n");
        return 1;
    }
    // Order matters: applyTheme dereferences every widget pointer, the list needs the window's
    // font, and the edit box must exist before it can be given the focus.
    addWidgets();
    if (withList) demo.list = makeListDemo(demo.window, themeId);
    applyTheme(themeId);
    setFocus(demo.editBox->index, demo.window, false);
    showWindow(0, demo.window);

    if (screenshot) {
        // Lets the first messages run, including layout, then repaints every widget, presents the
        // back buffer and forces a frame paint. A further 100 ms of pumping follows. Only then is
        // the image read, because the capture reads what is on the screen.
        pumpFor(300);
        redrawAll(demo.window);
        present(demo.window);
        SendMessageW(demo.window.hwnd, WM_NCPAINT, 1, 0);
        pumpFor(100);
        const bool written = writeWindowScreenshot(demo.window.hwnd, screenshot);
        // The window is destroyed before the strip and the list's theme resources are released;
        // the list header asks for this order.
        destroyWindow(demo.window);
        releaseStrip(demo.transport);
        if (withList) releaseListDemo();
        // The exit code is 1 when the window could not be read or the file could not be written.
        return written ? 0 : 1;
    }

    runLoop(idleSeconds);
    destroyWindow(demo.window);
    releaseStrip(demo.transport);
    if (withList) releaseListDemo();
    return 0;
}
