// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "world/Mesh.h"

#include "app/Paths.h"
#include "app/PointArrays.h"
#include "app/SiteTrace.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "render/RenderContext.h"
#include "world/FigureGroup.h"
#include "world/MaterialMan.h"
#include "world/MeshFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

// Called from Draw's flush once for each drawn run of groups, with that run's first group, and
// only while MeshLightsOn is set and the hook is not null.
TGroupLightsHook ApplyGroupLights = nullptr;
bool MeshLightsOn = false;

namespace {
TBox2 BoxOf(const std::vector<TVec2>& points) {
    TBox2 b{0, 0, 0, 0};
    PointsBounds(points.data(), int32_t(points.size()), b);
    return b;
}

TBox2 Union(const TBox2& a, const TBox2& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// A zero-length vector yields (0, 1) instead of dividing by zero, so normals at repeated points
// stay defined. For example, (3, 4) gives (0.6, 0.8).
TVec2 Unit(TVec2 v) {
    float len = Length(v);
    if (len == 0.0f) return {0, 1};
    return {v.X / len, v.Y / len};
}

// The texture's sub-rectangle in texture space and its full size in pixels.
struct TTexFrame {
    // U0 and V0 are never changed by FrameOf. The defaults stand for "no texture": a unit range
    // and a 1×1 size, so later divisions by W and H stay finite.
    float U0 = 0, V0 = 0, USize = 1, VSize = 1;
    float W = 1, H = 1;
};

// PrepareSize runs before URange, VRange and the full sizes are read. A null texture gets the
// default frame.
TTexFrame FrameOf(TMyTexture* t) {
    TTexFrame f;
    if (!t) return f;
    t->PrepareSize();
    f.USize = t->URange;
    f.VSize = t->VRange;
    f.W = float(t->FullWidth);
    f.H = float(t->FullHeight);
    return f;
}

// Returns false on a bad count or on any damaged point. A point that fails the check is still
// stored, so the caller must look at the result.
bool ReadPoints(TByteReader& in, std::vector<TVec2>& points) {
    int32_t n = in.ReadInt32();
    // Each point takes 8 bytes, so the count is checked against the bytes left before anything is
    // allocated. For example, n = 100 needs 800 bytes.
    if (n < 0 || int64_t(n) * 8 > in.Remaining()) return false;
    points.resize(size_t(n));
    // A point that is no number, or lies far beyond any level, is damage:
    // the mesh builder and the drawing would divide and convert it.
    constexpr float Farthest = 1.0e6f;
    bool sane = true;
    for (TVec2& p : points) {
        p.X = in.ReadFloat32();
        p.Y = in.ReadFloat32();
        // The check is written negated because every comparison with NaN is false, so a NaN
        // coordinate also marks the list as damaged.
        if (!(std::fabs(p.X) <= Farthest && std::fabs(p.Y) <= Farthest)) sane = false;
    }
    return sane;
}

// Layout: chunk id, count, then X and Y float pairs. ReadPoints reads this back once ReadChunks
// has taken the id.
void WritePoints(TByteWriter& out, int32_t id, const std::vector<TVec2>& points) {
    out.WriteInt32(id);
    out.WriteInt32(int32_t(points.size()));
    for (const TVec2& p : points) {
        out.WriteFloat32(p.X);
        out.WriteFloat32(p.Y);
    }
}
// Chunk 6 holds a count and then three int32 per triangle. That is the 12 bytes per triangle that
// ReadChunks checks against the bytes left.
void WriteTriangleChunk(TByteWriter& out, const std::vector<TTriangle>& triangles) {
    out.WriteInt32(6);
    out.WriteInt32(int32_t(triangles.size()));
    for (const TTriangle& t : triangles)
        for (int32_t v : t.V)
            out.WriteInt32(v);
}

// Chunk 7 holds 20 bytes per edge: three int32 links followed by two floats, in the order
// ReadChunks reads them.
void WriteEdgeChunk(TByteWriter& out, const std::vector<TMeshEdge>& edges) {
    out.WriteInt32(7);
    out.WriteInt32(int32_t(edges.size()));
    for (const TMeshEdge& e : edges) {
        out.WriteInt32(e.Vertex);
        out.WriteInt32(e.Prev);
        out.WriteInt32(e.Next);
        out.WriteFloat32(e.Skidness);
        out.WriteFloat32(e.Stickness);
    }
}

// One spike byte per outline point is run-packed. The unpacked count n comes first, then the
// packed length m, then the block. The reader refuses n above m × 128 and m above the bytes left.
void WriteSpikeChunk(TByteWriter& out, const std::vector<TOutlinePoint>& points) {
    out.WriteInt32(10);
    std::vector<uint8_t> spikes(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        spikes[i] = points[i].Spike;
    std::vector<uint8_t> packed = PackRuns(spikes.data(), int32_t(spikes.size()));
    out.WriteInt32(int32_t(spikes.size()));
    out.WriteInt32(int32_t(packed.size()));
    out.WriteBlock(packed.data(), packed.size());
}
} // namespace

// Bytes are read in R, G, B, A order, the same order WriteRgba writes them.
TRgba ReadRgba(TByteReader& in) {
    TRgba c;
    c.R = in.ReadByte();
    c.G = in.ReadByte();
    c.B = in.ReadByte();
    c.A = in.ReadByte();
    return c;
}

void WriteRgba(TByteWriter& out, TRgba c) {
    out.WriteByte(c.R);
    out.WriteByte(c.G);
    out.WriteByte(c.B);
    out.WriteByte(c.A);
}

// With a material manager, each mesh takes its own material at construction. With none (as in
// MakeMeshFiles), no material is taken.
TMesh::TMesh(TMultiMesh* group, TMaterialMan* materials) : Group(group), Materials(materials) {
    if (Materials) Material = Materials->NewMaterial();
}

// FreeMaterial also clears Material, so the pointer does not outlive the entry it named.
TMesh::~TMesh() {
    if (Materials && Material) Materials->FreeMaterial(Material);
}

// Walks the chain starting at the new source. If the chain reaches this mesh, the link would make
// a cycle, so the source is cleared and false is returned. For example, if A's source is B, then
// B.SetGeometrySource(A) walks A, then B (which is this mesh), and is refused. A null source
// passes and clears the link.
bool TMesh::SetGeometrySource(TMesh* source) {
    for (const TMesh* m = source; m; m = m->GeometrySource)
        if (m == this) {
            GeometrySource = nullptr;
            return false;
        }
    GeometrySource = source;
    return true;
}

// Follows the source chain to the mesh that has no source. Drawing, hit tests, grouping and
// texture mapping read positions and triangles from that mesh.
const TMesh& TMesh::Geometry() const {
    const TMesh* m = this;
    // Sources are checked for cycles when set; the bound is a second guard.
    for (int guard = 0; m->GeometrySource && guard < 1024; ++guard)
        m = m->GeometrySource;
    return *m;
}

// Negative counts clamp to zero, here and in the other count setters.
void TMesh::SetVertexCount(int32_t n) {
    Vertices.resize(size_t(std::max(n, 0)));
}
void TMesh::SetWarpedCount(int32_t n) {
    Warped.resize(size_t(std::max(n, 0)));
}
void TMesh::SetTexCoordCount(int32_t n) {
    TexCoords.resize(size_t(std::max(n, 0)));
}
void TMesh::SetTriangleCount(int32_t n) {
    Triangles.resize(size_t(std::max(n, 0)));
}

// A count of zero or less empties the list, so the single mesh Color is used. New entries start as
// a default TRgba.
void TMesh::SetColorCount(int32_t n) {
    if (n <= 0) {
        Colors.clear();
        return;
    }
    Colors.resize(size_t(n), TRgba{});
}

// The points are copied into SourceOutline before Outline is resized, because they may lie inside
// Outline itself (ReadMeshBlock passes Outline.data()). In that case, resizing to the same count
// keeps the contents. With null points, only the sizes of Outline and OutlinePoints change and
// SourceOutline is left as it was.
void TMesh::SetOutline(const TVec2* points, int32_t n) {
    n = std::max(n, 0);
    if (points) SourceOutline.assign(points, points + n);
    bool fromSelf = points == Outline.data();
    Outline.resize(size_t(n));
    if (points && !fromSelf) Outline = SourceOutline;
    OutlinePoints.resize(size_t(n));
}

// A negative index clears the texture. Otherwise TextureIndex keeps the given index even when the
// library returns no texture for it.
void TMesh::SetTextureIndex(int32_t index) {
    TextureIndex = index;
    if (index < 0) {
        Texture = nullptr;
        return;
    }
    Texture = TexLib.TextureByIndex(index);
    if (Texture) Texture->PrepareSize();
}

// Keeps TextureIndex in step with the pointer; -1 stands for no texture.
void TMesh::SetTexture(TMyTexture* texture) {
    Texture = texture;
    TextureIndex = texture ? texture->Index : -1;
}

// The first frame becomes the mesh texture, so building and texture mapping have a size to work
// with. Draw later asks the animation for the current frame.
void TMesh::SetFrameAnim(TMeshFrameSource* anim) {
    FrameAnim = anim;
    if (anim)
        if (TMyTexture* first = anim->FirstFrameTexture()) SetTexture(first);
}

// Lays (columns+1)×(rows+1) vertices over the texture's pixel size, row by row with e = columns+1
// per row, and gives each cell two triangles. For example, columns = 2 and rows = 1 give 6
// vertices, and cell 0 gets triangles (0,1,3) and (3,1,4).
void TMesh::BuildFullGrid(int32_t columns, int32_t rows) {
    if (columns < 1 || rows < 1) return;
    TTexFrame f = FrameOf(Texture);
    Vertices.clear();
    Triangles.clear();
    for (int32_t r = 0; r <= rows; ++r)
        for (int32_t j = 0; j <= columns; ++j)
            Vertices.push_back({float(j) / float(columns) * f.W, float(r) / float(rows) * f.H});
    const int32_t e = columns + 1;
    for (int32_t j = 0; j < columns; ++j)
        for (int32_t r = 0; r < rows; ++r) {
            Triangles.push_back({{j + r * e, j + 1 + r * e, j + (r + 1) * e}});
            Triangles.push_back({{j + (r + 1) * e, j + 1 + r * e, j + 1 + (r + 1) * e}});
        }
    // Per-vertex colours are resized to the new vertex count only when the mesh already had them.
    // A mesh-wide colour stays mesh-wide.
    if (!Colors.empty()) SetColorCount(int32_t(Vertices.size()));
    GridColumns = columns;
    GridRows = rows;
    UpdateBounds();
    UpdateSourceBounds();
}

// Like BuildFullGrid, but a triangle whose texture fragment is clear is left out. Cell (j, r) owns
// fragments 2·(j + r·columns) for its first triangle and the next one for its second. For example,
// with columns = 3, cell (1, 2) owns fragments 14 and 15.
void TMesh::BuildGrid(int32_t columns, int32_t rows) {
    RecordSite(33001);
    if (!Texture || columns < 1 || rows < 1) return;
    TTexFrame f = FrameOf(Texture);
    // A picture with no transparent cell takes the full grid.
    bool anyClear = false;
    // The scan stops at the first clear fragment. Only a texture with no clear fragment at all
    // goes to the full grid.
    for (int32_t i = 0; i < 2 * columns * rows && !anyClear; ++i)
        anyClear = Texture->ClearFragment(columns, rows, i);
    if (!anyClear) {
        BuildFullGrid(columns, rows);
        return;
    }
    Vertices.clear();
    Triangles.clear();
    const int32_t e = columns + 1;
    // Maps each grid corner j + r·e to its vertex, with -1 while it is unused. Vertices are added
    // only when a kept triangle needs them, so corners that only touch clear cells never appear.
    std::vector<int32_t> index(size_t(e) * size_t(rows + 1), -1);
    auto vertex = [&](int32_t j, int32_t r) {
        int32_t& slot = index[size_t(j + r * e)];
        if (slot < 0) {
            slot = int32_t(Vertices.size());
            Vertices.push_back({float(j) / float(columns) * f.W, float(r) / float(rows) * f.H});
        }
        return slot;
    };
    for (int32_t j = 0; j < columns; ++j)
        for (int32_t r = 0; r < rows; ++r) {
            int32_t cell = 2 * (j + r * columns);
            if (!Texture->ClearFragment(columns, rows, cell))
                Triangles.push_back({{vertex(j, r), vertex(j + 1, r), vertex(j, r + 1)}});
            if (!Texture->ClearFragment(columns, rows, cell + 1))
                Triangles.push_back({{vertex(j, r + 1), vertex(j + 1, r), vertex(j + 1, r + 1)}});
        }
    if (!Colors.empty()) SetColorCount(int32_t(Vertices.size()));
    GridColumns = columns;
    GridRows = rows;
    UpdateBounds();
    UpdateSourceBounds();
}

// Builds a textured strip around the closed polygon P. Each point gets an inner vertex offset by
// shift and an outer one offset by shift+width along a turned direction. Point 0 is visited again
// at the end (i == n maps to k = 0), so the strip closes with its own u. That gives 2n+2 vertices
// and 2n triangles.
void TMesh::BuildBand(const TVec2* P, int32_t n, TMyTexture* texture, float width, float stretch,
                      float shift) {
    RecordSite(33002);
    if (!P || n <= 0) return;
    FixedTexCoords = true;
    Vertices.assign(size_t(2 * n + 2), TVec2{});
    TexCoords.assign(size_t(2 * n + 2), TVec2{});
    Triangles.clear();
    if (!Colors.empty()) SetColorCount(int32_t(Vertices.size()));
    SetTexture(texture);
    float tTop = 0, tBottom = 1;
    if (texture) {
        texture->PrepareSize();
        tBottom = texture->VRange;
    }
    const float twoPi = 2.0f * PiF;
    float u = 0;
    for (int32_t i = 0; i <= n; ++i) {
        int32_t k = i == n ? 0 : i;
        TVec2 prev = P[(k + n - 1) % n], next = P[(k + 1) % n], here = P[k];
        // The neighbour angles use atan2 of (dx, -dy). If a1 exceeds a2, it is lowered by 2π so
        // the half difference is taken the same way round at every point. The incoming direction
        // here−prev is then turned by that half angle to give the offset direction.
        float a1 = std::atan2(prev.X - here.X, -(prev.Y - here.Y));
        float a2 = std::atan2(next.X - here.X, -(next.Y - here.Y));
        if (a1 > a2) a1 -= twoPi;
        float half = (a2 - a1) / 2;
        TVec2 d = here - prev;
        RotateCS(d, std::cos(half), std::sin(half));
        Normalize(d);
        Vertices[size_t(2 * i)] = here + d * shift;
        Vertices[size_t(2 * i + 1)] = here + d * (shift + width);
        // At i = 0 the previous point is P[n−1], so u starts at the closing edge's length, not at
        // 0. For example, a square of side 10 with stretch 1 gives u = 10, 20, 30, 40, 50.
        u += stretch * Length(here - prev);
        TexCoords[size_t(2 * i)] = {u, tBottom};
        TexCoords[size_t(2 * i + 1)] = {u, tTop};
        // Each step after the first joins vertex pair i−1 to pair i with two triangles. Even
        // indices lie at the shift offset, odd ones at shift+width.
        if (i > 0) {
            Triangles.push_back({{2 * i - 2, 2 * i - 1, 2 * i}});
            Triangles.push_back({{2 * i - 1, 2 * i, 2 * i + 1}});
        }
    }
    Primitive = 4;
    UpdateBounds();
    UpdateSourceBounds();
}

// Note that rows comes before columns in the parameters. Colours are cleared and Color reset, and
// texture coordinates span the texture's range. For example, rows = columns = 1 gives vertices 0–3
// and triangles (3,2,0) and (0,1,3).
bool TMesh::BuildRectGrid(float x0, float y0, float x1, float y1, TMyTexture* texture, int32_t rows,
                          int32_t columns) {
    if (columns < 1 || rows <= 0) return false;
    SetTexture(texture);
    TTexFrame f = FrameOf(texture);
    Vertices.clear();
    TexCoords.clear();
    Triangles.clear();
    Colors.clear();
    Color = TRgba{};
    for (int32_t r = 0; r <= rows; ++r)
        for (int32_t j = 0; j <= columns; ++j) {
            Vertices.push_back(
                {x0 + (x1 - x0) * float(j) / float(columns), y0 + (y1 - y0) * float(r) / float(rows)});
            TexCoords.push_back(
                {f.U0 + f.USize * float(j) / float(columns), f.V0 + f.VSize * float(r) / float(rows)});
        }
    const int32_t e = columns + 1;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t j = 0; j < columns; ++j) {
            Triangles.push_back({{j + 1 + e * (r + 1), j + e * (r + 1), j + e * r}});
            Triangles.push_back({{j + e * r, j + 1 + e * r, j + 1 + e * (r + 1)}});
        }
    UpdateBounds();
    UpdateSourceBounds();
    return true;
}

// The border runs along the y0 side from x0 to x1, down the x1 side, back along the y1 side, then
// up the x0 side. That gives N = 2·(columns+rows) points. For example, 1×1 gives N = 4.
bool TMesh::BuildRectFan(float x0, float y0, float x1, float y1, TMyTexture* texture, bool fan, int32_t rows,
                         int32_t columns) {
    if (columns <= 0 || rows <= 0) return false;
    SetTexture(texture);
    TTexFrame f = FrameOf(texture);
    std::vector<TVec2> border, borderTex;
    auto add = [&](float sx, float sy) {
        border.push_back({x0 + (x1 - x0) * sx, y0 + (y1 - y0) * sy});
        borderTex.push_back({f.U0 + f.USize * sx, f.V0 + f.VSize * sy});
    };
    for (int32_t j = 0; j <= columns; ++j)
        add(float(j) / float(columns), 0);
    for (int32_t r = 1; r <= rows; ++r)
        add(1, float(r) / float(rows));
    for (int32_t j = columns - 1; j >= 0; --j)
        add(float(j) / float(columns), 1);
    for (int32_t r = rows - 1; r >= 1; --r)
        add(0, float(r) / float(rows));
    const TVec2 centre{(x0 + x1) / 2, (y0 + y1) / 2};
    const TVec2 centreTex{f.U0 + f.USize / 2, f.V0 + f.VSize / 2};
    const int32_t N = int32_t(border.size());
    Vertices.clear();
    TexCoords.clear();
    Triangles.clear();
    Colors.clear();
    // A fan shares one centre vertex (index 0) among N triangles. The other layout gives every
    // border point its own copy of the centre, so the vertex count is 2N. Triangle k then uses
    // centre copy 2k, border point 2k+1 and the next border point 2k+3, and the last triangle
    // wraps back to border point 1.
    if (fan) {
        Vertices.push_back(centre);
        TexCoords.push_back(centreTex);
        Vertices.insert(Vertices.end(), border.begin(), border.end());
        TexCoords.insert(TexCoords.end(), borderTex.begin(), borderTex.end());
        for (int32_t k = 1; k <= N - 1; ++k)
            Triangles.push_back({{0, k, k + 1}});
        Triangles.push_back({{0, N, 1}});
    } else {
        for (int32_t k = 0; k < N; ++k) {
            Vertices.push_back(centre);
            TexCoords.push_back(centreTex);
            Vertices.push_back(border[size_t(k)]);
            TexCoords.push_back(borderTex[size_t(k)]);
        }
        for (int32_t k = 0; k <= N - 2; ++k)
            Triangles.push_back({{2 * k, 2 * k + 1, 2 * k + 3}});
        Triangles.push_back({{2 * N - 2, 2 * N - 1, 1}});
    }
    UpdateBounds();
    UpdateSourceBounds();
    return true;
}

namespace {
// The skin's shared part: texture, material values, colour, outline and
// triangles over the points with the centre last.
void BuildSkin(TMesh& mesh, const TSkinSource& skin, const std::vector<TVec2>& positions) {
    mesh.SetTexture(skin.Texture);
    // Parent is saved and put back around CopyFrom, so the mesh keeps its own Parent while taking
    // the skin's values.
    if (skin.Material && mesh.Material) {
        TMaterial* parent = mesh.Material->Parent;
        mesh.Material->CopyFrom(skin.Material);
        mesh.Material->Parent = parent;
    }
    // The centre is the last position, so n is both the outline length and the centre's index.
    // Skin triangles use -1 for the centre. For example, 5 points plus a centre give n = 5, and -1
    // becomes 5. A triangle with any other index outside 0..n is dropped.
    const int32_t n = int32_t(positions.size()) - 1;
    mesh.Warped = positions;
    mesh.SetOutline(positions.data(), n);
    mesh.TexCoords = skin.TexCoords;
    // Every position gets a texture coordinate; missing ones are padded with defaults.
    mesh.TexCoords.resize(positions.size());
    mesh.Colors.clear();
    mesh.Color = skin.Colour;
    mesh.Triangles.clear();
    for (const TTriangle& t : skin.Triangles) {
        TTriangle mapped = t;
        bool ok = true;
        for (int32_t& v : mapped.V) {
            if (v == -1) v = n;
            ok = ok && v >= 0 && v <= n;
        }
        if (ok) mesh.Triangles.push_back(mapped);
    }
    mesh.UpdateBounds();
    mesh.BuildGroups(500);
}
} // namespace

// Uses the figure's current points with its centre last. Without a texture, nothing is built.
void TMesh::BuildFromFigure(const TSkinSource& skin) {
    RecordSite(33011);
    if (!skin.Texture) return;
    std::vector<TVec2> positions = skin.Points;
    positions.push_back(skin.Centre);
    Vertices = positions;
    BuildSkin(*this, skin, positions);
}

// The rest points get a centre at (0, 0), are turned by −Angle about the origin and are then moved
// to Position, so the skin appears where the figure stands.
void TMesh::BuildFromFigureRest(const TSkinSource& skin) {
    RecordSite(33012);
    if (!skin.Texture) return;
    std::vector<TVec2> positions = skin.RestPoints;
    positions.push_back({0, 0});
    RotatePoints(positions.data(), int32_t(positions.size()), {0, 0}, -skin.Angle);
    MovePoints(positions.data(), int32_t(positions.size()), skin.Position.X, skin.Position.Y);
    Vertices = positions;
    BuildSkin(*this, skin, positions);
}

// A source index that does not name a mesh in the group is ignored and any earlier link is kept. A
// texture name takes precedence over the index; an unknown name gives -1. With index -1 and an
// empty name, reading stops at once and false is returned.
bool TMesh::ReadHeader(TByteReader& in) {
    RecordSite(33003);
    int32_t source = in.ReadInt32();
    if (Group && source >= 0 && size_t(source) < Group->Meshes.size()) {
        SetGeometrySource(Group->Meshes[size_t(source)].get());
    }
    Primitive = in.ReadInt32();
    MaxEdge = in.ReadFloat32();
    int32_t index = in.ReadInt32();
    std::string name = in.ReadString();
    if (index == -1 && name.empty()) return false;
    if (!name.empty()) {
        TMyTexture* t = TexLib.FindTexture(name);
        SetTextureIndex(t ? t->Index : -1);
    } else {
        SetTextureIndex(index);
    }
    FixedTexCoords = in.ReadBool();
    TexOffset.X = in.ReadFloat32();
    TexOffset.Y = in.ReadFloat32();
    TexScale.X = in.ReadFloat32();
    TexScale.Y = in.ReadFloat32();
    TexAngle = in.ReadFloat32();
    return !in.ShortRead;
}

// Field for field the same as ReadHeader. The caller supplies the source's index and the texture
// name, because the mesh keeps neither.
void TMesh::WriteHeader(TByteWriter& out, int32_t geometrySourceIndex, const std::string& textureName) const {
    out.WriteInt32(geometrySourceIndex);
    out.WriteInt32(Primitive);
    out.WriteFloat32(MaxEdge);
    out.WriteInt32(TextureIndex);
    out.WriteString(textureName);
    out.WriteBool(FixedTexCoords);
    out.WriteFloat32(TexOffset.X);
    out.WriteFloat32(TexOffset.Y);
    out.WriteFloat32(TexScale.X);
    out.WriteFloat32(TexScale.Y);
    out.WriteFloat32(TexAngle);
}

// The cache flag keeps spike flags from being applied. The chunks may come in any order;
// ValidateIndices reconciles them afterwards.
bool TMesh::ReadChunks(TByteReader& in, bool cache) {
    RecordSite(33004);
    int32_t stored = in.ReadInt32();
    // Every chunk takes at least its 4-byte identifier: a count beyond that
    // is damage, and only the chunks that fit are read.
    int32_t chunks = std::clamp(stored, 0, in.Remaining() / 4);
    bool ok = chunks == stored;
    for (int32_t c = 0; c < chunks && ok && !in.ShortRead; ++c) {
        int32_t id = in.ReadInt32();
        switch (id) {
        case 1: {
            // The first call's result is taken as the colour count, and the second fills 4 bytes
            // per colour.
            int32_t k = in.ReadPacked(nullptr, 0);
            if (k <= 0) break;
            std::vector<uint8_t> rgba(size_t(k) * 4);
            in.ReadPacked(rgba.data(), k);
            // Colours are kept only when they match the vertex count (WriteChunks puts them after
            // the vertices) or when MeshModeOwner is set. Otherwise they are dropped.
            if (MeshModeOwner || size_t(k) == Vertices.size()) {
                Colors.resize(size_t(k));
                for (size_t i = 0; i < size_t(k); ++i)
                    Colors[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
            } else {
                Colors.clear();
            }
            break;
        }
        case 3:
            ok = ReadPoints(in, SourceOutline);
            break;
        case 4: {
            std::vector<TVec2> points;
            ok = ReadPoints(in, points);
            if (ok) {
                // SetOutline with null points only sizes Outline and OutlinePoints. The points are
                // then assigned and SourceOutline is left alone.
                SetOutline(nullptr, int32_t(points.size()));
                Outline = points;
            }
            break;
        }
        case 5:
            ok = ReadPoints(in, Vertices);
            break;
        case 6: {
            int32_t n = in.ReadInt32();
            // 12 bytes per triangle must remain before any allocation is made. The edge chunk
            // below does the same check with 20 bytes.
            if (n < 0 || int64_t(n) * 12 > in.Remaining()) {
                ok = false;
                break;
            }
            Triangles.resize(size_t(n));
            for (TTriangle& t : Triangles)
                for (int32_t& v : t.V)
                    v = in.ReadInt32();
            break;
        }
        case 7: {
            int32_t n = in.ReadInt32();
            if (n < 0 || int64_t(n) * 20 > in.Remaining()) {
                ok = false;
                break;
            }
            Edges.resize(size_t(n));
            for (TMeshEdge& e : Edges) {
                e.Vertex = in.ReadInt32();
                e.Prev = in.ReadInt32();
                e.Next = in.ReadInt32();
                e.Skidness = in.ReadFloat32();
                e.Stickness = in.ReadFloat32();
            }
            break;
        }
        case 8: {
            bool present = in.ReadBool();
            if (present) {
                // When no manager can supply a material, the record is still read into a scratch
                // value, so the chunks after it start in the right place. A chunk marked absent
                // frees the mesh's material.
                if (!Material && Materials) Material = Materials->NewMaterial();
                if (Material) {
                    Material->Read(in);
                } else {
                    TMaterial scratch;
                    scratch.Read(in);
                }
            } else if (Material && Materials) {
                Materials->FreeMaterial(Material);
            }
            break;
        }
        case 9: {
            Skidness = in.ReadFloat32();
            Stickness = in.ReadFloat32();
            // Both colours are optional, each behind a bool. The marker byte decides whether an
            // AlphaRef float follows, and 0 is used otherwise. The 5 skipped bytes match the
            // writer's Pad(5).
            if (in.ReadBool()) Color = ReadRgba(in);
            if (in.ReadBool()) SecondColor = ReadRgba(in);
            uint8_t marker = in.ReadByte();
            AlphaRef = marker == 0xCA ? in.ReadFloat32() : 0.0f;
            in.Skip(5);
            break;
        }
        case 10: {
            int32_t n = in.ReadInt32();
            int32_t m = in.ReadInt32();
            // n flags are unpacked from m packed bytes read in place at the reader's position,
            // which Skip then passes.
            if (n < 0 || m < 0 || m > in.Remaining() || int64_t(n) > int64_t(m) * 128) {
                ok = false;
                break;
            }
            std::vector<uint8_t> flags(size_t(n), 0);
            UnpackRuns(in.Data() + in.Position, m, flags.data(), n);
            in.Skip(m);
            SetOutline(nullptr, n);
            // Flags are applied only when not reading a cache. SetOutline has already sized
            // OutlinePoints to n in either case.
            if (!cache)
                for (int32_t i = 0; i < n; ++i)
                    OutlinePoints[size_t(i)].Spike = flags[size_t(i)] != 0;
            break;
        }
        default:
            // No data follows an unknown id, so the next chunk is read right after it.
            break; // an unknown chunk has no data
        }
    }
    // Runs after all chunks, because triangles and edges may come before the vertices they name.
    ValidateIndices();
    // An animation warps the nodes as read through their box.
    UpdateSourceBounds();
    // A chunk whose count did not fit leaves the stream out of step: what
    // follows must not be read as if it were whole.
    if (!ok) in.ShortRead = true;
    return ok && !in.ShortRead;
}

void TMesh::ValidateIndices() {
    // Triangles and edges come from files: indices that point outside the
    // vertex list are dropped, and a border ring that does not hold together
    // is laid anew in array order.
    const int32_t nv = int32_t(Vertices.size());
    // With nv = 10, a triangle naming vertex 10 or -1 is removed, and so is an edge whose vertex
    // is outside 0..9.
    std::erase_if(Triangles, [&](const TTriangle& t) {
        return std::any_of(std::begin(t.V), std::end(t.V), [&](int32_t v) { return v < 0 || v >= nv; });
    });
    std::erase_if(Edges, [&](const TMeshEdge& e) { return e.Vertex < 0 || e.Vertex >= nv; });
    const int32_t ne = int32_t(Edges.size());
    bool closed = true;
    std::vector<uint8_t> seen(size_t(ne), 0);
    int32_t e = 0;
    // The walk starts at edge 0 and follows Next for ne steps. Every link must be in range, each
    // Next's Prev must point back, and no edge may be seen twice. After ne steps the walk must be
    // back at 0. For example, Next (1,2,0) with Prev (2,0,1) passes.
    for (int32_t k = 0; k < ne && closed; ++k) {
        const TMeshEdge& edge = Edges[size_t(e)];
        if (seen[size_t(e)] || edge.Next < 0 || edge.Next >= ne || edge.Prev < 0 || edge.Prev >= ne ||
            Edges[size_t(edge.Next)].Prev != e) {
            closed = false;
            break;
        }
        seen[size_t(e)] = 1;
        e = edge.Next;
    }
    // A ring that fails is rebuilt in array order: edge i gets Prev i−1 and Next i+1, modulo ne.
    if (ne > 0 && (!closed || e != 0))
        for (int32_t i = 0; i < ne; ++i) {
            Edges[size_t(i)].Prev = (i + ne - 1) % ne;
            Edges[size_t(i)].Next = (i + 1) % ne;
        }
    // Each vertex maps to the last edge that names it, and to -1 when no edge does, so that vertex
    // is not on the border.
    VertexEdge.assign(size_t(nv), -1);
    for (int32_t i = 0; i < ne; ++i)
        VertexEdge[size_t(Edges[size_t(i)].Vertex)] = i;
    // Colours read before the vertices were known follow the vertex count.
    if (!Colors.empty() && Colors.size() != Vertices.size()) Colors.resize(Vertices.size(), TRgba{});
    OutlinePoints.resize(Outline.size());
}

void TMesh::WriteChunks(TByteWriter& out) const {
    // The chunks 3, 4, 5, 6, 7, 8, 9 and 10 are always written, and colour chunk 1 is added only
    // when there are colours.
    int32_t chunks = 8 + (Colors.empty() ? 0 : 1);
    out.WriteInt32(chunks);
    WritePoints(out, 3, SourceOutline);
    WritePoints(out, 4, Outline);
    WritePoints(out, 5, Vertices);
    // Colours after the vertices, so that a reader can check their count.
    if (!Colors.empty()) {
        out.WriteInt32(1);
        std::vector<uint8_t> rgba;
        for (const TRgba& c : Colors)
            rgba.insert(rgba.end(), {c.R, c.G, c.B, c.A});
        out.WritePacked(rgba.data(), int32_t(Colors.size()));
    }
    WriteTriangleChunk(out, Triangles);
    WriteEdgeChunk(out, Edges);
    out.WriteInt32(8);
    out.WriteBool(Material != nullptr);
    if (Material) Material->Write(out);
    out.WriteInt32(9);
    out.WriteFloat32(Skidness);
    out.WriteFloat32(Stickness);
    // Both colours are always written as present, and the marker byte is always written, so
    // AlphaRef is read back.
    out.WriteBool(true);
    WriteRgba(out, Color);
    out.WriteBool(true);
    WriteRgba(out, SecondColor);
    out.WriteByte(0xCA);
    out.WriteFloat32(AlphaRef);
    out.Pad(5);
    WriteSpikeChunk(out, OutlinePoints);
}

// The cache holds the finished shape only: outline, spikes, vertices, triangles and edges. It has
// no material, colours or source outline.
void TMesh::WriteCacheChunks(TByteWriter& out) const {
    out.WriteInt32(5);
    WritePoints(out, 4, Outline);
    WriteSpikeChunk(out, OutlinePoints);
    WritePoints(out, 5, Vertices);
    WriteTriangleChunk(out, Triangles);
    WriteEdgeChunk(out, Edges);
}

// A figure-group header with default values, then the six counts the trailing note names, all
// zero. ReadMeshFile refuses the file if any of them is set.
void TMesh::WriteMeshFile(TByteWriter& out) const {
    TFigureGroupHeader header;
    WriteFigureGroupHeader(out, header);
    for (int k = 0; k < 6; ++k)
        out.WriteInt32(0); // ignored, objects, winds, waters, sky, boosts
    out.WriteInt32(MeshBlockMark);
    WriteMeshBlock(out);
}

// After the chunks come MaxEdge and 32 padding bytes. SetOutline on Outline's own data copies it
// into SourceOutline and resizes OutlinePoints.
bool TMesh::ReadMeshBlock(TByteReader& in, const std::string& fileName) {
    FileName = fileName;
    if (!ReadChunks(in, false)) return false;
    MaxEdge = in.ReadFloat32();
    in.Skip(32);
    SetOutline(Outline.data(), int32_t(Outline.size()));
    return !in.ShortRead;
}

void TMesh::WriteMeshBlock(TByteWriter& out) const {
    WriteChunks(out);
    out.WriteFloat32(MaxEdge);
    out.Pad(32);
}

// For a name ending in .GMS in any letter case, a cache beside it is tried first; for example,
// Rock.gms looks for Rock.cache. The cache holds finished triangles, so no triangulation runs. A
// missing or failing cache falls back to the mesh file.
bool TMesh::LoadMeshFile(const std::string& name) {
    RecordSite(33005);
    const std::string folder = AppDir + "Objects\\";
    std::string upper = UpperAnsi(name);
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".GMS") == 0) {
        std::string cache = folder + name.substr(0, name.size() - 4) + ".cache";
        if (MassFileExists(cache)) {
            TMassFileStream in(cache, 0);
            if (ReadChunks(in, true)) {
                FileName = name;
                if (FixedTexCoords) UpdateTexCoords();
                return true;
            }
        }
    }
    std::string path = folder + name;
    if (!MassFileExists(path)) return false;
    TMassFileStream in(path, 0);
    return ReadMeshFile(*this, in, name);
}

