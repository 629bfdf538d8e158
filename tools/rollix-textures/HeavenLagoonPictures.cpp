// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeavenLagoonPictures.h"

#include "PictureKit.h"

#include <array>
#include <cmath>

namespace {
using namespace picture_kit;

constexpr float Pi = 3.14159265f;

// Light from the upper left on a height field's slope (height per pixel).
float Lambert(float dzdx, float dzdy) {
    const float nx = -dzdx, ny = -dzdy, nz = 1.0f;
    const float n = std::sqrt(nx * nx + ny * ny + nz * nz);
    return std::max(0.0f, (nx * -0.55f + ny * -0.6f + nz * 0.58f) / n);
}

float Capsule(float u, float v, float ax, float ay, float bx, float by, float r) {
    const float px = u - ax, py = v - ay, ex = bx - ax, ey = by - ay;
    const float t = Clamp01((px * ex + py * ey) / (ex * ex + ey * ey));
    return std::hypot(px - ex * t, py - ey * t) - r;
}

// Where along a → b the point lies (0 … 1) and how far from the line.
void Along(float u, float v, float ax, float ay, float bx, float by, float& t, float& d) {
    const float px = u - ax, py = v - ay, ex = bx - ax, ey = by - ay;
    t = (px * ex + py * ey) / (ex * ex + ey * ey);
    d = std::hypot(px - ex * Clamp01(t), py - ey * Clamp01(t));
}

// Billowing cloud: puffs of noise, their tops lit from the upper left and
// their undersides in a cool lilac shade. Tileable.
TGeneratedPicture CloudFill() {
    const int32_t size = 256;
    TCanvas c("Heaven\\cloud.png", size, size, 3);
    auto height = [&](int32_t x, int32_t y) {
        x = (x + size) % size;
        y = (y + size) % size;
        const float u = float(x) / float(size) * 3, v = float(y) / float(size) * 3;
        const float n = TileNoise(u, v, 3, 4, 301);
        // Round the noise into puffs: the crests swell, the hollows stay narrow.
        return std::sqrt(Clamp01(n * 1.5f - 0.25f)) * 40;
    };
    const TColour shade{0.60f, 0.62f, 0.84f}, lit{1.0f, 0.99f, 0.96f}, warm{1.0f, 0.92f, 0.76f};
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float h = height(x, y);
            const float l = Lambert((height(x + 1, y) - height(x - 1, y)) * 0.5f,
                                    (height(x, y + 1) - height(x, y - 1)) * 0.5f);
            TColour col = Mix(shade, lit, Clamp01(l * 1.3f - 0.2f) * 0.75f + h / 40 * 0.3f);
            col = Mix(col, warm, Clamp01((l - 0.85f) * 4) * 0.5f);
            const float speck = TileNoise(float(x) / 4, float(y) / 4, 64, 1, 302);
            c.Set(x, y, Scale(col, 0.97f + 0.05f * speck));
        }
    return std::move(c.P);
}

// The cloud's rim: a row of round puffs along the top edge, bright where the
// light falls on them, fading into the fill below. Four puffs to a tile.
TGeneratedPicture CloudBand() {
    const int32_t w = 256, h = 64;
    TCanvas c("Heaven\\cloud band.png", w, h, 4);
    const TColour shade{0.70f, 0.72f, 0.90f}, lit{1.0f, 1.0f, 0.98f};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Puffs of two sizes, 64 and 32 pixels apart, so the rim is not too even.
            float inside = -1e9f, lx = 0, ly = 0;
            for (int32_t k = -1; k <= 8; ++k) {
                const bool big = k % 2 == 0;
                const float cx = float(k) * 32 + (big ? 0 : 16), r = big ? 22.0f : 15.0f;
                const float cy = big ? 24.0f : 26.0f;
                const float wx = px - cx - std::round((px - cx) / float(w)) * float(w);
                const float d = r - std::hypot(wx, py - cy);
                if (d > inside) {
                    inside = d;
                    lx = wx / r;
                    ly = (py - cy) / r;
                }
            }
            const float below = py - 28; // the band is solid below the puffs' middles
            const float solid = std::max(inside, below);
            if (solid < -1.5f) {
                c.Set(x, y, lit, 0);
                continue;
            }
            // A puff is a dome: lit from the upper left, shaded at its lower right.
            const float dome = inside > below ? Clamp01(0.7f - 0.55f * (lx + ly)) : 0.45f;
            const float t = Clamp01((py - 4) / float(h - 4));
            TColour col = Mix(shade, lit, dome * (1 - t * 0.5f) + 0.15f);
            col =
                Mix(col, {1.0f, 0.95f, 0.82f}, Clamp01(-(lx + ly) - 0.6f) * 0.6f * (inside > below ? 1 : 0));
            const float edge = Clamp01(0.5f + solid / 1.5f);
            const float fade = Clamp01(1.3f - t * 1.25f);
            c.Set(x, y, col, edge * fade);
        }
    return std::move(c.P);
}

