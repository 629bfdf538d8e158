// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/Mechanics.h"

#include "render/RenderContext.h"

TMechanicMan MechanicMan;

// The default mechanic has two points ten units either side of its anchor; the offsets must be set
// before Place runs, since Place derives each point's position from them.
TMechanic::TMechanic() {
    Points.resize(2);
    Points[0].Offset = {-10.0f, 0.0f};
    Points[1].Offset = {10.0f, 0.0f};
    Place({777.0f, -183.0f});
}

// The anchor moves to p and every point follows by its offset. For example, anchor (777, −183)
// with offset (−10, 0) gives (767, −183). All motion of the anchor and points is zeroed.
void TMechanic::Place(TVec2 p) {
    Position = p;
    Motion.fill(0.0f);
    for (TMechanicPoint& point : Points) {
        point.Pos = {p.X + point.Offset.X, p.Y + point.Offset.Y};
        point.Motion.fill(0.0f);
    }
}

void TMechanic::Draw() const {
    TRenderBackend& r = Renderer();
    // Texturing is off only while the points are drawn, and is turned back on after End for
    // whatever draws next.
    r.Disable(Gl::Texture2D);
    r.PointSize(3.0f);
    r.Color4ub(255, 255, 255, 255);
    r.Begin(Gl::Points);
    for (const TMechanicPoint& point : Points)
        r.Vertex2f(point.Pos.X, point.Pos.Y);
    r.End();
    r.Enable(Gl::Texture2D);
}

TMechanic* TMechanicMan::AddMechanic() {
    Items.push_back(std::make_unique<TMechanic>());
    return Items.back().get();
}

void TMechanicMan::DrawAll() const {
    for (const auto& m : Items)
        m->Draw();
}

void CreateMechanics() {
    // The mechanic is added only when there is none, so repeated calls keep exactly one.
    if (MechanicMan.Items.empty()) MechanicMan.AddMechanic();
}

void ResetMechanics() {
    // Clearing destroys every mechanic, so pointers returned by AddMechanic no longer point at
    // anything afterwards.
    MechanicMan.Items.clear();
}
