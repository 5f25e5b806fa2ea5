/*
 * Pushes a theme's palette into every widget of a GuiWindow and into the shared file-category
 * table. applyTheme resolves the id and records it in the process-wide ThemeState. It then sends
 * each widget, by kind, to a helper that copies palette fields; list rows are recoloured by
 * matching their colours against the previous theme's categories. On the first call it also loads
 * both icon strips and builds a missing category table. After that it points the lists at the
 * theme's strip, recolours the categories, lets the host relayout and refresh, and repaints.
 */
#include "gui/themes.h"

#include <algorithm>

#include "gui/button.h"
#include "gui/caption_bar.h"
#include "gui/edit_box.h"
#include "gui/list_grid.h"
#include "gui/scroll_bar.h"
#include "gui/slider.h"
#include "platform/message_queue.h"

namespace {

// Copies colours only. Each caller sets the button style itself, or leaves it unchanged as the
// caption does.
void paintButton(Button& button, const ButtonPalette& p) {
    button.textColour = p.textColour;
    button.faceTop = p.faceTop;
    button.faceBottom = p.faceBottom;
    button.light = p.light;
    button.dark = p.dark;
    button.shadow = p.shadow;
    button.accent = p.accent;
}

void paintCaption(CaptionBar& caption, const ThemePalette& theme) {
    const CaptionPalette& p = theme.caption;
    caption.activeText = p.activeText;
    caption.activeLeft = p.activeLeft;
    caption.activeRight = p.activeRight;
    caption.bottomLine = p.bottomLine;
    caption.inactiveText = p.inactiveText;
    caption.inactiveLeft = p.inactiveLeft;
    caption.inactiveRight = p.inactiveRight;
    caption.effectColour = p.effectColour;
    // The caption keeps the direction as an int: 1 for left-to-right, 0 for top-to-bottom.
    caption.gradientHorizontal = theme.captionGradient == CaptionGradient::LeftToRight ? 1 : 0;
    // Absent buttons are skipped. The caption buttons take the captionButton palette, not the
    // plain button one.
    for (Button* button : {caption.minimizeButton.get(), caption.maximizeButton.get(), caption.closeButton.get(),
                           caption.menuButton.get()}) {
        if (button) paintButton(*button, theme.captionButton);
    }
}

void paintSlider(Slider& slider, const SliderPalette& p) {
    slider.textColour = p.textColour;
    slider.trackTop = p.trackTop;
    slider.trackBottom = p.trackBottom;
    slider.frameLight = p.frameLight;
    slider.frameDark = p.frameDark;
    slider.fillTextColour = p.fillTextColour;
    slider.fillStart = p.fillStart;
    slider.fillEnd = p.fillEnd;
    slider.altFillStart = p.altFillStart;
    slider.altFillEnd = p.altFillEnd;
}

void paintEditBox(EditBox& box, const EditPalette& p) {
    box.textColour = p.textColour;
    box.backTop = p.backTop;
    box.backBottom = p.backBottom;
    box.frameLight = p.frameLight;
    box.frameDark = p.frameDark;
    box.selectionTop = p.selectionTop;
    box.selectionBottom = p.selectionBottom;
}

// Flat themes give the scroll bars 3D parts and the others flat ones: the
// flat body needs the frame to show where the thumb ends.
void paintScrollBar(ScrollBar& bar, const ThemePalette& theme) {
    bar.trackStart = theme.scrollBar.trackStart;
    bar.trackEnd = theme.scrollBar.trackEnd;
    bar.cornerColour = theme.scrollBar.cornerColour;
    bar.pressedTrack = theme.scrollBar.pressedTrack;
    for (Button* part : {bar.firstArrow.get(), bar.secondArrow.get(), bar.thumb.get()}) {
        if (!part) continue;
        paintButton(*part, theme.scrollButton);
        part->style = theme.flat ? ButtonStyle3D : ButtonStyleFlat;
    }
}

void paintList(ListGrid& list, const ThemePalette& theme, const CategoryPalette& previous) {
    const ListPalette& p = theme.list;
    list.rowTextDefault = p.rowTextDefault;
    list.bodyTop = p.bodyTop;
    list.bodyBottom = p.bodyBottom;
    list.frameLight = p.frameLight;
    list.frameDark = p.frameDark;
    list.headerText = p.headerText;
    list.headerTop = p.headerTop;
    list.headerBottom = p.headerBottom;
    list.headerLight = p.headerLight;
    list.headerDark = p.headerDark;
    list.gridLine = p.gridLine;
    list.focusTop = p.focusTop;
    list.focusBottom = p.focusBottom;
    list.idleFocusTop = p.idleFocusTop;
    list.idleFocusBottom = p.idleFocusBottom;
    list.selectedText = p.selectedText;
    list.matchText = p.matchText;
    if (list.searchBox) paintEditBox(*list.searchBox, theme.edit);
    if (list.vScroll) paintScrollBar(*list.vScroll, theme);
    if (list.hScroll) paintScrollBar(*list.hScroll, theme);
    // The header follows the theme's flat flag directly, while the scroll parts take the opposite
    // style.
    list.flatHeader = theme.flat;
    // Only rows whose colour equals a category colour of the previous theme change; any other row
    // colour stays. rows must hold at least rowCount entries.
    for (int r = 0; r < list.rowCount; ++r) {
        list.rows[r].colour = remapRowColour(list.rows[r].colour, previous, theme.categories);
    }
}

void paintWidget(Widget& widget, const ThemePalette& theme, const CategoryPalette& previous) {
    switch (widget.kind) {
        case KindButton: {
            auto& button = static_cast<Button&>(widget);
            paintButton(button, theme.button);
            // Plain buttons get a flat accented style under flat themes and a 3D style otherwise.
            button.style = theme.flat ? ButtonStyleFlatAccent : ButtonStyle3D;
            break;
        }
        case KindCaptionBar:
            paintCaption(static_cast<CaptionBar&>(widget), theme);
            break;
        case KindSlider:
            paintSlider(static_cast<Slider&>(widget), theme.slider);
            break;
        case KindEditBox:
            paintEditBox(static_cast<EditBox&>(widget), theme.edit);
            break;
        case KindScrollBar:
            paintScrollBar(static_cast<ScrollBar&>(widget), theme);
            break;
        case KindListGrid:
            paintList(static_cast<ListGrid&>(widget), theme, previous);
            break;
        // Canvases and any other kinds are left as they are.
        default:
            break;
    }
}

void paintWindow(GuiWindow& window, const WindowPalette& p) {
    window.backgroundTop = p.backgroundTop;
    window.backgroundBottom = p.backgroundBottom;
    window.frameOuterLight = p.frameOuterLight;
    window.frameOuterDark = p.frameOuterDark;
    window.frameInner = p.frameInner;
    window.frameSecondLight = p.frameSecondLight;
    window.frameSecondDark = p.frameSecondDark;
    window.frameBandLight = p.frameBandLight;
    window.frameBandDark = p.frameBandDark;
}

// An index the table lacks (at gives null) is skipped. Any category written here is enabled, even
// if it was off before.
void setCategory(FileCategoryTable& table, std::int32_t index, COLORREF colour, std::int32_t icon) {
    FileCategory* category = table.at(index);
    if (!category) return;
    category->colour = colour;
    category->icon = icon;
    category->enabled = true;
}

}  // namespace