// A pair of white wings spread wide, the gate's landmark: long primaries fan
// out from each shoulder, with a row of short coverts over their roots. Each
// feather has its own shading and a fine grey-lilac outline so that the fan
// reads as feathers; the upper left edges catch a warm light.
TGeneratedPicture Wings() {
    const int32_t w = 512, h = 256;
    TCanvas c("Heaven\\wings.png", w, h, 4);
    struct TFeather {
        float Ax, Ay, Bx, By, R;
    };
    std::vector<TFeather> feathers;
    // The arm: from the shoulder up to the wrist and out to the tip, a curve
    // the feathers hang from. The outer primaries lie lowest, then the inner
    // ones, then a row of coverts along the arm over their roots.
    auto arm = [](float t) {
        const float a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
        return std::array<float, 2>{a * 232 + b * 156 + c * 46, a * 168 + b * 40 + c * 80};
    };
    const int32_t primaries = 11;
    for (int32_t i = primaries - 1; i >= 0; --i) {
        const float f = float(i) / float(primaries - 1);
        const auto root = arm(0.08f + 0.9f * f);
        const float angle = (100 + 58 * f) * Pi / 180; // from straight down to down-and-out
        const float length = 66 + 112 * f - 40 * f * f;
        feathers.push_back({root[0], root[1], root[0] + std::cos(angle) * length,
                            root[1] + std::sin(angle) * length, 12 - 2 * f});
    }
    for (int32_t i = 7; i >= 0; --i) {
        const float f = float(i) / 7;
        const auto root = arm(0.04f + 0.8f * f);
        const float angle = (95 + 60 * f) * Pi / 180;
        const float length = 40 + 26 * f;
        feathers.push_back({root[0], root[1] - 4, root[0] + std::cos(angle) * length,
                            root[1] - 4 + std::sin(angle) * length, 15});
    }
    for (int32_t i = 12; i >= 0; --i) {
        const auto a = arm(float(i) / 13), b = arm(float(i + 1) / 13);
        feathers.push_back({a[0], a[1], b[0], b[1] + 2, 11});
    }
    const TColour shade{0.80f, 0.81f, 0.92f}, white{1.0f, 1.0f, 0.99f}, warm{1.0f, 0.88f, 0.62f};
    const TColour line{0.58f, 0.58f, 0.74f};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The right half is the mirror of the left; its light still comes from the upper left.
            const bool right = x >= w / 2;
            const float px = right ? float(w - 1 - x) + 0.5f : float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            for (const TFeather& f : feathers) {
                float t, d;
                Along(px, py, f.Ax, f.Ay, f.Bx, f.By, t, d);
                if (t < -0.1f || t > 1.15f) continue;
                // A feather swells from its root and ends in a round tip.
                const float radius = f.R * (1 - 0.45f * Clamp01(t) * Clamp01(t));
                const float tip = std::hypot(px - f.Bx, py - f.By) - radius;
                const float dist = t > 1 ? tip : d - radius;
                if (dist > 1.5f) continue;
                // Across the feather: the vane is lit toward the light and shaded away from it.
                const float ex = f.Bx - f.Ax, ey = f.By - f.Ay, len = std::hypot(ex, ey);
                const float side = ((px - f.Ax) * -ey + (py - f.Ay) * ex) / len / std::max(radius, 1.0f);
                const float towardLight = right ? -side : side;
                float lit = Clamp01(0.62f + 0.3f * towardLight - 0.25f * Clamp01(t));
                TColour col = Mix(shade, white, lit);
                col = Mix(col, warm, Clamp01(towardLight - 0.45f) * 0.5f * (1 - Clamp01(t)));
                // The shaft down the middle and barbs slanting off it.
                const float shaft = Clamp01(1 - std::fabs(side) * radius / 1.2f) * Clamp01(1 - t);
                col = Mix(col, shade, shaft * 0.35f);
                const float barbs =
                    0.5f + 0.5f * std::sin((t * len - std::fabs(side) * radius * 1.2f) * 0.9f);
                col = Scale(col, 0.97f + 0.03f * barbs);
                // The outline: dark just inside the edge.
                col = Mix(col, line, Clamp01(1 - std::fabs(dist + 1.2f) / 1.2f) * 0.8f);
                p = Over(p, col, Clamp01(0.5f - dist / 1.2f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A palm: a slender ringed trunk curving up, and a crown of drooping fronds
// with their leaflets, lit from the upper left.
TGeneratedPicture Palm() {
    const int32_t w = 256, h = 512;
    TCanvas c("Lagoon\\palm.png", w, h, 4);
    auto trunkAt = [](float t) { // t: 0 at the foot … 1 at the crown
        const float x = 150 - 40 * t * t - 6 * t, y = 506 - 380 * t;
        return std::array<float, 2>{x, y};
    };
    const float crownX = trunkAt(1)[0], crownY = trunkAt(1)[1];
    struct TFrond {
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
            for (int32_t k = 0; k <= 128; ++k) {
                const float t = float(k) / 128;
                const auto q = trunkAt(t);
                const float d = std::hypot(px - q[0], py - q[1]);
                if (d < best) {
                    best = d;
                    bestT = t;
                }
            }
            const float half = 13 - 6 * bestT;
            if (best < half + 1.5f) {
                const auto q = trunkAt(bestT);
                const float across = Clamp01((px - q[0] + half) / (2 * half));
                const float rings = 0.5f + 0.5f * std::sin(bestT * 130);
                TColour col = Mix({0.62f, 0.48f, 0.32f}, {0.26f, 0.18f, 0.12f}, across * 0.9f);
                col = Scale(col, 0.82f + 0.22f * rings);
                p = Over(p, col, Clamp01(0.5f + (half - best) / 1.2f));
            }
            // Fronds: a curved midrib that droops toward its tip, with leaflets on both sides.
            for (const TFrond& f : fronds) {
                const float a = f.Angle * Pi / 180;
                const float dx = std::cos(a), dy = std::sin(a);
                float nearest = 1e9f, nearT = 0, nearSide = 0;
                for (int32_t k = 0; k <= 160; ++k) {
                    const float t = float(k) / 160;
                    const float rx = crownX + dx * f.Length * t;
                    const float ry = crownY + dy * f.Length * t + f.Droop * f.Length * t * t;
                    const float d = std::hypot(px - rx, py - ry);
                    if (d < nearest) {
                        nearest = d;
                        nearT = t;
                        nearSide = (px - rx) * -dy + (py - ry) * dx;
                    }
                }
                if (nearest > 34) continue;
                // Leaflets: a comb of narrow blades, widest mid-frond.
                const float width = 30 * std::sin(std::min(1.0f, nearT * 1.15f) * Pi) + 3;
                const float comb = std::fabs(std::sin(nearT * f.Length * 0.32f + nearest * 0.16f));
                const float reach = width * (0.55f + 0.45f * comb);
                const float dist = nearest - (nearest < 2.5f ? 3.0f : reach);
                if (dist > 1.2f) continue;
                const float lit = Clamp01(0.55f - 0.02f * nearSide * (dy > 0 ? 1.0f : -1.0f) +
                                          0.25f * (1 - nearT) - 0.25f * (1 - comb));
                TColour col = Mix({0.06f, 0.26f, 0.10f}, {0.42f, 0.72f, 0.20f}, lit);
                col = Mix(col, {0.85f, 0.90f, 0.40f}, Clamp01((lit - 0.75f) * 3) * 0.5f);
                if (nearest < 2.5f) col = {0.55f, 0.60f, 0.25f}; // the midrib
                p = Over(p, col, Clamp01(0.5f - dist / 1.2f));
            }
            // Coconuts under the crown.
            for (const auto& n :
                 {std::array<float, 2>{crownX - 8, crownY + 12},
                  std::array<float, 2>{crownX + 9, crownY + 14}, std::array<float, 2>{crownX, crownY + 22}}) {
                const float d = std::hypot(px - n[0], py - n[1]) - 8;
                if (d > 1.2f) continue;
                const float lit = Clamp01(0.7f - 0.06f * ((px - n[0]) + (py - n[1])));
                p = Over(p, Mix({0.20f, 0.12f, 0.05f}, {0.55f, 0.38f, 0.16f}, lit), Clamp01(0.5f - d / 1.2f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A flying fish leaping to the right: a slim body with a steel-blue back and
// a silver belly, a forked tail and one great wing-like fin spread above it.
TGeneratedPicture FlyingFish() {
    const int32_t w = 256, h = 128;
    TCanvas c("Lagoon\\flying fish.png", w, h, 4);
    const float cx = 132, cy = 74, len = 88, thick = 17;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            // The great fin: a fan of rays from the shoulder, up and back.
            {
                const float ax = cx + 18, ay = cy - 6;
                const float angle = std::atan2(py - ay, px - ax), r = std::hypot(px - ax, py - ay);
                const float lo = -170 * Pi / 180, hi = -100 * Pi / 180;
                if (angle > lo && angle < hi) {
                    const float f = (angle - lo) / (hi - lo);
                    const float reach = 96 * (0.55f + 0.45f * std::sin(f * Pi)) *
                                        (1 - 0.08f * std::fabs(std::sin(f * Pi * 9)));
                    const float dist = r - reach;
                    if (dist < 1.2f) {
                        const float ray = std::pow(std::fabs(std::cos(f * Pi * 9)), 6.0f);
                        TColour col =
                            Mix({0.42f, 0.70f, 0.95f}, {0.85f, 0.95f, 1.0f}, 0.35f + 0.4f * (1 - f));
                        col = Mix(col, {0.18f, 0.36f, 0.62f}, ray * 0.6f);
                        const float edge =
                            Clamp01(std::min({0.5f - dist / 1.2f, (angle - lo) * 30, (hi - angle) * 30}));
                        p = Over(p, col, edge * (0.55f + 0.35f * ray));
                    }
                }
            }
            // The tail: two blades forking back from the body's end.
            const float tx = cx - len, ty = cy;
            const float tail = std::min(Capsule(px, py, tx + 6, ty, tx - 30, ty - 22, 4.5f),
                                        Capsule(px, py, tx + 6, ty, tx - 26, ty + 20, 4.5f));
            if (tail < 1.2f)
                p = Over(p, Mix({0.16f, 0.30f, 0.52f}, {0.45f, 0.62f, 0.82f}, Clamp01((ty - py) / 30 + 0.4f)),
                         Clamp01(0.5f - tail / 1.2f));
            // The body: a long teardrop, blunt at the head.
            const float u = (px - cx) / len, v = (py - cy) / thick;
            const float profile = u > 0 ? std::sqrt(Clamp01(1 - u * u * u * u))
                                        : std::sqrt(Clamp01(1 - u * u)) * (1 + 0.15f * u);
            const float dist = (std::fabs(v) - profile) * thick;
            if (dist < 1.2f && u > -1.05f && u < 1.0f) {
                // Dark steel back, silver belly, a bright line between them.
                TColour col = Mix({0.10f, 0.22f, 0.45f}, {0.86f, 0.90f, 0.95f}, SmoothStep(-0.3f, 0.35f, v));
                col = Mix(col, {0.55f, 0.85f, 1.0f}, Clamp01(1 - std::fabs(v + 0.05f) / 0.12f) * 0.6f);
                // Round body: lit from above left.
                col = Scale(col, 0.8f + 0.3f * Clamp01(1 - v * 0.8f - u * 0.1f));
                // Scales: a faint lattice.
                const float scales = std::sin(px * 0.9f + py * 0.6f) * std::sin(px * 0.9f - py * 0.6f);
                col = Scale(col, 0.96f + 0.05f * scales);
                p = Over(p, col, Clamp01(0.5f - dist / 1.2f));
            }
            // The eye.
            const float ex = cx + len * 0.78f, ey = cy - 3;
            const float eye = std::hypot(px - ex, py - ey);
            if (eye < 6.5f) {
                TColour col = eye < 4.5f ? TColour{0.05f, 0.05f, 0.08f} : TColour{0.95f, 0.92f, 0.7f};
                if (std::hypot(px - ex + 1.5f, py - ey + 1.5f) < 1.5f) col = {1, 1, 1};
                p = Over(p, col, Clamp01(6.5f - eye));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// Morpher orbs of the lagoon: a glass ball in the colour of what it makes
// of the character, with that shape's sign on it, lit from the upper left.
TGeneratedPicture Orb(const char* name, bool balloon, TColour dark, TColour light) {
    const int32_t size = 128;
    TCanvas c(name, size, size, 4);
    const float centre = float(size) / 2, unit = float(size) * 0.4f;
    auto sign = [balloon](float u, float v) {
        if (balloon) // a round balloon with its knot and a wavy string
            return std::min({std::hypot(u, (v + 0.16f) * 0.9f) - 0.34f,
                             Capsule(u, v, 0, 0.12f, 0, 0.2f, 0.06f),
                             Capsule(u, v, 0.0f + 0.06f * std::sin(v * 12), 0.2f, 0.0f, 0.56f, 0.035f)});
        // a drop: round below, narrowing to a point above
        if (v >= 0.14f) return std::hypot(u, v - 0.14f) - 0.3f;
        if (v < -0.5f) return std::hypot(u, v + 0.5f);
        return (std::fabs(u) - 0.3f * std::sqrt((v + 0.5f) / 0.64f)) * 0.8f;
    };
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
                const float shadow = sign(u - 0.05f, v - 0.05f) * unit;
                col = Mix(col, Scale(dark, 0.5f), Clamp01(0.5f - shadow / 1.5f) * 0.6f);
                const float s = sign(u, v) * unit;
                col =
                    Mix(col, Mix({1, 0.98f, 0.94f}, light, 0.2f + 0.2f * (u + v)), Clamp01(0.5f - s / 1.2f));
                const float spot = Clamp01(1 - std::hypot(u + 0.42f, v + 0.46f) / 0.3f);
                col = Mix(col, {1, 1, 1}, spot * spot * 0.8f);
                p = Over(p, col, Clamp01(0.5f - d / 1.2f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}
} // namespace

void AddHeavenLagoonPictures(std::vector<TGeneratedPicture>& pictures) {
    pictures.push_back(CloudFill());
    pictures.push_back(CloudBand());
    pictures.push_back(Wings());
    pictures.push_back(Palm());
    pictures.push_back(FlyingFish());
    pictures.push_back(Orb("Lagoon\\balloon orb.png", true, {0.10f, 0.34f, 0.55f}, {0.70f, 0.92f, 1.0f}));
    pictures.push_back(Orb("Lagoon\\drop orb.png", false, {0.02f, 0.10f, 0.40f}, {0.30f, 0.60f, 1.0f}));
}
