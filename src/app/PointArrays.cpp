// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PointArrays.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The centre is the arithmetic mean of the points. The sums run from the last point back to the
// first, and float rounding depends on that order.
bool PointsCentre(const TVec2* points, int32_t n, TVec2& centre) {
    if (!points || n < 1) return false;
    float sx = 0, sy = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
        sx += points[i].X;
        sy += points[i].Y;
    }
    centre = {sx / float(n), sy / float(n)};
    return true;
}

bool ReversePoints(TVec2* points, int32_t n) {
    if (!points || n < 1) return false;
    // Swaps n/2 pairs. For an odd n, the middle point stays where it is.
    for (int32_t i = 0; i < n / 2; ++i)
        std::swap(points[i], points[n - 1 - i]);
    return true;
}

bool PointsBounds(const TVec2* points, int32_t n, TBox2& box) {
    if (!points || n < 1) return false;
    // The box is seeded from the first point. Left and Top take the smallest X and Y, Right and
    // Bottom the largest.
    TBox2 b{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (int32_t i = 1; i < n; ++i) {
        b.Left = std::min(b.Left, points[i].X);
        b.Right = std::max(b.Right, points[i].X);
        b.Top = std::min(b.Top, points[i].Y);
        b.Bottom = std::max(b.Bottom, points[i].Y);
    }
    box = b;
    return true;
}

bool MovePoints(TVec2* points, int32_t n, float dx, float dy) {
    if (!points || n < 1) return false;
    for (int32_t i = 0; i < n; ++i) {
        points[i].X += dx;
        points[i].Y += dy;
    }
    return true;
}

bool ScalePoints(TVec2* points, int32_t n, TVec2 centre, float sx, float sy) {
    if (!points || n < 1) return false;
    for (int32_t i = 0; i < n; ++i) {
        // Each offset from the centre is scaled. For example, centre (1,1) with sx 2 moves (3,1)
        // to (5,1).
        points[i].X = centre.X + sx * (points[i].X - centre.X);
        points[i].Y = centre.Y + sy * (points[i].Y - centre.Y);
    }
    return true;
}

bool RotatePoints(TVec2* points, int32_t n, TVec2 centre, float a) {
    if (!points || n < 1) return false;
    // x' = c·x + s·y and y' = −s·x + c·y about the centre. With a = π/2, the offset (1,0) becomes
    // (0,−1).
    float c = std::cos(a), s = std::sin(a);
    for (int32_t i = 0; i < n; ++i) {
        float x = points[i].X - centre.X, y = points[i].Y - centre.Y;
        points[i].X = centre.X + c * x + s * y;
        points[i].Y = centre.Y - s * x + c * y;
    }
    return true;
}

// A count of zero or less copies nothing. The steps may be negative or differ, and each is applied
// after the byte is copied.
void StridedCopy(const uint8_t* source, uint8_t* target, ptrdiff_t sourceStep, ptrdiff_t count,
                 ptrdiff_t targetStep) {
    for (ptrdiff_t i = 0; i < count; ++i) {
        *target = *source;
        source += sourceStep;
        target += targetStep;
    }
}
