/*
 * Draws the window caption: a gradient with the title, an optional icon, and four owned child
 * buttons (menu, minimize, maximize, close) that share the bar's window surface. Each paint lays
 * the buttons out from the right edge and then draws them over the background. onMouse forwards
 * clicks to the buttons and turns the outcome into 1 for a caption hit, a system command such as
 * SC_CLOSE, or CaptionMenuClicked.
 */
#include "gui/caption_bar.h"

#include <cstdint>

#include "gui/drawing.h"
#include "platform/bitmap_loader.h"

namespace {

constexpr COLORREF ButtonFace = 0xC8D0D4;
constexpr COLORREF ButtonLight = 0xFFFFFF;
constexpr COLORREF ButtonDark = 0x404040;
constexpr COLORREF ButtonShadow = 0x808080;

Button* makeCaptionButton(const char16_t* glyph, int x, int y) {
    // Caption buttons have no callback; the bar reads their onMouse results instead.
    auto* button = new Button(glyph, nullptr, x, y, 16, 14);
    button->faceTop = ButtonFace;
    button->faceBottom = ButtonFace;
    button->light = ButtonLight;
    button->dark = ButtonDark;
    button->shadow = ButtonShadow;
    button->textColour = 0;
    return button;
}

// The system's window logo, loaded once and shared by every caption, like the
// system icons it stands for (a caption never destroys an icon it does not own).
HICON windowLogo() {
    static HICON logo = LoadIconW(nullptr, IDI_WINLOGO);
    return logo;
}

// The channel-wise mean of two colours, e.g. red 200 and 100 give 150; it is the middle of the
// gradient behind the shadow text.
COLORREF averageColour(COLORREF a, COLORREF b) {
    return RGB((GetRValue(a) + GetRValue(b)) / 2u, (GetGValue(a) + GetGValue(b)) / 2u,
               (GetBValue(a) + GetBValue(b)) / 2u);
}

}  // namespace

CaptionBar::CaptionBar(WidgetCallback handler, const char16_t* text) {
    kind = KindCaptionBar;
    callback = handler;
    notify = false;
    focusState = FocusNever;
    tabStop = false;
    minWidth = 53;
    minHeight = 19;
    visible = true;
    active = true;
    maximized = false;
    textEffect = TextEffectNone;
    alignment = CaptionAlignLeft;
    gradientHorizontal = 1;
    icon = windowLogo();
    ownsIcon = false;
    setTitle(text);
    createFont(font, u"Tahoma", 13, 800, RUSSIAN_CHARSET);
    font.inherit = false;

    // These are only initial positions; placeButtons moves every button on each paint.
    const int buttonY = y + 2;
    minimizeButton.reset(makeCaptionButton(u"0", x + 100, buttonY));
    maximizeButton.reset(makeCaptionButton(u"1", x + 120, buttonY));
    closeButton.reset(makeCaptionButton(u"r", x + 140, buttonY));
    menuButton.reset(makeCaptionButton(u"7", x + 2, buttonY));
    createFont(minimizeButton->font, u"Marlett", 10, 0, SYMBOL_CHARSET);
    copyFont(minimizeButton->font, maximizeButton->font);
    copyFont(minimizeButton->font, closeButton->font);
    createFont(menuButton->font, u"Marlett", 12, 0, SYMBOL_CHARSET);
    setBounds(0, 0, KeepValue, 19);
}

CaptionBar::~CaptionBar() {
    releaseParts();
}

void CaptionBar::releaseParts() {
    // The buttons that share the minimize button's font go first.
    maximizeButton.reset();
    closeButton.reset();
    minimizeButton.reset();
    menuButton.reset();
    // Only an owned icon is destroyed, never the shared logo, and the fields are cleared, so
    // calling this again, as destroy and the destructor both do, frees nothing twice.
    if (ownsIcon && icon) DestroyIcon(icon);
    icon = nullptr;
    ownsIcon = false;
}

void CaptionBar::destroy(int freeFlag) {
    releaseParts();
    Widget::destroy(freeFlag);
}

void CaptionBar::setTitle(const char16_t* text) {
    copyFixedText(title, CaptionTitleUnits, text);
    invalidate();
}

