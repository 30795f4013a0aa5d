#include "core/support/Uuid.hpp"

#include "core/support/Sha256.hpp"

#include <gtest/gtest.h>
#include <set>

using namespace quorvel;

TEST(Uuid, WritesUpperCaseAndReadsEitherCase) {
    const auto lower = Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->toString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(Uuid::parse(lower->toString()), lower);
}

TEST(Uuid, RefusesMalformedText) {
    for (const char* text : {"", "0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4",
                             "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4DX", "0A1B2C3D-4E5F-4A6B-8C7D_9E0F1A2B3C4D",
                             "GA1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "0A1B2C3-D4E5F-4A6B-8C7D-9E0F1A2B3C4D"})
        EXPECT_FALSE(Uuid::parse(text)) << text;
}

TEST(Uuid, RandomIsVersionFourAndDistinct) {
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::random();
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
