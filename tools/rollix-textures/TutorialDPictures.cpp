// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TutorialDPictures.h"

#include "PictureKit.h"
#include "physics/VecMath.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace picture_kit;

namespace {
// Coverage of a shape whose signed distance (pixels, negative inside) is d:
// a soft edge about a pixel and a half wide.
float Cover(float d) {
    return Clamp01(0.5f - d / 1.5f);
}

// Signed distance to an ellipse, close enough for edges of a few pixels.
float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float k = std::hypot((x - cx) / rx, (y - cy) / ry);
    return (k - 1) * std::min(rx, ry);
}

float Segment(float px, float py, float ax, float ay, float bx, float by) {
    const float ex = bx - ax, ey = by - ay;
    const float t = Clamp01(((px - ax) * ex + (py - ay) * ey) / std::max(ex * ex + ey * ey, 1e-6f));
    return std::hypot(px - ax - ex * t, py - ay - ey * t);
}

// A tileable ground fill: fractal noise between two colours, shaded as a
// height field lit from the upper left, with small objects scattered over it
// on a wrapped grid (one per cell, so the tile repeats without a seam).
struct TScatter {
    int32_t Cell; // pixels per grid cell; divides the tile, or it would not repeat
    float Size;   // the object's radius in pixels
    uint32_t Seed;
};

template <typename TDraw>
TGeneratedPicture GroundFill(const std::string& name, TColour dark, TColour light, uint32_t seed,
                             const TScatter& scatter, TDraw draw) {
    const int32_t size = 256;
    TCanvas c(name, size, size, 3);
    auto height = [&](int32_t x, int32_t y) {
        return TileNoise(float(x) / float(size) * 4, float(y) / float(size) * 4, 4, 5, seed);
    };
    const int32_t cells = size / scatter.Cell;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float h = height(x, y);
            const float gx = height((x + 1) % size, y) - height((x + size - 1) % size, y);
            const float gy = height(x, (y + 1) % size) - height(x, (y + size - 1) % size);
            // Slopes facing the upper left are lit, the others shaded.
            const float lit = std::clamp(1.0f - 3.0f * (gx + gy), 0.7f, 1.3f);
            TColour col = Scale(Mix(dark, light, h), lit);
            // The nearest scattered object, looking at the cell and its neighbours.
            const int32_t cx = x / scatter.Cell, cy = y / scatter.Cell;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t kx = (cx + dx + cells) % cells, ky = (cy + dy + cells) % cells;
                    const uint32_t hsh = Hash(kx, ky, scatter.Seed);
                    if (hsh % 3 == 0) continue;
                    const float ox = float((hsh >> 4) % uint32_t(scatter.Cell));
                    const float oy = float((hsh >> 12) % uint32_t(scatter.Cell));
                    const float px = float((cx + dx) * scatter.Cell) + ox,
                                py = float((cy + dy) * scatter.Cell) + oy;
                    const float angle = float((hsh >> 20) % 628u) * 0.01f;
                    const float u = float(x) + 0.5f - px, v = float(y) + 0.5f - py;
                    const float ru = std::cos(angle) * u + std::sin(angle) * v,
                                rv = -std::sin(angle) * u + std::cos(angle) * v;
                    col = draw(col, ru / scatter.Size, rv / scatter.Size, u / scatter.Size, v / scatter.Size,
                               hsh);
                }
            c.Set(x, y, col);
        }
    return std::move(c.P);
}

// Pale shore sand with small shells and pebbles.
TGeneratedPicture ShellSand() {
    return GroundFill(
        "Terrain\\shell sand.png", {0.74f, 0.64f, 0.46f}, {0.98f, 0.92f, 0.76f}, 71, {32, 8.0f, 72},
        [](TColour col, float ru, float rv, float u, float v, uint32_t h) {
            // A soft shadow down and to the right, then the object.
            col = Mix(col, Scale(col, 0.7f), Clamp01(1 - std::hypot(u - 0.35f, v - 0.35f)) * 0.5f);
            if (h % 2 == 0) {
                // A scallop: a fan with ribs, pink to white.
                const float r = std::hypot(ru, rv + 0.5f), a = std::atan2(ru, -(rv + 0.5f));
                if (r < 1.1f && std::fabs(a) < 1.0f) {
                    const float rib = 0.5f + 0.5f * std::cos(a * 9);
                    TColour shell = Mix({0.95f, 0.7f, 0.65f}, {1, 0.97f, 0.92f}, 1 - r * 0.6f);
                    shell = Scale(shell, 0.85f + 0.15f * rib - 0.15f * Clamp01(u + v));
                    col = Mix(col, shell, Clamp01((1.1f - r) * 6));
                }
            } else {
                // A pebble: grey-brown, lit at the upper left.
                const float r = std::hypot(ru * 1.3f, rv);
                TColour stone =
                    Mix({0.45f, 0.4f, 0.36f}, {0.78f, 0.74f, 0.68f}, Clamp01(0.6f - 0.5f * (u + v)));
                col = Mix(col, stone, Clamp01((0.8f - r) * 6));
            }
            return col;
        });
}

