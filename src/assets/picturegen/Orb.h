// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The glossy orb every boost, morpher and help icon is drawn as: a glass
// ball in the boost's colour lit from the upper left (a bright spot there,
// the lower right in shade, a light rim), with the boost's sign on it in
// light and the sign's shadow down to the right.
#pragma once

#include "assets/picturegen/PictureKit.h"

#include <functional>
#include <string>

namespace picture_kit {

// How the orb sits on the clear picture.
enum class TOrbGlow {
    None,  // the ball alone; the colour runs on under the clear pixels
    Over,  // a soft glow in the light colour round it, the ball laid over it
    Under, // the glow only where the ball does not cover, in the light colour
};

struct TOrbLook {
    TColour Dark{0, 0, 0}, Light{1, 1, 1};
    float Unit = 0.4f; // the ball's radius as a part of the picture's size
    TOrbGlow Glow = TOrbGlow::Over;
    float RimWidth = 2.5f, Rim = 0.3f;       // the light rim: pixels inside the edge, strength
    float ShadowSoft = 1.5f;                 // pixels of the sign's shadow edge
    TColour SignTint{1, 0.97f, 0.9f};        // the sign's light, mixed toward Light by …
    float SignMix = 0.25f, SignSlope = 0.2f; // … SignMix + SignSlope × (u + v)
};

// The sign as a signed distance (negative inside) in the ball's units: the
// ball is one unit in radius round the picture's middle.
using TOrbSign = std::function<float(float u, float v)>;

TGeneratedPicture Orb(const std::string& name, int32_t size, const TOrbLook& look, const TOrbSign& sign);

} // namespace picture_kit
