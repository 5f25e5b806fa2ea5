/*
 * Unit tests for text helpers (case-insensitive prefix compare and search, decimal and hex parsing
 * and formatting, in-place argument splitting, extension classes), for a seeded random generator,
 * for a growable pointer array and for claiming a worker slot. The array's failure test calls
 * heapFailNext so that one allocation fails, and uses a message-box recorder to count the error
 * shown. The slot test runs a second thread that frees the slot while the main thread's claim
 * waits.
 */
#include "core/text_utils.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ptr_array.h"
#include "core/random.h"
#include "core/text_buffer.h"
#include "core/worker_slot.h"
#include "tests/support/test_support.h"

#include <thread>

namespace {

TEST(TextUtils, ComparePrefix) {
    // With -1 the compare runs only as far as the first string does, so "abc" matches "ABCD"; with
    // 4 the fourth unit is compared too, and "abc" has ended where "ABCD" has 'D'.
    EXPECT_EQ(comparePrefix(u"abc", u"ABCD", -1), 0);
    EXPECT_NE(comparePrefix(u"abc", u"ABCD", 4), 0);
    EXPECT_EQ(comparePrefix(u"abcX", u"ABCD", 3), 0);
    EXPECT_NE(comparePrefix(u"abd", u"ABC", -1), 0);
    EXPECT_EQ(comparePrefix(u"", u"x", -1), 0);
}

TEST(TextUtils, FindIgnoringCasePointsIntoHaystack) {
    const char16_t* haystack = u"Best Of ALBUM";
    // "Best Of " is 8 units long, so the match starts at offset 8; the result points into the
    // haystack itself.
    EXPECT_EQ(findIgnoringCase(haystack, u"album"), haystack + 8);
    EXPECT_EQ(findIgnoringCase(haystack, u"ЖЖ"), nullptr);
    const char16_t* russian = u"Песня ЛЮБВИ";
    // "Песня " is 6 UTF-16 units, so the Cyrillic match ignoring case lands at offset 6.
    EXPECT_EQ(findIgnoringCase(russian, u"любви"), russian + 6);
}

TEST(TextUtils, ParseDecimal) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Leading spaces and tabs are skipped, one sign is taken and digits stop at the first other
    // character; "--1" stops at the second '-' and gives 0, and 4294967295 (2^32 - 1) comes back
    // as -1 in 32 bits.
    for (Case c : std::vector<Case>{{"  -42x", -42}, {"+7", 7}, {"x", 0}, {"\t12 3", 12}, {"", 0},
                                    {"4294967295", -1}, {"--1", 0}}) {
        EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
        // The texts are ASCII, so widening each byte checks the UTF-16 overload on the same cases.
        std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
        EXPECT_EQ(parseDecimal(wide.c_str()), c.value) << c.text;
    }
    EXPECT_EQ(parseDecimal(static_cast<const char*>(nullptr)), 0);
}

