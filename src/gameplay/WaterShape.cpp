// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The shape of a water body: the outline traced along the level's walls, the
// mesh made from it, the surface points the waves move, and the point test.
#include "gameplay/Water.h"

#include "app/SiteTrace.h"
#include "assets/TexLib.h"

#include <algorithm>
#include <cmath>

namespace {
// Casts ignore crossings closer than this to where they start, so a walk
// that stands on an edge does not find that edge again.
constexpr float TraceEps = 0.01f;
// Points closer than this to the previous one are not added twice.
constexpr float SamePoint = 0.01f;
constexpr int32_t MaxTraceSteps = 5001;
constexpr float FarRight = 100000.0f;
// The surface moves at most this far from the rest level.
constexpr float MaxRoom = 50.0f;
// Mesh settings of a water: longest triangle side and group cell.
constexpr float WaterMaxEdge = 80.0f;
constexpr float WaterGroupCell = 100.0f;
// A water far larger than any real one (a damaged record) gets longer
// triangle sides, so that its mesh stays near this many squares.
constexpr double MaxMeshSquares = 10000.0;
// A trace adds at most this many points to fill its surface stretches; a
// longer surface gets its points further apart.
constexpr double MaxFillPoints = 20000.0;

struct THit {
    bool Hit = false;
    int32_t Edge = -1;
    TVec2 Point;
    double Dist2 = 0.0;
};

int32_t LimitCell(float v, int32_t count) {
    if (!(v > 0.0f)) return 0;
    if (v >= float(count - 1)) return count - 1;
    return int32_t(v);
}

// Where a0 → a1 meets b0 → b1 (ends included), in double precision.
bool CrossAt(TVec2 a0, TVec2 a1, TVec2 b0, TVec2 b1, TVec2& point) {
    const double ex = double(a1.X) - a0.X, ey = double(a1.Y) - a0.Y;
    const double fx = double(b1.X) - b0.X, fy = double(b1.Y) - b0.Y;
    const double den = ex * fy - ey * fx;
    if (den == 0.0) return false;
    const double gx = double(b0.X) - a0.X, gy = double(b0.Y) - a0.Y;
    const double t = (gx * fy - gy * fx) / den;
    const double u = (gx * ey - gy * ex) / den;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return false;
    point = {float(a0.X + ex * t), float(a0.Y + ey * t)};
    return true;
}

// The crossing of from → to nearest to from (at least minDist away) on any
// edge but skip; among equally near ones the first in the edge array.
THit NearestHit(const TFragments& grid, TVec2 from, TVec2 to, int32_t skip, float minDist) {
    THit best;
    const std::vector<TCollisionEdge>* edges = grid.EdgeArray();
    if (!edges || edges->empty() || grid.Cells.empty()) return best;
    const float minX = std::min(from.X, to.X), maxX = std::max(from.X, to.X);
    const float minY = std::min(from.Y, to.Y), maxY = std::max(from.Y, to.Y);
    const int32_t c0 = LimitCell((minX - grid.Left) * grid.ScaleX, grid.Columns);
    const int32_t c1 = LimitCell((maxX - grid.Left) * grid.ScaleX, grid.Columns);
    const int32_t r0 = LimitCell((minY - grid.Top) * grid.ScaleY, grid.Rows);
    const int32_t r1 = LimitCell((maxY - grid.Top) * grid.ScaleY, grid.Rows);
    const double min2 = double(minDist) * minDist;
    for (int32_t c = c0; c <= c1; ++c)
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t k : grid.Cell(c, r).Edges) {
                if (k == skip) continue;
                const TCollisionEdge& e = (*edges)[size_t(k)];
                if (e.MinX > maxX || e.MaxX < minX || e.MinY > maxY || e.MaxY < minY) continue;
                TVec2 h;
                if (!CrossAt(from, to, e.Start, e.End, h)) continue;
                const double dx = double(h.X) - from.X, dy = double(h.Y) - from.Y;
                const double d2 = dx * dx + dy * dy;
                if (d2 < min2) continue;
                if (!best.Hit || d2 < best.Dist2 || (d2 == best.Dist2 && k < best.Edge))
                    best = {true, k, h, d2};
            }
    return best;
}

// The walk keeps the water on its right. On an edge it heads for one end:
// the start (against the ring's direction, which is the way for the game's
// clockwise rings) or the end.
struct TWalk {
    int32_t Edge = -1;
    bool TowardStart = true;
    // The way it goes from the junction, toward the end it heads for.
    double DX = 0.0, DY = 0.0;
};