int CaptionBar::millisecondsSinceStamp() const {
    if (timeStamp.wYear == 0) return -1;
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Only the time of day is compared, e.g. 10:00:01.500 against a stamp of 10:00:00.200 gives 1
    // s, so 1000 + 500 - 200 = 1300.
    int seconds = ((now.wHour - timeStamp.wHour) * 60 + now.wMinute - timeStamp.wMinute) * 60 + now.wSecond -
                  timeStamp.wSecond;
    return seconds * 1000 + now.wMilliseconds - timeStamp.wMilliseconds;
}

// The buttons draw into the same window buffer, so each one is attached too; null buttons are
// skipped.
void CaptionBar::attachSurface(const Surface& windowBuffer) {
    Widget::attachSurface(windowBuffer);
    for (Button* button : {minimizeButton.get(), maximizeButton.get(), closeButton.get(), menuButton.get()}) {
        if (button) button->attachSurface(windowBuffer);
    }
}

bool CaptionBar::onKey(UINT, WPARAM, LPARAM) {
    return false;
}

bool CaptionBar::onTick() {
    closeButton->onTick();
    minimizeButton->onTick();
    maximizeButton->onTick();
    return true;
}

void CaptionBar::placeButtons() {
    Button& close = *closeButton;
    Button& maximize = *maximizeButton;
    Button& minimize = *minimizeButton;
    // The buttons are laid out right to left: for a bar at x 0 and width 200 with 16-wide buttons,
    // close lands at 182, maximize at 164 and minimize at 148. When maximize is hidden, minimize
    // takes maximize's x plus one.
    close.setBounds(x + width - close.width - 2, y + 2, -1, -1);
    maximize.setBounds(close.x - maximize.width - 2, y + 2, -1, -1);
    minimize.setBounds(maximize.visible ? maximize.x - minimize.width : maximize.x + 1, y + 2, -1, -1);
    menuButton->setBounds(x + 2, y + 2, -1, -1);
}

void CaptionBar::drawTitle() {
    const int h = height;
    // Left-aligned titles start at 20, past the 16-pixel icon drawn at x 2.
    const int textX = alignment == CaptionAlignCentre ? width / 2 : 20;
    const int textY = h / 2 - font.height / 2;
    // The clip stops 4 pixels before the minimize button, in bar coordinates, so a long title does
    // not run under the buttons.
    RECT clip{0, 0, minimizeButton->x - x - 4, h - 1};
    setTextAlignment(surface, (alignment == CaptionAlignCentre ? TA_CENTER : TA_LEFT) | TA_TOP);
    // The four outline copies sit one pixel left of, above, right of and below the final text at
    // (textX, textY - 1), which is drawn over them.
    if (textEffect == TextEffectOutline) {
        setTextColour(surface, effectColour);
        drawTextWhole(surface, textX - 1, textY - 1, title, &clip);
        drawTextWhole(surface, textX, textY - 2, title, &clip);
        drawTextWhole(surface, textX + 1, textY - 1, title, &clip);
        drawTextWhole(surface, textX, textY, title, &clip);
    } else if (textEffect == TextEffectShadow) {
        COLORREF middle =
            active ? averageColour(activeLeft, activeRight) : averageColour(inactiveLeft, inactiveRight);
        // The shadow sits one pixel right of and below the final text; its colour is the
        // gradient's middle colour passed to adjustColour with -50.
        setTextColour(surface, adjustColour(middle, static_cast<std::uint16_t>(-50)));
        drawTextWhole(surface, textX + 1, textY, title, &clip);
    }
    setTextColour(surface, active ? activeText : inactiveText);
    drawTextWhole(surface, textX, textY - 1, title, &clip);
    setTextAlignment(surface, TA_LEFT | TA_TOP);
}

bool CaptionBar::paint() {
    if (!visible) return false;
    placeButtons();
    beginWidgetDrawing(surface, font, x, y);
    const int w = width;
    const int h = height;
    horizontalLine(surface, 0, h - 1, w, bottomLine);
    const RECT background{0, 0, w, h - 1};
    const COLORREF left = active ? activeLeft : inactiveLeft;
    const COLORREF right = active ? activeRight : inactiveRight;
    if (gradientHorizontal == 1) {
        horizontalGradient(surface, background, left, right);
    } else {
        verticalGradient(surface, background, left, right);
    }
    drawTitle();
    // When the menu button is on, it takes the icon's corner. It is painted after
    // endWidgetDrawing, as the window buttons are, so all of them land on the finished background.
    if (!useMenuButton && icon && surface.memoryDC)
        DrawIconEx(surface.memoryDC, 2, 1, icon, 16, 16, 0, nullptr, DI_NORMAL);
    endWidgetDrawing(surface);
    if (useMenuButton) menuButton->paint();
    closeButton->paint();
    minimizeButton->paint();
    maximizeButton->paint();
    return true;
}