// Dark woodland soil with fallen leaves, under the beetle's meadow.
TGeneratedPicture LeafSoil() {
    return GroundFill("Terrain\\leaf soil.png", {0.16f, 0.1f, 0.05f}, {0.42f, 0.28f, 0.15f}, 73,
                      {32, 9.0f, 74}, [](TColour col, float ru, float rv, float u, float v, uint32_t h) {
                          col =
                              Mix(col, Scale(col, 0.6f), Clamp01(1 - std::hypot(u - 0.3f, v - 0.3f)) * 0.4f);
                          // A leaf: a pointed oval with a midrib, in autumn colours.
                          const float w = 0.45f * (1 - rv * rv);
                          if (std::fabs(rv) < 1 && std::fabs(ru) < w) {
                              const TColour tints[3] = {
                                  {0.62f, 0.32f, 0.08f}, {0.55f, 0.45f, 0.12f}, {0.45f, 0.16f, 0.06f}};
                              TColour leaf =
                                  Scale(tints[h % 3], 0.85f + 0.3f * Clamp01(0.5f - 0.5f * (u + v)));
                              leaf = Mix(leaf, Scale(leaf, 0.6f), Clamp01(1 - std::fabs(ru) * 12));
                              col = Mix(col, leaf, Clamp01((w - std::fabs(ru)) * 10) * 0.9f);
                          }
                          return col;
                      });
}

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
        p = Over(p, c, Cover(outer));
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

