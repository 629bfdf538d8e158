// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "world/Mesh.h"
#include "assets/TexLib.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"
#include "world/MaterialMan.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {
// A mesh in a group of its own, with a material manager behind it.
struct TMeshFixture {
    // Declared first so that Materials already exists when Group is built with its address, since
    // members are set up in declaration order.
    TMaterialMan Materials;
    TMultiMesh Group{nullptr, &Materials};
    // For the same reason Mesh comes after Group, bound to the mesh that Group.Add returns.
    TMesh& Mesh = *Group.Add();
};

// A triangle's centroid lies inside the triangle, so testing it against the outline catches a
// triangle that spans a notch.
TVec2 Centroid(const TMesh& m, const TTriangle& t) {
    TVec2 a = m.Vertices[size_t(t.V[0])], b = m.Vertices[size_t(t.V[1])], c = m.Vertices[size_t(t.V[2])];
    return {(a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3};
}

// Even-odd test against a closed polygon.
bool InsidePolygon(const std::vector<TVec2>& poly, TVec2 p) {
    bool in = false;
    // j starts at the last point so that the closing edge, from the last point back to the first,
    // is also tested.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        // Toggles when the edge crosses p's horizontal line to the right of p; an odd number of
        // crossings means inside.
        if ((poly[i].Y > p.Y) != (poly[j].Y > p.Y) &&
            p.X < (poly[j].X - poly[i].X) * (p.Y - poly[i].Y) / (poly[j].Y - poly[i].Y) + poly[i].X)
            in = !in;
    }
    return in;
}

// The border ring from edge 0: every edge once, back at the start.
std::vector<int32_t> RingVertices(const TMesh& m) {
    std::vector<int32_t> verts;
    int32_t e = 0;
    // Takes exactly Edges.size() steps, and the Prev check on each step catches a link that only
    // runs one way.
    for (size_t i = 0; i < m.Edges.size(); ++i) {
        verts.push_back(m.Edges[size_t(e)].Vertex);
        int32_t next = m.Edges[size_t(e)].Next;
        EXPECT_EQ(m.Edges[size_t(next)].Prev, e);
        e = next;
    }
    EXPECT_EQ(e, 0) << "the ring closes";
    return verts;
}

TMyTexture* FakeTexture(TTexLib& lib, int w, int h, int bpp) {
    // The texture's index is its place in lib.Textures, and its pixels are w × h × bpp bytes of
    // 255.
    auto t = std::make_unique<TMyTexture>(&lib, int32_t(lib.Textures.size()), "fake.png");
    t->Picture = std::make_unique<TPicture>();
    t->Picture->SetPixels(w, h, bpp, std::vector<uint8_t>(size_t(w * h * bpp), 255));
    lib.Textures.push_back(std::move(t));
    // The vector holds unique_ptrs, so the returned pointer keeps pointing at the same texture as
    // lib grows.
    return lib.Textures.back().get();
}
} // namespace

TEST(Mesh, TriangulatesSquaresAndReflexOutlines) {
    TMeshFixture f;
    f.Mesh.SetOutline(std::vector<TVec2>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}.data(), 4);
    ASSERT_TRUE(f.Mesh.Triangulate());
    // Four points give 4 - 2 = 2 triangles, and Origin lands on the square's centre (50, 50).
    EXPECT_EQ(f.Mesh.Triangles.size(), 2u);
    EXPECT_EQ(f.Mesh.Origin, (TVec2{50, 50}));

    // An arrow head: the point (50, 40) is a reflex corner.
    const std::vector<TVec2> arrow = {{0, 0}, {50, 40}, {100, 0}, {100, 100}, {0, 100}};
    TMeshFixture g;
    g.Mesh.SetOutline(arrow.data(), 5);
    ASSERT_TRUE(g.Mesh.Triangulate());
    ASSERT_EQ(g.Mesh.Triangles.size(), 3u);
    // Each centroid must be inside the arrow, which fails if a triangle spans the notch at (50,
    // 40).
    for (const TTriangle& t : g.Mesh.Triangles)
        EXPECT_TRUE(InsidePolygon(arrow, Centroid(g.Mesh, t)));
    // The border ring keeps one edge per outline point.
    EXPECT_EQ(RingVertices(g.Mesh).size(), 5u);

    TMeshFixture line;
    line.Mesh.SetOutline(std::vector<TVec2>{{0, 0}, {10, 0}, {20, 0}}.data(), 3);
    EXPECT_FALSE(line.Mesh.Triangulate()) << "a flat outline has no ear";
}