// An angle measure that grows with the true angle of (x, y) (as atan2 does)
// and runs 0 … 4 around the circle; exact to compare, free of trigonometry.
double TurnOf(double x, double y) {
    if (y >= 0.0) return x >= 0.0 ? (x + y > 0.0 ? y / (x + y) : 0.0) : 1.0 - x / (y - x);
    return x < 0.0 ? 2.0 - y / (-x - y) : 3.0 + x / (x - y);
}

// Ways that differ from the way back by less than this (in TurnOf units,
// about a microradian) are the way back: an edge lying on the one the walk
// came along, from this or another object.
constexpr double SameWay = 1e-6;

// Where walls meet (the end of an edge, a crossing, edges of several objects
// touching or overlapping), the walk goes on along the first wall it meets
// turning from the way back through the water, which lies on the right of
// heading: every edge within TraceEps of the junction offers a way toward
// each of its ends that is not at the junction. Among ways equally turned,
// the nearer end and then the earlier edge. False when no way leads on.
bool ChooseWay(const TFragments& grid, const std::vector<TCollisionEdge>& edges, TVec2 at, double hx,
               double hy, TWalk& way) {
    const float minX = at.X - TraceEps, maxX = at.X + TraceEps;
    const float minY = at.Y - TraceEps, maxY = at.Y + TraceEps;
    const int32_t c0 = LimitCell((minX - grid.Left) * grid.ScaleX, grid.Columns);
    const int32_t c1 = LimitCell((maxX - grid.Left) * grid.ScaleX, grid.Columns);
    const int32_t r0 = LimitCell((minY - grid.Top) * grid.ScaleY, grid.Rows);
    const int32_t r1 = LimitCell((maxY - grid.Top) * grid.ScaleY, grid.Rows);
    const double back = TurnOf(-hx, -hy);
    const double eps2 = double(TraceEps) * TraceEps;
    bool found = false;
    double bestTurn = 0.0, bestDist2 = 0.0;
    for (int32_t c = c0; c <= c1; ++c)
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t k : grid.Cell(c, r).Edges) {
                const TCollisionEdge& e = edges[size_t(k)];
                if (e.MinX > maxX || e.MaxX < minX || e.MinY > maxY || e.MaxY < minY) continue;
                // The junction's distance from the edge.
                const double ex = double(e.End.X) - e.Start.X, ey = double(e.End.Y) - e.Start.Y;
                const double px = double(at.X) - e.Start.X, py = double(at.Y) - e.Start.Y;
                const double len2 = ex * ex + ey * ey;
                const double t = len2 > 0.0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0.0;
                const double qx = px - ex * t, qy = py - ey * t;
                if (qx * qx + qy * qy > eps2) continue;
                for (const bool toStart : {true, false}) {
                    const TVec2 end = toStart ? e.Start : e.End;
                    const double dx = double(end.X) - at.X, dy = double(end.Y) - at.Y;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 <= eps2) continue;
                    double turn = back - TurnOf(dx, dy);
                    if (turn < 0.0) turn += 4.0;
                    if (turn < SameWay || turn > 4.0 - SameWay) turn = 4.0;
                    const bool better =
                        !found || turn < bestTurn ||
                        (turn == bestTurn && (d2 < bestDist2 || (d2 == bestDist2 && k < way.Edge)));
                    if (!better) continue;
                    found = true;
                    bestTurn = turn;
                    bestDist2 = d2;
                    way = {k, toStart, dx, dy};
                }
            }
    return found;
}

// The first wall that a cast along the rest level from `from` toward `to`
// runs into: a crossing where the walk would go on below the level. A corner
// that only touches the level from above (the tip of a rock hanging over the
// water, the flat bottom of one) holds no water and is passed.
THit LevelWall(const TFragments& grid, const std::vector<TCollisionEdge>& edges, TVec2 from, TVec2 to,
               float minDist, TWalk& way) {
    const double hx = double(to.X) - from.X, hy = double(to.Y) - from.Y;
    for (int32_t passed = 0; passed < MaxTraceSteps; ++passed) {
        THit hit = NearestHit(grid, from, to, -1, minDist);
        if (!hit.Hit) return hit;
        const TVec2 x{hit.Point.X, from.Y};
        if (ChooseWay(grid, edges, x, hx, hy, way) && way.DY > 0.0) return hit;
        from = x;
        minDist = TraceEps;
    }
    return {};
}
} // namespace

void TWater::Prepare(const TFragments* grid) {
    Rebuild(false, grid);
}

