/*
 * Copies a viewable window's contents from the X server into a row-by-row vector, using a single
 * display connection opened on first use, and cuts rectangles out of such a copy.
 */
#include "tests/support/window_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace test {

namespace {

// One connection per test process; errors (a window gone meanwhile) are
// answered by an empty image, not by the default handler's exit.
Display* display() {
    static Display* connection = [] {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        return XOpenDisplay(nullptr);
    }();
    return connection;
}

}  // namespace

std::vector<std::uint32_t> WindowPixels::area(int x, int y, int w, int h) const {
    std::vector<std::uint32_t> part;
    const int left = std::max(x, 0), top = std::max(y, 0);
    // The rectangle is clipped to the image. On a 100 x 50 image, area(90, 40, 20, 20) keeps
    // columns 90 to 99 and rows 40 to 49, which is 100 pixels; a zero or negative width or height
    // gives none.
    const int right = std::min(x + w, width), bottom = std::min(y + h, height);
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
            part.push_back(pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(column)]);
    return part;
}

WindowPixels grabWindow(unsigned long window) {
    WindowPixels image;
    Display* d = display();
    XWindowAttributes attributes{};
    if (!d || !XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable)
        return image;
    XImage* shot = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!shot) return image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(shot, x, y) & 0xFFFFFF));
    XDestroyImage(shot);
    return image;
}

}  // namespace test
