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

// Small shells and pebbles, for pale shore sand.
TColour Shells(TColour col, float ru, float rv, float u, float v, uint32_t h) {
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
        TColour stone = Mix({0.45f, 0.4f, 0.36f}, {0.78f, 0.74f, 0.68f}, Clamp01(0.6f - 0.5f * (u + v)));
        col = Mix(col, stone, Clamp01((0.8f - r) * 6));
    }
    return col;
}

// Fallen leaves, for dark woodland soil.
TColour Leaves(TColour col, float ru, float rv, float u, float v, uint32_t h) {
    col = Mix(col, Scale(col, 0.6f), Clamp01(1 - std::hypot(u - 0.3f, v - 0.3f)) * 0.4f);
    // A leaf: a pointed oval with a midrib, in autumn colours.
    const float w = 0.45f * (1 - rv * rv);
    if (std::fabs(rv) < 1 && std::fabs(ru) < w) {
        const TColour tints[3] = {{0.62f, 0.32f, 0.08f}, {0.55f, 0.45f, 0.12f}, {0.45f, 0.16f, 0.06f}};
        TColour leaf = Scale(tints[h % 3], 0.85f + 0.3f * Clamp01(0.5f - 0.5f * (u + v)));
        leaf = Mix(leaf, Scale(leaf, 0.6f), Clamp01(1 - std::fabs(ru) * 12));
        col = Mix(col, leaf, Clamp01((w - std::fabs(ru)) * 10) * 0.9f);
    }
    return col;
}

// Honey-gold glue: a warm fill with slow swirls and glossy streaks, tileable
// both ways.
TGeneratedPicture GlueFill(const std::string& name, TColour deep, TColour honey, TColour gloss,
                           uint32_t seed) {
    const int32_t size = 256;
    TCanvas c(name, size, size, 3);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float u = float(x) / size, v = float(y) / size;
            const float n = TileNoise(u * 4, v * 4, 4, 4, seed);
            const float swirl = TileNoise((u + 0.15f * n) * 3, (v + 0.3f * n) * 3, 3, 3, seed + 1);
            TColour col = Mix(deep, honey, 0.35f + 0.65f * swirl);
            const float streak =
                std::pow(Clamp01(1 - std::fabs(std::sin((u * 2 + swirl * 1.5f) * 6.2832f)) * 4), 2.0f);
            col = Mix(col, gloss, streak * 0.35f);
            c.Set(x, y, col);
        }
    return std::move(c.P);
}

// Brushed steel for spike beds: long streaks running across, a cool blue
// grey, lighter toward the top of the tile so the teeth read as polished.
TGeneratedPicture SteelFill(const std::string& name, TColour dark, TColour light, uint32_t seed) {
    const int32_t size = 128;
    TCanvas c(name, size, size, 3);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            const float streak = TileNoise(v * 48, 0.5f, 48, 2, seed);
            const float cloud = TileNoise(u * 4, v * 4, 4, 3, seed + 1);
            const float sheen = 0.5f + 0.5f * std::sin((v * 2 + cloud * 0.6f) * 2 * 3.14159265f);
            TColour col = Mix(dark, light, 0.25f + 0.45f * streak + 0.3f * sheen);
            c.Set(x, y, col);
        }
    return std::move(c.P);
}

// Dry clay for the spiky badlands: ochre and rust in layers bent by noise,
// lit from the upper left, with a fine grain of grit.
TGeneratedPicture ClayFill(const std::string& name, TColour dark, TColour light, uint32_t seed) {
    const int32_t size = 256;
    TCanvas c(name, size, size, 3);
    auto height = [&](int32_t x, int32_t y) {
        const float u = float(x) / float(size) * 4, v = float(y) / float(size) * 4;
        const float n = TileNoise(u, v, 4, 5, seed);
        return 0.7f * n + 0.3f * (0.5f + 0.5f * std::sin((v * 4 + n * 2.0f) * 3.14159265f));
    };
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float h = height(x, y);
            const float dx = height((x + 1) % size, y) - height((x + size - 1) % size, y);
            const float dy = height(x, (y + 1) % size) - height(x, (y + size - 1) % size);
            const float shade = 1.0f + 1.4f * (-dx - dy);
            const float grit =
                TileNoise(float(x) / float(size) * 64, float(y) / float(size) * 64, 64, 1, seed + 1);
            const TColour col = Scale(Mix(dark, light, h), shade * (0.94f + 0.1f * grit));
            c.Set(x, y, col);
        }
    return std::move(c.P);
}

// Billowing cloud: puffs of noise, their tops lit from the upper left and
// their undersides in a cool lilac shade. Tileable.
TGeneratedPicture CloudFill(const std::string& name, TColour shade, TColour lit, TColour warm,
                            uint32_t seed) {
    const int32_t size = 256;
    TCanvas c(name, size, size, 3);
    auto height = [&](int32_t x, int32_t y) {
        x = (x + size) % size;
        y = (y + size) % size;
        const float u = float(x) / float(size) * 3, v = float(y) / float(size) * 3;
        const float n = TileNoise(u, v, 3, 4, seed);
        // Round the noise into puffs: the crests swell, the hollows stay narrow.
        return std::sqrt(Clamp01(n * 1.5f - 0.25f)) * 40;
    };
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float h = height(x, y);
            const float l = Lambert((height(x + 1, y) - height(x - 1, y)) * 0.5f,
                                    (height(x, y + 1) - height(x, y - 1)) * 0.5f);
            TColour col = Mix(shade, lit, Clamp01(l * 1.3f - 0.2f) * 0.75f + h / 40 * 0.3f);
            col = Mix(col, warm, Clamp01((l - 0.85f) * 4) * 0.5f);
            const float speck = TileNoise(float(x) / 4, float(y) / 4, 64, 1, seed + 1);
            c.Set(x, y, Scale(col, 0.97f + 0.05f * speck));
        }
    return std::move(c.P);
}

