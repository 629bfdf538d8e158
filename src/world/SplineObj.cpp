// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "world/SplineObj.h"

#include "app/PointArrays.h"
#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/TexLib.h"
#include "world/Layers.h"
#include "world/MaterialMan.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {
// The border variant for a quality value: 1, 2, 4 or the full texture.
int32_t VariantFor(int32_t q) {
    // Only 1, 2 to 3 and 4 to 5 map to smaller variants; every other value, including 0, negatives
    // and anything from 6 up, falls through to 8. For example, q = 3 gives 2 and q = 0 gives 8.
    if (q == 1) return 1;
    if (q == 2 || q == 3) return 2;
    if (q == 4 || q == 5) return 4;
    return 8;
}

// Nearest integer, ties to even; values that cannot be one count as 0.
int32_t RoundEven(double x) {
    // The magnitude check keeps the int32 conversion in range. nearbyint follows the current
    // floating-point rounding mode, which by default turns 2.5 into 2 and 3.5 into 4.
    if (!std::isfinite(x) || std::fabs(x) > 1e9) return 0;
    return int32_t(std::nearbyint(x));
}

// Copies the shape of each of the four splines and their two extra fields, then runs LinkRing over
// the destination entries, as the other places here that rewrite a four-spline ring do.
void CopyShapes(const TOutline& from, TOutline& to) {
    for (size_t i = 0; i < 4; ++i) {
        to[i].CopyShape(from[i]);
        to[i].Extra1 = from[i].Extra1;
        to[i].Extra2 = from[i].Extra2;
    }
    LinkRing(to.data(), 4);
}

// Gives the axis-aligned box of the triangle's three positions, in Left, Top, Right, Bottom order.
// The caller must have checked that every vertex index is inside pos.
TBox2 TriangleBox(const std::vector<TVec2>& pos, const TTriangle& t) {
    TVec2 a = pos[size_t(t.V[0])], b = pos[size_t(t.V[1])], c = pos[size_t(t.V[2])];
    return {std::min({a.X, b.X, c.X}), std::min({a.Y, b.Y, c.Y}), std::max({a.X, b.X, c.X}),
            std::max({a.Y, b.Y, c.Y})};
}

// The boxes of the existing triangle groups after the positions moved.
void UpdateGroupBoxes(TMesh& mesh) {
    // Each group covers the triangles First to First + Count - 1 of GroupedTriangles. Triangles
    // naming a vertex past the position list are skipped. A group with Count 0 keeps its old box.
    const std::vector<TVec2>& pos = mesh.Geometry().Positions();
    for (auto& g : mesh.Groups) {
        for (int32_t i = 0; i < g.Count; ++i) {
            const TTriangle& t = mesh.GroupedTriangles[size_t(g.First + i)];
            if (std::any_of(std::begin(t.V), std::end(t.V),
                            [&](int32_t v) { return size_t(v) >= pos.size(); }))
                continue;
            TBox2 b = TriangleBox(pos, t);
            // The group's first triangle replaces the stale box, and each later triangle only
            // widens it.
            g.Box = i == 0 ? b
                           : TBox2{std::min(g.Box.Left, b.Left), std::min(g.Box.Top, b.Top),
                                   std::max(g.Box.Right, b.Right), std::max(g.Box.Bottom, b.Bottom)};
        }
    }
    mesh.UpdateGroupBounds();
}

// A non-empty name takes precedence over the index. The index is consulted only when the name is
// empty, and a negative index means no texture.
TMyTexture* TextureFromRecord(int32_t index, const std::string& name) {
    if (!name.empty()) return TexLib.FindTexture(name);
    if (index < 0) return nullptr;
    return TexLib.TextureByIndex(index);
}
} // namespace

// Both mesh groups share the world's material manager, or get none without a world. The default
// outline is copied into BaseSplines at once, so RestoreBaseShape always has a shape to return to.
TSplineObj::TSplineObj(TObjectWorld* world)
    : World(world), Body(this, world ? world->Materials : nullptr),
      Border(this, world ? world->Materials : nullptr) {
    MakeDefaultOutline(Splines);
    CopyShapes(Splines, BaseSplines);
}

TSplineObj::~TSplineObj() {
    // Detach hands Collide back and rebuilds before the remaining links are released.
    if (Animation) Animation->Detach();
    ClearFrameAnim();
    ClearWind();
    for (TObjectEmitter* e : Emitters)
        e->Detached();
    Emitters.clear();
    if (World && World->ForgetObjectInQuests) World->ForgetObjectInQuests(this);
}

void TSplineObj::ClearLinks() {
    // The animation may outlive the object (a level frees its objects first):
    // it must not look back at it.
    if (Animation && Animation->Target == this) Animation->Target = nullptr;
    // These pointers are only dropped: the frame source, wind and emitters get no call. After
    // ClearLinks, the destructor therefore finds nothing left to release.
    Wind = nullptr;
    FrameAnim = nullptr;
    Boost = nullptr;
    BoostPassable = false;
    Animation = nullptr;
    Emitters.clear();
}

void TSplineObj::SetFrameAnim(TMeshFrameSource* anim) {
    // Only the first body mesh shows frames. The old source is told it is forgotten only after the
    // new one is in place, and the new one is told afterwards.
    if (anim == FrameAnim) return;
    TMeshFrameSource* old = FrameAnim;
    FrameAnim = anim;
    if (!Body.Meshes.empty()) Body.Meshes.front()->SetFrameAnim(anim);
    if (old) old->Forgotten(this);
    if (anim) anim->ShownBy(this);
}

void TSplineObj::ClearFrameAnim() {
    // The member is cleared before the old source hears of it, so the object no longer names that
    // source during the call.
    if (!FrameAnim) return;
    TMeshFrameSource* old = FrameAnim;
    FrameAnim = nullptr;
    if (!Body.Meshes.empty()) Body.Meshes.front()->FrameAnim = nullptr;
    old->Forgotten(this);
}

