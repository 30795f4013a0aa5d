/*
 * Checks that receipt equality treats composed and decomposed spellings as equal, while a
 * different key, path or vault ID still makes receipts differ.
 */
#include "core/service/DotenvFileExportReceipt.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(DotenvFileExportReceipt, TextsCompareByCanonicalEquivalence) {
    const Uuid vault = *Uuid::parse("0A1B2C3D-4E5F-4061-8273-9A8B7C6D5E4F");
    // Here é is one scalar; below it is e plus a combining acute, and the uppercase key follows
    // the same split.
    const DotenvFileExportReceipt composed{vault, "Caf\xC3\xA9", "/tmp/caf\xC3\xA9.env", {"CAF\xC3\x89"}};
    const DotenvFileExportReceipt decomposed{
        vault, "Cafe\xCC\x81", "/tmp/cafe\xCC\x81.env", {"CAFE\xCC\x81"}};
    EXPECT_EQ(composed, decomposed);

    DotenvFileExportReceipt other = composed;
    other.keys = {"CAFE"};
    EXPECT_NE(composed, other);
    other = composed;
    other.targetPath = "/tmp/cafe.env";
    EXPECT_NE(composed, other);
    other = composed;
    other.vaultID = Uuid();
    EXPECT_NE(composed, other);
}
