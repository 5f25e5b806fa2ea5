#include "app/option_limits.h"

#include <algorithm>

#include "ui/main_layout.h"

namespace {

// What a drag of the seek bar's top edge can give.
constexpr int SmallestSeekHeight = 45;
constexpr int TallestSeekHeight = 515;
// The margin sliders of the settings dialog run from -1 to 10.
constexpr int SmallestMargin = -1;
constexpr int LargestMargin = 10;

void atLeast(std::int32_t& size, int smallest) {
    if (size > 0) size = std::max(size, smallest);
}

}  // namespace

void keepLayoutWorkable(AppState& state) {
    for (std::int32_t* height : {&state.pSeekHeight, &state.pSeekHeightMaximized})
        *height = std::clamp(*height, SmallestSeekHeight, TallestSeekHeight);
    for (std::int32_t* margin : {&state.marginBig, &state.marginSmall})
        *margin = std::clamp(*margin, SmallestMargin, LargestMargin);
    LayoutState layout;
    layout.marginBig = state.marginBig;
    layout.marginSmall = state.marginSmall;
    layout.seekHeight = state.pSeekHeight;
    layout.seekGraphical = state.isSeekGraphical;
    layout.framed = state.isThemeFramed;
    atLeast(state.Width, NormalMinWidth);
    atLeast(state.Height, compactMinimumHeight(layout));
}
