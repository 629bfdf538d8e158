// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "GlueSeaPictures.h"

#include "PictureKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace picture_kit;

namespace {

// Turns a signed distance (negative inside a shape) into coverage with a soft edge of width soft
// centred on the boundary: with soft 2, d = −1 gives 1, d = 0 gives 0.5 and d = 1 gives 0.
float Cover(float d, float soft = 1.0f) {
    return Clamp01(0.5f - d / soft);
}

// Honey-gold glue: a warm fill with slow swirls and glossy streaks, tileable
// both ways.
TGeneratedPicture GlueFill() {
    const int32_t size = 256;
    TCanvas c("Terrain\\glue.png", size, size, 3);
    const TColour deep{0.55f, 0.28f, 0.02f}, honey{0.98f, 0.72f, 0.16f}, gloss{1.0f, 0.93f, 0.62f};
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float u = float(x) / size, v = float(y) / size;
            const float n = TileNoise(u * 4, v * 4, 4, 4, 501);
            // The swirl reads a second noise at coordinates shifted by the first noise n, which
            // bends its bands; 0.35 + 0.65·swirl then keeps the fill from reaching the pure deep
            // colour while swirl is 0 or more.
            const float swirl = TileNoise((u + 0.15f * n) * 3, (v + 0.3f * n) * 3, 3, 3, 502);
            TColour col = Mix(deep, honey, 0.35f + 0.65f * swirl);
            // Streaks lie where the sine is near zero: 1 − 4·|sin| is positive only while |sin| <
            // 0.25, and squaring sharpens them. Without the swirl term, (u·2)·2π crosses zero at u
            // = 0, 0.25, 0.5 and 0.75, so there are four streaks across the tile.
            const float streak =
                std::pow(Clamp01(1 - std::fabs(std::sin((u * 2 + swirl * 1.5f) * 6.2832f)) * 4), 2.0f);
            col = Mix(col, gloss, streak * 0.35f);
            c.Set(x, y, col);
        }
    return std::move(c.P);
}

// The glue's border: a bright, wet rim on top with round drips hanging into
// the fill and fading out inward.
TGeneratedPicture GlueBand() {
    const int32_t w = 256, h = 64;
    TCanvas c("Terrain\\glue band.png", w, h, 4);
    const TColour rim{1.0f, 0.9f, 0.45f}, body{0.9f, 0.58f, 0.08f};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float v = float(y) / h;
            // Drips: every 32 pixels one, each of its own length (wraps across the width).
            const int32_t cell = x / 32;
            // Eight cells of 32 pixels fill the 256-pixel width, each with one drip at its middle;
            // len is how far down the drip hangs, as a fraction of the height: a remainder of 0
            // gives 0.35 and 99 gives about 0.80.
            const float cx = float(cell * 32 + 16),
                        len = 0.35f + 0.45f * float(Hash(cell, 0, 503) % 100) / 100.0f;
            const float dx = std::fabs(float(x) - cx) / 16.0f;
            // The drip's lower edge in v; it rises by up to 0.1 toward the cell's borders (dx = 1
            // there), so the drip reaches less far down at its sides.
            const float dripEdge = len - 0.1f * dx * dx - 0.25f;
            // Pixel distance from a disc of radius 5 centred 0.08 of the height (about 5 pixels)
            // above len, giving the drip a round tip.
            const float tip = std::hypot(float(x) - cx, (v - len + 0.08f) * h) - 5.0f;
            // The smaller distance joins the area above the edge with the tip disc; the top 30% of
            // the band is opaque whatever the drips do.
            const float inside = std::min((v - dripEdge) * h, tip);
            float a = std::max(Cover(inside, 2.0f), v < 0.3f ? 1.0f : 0.0f);
            // Fades the lowest quarter of the band to clear, so the band runs out into the fill.
            a *= 1 - SmoothStep(0.75f, 1.0f, v);
            TColour col = Mix(rim, body, SmoothStep(0.05f, 0.35f, v));
            // A white wet sheen only where 1 − 14v is positive, v < 1/14: about the top four or
            // five of the 64 rows.
            col = Mix(col, {1, 1, 1}, Clamp01(1 - v * 14) * 0.6f);
            // A glint of radius 4 pixels, 4 pixels left of the drip's centre and at v = len − 0.1.
            const float light = Clamp01(1 - std::hypot(float(x) - cx + 4, (v - len + 0.1f) * h) / 4.0f);
            col = Mix(col, {1, 1, 0.9f}, light * 0.7f);
            c.Set(x, y, col, a);
        }
    return std::move(c.P);
}