float TSplineObj::LayerParallax() const {
    // Without a world or layer table, the object counts as being on the main plane, parallax 1.
    if (!World || !World->Layers) return 1.0f;
    return World->Layers->LayerOf(Layer).Parallax;
}

bool TSplineObj::Contributes() const {
    // The comparison is exact: only colliding objects on a layer with parallax exactly 1 give
    // collision edges in BuildCollisionEdges.
    return Collide && LayerParallax() == 1.0f;
}

TMesh* TSplineObj::AddBodyMesh() {
    RecordSite(32001);
    // Each mesh after the first takes its material settings from the mesh before it. It reads its
    // geometry from the first mesh, so WarpBody only refreshes its texture coordinates.
    TMesh* previous = Body.Meshes.empty() ? nullptr : Body.Meshes.back().get();
    TMesh* mesh = Body.Add();
    mesh->MeshModeOwner = !GridMode;
    if (mesh->Material && World && World->Materials)
        mesh->Material->Parent = &World->Materials->SplineObjects;
    if (previous) {
        if (mesh->Material && previous->Material) {
            TMaterial* parent = mesh->Material->Parent;
            // The parent set just above is restored after the copy, so every body mesh stays under
            // the world's spline-object material.
            mesh->Material->CopyFrom(previous->Material);
            mesh->Material->Parent = parent;
        }
        mesh->SetTextureIndex(10);
        mesh->GeometrySource = Body.Meshes.front().get();
        mesh->UpdateTexCoords();
    }
    return mesh;
}

void TSplineObj::BuildBody() {
    // The body always has at least one mesh afterwards. In grid mode, the full grid variant is
    // built only when a frame animation drives the first mesh.
    if (Body.Meshes.empty()) AddBodyMesh();
    TMesh& first = *Body.Meshes.front();
    if (GridMode) {
        if (first.FrameAnim)
            first.BuildFullGrid(UsedColumns(), UsedRows());
        else
            first.BuildGrid(UsedColumns(), UsedRows());
    } else {
        first.LoadMeshFile(MeshFile);
    }
}

// Grid mode uses exactly one mesh, so any extra meshes are deleted from the back. With fit set,
// the grid is sized to the texture and the four splines become a rectangle around the built
// vertices.
void TSplineObj::SetGridTexture(int32_t textureIndex, bool fit) {
    RecordSite(32002);
    GridMode = true;
    while (Body.Meshes.size() > 1)
        Body.Delete(int32_t(Body.Meshes.size()) - 1);
    if (Body.Meshes.empty()) AddBodyMesh();
    TMesh& first = *Body.Meshes.front();
    first.MeshModeOwner = false;
    first.SetTextureIndex(textureIndex);
    first.GridMesh = true;
    std::vector<TVec2> points;
    int32_t count = 0;
    // The outline traced from the texture is kept only if it yields at least one point; points is
    // then trimmed to count. Otherwise the mesh is left with no outline at all.
    if (first.Texture && first.Texture->Outline(10, OutlineStep, 20000, points, count) && count > 0) {
        points.resize(size_t(count));
        // A mirrored object keeps its outline in reverse point order.
        if (Mirrored) ReversePoints(points.data(), count);
        first.SetOutline(points.data(), count);
    } else {
        first.SetOutline(nullptr, 0);
        first.SourceOutline.clear();
    }
    BuildBody();
    if (Body.Current) Body.Current->UpdateTexCoords();
    if (fit && first.Texture) {
        first.Texture->PrepareSize();
        GridCountsForSize(float(first.Texture->FullWidth), float(first.Texture->FullHeight), GridColumns,
                          GridRows);
        BuildBody();
        if (Body.Current) Body.Current->UpdateTexCoords();
        TBox2 b{0, 0, 0, 0};
        PointsBounds(first.Vertices.data(), int32_t(first.Vertices.size()), b);
        // For example, a 600 by 120 body gives handles a = 200 and c = 40. The rectangle is
        // centred on the origin and runs top, right, bottom, left, each side with straight handles
        // a third of its length.
        float w = b.Right - b.Left, h = b.Bottom - b.Top;
        float a = w / 3, c = h / 3;
        Splines[0] = TSpline::CreateFromPoints({-w / 2, -h / 2}, {a, 0}, {w / 2, -h / 2}, {-a, 0});
        Splines[1] = TSpline::CreateFromPoints({w / 2, -h / 2}, {0, c}, {w / 2, h / 2}, {0, -c});
        Splines[2] = TSpline::CreateFromPoints({w / 2, h / 2}, {-a, 0}, {-w / 2, h / 2}, {a, 0});
        Splines[3] = TSpline::CreateFromPoints({-w / 2, h / 2}, {0, -c}, {-w / 2, -h / 2}, {0, c});
        LinkRing(Splines.data(), 4);
        CopyShapes(Splines, BaseSplines);
        first.Origin = {0, 0};
        // Continuing the example: 600 / 50 gives 12 columns, while 120 / 50 truncates to 2 and is
        // raised to 5 rows.
        GridColumns = std::clamp(int32_t(w / 50), 5, MaxPatchCells);
        GridRows = std::clamp(int32_t(h / 50), 5, MaxPatchCells);
        Mirrored = false;
    }
    Rebuild();
}

void TSplineObj::SetMeshFile(const std::string& name) {
    RecordSite(32003);
    MeshFile = name;
    // Mirroring is applied after the mesh is built. A grid mesh reverses its source outline; any
    // other mesh reverses its edge ring by swapping each edge's Prev and Next.
    GridMode = false;
    BuildBody();
    if (Mirrored && !Body.Meshes.empty()) {
        TMesh& first = *Body.Meshes.front();
        if (first.GridMesh)
            ReversePoints(first.SourceOutline.data(), int32_t(first.SourceOutline.size()));
        else
            for (TMeshEdge& e : first.Edges)
                std::swap(e.Prev, e.Next);
    }
    Rebuild();
}

