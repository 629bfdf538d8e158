// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Random.h"

uint32_t RandSeed = 0;
float RandomTable[RandomTableSize];
int32_t RandomCursor = 0;

void FillRandomTable() {
    // The fixed seed makes every fill produce the same table.
    Seed(100);
    for (float& v : RandomTable)
        v = float(RandomFloat());
    RandomCursor = 0;
}

float NextRandom() {
    float v = RandomTable[RandomCursor];
    // Wraps back to entry 0 after 1001 values.
    if (++RandomCursor > RandomTableSize - 1) RandomCursor = 0;
    return v;
}

int32_t NextRandomInt(int32_t n) {
    double v = NextRandom();
    // A value of 1.0 would give n itself. For example, n 5 with v 0.5 gives 2.
    if (v == 1.0) v = 0.9;
    return int32_t(double(n) * v);
}
