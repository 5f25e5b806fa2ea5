// PtrArray: a growable array of owned record pointers.
//
// It grows by exactly the slots asked for, never more. Records are created
// zero-filled (value-initialised) on the process heap; a record that could not
// be allocated is stored as null, and users skip null entries.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "core/heap.h"

template <typename Record>
class PtrArray {
public:
    PtrArray() = default;
    ~PtrArray() { freeAll(); }
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

    // Grows by one slot when full. False when the heap failed.
    bool growByOne() { return reserveMore(1); }

    // Ensures room for n more records, growing capacity by exactly n.
    bool reserveMore(std::int32_t n) {
        if (n <= 0 || capacity >= count + n) return true;
        void* block = items;
        auto oldBytes = static_cast<std::size_t>(capacity) * sizeof(Record*);
        auto newBytes = static_cast<std::size_t>(capacity + n) * sizeof(Record*);
        if (!heapResize(block, oldBytes, newBytes)) return false;
        items = static_cast<Record**>(block);
        capacity += n;
        return true;
    }

    // Appends a new zero-filled record and returns it (null when the record
    // itself could not be allocated; the slot is still used).
    Record* appendNew() {
        if (!growByOne()) return nullptr;
        Record* record = nullptr;
        if (void* memory = heapAlloc(sizeof(Record))) record = new (memory) Record();
        items[count++] = record;
        return record;
    }

    Record* at(std::int32_t index) const {
        return (index >= 0 && index < count) ? items[index] : nullptr;
    }

    // Destroys every record and the slot block; count and capacity become 0.
    void freeAll() {
        for (std::int32_t i = 0; i < count; ++i) destroy(items[i]);
        heapFree(items);
        items = nullptr;
        count = 0;
        capacity = 0;
    }

    // Destroys one record and closes the gap, keeping the order.
    void removeAt(std::int32_t index) {
        if (index < 0 || index >= count) return;
        destroy(items[index]);
        for (std::int32_t i = index; i + 1 < count; ++i) items[i] = items[i + 1];
        items[--count] = nullptr;
    }

    Record** begin() const { return items; }
    Record** end() const { return items + count; }

    std::int32_t capacity = 0;
    std::int32_t count = 0;
    Record** items = nullptr;

private:
    static void destroy(Record* record) {
        if (!record) return;
        record->~Record();
        heapFree(record);
    }
};
