// Text an input method commits for one key event.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/input_internal.h"

namespace {

// An input method holding `pending`: like Xutf8LookupString it reports an
// overflow with the size needed when the buffer is too small.
struct FakeInputMethod {
    std::string pending;
    Status result = XLookupChars;
    int calls = 0;

    int operator()(char* buffer, int size, Status* status) {
        ++calls;
        if (static_cast<int>(pending.size()) > size) {
            *status = XBufferOverflow;
            return static_cast<int>(pending.size());
        }
        std::memcpy(buffer, pending.data(), pending.size());
        *status = result;
        return static_cast<int>(pending.size());
    }
};

TEST(InputMethodText, AnyLengthIsTakenAndNothingCommittedGivesNothing) {
    std::string phrase;
    for (int i = 0; i < 40; ++i) phrase += "汉字";  // 240 bytes at once
    struct Case {
        std::string pending;
        Status result;
        std::string expected;
        int calls;
    } cases[] = {
        {"a", XLookupChars, "a", 1},
        {std::string(64, 'x'), XLookupBoth, std::string(64, 'x'), 1},
        {std::string(65, 'y'), XLookupChars, std::string(65, 'y'), 2},
        {phrase, XLookupChars, phrase, 2},
        {"", XLookupKeySym, "", 1},
        {"z", XLookupNone, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending.size());
        FakeInputMethod method{c.pending, c.result};
        EXPECT_EQ(keyboard::committedText(std::ref(method)), c.expected);
        EXPECT_EQ(method.calls, c.calls);
    }
}

}  // namespace
