// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Random.h"

#include <gtest/gtest.h>

// Reference values of the generator (seed × 134775813 + 1 mod 2^32), worked
// out by hand from its definition: after Seed(100) the states are 592679413,
// 4287376842 and 61410547.
TEST(Random, SequenceAfterSeed100) {
    Seed(100);
    EXPECT_EQ(Random(1000), 137);
    // The draw of 137 is the integer part of 1000 × 592679413 / 2^32, about 137.99.
    EXPECT_EQ(RandSeed, 592679413u);
    EXPECT_EQ(Random(1000), 998);
    // Likewise 998 and 14 come from the next two states, 4287376842 and 61410547.
    EXPECT_EQ(Random(1000), 14);
    EXPECT_EQ(RandSeed, 61410547u);
}

TEST(Random, FloatUsesTheNewSeed) {
    Seed(100);
    // The float comes from the state after the draw, divided by 2^32, not from the state before
    // it.
    EXPECT_DOUBLE_EQ(RandomFloat(), 592679413.0 / 4294967296.0);
}

TEST(Random, NonPositiveRangeGivesZeroAndStillDraws) {
    for (int32_t n : {0, -1, -1000}) {
        Seed(100);
        // Zero or negative ranges return 0 but still advance the state once, so later draws stay
        // in step.
        EXPECT_EQ(Random(n), 0) << n;
        EXPECT_EQ(RandSeed, 592679413u) << "one draw for n = " << n;
    }
}

TEST(Random, StaysInRangeForLargeN) {
    Seed(7);
    for (int i = 0; i < 10000; ++i) {
        // Even the largest range must give values from 0 to n − 1.
        int32_t v = Random(INT32_MAX);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, INT32_MAX);
    }
}

TEST(RandomTable, FilledFromSeed100AndWraps) {
    // The table starts with the same three draws as after Seed(100), as floats, and the cursor is
    // back at 0.
    FillRandomTable();
    EXPECT_EQ(RandomCursor, 0);
    EXPECT_FLOAT_EQ(RandomTable[0], 0.1379939317703247f);
    EXPECT_FLOAT_EQ(RandomTable[1], 0.9982327222824097f);
    EXPECT_FLOAT_EQ(RandomTable[2], 0.014298257417976856f);
    float first = NextRandom();
    for (int i = 1; i <= 1000; ++i)
        ASSERT_EQ(NextRandom(), RandomTable[i]);
    EXPECT_EQ(NextRandom(), first) << "the 1002nd value is entry 0 again";
}

TEST(RandomTable, NextRandomIntNeverReachesN) {
    FillRandomTable();
    // A table value of exactly 1.0 would give n; the result is held to n − 1 instead.
    RandomTable[5] = 1.0f;
    RandomCursor = 5;
    EXPECT_EQ(NextRandomInt(10), 9);
    for (int i = 0; i < 2000; ++i) {
        int32_t v = NextRandomInt(10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
    }
}
