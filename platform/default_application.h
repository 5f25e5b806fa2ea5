// Which application the desktop opens a file type with, found as xdg-open
// finds it outside the big desktops: the first installed entry named under
// [Default Applications] in the mimeapps.list files of the user's and the
// system's configuration folders, then of their data folders' applications
// folders (each folder's desktop-specific list first), else the first entry
// the type caches give (defaults.list, mimeinfo.cache, the user's first).
// Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct DefaultApplication {
    std::string desktopId;  // empty: nothing opens the type
    bool pinned = false;    // named by a mimeapps.list, not by a cache
};

// Entries named in `ignored` are passed over, as if they were not installed.
DefaultApplication defaultApplicationFor(std::string_view type, const std::vector<std::string>& ignored = {});