// Every triangle turns the same way as the outline, the areas add up to the
// outline's, and no outline point lies strictly inside a triangle.
void ExpectProperTriangulation(const std::vector<TVec2>& outline) {
    TMeshFixture f;
    f.Mesh.SetOutline(outline.data(), int32_t(outline.size()));
    ASSERT_TRUE(f.Mesh.Triangulate());
    // A clipped outline of n points must give n - 2 triangles.
    ASSERT_EQ(f.Mesh.Triangles.size(), outline.size() - 2);
    double area = 0;
    for (const TTriangle& t : f.Mesh.Triangles) {
        std::vector<TVec2> tri = {f.Mesh.Vertices[size_t(t.V[0])], f.Mesh.Vertices[size_t(t.V[1])],
                                  f.Mesh.Vertices[size_t(t.V[2])]};
        double a = OutlineArea2(tri);
        // A positive OutlineArea2 is the winding Triangulate accepts; the counter-clockwise square
        // in the next test is refused.
        EXPECT_GT(a, 0) << "a triangle turned the wrong way";
        area += a;
        for (size_t i = 0; i < outline.size(); ++i) {
            // Vertex index i is treated as outline point i, and a triangle's own corners are
            // skipped because they lie on it.
            if (int32_t(i) == t.V[0] || int32_t(i) == t.V[1] || int32_t(i) == t.V[2]) continue;
            EXPECT_FALSE(PointInTriangle(tri[0], tri[1], tri[2], outline[i], true)) << "point " << i;
        }
    }
    // The summed area may differ from the outline's by 0.1 % of it.
    EXPECT_NEAR(area, OutlineArea2(outline), 1e-3 * OutlineArea2(outline));
    EXPECT_EQ(RingVertices(f.Mesh).size(), outline.size());
}