void TWater::Rebuild(bool retrace, const TFragments* grid) {
    RecordSite(55010);
    bool traced = false;
    if (grid && (retrace || Outline.empty() || WavePoints.empty())) {
        const std::vector<TVec2> stored = Outline;
        traced = Trace(*grid);
        // A trace that finds no pool keeps what the record held.
        if (!traced && !stored.empty()) Outline = stored;
    }
    Closed = Outline.size() > 2;
    if (Outline.empty()) {
        Bounds = {};
        Depth = 0.0f;
        Mesh.reset();
        WavePoints.clear();
        SurfaceVertexCount = 0;
        return;
    }
    TBox2 box{Outline[0].X, Outline[0].Y, Outline[0].X, Outline[0].Y};
    for (TVec2 p : Outline) {
        box.Left = std::min(box.Left, p.X);
        box.Right = std::max(box.Right, p.X);
        box.Top = std::min(box.Top, p.Y);
        box.Bottom = std::max(box.Bottom, p.Y);
    }
    Depth = box.Bottom - RestLevel;
    box.Top -= MaxRoom;
    Bounds = box;
    BuildMesh();
    SurfaceVertexCount = 0;
    if (Mesh)
        while (size_t(SurfaceVertexCount) < Mesh->Vertices.size() &&
               Mesh->Vertices[size_t(SurfaceVertexCount)].Y == RestLevel)
            ++SurfaceVertexCount;
    // Stored wave points are kept when they fit the mesh; after a trace, or
    // when they name vertices the mesh does not have, they are made anew.
    if (traced || WavePoints.empty() || !RestoreWaveVertices()) {
        RebuildWavePoints(grid);
        RestoreWaveVertices();
    }
}

void TWater::BuildMesh() {
    Mesh = std::make_unique<TMesh>(nullptr, nullptr);
    TMesh& m = *Mesh;
    m.SetOutline(Outline.data(), int32_t(Outline.size()));
    if (!m.Triangulate()) {
        // An outline the triangulation cannot finish holds its water by the
        // outline test alone.
        Mesh.reset();
        return;
    }
    const TBox2 box = m.SourceBounds;
    const double area = (double(box.Right) - box.Left) * (double(box.Bottom) - box.Top);
    m.Subdivide(float(std::max(double(WaterMaxEdge), std::sqrt(area / MaxMeshSquares))));
    m.SetTexture(TexLib.Water);
    m.UpdateTexCoords();
    m.VerticalGradient(TopColour, BottomColour);
    m.Material = &BodyMaterial;
    // Waves lift the surface up to 50 above the rest level: the box and the
    // triangle groups near the surface allow for it.
    m.BoundsMargin.Top = -MaxRoom;
    m.BuildGroups(WaterGroupCell);
    for (TFragment_Of_Triangles& g : m.Groups)
        if (g.Box.Top <= RestLevel + MaxRoom) {
            g.Box.Top = std::min(g.Box.Top, RestLevel - MaxRoom);
            g.Box.Bottom = std::max(g.Box.Bottom, RestLevel + MaxRoom);
        }
    m.UpdateGroupBounds();
}

bool TWater::RestoreWaveVertices() {
    const size_t n = WavePoints.size();
    if (!Mesh || !WavePointsFit(Mesh->Vertices.size())) {
        for (TWavePoint& w : WavePoints)
            w.Vertex = nullptr;
        return false;
    }
    for (const TWavePoint& w : WavePoints)
        if (w.Prev < -1 || w.Next < -1 || w.Prev >= int32_t(n) || w.Next >= int32_t(n)) return false;
    for (TWavePoint& w : WavePoints)
        w.Vertex = &Mesh->Vertices[size_t(w.VertexIndex)];
    return true;
}

void TWater::RebuildWavePoints(const TFragments* grid) {
    RecordSite(55011);
    WavePoints.clear();
    StoredWaveMotion.clear();
    const int32_t n = int32_t(Outline.size());
    std::vector<int32_t> index(size_t(n), -1);
    for (int32_t i = 0; i < n; ++i)
        if (Outline[size_t(i)].Y == RestLevel) {
            index[size_t(i)] = int32_t(WavePoints.size());
            TWavePoint w;
            w.VertexIndex = i;
            WavePoints.push_back(w);
        }
    auto room = [&](TVec2 from, float dy) {
        if (!grid) return MaxRoom;
        const TCastResult hit = grid->CastSegment(from, {from.X, from.Y + dy}, false, false);
        if (!hit.Hit) return MaxRoom;
        return std::clamp(std::fabs(hit.Point.Y - from.Y) - 2.0f, 0.0f, MaxRoom);
    };
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = index[size_t(i)];
        if (k < 0) continue;
        TWavePoint& w = WavePoints[size_t(k)];
        // The outline is closed: its first point follows its last.
        w.Prev = index[size_t((i + n - 1) % n)];
        w.Next = index[size_t((i + 1) % n)];
        const TVec2 p = Outline[size_t(i)];
        w.RoomBelow = room(p, MaxRoom);
        w.RoomAbove = room(p, -MaxRoom);
    }
}

