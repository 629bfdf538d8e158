// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The level tools' two small helpers every level owns: the circular paint
// brush, which keeps its settings and draws its cursor in the tools overlay,
// and the holder of imported spline outlines. Neither takes part in play.
#pragma once

#include "vecmath/VecMath.h"

#include <cstdint>
#include <vector>

class TMesh;

class TMyBrush {
  public:
    // Only the outline ring is drawn while hidden.
    bool Hidden = false;
    // Centre in world units (the tools put it under the mouse).
    TVec2 Pos;
    float Radius = 70.0f;
    // Opacity of the disc's centre, percent.
    float Strength = 10.0f;
    uint8_t Colour1[4] = {0, 0, 0, 255};
    uint8_t Colour2[4] = {255, 255, 255, 255};
    bool UseColour1 = true;
    // The cursor also shows the vertices of the current object's meshes.
    bool ShowVertices = false;

    // The cursor in one drawn layer: the ring (outline asked for, playing
    // layer), the current object's vertices when they lie in this layer
    // (currentMeshes, null when none), and the fading disc in the playing layer.
    void Draw(int32_t layer, bool showOutline, const std::vector<const TMesh*>* currentMeshes) const;
};

// One imported outline.
struct TAse_Spline {
    std::vector<TVec2> Points;
};

class TAseFile {
  public:
    std::vector<TAse_Spline> Splines;
    ~TAseFile();
};