TEST(Mesh, TriangulationsCoverTheOutline) {
    ExpectProperTriangulation({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    ExpectProperTriangulation({{0, 0}, {50, 40}, {100, 0}, {100, 100}, {0, 100}});
    // A comb: teeth hanging down from a bar.
    std::vector<TVec2> comb = {{0, 0}, {200, 0}, {200, 100}};
    // Five notches 20 wide are cut up from the bottom edge y = 100 to y = 30, right to left, so
    // the bottom run holds many reflex corners. That makes 3 + 25 = 28 points and 26 triangles.
    for (int tooth = 4; tooth >= 0; --tooth) {
        float x = float(tooth) * 40;
        comb.push_back({x + 30, 100});
        comb.push_back({x + 30, 30});
        comb.push_back({x + 10, 30});
        comb.push_back({x + 10, 100});
        comb.push_back({x, 100});
    }
    comb.pop_back();
    comb.push_back({0, 100});
    ExpectProperTriangulation(comb);
    // The same square the other way round is refused.
    TMeshFixture ccw;
    ccw.Mesh.SetOutline(std::vector<TVec2>{{0, 0}, {0, 100}, {100, 100}, {100, 0}}.data(), 4);
    EXPECT_FALSE(ccw.Mesh.Triangulate());
}

// A pool traced along a floor whose points carry float noise (y = 199.99994
// … 199.99998 for 200): nearly straight runs on both sides left no ear to
// cut, so the pool was never drawn and carried no waves. Every triangle is a
// proper one or a sliver of no area, and together they cover the pool once
// (overlaps of float noise aside).
TEST(Mesh, AnOutlineWithFloatNoiseAlongItsFloorIsCutWhole) {
    const std::vector<TVec2> pond = {
        {3750, 40},         {3784.76196, 40},      {3819.52393, 40},     {3854.28564, 40},
        {3889.04761, 40},   {3923.80957, 40},      {3958.57153, 40},     {3993.33325, 40},
        {4028.09521, 40},   {4062.85718, 40},      {4097.61914, 40},     {4132.38086, 40},
        {4167.14307, 40},   {4201.90479, 40},      {4236.6665, 40},      {4271.42871, 40},
        {4306.19043, 40},   {4340.95264, 40},      {4375.71436, 40},     {4352.5, 52.5000076},
        {4320, 70.0000076}, {4290, 90.0000229},    {4260, 109.999977},   {4230, 129.999969},
        {4200, 149.999908}, {4170, 162.499954},    {4140, 174.999908},   {4110, 187.500061},
        {4080, 199.999908}, {4038.75, 199.999939}, {3997.5, 199.999969}, {3956.25, 199.999969},
        {3915, 199.999954}, {3873.75, 199.999939}, {3832.5, 199.999969}, {3791.25, 199.999954},
        {3750, 199.999954}, {3708.75, 199.999969}, {3667.5, 199.999969}, {3626.25, 199.999969},
        {3585, 199.999969}, {3543.75, 199.999969}, {3502.5, 199.999969}, {3461.25, 199.999954},
        {3420, 199.999954}, {3385, 184.999969},    {3350, 169.999939},   {3337.5, 127.500015},
        {3325, 85.0000076}, {3312.5, 42.5000076},  {3311.76465, 40},     {3345.4751, 40},
        {3379.18555, 40},   {3412.896, 40},        {3446.6062, 40},      {3480.31665, 40},
        {3514.0271, 40},    {3547.73755, 40},      {3581.448, 40},       {3615.15845, 40},
        {3648.86865, 40},   {3682.5791, 40},       {3716.28955, 40}};
    TMeshFixture f;
    f.Mesh.SetOutline(pond.data(), int32_t(pond.size()));
    ASSERT_TRUE(f.Mesh.Triangulate());
    // The pond has 63 points, so 61 triangles are needed, and slivers count among them.
    ASSERT_EQ(f.Mesh.Triangles.size(), pond.size() - 2);
    const double whole = OutlineArea2(pond);
    double area = 0;
    for (const TTriangle& t : f.Mesh.Triangles) {
        const std::vector<TVec2> tri = {f.Mesh.Vertices[size_t(t.V[0])], f.Mesh.Vertices[size_t(t.V[1])],
                                        f.Mesh.Vertices[size_t(t.V[2])]};
        const double a = OutlineArea2(tri);
        // A sliver may come out a hair negative from float noise, so the bound is a millionth of
        // the whole area rather than zero.
        EXPECT_GT(a, -1e-6 * whole) << "a triangle turned the wrong way";
        // Summing magnitudes means any overlap or wrong-way triangle pushes the total above the
        // pool's area.
        area += std::fabs(a);
    }
    EXPECT_NEAR(area, whole, 1e-4 * whole) << "the triangles cover the pool once";
    // A flat outline still has nothing to cut.
    TMeshFixture line;
    // The middle point sits only 0.00001 off the line, and tolerance for noise must not turn it
    // into an ear.
    line.Mesh.SetOutline(std::vector<TVec2>{{0, 0}, {10, 0.00001f}, {20, 0}}.data(), 3);
    EXPECT_FALSE(line.Mesh.Triangulate());
}

TEST(Mesh, RingOrderMatchesInsertingOneNodeAtATime) {
    // The ear search order, built the plain way: each node in front of the
    // first larger key, or at the very front when not above the head.
    auto literal = [](const std::vector<float>& keys) {
        std::vector<int32_t> list;
        for (int32_t k = 0; k < int32_t(keys.size()); ++k) {
            // Trace with keys {2, 1, 2}: node 0 starts the list, node 1 (key 1 ≤ 2) goes to the
            // front giving [1, 0], and node 2 walks past keys 1 and 2, neither larger, to the end,
            // giving [1, 0, 2]. So ties with the head go in front and other ties go behind.
            if (list.empty() || keys[size_t(k)] <= keys[size_t(list.front())]) {
                list.insert(list.begin(), k);
                continue;
            }
            auto at = list.begin();
            while (at != list.end() && !(keys[size_t(*at)] > keys[size_t(k)]))
                ++at;
            list.insert(at, k);
        }
        return list;
    };
    uint32_t seed = 12345;
    // Runs 500 rounds with 1 to 40 keys each, and the fixed seed makes any failing round repeat.
    for (int round = 0; round < 500; ++round) {
        std::vector<float> keys(size_t(1 + round % 40));
        for (float& k : keys) {
            // A linear congruential step whose upper bits are used, since its low bits repeat with
            // short periods.
            seed = seed * 1664525u + 1013904223u;
            k = float((seed >> 16) % 6); // few values: many ties
        }
        // The orders must match exactly, including the order of tied keys.
        ASSERT_EQ(SortRingByKey(keys), literal(keys)) << "round " << round;
    }
}

TEST(Mesh, PointGridFindsEveryPointInABox) {
    uint32_t seed = 777;
    auto next = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        // Returns a value in [0, range) in steps of range / 100000.
        return float((seed >> 8) % 100000) / 100000.0f * range;
    };
    for (int round = 0; round < 50; ++round) {
        std::vector<TVec2> points(size_t(1 + round * 7));
        for (TVec2& p : points)
            p = {next(500) - 100, next(300) - 50};
        // Points on a line and repeated points too.
        if (round % 5 == 0)
            for (TVec2& p : points)
                p.Y = 7;
        // Rounds 0, 7, 14 and so on append a copy of the first point.
        if (round % 7 == 0) points.push_back(points.front());
        TPointGrid grid(points);
        for (int q = 0; q < 40; ++q) {
            float x = next(600) - 150, y = next(400) - 100;
            TBox2 box{x, y, x + next(120), y + next(80)};
            // Every ninth query is a zero-size box on points[0], which must still report that
            // point and any copy of it.
            if (q % 9 == 0) box = {points[0].X, points[0].Y, points[0].X, points[0].Y};
            size_t brute = 0, found = 0;
            for (const TVec2& p : points)
                brute += PointInBox(p, box);
            // The callback returns false so the search goes on. found equals brute only if the
            // grid visits every point in the box exactly once, since a repeated visit would count
            // twice.
            grid.None(box, [&](int32_t i) {
                found += PointInBox(points[size_t(i)], box);
                return false;
            });
            ASSERT_EQ(found, brute) << "round " << round << " query " << q;
        }
    }
}

// Ear clipping done the plain way: every round sorts the whole ring and
// tries each node in that order.
std::vector<TTriangle> PlainEarClipping(const std::vector<TVec2>& P) {
    const int32_t n = int32_t(P.size());
    std::vector<int32_t> next(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        next[size_t(i)] = (i + 1) % n;
    // The key is the squared length of the diagonal from a node to the node two ahead, which is
    // the edge an ear there would add.
    auto keyOf = [&](int32_t i) {
        TVec2 d = P[size_t(next[size_t(next[size_t(i)])])] - P[size_t(i)];
        return d.X * d.X + d.Y * d.Y;
    };
    // The grid holds all points, and the cut marks let IsOutlineEar pass over points already
    // clipped away.
    const TPointGrid grid(P);
    std::vector<uint8_t> cut(size_t(n), 0);
    std::vector<TTriangle> out;
    int32_t start = 0, ring = n;
    while (int32_t(out.size()) < n - 2 && ring > 1) {
        std::vector<int32_t> walk;
        std::vector<float> keys;
        // Walks the live ring from start, recording each node and its current key, so the keys
        // reflect links changed by earlier cuts.
        for (int32_t k = 0, node = start; k < ring; ++k, node = next[size_t(node)]) {
            walk.push_back(node);
            keys.push_back(keyOf(node));
        }
        int32_t ear = -1;
        // Tries nodes in SortRingByKey order, shortest diagonal first, and takes the first that
        // forms an ear with its two successors.
        for (int32_t i : SortRingByKey(keys)) {
            int32_t p = walk[size_t(i)];
            if (IsOutlineEar(P, grid, p, next[size_t(p)], next[size_t(next[size_t(p)])], &cut)) {
                ear = p;
                break;
            }
        }
        // With no ear the partial list is returned; since it is compared too, Triangulate must
        // give up at the same point.
        if (ear < 0) break;
        int32_t q = next[size_t(ear)];
        // The triangle is the ear, its successor q and q's successor; q then leaves the ring as
        // ear is linked past it.
        out.push_back({{ear, q, next[size_t(q)]}});
        cut[size_t(q)] = 1;
        next[size_t(ear)] = next[size_t(q)];
        --ring;
        // The next walk starts at the ear, which sets the order of tied keys and so must agree
        // with Triangulate.
        start = ear;
    }
    return out;
}

TEST(Mesh, TriangulationMatchesPlainEarClipping) {
    uint32_t seed = 4242;
    auto rnd = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return float((seed >> 8) % 10000) / 10000.0f;
    };
    std::vector<std::vector<TVec2>> outlines;
    // For each size this builds a regular polygon on whole-number points, a star alternating
    // radius 100 and 40, and a ring of random radius 50..100; the rounding and even spacing give
    // many equal keys.
    for (int n : {3, 4, 7, 12, 30, 64, 150}) {
        std::vector<TVec2> regular, star, jagged;
        for (int i = 0; i < n; ++i) {
            // Clockwise on the screen: the angle grows with y down.
            float a = 2.0f * PiF * float(i) / float(n);
            regular.push_back({std::round(100 * std::cos(a)), std::round(100 * std::sin(a))});
            float r = i % 2 ? 40.0f : 100.0f;
            star.push_back({r * std::cos(a), r * std::sin(a)});
            float j = 50 + 50 * rnd();
            jagged.push_back({j * std::cos(a), j * std::sin(a)});
        }
        outlines.push_back(regular);
        outlines.push_back(star);
        outlines.push_back(jagged);
    }
    // A staircase with many equal diagonals.
    std::vector<TVec2> stairs = {{0, 0}};
    // Each step adds a point 10 right and then 10 down, so every diagonal across a step has the
    // same length.
    for (int i = 0; i < 10; ++i) {
        stairs.push_back({float(i * 10 + 10), float(i * 10)});
        stairs.push_back({float(i * 10 + 10), float(i * 10 + 10)});
    }
    stairs.push_back({0, 100});
    outlines.push_back(stairs);
    for (size_t o = 0; o < outlines.size(); ++o) {
        TMeshFixture f;
        f.Mesh.SetOutline(outlines[o].data(), int32_t(outlines[o].size()));
        // The result is ignored because comparing the triangle lists also covers a failed run.
        f.Mesh.Triangulate();
        // Equal lists mean the same triangles, with the same corner order, in the same sequence.
        EXPECT_EQ(f.Mesh.Triangles, PlainEarClipping(outlines[o])) << "outline " << o;
    }
}

TEST(Mesh, SkinsSpanTheNodesAndTheCentre) {
    TTexLib lib;
    TMaterial coatMaterial;
    coatMaterial.BlendSrc = 1;
    coatMaterial.BlendDst = 1;
    TSkinSource skin;
    skin.Texture = FakeTexture(lib, 8, 8, 4);
    skin.Material = &coatMaterial;
    skin.Points = {{10, 0}, {20, 10}, {10, 20}, {0, 10}};
    skin.Centre = {10, 10};
    skin.TexCoords = {{1, 0}, {1, 1}, {0, 1}, {0, 0}, {0.5f, 0.5f}};
    skin.Colour = {200, 100, 50, 255};
    // -1 stands for the centre, which becomes vertex 4 after the four nodes; the last triangle
    // names node 7, which does not exist.
    skin.Triangles = {{{-1, 0, 1}}, {{-1, 1, 2}}, {{-1, 2, 3}}, {{-1, 3, 0}}, {{-1, 7, 0}}};
    TMeshFixture f;
    f.Mesh.BuildFromFigure(skin);
    ASSERT_EQ(f.Mesh.Warped.size(), 5u);
    EXPECT_EQ(f.Mesh.Warped[4], (TVec2{10, 10})) << "the centre comes last";
    EXPECT_EQ(f.Mesh.Outline.size(), 4u);
    EXPECT_EQ(f.Mesh.Triangles.size(), 4u) << "a triangle naming a node that does not exist is dropped";
    // So {-1, 0, 1} maps to {4, 0, 1}.
    EXPECT_EQ(f.Mesh.Triangles[0], (TTriangle{{4, 0, 1}}));
    EXPECT_EQ(f.Mesh.Color, skin.Colour);
    EXPECT_EQ(f.Mesh.Material->BlendSrc, 1);
    EXPECT_FALSE(f.Mesh.Groups.empty());
    // (10, 5) lies inside the diamond with corners (10, 0), (20, 10), (10, 20) and (0, 10).
    EXPECT_TRUE(f.Mesh.ContainsPoint({10, 5}));

    // The rest shape, turned back by the character's angle and put where it stands.
    skin.RestPoints = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    // Trace: a quarter turn takes rest point (10, 0) to (0, 10), and adding Position (100, 50)
    // gives (100, 60); the centre lands on Position itself.
    skin.Angle = 1.5707963f;
    skin.Position = {100, 50};
    TMeshFixture rest;
    rest.Mesh.BuildFromFigureRest(skin);
    EXPECT_NEAR(rest.Mesh.Warped[0].X, 100, 1e-4f);
    EXPECT_NEAR(rest.Mesh.Warped[0].Y, 60, 1e-4f);
    EXPECT_EQ(rest.Mesh.Warped[4], (TVec2{100, 50}));

    TMeshFixture bare;
    // Only the texture changes from the first build.
    skin.Texture = nullptr;
    bare.Mesh.BuildFromFigure(skin);
    EXPECT_TRUE(bare.Mesh.Triangles.empty()) << "no coat, no skin";
}

TEST(Mesh, GeometrySourcesNeverFormACycle) {
    TMeshFixture f;
    TMesh& b = *f.Group.Add();
    TMesh& c = *f.Group.Add();
    // A mesh may not be its own source.
    EXPECT_FALSE(f.Mesh.SetGeometrySource(&f.Mesh));
    EXPECT_TRUE(b.SetGeometrySource(&f.Mesh));
    EXPECT_TRUE(c.SetGeometrySource(&b));
    EXPECT_EQ(&c.Geometry(), &f.Mesh) << "a chain resolves to its root";
    // The chain runs c to b to the first mesh, so making c the first mesh's source would close a
    // loop. It is refused and the source stays null.
    EXPECT_FALSE(f.Mesh.SetGeometrySource(&c));
    EXPECT_EQ(f.Mesh.GeometrySource, nullptr);
}

TEST(Mesh, ColoursReadBeforeTheVerticesFollowTheirCount) {
    TByteWriter w;
    // The stream holds 2 chunks: one tagged 1 with two packed colours, then one tagged 5 with
    // three vertices as six floats, tagged as in the bad-indices test below.
    w.WriteInt32(2);
    w.WriteInt32(1);
    uint8_t rgba[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    w.WritePacked(rgba, 2);
    w.WriteInt32(5);
    w.WriteInt32(3);
    for (int i = 0; i < 6; ++i)
        w.WriteFloat32(float(i));
    TMeshFixture f;
    f.Mesh.MeshModeOwner = true;
    TByteReader r(w.Bytes);
    ASSERT_TRUE(f.Mesh.ReadChunks(r, false));
    // Colours read before the vertices are matched to the vertex count once it is known: two are
    // read and one is added.
    ASSERT_EQ(f.Mesh.Colors.size(), 3u);
    EXPECT_EQ(f.Mesh.Colors[2], TRgba{}) << "the added colour is white";
}

TEST(Mesh, MeshFilesAndTheirCachesGiveTheSameMesh) {
    const std::vector<TVec2> outline = {{0, 0}, {120, 0}, {150, 80}, {60, 130}, {-20, 70}};
    std::vector<uint8_t> gms, cache;
    std::string why;
    // Builds both byte streams from a clockwise outline, with edges no longer than 40.
    ASSERT_TRUE(MakeMeshFiles(outline, 40, gms, cache, why)) << why;
    std::vector<TVec2> reversed(outline.rbegin(), outline.rend());
    // The reversed outline runs the other way, so the call fails and why names the winding.
    EXPECT_FALSE(MakeMeshFiles(reversed, 40, gms, cache, why));
    EXPECT_NE(why.find("clockwise"), std::string::npos);
    // Running again makes gms and cache hold the good outline's output before they are read.
    ASSERT_TRUE(MakeMeshFiles(outline, 40, gms, cache, why));

    // The finished mesh as the cache holds it, and as the mesh file makes it.
    TMeshFixture fromCache;
    TByteReader c(cache);
    ASSERT_TRUE(fromCache.Mesh.ReadChunks(c, true));
    TMeshFixture fromFile;
    fromFile.Mesh.SetOutline(outline.data(), int32_t(outline.size()));
    ASSERT_TRUE(fromFile.Mesh.Triangulate());
    // Rebuilding from the outline by the same steps, triangulating and then splitting edges longer
    // than 40, must give exactly the cached vertices, triangles and edges.
    fromFile.Mesh.Subdivide(40);
    EXPECT_EQ(fromCache.Mesh.Vertices, fromFile.Mesh.Vertices);
    EXPECT_EQ(fromCache.Mesh.Triangles, fromFile.Mesh.Triangles);
    EXPECT_EQ(fromCache.Mesh.Edges, fromFile.Mesh.Edges);
    EXPECT_GT(fromCache.Mesh.Vertices.size(), outline.size()) << "long edges were split";
    for (const TTriangle& t : fromCache.Mesh.Triangles)
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(Length(fromCache.Mesh.Vertices[size_t(t.V[k])] -
                             fromCache.Mesh.Vertices[size_t(t.V[(k + 1) % 3])]),
                      40.0f);
    // After splitting, the border ring still runs through every edge once.
    EXPECT_EQ(RingVertices(fromCache.Mesh).size(), fromCache.Mesh.Edges.size());
}

TEST(Mesh, SubdivisionSplitsOnlyEdgesLongerThanTheLimit) {
    // Two right triangles with sides 30, 40 sharing the 50-long diagonal.
    auto build = [](TMeshFixture& f) {
        // The diagonal from (0, 0) to (40, 30) is 50 long, and the other sides are 40 and 30.
        f.Mesh.Vertices = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
        f.Mesh.Triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
    };
    TMeshFixture a;
    build(a);
    // A limit of 50 splits nothing, because only edges strictly longer than the limit are split.
    a.Mesh.Subdivide(50);
    EXPECT_EQ(a.Mesh.Vertices.size(), 4u);
    EXPECT_EQ(a.Mesh.Triangles.size(), 2u);
    TMeshFixture b;
    build(b);
    // At 49.9 only the shared diagonal splits, at its midpoint (20, 15), and each triangle becomes
    // two.
    b.Mesh.Subdivide(49.9f);
    ASSERT_EQ(b.Mesh.Vertices.size(), 5u) << "both triangles share one midpoint";
    EXPECT_EQ(b.Mesh.Vertices[4], (TVec2{20, 15}));
    EXPECT_EQ(b.Mesh.Triangles.size(), 4u);
}

TEST(Mesh, SplittingBorderEdgesKeepsTheRing) {
    TMeshFixture f;
    f.Mesh.SetOutline(std::vector<TVec2>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}.data(), 4);
    ASSERT_TRUE(f.Mesh.Triangulate());
    // Sides of 100 exceed 60, so each splits once into two border edges, giving 8 from 4 sides.
    // The 141-long diagonal splits too, adding vertices off the border.
    f.Mesh.Subdivide(60);
    std::vector<int32_t> ring = RingVertices(f.Mesh);
    EXPECT_EQ(ring.size(), 8u) << "each side got exactly one new border edge";
    std::set<int32_t> distinct(ring.begin(), ring.end());
    EXPECT_EQ(distinct.size(), ring.size()) << "every border vertex once";
    for (int32_t v : ring) {
        TVec2 p = f.Mesh.Vertices[size_t(v)];
        EXPECT_TRUE(p.X == 0 || p.X == 100 || p.Y == 0 || p.Y == 100);
    }
    for (size_t v = 0; v < f.Mesh.Vertices.size(); ++v)
        EXPECT_EQ(f.Mesh.VertexEdge[v] >= 0, distinct.count(int32_t(v)) == 1) << v;
}

TEST(Mesh, GroupsDropFadedTrianglesAndUseOneColumnForNarrowMeshes) {
    TMeshFixture f;
    f.Mesh.Vertices = {{0, 0}, {250, 0}, {0, 700}, {250, 700}};
    f.Mesh.Triangles = {{{0, 1, 2}}, {{1, 3, 2}}};
    f.Mesh.SetColorCount(4);
    for (auto& c : f.Mesh.Colors)
        c.A = 15;
    ASSERT_TRUE(f.Mesh.BuildGroups(300));
    EXPECT_TRUE(f.Mesh.Groups.empty()) << "all-faded triangles are never drawn";
    // With vertex 3 at alpha 16, triangle {1, 3, 2} is kept while {0, 1, 2}, still all at 15, is
    // dropped. So one corner above 15 keeps a triangle.
    f.Mesh.Colors[3].A = 16;
    ASSERT_TRUE(f.Mesh.BuildGroups(300));
    ASSERT_EQ(f.Mesh.GroupedTriangles.size(), 1u);
    EXPECT_EQ(f.Mesh.GroupedTriangles[0], (TTriangle{{1, 3, 2}}));
    // With no colours nothing is faded, and both triangles are grouped.
    f.Mesh.Colors.clear();
    ASSERT_TRUE(f.Mesh.BuildGroups(300));
    // 250 wide: one column; 700 high: two rows, the triangles by their box centres.
    for (const auto& g : f.Mesh.Groups)
        EXPECT_LE(g.Box.Right, 250);
    EXPECT_EQ(f.Mesh.GroupedTriangles.size(), 2u);
}

TEST(Mesh, TextureFollowsTheLevelUnlessFixed) {
    TTexLib lib;
    TMyTexture* tex = FakeTexture(lib, 64, 64, 3);
    for (bool fixed : {false, true}) {
        TMeshFixture f;
        f.Mesh.SetTexture(tex);
        f.Mesh.FixedTexCoords = fixed;
        f.Mesh.Vertices = {{0, 0}, {64, 0}, {0, 64}};
        f.Mesh.Warped = f.Mesh.Vertices;
        f.Mesh.Origin = {0, 0};
        // The first update sets the coordinates that the warped ones are compared with.
        f.Mesh.UpdateTexCoords();
        std::vector<TVec2> before = f.Mesh.TexCoords;
        // Warp: pull one corner out; the rest of the shape stays.
        f.Mesh.Warped[1].X += 32;
        f.Mesh.UpdateTexCoords();
        if (fixed)
            EXPECT_EQ(f.Mesh.TexCoords, before) << "fixed coordinates move with the shape";
        else
            EXPECT_NE(f.Mesh.TexCoords, before) << "free coordinates keep the texture in place";
    }
}

TEST(Mesh, ChunksRoundTripAndDamagedInputIsSafe) {
    TMeshFixture f;
    f.Mesh.SetOutline(std::vector<TVec2>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}.data(), 4);
    ASSERT_TRUE(f.Mesh.Triangulate());
    // Non-default values go into each part the chunks store, so the round trip checks more than
    // defaults.
    f.Mesh.OutlinePoints[2].Spike = 1;
    f.Mesh.SetColorCount(4);
    f.Mesh.Colors[1] = {8, 16, 32, 200};
    f.Mesh.Skidness = 0.5f;
    f.Mesh.AlphaRef = 0.25f;
    f.Mesh.Material->BlendSrc = 1;
    f.Mesh.Material->BlendDst = 1;
    TByteWriter w;
    f.Mesh.WriteChunks(w);

    TMeshFixture g;
    TByteReader r(w.Bytes);
    ASSERT_TRUE(g.Mesh.ReadChunks(r, false));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(g.Mesh.Triangles, f.Mesh.Triangles);
    EXPECT_EQ(g.Mesh.Edges, f.Mesh.Edges);
    EXPECT_EQ(g.Mesh.OutlinePoints[2].Spike, 1);
    EXPECT_EQ(g.Mesh.AlphaRef, 0.25f);
    EXPECT_EQ(g.Mesh.Material->BlendSrc, 1);
    TByteWriter again;
    g.Mesh.WriteChunks(again);
    // Writing what was read must give the same bytes.
    EXPECT_EQ(again.Bytes, w.Bytes);

    // Every strict prefix of the stream, from empty to one byte short, must fail to read and still
    // leave no triangle pointing past the vertices.
    for (size_t cut = 0; cut < w.Bytes.size(); ++cut) {
        TMeshFixture h;
        TByteReader part(std::vector<uint8_t>(w.Bytes.begin(), w.Bytes.begin() + cut));
        EXPECT_FALSE(h.Mesh.ReadChunks(part, false)) << cut;
        for (const TTriangle& t : h.Mesh.Triangles)
            for (int32_t v : t.V)
                ASSERT_LT(size_t(v), h.Mesh.Vertices.size());
    }
}