// A glossy orb lit from the upper left with a sign given as a distance.
template <class Sign>
TGeneratedPicture Orb(const std::string& name, int32_t size, TColour dark, TColour light, Sign sign) {
    TCanvas c(name, size, size, 4);
    // unit = 0.4·size makes the ball's radius 1 in u, v (51.2 pixels at 128, 25.6 at 64); d is the
    // pixel distance from the rim, negative inside. The sign gets the same u, v and its result is
    // multiplied by unit, so it must return distances in those units.
    const float centre = float(size) / 2, unit = float(size) * 0.4f;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f - centre) / unit, v = (float(y) + 0.5f - centre) / unit;
            const float r = std::hypot(u, v), d = (r - 1) * unit;
            // A halo out to r = 1.22, beyond the rim; the product of the two equal factors makes
            // it fall off smoothly.
            const float glow = Clamp01(1 - r / 1.22f) * Clamp01(1 - r / 1.22f) * 0.5f;
            // Brighter where u + v is negative (the upper left) and darker toward the rim through
            // the r² term.
            const float lit = Clamp01(0.75f - 0.45f * (u + v) / 1.4f - 0.25f * r * r);
            TColour col = Mix(dark, light, lit);
            // Lightens only the outer 2.5 pixels inside the rim.
            col = Mix(col, {1, 1, 1}, Clamp01(1 + d / 2.5f) * 0.3f);
            // The sign shifted 0.05 units down and to the right, in half-dark colour, is its
            // shadow; the pale sign is drawn over it next.
            col = Mix(col, Scale(dark, 0.5f), Cover(sign(u - 0.05f, v - 0.05f) * unit, 1.5f) * 0.6f);
            col = Mix(col, Mix({1, 0.97f, 0.9f}, light, 0.25f), Cover(sign(u, v) * unit, 1.2f));
            const float spot = Clamp01(1 - std::hypot(u + 0.42f, v + 0.46f) / 0.3f);
            col = Mix(col, {1, 1, 1}, spot * spot * 0.8f);
            const float a = Cover(d, 1.2f);
            // Outside the ball the glow still gives partial alpha, and those pixels take the light
            // colour instead of the shaded one.
            const float alpha = a + (1 - a) * glow;
            c.Set(x, y, a > 0 ? col : light, alpha);
        }
    return std::move(c.P);
}

// A bag tied at the neck with a drop of glue on it.
float BagSign(float u, float v) {
    // Distances in the orb's units with v growing downward; min joins shapes, max intersects them.
    // The bag is a disc of radius 0.36 at v = 0.12, widened 1.1 times across.
    const float bag = std::hypot(u / 1.1f, (v - 0.12f)) - 0.36f;
    // A box around v = −0.3, 0.1 high on either side, whose half width 0.1 − 0.3·(v + 0.3) widens
    // upward: 0.13 at v = −0.4, 0.07 at v = −0.2.
    const float neck = std::max(std::fabs(u) - 0.1f + (v + 0.3f) * 0.3f, std::fabs(v + 0.3f) - 0.1f);
    // A ring of radius 0.1 and half thickness 0.035 above the neck: the tie's loop.
    const float tie = std::fabs(std::hypot(u, v + 0.46f) - 0.1f) - 0.035f;
    const float drop =
        std::max(std::hypot(u - 0.02f, v - 0.18f) - 0.11f, -(v - 0.18f) - (0.2f - std::fabs(u - 0.02f)));
    // The max with −drop cuts the drop out of the joined shapes, so inside the bag the drop shows
    // in the orb's own colour.
    return std::max(std::min({bag, neck, tie}), -drop);
}

