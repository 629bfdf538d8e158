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
// Cattails for the lake shore: leaning blades with brown heads, growing out
// of one tuft above the picture's foot.
TGeneratedPicture Cattails(const std::string& name) {
    // The picture is 128 wide and 256 tall, and every pixel starts transparent and is built up by
    // layering each stem, each head and then the tuft with Over.
    const int32_t w = 128, h = 256;
    TCanvas c(name, w, h, 4);
    // Foot is the stem's x at the ground row, Lean is how far its tip drifts sideways, Top is the
    // row of its tip, and Head marks a stem that ends in a brown head.
    struct TStem {
        float Foot, Lean, Top;
        bool Head;
    };
    const TStem stems[] = {{30, -14, 40, true}, {46, 6, 70, false},  {58, -4, 18, true},  {70, 16, 60, false},
                           {80, 10, 36, true},  {94, 22, 90, false}, {52, -26, 96, false}};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            // Row 240 is the ground line for every stem; no blade is drawn below it, so the tuft
            // alone covers the bottom 16 rows.
            const float foot = float(h) - 16.0f;
            for (const TStem& s : stems) {
                // t runs from 0 at the ground line to 1 at the tip row. For example, with Top 40
                // the span is 200 rows, so py = 140 gives t = 0.5.
                const float t = Clamp01((foot - py) / (foot - s.Top));
                // The lean grows with t squared, so the stem starts upright and bends toward its
                // tip. With Foot 30 and Lean -14, t = 0.5 puts the centre at 30 - 3.5 = 26.5.
                const float sx = s.Foot + s.Lean * t * t;
                // The conditional binds first: a stem with a head keeps a half width of 1.8, while
                // a bare blade tapers from 3.6 at the ground to 0.4 at its tip.
                const float half = s.Head ? 1.8f : 3.2f * (1 - t) + 0.4f;
                // A head hides the top of its stem.
                if (py >= s.Top + (s.Head ? 20.0f : 0.0f) && py <= foot) {
                    // d is negative inside the blade, zero on its edge and positive outside; Cover
                    // turns it into an alpha with a 2-pixel band.
                    const float d = std::fabs(px - sx) - half;
                    // The right half of the blade is pushed half-way toward the dark green, and
                    // the 0.3 * (1 - t) term darkens it further toward the ground, so the mix
                    // factor runs from 0 to 0.8.
                    const float shade = px < sx ? 0.0f : 0.5f;
                    p = Over(p, Mix({0.35f, 0.62f, 0.22f}, {0.16f, 0.36f, 0.12f}, shade + 0.3f * (1 - t)),
                             Cover(d, 2.0f));
                }
                if (s.Head) {
                    // The head is centred 34 rows below the stem's tip, shifted by 0.8 of the
                    // lean.
                    const float hx = s.Foot + s.Lean * 0.8f, hy = s.Top + 34;
                    // The ellipse has a 6 by 22 pixel radius and is scaled by 6, so d is close to
                    // a pixel distance across the head. At (hx, hy + 22) the hypot is 1 and d is
                    // 0.
                    const float d = std::hypot((px - hx) / 6.0f, (py - hy) / 22.0f) * 6.0f - 6.0f;
                    const TColour head =
                        Mix({0.55f, 0.34f, 0.16f}, {0.3f, 0.17f, 0.07f}, Clamp01((px - hx + 4) / 10));
                    p = Over(p, head, Cover(d, 2.0f));
                }
            }
            // The tuft is an ellipse centred at x 64 on the ground line, 52 wide and 9 tall. It is
            // drawn after all stems, so it hides their feet.
            const float tuft = std::hypot((px - 64.0f) / 52.0f, (py - foot) / 9.0f) * 9.0f - 9.0f;
            // The tuft goes from light at its top (ground line minus 9) to dark at ground line
            // plus 9.
            p = Over(p, Mix({0.3f, 0.55f, 0.2f}, {0.14f, 0.32f, 0.1f}, Clamp01((py - foot + 9.0f) / 18.0f)),
                     Cover(tuft, 2.0f));
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// Reeds for the lake's shore: slender stalks of different heights leaning a
// little, some with a brown cattail head, lit on their left sides.
TGeneratedPicture ReedStalks(const std::string& name) {
    // The stalks are laid out in 0…1 picture coordinates, so only the pixel size ties them to this
    // 256 by 256 canvas.
    const int32_t w = 256, h = 256;
    TCanvas c(name, w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // u and v are pixel centres mapped into 0…1.
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            // px is one pixel in u units. Dividing a distance by px turns it into pixels for
            // Cover.
            const float px = 1.0f / float(w);
            TPixel p;
            // The tuft the stalks grow from, so the clump is one piece.
            const float tuft = (std::hypot((u - 0.5f) / 0.46f, (v - 0.93f) / 0.05f) - 1) * 0.05f / px;
            // The tuft's colour factor rises toward the left and toward its top, so the upper-left
            // is lightest.
            p = Over(p, Mix({0.12f, 0.22f, 0.08f}, {0.3f, 0.45f, 0.16f}, Clamp01(1.2f - u - (v - 0.88f) * 8)),
                     Cover(tuft, 1.2f));
            // There are eleven stalks. Each stalk's index feeds Hash, so the same stalks come out
            // on every run.
            for (int32_t i = 0; i < 11; ++i) {
                // The low 16 bits of the hash divided by 65535 give r1 and r2 in 0…1.
                const float r1 = float(Hash(i, 1, 851) & 0xFFFF) / 65535.0f;
                const float r2 = float(Hash(i, 2, 851) & 0xFFFF) / 65535.0f;
                // The stalks are spread left to right in eleven slots, each jittered by up to half
                // a slot. Stalk 0 with r1 = 0 stands at 0.08, and stalk 10 with r1 = 1 at about
                // 0.88.
                const float foot = 0.08f + 0.84f * (float(i) + 0.5f * r1) / 11.0f;
                // Tips fall between 0.08 and 0.48 of the height, so stalk heights differ.
                const float top = 0.08f + 0.4f * r2;
                // Lean runs from -0.125 to 0.125 and comes from the same r1 as the jitter, so
                // stalks pushed right in their slot lean right.
                const float lean = (r1 - 0.5f) * 0.25f;
                // Pixels more than 0.02 above the tip are skipped. The margin keeps the
                // antialiased tip end intact.
                if (v < top - 0.02f) continue;
                // At the bottom row t is 0; just above the tip, inside the margin, it slightly
                // exceeds 1.
                const float t = (1 - v) / (1 - top); // 0 at the foot, 1 at the top
                const float cx = foot + lean * t * t;
                // The half width is in pixels: about 3.1 at the foot narrowing to about 1.5 at the
                // tip.
                const float width = (0.012f - 0.006f * t) / px;
                const float d = std::fabs(u - cx) / px - width;
                // Taking the max with the two row limits cuts the strip to the band between its
                // tip and v = 0.94, so the stalk stops inside the tuft.
                const float stalk = std::max({d, (top - v) / px, (v - 0.94f) / px});
                const TColour green = Mix({0.16f, 0.3f, 0.1f}, {0.55f, 0.72f, 0.3f}, 0.3f + 0.5f * t);
                // Pixels left of the axis are brightened by 1.1 and those right of it dimmed to
                // 0.8.
                const float lit = (u - cx) / px < 0 ? 1.1f : 0.8f;
                p = Over(p, Scale(green, lit), Cover(stalk, 1.2f));
                // Only stalks 1, 4, 7 and 10 get a head.
                if (i % 3 != 1) continue;
                // A cattail head a little below the tip.
                const float hy = top + 0.1f, hx = foot + lean * std::pow((1 - hy) / (1 - top), 2.0f);
                // The head is an ellipse 0.018 wide and 0.06 tall, scaled to pixels across its
                // width.
                const float head = (std::hypot((u - hx) / 0.018f, (v - hy) / 0.06f) - 1) * 0.018f / px;
                // The head is lighter toward its upper left, with a stronger fall-off sideways
                // than downward.
                const float shade = Clamp01(0.7f - (u - hx) / 0.02f * 0.4f - (v - hy) / 0.06f * 0.2f);
                p = Over(p, Mix({0.25f, 0.13f, 0.06f}, {0.62f, 0.38f, 0.18f}, shade), Cover(head, 1.2f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A kelp plant swaying in the sea: three ribbons of leaves on thin stalks.
TGeneratedPicture Kelp(const std::string& name) {
    // The picture is a tall 128 by 512 strip. The code below uses the literal 512 for the bottom
    // row, so changing h means changing those too.
    const int32_t w = 128, h = 512;
    TCanvas c(name, w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            for (int32_t k = 0; k < 3; ++k) {
                // The three ribbons stand at x 40, 64 and 88, and their tops are at rows 60, 190
                // and 140.
                const float base = 40 + 24 * float(k), top = 60 + 90 * float(k % 2) + 40 * float(k);
                if (py < top) continue;
                // t is 1 at the ribbon's top and 0 at the bottom row.
                const float t = (512 - py) / (512 - top);
                // The sway is a sine over the rows with a 2.1 phase step per ribbon. Its amplitude
                // is 14 * t, so the foot stays put and the top swings the most.
                const float sx = base + 14 * std::sin(py * 0.018f + float(k) * 2.1f) * t;
                // The leaf: wide in the middle of every segment, with a midrib.
                const float seg = std::fmod(py + 30 * float(k), 60) / 60;
                // The half width goes from 3 at each segment's ends to 12 in its middle. The
                // factor after it narrows the ribbon to 0.4 at the foot, reaching full width once
                // t is 2/3 or more.
                const float width = (3 + 9 * std::sin(seg * PiF)) * (0.4f + 0.6f * Clamp01(t * 1.5f));
                const float d = std::fabs(px - sx) - width;
                // Only pixels within 2 pixels of the leaf are shaded; all others leave p as it
                // was.
                if (d < 2) {
                    // across runs from -1 at the left edge to 1 at the right. The max with 1 keeps
                    // the divisor from getting small.
                    const float across = (px - sx) / std::max(width, 1.0f);
                    TColour col =
                        Mix({0.35f, 0.55f, 0.12f}, {0.08f, 0.25f, 0.08f}, Clamp01(0.5f + 0.5f * across));
                    // Within about 0.8 pixels of the centre line, a pale midrib is blended in at
                    // up to half strength.
                    col = Mix(col, {0.55f, 0.7f, 0.2f}, Cover(std::fabs(px - sx) - 0.8f, 1.5f) * 0.5f);
                    // Toward the foot, up to 0.3 of a blue-green is mixed in.
                    col = Mix(col, {0.05f, 0.2f, 0.25f}, (1 - t) * 0.3f);
                    // The alpha fades in over the first 10 rows below the top, so the tip has no
                    // hard cut.
                    p = Over(p, col, Cover(d, 1.5f) * Clamp01((py - top) / 10));
                }
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A branching coral, lit from the upper left, for the sea floor.
TGeneratedPicture Coral(const std::string& name) {
    const int32_t w = 128, h = 128;
    TCanvas c(name, w, h, 4);
    const TColour dark{0.55f, 0.12f, 0.22f}, light{1.0f, 0.55f, 0.5f};
    struct TBranch {
        // Each branch is a capsule: the segment from A to B, thickened by the radius R.
        float Ax, Ay, Bx, By, R;
    };
    // The first branch is the trunk from (64, 124) up to (62, 70); the others fork off its upper
    // part.
    const TBranch branches[] = {{64, 124, 62, 70, 7},   {62, 84, 36, 52, 5},    {36, 52, 28, 22, 4},
                                {62, 74, 88, 44, 5},    {88, 44, 96, 16, 4},    {88, 56, 110, 40, 3.5f},
                                {40, 62, 18, 50, 3.5f}, {62, 70, 60, 30, 4.5f}, {60, 30, 66, 10, 3.5f}};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // d keeps the minimum over all branches, which is their union. side comes from
            // whichever branch is nearest.
            float d = 1e9f, side = 0;
            for (const TBranch& b : branches) {
                const float px = float(x) - b.Ax, py = float(y) - b.Ay, ex = b.Bx - b.Ax, ey = b.By - b.Ay;
                // t is the projection of the pixel onto the segment, clamped to its ends. For
                // example, for the trunk at pixel (63, 97), which is halfway up, t is about 0.5.
                const float t = Clamp01((px * ex + py * ey) / (ex * ex + ey * ey));
                const float qx = px - ex * t, qy = py - ey * t;
                // dd is the distance to the capsule's surface, negative inside it.
                const float dd = std::hypot(qx, qy) - b.R;
                if (dd < d) {
                    d = dd;
                    // side is positive when the nearest point lies below-right of the axis and
                    // negative above-left. At R / 1.4 diagonally down-right it reaches about 1.
                    side = (qx + qy) / (b.R * 1.4f);
                }
            }
            // Offsets toward the upper left clamp to the light colour, and those toward the lower
            // right to the dark one.
            const TColour col = Mix(light, dark, Clamp01(0.5f + 0.5f * side));
            // The alpha comes straight from the union's distance, with a 1.5-pixel edge.
            c.Set(x, y, col, Cover(d, 1.5f));
        }
    return std::move(c.P);
}

// A palm on the beach: a curved, ringed trunk lit from the left and a crown
// of drooping fronds with leaflets, two coconuts under it.
TGeneratedPicture BeachPalm(const std::string& name) {
    const int32_t w = 256, h = 256;
    TCanvas c(name, w, h, 4);
    const TColour barkDark{0.35f, 0.22f, 0.1f}, barkLight{0.72f, 0.55f, 0.32f};
    const TColour leafDark{0.08f, 0.35f, 0.1f}, leafLight{0.45f, 0.8f, 0.25f};
    // The trunk bends from the foot (128, 250) to the crown (150, 80).
    auto trunkX = [](float y) { return 128.0f + 22.0f * std::pow(Clamp01((250.0f - y) / 170.0f), 2.0f); };
    const float crownX = 150, crownY = 80;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            TColour col{0, 0, 0};
            // col and a are built up in layers: each later part blends into col by its own cover,
            // and a keeps the largest cover.
            float a = 0;
            // Trunk: narrower toward the top, rings every 14 pixels.
            if (fy > crownY - 4 && fy < 252) {
                // The half width is 7 at the crown row and grows to 12 at row 250.
                const float half = 7.0f + 5.0f * (fy - crownY) / 170.0f;
                const float d = std::fabs(fx - trunkX(fy)) - half;
                if (d < 1.5f) {
                    // side runs from -1 at the trunk's left edge to 1 at its right edge.
                    const float side = (fx - trunkX(fy)) / half;
                    // A cosine with a 14-row period makes the rings. Shifting it by 3 * side tilts
                    // each ring across the trunk.
                    const float ring = 0.5f + 0.5f * std::cos((fy + 3 * side) * 6.2832f / 14.0f);
                    // The right side and the rings are darker. The factor reaches 1.1 at the far
                    // right and clamps there.
                    col = Mix(barkLight, barkDark, Clamp01(0.35f + 0.5f * side + 0.25f * ring));
                    a = Cover(d, 1.5f);
                }
            }
            // Coconuts.
            for (const auto& [cx, cy] : {std::pair{144.0f, 92.0f}, std::pair{158.0f, 94.0f}}) {
                const float d = std::hypot(fx - cx, fy - cy) - 7.0f;
                if (d < 1.5f) {
                    // lit falls toward the lower right: at the coconut's centre it is 0.5, and at
                    // 7 pixels up-left, along both axes, it clamps to 1.
                    const float lit = Clamp01(0.5f - ((fx - cx) + (fy - cy)) / 14.0f);
                    col = Mix(col, Mix({0.25f, 0.15f, 0.06f}, {0.6f, 0.42f, 0.2f}, lit), Cover(d, 1.5f));
                    a = std::max(a, Cover(d, 1.5f));
                }
            }
            // Fronds: arcs from the crown, drooping, with leaflets along them.
            for (int32_t k = 0; k < 7; ++k) {
                // k = 0 points left (-π), k = 3 points straight up (-π/2) and k = 6 points right
                // (0); screen y grows downward.
                const float ang =
                    -3.1416f + float(k) * 3.1416f / 6.0f; // from pointing left to pointing right
                // cos(ang + π/2) is -sin(ang), so the upward frond is 83 long and the side fronds
                // 95.
                const float len = 95.0f - 12.0f * std::fabs(std::cos(ang + 1.5708f));
                // Each frond is the union of 25 circles placed along its arc.
                for (int32_t s = 0; s <= 24; ++s) {
                    const float t = float(s) / 24.0f;
                    const float px = crownX + std::cos(ang) * len * t;
                    // The rise is squashed to 0.55 and the 60 * t * t term pulls the tip down. The
                    // upward frond ends at about row 94, below the crown.
                    const float py = crownY + std::sin(ang) * len * t * 0.55f + 60.0f * t * t;
                    const float dx = fx - px, dy = fy - py;
                    // The radius is 2.2 at both ends and swells to about 11 mid-frond. The
                    // |sin(40t)| factor varies it from circle to circle, which makes the leaflets
                    // ragged.
                    const float r =
                        2.2f + 9.0f * std::sin(t * 3.1416f) * (0.6f + 0.4f * std::fabs(std::sin(t * 40.0f)));
                    const float d = std::hypot(dx, dy) - r;
                    if (d < 1.5f) {
                        // The upper side of each circle is brighter. Odd-numbered fronds are 0.15
                        // darker, so neighbours separate.
                        const float lit = Clamp01(0.6f - dy / (r + 1) * 0.4f - float(k % 2) * 0.15f);
                        // Fronds get lighter toward their tips.
                        const TColour leaf = Mix(leafDark, leafLight, lit * (0.7f + 0.3f * t));
                        const float cover = Cover(d, 1.5f);
                        col = Mix(col, leaf, cover);
                        a = std::max(a, cover);
                    }
                }
            }
            c.Set(x, y, col, a);
        }
    return std::move(c.P);
}

// A palm: a slender ringed trunk curving up, and a crown of drooping fronds
// with their leaflets, lit from the upper left.
TGeneratedPicture LeaningPalm(const std::string& name) {
    const int32_t w = 256, h = 512;
    TCanvas c(name, w, h, 4);
    // The trunk runs from (150, 506) at t = 0 to (104, 126) at t = 1, curving left as it rises.
    auto trunkAt = [](float t) { // t: 0 at the foot … 1 at the crown
        const float x = 150 - 40 * t * t - 6 * t, y = 506 - 380 * t;
        return std::array<float, 2>{x, y};
    };
    // The crown, where fronds and coconuts are anchored, is the trunk's top, (104, 126).
    const float crownX = trunkAt(1)[0], crownY = trunkAt(1)[1];
    struct TFrond {
        // Angle is in degrees and Length is in pixels. Droop adds Droop * Length * t² downward
        // along the frond.
        float Angle, Length, Droop;
    };
    const std::array<TFrond, 8> fronds{{{-170, 118, 0.55f},
                                        {-140, 112, 0.45f},
                                        {-110, 86, 0.2f},
                                        {-80, 70, 0.05f},
                                        {-50, 96, 0.25f},
                                        {-20, 118, 0.5f},
                                        {10, 104, 0.7f},
                                        {160, 92, 0.75f}}};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            // A soft shadow on the sand.
            p = Over(p, {0, 0, 0},
                     0.4f * (1 - SmoothStep(0.3f, 1.0f, std::hypot((px - 160) / 70, (py - 504) / 8))));
            // The trunk, found by its nearest sample point.
            float best = 1e9f, bestT = 0;
            // The nearest of the 129 samples stands in for the distance to the curve, and bestT
            // records where along the trunk it lies.
            for (int32_t k = 0; k <= 128; ++k) {
                const float t = float(k) / 128;
                const auto q = trunkAt(t);
                const float d = std::hypot(px - q[0], py - q[1]);
                if (d < best) {
                    best = d;
                    bestT = t;
                }
            }
            // The trunk's half width is 13 at the foot and 7 at the crown.
            const float half = 13 - 6 * bestT;
            if (best < half + 1.5f) {
                const auto q = trunkAt(bestT);
                // across runs from 0 at the trunk's left edge to 1 at its right, so the right side
                // is darker.
                const float across = Clamp01((px - q[0] + half) / (2 * half));
                // sin(bestT * 130) gives about 20 rings along the trunk.
                const float rings = 0.5f + 0.5f * std::sin(bestT * 130);
                TColour col = Mix({0.62f, 0.48f, 0.32f}, {0.26f, 0.18f, 0.12f}, across * 0.9f);
                col = Scale(col, 0.82f + 0.22f * rings);
                // The alpha is 1 at 0.6 pixels inside the edge, 0.5 on the edge and 0 at 0.6
                // pixels outside.
                p = Over(p, col, Clamp01(0.5f + (half - best) / 1.2f));
            }
            // Fronds: a curved midrib that droops toward its tip, with leaflets on both sides.
            for (const TFrond& f : fronds) {
                const float a = f.Angle * PiF / 180;
                const float dx = std::cos(a), dy = std::sin(a);
                float nearest = 1e9f, nearT = 0, nearSide = 0;
                // The nearest of 161 samples on the drooping midrib gives the distance, the
                // position nearT and the signed side offset.
                for (int32_t k = 0; k <= 160; ++k) {
                    const float t = float(k) / 160;
                    const float rx = crownX + dx * f.Length * t;
                    const float ry = crownY + dy * f.Length * t + f.Droop * f.Length * t * t;
                    const float d = std::hypot(px - rx, py - ry);
                    if (d < nearest) {
                        nearest = d;
                        nearT = t;
                        // nearSide is the offset along the frond's perpendicular (-dy, dx), signed
                        // by which side of the midrib the pixel is on.
                        nearSide = (px - rx) * -dy + (py - ry) * dx;
                    }
                }
                // Beyond 34 pixels no leaflet can reach, since the width never exceeds 33.
                if (nearest > 34) continue;
                // Leaflets: a comb of narrow blades, widest mid-frond.
                const float width = 30 * std::sin(std::min(1.0f, nearT * 1.15f) * PiF) + 3;
                // The comb's sine depends on both the distance along the frond and the distance
                // out from it, so the blades slant outward.
                const float comb = std::fabs(std::sin(nearT * f.Length * 0.32f + nearest * 0.16f));
                // A leaflet reaches between 0.55 and 1.0 of the width.
                const float reach = width * (0.55f + 0.45f * comb);
                // Within 2.5 pixels of the midrib, the distance is measured to a fixed 3-pixel
                // band, so the midrib is always drawn.
                const float dist = nearest - (nearest < 2.5f ? 3.0f : reach);
                if (dist > 1.2f) continue;
                // The sign on dy flips the side term for fronds pointing up or down. Leaves are
                // lighter near the crown and darker in the gaps between blades.
                const float lit = Clamp01(0.55f - 0.02f * nearSide * (dy > 0 ? 1.0f : -1.0f) +
                                          0.25f * (1 - nearT) - 0.25f * (1 - comb));
                TColour col = Mix({0.06f, 0.26f, 0.10f}, {0.42f, 0.72f, 0.20f}, lit);
                // Above lit 0.75, up to half a yellow highlight is blended in.
                col = Mix(col, {0.85f, 0.90f, 0.40f}, Clamp01((lit - 0.75f) * 3) * 0.5f);
                if (nearest < 2.5f) col = {0.55f, 0.60f, 0.25f}; // the midrib
                p = Over(p, col, Clamp01(0.5f - dist / 1.2f));
            }
            // Coconuts under the crown.
            for (const auto& n :
                 {std::array<float, 2>{crownX - 8, crownY + 12},
                  std::array<float, 2>{crownX + 9, crownY + 14}, std::array<float, 2>{crownX, crownY + 22}}) {
                // There are three coconuts, each with a radius of 8, hung at fixed offsets below
                // the crown.
                const float d = std::hypot(px - n[0], py - n[1]) - 8;
                if (d > 1.2f) continue;
                // The coconuts are lit toward their upper left.
                const float lit = Clamp01(0.7f - 0.06f * ((px - n[0]) + (py - n[1])));
                p = Over(p, Mix({0.20f, 0.12f, 0.05f}, {0.55f, 0.38f, 0.16f}, lit), Clamp01(0.5f - d / 1.2f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A giant toadstool the beetle lives on: a red cap with white spots over a
// pale stem.
// The cap's colours: its shaded and its lit red, and its spots lit and shaded.
struct TToadstoolPaint {
    // These defaults give a red cap with white spots. DrawToadstool replaces each one that a
    // recipe names.
    TColour Shade{0.42f, 0.03f, 0.04f}, Lit{0.98f, 0.25f, 0.16f};
    TColour Spot{0.98f, 0.96f, 0.9f}, SpotShade{0.75f, 0.7f, 0.68f};
};

TGeneratedPicture Toadstool(const std::string& name, const TToadstoolPaint& paint) {
    const int32_t w = 256, h = 256;
    TCanvas c(name, w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            // The ground shadow is an ellipse centred at (140, 248), 90 by 8, with a linear
            // fall-off reaching at most 0.4.
            p = Over(p, {0, 0, 0}, Clamp01(1 - std::hypot((px - 140) / 90, (py - 248) / 8)) * 0.4f);
            // The stem, wider at its foot, shaded on the right.
            const float half = 26 + 10 * Clamp01((py - 200) / 50);
            // The stem is a box: its distance across, limited to rows 110 through 250.
            const float stem = std::max(std::fabs(px - 128) - half, std::max(110 - py, py - 250));
            if (stem < 2) {
                const float across = Clamp01((px - 128 + half) / (2 * half));
                TColour col = Mix({0.98f, 0.94f, 0.84f}, {0.68f, 0.6f, 0.5f}, across);
                // A faint streak pattern scales the stem's colour between 0.84 and 1.0.
                col = Scale(col, 0.92f + 0.08f * std::sin(py * 0.3f + px * 0.05f));
                p = Over(p, col, Cover(stem, 1.5f));
            }
            // The cap: half an ellipse with a rounded rim.
            const float cap = std::max(Ellipse(px, py, 128, 118, 118, 92), py - 126);
            // The flat ellipse at row 120 is joined to the cap by the min, giving the rim its
            // rounded lower edge.
            const float rim = Ellipse(px, py, 128, 120, 118, 14);
            const float shape = std::min(cap, rim);
            if (shape < 2) {
                const float u = (px - 128) / 118, v = (py - 118) / 92;
                // The cap darkens toward the lower right, and the u² term darkens both of its
                // sides.
                const float lit = Clamp01(0.8f - 0.5f * (u + v) - 0.15f * u * u);
                TColour col = Mix(paint.Shade, paint.Lit, lit);
                // Each spot is given as x, y and a radius; its height is 0.8 of its width.
                const float spots[7][3] = {{80, 70, 13},  {128, 48, 15},  {176, 72, 12}, {52, 104, 9},
                                           {106, 92, 10}, {154, 100, 11}, {204, 108, 8}};
                for (const auto& s : spots) {
                    // Spots outside the cap change nothing, because col is only used inside the
                    // cap's shape.
                    const float d = Ellipse(px, py, s[0], s[1], s[2], s[2] * 0.8f);
                    // Spots darken with the cap: their shade follows 1 - lit.
                    col = Mix(col, Mix(paint.Spot, paint.SpotShade, 1 - lit), Cover(d, 1.5f));
                }
                // A soft highlight is centred at (84, 46), 40 by 14. It is squared and blended in
                // at up to 0.35.
                const float hl = Clamp01(1 - std::hypot((px - 84) / 40, (py - 46) / 14));
                col = Mix(col, {1, 1, 1}, hl * hl * 0.35f);
                // The gills' shade under the rim.
                if (py > 118) col = Scale(col, 0.75f);
                p = Over(p, col, Cover(shape, 1.5f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// The valley's landmark: a cluster of tall crystals, hexagonal prisms with
// pointed tips, pale blue and violet, each lit on its upper-left faces, on a
// dim mound of rock.
TGeneratedPicture CrystalCluster(const std::string& name) {
    const int32_t w = 256, h = 256;
    TCanvas c(name, w, h, 4);
    struct TCrystal {
        float X, Base, Width, Height, Lean;
        TColour Dark, Light;
    };
    const TCrystal crystals[] = {
        {-0.42f, 0.78f, 0.16f, 0.75f, -0.25f, {0.22f, 0.2f, 0.5f}, {0.78f, 0.72f, 1.0f}},
        {0.38f, 0.8f, 0.15f, 0.8f, 0.22f, {0.2f, 0.24f, 0.52f}, {0.7f, 0.82f, 1.0f}},
        {-0.12f, 0.82f, 0.22f, 1.35f, -0.06f, {0.16f, 0.3f, 0.56f}, {0.72f, 0.92f, 1.0f}},
        {0.14f, 0.84f, 0.19f, 1.05f, 0.1f, {0.28f, 0.18f, 0.52f}, {0.88f, 0.76f, 1.0f}},
        {-0.26f, 0.84f, 0.12f, 0.5f, -0.4f, {0.2f, 0.3f, 0.5f}, {0.7f, 0.9f, 1.0f}},
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // u and v run from -1 to 1 across the picture, with v growing downward.
            const float u = (float(x) + 0.5f) / float(w) * 2 - 1, v = (float(y) + 0.5f) / float(h) * 2 - 1;
            // px is one pixel in u units, since the span of 2 covers w pixels.
            const float px = 2.0f / float(w);
            TPixel p;
            // The mound the crystals grow from.
            const float mound = (std::hypot(u / 0.75f, (v - 0.86f) / 0.1f) - 1) * 0.1f / px;
            if (mound < 1.5f) {
                const float n = TileNoise(u * 6 + 6, v * 6 + 6, 16, 3, 841);
                // The mound is lighter to the left and upward. The noise shifts the light by 0.3 *
                // (n - 0.5).
                const float lit = Clamp01(0.6f - 0.5f * u - 1.5f * (v - 0.9f) + 0.3f * (n - 0.5f));
                p = Over(p, Mix({0.16f, 0.15f, 0.2f}, {0.46f, 0.44f, 0.52f}, lit), Cover(mound, 1.2f));
            }
            for (const TCrystal& k : crystals) {
                // In the crystal's own frame: s across (-1 … 1), t up from the base (0 … 1).
                const float t = (k.Base - v) / k.Height;
                // The axis drifts by Lean for each unit of height above the base.
                const float axis = k.X + k.Lean * (k.Base - v);
                const float s = (u - axis) / k.Width;
                const float tip = 0.78f;
                // The half width stays 1 up to t = 0.78, then falls linearly to 0 at t = 1. For
                // example, t = 0.89 gives 0.5.
                const float halfWidth = t < tip ? 1.0f : std::max(0.0f, (1 - t) / (1 - tip));
                // side is the distance outside the (possibly narrowed) prism, in pixels.
                const float side = (std::fabs(s) - halfWidth) * k.Width / px;
                // ends is positive below the base and above the tip, which cuts the prism to its
                // height.
                const float ends = std::max(-t * k.Height / px, (t - 1) * k.Height / px);
                // The max intersects the prism with its height limits.
                const float d = std::max(side, ends);
                if (d > 1.5f) continue;
                // Three faces: left lit, middle bright, right in shade; the tip's faces a little lighter.
                const float face = s < -0.35f ? 0.95f : s < 0.35f ? 0.7f : 0.32f;
                // The tip's faces are 0.12 lighter, and up to 0.2 is taken off toward the base.
                TColour col = Mix(k.Dark, k.Light, face + (t > tip ? 0.12f : 0.0f) - 0.2f * (1 - t));
                // ridge is the pixel distance to the nearer face edge. Within 1 pixel of it, up to
                // 0.45 white is blended in.
                const float ridge = std::min(std::fabs(s + 0.35f), std::fabs(s - 0.35f)) * k.Width / px;
                col = Mix(col, {1, 1, 1}, Clamp01(1 - ridge) * 0.45f);
                // The outline glows: 0.3 white at the edge, fading to nothing 2 pixels inside.
                col = Mix(col, {1, 1, 1}, Clamp01(1 + d / 2.0f) * 0.3f);
                // The alpha is scaled by 0.92. The crystals are drawn in array order, so later
                // ones lie over earlier ones.
                p = Over(p, col, Cover(d, 1.2f) * 0.92f);
            }
            // A sparkle near the tallest crystal's tip.
            const float sx = std::fabs(u + 0.17f) / px, sy = std::fabs(v + 0.38f) / px;
            // The sx * sy term is small along the two axes, so the glow reaches further along the
            // horizontal and vertical lines through the centre; at the centre it is 1.
            p = Over(p, {1, 1, 1}, Clamp01(1 - (sx * sy * 0.4f + std::hypot(sx, sy) * 0.7f) / 14));
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

} // namespace

// These wrappers read only the picture's name. Any other field in the recipe is left unread, and
// CheckAllRead then rejects it.
TGeneratedPicture DrawCattails(TRecipeFields& f) {
    return Cattails(f.Name());
}

TGeneratedPicture DrawReedStalks(TRecipeFields& f) {
    return ReedStalks(f.Name());
}

TGeneratedPicture DrawKelp(TRecipeFields& f) {
    return Kelp(f.Name());
}

TGeneratedPicture DrawCoral(TRecipeFields& f) {
    return Coral(f.Name());
}

TGeneratedPicture DrawBeachPalm(TRecipeFields& f) {
    return BeachPalm(f.Name());
}

TGeneratedPicture DrawLeaningPalm(TRecipeFields& f) {
    return LeaningPalm(f.Name());
}

TGeneratedPicture DrawToadstool(TRecipeFields& f) {
    TToadstoolPaint paint;
    // Each cap colour is optional: an absent field keeps the default from TToadstoolPaint, and a
    // present one must be a valid colour.
    paint.Shade = f.Colour("shade", paint.Shade);
    paint.Lit = f.Colour("lit", paint.Lit);
    paint.Spot = f.Colour("spot", paint.Spot);
    paint.SpotShade = f.Colour("spot shade", paint.SpotShade);
    return Toadstool(f.Name(), paint);
}

TGeneratedPicture DrawCrystals(TRecipeFields& f) {
    return CrystalCluster(f.Name());
}