TEST(Mesh, BadIndicesAreDroppedAndMismatchedColoursIgnored) {
    TByteWriter w;
    // The leading 4 matches the four chunks that follow, each a tag and then its data.
    w.WriteInt32(4);
    w.WriteInt32(5); // vertices
    w.WriteInt32(3);
    for (float v : {0.f, 0.f, 10.f, 0.f, 0.f, 10.f})
        w.WriteFloat32(v);
    w.WriteInt32(6); // triangles, one pointing past the vertices
    w.WriteInt32(2);
    for (int32_t v : {0, 1, 2, 0, 1, 7})
        w.WriteInt32(v);
    w.WriteInt32(1); // colours for 2 vertices, not 3
    uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    w.WritePacked(rgba, 2);
    w.WriteInt32(7); // an edge ring pointing outside
    w.WriteInt32(1);
    for (int32_t v : {0, 5, 0})
        w.WriteInt32(v);
    w.WriteFloat32(0);
    w.WriteFloat32(0);
    TMeshFixture f;
    TByteReader r(w.Bytes);
    // The read succeeds because bad parts are dropped rather than failing the whole mesh.
    EXPECT_TRUE(f.Mesh.ReadChunks(r, false));
    EXPECT_TRUE(r.AtEnd()) << "the colour chunk is read past";
    EXPECT_EQ(f.Mesh.Triangles.size(), 1u);
    EXPECT_TRUE(f.Mesh.Colors.empty());
    // The edge's Next of 5 points past the only edge, so the ring is rebuilt and the lone edge
    // links to itself.
    ASSERT_EQ(f.Mesh.Edges.size(), 1u) << "a ring that does not close is laid anew in array order";
    EXPECT_EQ(f.Mesh.Edges[0].Next, 0);
    EXPECT_EQ(f.Mesh.Edges[0].Prev, 0);
}

