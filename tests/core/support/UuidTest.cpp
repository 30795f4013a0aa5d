/*
 * Tests the identifier's text form, its random version-4 values (also across a fork) and two known
 * SHA-256 digests. Parsing takes the 8-4-4-4-12 hex form in either case, while printing gives
 * upper case, so a printed identifier parses back to an equal value.
 */
#include "core/support/Uuid.hpp"

#include "core/support/Sha256.hpp"

#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;

TEST(Uuid, WritesUpperCaseAndReadsEitherCase) {
    const auto lower = Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->toString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(Uuid::parse(lower->toString()), lower);
}

TEST(Uuid, RefusesMalformedText) {
    // Each text breaks one rule: it is empty, has no hyphens, is one digit short, is one character
    // long, has the wrong separator, has a non-hex digit, or has a hyphen moved by one place.
    for (const char* text : {"", "0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4",
                             "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4DX", "0A1B2C3D-4E5F-4A6B-8C7D_9E0F1A2B3C4D",
                             "GA1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "0A1B2C3-D4E5F-4A6B-8C7D-9E0F1A2B3C4D"})
        EXPECT_FALSE(Uuid::parse(text)) << text;
}

TEST(Uuid, RandomIsVersionFourAndDistinct) {
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::random();
        // The high nibble of byte 6 holds the version, 4, and the top two bits of byte 8 hold the
        // variant, binary 10.
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

// Two processes sharing a store tell their writes apart by random identifiers.
TEST(Uuid, AForkedChildMakesOtherIdentifiersThanItsParent) {
    Uuid::random(); // the pool is filled before the fork
    constexpr int count = 8;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The child starts with a copy of the parent's memory, pool included, so the two can only
    // differ if the generator reacts to the fork.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        for (int i = 0; i < count; ++i) {
            const std::string text = Uuid::random().toString();
            if (::write(pipeFds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string childText;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        childText.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Each identifier is written as exactly 36 characters with no separator, so eight of them make
    // 288 bytes and are cut apart by offset below.
    ASSERT_EQ(childText.size(), std::size_t{count} * 36);

    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        seen.insert(childText.substr(static_cast<std::size_t>(i) * 36, 36));
        seen.insert(Uuid::random().toString());
    }
    // Sixteen distinct strings mean no child identifier repeats a parent one, and no identifier
    // repeats within either process.
    EXPECT_EQ(seen.size(), std::size_t{2 * count});
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