// The origin of every warped mesh is the mean of the four spline start points. DeformPoints maps
// Vertices, laid out inside sourceBox, onto the spline shape using a rows by columns lattice, and
// writes the result into Warped.
void WarpBody(TMultiMesh& body, const TOutline& splines, const TBox2& sourceBox, bool updateOutline,
              bool animated, int32_t rows, int32_t columns) {
    RecordSite(32004);
    TVec2 origin{0, 0};
    for (const TSpline& s : splines)
        origin += s.StartPoint;
    origin = origin * 0.25f;
    for (auto& meshPtr : body.Meshes) {
        TMesh& mesh = *meshPtr;
        // In a static rebuild, meshes that borrow geometry from another mesh, or have none, need
        // only their texture coordinates refreshed. Animated warps skip even that and deform every
        // mesh.
        if (!animated && (mesh.GeometrySource || mesh.Vertices.empty())) {
            if (!mesh.FixedTexCoords && !mesh.GridMesh) mesh.UpdateTexCoords();
            continue;
        }
        mesh.Origin = origin;
        // The warped array always holds every vertex, also for the first
        // animated warp of a body that was never rebuilt.
        if (mesh.Warped.size() != mesh.Vertices.size()) mesh.Warped = mesh.Vertices;
        DeformPoints(mesh.Vertices.data(), mesh.Warped.data(), int32_t(mesh.Vertices.size()), &sourceBox,
                     rows, columns, splines);
        // A grid mesh deforms its own source outline into Outline. Other meshes derive the outline
        // from their warped edges.
        if (updateOutline) {
            if (mesh.GridMesh) {
                mesh.Outline.resize(mesh.SourceOutline.size());
                mesh.OutlinePoints.resize(mesh.Outline.size());
                DeformPoints(mesh.SourceOutline.data(), mesh.Outline.data(),
                             int32_t(mesh.SourceOutline.size()), &sourceBox, rows, columns, splines);
                mesh.UpdateEdgeNormals();
            } else {
                mesh.OutlineFromEdges();
            }
        }
        // Animated warps run on ticks and leave point normals and texture coordinates as they
        // were. Bounds and group boxes are still refreshed.
        if (!animated) {
            mesh.UpdatePointNormals();
            if (!mesh.FixedTexCoords && !mesh.GridMesh) mesh.UpdateTexCoords();
        }
        mesh.UpdateBounds();
        UpdateGroupBoxes(mesh);
    }
    body.UpdateBounds();
}

void TSplineObj::Rebuild() {
    RecordSite(32005);
    // All meshes are warped against the bounds of the first mesh's unwarped vertices. Groups are
    // then rebuilt from the new positions, and the border band follows the new outline with its
    // current texture.
    if (Body.Meshes.empty()) return;
    TMesh& first = *Body.Meshes.front();
    TBox2 box{0, 0, 0, 0};
    PointsBounds(first.Vertices.data(), int32_t(first.Vertices.size()), box);
    WarpBody(Body, Splines, box, true, false, UsedRows(), UsedColumns());
    for (auto& m : Body.Meshes)
        m->BuildGroups(300);
    // New groups know no lights until they are told.
    AssignLights(Body);
    if (!Border.Meshes.empty()) SetBorderTexture(Border.Meshes.front()->Texture);
    if (Boost && World && World->RefreshBoostLight) World->RefreshBoostLight(Boost);
}

void TSplineObj::ApplyAnimation() {
    // The stored source bounds of the first mesh are reused instead of being recomputed each tick.
    // The outline, which emitters may use, is only deformed while emitters are attached.
    if (!Animation || Body.Meshes.empty()) return;
    if (Animation->FrameCount() == 0) return;
    WarpBody(Body, Animation->CurrentShapeNow(), Body.Meshes.front()->SourceBounds, !Emitters.empty(), true,
             UsedRows(), UsedColumns());
}

void TSplineObj::SetBorderTexture(TMyTexture* texture) {
    RecordSite(32006);
    if (Body.Meshes.empty()) return;
    // The band is built along a copy of the first body mesh's outline, using the current width,
    // stretch and shift. It is called after every Rebuild, so the border tracks the shape.
    const std::vector<TVec2> points = Body.Meshes.front()->Outline;
    if (Border.Meshes.empty()) {
        TMesh* band = Border.Add();
        if (band->Material && World && World->Materials)
            band->Material->Parent = &World->Materials->SplineObjects;
    }
    TMesh& band = *Border.Meshes.front();
    band.BuildBand(points.data(), int32_t(points.size()), texture, BorderWidth, BorderStretch, BorderShift);
    band.BuildGroups(300);
    AssignLights(Border);
}

void TSplineObj::AssignLights(TMultiMesh& group) {
    if (!World || !World->AssignLights) return;
    for (auto& m : group.Meshes)
        if (m) World->AssignLights(*m, Layer);
}

void TSplineObj::MoveBy(float dx, float dy, bool temporary) {
    // A temporary move leaves BaseSplines alone, so RestoreBaseShape can undo it. Animation frames
    // are shifted as well, and only permanent moves reach their backups.
    if (dx == 0 && dy == 0) return;
    TranslateOutline(Splines.data(), 4, dx, dy);
    if (!temporary) CopyShapes(Splines, BaseSplines);
    if (Animation) Animation->TranslateFrames(false, -1, temporary, dx, dy);
    Rebuild();
}

void TSplineObj::RestoreBaseShape() {
    CopyShapes(BaseSplines, Splines);
    Rebuild();
}

void TSplineObj::RestoreTextureDetail() {
    // Every mesh goes back to its main texture, so ChooseTextureDetail always scales from the full
    // texture and never from an earlier reduced copy.
    for (TMultiMesh* group : {&Body, &Border})
        for (auto& m : group->Meshes)
            if (m->Texture) m->Texture = m->Texture->MainTexture();
}