TEST(Mesh, DrawSkipsGroupsOutsideTheView) {
    auto backend = std::make_unique<TNullRenderBackend>();
    TNullRenderBackend* gl = backend.get();
    // The null backend records calls instead of drawing, and InitRenderContext makes it the
    // backend for the globals used below.
    InitRenderContext(std::move(backend));
    TMeshFixture f;
    // Two squares far apart, each its own group.
    f.Mesh.Vertices = {{0, 0},    {100, 0},  {0, 100},    {100, 100},
                       {5000, 0}, {5100, 0}, {5000, 100}, {5100, 100}};
    f.Mesh.Triangles = {{{0, 1, 2}}, {{1, 3, 2}}, {{4, 5, 6}}, {{5, 7, 6}}};
    // With group size 300, squares 5000 apart fall into different groups.
    ASSERT_TRUE(f.Mesh.BuildGroups(300));
    ViewRect = {-50, -50, 200, 200};
    gl->ForgetCalls();
    f.Mesh.Draw(0);
    // Only the first square meets this view and it gives two Begin calls; both squares give four,
    // and a view far from both gives none.
    EXPECT_EQ(gl->CallCount(TRenderCall::Begin), 2);
    ViewRect = {-50, -50, 6000, 200};
    gl->ForgetCalls();
    f.Mesh.Draw(0);
    EXPECT_EQ(gl->CallCount(TRenderCall::Begin), 4);
    ViewRect = {9000, 9000, 9100, 9100};
    gl->ForgetCalls();
    f.Mesh.Draw(0);
    EXPECT_EQ(gl->CallCount(TRenderCall::Begin), 0);
    // Puts the global render state back so later tests do not see this backend or view.
    ResetRenderState();
}

