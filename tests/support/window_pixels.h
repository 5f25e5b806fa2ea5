// Reads back what a window of another process shows on the test display.
#pragma once

#include <cstdint>
#include <vector>

namespace test {

struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row

    // The pixels of a rectangle, cut to the image; empty when nothing is left.
    std::vector<std::uint32_t> area(int x, int y, int w, int h) const;
};

// The window's current contents (its size from the server); empty when the
// window is gone or not viewable.
WindowPixels grabWindow(unsigned long window);

}  // namespace test
