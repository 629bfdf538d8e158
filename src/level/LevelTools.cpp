// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/LevelTools.h"

#include "app/SiteTrace.h"
#include "render/RenderContext.h"
#include "world/Mesh.h"

#include <algorithm>
#include <cmath>

namespace {
// The rim has 32 steps; the loops run i from 0 to RimSteps inclusive, so the last point repeats
// the first and closes the ring.
constexpr int32_t RimSteps = 32;

// Turns a vector of length radius by i/32 of a full turn and adds it to the centre; i = 8, for
// example, gives a quarter turn.
TVec2 RimPoint(TVec2 centre, float radius, int32_t i) {
    TVec2 d{radius, 0.0f};
    Rotate(d, float(i) * 2.0f * 3.14159265f / float(RimSteps));
    return {centre.X + d.X, centre.Y + d.Y};
}
} // namespace

// The outline shows on layer 0 only, and a hidden brush stops after it; the mesh vertices show as
// white points on any layer. Texturing is switched off for each batch and back on after it.
void TMyBrush::Draw(int32_t layer, bool showOutline, const std::vector<const TMesh*>* currentMeshes) const {
    RecordSite(38001);
    const uint8_t* c = UseColour1 ? Colour1 : Colour2;
    TRenderBackend& r = Renderer();
    if (showOutline && layer == 0) {
        r.Disable(Gl::Texture2D);
        r.Begin(Gl::LineLoop);
        r.Color4ub(c[0], c[1], c[2], 255);
        for (int32_t i = 0; i <= RimSteps; ++i) {
            const TVec2 p = RimPoint(Pos, Radius, i);
            r.Vertex2f(p.X, p.Y);
        }
        r.End();
        r.Enable(Gl::Texture2D);
    }
    if (Hidden) return;
    if (ShowVertices && currentMeshes) {
        r.Disable(Gl::Texture2D);
        r.PointSize(2.0f);
        r.Begin(Gl::Points);
        r.Color4ub(255, 255, 255, 255);
        for (const TMesh* m : *currentMeshes)
            if (m)
                for (const TVec2& p : m->Positions())
                    r.Vertex2f(p.X, p.Y);
        r.End();
        r.Enable(Gl::Texture2D);
    }
    if (layer != 0) return;
    r.Disable(Gl::Texture2D);
    r.Begin(Gl::TriangleFan);
    // The fan fades from this alpha at the centre to 0 at the rim: a Strength of 50 gives 127, and
    // anything above 100 gives 255.
    const float centre = std::clamp(Strength / 100.0f, 0.0f, 1.0f);
    r.Color4ub(c[0], c[1], c[2], uint8_t(centre * 255.0f));
    r.Vertex2f(Pos.X, Pos.Y);
    r.Color4ub(c[0], c[1], c[2], 0);
    for (int32_t i = 0; i <= RimSteps; ++i) {
        const TVec2 p = RimPoint(Pos, Radius, i);
        r.Vertex2f(p.X, p.Y);
    }
    r.End();
    r.Enable(Gl::Texture2D);
}

// Each spline's point list is emptied before the file is destroyed.
TAseFile::~TAseFile() {
    for (TAse_Spline& s : Splines)
        s.Points.clear();
}