// The jewel beetle who lost its jewel: a shiny teal shell, a dark head with
// big eyes, curled feelers and six little legs. Frames: 1 eyes open, 2 half
// shut, 3 shut, 4 talking.
TGeneratedPicture Bug(int32_t frame) {
    const int32_t size = 128;
    TCanvas c("Decor\\bug " + std::to_string(frame) + ".png", size, size, 4);
    const float eyeOpen = frame == 1 || frame == 4 ? 1.0f : frame == 2 ? 0.45f : 0.08f;
    const TColour shellDark{0.02f, 0.18f, 0.30f}, shellLight{0.25f, 0.85f, 0.75f};
    const TColour headDark{0.08f, 0.05f, 0.14f}, headLight{0.38f, 0.28f, 0.52f};
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            // A soft shadow on the ground, down and to the right.
            p = Over(p, {0, 0, 0}, Clamp01(1 - std::hypot((px - 70) / 50, (py - 120) / 7)) * 0.45f);
            // Legs: three each side, bent at the knee.
            for (int32_t k = 0; k < 3; ++k) {
                const float ky = 80 + 12 * float(k);
                for (float side : {-1.0f, 1.0f}) {
                    const float kx = 64 + side * 36, fx = 64 + side * (48 + 4 * float(k)), fy = ky + 18;
                    const float d = std::min(Segment(px, py, 64 + side * 26, ky, kx, ky - 4),
                                             Segment(px, py, kx, ky - 4, fx, fy));
                    p = Over(p, headDark, Cover(d - 2.2f));
                }
            }
            // Feelers curling outwards, with round tips.
            for (float side : {-1.0f, 1.0f}) {
                float d = 1e9f;
                const int32_t steps = 12;
                float lx = 64 + side * 8, ly = 26;
                for (int32_t s = 1; s <= steps; ++s) {
                    const float t = float(s) / float(steps);
                    const float nx = 64 + side * (8 + 22 * t + 6 * std::sin(t * PiF)),
                                ny = 26 - 20 * std::sin(t * PiF * 0.6f);
                    d = std::min(d, Segment(px, py, lx, ly, nx, ny));
                    lx = nx;
                    ly = ny;
                }
                p = Over(p, headDark, Cover(d - 1.6f));
                const float tip = Ellipse(px, py, lx, ly, 4.5f, 4.5f);
                p = Over(p, Mix(headLight, {1, 0.9f, 0.5f}, 0.5f), Cover(tip));
            }
            // The shell: two wing cases meeting in the middle, lit from the upper left.
            const float shell = Ellipse(px, py, 64, 84, 38, 32);
            if (shell < 2) {
                const float u = (px - 64) / 38, v = (py - 84) / 32;
                const float lit = Clamp01(0.75f - 0.45f * (u + v) - 0.2f * (u * u + v * v));
                TColour col = Mix(shellDark, shellLight, lit);
                // The seam between the wing cases and a few round spots.
                col = Mix(col, shellDark, Cover(std::fabs(px - 64) - 1.2f) * 0.8f);
                const float spots[4][2] = {{48, 78}, {80, 78}, {54, 98}, {74, 98}};
                for (const auto& s : spots)
                    col =
                        Mix(col, Scale(shellDark, 0.7f), Cover(Ellipse(px, py, s[0], s[1], 5.5f, 5)) * 0.8f);
                // A glossy highlight on the upper left.
                const float hl = Clamp01(1 - std::hypot((px - 48) / 14, (py - 70) / 7));
                col = Mix(col, {1, 1, 1}, hl * hl * 0.7f);
                p = Over(p, col, Cover(shell));
            }
            // The head.
            const float head = Ellipse(px, py, 64, 46, 25, 22);
            if (head < 2) {
                const float u = (px - 64) / 25, v = (py - 46) / 22;
                const float lit = Clamp01(0.7f - 0.4f * (u + v) - 0.2f * (u * u + v * v));
                TColour col = Mix(headDark, headLight, lit);
                const float hl = Clamp01(1 - std::hypot((px - 54) / 8, (py - 32) / 4));
                col = Mix(col, {1, 1, 1}, hl * 0.5f);
                p = Over(p, col, Cover(head));
            }
            // Eyes: white ovals with dark pupils looking at the player, lids
            // closing from the top.
            for (float ex : {55.0f, 73.0f}) {
                const float ry = 9 * eyeOpen;
                const float eye = Ellipse(px, py, ex, 44 + 9 * (1 - eyeOpen), 7.5f, std::max(ry, 0.8f));
                p = Over(p, {0.98f, 0.98f, 0.95f}, Cover(eye));
                if (eyeOpen > 0.3f) {
                    p = Over(p, {0.08f, 0.05f, 0.1f},
                             Cover(Ellipse(px, py, ex + 1.5f, 46, 3.8f, 4.5f * eyeOpen)));
                    p = Over(p, {1, 1, 1}, Cover(Ellipse(px, py, ex, 44, 1.4f, 1.4f)));
                }
            }
            // Mouth: a smile, or an open oval while talking.
            if (frame == 4) {
                p = Over(p, {0.55f, 0.12f, 0.2f}, Cover(Ellipse(px, py, 64, 58, 6, 4.5f)));
            } else {
                const float smile = std::fabs(std::hypot(px - 64, py - 50) - 9);
                if (py > 55) p = Over(p, {0.9f, 0.6f, 0.7f}, Cover(smile - 1.0f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A giant toadstool the beetle lives on: a red cap with white spots over a
// pale stem.
TGeneratedPicture Toadstool() {
    const int32_t w = 256, h = 256;
    TCanvas c("Decor\\toadstool.png", w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            p = Over(p, {0, 0, 0}, Clamp01(1 - std::hypot((px - 140) / 90, (py - 248) / 8)) * 0.4f);
            // The stem, wider at its foot, shaded on the right.
            const float half = 26 + 10 * Clamp01((py - 200) / 50);
            const float stem = std::max(std::fabs(px - 128) - half, std::max(110 - py, py - 250));
            if (stem < 2) {
                const float across = Clamp01((px - 128 + half) / (2 * half));
                TColour col = Mix({0.98f, 0.94f, 0.84f}, {0.68f, 0.6f, 0.5f}, across);
                col = Scale(col, 0.92f + 0.08f * std::sin(py * 0.3f + px * 0.05f));
                p = Over(p, col, Cover(stem));
            }
            // The cap: half an ellipse with a rounded rim.
            const float cap = std::max(Ellipse(px, py, 128, 118, 118, 92), py - 126);
            const float rim = Ellipse(px, py, 128, 120, 118, 14);
            const float shape = std::min(cap, rim);
            if (shape < 2) {
                const float u = (px - 128) / 118, v = (py - 118) / 92;
                const float lit = Clamp01(0.8f - 0.5f * (u + v) - 0.15f * u * u);
                TColour col = Mix({0.42f, 0.03f, 0.04f}, {0.98f, 0.25f, 0.16f}, lit);
                const float spots[7][3] = {{80, 70, 13},  {128, 48, 15},  {176, 72, 12}, {52, 104, 9},
                                           {106, 92, 10}, {154, 100, 11}, {204, 108, 8}};
                for (const auto& s : spots) {
                    const float d = Ellipse(px, py, s[0], s[1], s[2], s[2] * 0.8f);
                    col = Mix(col, Mix({0.98f, 0.96f, 0.9f}, {0.75f, 0.7f, 0.68f}, 1 - lit), Cover(d));
                }
                const float hl = Clamp01(1 - std::hypot((px - 84) / 40, (py - 46) / 14));
                col = Mix(col, {1, 1, 1}, hl * hl * 0.35f);
                // The gills' shade under the rim.
                if (py > 118) col = Scale(col, 0.75f);
                p = Over(p, col, Cover(shape));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A kelp plant swaying in the sea: three ribbons of leaves on thin stalks.
TGeneratedPicture Kelp() {
    const int32_t w = 128, h = 512;
    TCanvas c("Decor\\kelp.png", w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            for (int32_t k = 0; k < 3; ++k) {
                const float base = 40 + 24 * float(k), top = 60 + 90 * float(k % 2) + 40 * float(k);
                if (py < top) continue;
                const float t = (512 - py) / (512 - top);
                const float sx = base + 14 * std::sin(py * 0.018f + float(k) * 2.1f) * t;
                // The leaf: wide in the middle of every segment, with a midrib.
                const float seg = std::fmod(py + 30 * float(k), 60) / 60;
                const float width = (3 + 9 * std::sin(seg * PiF)) * (0.4f + 0.6f * Clamp01(t * 1.5f));
                const float d = std::fabs(px - sx) - width;
                if (d < 2) {
                    const float across = (px - sx) / std::max(width, 1.0f);
                    TColour col =
                        Mix({0.35f, 0.55f, 0.12f}, {0.08f, 0.25f, 0.08f}, Clamp01(0.5f + 0.5f * across));
                    col = Mix(col, {0.55f, 0.7f, 0.2f}, Cover(std::fabs(px - sx) - 0.8f) * 0.5f);
                    col = Mix(col, {0.05f, 0.2f, 0.25f}, (1 - t) * 0.3f);
                    p = Over(p, col, Cover(d) * Clamp01((py - top) / 10));
                }
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// The help screen's icon of the diving suit: a brass helmet with a round
// glass window.
TGeneratedPicture HelmetIcon() {
    const int32_t size = 64;
    TCanvas c("BoostIcons\\BoostIcon26.png", size, size, 4);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            // The collar, then the dome.
            const float collar = std::max(std::fabs(px - 32) - 22, std::fabs(py - 52) - 6);
            const float dome = Ellipse(px, py, 32, 30, 24, 24);
            const float body = std::min(collar - 2, dome);
            if (body < 2) {
                const float u = (px - 32) / 24, v = (py - 30) / 24;
                const float lit = Clamp01(0.8f - 0.45f * (u + v) - 0.2f * (u * u + v * v));
                TColour col = Mix({0.35f, 0.18f, 0.05f}, {1.0f, 0.8f, 0.4f}, lit);
                // Rivets round the window.
                for (int32_t k = 0; k < 8; ++k) {
                    const float a = float(k) * PiF / 4;
                    col =
                        Mix(col, {1, 0.95f, 0.7f},
                            Cover(Ellipse(px, py, 32 + 17 * std::cos(a), 30 + 17 * std::sin(a), 1.6f, 1.6f)));
                }
                p = Over(p, col, Cover(body));
            }
            // The window: dark water-blue glass with a reflection.
            const float glass = Ellipse(px, py, 32, 30, 12, 12);
            if (glass < 2) {
                TColour col =
                    Mix({0.05f, 0.15f, 0.3f}, {0.3f, 0.65f, 0.9f}, Clamp01(0.7f - (px + py - 62) / 30));
                const float hl = Clamp01(1 - std::hypot((px - 27) / 5, (py - 25) / 3));
                col = Mix(col, {1, 1, 1}, hl * 0.8f);
                p = Over(p, col, Cover(glass));
                p = Over(p, {0.3f, 0.15f, 0.05f},
                         Cover(std::fabs(Ellipse(px, py, 32, 30, 12.5f, 12.5f)) - 1.2f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}
} // namespace

void AddTutorialDPictures(std::vector<TGeneratedPicture>& pictures) {
    for (int32_t f = 1; f <= BugFrames; ++f)
        pictures.push_back(Bug(f));
    // The beetle's lost jewel, and its icon on the help screen ("magic crystal").
    pictures.push_back(Gem("Boosts\\jewel blue.png", 128, {0.02f, 0.06f, 0.35f}, {0.55f, 0.85f, 1.0f}));
    pictures.push_back(Gem("BoostIcons\\BoostIcon42.png", 64, {0.02f, 0.06f, 0.35f}, {0.55f, 0.85f, 1.0f}));
    pictures.push_back(HelmetIcon());
    pictures.push_back(Toadstool());
    pictures.push_back(Kelp());
    pictures.push_back(ShellSand());
    pictures.push_back(LeafSoil());
}
