// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Ease.h"

#include "vecmath/VecMath.h"

// Fills both tables by sampling EaseInOut over 0 … 1: 256 steps of 1/255 and 2049 steps of 1/2048,
// so each table's last entry is the value at exactly 1.
float EaseTable256[EaseTableSmall];
float EaseTable2049[EaseTableLarge];

float EaseInOut(float x) {
    if (x < 0.5f) return EaseIn(2.0f * x) / 2.0f;
    return 1.0f - EaseDown(2.0f * x - 1.0f) / 2.0f;
}

void FillEaseTables() {
    for (int i = 0; i < EaseTableSmall; ++i)
        EaseTable256[i] = EaseInOut(float(i) / 255.0f);
    for (int i = 0; i < EaseTableLarge; ++i)
        EaseTable2049[i] = EaseInOut(float(i) / 2048.0f);
}