ThemeState& themeState() {
    static ThemeState state;
    return state;
}

COLORREF remapRowColour(COLORREF colour, const CategoryPalette& previous, const CategoryPalette& next) {
    // Dark themes share one colour between drives and folders, so the order
    // decides which entry a row belongs to: the first match wins.
    const COLORREF CategoryPalette::* const order[] = {
        &CategoryPalette::audio,  &CategoryPalette::category15, &CategoryPalette::video,
        &CategoryPalette::image,  &CategoryPalette::executable, &CategoryPalette::folder,
        &CategoryPalette::otherFile, &CategoryPalette::hidden,  &CategoryPalette::archive,
        &CategoryPalette::web,    &CategoryPalette::drive,      &CategoryPalette::extra,
    };
    // Example: if the previous theme gave drives and folders the same colour c, a row with c
    // matches folder first. It takes the new folder colour even if it was a drive row.
    for (auto field : order) {
        if (previous.*field == colour) return next.*field;
    }
    return colour;
}

void assignCategoryColours(FileCategoryTable& table, const CategoryPalette& c) {
    if (table.categoryCount < FileCategoryCount) return;
    // Several categories share a colour. Folders and up take the folder colour. Audio, lossless,
    // lossy, modules, playlist 16 and playlist files take audio. Now playing takes the image
    // colour, and playlist 15 has its own.
    setCategory(table, CategoryFolders, c.folder, IconFolder);
    setCategory(table, CategoryUp, c.folder, IconUp);
    setCategory(table, CategoryOtherFiles, c.otherFile, IconFile);
    setCategory(table, CategoryHidden, c.hidden, IconDrive);
    setCategory(table, CategoryArchives, c.archive, IconArchive);
    setCategory(table, CategoryPrograms, c.executable, IconConsole);
    setCategory(table, CategoryImages, c.image, IconImage);
    setCategory(table, CategoryVideos, c.video, IconVideo);
    setCategory(table, CategoryAudio, c.audio, IconAudioSecond);
    setCategory(table, CategoryDrives, c.drive, IconDrive);
    setCategory(table, CategoryWebPages, c.web, IconWebPage);
    setCategory(table, CategoryLossless, c.audio, IconAudio);
    setCategory(table, CategoryLossy, c.audio, IconAudioSecond);
    setCategory(table, CategoryModules, c.audio, IconMusic);
    setCategory(table, CategoryPlayList15, c.category15, IconAudio);
    setCategory(table, CategoryPlayList16, c.audio, IconDisc);
    setCategory(table, CategoryNowPlaying, c.image, IconGo);
    setCategory(table, CategoryPlayListFiles, c.audio, IconFolder);
}