bool TWater::Trace(const TFragments& grid) {
    RecordSite(55012);
    Closed = false;
    SurfaceSpans.clear();
    Outline.clear();
    const std::vector<TCollisionEdge>* edgeArray = grid.EdgeArray();
    if (!edgeArray) return false;
    const std::vector<TCollisionEdge>& edges = *edgeArray;
    const float level = RestLevel;
    const TVec2 seed{SeedX, level};

    // The points in order and, for each, whether the stretch to the next one
    // is water surface.
    std::vector<TVec2> points{seed};
    std::vector<bool> surfaceAfter{true};
    auto add = [&](TVec2 p, bool surface) {
        if (Length(p - points.back()) < SamePoint) {
            surfaceAfter.back() = surface;
            return;
        }
        points.push_back(p);
        surfaceAfter.push_back(surface);
    };

    // From the seed to the wall on its right.
    TWalk walk;
    THit hit = LevelWall(grid, edges, seed, {seed.X + FarRight, level}, 0.0f, walk);
    if (!hit.Hit) return false;
    TVec2 at{hit.Point.X, level};
    add(at, false);
    bool wasBelow = false;
    bool closed = false;

    for (int32_t step = 0; step < MaxTraceSteps && !closed; ++step) {
        const TCollisionEdge& e = edges[size_t(walk.Edge)];
        const TVec2 target = walk.TowardStart ? e.Start : e.End;
        const int32_t nextEdge = walk.TowardStart ? e.PrevEdge : e.NextEdge;
        THit h = NearestHit(grid, at, target, walk.Edge, TraceEps);
        // The ring's next edge meeting this one at the target is no obstacle:
        // the walk turns onto it there.
        if (h.Hit && h.Edge == nextEdge && Length(h.Point - target) < TraceEps) h.Hit = false;
        const TVec2 next = h.Hit ? h.Point : target;

        if (wasBelow && next.Y <= level) {
            // The wall rises out of the water, or reaches the level at a
            // corner: the surface goes on to the right from there.
            const float t = at.Y == level ? 0.0f : (level - at.Y) / (next.Y - at.Y);
            const TVec2 rise = next.Y == level ? next : TVec2{at.X + (next.X - at.X) * t, level};
            add(rise, true);
            TWalk toSeed;
            if (rise.X <= SeedX && !LevelWall(grid, edges, rise, seed, TraceEps, toSeed).Hit) {
                closed = true;
                break;
            }
            const THit wall = LevelWall(grid, edges, rise, {rise.X + FarRight, level}, TraceEps, walk);
            if (!wall.Hit) return false;
            const TVec2 x{wall.Point.X, level};
            add(x, false);
            at = x;
            wasBelow = false;
            continue;
        }
        if (next.Y > level) wasBelow = true;
        add(next, false);
        // On along the wall that bounds the water next: the way this edge
        // went, turned at the junction.
        const double hx = double(target.X) - (walk.TowardStart ? e.End.X : e.Start.X);
        const double hy = double(target.Y) - (walk.TowardStart ? e.End.Y : e.Start.Y);
        if (!ChooseWay(grid, edges, next, hx, hy, walk)) return false;
        at = next;
    }
    if (!closed) return false;
    // The last point reached the seed's surface: it runs back to the seed.
    if (Length(points.back() - seed) < SamePoint) {
        points.pop_back();
        surfaceAfter.pop_back();
    }
    if (points.size() < 3) return false;

    // Fill the surface stretches so that neighbours are at most 35 apart.
    const size_t n = points.size();
    double surface = 0.0;
    for (size_t i = 0; i < n; ++i)
        if (surfaceAfter[i]) surface += std::fabs(double(points[(i + 1) % n].X) - points[i].X);
    const double spacing = std::max(double(SurfaceSpacing), surface / MaxFillPoints);
    for (size_t i = 0; i < n; ++i) {
        const TVec2 a = points[i];
        Outline.push_back(a);
        if (!surfaceAfter[i]) continue;
        const TVec2 b = points[(i + 1) % n];
        SurfaceSpans.push_back({a.X, a.Y, b.X, b.Y});
        const int32_t extra = int32_t(std::fabs(double(b.X) - a.X) / spacing);
        for (int32_t k = 1; k <= extra; ++k)
            Outline.push_back({a.X + (b.X - a.X) * float(k) / float(extra + 1), level});
    }
    Closed = Outline.size() > 2;
    return Closed;
}

bool TWater::ContainsPoint(TVec2 p) const {
    if (Mesh && !Mesh->Triangles.empty()) return Mesh->ContainsPoint(p);
    const size_t n = Outline.size();
    if (n < 3) return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TVec2 a = Outline[i], b = Outline[j];
        if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X)
            inside = !inside;
    }
    return inside;
}