void TSplineObj::ChooseTextureDetail() {
    RecordSite(32007);
    RestoreTextureDetail();
    // The screen scale is relative to 2048 pixels; without a world it is 1024 / 2048 = 0.5.
    const double s = double(World ? World->ScreenWidth : 1024) / 2048.0;
    const double p = LayerParallax();
    if (!Border.Meshes.empty() && Border.Meshes.front()->Texture) {
        TMesh& band = *Border.Meshes.front();
        TMyTexture* full = band.Texture;
        full->PrepareSize();
        double H = full->FullHeight > 0 ? full->FullHeight : 1;
        // Example: width 64, texture height 128, s = 0.5 and p = 1 give 64 / 128 × 0.5 × 2 × 8 =
        // 4, which selects variant 4.
        int32_t q = RoundEven(std::fabs(BorderWidth) / H * s * 2 * p * 8);
        // The band is rebuilt with the variant, and its new groups told
        // their lights.
        SetBorderTexture(full->ScaledCopy(VariantFor(q)));
    }
    if (GridMode) {
        if (Body.Meshes.empty() || !Body.Meshes.front()->Texture) return;
        TMesh& first = *Body.Meshes.front();
        TMyTexture* full = first.Texture;
        full->PrepareSize();
        double W = full->FullWidth > 0 ? full->FullWidth : 1, H = full->FullHeight > 0 ? full->FullHeight : 1;
        double w = Body.Bounds.Right - Body.Bounds.Left, h = Body.Bounds.Bottom - Body.Bounds.Top;
        // Example: a 512 by 256 body on a 1024 by 512 texture gives (0.5 + 0.5) × 0.5 = 0.5, and
        // 0.5 × 8 rounds to 4. This value goes to ScaledCopy directly, not through VariantFor.
        double d = std::min(1.0, (w / W + h / H) * s * p);
        first.Texture = full->ScaledCopy(RoundEven(d * 8));
        if (Body.Current) Body.Current->UpdateTexCoords();
        return;
    }
    for (auto& m : Body.Meshes) {
        if (!m->Texture) continue;
        for (float* scale : {&m->TexScale.X, &m->TexScale.Y}) {
            // Scales nearer zero than 0.00001 are pushed out to that size, keeping their sign;
            // zero counts as positive. This keeps 1 / scale finite.
            if (*scale >= 0 && *scale < 0.00001f) *scale = 0.00001f;
            if (*scale < 0 && *scale > -0.00001f) *scale = -0.00001f;
        }
        // Example: scales of 2 and 2 give (0.5 + 0.5) × 0.5 = 0.5 at parallax 1, so d × 8 = 4 and
        // VariantFor picks variant 4.
        double d = std::min(1.0, (std::fabs(1.0 / m->TexScale.X) + std::fabs(1.0 / m->TexScale.Y)) * s * p);
        m->Texture = m->Texture->ScaledCopy(VariantFor(RoundEven(d * 8)));
    }
}

void TSplineObj::SetVisible(bool visible, bool silent) {
    // Emitters restart only on a real change of visibility and only when the change is not silent.
    // Each emitter decides whether showing or hiding concerns it.
    if (!silent && visible != Visible)
        for (TObjectEmitter* e : Emitters)
            if (visible ? e->FireOnShow() : e->FireOnHide()) e->Restart(false);
    Visible = visible;
}

void TSplineObj::AttachEmitter(TObjectEmitter* emitter) {
    // Null emitters and duplicates are ignored, so an emitter is listed at most once.
    if (emitter && std::find(Emitters.begin(), Emitters.end(), emitter) == Emitters.end())
        Emitters.push_back(emitter);
}

void TSplineObj::SetWind(TWind* wind) {
    // The wind keeps its own reference to the object; the level makes it.
    if (wind != Wind) Wind = wind;
}

void TSplineObj::ClearWind() {
    // The member is cleared before the release callback runs, so the object no longer names the
    // wind during that call.
    TWind* old = Wind;
    Wind = nullptr;
    if (old && World && World->ReleaseWind) World->ReleaseWind(*old);
}

void TSplineObj::DetachEmitter(TObjectEmitter* emitter) {
    // Emitters that are not attached are ignored. Detached is called only after the emitter has
    // left the list.
    auto it = std::find(Emitters.begin(), Emitters.end(), emitter);
    if (it == Emitters.end()) return;
    Emitters.erase(it);
    emitter->Detached();
}

int32_t TSplineObj::DrawEmitters(bool behind) {
    int32_t drawn = 0;
    // In the overlay pass, only screen-overlay emitters draw. In the normal pass, only emitters
    // whose system sits on this object's layer draw, each after that layer's lights are applied.
    const bool overlay = World && World->OverlayPass;
    for (TObjectEmitter* e : Emitters) {
        if (e->DrawBehind() != behind) continue;
        if (e->ScreenOverlayOnly() != overlay) continue;
        if (!overlay && e->SystemLayer() != Layer) continue;
        if (World && World->ApplyLayerLights) World->ApplyLayerLights(Layer);
        drawn += e->DrawSystem();
    }
    return drawn;
}

int32_t TSplineObj::Draw(int32_t counter) {
    RecordSite(32008);
    // Emitters behind the body draw first and those in front draw last; both draw even when the
    // object is hidden. Their draw counts are added to the returned counter.
    counter += DrawEmitters(true);
    if (Visible) {
        // The frame source is handed to the first mesh again before each draw, overriding whatever
        // the mesh held.
        if (!Body.Meshes.empty()) Body.Meshes.front()->FrameAnim = FrameAnim;
        Body.Draw(counter);
        Border.Draw(counter);
    }
    counter += DrawEmitters(false);
    return counter;
}

void TSplineObj::DrawOutline(bool, bool showCurves) {
    if (showCurves)
        for (const TSpline& s : Splines)
            s.DrawOutline(255, false, false);
}