TEST(Material, InheritanceBlendMendingAndTheDefaults) {
    auto backend = std::make_unique<TNullRenderBackend>();
    TNullRenderBackend* gl = backend.get();
    InitRenderContext(std::move(backend));
    // Lights are on for the frame, so a material whose Lit resolves to 0 must turn lighting off.
    FrameView.LightsActive = true;
    TMaterial parent;
    parent.BlendSrc = 1, parent.BlendDst = 1, parent.TexEnv = 8448, parent.Lit = 0;
    TMaterial child;
    child.Parent = &parent;
    // The child sets nothing itself, so its blend and Lit come from the parent.
    child.Apply();
    EXPECT_EQ(gl->BlendSrc, 1u);
    EXPECT_EQ(gl->BlendDst, 1u);
    EXPECT_EQ(gl->Enabled.count(Gl::Lighting), 0u);
    TMaterial own;
    // With no parent and nothing set, the defaults apply: source factor SrcAlpha and lighting on.
    own.Apply();
    EXPECT_EQ(gl->BlendSrc, Gl::SrcAlpha);
    EXPECT_EQ(gl->Enabled.count(Gl::Lighting), 1u) << "unset means lit without a parent";
    ResetRenderState();

    TMaterialMan man;
    TMaterial* a = man.NewMaterial();
    TMaterial* b = man.NewMaterial();
    TMaterial* c = man.NewMaterial();
    (void)b;
    TMaterial* gone = a;
    // FreeMaterial clears the caller's pointer, and the last entry moves into the freed slot, so
    // order is not kept.
    EXPECT_TRUE(man.FreeMaterial(gone));
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(man.Materials[0].get(), c) << "the last entry takes the freed place";
    TMaterial stranger;
    TMaterial* ref = &stranger;
    // A material the manager does not hold is refused, yet the pointer is still cleared.
    EXPECT_FALSE(man.FreeMaterial(ref));
    EXPECT_EQ(ref, nullptr);

    TByteWriter w;
    // A record count, then two records whose 772, 772 pair is mended to 1, 1 on reading.
    w.WriteInt32(2);
    TMaterial m1;
    m1.BlendSrc = 772, m1.BlendDst = 772, m1.TexEnv = 1, m1.Lit = 1;
    m1.Write(w);
    m1.Write(w);
    TByteReader r(w.Bytes);
    // Only the first two defaults, Base and Waters among them, take the stored records; the rest
    // keep their own values.
    man.ReadDefaults(r);
    EXPECT_EQ(man.Base.BlendSrc, 1);
    EXPECT_EQ(man.Waters.TexEnv, 1);
    EXPECT_EQ(man.SplineObjects.TexEnv, 8448) << "only two records were stored";
    EXPECT_EQ(man.Drops.Lit, 0);

    TByteWriter many;
    // Eight records are stored but only six defaults take them, so the last two must be skipped
    // for the next read to reach the trailing 4242.
    many.WriteInt32(8);
    for (int i = 0; i < 8; ++i)
        m1.Write(many);
    many.WriteInt32(4242);
    TByteReader rm(many.Bytes);
    man.ReadDefaults(rm);
    EXPECT_EQ(rm.ReadInt32(), 4242) << "records beyond the sixth are read past";
    EXPECT_EQ(man.Bubbles.Lit, 0);
}