// Three bubbles rising from a round mouth: a hiccup.
float HiccupSign(float u, float v) {
    // A ring at the lower left, then three discs of radius 0.1, 0.08 and 0.06 climbing upward.
    const float mouth = std::fabs(std::hypot(u + 0.15f, v - 0.3f) - 0.16f) - 0.05f;
    return std::min({mouth, std::hypot(u - 0.12f, v + 0.02f) - 0.1f, std::hypot(u - 0.3f, v + 0.26f) - 0.08f,
                     std::hypot(u - 0.1f, v + 0.48f) - 0.06f});
}

// A branching coral, lit from the upper left, for the sea floor.
TGeneratedPicture Coral() {
    const int32_t w = 128, h = 128;
    TCanvas c("Decor\\coral.png", w, h, 4);
    const TColour dark{0.55f, 0.12f, 0.22f}, light{1.0f, 0.55f, 0.5f};
    struct TBranch {
        float Ax, Ay, Bx, By, R;
    };
    // Each branch is a capsule from (Ax, Ay) to (Bx, By) with radius R in pixels; no branch has
    // equal ends, so the divisor below is never zero.
    const TBranch branches[] = {{64, 124, 62, 70, 7},   {62, 84, 36, 52, 5},    {36, 52, 28, 22, 4},
                                {62, 74, 88, 44, 5},    {88, 44, 96, 16, 4},    {88, 56, 110, 40, 3.5f},
                                {40, 62, 18, 50, 3.5f}, {62, 70, 60, 30, 4.5f}, {60, 30, 66, 10, 3.5f}};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // d starts huge so the first branch always wins; side comes from the nearest branch
            // alone.
            float d = 1e9f, side = 0;
            for (const TBranch& b : branches) {
                const float px = float(x) - b.Ax, py = float(y) - b.Ay, ex = b.Bx - b.Ax, ey = b.By - b.Ay;
                // Clamping the projection to 0…1 measures past either end from that end point,
                // which rounds the branch ends.
                const float t = Clamp01((px * ex + py * ey) / (ex * ex + ey * ey));
                const float qx = px - ex * t, qy = py - ey * t;
                const float dd = std::hypot(qx, qy) - b.R;
                if (dd < d) {
                    d = dd;
                    // About −1 at the upper left edge and +1 at the lower right; Mix turns it into
                    // light and shade.
                    side = (qx + qy) / (b.R * 1.4f);
                }
            }
            const TColour col = Mix(light, dark, Clamp01(0.5f + 0.5f * side));
            c.Set(x, y, col, Cover(d, 1.5f));
        }
    return std::move(c.P);
}