// Reads in order: four splines, grid counts, name, collide flag, an int16 mode, the mirror flag
// and one spare byte. A body section depends on mode, then the border, layer, band chunks, two
// pass-through flags and 22 spare bytes. Returns false on a short or inconsistent read, leaving
// the object partly loaded.
bool TSplineObj::ReadSplineObj(TByteReader& in) {
    RecordSite(32009);
    for (TSpline& s : Splines)
        s.ReadSpline(in);
    LinkRing(Splines.data(), 4);
    CopyShapes(Splines, BaseSplines);
    GridColumns = in.ReadInt32();
    GridRows = in.ReadInt32();
    Name = in.ReadString();
    Collide = in.ReadBool();
    int16_t mode = in.ReadInt16();
    Mirrored = in.ReadBool();
    in.ReadByte();
    if (in.ShortRead) return false;
    if (mode == 1) {
        int32_t index = in.ReadInt32();
        // An index of -1 means a texture name follows, and the name is resolved to an index; the
        // writer always uses this form.
        if (index == -1) {
            TMyTexture* t = TexLib.FindTexture(in.ReadString());
            index = t ? t->Index : -1;
        }
        OutlineStep = in.ReadInt32();
        SetGridTexture(index, false);
        // SetGridTexture has just ensured that the body has a first mesh.
        if (!Body.Meshes.front()->ReadChunks(in, false)) return false;
    } else {
        GridMode = false;
        MeshFile = in.ReadString();
        Body.Clear();
        int32_t n = in.ReadInt32();
        // A mesh header and an empty chunk list take at least 45 bytes.
        if (n < 0 || int64_t(n) * 45 > in.Remaining()) return false;
        for (int32_t i = 0; i < n; ++i)
            AddBodyMesh();
        for (auto& m : Body.Meshes) {
            if (!m->ReadHeader(in) || !m->ReadChunks(in, false)) return false;
        }
        // Headers and chunks are loaded before SetMeshFile builds, mirrors and rebuilds the body.
        // Meshes sharing geometry refresh their texture coordinates afterwards.
        SetMeshFile(MeshFile);
        for (auto& m : Body.Meshes)
            if (m->GeometrySource) m->UpdateTexCoords();
    }
    int32_t borderIndex = in.ReadInt32();
    std::string borderName = in.ReadString();
    TMyTexture* borderTexture = TextureFromRecord(borderIndex, borderName);
    // When a border name is given but no texture is found, the index becomes -1 and no band is
    // made.
    if (!borderName.empty()) borderIndex = borderTexture ? borderTexture->Index : -1;
    BorderStretch = in.ReadFloat32();
    BorderWidth = in.ReadFloat32();
    BorderShift = in.ReadFloat32();
    // Stretch, width and shift are read first because the band is built from them here.
    if (borderIndex >= 0) SetBorderTexture(borderTexture);
    Layer = in.ReadInt32();
    // Band chunks are read into the band if it exists. If a band texture was named but no band
    // could be built, the chunks are read into a throwaway mesh to keep the stream aligned.
    // Otherwise a single int32 stands in for the chunks.
    if (borderIndex >= 0 && !Border.Meshes.empty()) {
        if (!Border.Meshes.front()->ReadChunks(in, false)) return false;
    } else if (borderIndex >= 0) {
        TMesh scratch(nullptr, nullptr);
        if (!scratch.ReadChunks(in, false)) return false;
    } else {
        in.ReadInt32();
    }
    CharactersFlyThrough = in.ReadBool();
    ParticlesFlyThrough = in.ReadBool();
    in.Skip(22);
    return !in.ShortRead;
}

// Mirrors ReadSplineObj field by field; any change to one side must be matched on the other.
void TSplineObj::WriteSplineObj(TByteWriter& out) const {
    for (const TSpline& s : Splines)
        s.WriteSpline(out);
    out.WriteInt32(GridColumns);
    out.WriteInt32(GridRows);
    out.WriteString(Name);
    out.WriteBool(Collide);
    out.WriteInt16(GridMode ? 1 : 0);
    out.WriteBool(Mirrored);
    out.WriteByte(0);
    if (GridMode) {
        const TMesh* first = Body.Meshes.empty() ? nullptr : Body.Meshes.front().get();
        const TMyTexture* t =
            first && first->Texture ? first->Texture->Main ? first->Texture->Main : first->Texture : nullptr;
        // The index is always written as -1, so the reader looks the texture up by name.
        out.WriteInt32(-1);
        out.WriteString(t ? t->Name : std::string());
        out.WriteInt32(OutlineStep);
        if (first)
            first->WriteChunks(out);
        else
            out.WriteInt32(0);
    } else {
        out.WriteString(MeshFile);
        out.WriteInt32(int32_t(Body.Meshes.size()));
        for (const auto& m : Body.Meshes) {
            const TMyTexture* t = m->Texture ? m->Texture->MainTexture() : nullptr;
            // The geometry source is stored as its index within the body, or -1 when the mesh has
            // its own geometry.
            m->WriteHeader(out, m->GeometrySource ? Body.IndexOf(m->GeometrySource) : -1,
                           t ? t->Name : std::string());
            m->WriteChunks(out);
        }
    }
    const TMesh* band = Border.Meshes.empty() ? nullptr : Border.Meshes.front().get();
    const TMyTexture* bandTexture = band && band->Texture ? band->Texture->MainTexture() : nullptr;
    out.WriteInt32(bandTexture ? bandTexture->Index : -1);
    out.WriteString(bandTexture ? bandTexture->Name : std::string());
    out.WriteFloat32(BorderStretch);
    out.WriteFloat32(BorderWidth);
    out.WriteFloat32(BorderShift);
    out.WriteInt32(Layer);
    if (bandTexture)
        band->WriteChunks(out);
    else
        out.WriteInt32(0);
    out.WriteBool(CharactersFlyThrough);
    out.WriteBool(ParticlesFlyThrough);
    out.Pad(22);
}