// Refuses a file with figures, level sound, objects, winds, waters, boosts or a sky value of 1.
// Otherwise it reads the block, triangulates the outline, splits edges longer than the stored
// MaxEdge and, when texture coordinates are fixed, maps them.
bool ReadMeshFile(TMesh& mesh, TByteReader& in, const std::string& name) {
    // A mesh file holds nothing but the mesh block.
    TFigureGroupHeader header;
    if (!ReadFigureGroupHeader(in, header, false) || header.LevelSound || header.FigureCount != 0)
        return false;
    in.ReadInt32();
    const int32_t objects = in.ReadInt32(), winds = in.ReadInt32(), waters = in.ReadInt32();
    const int32_t sky = in.ReadInt32(), boosts = in.ReadInt32();
    if (objects >= 1 || winds >= 1 || waters >= 1 || sky == 1 || boosts >= 1) return false;
    if (in.ReadInt32() != MeshBlockMark || in.ShortRead) return false;
    if (!mesh.ReadMeshBlock(in, name)) return false;
    if (!mesh.Triangulate()) return false;
    mesh.Subdivide(mesh.MaxEdge);
    if (mesh.FixedTexCoords) mesh.UpdateTexCoords();
    return true;
}

// Ear clipping over Outline. Vertices become the outline points, and there is one border edge per
// point in ring order. It succeeds only with exactly n−2 triangles; fewer than 3 points fail at
// once.
bool TMesh::Triangulate() {
    RecordSite(33006);
    const int32_t n = int32_t(Outline.size());
    if (n < 3) return false;
    PointsCentre(Outline.data(), n, Origin);
    Vertices = Outline;
    Edges.resize(size_t(n));
    for (int32_t j = 0; j < n; ++j)
        Edges[size_t(j)] = {j, (j + n - 1) % n, (j + 1) % n, 0.0f, 0.0f};
    VertexEdge.resize(size_t(n));
    for (int32_t j = 0; j < n; ++j)
        VertexEdge[size_t(j)] = j;
    Triangles.clear();
    Triangles.reserve(size_t(n - 2));

    std::vector<int32_t> next(static_cast<size_t>(n)), prev(static_cast<size_t>(n));
    std::vector<float> key(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        next[size_t(i)] = (i + 1) % n;
        prev[size_t(i)] = (i + n - 1) % n;
    }
    const std::vector<TVec2>& P = Outline;
    // A node's key is the squared distance to the node two ahead, which is the cut that removing
    // the node between them would add. For example, (0,0) to (3,4) gives 25.
    auto computeKey = [&](int32_t i) {
        TVec2 d = P[size_t(next[size_t(next[size_t(i)])])] - P[size_t(i)];
        float k = d.X * d.X + d.Y * d.Y;
        // A point that is not a number sorts last instead of breaking the order.
        key[size_t(i)] = k == k ? k : std::numeric_limits<float>::infinity();
    };
    for (int32_t i = 0; i < n; ++i)
        computeKey(i);

    const TPointGrid grid(P);
    std::vector<uint8_t> cut(size_t(n), 0);
    // The ear at node p is the triangle p, next, next-next, and cutting it removes the middle
    // node. Cut nodes stay in the point grid but are flagged, and that flag goes to
    // PointInTriangle.
    auto isEar = [&](int32_t p) {
        return IsOutlineEar(P, grid, p, next[size_t(p)], next[size_t(next[size_t(p)])], &cut);
    };

    // Each round cuts the first ear in the ring's key order (see
    // SortRingByKey). A node's ear status depends only on its two successors,
    // so only the two nodes next to a cut change; the ears are kept by key,
    // and the order among equal keys is worked out from where the walk starts
    // and where it first meets a smaller key.
    TKeyTree keys(key);
    // Maps each key to the nodes with that key that are currently ears. file keeps the map in step
    // with the ear flags and removes a key once its set is empty, so begin() always gives the
    // smallest ear key.
    std::map<float, std::set<int32_t>> ears;
    std::vector<uint8_t> ear(size_t(n), 0);
    auto file = [&](int32_t i, bool on) {
        if (on == bool(ear[size_t(i)])) return;
        ear[size_t(i)] = on;
        if (on) {
            ears[key[size_t(i)]].insert(i);
        } else {
            auto group = ears.find(key[size_t(i)]);
            group->second.erase(i);
            if (group->second.empty()) ears.erase(group);
        }
    };
    for (int32_t i = 0; i < n; ++i)
        file(i, isEar(i));

    // A point on a straight run between its neighbours, or all but: within
    // float noise of the line (a floor traced at y = 199.99997 beside 200)
    // and not turning back.
    auto nearlyStraight = [&](int32_t i) {
        const TVec2 a = P[size_t(i)], b = P[size_t(next[size_t(i)])],
                    c = P[size_t(next[size_t(next[size_t(i)])])];
        const TVec2 u = b - a, v = c - b;
        const double cross = double(u.X) * v.Y - double(u.Y) * v.X;
        const double dot = double(u.X) * v.X + double(u.Y) * v.Y;
        const double lengths = std::hypot(double(u.X), double(u.Y)) * std::hypot(double(v.X), double(v.Y));
        // The turn's sine must be at most 1e-5 and the run must not turn back. For example, u =
        // (10, 0) and v = (10, 0.00003) give cross 0.0003 against a limit of about 0.001.
        return dot >= 0 && std::fabs(cross) <= 1e-5 * lengths;
    };

    auto plainEar = [&](int32_t i) {
        const int32_t j = next[size_t(i)], k = next[size_t(j)];
        const TVec2 a = P[size_t(i)], b = P[size_t(j)], c = P[size_t(k)];
        const double turn = double(b.X - a.X) * (c.Y - b.Y) - double(b.Y - a.Y) * (c.X - b.X);
        // A strict positive turn is needed. Only nodes still in the ring are tested, by walking
        // the ring rather than using the grid.
        if (!(turn > 0)) return false;
        for (int32_t m = next[size_t(k)]; m != i; m = next[size_t(m)])
            if (PointInTriangle(a, b, c, P[size_t(m)], true)) return false;
        return true;
    };

    int32_t start = 0, ringSize = n;
    // The round cap bounds the loop. It also stops once n−2 triangles exist or the ring is down to
    // one node.
    for (int32_t round = 0; round < 100000 && int32_t(Triangles.size()) < n - 2 && ringSize > 1; ++round) {
        int32_t chosen = -1;
        if (ears.empty()) {
            // Float noise along a straight run can leave no ear to cut: the
            // middle point of such a run goes with a triangle of no area,
            // which leaves the shape as it was, and the ears come back. An
            // outline without area (a line, or one running the wrong way)
            // stays refused.
            if (!(OutlineArea2(Outline) > 0)) break;
            // Both fallbacks walk the ring from start. A nearly straight node is preferred to a
            // plain ear, and if neither is found the loop stops and the result is false.
            for (int32_t i = start, k = 0; k < ringSize && chosen < 0; ++k, i = next[size_t(i)])
                if (nearlyStraight(i)) chosen = i;
            // Or points already cut lie within float noise of the ring: a
            // corner that turns the right way with no point of the ring in
            // its triangle is an ear of what is left.
            for (int32_t i = start, k = 0; k < ringSize && chosen < 0; ++k, i = next[size_t(i)])
                if (plainEar(i)) chosen = i;
            if (chosen < 0) break;
        } else {
            const float K = ears.begin()->first;
            const std::set<int32_t>& group = ears.begin()->second;
            // f is the first node with a key below K, searched by index from start to the end and
            // then from 0. The tree holds cut nodes as infinity, so they never count.
            int32_t f = keys.FirstBelow(start, n, K);
            if (f < 0) f = keys.FirstBelow(0, start, K);
            if (f < 0) {
                // No smaller key anywhere: every node went to the front, the last walked first.
                auto it = group.lower_bound(start);
                // For example, with ears {2, 5, 9} and start 6, the walk goes 9, 2, 5, so 5 is
                // walked last and chosen. With start 1, 9 is chosen.
                chosen = it != group.begin() ? *std::prev(it) : *group.rbegin();
            } else {
                // Nodes walked before the smaller key went to the front, the last of them first.
                if (start < f) {
                    auto it = group.lower_bound(f);
                    if (it != group.begin() && *std::prev(it) >= start) chosen = *std::prev(it);
                } else if (start > f) {
                    auto it = group.lower_bound(f);
                    if (it != group.begin())
                        chosen = *std::prev(it);
                    else if (*group.rbegin() >= start)
                        chosen = *group.rbegin();
                }
                // Otherwise the first one walked after it.
                if (chosen < 0) {
                    auto it = group.upper_bound(f);
                    chosen = it != group.end() ? *it : *group.begin();
                }
            }
        }
        const int32_t q = next[size_t(chosen)], r = next[size_t(q)];
        Triangles.push_back({{chosen, q, r}});
        // The middle node q leaves the ring. Its key becomes infinity, and chosen is linked
        // straight to r.
        cut[size_t(q)] = 1;
        file(q, false);
        keys.Set(q, std::numeric_limits<float>::infinity());
        next[size_t(chosen)] = r;
        prev[size_t(r)] = chosen;
        --ringSize;
        start = chosen;
        // Only chosen and its predecessor have a changed successor pair, so only their keys and
        // ear status are worked out again. A ring of two nodes holds no ear.
        for (int32_t i : {chosen, prev[size_t(chosen)]}) {
            file(i, false);
            computeKey(i);
            keys.Set(i, key[size_t(i)]);
            file(i, ringSize > 2 && isEar(i));
        }
    }
    // Bounds are updated even when the triangulation fails.
    UpdateBounds();
    UpdateSourceBounds();
    return int32_t(Triangles.size()) == n - 2;
}

