// Sorting a directory listing: every row after the first (the ".." row) by one
// column, cells of group 1 (folders) first, then the natural order of the
// texts (numbers by value, letters ignoring case), or the numbers of a number
// column. Not stable.
//
// Calling naturalCompare in every comparison walks both texts through the case
// mapping again and again (about 1.7 million comparisons for 100,000 names).
// Instead every text is turned once into a key whose plain unit order is the
// natural order: letters lowered, each run of digits written as '0', its
// significant length + 1, and its significant digits. A digit run meets a
// non-digit exactly as its first digit would, because no other unit lies in
// '0'..'9'. Keys that come out equal (texts that differ only in leading
// zeros) are ordered by naturalCompare itself.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/heap.h"
#include "core/natural_compare.h"
#include "core/text_case.h"
#include "gui/list_grid.h"

namespace {

bool isDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// Writes the key of text into out (when given, with a terminator) and returns
// its length without the terminator.
std::size_t naturalKey(const char16_t* text, char16_t* out) {
    std::size_t n = 0;
    auto put = [&](char16_t unit) {
        if (out) out[n] = unit;
        ++n;
    };
    while (text && *text) {
        if (!isDigit(*text)) {
            put(lowerUnit(*text));
            ++text;
            continue;
        }
        while (*text == u'0') ++text;
        const char16_t* digits = text;
        while (isDigit(*text)) ++text;
        put(u'0');
        put(static_cast<char16_t>(std::min<std::ptrdiff_t>(text - digits + 1, 0xFFFF)));
        for (const char16_t* digit = digits; digit < text; ++digit) put(*digit);
    }
    if (out) out[n] = 0;
    return n;
}

struct SortKey {
    const char16_t* key;
    const char16_t* text;
    std::int32_t row;
    std::uint8_t group;
};

bool sortsBefore(const SortKey& a, const SortKey& b) {
    if (a.group != b.group) return a.group > b.group;
    const char16_t* x = a.key;
    const char16_t* y = b.key;
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    if (*x != *y) return *x < *y;
    return naturalCompare(a.text, b.text) < 0;
}

// A zero-filled block from the process heap, freed with the holder.
class HeapBlock {
public:
    explicit HeapBlock(std::size_t bytes) : block_(heapAlloc(bytes)) {}
    ~HeapBlock() { heapFree(block_); }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;

    template <typename T>
    T* as() const {
        return static_cast<T*>(block_);
    }

private:
    void* block_;
};

// Sorts rows[0 .. count - 1] by their text cells in `column` through the keys.
// False (rows untouched) when the working memory could not be had.
bool sortByKeys(ListRow* rows, int count, int column) {
    const auto rowCount = static_cast<std::size_t>(count);
    std::size_t units = 0;
    for (std::size_t r = 0; r < rowCount; ++r) units += naturalKey(rows[r].cells[column].text, nullptr) + 1;
    HeapBlock keyText(units * sizeof(char16_t));
    HeapBlock keys(rowCount * sizeof(SortKey));
    HeapBlock sorted(rowCount * sizeof(ListRow));
    if (!keyText.as<void>() || !keys.as<void>() || !sorted.as<void>()) return false;

    char16_t* next = keyText.as<char16_t>();
    SortKey* key = keys.as<SortKey>();
    for (std::size_t r = 0; r < rowCount; ++r) {
        const ListCell& cell = rows[r].cells[column];
        key[r] = SortKey{next, cell.text, static_cast<std::int32_t>(r), cell.group};
        next += naturalKey(cell.text, next) + 1;
    }
    std::sort(key, key + rowCount, sortsBefore);
    ListRow* ordered = sorted.as<ListRow>();
    for (std::size_t r = 0; r < rowCount; ++r) ordered[r] = rows[key[r].row];
    std::memcpy(static_cast<void*>(rows), ordered, rowCount * sizeof(ListRow));
    return true;
}

}  // namespace

void ListGrid::sort(int column) {
    if (column < 0 || column >= columnCount || rowCount < 3) return;
    ListRow* first = rows + 1;
    ListRow* last = rows + rowCount;
    if (!isTextColumn(column)) {
        std::sort(first, last, [column](const ListRow& a, const ListRow& b) {
            const ListCell& left = a.cells[column];
            const ListCell& right = b.cells[column];
            if (left.group != right.group) return left.group > right.group;
            return left.value < right.value;
        });
        return;
    }
    if (sortByKeys(first, rowCount - 1, column)) return;
    // Short of memory: compare the texts directly.
    std::sort(first, last, [column](const ListRow& a, const ListRow& b) {
        const ListCell& left = a.cells[column];
        const ListCell& right = b.cells[column];
        if (left.group != right.group) return left.group > right.group;
        return naturalCompare(left.text, right.text) < 0;
    });
}