void SetEdgeSurface(TMesh& mesh) {
    // A grid mesh gets one edge per outline point, linked in a ring that wraps at both ends, with
    // the mesh's own surface values. For example, with n = 4, edge 0 has Prev 3 and Next 1.
    if (mesh.GridMesh) {
        const int32_t n = int32_t(mesh.Outline.size());
        mesh.Edges.resize(size_t(n));
        for (int32_t i = 0; i < n; ++i)
            mesh.Edges[size_t(i)] = {i, (i + n - 1) % n, (i + 1) % n, mesh.Skidness, mesh.Stickness};
        return;
    }
    if (!mesh.Group || mesh.Edges.empty()) return;
    int32_t e = 0;
    // The ring is followed from edge 0 through Next for at most Edges.size() steps, and the walk
    // stops on a link out of range.
    for (size_t k = 0; k < mesh.Edges.size(); ++k) {
        TMeshEdge& edge = mesh.Edges[size_t(e)];
        const int32_t a = edge.Vertex;
        float slide = 0, glue = 0;
        for (const auto& m : mesh.Group->Meshes) {
            // Only textured meshes that are this mesh or borrow its geometry take part. Each one
            // blends over the result so far, weighted by its colour alpha at the edge's vertex, or
            // by 1 without colours. For example, 0.2 and then 0.8 at alpha 128 give about 0.502 ×
            // 0.8 + 0.498 × 0.2 ≈ 0.50.
            if (!m->Texture || (m.get() != &mesh && m->GeometrySource != &mesh)) continue;
            float w = 1;
            if (!m->Colors.empty() && size_t(a) < m->Colors.size())
                w = float(m->Colors[size_t(a)].A) / 255.0f;
            slide = w * m->Skidness + (1 - w) * slide;
            glue = w * m->Stickness + (1 - w) * glue;
        }
        edge.Skidness = slide;
        edge.Stickness = glue;
        e = edge.Next;
        if (e < 0 || size_t(e) >= mesh.Edges.size()) break;
    }
}

// The first pass sets edge surfaces and counts edges so the result can be reserved once. The
// second pass walks each ring and turns it into collision edges.
std::vector<TCollisionEdge> BuildCollisionEdges(const std::vector<TSplineObj*>& objects) {
    RecordSite(32010);
    std::vector<TCollisionEdge> edges;
    size_t total = 0;
    for (TSplineObj* o : objects) {
        if (!o || !o->Contributes() || o->Body.Meshes.empty()) continue;
        SetEdgeSurface(*o->Body.Meshes.front());
        total += o->Body.Meshes.front()->Edges.size();
    }
    edges.reserve(total);
    for (TSplineObj* o : objects) {
        // A boost's object that bodies pass through keeps its edge surface
        // (a grid object's edges are made there) but gives no edges.
        if (!o || !o->Contributes() || o->BoostPassable || o->Body.Meshes.empty()) continue;
        const TMesh& mesh = *o->Body.Meshes.front();
        const size_t n = mesh.Edges.size();
        if (n == 0) continue;
        // Grid objects collide along their deformed outline; mesh objects collide along their
        // warped vertices, reached through the edge ring.
        const std::vector<TVec2>& P = o->GridMode ? mesh.Outline : mesh.Warped;
        TBorderRing ring;
        ring.Owner = o;
        ring.PassBodies = o->CharactersFlyThrough;
        ring.PassParticles = o->ParticlesFlyThrough;
        // Spike and normal data are taken by walk step and only when the mesh has an outline point
        // for every edge.
        const bool haveData = mesh.OutlinePoints.size() >= n;
        int32_t e = 0;
        for (size_t j = 0; j < n; ++j) {
            const TMeshEdge& edge = mesh.Edges[size_t(e)];
            if (size_t(edge.Vertex) >= P.size()) break; // a ring that does not match its points ends here
            ring.Points.push_back(P[size_t(edge.Vertex)]);
            ring.Skidness.push_back(edge.Skidness);
            ring.Stickness.push_back(edge.Stickness);
            if (haveData) {
                ring.Spikes.push_back(mesh.OutlinePoints[j].Spike != 0);
                ring.Normals.push_back(mesh.OutlinePoints[j].Normal);
            }
            e = edge.Next;
            if (e < 0 || size_t(e) >= n) break;
        }
        // A ring cut short keeps its points and surface values but drops its spike and normal
        // data.
        if (ring.Points.size() != n) {
            ring.Skidness.resize(ring.Points.size());
            ring.Stickness.resize(ring.Points.size());
            ring.Spikes.clear();
            ring.Normals.clear();
        }
        AppendRingEdges(edges, ring);
    }
    return edges;
}

TSplineAnim::TSplineAnim(TSplineAnimMan* manager) : Manager(manager) {
    // With no frames and no target, the first frame gets the default outline.
    InsertFrame(0);
    MakeDefaultOutline(CurrentShape);
}

TSplineAnim::~TSplineAnim() {
    // The object's back link is cleared only if it still points to this animation.
    if (Target && Target->Animation == this) Target->Animation = nullptr;
}

void TSplineAnim::Attach(TSplineObj* object) {
    // An animated object stops colliding until Detach, which sets Collide to true regardless of
    // its earlier value and rebuilds the static shape.
    Target = object;
    if (!object) return;
    object->Animation = this;
    object->Collide = false;
}

void TSplineAnim::Detach() {
    TSplineObj* object = Target;
    Target = nullptr;
    if (!object) return;
    object->Animation = nullptr;
    object->Collide = true;
    object->Rebuild();
}

// Durations stay at least 1 ms, so the transition arithmetic never divides by zero.
void TSplineAnim::NewDuration() {
    Duration = std::max(1, MinDuration + Random(RandomDuration));
}