// The clay's border: a crust of dry straw-coloured grass with single blades,
// a bright top edge, fading into the clay below.
TGeneratedPicture StrawBand(const std::string& name, TColour base, TColour rim, uint32_t seed) {
    const int32_t w = 256, h = 64;
    TCanvas c(name, w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float t = float(y) / float(h - 1);
            const float n = TileNoise(float(x) / float(w) * 16, t * 4, 16, 3, seed);
            float alpha = Clamp01(1.25f - t * 1.2f + (n - 0.5f) * 0.4f);
            TColour col = Mix(rim, base, std::min(1.0f, t * 3 + n * 0.3f));
            const float bladeX = float(x) / 4.0f;
            const int32_t blade = int32_t(bladeX);
            const float top = 0.04f + 0.3f * float(Hash(blade % (w / 4), 0, seed + 1) & 0xFFFF) / 65535.0f;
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

// The glue's border: a bright, wet rim on top with round drips hanging into
// the fill and fading out inward.
TGeneratedPicture GlueBand(const std::string& name, TColour rim, TColour body, uint32_t seed) {
    const int32_t w = 256, h = 64;
    TCanvas c(name, w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float v = float(y) / h;
            // Drips: every 32 pixels one, each of its own length (wraps across the width).
            const int32_t cell = x / 32;
            const float cx = float(cell * 32 + 16),
                        len = 0.35f + 0.45f * float(Hash(cell, 0, seed) % 100) / 100.0f;
            const float dx = std::fabs(float(x) - cx) / 16.0f;
            const float dripEdge = len - 0.1f * dx * dx - 0.25f;
            const float tip = std::hypot(float(x) - cx, (v - len + 0.08f) * h) - 5.0f;
            const float inside = std::min((v - dripEdge) * h, tip);
            float a = std::max(Cover(inside, 2.0f), v < 0.3f ? 1.0f : 0.0f);
            a *= 1 - SmoothStep(0.75f, 1.0f, v);
            TColour col = Mix(rim, body, SmoothStep(0.05f, 0.35f, v));
            col = Mix(col, {1, 1, 1}, Clamp01(1 - v * 14) * 0.6f);
            const float light = Clamp01(1 - std::hypot(float(x) - cx + 4, (v - len + 0.1f) * h) / 4.0f);
            col = Mix(col, {1, 1, 0.9f}, light * 0.7f);
            c.Set(x, y, col, a);
        }
    return std::move(c.P);
}

// The cloud's rim: a row of round puffs along the top edge, bright where the
// light falls on them, fading into the fill below. Four puffs to a tile.
TGeneratedPicture CloudBand(const std::string& name, TColour shade, TColour lit) {
    const int32_t w = 256, h = 64;
    TCanvas c(name, w, h, 4);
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

} // namespace

TGeneratedPicture DrawGround(TRecipeFields& f) {
    const TColour dark = f.Colour("dark"), light = f.Colour("light");
    const auto seed = uint32_t(f.Whole("seed", 0, 1 << 30));
    const std::string kind = f.Text("scatter", "");
    // The cell divides the tile, or the scatter would not repeat.
    const int32_t cell = f.Whole("scatter cell", 4, 128);
    if (256 % cell != 0) f.Fail("scatter cell", "expected a divisor of the tile's 256 pixels");
    const TScatter scatter{cell, f.Number("scatter size"), uint32_t(f.Whole("scatter seed", 0, 1 << 30))};
    if (scatter.Size <= 0) f.Fail("scatter size", "expected a size above 0");
    if (kind == "shells") return GroundFill(f.Name(), dark, light, seed, scatter, Shells);
    if (kind == "leaves") return GroundFill(f.Name(), dark, light, seed, scatter, Leaves);
    f.Fail("scatter", "expected \"shells\" or \"leaves\"");
}

TGeneratedPicture DrawSwirlFill(TRecipeFields& f) {
    return GlueFill(f.Name(), f.Colour("deep"), f.Colour("honey"), f.Colour("gloss"),
                    uint32_t(f.Whole("seed", 0, 1 << 30)));
}

TGeneratedPicture DrawBrushedFill(TRecipeFields& f) {
    return SteelFill(f.Name(), f.Colour("dark"), f.Colour("light"), uint32_t(f.Whole("seed", 0, 1 << 30)));
}

TGeneratedPicture DrawLayeredFill(TRecipeFields& f) {
    return ClayFill(f.Name(), f.Colour("dark"), f.Colour("light"), uint32_t(f.Whole("seed", 0, 1 << 30)));
}

TGeneratedPicture DrawPuffFill(TRecipeFields& f) {
    return CloudFill(f.Name(), f.Colour("shade"), f.Colour("lit"), f.Colour("warm"),
                     uint32_t(f.Whole("seed", 0, 1 << 30)));
}

TGeneratedPicture DrawBladeBand(TRecipeFields& f) {
    return StrawBand(f.Name(), f.Colour("base"), f.Colour("rim"), uint32_t(f.Whole("seed", 0, 1 << 30)));
}

TGeneratedPicture DrawDripBand(TRecipeFields& f) {
    return GlueBand(f.Name(), f.Colour("rim"), f.Colour("body"), uint32_t(f.Whole("seed", 0, 1 << 30)));
}

TGeneratedPicture DrawPuffBand(TRecipeFields& f) {
    return CloudBand(f.Name(), f.Colour("shade"), f.Colour("lit"));
}
