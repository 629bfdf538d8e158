// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/picturegen/Orb.h"

namespace picture_kit {

// Draws the orb pixel by pixel on a square canvas of four bytes a pixel. Each pixel's centre
// becomes ball units (u, v), one unit being size × Unit pixels. The colour is then built in Mix
// layers: shading toward the upper left, the rim, the sign's shadow 0.05 units down-right, the
// sign, and the highlight spot. look.Glow picks how the result is written.
TGeneratedPicture Orb(const std::string& name, int32_t size, const TOrbLook& look, const TOrbSign& sign) {
    TCanvas c(name, size, size, 4);
    const float centre = float(size) / 2, unit = float(size) * look.Unit;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f - centre) / unit, v = (float(y) + 0.5f - centre) / unit;
            // d is the distance in pixels to the ball's edge, negative inside; e.g. size 64 and
            // Unit 0.4 give unit 25.6, so r = 1.1 gives d ≈ 2.56.
            const float r = std::hypot(u, v), d = (r - 1) * unit;
            // The glow fades to nothing at 1.22 units from the middle.
            const float g = Clamp01(1 - r / 1.22f), glow = g * g * 0.5f;
            TPixel p;
            if (look.Glow == TOrbGlow::Over) {
                p = Over(p, look.Light, glow);
                if (d >= 1.5f) { // beyond the ball's edge only the glow
                    c.Set(x, y, p.C, p.A);
                    continue;
                }
            }
            const float lit = Clamp01(0.75f - 0.45f * (u + v) / 1.4f - 0.25f * r * r);
            TColour col = Mix(look.Dark, look.Light, lit);
            col = Mix(col, {1, 1, 1}, Clamp01(1 + d / look.RimWidth) * look.Rim);
            // The sign's distances are in ball units; times unit they become pixels, so Cover's
            // edges stay pixel-wide.
            const float shadow = sign(u - 0.05f, v - 0.05f) * unit;
            col = Mix(col, Scale(look.Dark, 0.5f), Cover(shadow, look.ShadowSoft) * 0.6f);
            const float s = sign(u, v) * unit;
            col = Mix(col, Mix(look.SignTint, look.Light, look.SignMix + look.SignSlope * (u + v)),
                      Cover(s, 1.2f));
            const float spot = Clamp01(1 - std::hypot(u + 0.42f, v + 0.46f) / 0.3f);
            col = Mix(col, {1, 1, 1}, spot * spot * 0.8f);
            const float a = Cover(d, 1.2f);
            switch (look.Glow) {
            case TOrbGlow::None:
                c.Set(x, y, col, a);
                break;
            case TOrbGlow::Over:
                p = Over(p, col, a);
                c.Set(x, y, p.C, p.A);
                break;
            case TOrbGlow::Under:
                // Where the ball does not cover, the pixel takes Light at the glow's opacity
                // alone.
                c.Set(x, y, a > 0 ? col : look.Light, a + (1 - a) * glow);
                break;
            }
        }
    return std::move(c.P);
}

} // namespace picture_kit