bool TSplineAnim::TargetDue() const {
    if (!Target) return false;
    // Objects on parallax layers and objects without a world are always updated. Otherwise the
    // player must be within the 2000 margin of the body bounds, or be carrying the object's boost.
    if (Target->LayerParallax() != 1.0f) return true;
    const TObjectWorld* w = Target->World;
    if (!w) return true;
    if (w->HasPlayer && !OutsideBoxBy(w->PlayerPosition, Target->Body.Bounds, 2000)) return true;
    return Target->Boost && w->PlayerCarries && w->PlayerCarries(*Target->Boost);
}

void TSplineAnim::Tick(int32_t dt) {
    // While waiting, time stands still. A transition ends only once Elapsed exceeds Duration.
    if (Duration <= 0) NewDuration();
    if (!Waiting) Elapsed += dt;
    if (Elapsed > Duration) {
        // The overshoot carries into the next transition. For example, Elapsed 1300 with Duration
        // 1000 leaves 300; if the new duration is 200, that becomes 100.
        Elapsed %= Duration;
        NewDuration();
        if (Duration < Elapsed) Elapsed %= Duration;
        const int32_t n = FrameCount();
        FromFrame = std::clamp(FromFrame, 0, std::max(n - 1, 0));
        if (n > 1) {
            // Order 0 steps through the frames and wraps to frame 0. Order 1 picks a random frame,
            // moving one step away if it repeats the current one. Other orders keep the same pair.
            if (Order == 0) {
                FromFrame = ToFrame;
                ToFrame = ToFrame + 1 >= n ? 0 : ToFrame + 1;
            } else if (Order == 1) {
                FromFrame = ToFrame;
                ToFrame = Random(n);
                if (ToFrame == FromFrame) ToFrame += ToFrame == 0 ? 1 : -1;
            }
        } else {
            FromFrame = ToFrame = 0;
        }
    }
    if (Target && Target->World && Target->World->AlternateTick && TargetDue()) Target->ApplyAnimation();
}

const TOutline& TSplineAnim::CurrentShapeNow() {
    const int32_t n = FrameCount();
    if (n == 0) return CurrentShape;
    // Example: at t = 0.25 the cosine ease gives 0.5 - 0.5 × cos(π / 4) ≈ 0.146, while t = 0.5
    // stays 0.5.
    float t = Duration > 0 ? float(Elapsed) / float(Duration) : 0.0f;
    if (!Linear) t = 0.5f - 0.5f * std::cos(PiF * t);
    FromFrame = std::clamp(FromFrame, 0, n - 1);
    ToFrame = std::clamp(ToFrame, 0, n - 1);
    const TOutline& a = Frames[size_t(FromFrame)].Shape;
    const TOutline& b = Frames[size_t(ToFrame)].Shape;
    auto lerp = [t](TVec2 from, TVec2 to) { return from + (to - from) * t; };
    // Start and end points and both handles are blended. The result lives in a member that is
    // overwritten on each call.
    for (size_t i = 0; i < 4; ++i) {
        CurrentShape[i].StartPoint = lerp(a[i].StartPoint, b[i].StartPoint);
        CurrentShape[i].EndPoint = lerp(a[i].EndPoint, b[i].EndPoint);
        CurrentShape[i].StartHandle = lerp(a[i].StartHandle, b[i].StartHandle);
        CurrentShape[i].EndHandle = lerp(a[i].EndHandle, b[i].EndHandle);
    }
    LinkRing(CurrentShape.data(), 4);
    return CurrentShape;
}

void TSplineAnim::Reset() {
    Waiting = StartsWaiting;
    Elapsed = 0;
    // The first transition runs from frame 0 to frame 1, or to frame 0 when only one frame exists.
    // Frames are restored from backups only as far as both lists reach.
    Duration = std::max(1, MinDuration);
    FromFrame = 0;
    ToFrame = std::max(0, std::min(1, FrameCount() - 1));
    for (size_t i = 0; i < Frames.size() && i < BackupFrames.size(); ++i) {
        CopyShapes(BackupFrames[i].Shape, Frames[i].Shape);
        CopyShapes(BackupFrames[i].Path, Frames[i].Path);
    }
    if (Target) Target->ApplyAnimation();
}

void TSplineAnim::InsertFrame(int32_t i) {
    const int32_t n = FrameCount();
    // The position is clamped to 0 to n. The new shape comes from the target's splines while there
    // are at most one frame and a target. Otherwise it copies the frame before it, or the second
    // frame when inserting at the front.
    i = std::clamp(i, 0, n);
    TSplineAnim_Frame frame;
    if (n <= 1 && Target)
        CopyShapes(Target->Splines, frame.Shape);
    else if (n > 0)
        CopyShapes(Frames[size_t(i == 0 ? std::min(1, n - 1) : i - 1)].Shape, frame.Shape);
    else
        MakeDefaultOutline(frame.Shape);
    Frames.insert(Frames.begin() + i, std::move(frame));
    // All frames' rings are relinked, not only the new one, after the insert has shifted the
    // frames behind it.
    for (auto& f : Frames) {
        LinkRing(f.Shape.data(), 4);
        LinkRing(f.Path.data(), 4);
    }
}

// A frame of -1 rebuilds every path. Each frame's path runs from its own start points to those of
// the next frame, wrapping from the last to frame 0.
void TSplineAnim::RebuildPaths(int32_t frame, bool straight) {
    const int32_t n = FrameCount();
    for (int32_t k = 0; k < n; ++k) {
        if (frame >= 0 && k != frame) continue;
        const TSplineAnim_Frame& next = Frames[size_t((k + 1) % n)];
        TSplineAnim_Frame& f = Frames[size_t(k)];
        for (size_t j = 0; j < 4; ++j) {
            TSpline& path = f.Path[j];
            path.StartPoint = f.Shape[j].StartPoint;
            path.EndPoint = next.Shape[j].StartPoint;
            // Straight paths get handles one third of the chord, the end handle pointing back.
            if (straight) {
                TVec2 third = (path.EndPoint - path.StartPoint) * (1.0f / 3.0f);
                path.StartHandle = third;
                path.EndHandle = third * -1.0f;
            } else if (n == 2 && k == 1) {
                path.StartHandle = Frames[0].Path[j].EndHandle;
                path.EndHandle = Frames[0].Path[j].StartHandle;
            }
        }
    }
}

