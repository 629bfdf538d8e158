// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TutorialAPictures.h"

#include "PictureKit.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace picture_kit;

namespace {
// Coverage of a shape at a signed distance (negative inside), a pixel wide.
float Cover(float d) {
    return Clamp01(0.5f - d);
}

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float t = Clamp01(((x - ax) * vx + (y - ay) * vy) / std::max(vx * vx + vy * vy, 1e-6f));
    return std::hypot(x - ax - vx * t, y - ay - vy * t);
}

// The rainbow: seven soft bands on a half circle, fading into the sky at
// both feet and brightest at the top.
TGeneratedPicture Rainbow() {
    const int32_t w = 512, h = 256;
    TCanvas c("Decor\\rainbow.png", w, h, 4);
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

// A glossy orb lit from the upper left, with a sign drawn by a distance
// function in the orb's own units (radius 1); the sign is cream on the orb.
template <class TSign>
TGeneratedPicture Orb(const std::string& name, int32_t size, TColour dark, TColour light, TSign sign) {
    TCanvas c(name, size, size, 4);
    const float centre = size / 2.0f, unit = size * 0.44f;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f - centre) / unit, v = (float(y) + 0.5f - centre) / unit;
            const float r = std::hypot(u, v), d = (r - 1) * unit;
            const float lit = Clamp01(0.75f - 0.45f * (u + v) / 1.4f - 0.25f * r * r);
            TColour col = Mix(dark, light, lit);
            col = Mix(col, {1, 1, 1}, Clamp01(1 + d / 2.0f) * 0.25f);
            const float shadow = sign(u - 0.05f, v - 0.05f) * unit;
            col = Mix(col, Scale(dark, 0.5f), Cover(shadow / 1.5f) * 0.6f);
            col = Mix(col, Mix({1, 0.97f, 0.9f}, light, 0.3f), Cover(sign(u, v) * unit / 1.2f));
            const float spot = Clamp01(1 - std::hypot(u + 0.42f, v + 0.46f) / 0.3f);
            col = Mix(col, {1, 1, 1}, spot * spot * 0.8f);
            c.Set(x, y, col, Cover(d / 1.2f));
        }
    return std::move(c.P);
}

// The hiccup's sign: three rising bubbles, growing toward the top right.
float HiccupSign(float u, float v) {
    const float a = std::fabs(std::hypot(u + 0.3f, v - 0.3f) - 0.13f) - 0.05f;
    const float b = std::fabs(std::hypot(u - 0.02f, v + 0.02f) - 0.18f) - 0.06f;
    const float c = std::fabs(std::hypot(u - 0.3f, v + 0.38f) - 0.22f) - 0.07f;
    return std::min({a, b, c});
}

// A balloon on a string.
float AirSign(float u, float v) {
    const float balloon = std::hypot(u / 0.34f, (v + 0.16f) / 0.42f) * 0.36f - 0.36f;
    const float knot = std::hypot(u, v - 0.3f) - 0.06f;
    const float string = SegmentDistance(u, v, 0, 0.3f, 0.08f, 0.62f) - 0.035f;
    return std::min({balloon, knot, string});
}

// A drop of water.
float WaterSign(float u, float v) {
    const float body = std::hypot(u, v - 0.15f) - 0.3f;
    const float tip = std::max(std::fabs(u) * 1.5f + (v + 0.5f) * 0.55f - 0.42f, -(v + 0.55f));
    return std::min(body, std::max(tip, v - 0.2f));
}

// The gate's sign: an arch.
float GateSign(float u, float v) {
    const float ring = std::fabs(std::hypot(u, v + 0.05f) - 0.38f) - 0.08f;
    return std::max(ring, v - 0.42f);
}

// Coverage with an edge two pixels wide, so no opaque pixel lies next to a
// clear one.
float Soft(float d) {
    return Clamp01(0.5f - 0.5f * d);
}

// Cattails for the lake shore: leaning blades with brown heads, growing out
// of one tuft above the picture's foot.
TGeneratedPicture Reeds() {
    const int32_t w = 128, h = 256;
    TCanvas c("Decor\\reeds.png", w, h, 4);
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
            const float foot = float(h) - 16.0f;
            for (const TStem& s : stems) {
                const float t = Clamp01((foot - py) / (foot - s.Top));
                const float sx = s.Foot + s.Lean * t * t;
                const float half = s.Head ? 1.8f : 3.2f * (1 - t) + 0.4f;
                // A head hides the top of its stem.
                if (py >= s.Top + (s.Head ? 20.0f : 0.0f) && py <= foot) {
                    const float d = std::fabs(px - sx) - half;
                    const float shade = px < sx ? 0.0f : 0.5f;
                    p = Over(p, Mix({0.35f, 0.62f, 0.22f}, {0.16f, 0.36f, 0.12f}, shade + 0.3f * (1 - t)),
                             Soft(d));
                }
                if (s.Head) {
                    const float hx = s.Foot + s.Lean * 0.8f, hy = s.Top + 34;
                    const float d = std::hypot((px - hx) / 6.0f, (py - hy) / 22.0f) * 6.0f - 6.0f;
                    const TColour head =
                        Mix({0.55f, 0.34f, 0.16f}, {0.3f, 0.17f, 0.07f}, Clamp01((px - hx + 4) / 10));
                    p = Over(p, head, Soft(d));
                }
            }
            const float tuft = std::hypot((px - 64.0f) / 52.0f, (py - foot) / 9.0f) * 9.0f - 9.0f;
            p = Over(p, Mix({0.3f, 0.55f, 0.2f}, {0.14f, 0.32f, 0.1f}, Clamp01((py - foot + 9.0f) / 18.0f)),
                     Soft(tuft));
            c.Set(x, y, p.C, p.A);
        }
    return std::move(c.P);
}
} // namespace

void AddTutorialAPictures(std::vector<TGeneratedPicture>& pictures) {
    pictures.push_back(Rainbow());
    pictures.push_back(Reeds());
    pictures.push_back(Orb("Boosts\\hiccup.png", 64, {0.05f, 0.3f, 0.45f}, {0.5f, 0.95f, 1.0f}, HiccupSign));
    pictures.push_back(Orb("Boosts\\air morpher.png", 64, {0.35f, 0.3f, 0.5f}, {0.95f, 0.9f, 1.0f}, AirSign));
    pictures.push_back(
        Orb("Boosts\\water morpher.png", 64, {0.02f, 0.15f, 0.45f}, {0.35f, 0.65f, 1.0f}, WaterSign));
    // The help screen's pictures of the hiccup and of the gate.
    pictures.push_back(
        Orb("BoostIcons\\BoostIcon28.png", 64, {0.05f, 0.3f, 0.45f}, {0.5f, 0.95f, 1.0f}, HiccupSign));
    pictures.push_back(
        Orb("BoostIcons\\BoostIcon31.png", 64, {0.4f, 0.2f, 0.5f}, {1.0f, 0.8f, 0.5f}, GateSign));
}
