/*
 * Checks that wipe, WipedString and ScopedWipe zero every byte of a string's buffer up to its
 * capacity, not just up to its length. They must also keep that same buffer rather than dropping
 * it. Each case uses a short and a long secret, so both text kept inline in the string object and
 * text in a heap block are covered. Moves are checked in the same way: the string or holder that
 * was moved from must be left empty and zeroed.
 */
#include "core/support/WipedString.hpp"

#include <algorithm>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {
// Every byte of the buffer, up to its capacity, is zero.
bool bufferIsZero(const std::string& text) {
    return std::all_of(text.data(), text.data() + text.capacity(), [](char c) { return c == 0; });
}
} // namespace

TEST(Wipe, ClearsTheWholeBufferAndKeepsIt) {
    for (const std::string& secret : {std::string("short"), std::string(100, 's')}) {
        std::string text = secret;
        text.resize(2); // a shorter text over the old bytes
        const char* buffer = text.data();
        wipe(text);
        EXPECT_TRUE(text.empty());
        // The same data pointer shows the wipe cleared the bytes in place instead of giving the
        // buffer up with the old bytes still in it.
        EXPECT_EQ(text.data(), buffer);
        EXPECT_TRUE(bufferIsZero(text));
    }
}

TEST(WipedString, MovesLeaveNoCopyBehind) {
    for (const std::string& secret : {std::string("short"), std::string(100, 's')}) {
        std::string source = secret;
        WipedString held(std::move(source));
        EXPECT_EQ(held.str(), secret);
        EXPECT_TRUE(source.empty());
        EXPECT_TRUE(bufferIsZero(source)) << "a short text stays inline in the moved-from string";

        // Moving the holder again and then move-assigning it must each zero the side moved from;
        // release hands the text out and leaves the holder empty and zeroed.
        WipedString moved(std::move(held));
        EXPECT_TRUE(held.str().empty());
        EXPECT_TRUE(bufferIsZero(held.str()));
        WipedString assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(bufferIsZero(moved.str()));
        EXPECT_EQ(assigned.release(), secret);
        EXPECT_TRUE(assigned.str().empty());
        EXPECT_TRUE(bufferIsZero(assigned.str()));
    }
}

TEST(ScopedWipe, OverwritesTheWholeBufferWhenItsScopeEnds) {
    std::string text(200, 'v');
    text.resize(20); // a shorter text in the buffer of a longer one
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    { const ScopedWipe wipe(text); }
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), buffer) << "the same buffer, never a new one";
    EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));
}
