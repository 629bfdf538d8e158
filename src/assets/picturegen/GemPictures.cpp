// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/picturegen/Primitives.h"

#include "vecmath/VecMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace picture_kit;

namespace {
// A round-cut gem seen from the front: an octagonal table in the middle, eight
// crown facets round it, each lit by its angle to the light at the upper left,
// a dark rim and a star-shaped sparkle on the upper-left facet.
TPixel GemPixel(float u, float v, TColour dark, TColour light) {
    const float r = std::hypot(u, v), a = std::atan2(v, u);
    const float sector = 2 * PiF / 8;
    // The octagon's radius at this angle.
    const float within = std::fmod(a + PiF + sector / 2, sector) - sector / 2;
    const float edge = std::cos(sector / 2) / std::cos(within);
    TPixel p;
    const float glow = Clamp01(1 - r / 1.25f);
    p = Over(p, light, glow * glow * 0.5f);
    const float outer = (r - edge) * 40;
    if (outer < 1.5f) {
        // Which facet: the table inside 0.5, crown facets outside.
        const int32_t facet = int32_t(std::floor((a + PiF) / sector)) % 8;
        const float facetAngle = -PiF + (float(facet) + 0.5f) * sector;
        // Light from the upper left: facing (-1, -1) is brightest.
        const float towards = std::cos(facetAngle - (-3 * PiF / 4));
        const bool table = r < 0.5f * edge;
        float lit = table ? 0.85f : 0.45f + 0.4f * towards;
        // Thin bright facet lines.
        const float line = std::min(std::fabs(within) * r * 40, std::fabs(r - 0.5f * edge) * 40);
        TColour c = Mix(dark, light, lit);
        c = Mix(c, {1, 1, 1}, Clamp01(1 - line / 1.2f) * 0.35f);
        // A darker rim toward the lower right.
        c = Mix(c, Scale(dark, 0.6f), Clamp01((r / edge - 0.8f) * 4) * Clamp01(0.5f + 0.5f * (u + v)));
        p = Over(p, c, Cover(outer, 1.5f));
    }
    // The sparkle: a four-pointed star over the upper-left facet.
    const float sx = u + 0.42f, sy = v + 0.42f;
    const float star = std::min(std::fabs(sx) * 8 + std::fabs(sy), std::fabs(sy) * 8 + std::fabs(sx));
    p = Over(p, {1, 1, 1}, Clamp01(1 - star / 0.28f));
    return p;
}

TGeneratedPicture Gem(const std::string& name, int32_t size, TColour dark, TColour light) {
    TCanvas c(name, size, size, 4);
    const float centre = float(size) / 2, unit = float(size) * 0.4f;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const TPixel p =
                GemPixel((float(x) + 0.5f - centre) / unit, (float(y) + 0.5f - centre) / unit, dark, light);
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A brilliant-cut diamond seen from the side: a flat table, a crown of
// facets, a girdle and a pointed pavilion, each facet lit by its slope from
// the upper left, with a sparkle on the table.
TGeneratedPicture Diamond(const std::string& name, int32_t size, TColour dark, TColour light) {
    TCanvas c(name, size, size, 4);
    const float centre = float(size) / 2, unit = float(size) * 0.38f;
    const float tableY = -0.5f, girdleY = -0.18f, tipY = 0.9f;
    const std::vector<std::array<float, 2>> outline = {
        {-0.5f, tableY}, {0.5f, tableY},           {0.9f, girdleY}, {0.9f, girdleY + 0.06f},
        {0, tipY},       {-0.9f, girdleY + 0.06f}, {-0.9f, girdleY}};
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f - centre) / unit, v = (float(y) + 0.5f - centre) / unit;
            const float d = Convex(u, v, outline) * unit;
            TPixel p;
            const float glow = Clamp01(1 - std::hypot(u, v + 0.1f) / 1.25f);
            p = Over(p, light, glow * glow * 0.5f);
            if (d < 1.5f) {
                float lit, edge = 1e9f;
                if (v < girdleY) {
                    // Crown: six facets fanning from the table to the girdle.
                    const float t = (v - tableY) / (girdleY - tableY);
                    const float k = u / (0.5f + 0.4f * t); // -1 … 1 across the crown
                    const int32_t facet = std::clamp(int32_t((k + 1) * 3), 0, 5);
                    const float border = (k + 1) * 3 - float(facet);
                    edge = std::min(border, 1 - border) * unit * 0.25f;
                    static const float crown[6] = {1.0f, 0.92f, 0.8f, 0.62f, 0.5f, 0.38f};
                    lit = crown[facet] + 0.12f * (1 - t);
                } else {
                    // Pavilion: four long facets narrowing to the tip.
                    const float t = (v - girdleY) / (tipY - girdleY);
                    const float k = u / std::max(0.05f, 0.9f * (1 - t));
                    const int32_t facet = std::clamp(int32_t((k + 1) * 2), 0, 3);
                    const float border = (k + 1) * 2 - float(facet);
                    edge = std::min(border, 1 - border) * unit * 0.3f * (1 - t);
                    static const float pavilion[4] = {0.66f, 0.46f, 0.3f, 0.16f};
                    lit = pavilion[facet] + 0.25f * (1 - t);
                }
                edge = std::min(edge, std::fabs(v - girdleY) * unit);
                TColour col = Mix(dark, light, lit);
                col = Mix(col, {1, 1, 1}, Clamp01(0.8f - edge) * 0.55f);
                col = Mix(col, {1, 1, 1}, Clamp01(1 + d / 2.0f) * 0.35f);
                p = Over(p, col, Cover(d, 1.2f));
            }
            const float sx = std::fabs(u + 0.28f) * unit, sy = std::fabs(v - tableY - 0.06f) * unit;
            p = Over(p, {1, 1, 1}, Clamp01(1 - (sx * sy * 0.5f + std::hypot(sx, sy) * 0.9f) / 12) * 1.3f);
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

} // namespace

TGeneratedPicture DrawGem(TRecipeFields& f) {
    return Gem(f.Name(), f.Whole("size", 8, 1024), f.Colour("dark"), f.Colour("light"));
}

TGeneratedPicture DrawDiamond(TRecipeFields& f) {
    return Diamond(f.Name(), f.Whole("size", 16, 1024, 128), f.Colour("dark"), f.Colour("light"));
}
