// The list's storage: cell arrays and short owned texts cut from large blocks.
//
// A block is a heap block with a small header, chained from the newest. Cell
// arrays are all columnCount cells long; a freed array goes on a free list
// and is handed out again before a block is cut further. Texts are cut in
// order and never freed one by one: textBlockUnits counts what was cut,
// textReferences what the cells still point at (a text shared by several
// cells counts once per cell, so it only ever overstates what is alive).
// When the references fall to half of what was cut, or the free arrays
// outnumber the used ones, everything alive moves into fresh blocks.
#include <algorithm>
#include <cstring>

#include "core/heap.h"
#include "gui/list_grid.h"
#include "platform/failure_log.h"

struct ListGrid::StoreBlock {
    StoreBlock* next;
    std::size_t capacity;  // bytes after the header
    std::size_t used;
};

namespace {

constexpr std::size_t HeaderBytes = (sizeof(void*) * 3 + 15) / 16 * 16;
// Cell arrays per block: a few for a small list, growing to this many.
constexpr std::size_t FirstCellArrays = 8;
constexpr std::size_t MostCellArrays = 2048;
// Text units per block, likewise.
constexpr std::size_t FirstTextUnits = 256;
constexpr std::size_t MostTextUnits = 32768;
// Longer texts get a heap block of their own.
constexpr std::size_t LongestPooledText = 511;
// Rows just above that are looked at for the same text: an album's folder,
// a run of extensions.
constexpr int SharedLookBack = 4;
// Below this many dead bytes the blocks are never packed.
constexpr std::size_t PackFloorBytes = 64 * 1024;

template <typename Block>
std::byte* blockData(Block* block) {
    return reinterpret_cast<std::byte*>(block) + HeaderBytes;
}

// A new block of at least `bytes`, chained in front of `chain`; the size grows
// with the chain's newest block, from `first` to `most` bytes.
template <typename Block>
Block* newBlock(Block*& chain, std::size_t bytes, std::size_t first, std::size_t most) {
    std::size_t capacity = chain ? std::min(chain->capacity * 2, most) : first;
    capacity = std::max(capacity, bytes);
    auto* block = static_cast<Block*>(heapAlloc(HeaderBytes + capacity));
    if (!block) return nullptr;
    block->next = chain;
    block->capacity = capacity;
    block->used = 0;
    chain = block;
    return block;
}

template <typename Block>
void freeChain(Block*& chain) {
    while (chain) {
        Block* next = chain->next;
        heapFree(chain);
        chain = next;
    }
}

std::size_t textUnits(const char16_t* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

ListCell* ListGrid::takeCells() {
    const std::size_t bytes = sizeof(ListCell) * static_cast<std::size_t>(columnCount);
    ListCell* cells = nullptr;
    if (freeCells) {
        cells = freeCells;
        freeCells = reinterpret_cast<ListCell*>(cells[0].text);
        --freeCellArrays;
        std::memset(static_cast<void*>(cells), 0, bytes);
    } else {
        StoreBlock* block = cellBlocks;
        if (!block || block->capacity - block->used < bytes) {
            block = newBlock(cellBlocks, bytes, FirstCellArrays * bytes, MostCellArrays * bytes);
            if (!block) return nullptr;
        }
        // Blocks come zeroed and arrays are never cut twice.
        cells = reinterpret_cast<ListCell*>(blockData(block) + block->used);
        block->used += bytes;
    }
    for (int c = 0; c < columnCount; ++c) cells[c].group = CellGroupFirst;
    ++usedCellArrays;
    return cells;
}

void ListGrid::giveBackCells(ListCell* cells) {
    if (!cells) return;
    cells[0].text = reinterpret_cast<char16_t*>(freeCells);
    freeCells = cells;
    ++freeCellArrays;
    --usedCellArrays;
}

char16_t* ListGrid::poolText(const char16_t* text, std::size_t units, int column, int row) {
    if (units > LongestPooledText) return nullptr;
    const std::size_t bytes = (units + 1) * sizeof(char16_t);
    for (int above = row - 1; above >= 0 && above >= row - SharedLookBack; --above) {
        const ListCell* cells = rows[above].cells;
        if (!cells || cells[column].borrowed != CellTextPooled) continue;
        const char16_t* other = cells[column].text;
        std::size_t same = 0;
        while (same < units && other[same] == text[same]) ++same;
        if (same == units && other[units] == 0) {
            textReferences += units + 1;
            return const_cast<char16_t*>(other);
        }
    }
    StoreBlock* block = textBlocks;
    if (!block || block->capacity - block->used < bytes) {
        block =
            newBlock(textBlocks, bytes, FirstTextUnits * sizeof(char16_t), MostTextUnits * sizeof(char16_t));
        if (!block) return nullptr;
    }
    auto* copy = reinterpret_cast<char16_t*>(blockData(block) + block->used);
    block->used += bytes;
    std::memcpy(copy, text, units * sizeof(char16_t));
    copy[units] = 0;
    textBlockUnits += units + 1;
    textReferences += units + 1;
    return copy;
}

void ListGrid::forgetPooledText(const char16_t* text) {
    const std::size_t units = textUnits(text) + 1;
    textReferences -= std::min(textReferences, units);
}

bool ListGrid::repackStorage(int cellsPerRow) {
    StoreBlock* oldCells = cellBlocks;
    StoreBlock* oldTexts = textBlocks;
    const int oldColumns = columnCount;

    // Every live array and text goes to one block of its exact size.
    const std::size_t arrayBytes = sizeof(ListCell) * static_cast<std::size_t>(cellsPerRow);
    std::size_t textBytes = 0;
    for (int r = 0; r < rowCount; ++r) {
        const ListCell* cells = rows[r].cells;
        if (!cells) continue;
        for (int c = 0; c < oldColumns; ++c) {
            if (cells[c].borrowed == CellTextPooled)
                textBytes += (textUnits(cells[c].text) + 1) * sizeof(char16_t);
        }
    }
    cellBlocks = nullptr;
    textBlocks = nullptr;
    StoreBlock* cellBlock =
        rowCount > 0 ? newBlock(cellBlocks, arrayBytes * static_cast<std::size_t>(rowCount), 0, 0) : nullptr;
    StoreBlock* textBlock = textBytes > 0 ? newBlock(textBlocks, textBytes, 0, 0) : nullptr;
    if ((rowCount > 0 && !cellBlock) || (textBytes > 0 && !textBlock)) {
        freeChain(cellBlocks);
        freeChain(textBlocks);
        cellBlocks = oldCells;
        textBlocks = oldTexts;
        return false;
    }

    freeCells = nullptr;
    freeCellArrays = 0;
    usedCellArrays = 0;
    textBlockUnits = 0;
    textReferences = 0;
    for (int r = 0; r < rowCount; ++r) {
        ListCell* old = rows[r].cells;
        if (!old) continue;
        auto* cells = reinterpret_cast<ListCell*>(blockData(cellBlock) + cellBlock->used);
        cellBlock->used += arrayBytes;
        ++usedCellArrays;
        const int kept = std::min(oldColumns, cellsPerRow);
        std::memcpy(static_cast<void*>(cells), old, sizeof(ListCell) * static_cast<std::size_t>(kept));
        for (int c = oldColumns; c < cellsPerRow; ++c) cells[c].group = CellGroupFirst;
        rows[r].cells = cells;
        for (int c = 0; c < oldColumns; ++c) {
            if (cells[c].borrowed != CellTextPooled) continue;
            // Already moved texts are found again in the rows just above.
            const std::size_t units = textUnits(cells[c].text);
            char16_t* moved = poolText(cells[c].text, units, c, r);
            cells[c].text = moved;
        }
    }
    freeChain(oldCells);
    freeChain(oldTexts);
    return true;
}

void ListGrid::packIfSparse() {
    const std::size_t arrayBytes = sizeof(ListCell) * static_cast<std::size_t>(columnCount);
    const std::size_t deadCells = freeCellArrays * arrayBytes;
    const std::size_t deadText =
        (textBlockUnits - std::min(textBlockUnits, textReferences)) * sizeof(char16_t);
    const bool sparseCells = deadCells >= PackFloorBytes && freeCellArrays > usedCellArrays;
    const bool sparseText = deadText >= PackFloorBytes && deadText * 2 > textBlockUnits * sizeof(char16_t);
    if (sparseCells || sparseText) logIfFailed(repackStorage(columnCount), "repackStorage");
}

void ListGrid::releaseStorage() {
    freeChain(cellBlocks);
    freeChain(textBlocks);
    freeCells = nullptr;
    freeCellArrays = 0;
    usedCellArrays = 0;
    textBlockUnits = 0;
    textReferences = 0;
}
