// Screenshots written by the demo programs: binary PPM images read back for
// pixel checks.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace test {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    // Pixels are stored row by row, 3 bytes each: with width 4, (1, 2) reads bytes 27 to 29. x and
    // y must lie inside the image.
    COLORREF at(int x, int y) const {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
    }
};

// Each channel within tolerance.
inline bool near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// in.get() skips the one whitespace byte ending the header, so the read starts at the first pixel.
// Only P6 with maximum 255 is accepted, and false also means fewer than width × height × 3 pixel
// bytes followed.
inline bool readPpm(const std::string& path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> image.width >> image.height >> maximum;
    in.get();
    if (!in || magic != "P6" || maximum != 255) return false;
    image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    return static_cast<bool>(in);
}

}  // namespace test
