// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing kit the picture generators share: colours, mixing, a seeded
// hash and a canvas that stores blue, green, red (and alpha) bytes.
#pragma once

#include "assets/picturegen/TextureGen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace picture_kit {

struct TColour {
    float R, G, B;
};

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

inline TColour Mix(TColour a, TColour b, float t) {
    t = Clamp01(t);
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

inline TColour Scale(TColour c, float k) {
    return {c.R * k, c.G * k, c.B * k};
}

// A colour with its coverage, for painting layer over layer.
struct TPixel {
    TColour C{0, 0, 0};
    float A = 0;
};

// c at opacity a laid over what is below.
inline TPixel Over(TPixel below, TColour c, float a) {
    a = Clamp01(a);
    const float out = a + below.A * (1 - a);
    if (out <= 0) return {};
    return {Mix(below.C, c, a / out), out};
}

inline float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

inline float SmoothStep(float a, float b, float v) {
    return Smooth(Clamp01((v - a) / (b - a)));
}

// Coverage of a shape whose signed distance (negative inside) is d, with an
// edge `soft` wide: the one edge every picture's shapes are drawn with.
inline float Cover(float d, float soft = 1.0f) {
    return Clamp01(0.5f - d / soft);
}

// Distance from (x, y) to the segment a–b.
inline float Segment(float x, float y, float ax, float ay, float bx, float by) {
    const float px = x - ax, py = y - ay, ex = bx - ax, ey = by - ay;
    const float len2 = ex * ex + ey * ey;
    const float t = len2 > 0 ? Clamp01((px * ex + py * ey) / len2) : 0.0f;
    return std::hypot(px - ex * t, py - ey * t);
}

// A segment with round ends of radius r: negative inside.
inline float Capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
    return Segment(x, y, ax, ay, bx, by) - r;
}

// Where along a → b the point lies (0 … 1 on the segment) and how far from it.
inline void Along(float x, float y, float ax, float ay, float bx, float by, float& t, float& d) {
    const float px = x - ax, py = y - ay, ex = bx - ax, ey = by - ay;
    t = (px * ex + py * ey) / (ex * ex + ey * ey);
    d = std::hypot(px - ex * Clamp01(t), py - ey * Clamp01(t));
}

// Signed distance to an ellipse, close enough for edges of a few pixels.
inline float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1) * std::min(rx, ry);
}

// The largest distance past one side of a convex polygon given clockwise on
// screen (Y down): negative inside.
inline float Convex(float x, float y, const std::vector<std::array<float, 2>>& p) {
    float d = -1e9f;
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % n];
        const float ex = b[0] - a[0], ey = b[1] - a[1];
        d = std::max(d, ((x - a[0]) * ey - (y - a[1]) * ex) / std::hypot(ex, ey));
    }
    return d;
}

// The diffuse light of a height field's slope: dzdx, dzdy in height per
// pixel, light from the upper left and a little towards the viewer.
inline float Lambert(float dzdx, float dzdy) {
    const float nx = -dzdx, ny = -dzdy, nz = 1.0f;
    const float n = std::sqrt(nx * nx + ny * ny + nz * nz);
    const float lx = -0.55f, ly = -0.6f, lz = 0.58f; // normalised enough
    return std::max(0.0f, (nx * lx + ny * ly + nz * lz) / n);
}

inline uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

class TCanvas {
  public:
    TCanvas(std::string name, int32_t w, int32_t h, int32_t bpp) {
        P.Name = std::move(name);
        P.Width = w;
        P.Height = h;
        P.BytesPerPixel = bpp;
        P.Pixels.assign(size_t(w) * size_t(h) * size_t(bpp), 0);
    }
    void Set(int32_t x, int32_t y, TColour c, float alpha = 1) {
        uint8_t* p = &P.Pixels[(size_t(y) * size_t(P.Width) + size_t(x)) * size_t(P.BytesPerPixel)];
        p[0] = Byte(c.B);
        p[1] = Byte(c.G);
        p[2] = Byte(c.R);
        if (P.BytesPerPixel == 4) p[3] = Byte(alpha);
    }
    TGeneratedPicture P;

  private:
    static uint8_t Byte(float v) { return uint8_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }
};

} // namespace picture_kit