namespace {
// Exact coordinates as a hash key; −0 and +0 are the same point, and a point
// that is not a number equals nothing.
bool CoordinateKey(TVec2 p, uint64_t& key) {
    // Returns false for NaN, so such a vertex is never matched. Since −0 == 0, either zero becomes
    // +0 before the bits are taken; X goes in the high 32 bits and Y in the low 32.
    if (p.X != p.X || p.Y != p.Y) return false;
    float x = p.X == 0 ? 0.0f : p.X, y = p.Y == 0 ? 0.0f : p.Y;
    uint32_t bx, by;
    std::memcpy(&bx, &x, 4);
    std::memcpy(&by, &y, 4);
    key = uint64_t(bx) << 32 | by;
    return true;
}
} // namespace

int32_t TMesh::AddVertex(TVec2 m, int32_t edgeX, int32_t edgeY) {
    // The latest vertex with exactly these coordinates, as a search from the
    // last vertex backwards would find it.
    uint64_t coordinates = 0;
    // A midpoint already made for the shared edge of a neighbouring triangle is found here and
    // reused, so both triangles use one vertex. A reused vertex gets no new edge.
    bool hashable = CoordinateKey(m, coordinates);
    if (hashable) {
        auto found = VertexLookup.find(coordinates);
        if (found != VertexLookup.end()) return found->second;
    }
    if (Vertices.size() == Vertices.capacity()) Vertices.reserve(Vertices.size() + 1000);
    int32_t index = int32_t(Vertices.size());
    Vertices.push_back(m);
    if (hashable) VertexLookup[coordinates] = index;
    int32_t edge = -1;
    if (edgeX >= 0 && edgeY >= 0) {
        const TMeshEdge& ex = Edges[size_t(edgeX)];
        if (ex.Next == edgeY || ex.Prev == edgeY) {
            // The new border edge goes between the two, whichever way the ring runs.
            int32_t first = ex.Next == edgeY ? edgeX : edgeY;
            int32_t second = first == edgeX ? edgeY : edgeX;
            edge = int32_t(Edges.size());
            if (Edges.size() == Edges.capacity()) Edges.reserve(Edges.size() + 250);
            Edges.push_back({index, first, second, 0.0f, 0.0f});
            Edges[size_t(first)].Next = edge;
            Edges[size_t(second)].Prev = edge;
        }
    }
    VertexEdge.push_back(edge);
    return index;
}