void TSplineAnim::TranslateFrames(bool onlySelected, int32_t selected, bool temporary, float dx, float dy) {
    for (int32_t k = 0; k < FrameCount(); ++k) {
        if (onlySelected && k != selected) continue;
        TranslateOutline(Frames[size_t(k)].Shape.data(), 4, dx, dy);
        TranslateOutline(Frames[size_t(k)].Path.data(), 4, dx, dy);
    }
    // Permanent moves become the backup, so Reset keeps them. The backups are relinked in either
    // case.
    if (!temporary) BackupFrames = Frames;
    for (auto& f : BackupFrames) {
        LinkRing(f.Shape.data(), 4);
        LinkRing(f.Path.data(), 4);
    }
}

void TSplineAnim::ReadSplineAnim(TByteReader& in, const std::vector<TSplineObj*>& objects) {
    RecordSite(32011);
    int32_t target = in.ReadInt32();
    MinDuration = in.ReadInt32();
    RandomDuration = in.ReadInt32();
    Linear = in.ReadInt32();
    Order = in.ReadInt32();
    // Path records follow the shape records only when this marker byte matches the value the
    // writer puts here.
    bool paths = in.ReadByte() == 0xCA;
    CurvedPaths = in.ReadBool();
    StartsWaiting = in.ReadBool();
    Name = in.ReadString();
    in.Skip(25);
    int32_t frames = in.ReadInt32();
    // Four shape records per frame must fit the bytes left.
    frames = std::clamp(frames, 0, in.Remaining() / (4 * SplineRecordSize));
    Frames.clear();
    for (int32_t i = 0; i < frames; ++i) {
        InsertFrame(i);
        for (TSpline& s : Frames[size_t(i)].Shape)
            s.ReadSpline(in);
        LinkRing(Frames[size_t(i)].Shape.data(), 4);
    }
    if (paths)
        for (auto& f : Frames)
            for (TSpline& s : f.Path)
                s.ReadSpline(in);
    // Paths that were not stored, or that are not curved, are recomputed as straight lines between
    // key frames.
    if (!paths || !CurvedPaths) RebuildPaths(-1, true);
    BackupFrames = Frames;
    // An animation without key frames has nothing to show: it drives no object.
    if (!Frames.empty() && target >= 0 && size_t(target) < objects.size() && objects[size_t(target)] &&
        !objects[size_t(target)]->Animation)
        Attach(objects[size_t(target)]);
}

void TSplineAnim::WriteSplineAnim(TByteWriter& out, const std::vector<TSplineObj*>& objects) const {
    auto it = std::find(objects.begin(), objects.end(), Target);
    // The target is written as its index in the object list, or -1 when there is no target or it
    // is not in the list.
    out.WriteInt32(Target && it != objects.end() ? int32_t(it - objects.begin()) : -1);
    out.WriteInt32(MinDuration);
    out.WriteInt32(RandomDuration);
    out.WriteInt32(Linear);
    out.WriteInt32(Order);
    out.WriteByte(0xCA);
    out.WriteBool(CurvedPaths);
    out.WriteBool(StartsWaiting);
    out.WriteString(Name);
    out.Pad(25);
    out.WriteInt32(FrameCount());
    for (const auto& f : Frames)
        for (const TSpline& s : f.Shape)
            s.WriteSpline(out);
    for (const auto& f : Frames)
        for (const TSpline& s : f.Path)
            s.WriteSpline(out);
}

TSplineAnim* TSplineAnimMan::Add(TSplineObj* object) {
    // Each new animation becomes the selected one.
    Anims.push_back(std::make_unique<TSplineAnim>(this));
    TSplineAnim* a = Anims.back().get();
    if (object) a->Attach(object);
    Selected = a;
    SelectedIndex = int32_t(Anims.size()) - 1;
    return a;
}

bool TSplineAnimMan::Remove(TSplineAnim* anim) {
    auto it = std::find_if(Anims.begin(), Anims.end(), [&](const auto& a) { return a.get() == anim; });
    if (it == Anims.end()) return false;
    // Erasing destroys the animation, whose destructor clears its target's back link. The
    // selection is cleared only when it was the removed animation.
    Anims.erase(it);
    if (Selected == anim) {
        Selected = nullptr;
        SelectedIndex = -1;
    }
    return true;
}

void TSplineAnimMan::Read(TByteReader& in, const std::vector<TSplineObj*>& objects) {
    RecordSite(32012);
    Anims.clear();
    Selected = nullptr;
    SelectedIndex = -1;
    int32_t n = in.ReadInt32();
    // Sixteen spare bytes follow the count.
    in.Skip(16);
    // The fixed part of a record alone takes 56 bytes.
    n = std::clamp(n, 0, in.Remaining() / 56);
    for (int32_t i = 0; i < n && !in.ShortRead; ++i)
        Add(nullptr)->ReadSplineAnim(in, objects);
}

void TSplineAnimMan::Write(TByteWriter& out, const std::vector<TSplineObj*>& objects) const {
    out.WriteInt32(int32_t(Anims.size()));
    out.Pad(16);
    for (const auto& a : Anims)
        a->WriteSplineAnim(out, objects);
}

void TSplineAnimMan::TickAll(int32_t dt) {
    for (auto& a : Anims)
        a->Tick(dt);
}

void TSplineAnimMan::ResetAll() {
    for (auto& a : Anims)
        a->Reset();
}

void TSplineAnimMan::StartByName(const std::string& questName) {
    for (auto& a : Anims)
        if (a->Name == questName) a->Waiting = false;
}

void TSplineAnimMan::ForgetTargets() {
    // Only the animations' links are dropped; the objects' own Animation pointers are left as they
    // are.
    for (auto& a : Anims)
        a->Target = nullptr;
}
