// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TutorialEPictures.h"

#include "PictureKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
using namespace picture_kit;

// Coverage of a shape from its signed distance in pixels (negative inside):
// one pixel of soft edge, so nothing is aliased.
float Cover(float d) {
    return Clamp01(0.5f - d / 1.2f);
}

float Capsule(float u, float v, float ax, float ay, float bx, float by, float r) {
    const float px = u - ax, py = v - ay, ex = bx - ax, ey = by - ay;
    const float t = Clamp01((px * ex + py * ey) / (ex * ex + ey * ey));
    return std::hypot(px - ex * t, py - ey * t) - r;
}

// The largest distance past one side of a convex polygon given clockwise on
// screen (Y down): negative inside.
float Convex(float u, float v, const std::vector<std::array<float, 2>>& p) {
    float d = -1e9f;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        const float ex = b[0] - a[0], ey = b[1] - a[1];
        d = std::max(d, ((u - a[0]) * ey - (v - a[1]) * ex) / std::hypot(ex, ey));
    }
    return d;
}

// Brushed steel for spike beds: long streaks running across, a cool blue
// grey, lighter toward the top of the tile so the teeth read as polished.
TGeneratedPicture SteelFill() {
    const int32_t size = 128;
    TCanvas c("Terrain\\spikes.png", size, size, 3);
    const TColour dark{0.30f, 0.33f, 0.38f}, light{0.78f, 0.82f, 0.88f};
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            const float streak = TileNoise(v * 48, 0.5f, 48, 2, 811);
            const float cloud = TileNoise(u * 4, v * 4, 4, 3, 812);
            const float sheen = 0.5f + 0.5f * std::sin((v * 2 + cloud * 0.6f) * 2 * 3.14159265f);
            TColour col = Mix(dark, light, 0.25f + 0.45f * streak + 0.3f * sheen);
            c.Set(x, y, col);
        }
    return std::move(c.P);
}

// Dry clay for the spiky badlands: ochre and rust in layers bent by noise,
// lit from the upper left, with a fine grain of grit.
TGeneratedPicture ClayFill() {
    const int32_t size = 256;
    TCanvas c("Terrain\\clay.png", size, size, 3);
    const TColour dark{0.42f, 0.20f, 0.10f}, light{0.86f, 0.58f, 0.32f};
    auto height = [&](int32_t x, int32_t y) {
        const float u = float(x) / float(size) * 4, v = float(y) / float(size) * 4;
        const float n = TileNoise(u, v, 4, 5, 821);
        return 0.7f * n + 0.3f * (0.5f + 0.5f * std::sin((v * 4 + n * 2.0f) * 3.14159265f));
    };
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float h = height(x, y);
            const float dx = height((x + 1) % size, y) - height((x + size - 1) % size, y);
            const float dy = height(x, (y + 1) % size) - height(x, (y + size - 1) % size);
            const float shade = 1.0f + 1.4f * (-dx - dy);
            const float grit =
                TileNoise(float(x) / float(size) * 64, float(y) / float(size) * 64, 64, 1, 822);
            const TColour col = Scale(Mix(dark, light, h), shade * (0.94f + 0.1f * grit));
            c.Set(x, y, col);
        }
    return std::move(c.P);
}

// The clay's border: a crust of dry straw-coloured grass with single blades,
// a bright top edge, fading into the clay below.
TGeneratedPicture StrawBand() {
    const int32_t w = 256, h = 64;
    TCanvas c("Terrain\\straw band.png", w, h, 4);
    const TColour base{0.55f, 0.36f, 0.14f}, rim{0.98f, 0.86f, 0.48f};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float t = float(y) / float(h - 1);
            const float n = TileNoise(float(x) / float(w) * 16, t * 4, 16, 3, 831);
            float alpha = Clamp01(1.25f - t * 1.2f + (n - 0.5f) * 0.4f);
            TColour col = Mix(rim, base, std::min(1.0f, t * 3 + n * 0.3f));
            const float bladeX = float(x) / 4.0f;
            const int32_t blade = int32_t(bladeX);
            const float top = 0.04f + 0.3f * float(Hash(blade % (w / 4), 0, 832) & 0xFFFF) / 65535.0f;
            const float within = bladeX - float(blade);
            if (t < 0.42f && t >= top && within > 0.15f && within < 0.85f) {
                col = Scale(Mix(rim, base, (t - top) * 3), within < 0.5f ? 1.12f : 0.82f);
                alpha = 1;
            } else if (t < top) {
                alpha = 0;
            }
            c.Set(x, y, col, alpha);
        }
    return std::move(c.P);
}