// Splits triangle t at the midpoint of its longest edge when that edge is longer than MaxEdge; an
// edge exactly MaxEdge long is kept. Triangle X,Y,Z becomes X,m,Z in place, plus m,Y,Z at the end,
// with the same turning.
bool TMesh::SplitLongest(int32_t t) {
    TTriangle tri = Triangles[size_t(t)];
    TVec2 A = Vertices[size_t(tri.V[0])], B = Vertices[size_t(tri.V[1])], C = Vertices[size_t(tri.V[2])];
    float lab = Length(B - A), lbc = Length(C - B), lca = Length(A - C);
    float M = std::max({lca, lbc, lab});
    if (M < MaxEdge) return false;
    const float lengths[3] = {lab, lbc, lca};
    for (int k = 0; k < 3; ++k) {
        if (lengths[k] != M || !(lengths[k] > MaxEdge)) continue;
        int32_t X = tri.V[k], Y = tri.V[(k + 1) % 3], Z = tri.V[(k + 2) % 3];
        TVec2 mid = (Vertices[size_t(X)] + Vertices[size_t(Y)]) * 0.5f;
        // Ends beyond VertexEdge count as interior, so only a split between two border vertices
        // can add a border edge.
        int32_t ex = size_t(X) < VertexEdge.size() ? VertexEdge[size_t(X)] : -1;
        int32_t ey = size_t(Y) < VertexEdge.size() ? VertexEdge[size_t(Y)] : -1;
        int32_t m = AddVertex(mid, ex, ey);
        if (Triangles.size() == Triangles.capacity()) Triangles.reserve(Triangles.size() + 1000);
        Triangles.push_back({{m, Y, Z}});
        Triangles[size_t(t)].V[(k + 1) % 3] = m;
        return true;
    }
    return false;
}

