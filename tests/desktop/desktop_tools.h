// Shell tools the desktop tests read the X server with.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win_types.h"

namespace test {

inline std::string capture(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// The number after `name` in text, -1 when name is missing.
inline int numberAfter(const std::string& text, const std::string& name) {
    const std::size_t at = text.find(name);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size());
}

// Where the server has a window, in root coordinates.
inline RECT placementOf(unsigned long window) {
    const std::string info = capture("xwininfo -id " + std::to_string(window) + " 2>/dev/null");
    const int x = numberAfter(info, "Absolute upper-left X:");
    const int y = numberAfter(info, "Absolute upper-left Y:");
    return RECT{x, y, x + numberAfter(info, "Width:"), y + numberAfter(info, "Height:")};
}

inline bool isMapped(unsigned long window) {
    return capture("xwininfo -id " + std::to_string(window) + " 2>/dev/null").find("IsViewable") !=
           std::string::npos;
}

}  // namespace test