// A palm on the beach: a curved, ringed trunk lit from the left and a crown
// of drooping fronds with leaflets, two coconuts under it.
TGeneratedPicture Palm() {
    const int32_t w = 256, h = 256;
    TCanvas c("Decor\\palm.png", w, h, 4);
    const TColour barkDark{0.35f, 0.22f, 0.1f}, barkLight{0.72f, 0.55f, 0.32f};
    const TColour leafDark{0.08f, 0.35f, 0.1f}, leafLight{0.45f, 0.8f, 0.25f};
    // The trunk bends from the foot (128, 250) to the crown (150, 80).
    auto trunkX = [](float y) { return 128.0f + 22.0f * std::pow(Clamp01((250.0f - y) / 170.0f), 2.0f); };
    const float crownX = 150, crownY = 80;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            TColour col{0, 0, 0};
            float a = 0;
            // Trunk: narrower toward the top, rings every 14 pixels.
            if (fy > crownY - 4 && fy < 252) {
                // Half width grows from 7 at the crown to 12 at the foot: at fy = 250, (250 −
                // 80)/170 = 1.
                const float half = 7.0f + 5.0f * (fy - crownY) / 170.0f;
                const float d = std::fabs(fx - trunkX(fy)) - half;
                if (d < 1.5f) {
                    const float side = (fx - trunkX(fy)) / half;
                    // Rings repeat every 14 pixels and shift by up to 3 pixels across the trunk,
                    // so they slant.
                    const float ring = 0.5f + 0.5f * std::cos((fy + 3 * side) * 6.2832f / 14.0f);
                    col = Mix(barkLight, barkDark, Clamp01(0.35f + 0.5f * side + 0.25f * ring));
                    a = Cover(d, 1.5f);
                }
            }
            // Coconuts.
            for (const auto& [cx, cy] : {std::pair{144.0f, 92.0f}, std::pair{158.0f, 94.0f}}) {
                const float d = std::hypot(fx - cx, fy - cy) - 7.0f;
                if (d < 1.5f) {
                    const float lit = Clamp01(0.5f - ((fx - cx) + (fy - cy)) / 14.0f);
                    col = Mix(col, Mix({0.25f, 0.15f, 0.06f}, {0.6f, 0.42f, 0.2f}, lit), Cover(d, 1.5f));
                    a = std::max(a, Cover(d, 1.5f));
                }
            }
            // Fronds: arcs from the crown, drooping, with leaflets along them.
            for (int32_t k = 0; k < 7; ++k) {
                // k = 0…6 gives −180°, −150° … 0°; with y growing downward, the negative sines fan
                // the fronds upward from left to right.
                const float ang =
                    -3.1416f + float(k) * 3.1416f / 6.0f; // from pointing left to pointing right
                // 95 pixels for the level fronds, 83 for the upright one, since |cos(ang + π/2)|
                // is |sin ang|.
                const float len = 95.0f - 12.0f * std::fabs(std::cos(ang + 1.5708f));
                for (int32_t s = 0; s <= 24; ++s) {
                    const float t = float(s) / 24.0f;
                    const float px = crownX + std::cos(ang) * len * t;
                    // The rise is squashed to 0.55, and 60·t² pulls the frond down: at t = 1 it
                    // sinks 60 pixels.
                    const float py = crownY + std::sin(ang) * len * t * 0.55f + 60.0f * t * t;
                    const float dx = fx - px, dy = fy - py;
                    // Each of the 25 samples is a disc: radius 2.2 at both ends, up to 11.2
                    // mid-frond, the |sin 40t| term notching it into leaflets.
                    const float r =
                        2.2f + 9.0f * std::sin(t * 3.1416f) * (0.6f + 0.4f * std::fabs(std::sin(t * 40.0f)));
                    const float d = std::hypot(dx, dy) - r;
                    if (d < 1.5f) {
                        // Odd fronds are 0.15 darker so neighbours stay apart.
                        const float lit = Clamp01(0.6f - dy / (r + 1) * 0.4f - float(k % 2) * 0.15f);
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

// Keeps the first picture of a name, with a linear scan.
void AddUnlessThere(std::vector<TGeneratedPicture>& pictures, TGeneratedPicture p) {
    for (const TGeneratedPicture& q : pictures)
        if (q.Name == p.Name) return;
    pictures.push_back(std::move(p));
}

} // namespace

// The first six pictures are appended even if their names are present; only the two icons are
// checked, against pictures in the vector before this call.
void AddGlueSeaPictures(std::vector<TGeneratedPicture>& pictures) {
    pictures.push_back(GlueFill());
    pictures.push_back(GlueBand());
    pictures.push_back(Coral());
    pictures.push_back(Palm());
    const TColour amberDark{0.45f, 0.22f, 0.02f}, amber{1.0f, 0.78f, 0.25f};
    const TColour pinkDark{0.42f, 0.06f, 0.3f}, pink{1.0f, 0.6f, 0.85f};
    pictures.push_back(Orb("Boosts\\glue bag.png", 128, amberDark, amber, BagSign));
    pictures.push_back(Orb("Boosts\\hiccup.png", 128, pinkDark, pink, HiccupSign));
    // The help screen's icons for the glue bag (41) and the hiccup on the jump key (28).
    AddUnlessThere(pictures, Orb("BoostIcons\\BoostIcon41.png", 64, amberDark, amber, BagSign));
    // The icons reuse the orb at 64 pixels, so the shadow's offset shrinks to about 1.3 pixels.
    AddUnlessThere(pictures, Orb("BoostIcons\\BoostIcon28.png", 64, pinkDark, pink, HiccupSign));
}