void TMesh::Subdivide(float maxEdge) {
    RecordSite(33007);
    // Zero, negative or NaN lengths do nothing.
    if (!(maxEdge > 0)) return;
    MaxEdge = maxEdge;
    if (VertexEdge.size() < Vertices.size()) VertexEdge.resize(Vertices.size(), -1);
    VertexLookup.clear();
    // Filled in ascending order, so for repeated coordinates the latest index wins, as AddVertex
    // expects.
    for (size_t i = 0; i < Vertices.size(); ++i) {
        uint64_t coordinates;
        if (CoordinateKey(Vertices[i], coordinates)) VertexLookup[coordinates] = int32_t(i);
    }
    // A damaged file's tiny edge length over a wide outline would split for
    // ever: the splitting stops at a quarter of a million triangles, far
    // beyond any mesh a level holds.
    constexpr size_t MaxSubdividedTriangles = size_t(1) << 18;
    // t moves on only when triangle t needs no more splitting, so one triangle is split again and
    // again until all its edges fit.
    for (int32_t t = 0; t < int32_t(Triangles.size()) && Triangles.size() < MaxSubdividedTriangles;)
        if (!SplitLongest(t)) ++t;
    VertexLookup.clear();
    Vertices.shrink_to_fit();
    Triangles.shrink_to_fit();
    Edges.shrink_to_fit();
    // Vertices changed, so the outline is read back from the border ring, and texture coordinates
    // are mapped anew. Colours are dropped because they no longer match the vertex count.
    // OutlineFromEdges does nothing while Warped is empty.
    OutlineFromEdges();
    UpdateTexCoords();
    Colors.clear();
}

