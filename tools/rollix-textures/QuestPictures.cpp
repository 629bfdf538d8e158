// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuestPictures.h"

#include "PictureKit.h"
#include "physics/VecMath.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace picture_kit;

namespace {
// Coverage of an edge two pixels wide: 1 inside, 0 outside, so that no
// opaque pixel lies next to a clear one.
float Inside(float d, float radius) {
    return Clamp01((radius - d) * 0.5f + 0.5f);
}

// The arrow points down the picture (towards its bottom edge); the game turns
// it toward the target. A warm white with a darker rim and a soft glow.
TGeneratedPicture QuestArrow() {
    const int32_t size = 64;
    TCanvas c("Menu\\SipkaQuest.png", size, size, 4);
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
TGeneratedPicture Flower(int32_t frame) {
    const int32_t size = 128;
    TCanvas c("Decor\\flower " + std::to_string(frame) + ".png", size, size, 4);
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
TGeneratedPicture StarSlot() {
    const int32_t size = 64;
    TCanvas c("Boosts\\star slot.png", size, size, 4);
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

void AddQuestPictures(std::vector<TGeneratedPicture>& pictures) {
    pictures.push_back(QuestArrow());
    pictures.push_back(StarSlot());
    for (int32_t f = 1; f <= FlowerFrames; ++f)
        pictures.push_back(Flower(f));
}