// A glossy orb in the boost's colour, lit from the upper left, with its sign
// in light and a shadow of the sign down to the right.
TGeneratedPicture Orb(const std::string& name, const std::function<float(float, float)>& sign, TColour dark,
                      TColour light) {
    const int32_t size = 128;
    TCanvas c(name, size, size, 4);
    const float centre = float(size) / 2, unit = float(size) * 0.4f;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f - centre) / unit, v = (float(y) + 0.5f - centre) / unit;
            const float r = std::hypot(u, v), d = (r - 1) * unit;
            TPixel p;
            const float glow = Clamp01(1 - r / 1.22f);
            p = Over(p, light, glow * glow * 0.5f);
            if (d < 1.5f) {
                const float lit = Clamp01(0.75f - 0.45f * (u + v) / 1.4f - 0.25f * r * r);
                TColour col = Mix(dark, light, lit);
                col = Mix(col, {1, 1, 1}, Clamp01(1 + d / 2.5f) * 0.3f);
                col = Mix(col, Scale(dark, 0.5f), Cover(sign(u - 0.05f, v - 0.05f) * unit) * 0.6f);
                col =
                    Mix(col, Mix({1, 0.97f, 0.9f}, light, 0.25f + 0.2f * (u + v)), Cover(sign(u, v) * unit));
                const float spot = Clamp01(1 - std::hypot(u + 0.42f, v + 0.46f) / 0.3f);
                col = Mix(col, {1, 1, 1}, spot * spot * 0.8f);
                p = Over(p, col, Cover(d));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A shield: a rounded top and sides narrowing to a point, with a drop cut
// out of it (the coat keeps the acid off).
float ShieldSign(float u, float v) {
    const float body =
        std::min(Convex(u, v, {{-0.4f, -0.3f}, {0.4f, -0.3f}, {0.4f, 0.05f}, {0, 0.55f}, {-0.4f, 0.05f}}),
                 Capsule(u, v, -0.3f, -0.36f, 0.3f, -0.36f, 0.1f));
    const float drop = std::min(std::hypot(u, v - 0.12f) - 0.13f,
                                Convex(u, v, {{0, -0.2f}, {0.11f, 0.06f}, {-0.11f, 0.06f}}));
    return std::max(body, -drop);
}

// A question mark: the hook, its stem and the dot.
float QuestionSign(float u, float v) {
    const float ring = std::fabs(std::hypot(u, v + 0.2f) - 0.24f) - 0.08f;
    // The ring without its lower-left quarter opens into a hook.
    const float hook = u < 0 && v > -0.2f ? std::max(ring, std::min(-u, v + 0.2f)) : ring;
    return std::min({hook, Capsule(u, v, 0.17f, -0.03f, 0.0f, 0.12f, 0.08f),
                     Capsule(u, v, 0.0f, 0.12f, 0.0f, 0.22f, 0.08f), std::hypot(u, v - 0.45f) - 0.1f});
}

// A brilliant-cut diamond seen from the side: a flat table, a crown of
// facets, a girdle and a pointed pavilion, each facet lit by its slope from
// the upper left, with a sparkle on the table.
TGeneratedPicture Diamond(const std::string& name, TColour dark, TColour light) {
    const int32_t size = 128;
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
                p = Over(p, col, Cover(d));
            }
            const float sx = std::fabs(u + 0.28f) * unit, sy = std::fabs(v - tableY - 0.06f) * unit;
            p = Over(p, {1, 1, 1}, Clamp01(1 - (sx * sy * 0.5f + std::hypot(sx, sy) * 0.9f) / 12) * 1.3f);
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// The valley's landmark: a cluster of tall crystals, hexagonal prisms with
// pointed tips, pale blue and violet, each lit on its upper-left faces, on a
// dim mound of rock.
TGeneratedPicture CrystalCluster() {
    const int32_t w = 256, h = 256;
    TCanvas c("Decor\\crystals.png", w, h, 4);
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
            const float u = (float(x) + 0.5f) / float(w) * 2 - 1, v = (float(y) + 0.5f) / float(h) * 2 - 1;
            const float px = 2.0f / float(w);
            TPixel p;
            // The mound the crystals grow from.
            const float mound = (std::hypot(u / 0.75f, (v - 0.86f) / 0.1f) - 1) * 0.1f / px;
            if (mound < 1.5f) {
                const float n = TileNoise(u * 6 + 6, v * 6 + 6, 16, 3, 841);
                const float lit = Clamp01(0.6f - 0.5f * u - 1.5f * (v - 0.9f) + 0.3f * (n - 0.5f));
                p = Over(p, Mix({0.16f, 0.15f, 0.2f}, {0.46f, 0.44f, 0.52f}, lit), Cover(mound));
            }
            for (const TCrystal& k : crystals) {
                // In the crystal's own frame: s across (-1 … 1), t up from the base (0 … 1).
                const float t = (k.Base - v) / k.Height;
                const float axis = k.X + k.Lean * (k.Base - v);
                const float s = (u - axis) / k.Width;
                const float tip = 0.78f;
                const float halfWidth = t < tip ? 1.0f : std::max(0.0f, (1 - t) / (1 - tip));
                const float side = (std::fabs(s) - halfWidth) * k.Width / px;
                const float ends = std::max(-t * k.Height / px, (t - 1) * k.Height / px);
                const float d = std::max(side, ends);
                if (d > 1.5f) continue;
                // Three faces: left lit, middle bright, right in shade; the tip's faces a little lighter.
                const float face = s < -0.35f ? 0.95f : s < 0.35f ? 0.7f : 0.32f;
                TColour col = Mix(k.Dark, k.Light, face + (t > tip ? 0.12f : 0.0f) - 0.2f * (1 - t));
                const float ridge = std::min(std::fabs(s + 0.35f), std::fabs(s - 0.35f)) * k.Width / px;
                col = Mix(col, {1, 1, 1}, Clamp01(1 - ridge) * 0.45f);
                col = Mix(col, {1, 1, 1}, Clamp01(1 + d / 2.0f) * 0.3f);
                p = Over(p, col, Cover(d) * 0.92f);
            }
            // A sparkle near the tallest crystal's tip.
            const float sx = std::fabs(u + 0.17f) / px, sy = std::fabs(v + 0.38f) / px;
            p = Over(p, {1, 1, 1}, Clamp01(1 - (sx * sy * 0.4f + std::hypot(sx, sy) * 0.7f) / 14));
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// Reeds for the lake's shore: slender stalks of different heights leaning a
// little, some with a brown cattail head, lit on their left sides.
TGeneratedPicture Reeds() {
    const int32_t w = 256, h = 256;
    TCanvas c("Decor\\reeds.png", w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            const float px = 1.0f / float(w);
            TPixel p;
            // The tuft the stalks grow from, so the clump is one piece.
            const float tuft = (std::hypot((u - 0.5f) / 0.46f, (v - 0.93f) / 0.05f) - 1) * 0.05f / px;
            p = Over(p, Mix({0.12f, 0.22f, 0.08f}, {0.3f, 0.45f, 0.16f}, Clamp01(1.2f - u - (v - 0.88f) * 8)),
                     Cover(tuft));
            for (int32_t i = 0; i < 11; ++i) {
                const float r1 = float(Hash(i, 1, 851) & 0xFFFF) / 65535.0f;
                const float r2 = float(Hash(i, 2, 851) & 0xFFFF) / 65535.0f;
                const float foot = 0.08f + 0.84f * (float(i) + 0.5f * r1) / 11.0f;
                const float top = 0.08f + 0.4f * r2;
                const float lean = (r1 - 0.5f) * 0.25f;
                if (v < top - 0.02f) continue;
                const float t = (1 - v) / (1 - top); // 0 at the foot, 1 at the top
                const float cx = foot + lean * t * t;
                const float width = (0.012f - 0.006f * t) / px;
                const float d = std::fabs(u - cx) / px - width;
                const float stalk = std::max({d, (top - v) / px, (v - 0.94f) / px});
                const TColour green = Mix({0.16f, 0.3f, 0.1f}, {0.55f, 0.72f, 0.3f}, 0.3f + 0.5f * t);
                const float lit = (u - cx) / px < 0 ? 1.1f : 0.8f;
                p = Over(p, Scale(green, lit), Cover(stalk));
                if (i % 3 != 1) continue;
                // A cattail head a little below the tip.
                const float hy = top + 0.1f, hx = foot + lean * std::pow((1 - hy) / (1 - top), 2.0f);
                const float head = (std::hypot((u - hx) / 0.018f, (v - hy) / 0.06f) - 1) * 0.018f / px;
                const float shade = Clamp01(0.7f - (u - hx) / 0.02f * 0.4f - (v - hy) / 0.06f * 0.2f);
                p = Over(p, Mix({0.25f, 0.13f, 0.06f}, {0.62f, 0.38f, 0.18f}, shade), Cover(head));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A warning sign before the spikes: a yellow triangle with a dark rim and a
// row of black spikes on it, on a wooden post, lit from the upper left.
TGeneratedPicture SpikeSign() {
    const int32_t w = 128, h = 192;
    TCanvas c("Decor\\spike sign.png", w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w) * 2 - 1, v = (float(y) + 0.5f) / float(w) * 2 - 1;
            const float px = 2.0f / float(w);
            TPixel p;
            // The post.
            const float post = std::max(std::fabs(u) - 0.07f, std::max(-0.2f - v, v - 1.9f)) / px;
            const float grain = TileNoise(u * 4 + 4, v * 30 + 30, 64, 2, 861);
            p = Over(p, Scale(Mix({0.36f, 0.22f, 0.1f}, {0.66f, 0.46f, 0.26f}, grain), u < 0 ? 1.1f : 0.8f),
                     Cover(post));
            // The sign: a dark rim round a yellow face.
            const std::vector<std::array<float, 2>> tri = {{0, -0.92f}, {0.9f, 0.62f}, {-0.9f, 0.62f}};
            const float outer = Convex(u, v, tri) / px;
            if (outer < 1.5f) {
                const float lit = Clamp01(0.8f - 0.25f * (u + v));
                TColour col = Mix({0.2f, 0.12f, 0.04f}, {0.35f, 0.22f, 0.08f}, lit);
                const float inner = outer + 0.1f / px;
                col = Mix(col, Mix({0.9f, 0.62f, 0.05f}, {1.0f, 0.9f, 0.35f}, lit), Cover(inner));
                // Three black spikes standing on a bar.
                float pictogram = std::max(std::fabs(v - 0.36f) - 0.05f, std::fabs(u) - 0.5f);
                for (int32_t k = -1; k <= 1; ++k) {
                    const float cx = 0.3f * float(k);
                    pictogram = std::min(
                        pictogram, Convex(u, v, {{cx, -0.18f}, {cx + 0.12f, 0.33f}, {cx - 0.12f, 0.33f}}));
                }
                col = Mix(col, {0.08f, 0.06f, 0.05f}, Cover(pictogram / px));
                p = Over(p, col, Cover(outer));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}
} // namespace

void AddTutorialEPictures(std::vector<TGeneratedPicture>& pictures) {
    pictures.push_back(SteelFill());
    pictures.push_back(ClayFill());
    pictures.push_back(StrawBand());
    pictures.push_back(Orb("Boosts\\acid coat.png", ShieldSign, {0.1f, 0.32f, 0.04f}, {0.7f, 1.0f, 0.3f}));
    pictures.push_back(Orb("Boosts\\secret.png", QuestionSign, {0.45f, 0.26f, 0.02f}, {1.0f, 0.88f, 0.35f}));
    pictures.push_back(Diamond("Boosts\\diamond blue.png", {0.02f, 0.16f, 0.45f}, {0.6f, 0.9f, 1.0f}));
    pictures.push_back(Diamond("Boosts\\diamond violet.png", {0.3f, 0.05f, 0.45f}, {0.95f, 0.7f, 1.0f}));
    pictures.push_back(CrystalCluster());
    pictures.push_back(Reeds());
    pictures.push_back(SpikeSign());
}