void TMesh::UpdateTexCoords() {
    RecordSite(33008);
    if (!Texture) return;
    TTexFrame f = FrameOf(Texture);
    // A grid mesh maps pixel positions straight into the texture's range. For example, x = 128 on
    // a 256-wide texture gives U0 + USize/2.
    if (GridMesh) {
        if (Triangles.empty()) return;
        TexCoords.resize(Vertices.size());
        for (size_t i = 0; i < Vertices.size(); ++i)
            TexCoords[i] = {f.U0 + f.USize * (f.W != 0 ? Vertices[i].X / f.W : 0.0f),
                            f.V0 + f.VSize * (f.H != 0 ? Vertices[i].Y / f.H : 0.0f)};
        return;
    }
    // Otherwise a planar mapping: d = centre − point − TexOffset is turned by TexAngle and scaled
    // by TexScale over the texture size. For example, angle 0, scale 1, W = 256, fixed coordinates
    // and vertex (−128, 0) give u = 0.5. Points come from the geometry source, so a shared shape
    // gets this mesh's mapping.
    const float ku = f.W != 0 ? TexScale.X / f.W : 0.0f;
    const float kv = f.H != 0 ? TexScale.Y / f.H : 0.0f;
    const TMesh& g = Geometry();
    const std::vector<TVec2>& points = FixedTexCoords ? g.Vertices : g.Positions();
    const TVec2 centre = FixedTexCoords ? TVec2{0, 0} : g.Origin;
    const float c = std::cos(TexAngle), s = std::sin(TexAngle);
    TexCoords.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        TVec2 d = centre - points[i] - TexOffset;
        TexCoords[i] = {(c * d.X + s * d.Y) * ku, (-s * d.X + c * d.Y) * kv};
    }
}

// Walks the border ring from edge 0 along Next and writes each edge vertex's warped position into
// Outline in ring order. A bad link ends the walk early, and a vertex outside Warped keeps the old
// point.
void TMesh::OutlineFromEdges() {
    if (Edges.empty() || Warped.empty()) return;
    if (Outline.size() != Edges.size()) Outline.resize(Edges.size());
    if (OutlinePoints.size() != Outline.size()) OutlinePoints.resize(Outline.size());
    int32_t e = 0;
    for (size_t i = 0; i < Edges.size(); ++i) {
        int32_t v = Edges[size_t(e)].Vertex;
        Outline[i] = size_t(v) < Warped.size() ? Warped[size_t(v)] : Outline[i];
        e = Edges[size_t(e)].Next;
        if (e < 0 || size_t(e) >= Edges.size()) break;
    }
}

void TMesh::UpdatePointNormals() {
    const size_t n = Outline.size();
    OutlinePoints.resize(n);
    for (size_t i = 0; i < n; ++i) {
        TVec2 a = Unit(Outline[(i + n - 1) % n] - Outline[i]);
        TVec2 b = Unit(Outline[(i + 1) % n] - Outline[i]);
        // The negated sum of the unit vectors to both neighbours points away from them. A straight
        // run sums to zero, and Unit turns that into (0, 1).
        OutlinePoints[i].Normal = Unit(TVec2{-(a.X + b.X), -(a.Y + b.Y)});
    }
}

void TMesh::UpdateEdgeNormals() {
    const size_t n = Outline.size();
    EdgeNormals.resize(n);
    for (size_t i = 0; i < n; ++i) {
        TVec2 d = Outline[(i + 1) % n] - Outline[i];
        float len = Length(d);
        if (len != 0) d = {d.X / len, d.Y / len};
        // The unit edge direction turned to (dy, −dx). A zero-length edge keeps a zero normal.
        EdgeNormals[i] = {d.Y, -d.X};
    }
}

void TMesh::UpdateBounds() {
    // A mesh with a geometry source keeps the bounds BuildGroups copied from it. Otherwise the
    // margin is added to each side and the group's union is redone.
    if (GeometrySource) return;
    TBox2 b = BoxOf(Positions());
    Bounds = {b.Left + BoundsMargin.Left, b.Top + BoundsMargin.Top, b.Right + BoundsMargin.Right,
              b.Bottom + BoundsMargin.Bottom};
    if (Group) Group->UpdateBounds();
    Center = {(Bounds.Left + Bounds.Right) / 2, (Bounds.Top + Bounds.Bottom) / 2};
}

void TMesh::UpdateSourceBounds() {
    SourceBounds = BoxOf(Vertices);
}

void TMesh::UpdateGroupBounds() {
    // Draw culls against this box: the union of the group boxes, or the whole bounds when there
    // are no groups.
    if (Groups.empty()) {
        GroupBounds = Bounds;
        return;
    }
    GroupBounds = Groups.front().Box;
    for (const auto& g : Groups)
        GroupBounds = Union(GroupBounds, g.Box);
}

// Sorts triangles into square cells of cellSize by the centre of each triangle's box. Groups
// follow cell id (column + row·columns), and GroupedTriangles holds each group's triangles in one
// block, in their original order. For example, 1000 units wide with cellSize 300 gives 3 columns,
// and a centre at x = 950 lands in column 2.
bool TMesh::BuildGroups(float cellSize) {
    RecordSite(33009);
    Groups.clear();
    GroupedTriangles.clear();
    const TMesh* geometry = this;
    if (GeometrySource) {
        geometry = &Geometry();
        Bounds = geometry->Bounds;
        if (!(Bounds.Right - Bounds.Left > 0) || !(Bounds.Bottom - Bounds.Top > 0)) return false;
    } else {
        UpdateBounds();
    }
    const std::vector<TVec2>& pos = geometry->Positions();
    const std::vector<TTriangle>& tris = geometry->Triangles;
    if (pos.empty() || tris.empty() || !(cellSize > 0)) {
        UpdateGroupBounds();
        return false;
    }
    const float x0 = Bounds.Left, y0 = Bounds.Top;
    const float width = Bounds.Right - Bounds.Left, height = Bounds.Bottom - Bounds.Top;
    // Cell counts from a damaged box are capped; group ids stay 64-bit.
    auto cells = [&](float extent) -> int64_t {
        // An extent smaller than one cell gives 0 cells and a scale of 0, so every triangle falls
        // into the single forced cell.
        double c = double(extent) / double(cellSize);
        return c >= 1 ? int64_t(std::min(c, double(1 << 20))) : 0;
    };
    int64_t columns = cells(width), rows = cells(height);
    const float kx = width > 0 ? float(columns) / width : 0.0f;
    const float ky = height > 0 ? float(rows) / height : 0.0f;
    columns = std::max<int64_t>(columns, 1);
    rows = std::max<int64_t>(rows, 1);
    std::vector<int64_t> ids; // group id per triangle, −1 when dropped
    ids.reserve(tris.size());
    // Triangles are dropped only when the colours cover every position and all three corners have
    // alpha at most 15.
    const bool colours = !geometry->Colors.empty() && geometry->Colors.size() >= pos.size();
    const std::vector<TRgba>& cols = geometry->Colors;
    auto cell = [](float v, int64_t count) -> int64_t {
        if (!(v > 0)) return 0;
        return v >= float(count - 1) ? count - 1 : int64_t(v);
    };
    for (const TTriangle& tri : tris) {
        if (colours && cols[size_t(tri.V[0])].A <= 15 && cols[size_t(tri.V[1])].A <= 15 &&
            cols[size_t(tri.V[2])].A <= 15) {
            ids.push_back(-1);
            continue;
        }
        TVec2 a = pos[size_t(tri.V[0])], b = pos[size_t(tri.V[1])], c = pos[size_t(tri.V[2])];
        float cx = (std::min({a.X, b.X, c.X}) + std::max({a.X, b.X, c.X})) / 2;
        float cy = (std::min({a.Y, b.Y, c.Y}) + std::max({a.Y, b.Y, c.Y})) / 2;
        ids.push_back(cell((cx - x0) * kx, columns) + cell((cy - y0) * ky, rows) * columns);
    }
    // Groups in cell order, empty ones left out.
    std::vector<int64_t> used;
    for (int64_t id : ids)
        if (id >= 0) used.push_back(id);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    Groups.resize(used.size());
    std::vector<int32_t> counts(used.size(), 0);
    auto groupIndex = [&](int64_t id) {
        return int32_t(std::lower_bound(used.begin(), used.end(), id) - used.begin());
    };
    // A counting pass sets each group's First from the running total, and the fill pass below
    // advances Count back up to the group's size.
    for (int64_t id : ids)
        if (id >= 0) ++counts[size_t(groupIndex(id))];
    int32_t first = 0;
    for (size_t g = 0; g < used.size(); ++g) {
        Groups[g].First = first;
        Groups[g].Count = 0;
        first += counts[g];
    }
    GroupedTriangles.resize(size_t(first));
    std::vector<bool> boxed(used.size(), false);
    for (size_t t = 0; t < tris.size(); ++t) {
        if (ids[t] < 0) continue;
        TFragment_Of_Triangles& g = Groups[size_t(groupIndex(ids[t]))];
        GroupedTriangles[size_t(g.First + g.Count++)] = tris[t];
        const TTriangle& tri = tris[t];
        TVec2 a = pos[size_t(tri.V[0])], b = pos[size_t(tri.V[1])], c = pos[size_t(tri.V[2])];
        TBox2 box{std::min({a.X, b.X, c.X}), std::min({a.Y, b.Y, c.Y}), std::max({a.X, b.X, c.X}),
                  std::max({a.Y, b.Y, c.Y})};
        size_t gi = size_t(&g - Groups.data());
        // The first triangle sets the group's box and later ones widen it.
        g.Box = boxed[gi] ? Union(g.Box, box) : box;
        boxed[gi] = true;
    }
    UpdateGroupBounds();
    return true;
}

