/*
 * While an LYScopedUUIDSequence lives, LYNewUUIDString hands out numbered ids counting from 1;
 * once it is destroyed, new ids no longer carry that fixed prefix.
 */
#include "base/LYJsonFile.h"
#include "base/LYScopedUUIDSequence.h"

#include <gtest/gtest.h>

namespace {

TEST(ScopedUUIDSequenceTest, UUIDsArePredictableOnlyWhileASequenceLives) {
    {
        LYScopedUUIDSequence sequence;
        EXPECT_EQ(LYNewUUIDString(), "00000000-0000-4000-8000-000000000001");
        EXPECT_EQ(LYNewUUIDString(), "00000000-0000-4000-8000-000000000002");
        // Numbers are written in upper-case hexadecimal: 26 is 1A.
        EXPECT_EQ(LYScopedUUIDSequence::uuid(26), "00000000-0000-4000-8000-00000000001A");
    }
    EXPECT_FALSE(LYNewUUIDString().startsWith("00000000-0000-4000-8000"));
    LYScopedUUIDSequence again; // each sequence starts over
    EXPECT_EQ(LYNewUUIDString(), LYScopedUUIDSequence::uuid(1));
}

} // namespace
