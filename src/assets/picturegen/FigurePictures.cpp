// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/picturegen/Primitives.h"

#include "assets/picturegen/MenuPictures.h"

#include "vecmath/VecMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace picture_kit;

namespace {
// The rainbow: seven soft bands on a half circle, fading into the sky at
// both feet and brightest at the top.
TGeneratedPicture Rainbow(const std::string& name) {
    const int32_t w = 512, h = 256;
    TCanvas c(name, w, h, 4);
    const TColour bands[7] = {{0.95f, 0.2f, 0.2f}, {1.0f, 0.55f, 0.1f},  {1.0f, 0.9f, 0.2f},
                              {0.3f, 0.8f, 0.3f},  {0.25f, 0.6f, 0.95f}, {0.3f, 0.3f, 0.8f},
                              {0.6f, 0.3f, 0.8f}};
    const float cx = w / 2.0f, cy = float(h) - 20.0f, outer = 226.0f, width = 80.0f;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            const float r = std::hypot(dx, dy);
            const float t = (outer - r) / width; // 0 at the outer rim, 1 at the inner
            TPixel p;
            // Both feet melt into the air above the picture's foot.
            const float foot = Clamp01((float(h) - 3.0f - (float(y) + 0.5f)) / 24.0f);
            if (t > -0.05f && t < 1.05f) {
                const float band = std::clamp(t * 7.0f - 0.5f, 0.0f, 6.0f);
                const int32_t i = int32_t(band);
                const TColour col = Mix(bands[i], bands[std::min(i + 1, 6)], band - float(i));
                const float edge = SmoothStep(-0.05f, 0.06f, t) * (1 - SmoothStep(0.94f, 1.05f, t));
                // Upright at the top, fading toward the feet.
                const float up = SmoothStep(0.0f, 0.55f, -dy / r);
                p = Over(p, col, 0.75f * edge * up * foot);
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// The jewel beetle who lost its jewel: a shiny teal shell, a dark head with
// big eyes, curled feelers and six little legs. Frames: 1 eyes open, 2 half
// shut, 3 shut, 4 talking.
TGeneratedPicture Bug(const std::string& name, int32_t frame) {
    const int32_t size = 128;
    TCanvas c(name, size, size, 4);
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
                    p = Over(p, headDark, Cover(d - 2.2f, 1.5f));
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
                p = Over(p, headDark, Cover(d - 1.6f, 1.5f));
                const float tip = Ellipse(px, py, lx, ly, 4.5f, 4.5f);
                p = Over(p, Mix(headLight, {1, 0.9f, 0.5f}, 0.5f), Cover(tip, 1.5f));
            }
            // The shell: two wing cases meeting in the middle, lit from the upper left.
            const float shell = Ellipse(px, py, 64, 84, 38, 32);
            if (shell < 2) {
                const float u = (px - 64) / 38, v = (py - 84) / 32;
                const float lit = Clamp01(0.75f - 0.45f * (u + v) - 0.2f * (u * u + v * v));
                TColour col = Mix(shellDark, shellLight, lit);
                // The seam between the wing cases and a few round spots.
                col = Mix(col, shellDark, Cover(std::fabs(px - 64) - 1.2f, 1.5f) * 0.8f);
                const float spots[4][2] = {{48, 78}, {80, 78}, {54, 98}, {74, 98}};
                for (const auto& s : spots)
                    col = Mix(col, Scale(shellDark, 0.7f),
                              Cover(Ellipse(px, py, s[0], s[1], 5.5f, 5), 1.5f) * 0.8f);
                // A glossy highlight on the upper left.
                const float hl = Clamp01(1 - std::hypot((px - 48) / 14, (py - 70) / 7));
                col = Mix(col, {1, 1, 1}, hl * hl * 0.7f);
                p = Over(p, col, Cover(shell, 1.5f));
            }
            // The head.
            const float head = Ellipse(px, py, 64, 46, 25, 22);
            if (head < 2) {
                const float u = (px - 64) / 25, v = (py - 46) / 22;
                const float lit = Clamp01(0.7f - 0.4f * (u + v) - 0.2f * (u * u + v * v));
                TColour col = Mix(headDark, headLight, lit);
                const float hl = Clamp01(1 - std::hypot((px - 54) / 8, (py - 32) / 4));
                col = Mix(col, {1, 1, 1}, hl * 0.5f);
                p = Over(p, col, Cover(head, 1.5f));
            }
            // Eyes: white ovals with dark pupils looking at the player, lids
            // closing from the top.
            for (float ex : {55.0f, 73.0f}) {
                const float ry = 9 * eyeOpen;
                const float eye = Ellipse(px, py, ex, 44 + 9 * (1 - eyeOpen), 7.5f, std::max(ry, 0.8f));
                p = Over(p, {0.98f, 0.98f, 0.95f}, Cover(eye, 1.5f));
                if (eyeOpen > 0.3f) {
                    p = Over(p, {0.08f, 0.05f, 0.1f},
                             Cover(Ellipse(px, py, ex + 1.5f, 46, 3.8f, 4.5f * eyeOpen), 1.5f));
                    p = Over(p, {1, 1, 1}, Cover(Ellipse(px, py, ex, 44, 1.4f, 1.4f), 1.5f));
                }
            }
            // Mouth: a smile, or an open oval while talking.
            if (frame == 4) {
                p = Over(p, {0.55f, 0.12f, 0.2f}, Cover(Ellipse(px, py, 64, 58, 6, 4.5f), 1.5f));
            } else {
                const float smile = std::fabs(std::hypot(px - 64, py - 50) - 9);
                if (py > 55) p = Over(p, {0.9f, 0.6f, 0.7f}, Cover(smile - 1.0f, 1.5f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A flying fish leaping to the right: a slim body with a steel-blue back and
// a silver belly, a forked tail and one great wing-like fin spread above it.
TGeneratedPicture FlyingFish(const std::string& name) {
    const int32_t w = 256, h = 128;
    TCanvas c(name, w, h, 4);
    const float cx = 132, cy = 74, len = 88, thick = 17;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            // The great fin: a fan of rays from the shoulder, up and back.
            {
                const float ax = cx + 18, ay = cy - 6;
                const float angle = std::atan2(py - ay, px - ax), r = std::hypot(px - ax, py - ay);
                const float lo = -170 * PiF / 180, hi = -100 * PiF / 180;
                if (angle > lo && angle < hi) {
                    const float f = (angle - lo) / (hi - lo);
                    const float reach = 96 * (0.55f + 0.45f * std::sin(f * PiF)) *
                                        (1 - 0.08f * std::fabs(std::sin(f * PiF * 9)));
                    const float dist = r - reach;
                    if (dist < 1.2f) {
                        const float ray = std::pow(std::fabs(std::cos(f * PiF * 9)), 6.0f);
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

// A pair of white wings spread wide, the gate's landmark: long primaries fan
// out from each shoulder, with a row of short coverts over their roots. Each
// feather has its own shading and a fine grey-lilac outline so that the fan
// reads as feathers; the upper left edges catch a warm light.
TGeneratedPicture Wings(const std::string& name) {
    const int32_t w = 512, h = 256;
    TCanvas c(name, w, h, 4);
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
        const float angle = (100 + 58 * f) * PiF / 180; // from straight down to down-and-out
        const float length = 66 + 112 * f - 40 * f * f;
        feathers.push_back({root[0], root[1], root[0] + std::cos(angle) * length,
                            root[1] + std::sin(angle) * length, 12 - 2 * f});
    }
    for (int32_t i = 7; i >= 0; --i) {
        const float f = float(i) / 7;
        const auto root = arm(0.04f + 0.8f * f);
        const float angle = (95 + 60 * f) * PiF / 180;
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

// The help screen's icon of the diving suit: a brass helmet with a round
// glass window.
TGeneratedPicture HelmetIcon(const std::string& name) {
    const int32_t size = 64;
    TCanvas c(name, size, size, 4);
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
                    col = Mix(col, {1, 0.95f, 0.7f},
                              Cover(Ellipse(px, py, 32 + 17 * std::cos(a), 30 + 17 * std::sin(a), 1.6f, 1.6f),
                                    1.5f));
                }
                p = Over(p, col, Cover(body, 1.5f));
            }
            // The window: dark water-blue glass with a reflection.
            const float glass = Ellipse(px, py, 32, 30, 12, 12);
            if (glass < 2) {
                TColour col =
                    Mix({0.05f, 0.15f, 0.3f}, {0.3f, 0.65f, 0.9f}, Clamp01(0.7f - (px + py - 62) / 30));
                const float hl = Clamp01(1 - std::hypot((px - 27) / 5, (py - 25) / 3));
                col = Mix(col, {1, 1, 1}, hl * 0.8f);
                p = Over(p, col, Cover(glass, 1.5f));
                p = Over(p, {0.3f, 0.15f, 0.05f},
                         Cover(std::fabs(Ellipse(px, py, 32, 30, 12.5f, 12.5f)) - 1.2f, 1.5f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// A warning sign before the spikes: a yellow triangle with a dark rim and a
// row of black spikes on it, on a wooden post, lit from the upper left.
TGeneratedPicture SpikeSign(const std::string& name) {
    const int32_t w = 128, h = 192;
    TCanvas c(name, w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w) * 2 - 1, v = (float(y) + 0.5f) / float(w) * 2 - 1;
            const float px = 2.0f / float(w);
            TPixel p;
            // The post.
            const float post = std::max(std::fabs(u) - 0.07f, std::max(-0.2f - v, v - 1.9f)) / px;
            const float grain = TileNoise(u * 4 + 4, v * 30 + 30, 64, 2, 861);
            p = Over(p, Scale(Mix({0.36f, 0.22f, 0.1f}, {0.66f, 0.46f, 0.26f}, grain), u < 0 ? 1.1f : 0.8f),
                     Cover(post, 1.2f));
            // The sign: a dark rim round a yellow face.
            const std::vector<std::array<float, 2>> tri = {{0, -0.92f}, {0.9f, 0.62f}, {-0.9f, 0.62f}};
            const float outer = Convex(u, v, tri) / px;
            if (outer < 1.5f) {
                const float lit = Clamp01(0.8f - 0.25f * (u + v));
                TColour col = Mix({0.2f, 0.12f, 0.04f}, {0.35f, 0.22f, 0.08f}, lit);
                const float inner = outer + 0.1f / px;
                col = Mix(col, Mix({0.9f, 0.62f, 0.05f}, {1.0f, 0.9f, 0.35f}, lit), Cover(inner, 1.2f));
                // Three black spikes standing on a bar.
                float pictogram = std::max(std::fabs(v - 0.36f) - 0.05f, std::fabs(u) - 0.5f);
                for (int32_t k = -1; k <= 1; ++k) {
                    const float cx = 0.3f * float(k);
                    pictogram = std::min(
                        pictogram, Convex(u, v, {{cx, -0.18f}, {cx + 0.12f, 0.33f}, {cx - 0.12f, 0.33f}}));
                }
                col = Mix(col, {0.08f, 0.06f, 0.05f}, Cover(pictogram / px, 1.2f));
                p = Over(p, col, Cover(outer, 1.2f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}

// Coverage of an edge two pixels wide: 1 inside, 0 outside, so that no
// opaque pixel lies next to a clear one.
float Inside(float d, float radius) {
    return Clamp01((radius - d) * 0.5f + 0.5f);
}

// The arrow points down the picture (towards its bottom edge); the game turns
// it toward the target. A warm white with a darker rim and a soft glow.
TGeneratedPicture QuestArrow(const std::string& name) {
    const int32_t size = 64;
    TCanvas c(name, size, size, 4);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float px = float(x) + 0.5f - 32.0f, py = float(y) + 0.5f;
            // The head: a triangle from y 30 to the tip at 60; the shaft above it.
            const float headHalf = std::max(0.0f, (60.0f - py) * 0.75f);
            const bool inHead = py >= 30.0f && py <= 60.0f && std::fabs(px) <= headHalf;
            const bool inShaft = py >= 6.0f && py < 32.0f && std::fabs(px) <= 8.0f;
            float dHead = 1e9f, dShaft = 1e9f;
            if (py >= 30.0f && py <= 60.0f) dHead = (std::fabs(px) - headHalf) * 0.8f;
            if (py < 30.0f) dHead = std::max(30.0f - py, std::fabs(px) - 22.5f);
            if (py > 60.0f) dHead = std::hypot(px, py - 60.0f);
            dShaft = std::max({std::fabs(px) - 8.0f, 6.0f - py, py - 32.0f});
            const float d = std::min(dHead, dShaft); // < 0 inside
            float a = Clamp01(0.5f - d);
            const float glow = Clamp01(1.0f - d / 5.0f) * 0.35f;
            // Light from the upper left: a brighter left half, a darker rim.
            const float rim = SmoothStep(-3.0f, 0.0f, d);
            TColour col = Mix({1.0f, 0.97f, 0.85f}, {0.85f, 0.55f, 0.15f}, rim);
            if (px < 0 && (inHead || inShaft)) col = Mix(col, {1, 1, 1}, 0.25f);
            c.Set(x, y, col, std::max(a, glow));
        }
    return std::move(c.P);
}

// A flower head with a face: pink petals round a yellow disc, two eyes and a
// mouth; the frames shut the eyes and open the mouth.
TGeneratedPicture Flower(const std::string& name, int32_t frame) {
    const int32_t size = 128;
    TCanvas c(name, size, size, 4);
    const float cx = 64.0f, cy = 52.0f;
    const float eyeOpen = frame == 1 || frame == 4 ? 1.0f : frame == 2 ? 0.45f : 0.08f;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            TPixel p;
            // The stem and a leaf.
            const float stem = std::fabs(px - (cx + 4.0f * std::sin((py - cy) * 0.05f)));
            // The stem ends above the picture's foot.
            if (py > cy)
                p = Over(p, Mix({0.2f, 0.5f, 0.15f}, {0.1f, 0.3f, 0.08f}, px > cx ? 0.6f : 0.0f),
                         Inside(stem, 4.0f) * Clamp01((120.0f - py) / 8.0f));
            const float leaf = std::hypot((px - cx - 16.0f) / 18.0f, (py - 100.0f) / 7.0f);
            p = Over(p, Mix({0.35f, 0.7f, 0.2f}, {0.15f, 0.4f, 0.1f}, (py - 94.0f) / 12.0f),
                     Inside(leaf * 10.0f, 10.0f));
            // Petals.
            const float dx = px - cx, dy = py - cy;
            const float a = std::atan2(dy, dx), d = std::hypot(dx, dy);
            const float petal = 30.0f + 12.0f * std::fabs(std::cos(3.0f * a));
            const float shade = Clamp01((dx + dy) / 70.0f + 0.3f);
            p = Over(p, Mix({1.0f, 0.62f, 0.8f}, {0.72f, 0.3f, 0.55f}, shade), Inside(d, petal));
            // The face disc with a highlight to the upper left.
            const float hl = Clamp01(1.0f - std::hypot(dx + 7.0f, dy + 7.0f) / 22.0f);
            p = Over(p, Mix(Mix({0.98f, 0.8f, 0.2f}, {0.85f, 0.6f, 0.1f}, shade), {1, 1, 0.8f}, hl * 0.6f),
                     Inside(d, 22.0f));
            // Eyes: dark ovals squashed as they shut.
            for (float ex : {-8.0f, 8.0f}) {
                const float e = std::hypot((dx - ex) / 3.2f, (dy + 5.0f) / (4.5f * eyeOpen));
                p = Over(p, {0.12f, 0.08f, 0.1f}, Inside(e * 3.2f, 3.2f));
                if (eyeOpen > 0.5f)
                    p = Over(p, {1, 1, 1}, Inside(std::hypot(dx - ex + 1.0f, dy + 6.5f), 1.1f));
            }
            // Mouth: a smile, or an open oval while talking.
            if (frame == 4) {
                const float m = std::hypot(dx / 5.5f, (dy - 8.0f) / 4.0f);
                p = Over(p, {0.55f, 0.1f, 0.15f}, Inside(m * 4.0f, 4.0f));
            } else {
                const float smile = std::fabs(std::hypot(dx, dy - 2.0f) - 9.0f);
                if (dy > 5.0f) p = Over(p, {0.45f, 0.15f, 0.1f}, Inside(smile, 1.1f));
            }
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}
// The socket a star is put into: a stone ring round a dim star-shaped hollow.
TGeneratedPicture StarSlot(const std::string& name) {
    const int32_t size = 64;
    TCanvas c(name, size, size, 4);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float dx = float(x) + 0.5f - 32.0f, dy = float(y) + 0.5f - 32.0f;
            const float d = std::hypot(dx, dy), a = std::atan2(dy, dx);
            // A dim floor under the ring holds ring and star together.
            TPixel p{{0.12f, 0.12f, 0.22f}, 0.3f * Inside(d, 26.0f)};
            const float ring = std::fabs(d - 27.0f);
            const float lit = Clamp01(0.5f - (dx + dy) / 60.0f);
            p = Over(p, Mix({0.25f, 0.27f, 0.38f}, {0.62f, 0.64f, 0.78f}, lit), Inside(ring, 3.5f));
            const float star = (0.55f + 0.45f * std::cos(5 * (a + PiF / 2))) * 22.0f;
            p = Over(p, Mix({0.15f, 0.13f, 0.3f}, {0.45f, 0.4f, 0.2f}, lit * 0.6f), Inside(d, star) * 0.7f);
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}
} // namespace

TGeneratedPicture DrawBeetle(TRecipeFields& f) {
    return Bug(f.Name(), f.Whole("frame", 1, 4));
}

TGeneratedPicture DrawFlyingFish(TRecipeFields& f) {
    return FlyingFish(f.Name());
}

TGeneratedPicture DrawWings(TRecipeFields& f) {
    return Wings(f.Name());
}

TGeneratedPicture DrawDivingHelmet(TRecipeFields& f) {
    return HelmetIcon(f.Name());
}

TGeneratedPicture DrawWarningSign(TRecipeFields& f) {
    return SpikeSign(f.Name());
}

TGeneratedPicture DrawRainbow(TRecipeFields& f) {
    return Rainbow(f.Name());
}

TGeneratedPicture DrawQuestArrow(TRecipeFields& f) {
    return QuestArrow(f.Name());
}

TGeneratedPicture DrawStarSlot(TRecipeFields& f) {
    return StarSlot(f.Name());
}

TGeneratedPicture DrawTalkingFlower(TRecipeFields& f) {
    return Flower(f.Name(), f.Whole("frame", 1, 4));
}

TGeneratedPicture DrawWordSign(TRecipeFields& f) {
    const std::string word = f.Text("word", "");
    if (word.empty()) f.Fail("word", "expected the word the sign carries");
    const TColour paint = f.Colour("paint");
    const std::string font = f.Text("font", DefaultSignFont);
    try {
        return WordSign(f.Name(), word, paint.R, paint.G, paint.B, font);
    } catch (const std::runtime_error& e) {
        f.Fail("font", e.what());
    }
}

TGeneratedPicture DrawPageVeil(TRecipeFields& f) {
    return PageVeil(f.Name());
}