// Boxes are shifted directly, not rebuilt from the points.
void TMesh::Translate(float dx, float dy) {
    TVec2 d{dx, dy};
    Origin += d;
    for (TVec2& p : Outline)
        p += d;
    for (TVec2& p : Vertices)
        p += d;
    Bounds = {Bounds.Left + dx, Bounds.Top + dy, Bounds.Right + dx, Bounds.Bottom + dy};
    for (auto& g : Groups)
        g.Box = {g.Box.Left + dx, g.Box.Top + dy, g.Box.Right + dx, g.Box.Bottom + dy};
    GroupBounds = {GroupBounds.Left + dx, GroupBounds.Top + dy, GroupBounds.Right + dx,
                   GroupBounds.Bottom + dy};
}

void TMesh::Rotate(TVec2 centre, float angle) {
    RotatePoints(&Origin, 1, centre, angle);
    RotatePoints(Outline.data(), int32_t(Outline.size()), centre, angle);
    RotatePoints(Vertices.data(), int32_t(Vertices.size()), centre, angle);
    // Edge normals come from the turned Outline, and the bounds are rebuilt from the positions.
    UpdateEdgeNormals();
    UpdateBounds();
}

void TMesh::Scale(TVec2 centre, float sx, float sy) {
    ScalePoints(&Origin, 1, centre, sx, sy);
    ScalePoints(Outline.data(), int32_t(Outline.size()), centre, sx, sy);
    ScalePoints(Vertices.data(), int32_t(Vertices.size()), centre, sx, sy);
    UpdateEdgeNormals();
}

// With groups, only groups whose box holds p are searched, so triangles dropped as transparent are
// never hit.
bool TMesh::ContainsPoint(TVec2 p) const {
    const TMesh& g = Geometry();
    if (!PointInBox(p, g.Bounds)) return false;
    const std::vector<TVec2>& pos = g.Positions();
    auto inside = [&](const TTriangle& t) {
        return PointInTriangle(pos[size_t(t.V[0])], pos[size_t(t.V[1])], pos[size_t(t.V[2])], p, false);
    };
    if (!g.Groups.empty()) {
        for (const auto& grp : g.Groups) {
            if (!PointInBox(p, grp.Box)) continue;
            for (int32_t i = 0; i < grp.Count; ++i)
                if (inside(g.GroupedTriangles[size_t(grp.First + i)])) return true;
        }
        return false;
    }
    return std::any_of(g.Triangles.begin(), g.Triangles.end(), inside);
}

void TMesh::VerticalGradient(TRgba a, TRgba b) {
    UpdateBounds();
    SetColorCount(int32_t(Vertices.size()));
    const float y0 = Bounds.Top, y1 = Bounds.Bottom;
    const std::vector<TVec2>& pos = Positions();
    for (size_t i = 0; i < Colors.size() && i < pos.size(); ++i) {
        // t runs from Bounds.Top to Bounds.Bottom, margins included. A flat box gives every vertex
        // colour a. Each channel adds t·(to − from), truncated and clamped; for example, 0 to 255
        // at t = 0.5 gives 127.
        float t = y1 != y0 ? (pos[i].Y - y0) / (y1 - y0) : 0.0f;
        auto channel = [t](uint8_t from, uint8_t to) {
            float v = t * float(int(to) - int(from));
            int d = std::isfinite(v) ? int(v) : 0;
            return uint8_t(std::clamp(int(from) + d, 0, 255));
        };
        Colors[i] = {channel(a.R, b.R), channel(a.G, b.G), channel(a.B, b.B), channel(a.A, b.A)};
    }
}

// Each triangle is its own Begin/End batch. Without per-vertex colours the mesh colour is set once
// per triangle. Indices outside the geometry's positions are skipped, and texture coordinates are
// sent only where they exist.
void TMesh::DrawRun(const std::vector<TTriangle>& triangles, int32_t first, int32_t count) {
    TRenderBackend& r = Renderer();
    const TMesh& g = Geometry();
    const std::vector<TVec2>& pos = g.Positions();
    const bool perVertex = !Colors.empty();
    for (int32_t i = first; i < first + count; ++i) {
        const TTriangle& t = triangles[size_t(i)];
        r.Begin(Gl::Triangles);
        if (!perVertex) r.Color4ub(Color.R, Color.G, Color.B, Color.A);
        for (int32_t v : t.V) {
            if (size_t(v) >= pos.size()) continue;
            if (perVertex && size_t(v) < Colors.size()) {
                const TRgba& c = Colors[size_t(v)];
                r.Color4ub(c.R, c.G, c.B, c.A);
            }
            if (size_t(v) < TexCoords.size()) r.TexCoord2f(TexCoords[size_t(v)].X, TexCoords[size_t(v)].Y);
            r.Vertex2f(pos[size_t(v)].X, pos[size_t(v)].Y);
        }
        r.End();
    }
}

void TMesh::Draw(int32_t) {
    RecordSite(33010);
    const TMesh& g = Geometry();
    // The geometry's group box decides whether anything is drawn. An animation frame takes
    // precedence over the texture, and an id of 0 turns texturing off.
    if (!BoxesOverlap(g.GroupBounds, ViewRect)) return;
    TRenderBackend& r = Renderer();
    if (AlphaRef != 0) r.AlphaFunc(Gl::Greater, AlphaRef);
    TMyTexture* texture = FrameAnim ? FrameAnim->CurrentFrameTexture() : nullptr;
    if (!texture) texture = Texture;
    int32_t id = texture ? texture->TextureId() : 0;
    if (id > 0) {
        r.Enable(Gl::Texture2D);
        BindTexture(uint32_t(id));
    } else {
        r.Disable(Gl::Texture2D);
    }
    r.Color4ub(Color.R, Color.G, Color.B, Color.A);
    if (Material) Material->Apply();
    // A piece opaque in its texture and its colours hides what lies below
    // whatever the blend pair does with it, and every fragment passes the
    // alpha test below 1: no blending and no test, the same pixels, and the
    // driver may shade whole tiles the quick way.
    const bool unblended = !PlainFrames && CachedBlendOn && BlendKeepsOpaque() && DrawsOpaque(texture, id);
    const bool untested = unblended && AlphaRef < 1.0f;
    if (unblended) SetBlending(false);
    if (untested) r.Disable(Gl::AlphaTest);
    if (g.Groups.empty()) {
        DrawRun(g.Triangles, 0, int32_t(g.Triangles.size()));
    } else {
        int32_t runStart = -1, runCount = 0;
        const TFragment_Of_Triangles* runGroup = nullptr;
        bool prevVisible = false;
        auto flush = [&]() {
            if (runStart < 0) return;
            if (MeshLightsOn && ApplyGroupLights && runGroup) ApplyGroupLights(*runGroup);
            DrawRun(g.GroupedTriangles, runStart, runCount);
            runStart = -1;
            runCount = 0;
        };
        for (const auto& grp : g.Groups) {
            bool visible = BoxesOverlap(grp.Box, ViewRect);
            if (!visible) {
                flush();
                prevVisible = false;
                continue;
            }
            // Groups lie back to back in GroupedTriangles, so a visible Joinable group right after
            // a visible one just lengthens the current run. Any other visible group starts a new
            // run.
            if (grp.Joinable && prevVisible && runStart >= 0) {
                runCount += grp.Count;
            } else {
                flush();
                runStart = grp.First;
                runCount = grp.Count;
                runGroup = &grp;
            }
            prevVisible = true;
        }
        flush();
    }
    if (unblended) SetBlending(true);
    if (untested) r.Enable(Gl::AlphaTest);
    if (AlphaRef != 0) r.AlphaFunc(Gl::Greater, 0.0f);
}

bool TMesh::DrawsOpaque(const TMyTexture* texture, int32_t id) const {
    // A textured draw also needs a texture marked opaque. Untextured draws depend only on the
    // colours.
    if (id > 0 && !(texture && texture->Opaque)) return false;
    // The mesh colour also stands for vertices past the colour list.
    if (Color.A != 255) return false;
    return std::all_of(Colors.begin(), Colors.end(), [](const TRgba& c) { return c.A == 255; });
}

