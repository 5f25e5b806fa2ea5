/*
 * Finds the executable's path through /proc/self/exe unless a test override is set, and hands it
 * to Windows-style callers as UTF-16 that is cut to fit.
 */
#include "platform/system_paths.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/code_page.h"

namespace {

std::mutex overrideLock;
std::string overridden;

}  // namespace

std::string executablePath() {
    {
        std::lock_guard guard(overrideLock);
        // The lock is held only while the override is checked, not during readlink.
        if (!overridden.empty()) return overridden;
    }
    std::string path(4096, '\0');
    // readlink writes no terminator, so its length sizes the string. A failure or an empty link
    // returns "".
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

void overrideExecutablePath(const std::string& path) {
    std::lock_guard guard(overrideLock);
    overridden = path;
}

DWORD GetModuleFileNameW(HMODULE, char16_t* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    const std::u16string path = pathToUtf16(executablePath());
    const DWORD count = std::min<DWORD>(static_cast<DWORD>(path.size()), size - 1);
    std::copy_n(path.data(), count, buffer);
    buffer[count] = 0;
    // Example: with size 5 and a path of 8 units, 4 units are copied, the terminator goes at index
    // 4, and 5 is returned to signal the cut.
    return path.size() >= size ? size : count;
}