// Cutting the first of three points in a row leaves the middle one on the new
// border edge; it must not block the ears that share that edge. (The cut
// itself is a flat sliver, as a straight run gives.)
TEST(Mesh, TriangulatesAHillWithStraightRunsAlongItsTop) {
    const std::vector<TVec2> hill = {{2600, 300}, {2850, 230}, {3100, 160},  {3350, 150}, {3600, 200},
                                     {3850, 270}, {4000, 300}, {4000, 1200}, {2600, 1200}};
    TMeshFixture f;
    f.Mesh.SetOutline(hill.data(), int32_t(hill.size()));
    // Nine points give 7 triangles. The straight runs along the top leave flat slivers, so zero
    // area is allowed but negative area is not.
    ASSERT_TRUE(f.Mesh.Triangulate());
    ASSERT_EQ(f.Mesh.Triangles.size(), hill.size() - 2);
    double area = 0;
    for (const TTriangle& t : f.Mesh.Triangles) {
        const double a =
            OutlineArea2(std::vector<TVec2>{f.Mesh.Vertices[size_t(t.V[0])], f.Mesh.Vertices[size_t(t.V[1])],
                                            f.Mesh.Vertices[size_t(t.V[2])]});
        EXPECT_GE(a, 0) << "a triangle turned the wrong way";
        area += a;
    }
    EXPECT_NEAR(area, OutlineArea2(hill), 1e-3 * OutlineArea2(hill));
}