BitmapStrip* fileIconStrip(std::uint32_t themeId) {
    ThemeState& state = themeState();
    // Ids 1102 to 1104 get the light strip and 1099 to 1101 the dark one. An unknown id becomes
    // 1102, so it also gets the light strip.
    return effectiveThemeId(themeId) > 1101 ? &state.lightIcons : &state.darkIcons;
}

void applyTheme(std::uint32_t themeId, GuiWindow& window, ThemeHost* host) {
    ThemeState& state = themeState();
    const std::uint32_t id = effectiveThemeId(themeId);
    const ThemePalette& theme = themePalette(id);
    state.currentId = id;
    state.palette = &theme;
    state.flat = theme.flat;

    // Rows still carry the colours of the theme the window was last given.
    const std::uint32_t previousId = window.themeId > 0 ? static_cast<std::uint32_t>(window.themeId) : 1102;
    // A window never themed (themeId 0 or less) is treated as coming from 1102, so its rows are
    // matched against that palette's categories.
    const CategoryPalette& previous = themePalette(previousId).categories;

    for (int i = 0; i < window.widgetCount; ++i) {
        if (window.widgets[i]) paintWidget(*window.widgets[i], theme, previous);
    }
    paintWindow(window, theme.window);
    // Stored only after the widgets are painted, so the next call reads this theme as the previous
    // one.
    window.themeId = static_cast<int>(id);

    // Runs after the widgets have their new colours, so the host sees the new palette on the
    // volume slider.
    if (host) host->refreshVolume(window);

    // Happens once until releaseThemeState clears the flag. Both strips are loaded against the
    // file list's memory DC when there is one, otherwise against the window's back buffer DC.
    if (!state.stripsLoaded) {
        HDC reference = state.fileList && state.fileList->surface.memoryDC ? state.fileList->surface.memoryDC
                                                                           : window.backBuffer.memoryDC;
        loadStrip(state.lightIcons, LightFileIcons, FileIconCell, reference);
        loadStrip(state.darkIcons, DarkFileIcons, FileIconCell, reference);
        // The audio engine may have built the table and filled its audio
        // categories already: only a missing table is built here.
        if (state.categories && state.categories->categoryCount < FileCategoryCount)
            buildFileCategories(*state.categories);
        state.stripsLoaded = true;
    }
    // Both lists share one strip pointer. Switching between light and dark themes changes which
    // loaded strip they use, without loading again.
    BitmapStrip* strip = fileIconStrip(id);
    if (state.fileList) state.fileList->iconStrip = strip;
    if (state.playList) state.playList->iconStrip = strip;

    // Runs after the one-time build above, so a freshly built table is coloured and enabled on the
    // same call.
    if (state.categories) assignCategoryColours(*state.categories, theme.categories);

    // WM_SIZE is sent first, so the window takes its size before the application's own layout
    // runs.
    if (host && host->wantsRelayout()) {
        if (window.hwnd) SendMessageW(window.hwnd, WM_SIZE, SizeWithoutRelayout, 0);
        host->relayoutApplication(window);
    }
    if (host) host->refreshVisualiserPalette(theme);
    // Without a window handle nothing is drawn; the new colours show at the next paint.
    if (window.hwnd) {
        redrawAll(window);
        present(window);
        // The frame is outside the back buffer and has new colours too.
        SendMessageW(window.hwnd, WM_NCPAINT, 1, 0);
    }
}

// stripsLoaded is cleared so a later applyTheme loads both strips again. The category table
// pointer is kept.
void releaseThemeState() {
    ThemeState& state = themeState();
    releaseStrip(state.lightIcons);
    releaseStrip(state.darkIcons);
    state.stripsLoaded = false;
    state.currentId = 0;
    state.palette = nullptr;
    state.fileList = nullptr;
    state.playList = nullptr;
}
