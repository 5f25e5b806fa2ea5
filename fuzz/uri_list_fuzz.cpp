// Feeds arbitrary bytes to the reader of dropped URI lists, as another
// program's drop delivers them, and turns every path back into a file name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/code_page.h"
#include "platform/drag_drop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    for (const std::u16string& path : pathsFromUriList(list)) {
        if (path.empty() || path.front() != u'/') __builtin_trap();
        (void)utf16ToPath(path);
    }
    return 0;
}