TEST(TextUtils, HexFormatAndParse) {
    EXPECT_EQ(formatHex(0), "0");
    EXPECT_EQ(formatHex(31), "1F");
    EXPECT_EQ(formatHex(0x800000026ull), "800000026");
    EXPECT_EQ(formatHex(~0ull), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(formatHexWide(0x10000000B1ull), u"10000000B1");
    // Parsing accepts lower case and stops at the first non-hex unit: "1f" then 'z' gives 31.
    EXPECT_EQ(parseHex("1fz"), 31u);
    EXPECT_EQ(parseHex(u"10000000B1"), 0x10000000B1ull);
    EXPECT_EQ(parseHex("zz"), 0u);
}

TEST(TextUtils, SplitArguments) {
    char16_t line[] = u"a \"b c\" d";
    // Arguments are packed back to back in the same buffer, each ended by a terminator, with
    // quotes dropped: "a", then "b c" from offset 2, then "d" from offset 6.
    ASSERT_EQ(splitArguments(line), 3);
    EXPECT_EQ(std::u16string(line), u"a");
    EXPECT_EQ(std::u16string(line + 2), u"b c");
    EXPECT_EQ(std::u16string(line + 6), u"d");

    char16_t spaces[] = u"    ";
    EXPECT_EQ(splitArguments(spaces), 0);
    char16_t joined[] = u"  /s\"x y\"z  ";
    ASSERT_EQ(splitArguments(joined), 1);
    // Quoted pieces inside a token join it, and outer spaces vanish.
    EXPECT_EQ(std::u16string(joined), u"/sx yz");
}

TEST(TextUtils, ExtensionClass) {
    EXPECT_EQ(extensionClass(u"FLAC"), MediaClass::Lossless);
    EXPECT_EQ(extensionClass(u"wv"), MediaClass::Lossless);
    EXPECT_EQ(extensionClass(u"mp3"), MediaClass::Lossy);
    EXPECT_EQ(extensionClass(u"XM"), MediaClass::Module);
    EXPECT_EQ(extensionClass(u"midi"), MediaClass::Module);
    EXPECT_EQ(extensionClass(u""), MediaClass::None);
    EXPECT_EQ(extensionClass(nullptr), MediaClass::None);
    // Pins the numeric value of the enum for ogg.
    EXPECT_EQ(static_cast<int>(extensionClass(u"ogg")), 12);
}

// These are the values std::mt19937 gives for its default seed 5489.
TEST(Random, ReferenceSequenceForSeed5489) {
    RandomGenerator generator;
    generator.seed(5489);
    EXPECT_EQ(generator.next(), 3499211612u);
    EXPECT_EQ(generator.next(), 581869302u);
    EXPECT_EQ(generator.next(), 3890346734u);
    // The 10000th draw of the reference generator.
    RandomGenerator again;
    again.seed(5489);
    std::uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) value = again.next();
    EXPECT_EQ(value, 4123659995u);
}

struct Entry {
    TextBuffer key;
    int number;
};

TEST(PtrArray, GrowsByExactlyWhatIsAsked) {
    PtrArray<Entry> array;
    Entry* first = array.appendNew();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->number, 0);
    EXPECT_TRUE(first->key.empty());
    first->key.assign(u"one");
    EXPECT_EQ(array.capacity, 1);
    array.appendNew();
    EXPECT_EQ(array.capacity, 2);
    array.reserveMore(5);
    // Two entries plus 5 more gives 7; afterwards 2 plus 3 fits in 7, so the capacity does not
    // change.
    EXPECT_EQ(array.capacity, 7);
    array.reserveMore(3);
    EXPECT_EQ(array.capacity, 7);
    array.removeAt(0);
    EXPECT_EQ(array.count, 1);
    array.freeAll();
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.capacity, 0);
    EXPECT_EQ(array.items, nullptr);
}

TEST(PtrArray, FailedRecordAllocationStoresNull) {
    test::MessageBoxRecorder boxes;
    PtrArray<Entry> array;
    array.appendNew();
    array.reserveMore(1);
    // Room was reserved first, so the failing allocation is the record itself; its slot stays null
    // but still counts.
    heapFailNext(1);
    EXPECT_EQ(array.appendNew(), nullptr);
    EXPECT_EQ(array.count, 2);
    EXPECT_EQ(array.at(1), nullptr);
    EXPECT_EQ(boxes.countWithText(u"Not enough memory"), 1);
}

TEST(WorkerSlot, ClaimWaitsForTheRunningWorker) {
    WorkerSlot slot{0};
    claimWorkerSlot(slot);
    EXPECT_EQ(slot.load(), WorkerSlotClaiming);
    slot.store(1234);  // the worker's handle
    std::thread worker([&slot] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        slot.store(WorkerSlotFree);
    });
    // The slot holds the stored handle here, so the claim waits until the thread stores
    // WorkerSlotFree after about 30 ms.
    claimWorkerSlot(slot);  // returns only once the worker has left
    EXPECT_EQ(slot.load(), WorkerSlotClaiming);
    worker.join();
}

}  // namespace