// About one cell per point, side ceil(√n) capped at 1024; for example, 10 points give 4×4 cells.
// Points that are not finite are left out. Members lists point indices cell by cell, and cell c
// covers Start[c] up to Start[c+1].
TPointGrid::TPointGrid(const std::vector<TVec2>& points) {
    TBox2 box{0, 0, 0, 0};
    bool any = false;
    for (const TVec2& p : points) {
        if (p.X != p.X || p.Y != p.Y || !std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
        box = any ? TBox2{std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X),
                          std::max(box.Bottom, p.Y)}
                  : TBox2{p.X, p.Y, p.X, p.Y};
        any = true;
    }
    Left = box.Left;
    Top = box.Top;
    // About one point per cell.
    const double side = std::max<double>(1, std::ceil(std::sqrt(double(points.size()))));
    Columns = Rows = int32_t(std::min(side, 1024.0));
    const double w = double(box.Right) - box.Left, h = double(box.Bottom) - box.Top;
    // A flat extent gives a scale of 0, so all points fall into the first column or row.
    ScaleX = w > 0 ? float(double(Columns) / w) : 0.0f;
    ScaleY = h > 0 ? float(double(Rows) / h) : 0.0f;
    Start.assign(size_t(Columns) * size_t(Rows) + 1, 0);
    std::vector<int32_t> cellOf(points.size(), -1);
    for (size_t i = 0; i < points.size(); ++i) {
        const TVec2 p = points[i];
        if (p.X != p.X || p.Y != p.Y || !std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
        cellOf[i] = Cell(Column(p.X), Row(p.Y));
        ++Start[size_t(cellOf[i]) + 1];
    }
    for (size_t c = 1; c < Start.size(); ++c)
        Start[c] += Start[c - 1];
    Members.resize(size_t(Start.back()));
    std::vector<int32_t> fill(Start.begin(), Start.end() - 1);
    for (size_t i = 0; i < points.size(); ++i)
        if (cellOf[i] >= 0) Members[size_t(fill[size_t(cellOf[i])]++)] = int32_t(i);
}

int32_t TPointGrid::Column(float x) const {
    float c = (x - Left) * ScaleX;
    // NaN and negatives map to 0 and anything past the end maps to the last column, so every
    // finite point has a cell.
    if (!(c > 0)) return 0;
    return c >= float(Columns - 1) ? Columns - 1 : int32_t(c);
}

int32_t TPointGrid::Row(float y) const {
    float r = (y - Top) * ScaleY;
    if (!(r > 0)) return 0;
    return r >= float(Rows - 1) ? Rows - 1 : int32_t(r);
}

bool IsOutlineEar(const std::vector<TVec2>& P, const TPointGrid& grid, int32_t p, int32_t q, int32_t r,
                  const std::vector<uint8_t>* cut) {
    TVec2 a = P[size_t(p)], b = P[size_t(q)], c = P[size_t(r)];
    // Three points on one horizontal or vertical line make no ear.
    if (a.Y == b.Y && b.Y == c.Y) return false;
    if (a.X == b.X && b.X == c.X) return false;
    const TVec2 tri[3] = {a, b, c};
    // The third corner must not lie on the positive side of any edge; a corner that coincides with
    // an edge end is passed over.
    for (int k = 0; k < 3; ++k) {
        TVec2 e = tri[k], f = tri[(k + 1) % 3], g = tri[(k + 2) % 3];
        if (g == e || g == f) continue;
        if ((g.X - e.X) * (f.Y - e.Y) - (g.Y - e.Y) * (f.X - e.X) > 0) return false;
    }
    TBox2 box{std::min({a.X, b.X, c.X}), std::min({a.Y, b.Y, c.Y}), std::max({a.X, b.X, c.X}),
              std::max({a.Y, b.Y, c.Y})};
    // Only the points in the cells under the box can lie in it.
    return grid.None(box, [&](int32_t i) {
        const bool gone = cut && (*cut)[size_t(i)];
        return i != p && i != q && i != r && PointInBox(P[size_t(i)], box) &&
               PointInTriangle(a, b, c, P[size_t(i)], gone);
    });
}

// A min-tree with Size a power of two no smaller than the key count. Leaves sit at Size+i and
// padding leaves are infinity. For example, 5 keys give Size 8 and 16 entries, with the overall
// minimum at 1.
TKeyTree::TKeyTree(const std::vector<float>& keys) {
    Size = 1;
    while (Size < int32_t(keys.size()))
        Size *= 2;
    Min.assign(size_t(2 * Size), std::numeric_limits<float>::infinity());
    for (size_t i = 0; i < keys.size(); ++i)
        Min[size_t(Size) + i] = keys[i];
    for (int32_t i = Size - 1; i >= 1; --i)
        Min[size_t(i)] = std::min(Min[size_t(2 * i)], Min[size_t(2 * i + 1)]);
}

// Changes the leaf and redoes the minimum of each ancestor up to the root.
void TKeyTree::Set(int32_t i, float v) {
    size_t at = size_t(Size + i);
    Min[at] = v;
    for (at /= 2; at >= 1; at /= 2)
        Min[at] = std::min(Min[2 * at], Min[2 * at + 1]);
}

// Returns the smallest index in [lo, hi) whose key is below k, or -1. The left half is tried
// first, and subtrees outside the range or with no smaller key are skipped. A NaN key never
// counts.
int32_t TKeyTree::FirstBelow(int32_t lo, int32_t hi, float k) const {
    return Descend(1, 0, Size, lo, hi, k);
}

int32_t TKeyTree::Descend(int32_t node, int32_t from, int32_t to, int32_t lo, int32_t hi, float k) const {
    if (to <= lo || hi <= from || !(Min[size_t(node)] < k)) return -1;
    if (to - from == 1) return from;
    const int32_t mid = (from + to) / 2;
    int32_t found = Descend(2 * node, from, mid, lo, hi, k);
    return found >= 0 ? found : Descend(2 * node + 1, mid, to, lo, hi, k);
}

std::vector<int32_t> SortRingByKey(const std::vector<float>& keys) {
    // Walking the ring, each node goes in front of the first entry with a
    // larger key, or to the very front when its key does not exceed the
    // smallest so far. The result is sorted by key; within equal keys the
    // nodes that went to the front come first, the latest first, then the
    // others in walking order. Sorting by that composite key gives the same
    // order without the quadratic inserts.
    struct TRanked {
        float Key;
        int32_t Rank;
        int32_t Index;
    };
    const int32_t n = int32_t(keys.size());
    std::vector<TRanked> ranked;
    ranked.reserve(keys.size());
    float smallest = 0;
    for (int32_t k = 0; k < n; ++k) {
        float kv = keys[size_t(k)];
        bool front = k == 0 || kv <= smallest;
        smallest = k == 0 ? kv : std::min(smallest, kv);
        // Nodes sent to the front get rank −k, so later ones come first; the others get n+k,
        // keeping walking order. All front ranks come before the others. For example, keys [3, 5,
        // 3, 1] give the order [3, 2, 0, 1].
        ranked.push_back({kv, front ? -k : n + k, k});
    }
    std::sort(ranked.begin(), ranked.end(), [](const TRanked& a, const TRanked& b) {
        return a.Key < b.Key || (a.Key == b.Key && a.Rank < b.Rank);
    });
    std::vector<int32_t> order;
    order.reserve(keys.size());
    for (const TRanked& r : ranked)
        order.push_back(r.Index);
    return order;
}

// Twice the signed area by the shoelace sum, in double. For example, (0,0), (1,0), (1,1), (0,1)
// gives 2.
double OutlineArea2(const std::vector<TVec2>& outline) {
    double sum = 0;
    for (size_t i = 0, n = outline.size(); i < n; ++i) {
        const TVec2 a = outline[i], b = outline[(i + 1) % n];
        sum += double(a.X) * b.Y - double(b.X) * a.Y;
    }
    return sum;
}

// Returns the source mesh file (the outline and MaxEdge only) and the cache with finished
// triangles. On refusal, why receives the reason and the outputs are left as they were.
bool MakeMeshFiles(const std::vector<TVec2>& outline, float maxEdge, std::vector<uint8_t>& meshFile,
                   std::vector<uint8_t>& cacheFile, std::string& why) {
    if (outline.size() < 3) {
        why = "an outline needs at least 3 points";
        return false;
    }
    for (const TVec2& p : outline)
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
            why = "the outline holds a point that is not a number";
            return false;
        }
    if (!(OutlineArea2(outline) > 0)) {
        why = "the outline must run clockwise on the screen (y down)";
        return false;
    }
    TMesh source(nullptr, nullptr);
    source.SetOutline(outline.data(), int32_t(outline.size()));
    source.MaxEdge = maxEdge;
    TByteWriter gms;
    source.WriteMeshFile(gms);

    TMesh finished(nullptr, nullptr);
    finished.SetOutline(outline.data(), int32_t(outline.size()));
    if (!finished.Triangulate()) {
        why = "the outline crosses itself or has no ear to cut";
        return false;
    }
    finished.Subdivide(maxEdge);
    // The cache's outline is the whole border ring of the finished mesh, so
    // that a level's spike flags (one per border point) keep their places.
    finished.Warped = finished.Vertices;
    finished.OutlineFromEdges();
    finished.Warped.clear();
    TByteWriter cache;
    finished.WriteCacheChunks(cache);
    meshFile = std::move(gms.Bytes);
    cacheFile = std::move(cache.Bytes);
    return true;
}

TMesh* TMultiMesh::Add() {
    // The new mesh shares the group's material manager and becomes the current mesh.
    Meshes.push_back(std::make_unique<TMesh>(this, Materials));
    CurrentIndex = int32_t(Meshes.size()) - 1;
    Current = Meshes.back().get();
    return Current;
}

void TMultiMesh::Delete(int32_t i) {
    if (i < 0 || size_t(i) >= Meshes.size()) return;
    TMesh* gone = Meshes[size_t(i)].get();
    // Links to the removed mesh are cleared before it is destroyed, so no mesh follows a freed
    // source. Selection then moves to the same index, or to the last mesh.
    for (auto& m : Meshes)
        if (m->GeometrySource == gone) m->GeometrySource = nullptr;
    Meshes.erase(Meshes.begin() + i);
    if (Meshes.empty()) {
        Current = nullptr;
        CurrentIndex = -1;
        return;
    }
    Select(std::min(i, int32_t(Meshes.size()) - 1));
}

void TMultiMesh::Clear() {
    Meshes.clear();
    Current = nullptr;
    CurrentIndex = -1;
}

void TMultiMesh::Select(int32_t i) {
    if (Meshes.empty()) return;
    // The index is clamped to the list; nothing changes when the list is empty.
    CurrentIndex = std::clamp(i, 0, int32_t(Meshes.size()) - 1);
    Current = Meshes[size_t(CurrentIndex)].get();
}

int32_t TMultiMesh::IndexOf(const TMesh* mesh) const {
    for (size_t i = 0; i < Meshes.size(); ++i)
        if (Meshes[i].get() == mesh) return int32_t(i);
    return -1;
}

void TMultiMesh::UpdateBounds() {
    bool first = true;
    // The union of each mesh's geometry bounds. An empty group keeps its old Bounds.
    for (const auto& m : Meshes) {
        const TBox2& b = m->Geometry().Bounds;
        Bounds = first ? b : Union(Bounds, b);
        first = false;
    }
}

void TMultiMesh::BuildGroups(bool onlyMissing) {
    // With onlyMissing set, meshes that already have groups keep them.
    for (auto& m : Meshes)
        if (!onlyMissing || m->Groups.empty()) m->BuildGroups(300);
}

bool TMultiMesh::ContainsPoint(TVec2 p) const {
    if (!PointInBox(p, Bounds)) return false;
    return std::any_of(Meshes.begin(), Meshes.end(), [&](const auto& m) { return m->ContainsPoint(p); });
}

bool TMultiMesh::Draw(int32_t counter) {
    // Returns false when the group's box is out of view and nothing is drawn.
    if (!BoxesOverlap(Bounds, ViewRect)) return false;
    for (auto& m : Meshes)
        m->Draw(counter);
    return true;
}