LRESULT CaptionBar::onMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    const int px = GET_X_LPARAM(lParam);
    const int py = GET_Y_LPARAM(lParam);
    const bool hit = hitTest(px, py);
    const bool menuHit = buttonHit(menuButton.get(), px, py);
    const bool windowButtonHit = buttonHit(closeButton.get(), px, py) ||
                                 buttonHit(maximizeButton.get(), px, py) ||
                                 buttonHit(minimizeButton.get(), px, py);
    switch (message) {
        case WM_NCHITTEST:
            // Returns 1 only for a point on the bar that is over neither the menu button nor a
            // visible window button.
            return hit && !menuHit && !windowButtonHit ? 1 : 0;
        case WM_NCRBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (hit) rightPressed = true;
            return 0;
        case WM_NCRBUTTONUP:
        case WM_RBUTTONUP: {
            // A right click counts only when both the press and the release fall on the bar and
            // the release is clear of the buttons; every release clears rightPressed.
            LRESULT result = hit && rightPressed && !menuHit && !windowButtonHit ? 1 : 0;
            rightPressed = false;
            return result;
        }
        case WM_MOUSEMOVE:
            // Moves reach the buttons only during a left drag that began on the bar. The first
            // button whose look changes stops the loop and the move returns 0; otherwise it
            // returns 1.
            if (wParam != MK_LBUTTON || !pressed) return 0;
            for (Button* button :
                 {menuButton.get(), closeButton.get(), maximizeButton.get(), minimizeButton.get()}) {
                if (button->onMouse(message, wParam, lParam)) return 0;
            }
            return 1;
        case WM_LBUTTONDOWN: {
            if (!hit) return 0;
            LRESULT result = 1;
            bool taken = false;
            // Visible window buttons get the press first. If none takes it, the menu button gets
            // it when the menu button is used; otherwise a press over its area returns
            // SC_MOUSEMENU. pressed is set even when a button took the press.
            for (Button* button : {closeButton.get(), maximizeButton.get(), minimizeButton.get()}) {
                if (button->visible && button->onMouse(message, wParam, lParam)) {
                    taken = true;
                    break;
                }
            }
            if (!taken) {
                if (useMenuButton) {
                    menuButton->onMouse(message, wParam, lParam);
                } else if (menuHit) {
                    result = static_cast<LRESULT>(SC_MOUSEMENU);
                }
            }
            pressed = true;
            return result;
        }
        case WM_LBUTTONUP: {
            if (!pressed) return 0;
            pressed = false;
            // Every button hears the release so that none stays pressed.
            const bool menuClicked = menuButton->onMouse(message, wParam, lParam) != 0;
            const bool closeClicked = closeButton->onMouse(message, wParam, lParam) != 0;
            const bool minimizeClicked = minimizeButton->onMouse(message, wParam, lParam) != 0;
            const bool maximizeClicked = maximizeButton->onMouse(message, wParam, lParam) != 0;
            // Precedence on release is menu, close, minimize, then maximize. Maximize flips
            // maximized and returns SC_RESTORE if the window was maximized, SC_MAXIMIZE otherwise.
            if (menuClicked) return CaptionMenuClicked;
            if (closeClicked) return static_cast<LRESULT>(SC_CLOSE);
            if (minimizeClicked) return static_cast<LRESULT>(SC_MINIMIZE);
            if (maximizeClicked) {
                LRESULT command = static_cast<LRESULT>(maximized ? SC_RESTORE : SC_MAXIMIZE);
                maximized = !maximized;
                return command;
            }
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            // Without a menu button, a double click over its area returns 1.
            return hit && !useMenuButton && menuHit ? 1 : 0;
        default:
            return 0;
    }
}
