// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Water bodies on their own: the outline traced along walls made of edges,
// stored outlines, the surface's room, the waves, bubbles and spouts, and a
// restart.
#include "WaterPool.h"

#include "app/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {
// One pool layout for the trace test: the rings go into the world, Fill starts from (SeedX, 100),
// and the traced outline must enclose Area, every Wet point and none of the Dry points.
struct TTraceCase {
    const char* What;
    std::vector<std::vector<TVec2>> Rings;
    float SeedX;
    float Area; // of the water below the level 100
    std::vector<TVec2> Wet, Dry;
};

// The level is 100 everywhere; the floor at 200 and the walls at 20 and 380
// leave 360 × 100 of water unless something stands in it.
std::vector<TTraceCase> TraceCases() {
    // Y grows downward here: the floor's top at 200 lies below the level at 100, and points with Y
    // under 100 are above the surface.
    const std::vector<TVec2> floor = {{0, 200}, {400, 200}, {400, 240}, {0, 240}};
    // Both walls reach down to 220, 20 into the floor, so this pool's border is made of rings that
    // overlap rather than touch.
    const std::vector<TVec2> leftWall = {{0, 0}, {20, 0}, {20, 220}, {0, 220}};
    const std::vector<TVec2> rightWall = {{380, 0}, {400, 0}, {400, 220}, {380, 220}};
    // A rock standing through the surface, 20 wide, its foot 50 below the level.
    const std::vector<TVec2> rock = {{150, 60}, {170, 60}, {170, 150}, {150, 150}};
    // A slanted right bank: the water narrows toward the floor.
    const std::vector<TVec2> bank = {{0, 0},   {20, 0},  {20, 200},  {280, 200},
                                     {380, 0}, {400, 0}, {400, 240}, {0, 240}};
    // A cup whose walls end at the level.
    const std::vector<TVec2> brim = {{0, 100},   {20, 100},  {20, 200},  {380, 200},
                                     {380, 100}, {400, 100}, {400, 240}, {0, 240}};
    // The left wall is 10 thicker below the level.
    const std::vector<TVec2> step = {{0, 0},     {10, 0},  {10, 100}, {20, 100},  {20, 200},
                                     {380, 200}, {380, 0}, {400, 0},  {400, 240}, {0, 240}};
    // A rock standing in the water with its top on the level.
    const std::vector<TVec2> flushRock = {{150, 100}, {170, 100}, {170, 150}, {150, 150}};
    // A ridge 60 wide rising from the floor to the level.
    const std::vector<TVec2> ridge = {{0, 0},     {20, 0},  {20, 200}, {120, 200}, {150, 100}, {180, 200},
                                      {380, 200}, {380, 0}, {400, 0},  {400, 240}, {0, 240}};
    // The slanted bank with a corner where it crosses the level.
    const std::vector<TVec2> cornerBank = {{0, 0},   {20, 0},  {20, 200},  {280, 200}, {330, 100},
                                           {380, 0}, {400, 0}, {400, 240}, {0, 240}};
    // Expected areas traced by hand: a rock removes 20 wide × 50 deep = 1000; the bank's edge from
    // (280, 200) to (380, 0) crosses the level at x 330, adding a triangle 50 × 100 / 2 to the 260
    // × 100 block; the ridge's slopes meet at (150, 100), so the right side keeps 200 × 100 plus a
    // 30-wide triangle and the left side keeps 100 × 100 plus the same triangle.
    return {
        {"one cup",
         {CupRing},
         200,
         36000,
         {{200, 150}, {30, 190}, {370, 110}},
         {{200, 90}, {10, 150}, {200, 210}}},
        {"floor and two walls overlapping it",
         {floor, leftWall, rightWall},
         200,
         36000,
         {{200, 150}, {25, 195}, {375, 105}},
         {{200, 95}, {390, 150}, {200, 205}}},
        {"a rock right of the seed",
         {CupRing, rock},
         100,
         36000 - 20 * 50,
         {{160, 170}, {300, 150}, {100, 120}},
         {{160, 120}, {160, 101}}},
        {"a rock left of the seed",
         {CupRing, rock},
         300,
         36000 - 20 * 50,
         {{160, 170}, {40, 150}},
         {{160, 120}}},
        {"a slanted bank",
         {bank},
         100,
         260 * 100 + 50 * 100 / 2,
         {{300, 120}, {250, 190}},
         {{340, 150}, {300, 190}}},
        // Pools walled by several objects whose borders only touch.
        {"two walls standing on a floor",
         {floor, {{0, 0}, {20, 0}, {20, 200}, {0, 200}}, {{380, 0}, {400, 0}, {400, 200}, {380, 200}}},
         200,
         36000,
         {{200, 150}, {25, 195}, {375, 105}},
         {{200, 95}, {10, 150}, {390, 150}, {200, 205}}},
        {"a floor between two walls",
         {{{20, 200}, {380, 200}, {380, 240}, {20, 240}},
          {{0, 0}, {20, 0}, {20, 240}, {0, 240}},
          {{380, 0}, {400, 0}, {400, 240}, {380, 240}}},
         200,
         36000,
         {{200, 150}, {25, 195}, {375, 105}},
         {{200, 95}, {10, 150}, {390, 150}, {200, 205}}},
        {"a floor and walls meeting corner to corner",
         {{{20, 200}, {380, 200}, {380, 240}, {20, 240}},
          {{0, 0}, {20, 0}, {20, 200}, {0, 200}},
          {{380, 0}, {400, 0}, {400, 200}, {380, 200}}},
         200,
         36000,
         {{200, 150}, {25, 195}, {375, 105}},
         {{200, 95}, {10, 150}, {390, 150}, {200, 205}}},
        // Corners that lie exactly on the level.
        {"a cup filled to the brim",
         {brim},
         200,
         36000,
         {{200, 150}, {25, 195}, {375, 105}},
         {{200, 95}, {10, 150}, {390, 150}}},
        {"a step in the left wall at the level",
         {step},
         200,
         36000,
         {{200, 150}, {25, 195}, {25, 101}},
         {{15, 150}, {200, 205}}},
        {"a rock whose top is the level, left of the seed",
         {CupRing, flushRock},
         300,
         36000 - 20 * 50,
         {{160, 170}, {100, 120}, {300, 150}},
         {{160, 120}, {160, 101}}},
        {"a rock whose top is the level, right of the seed",
         {CupRing, flushRock},
         100,
         36000 - 20 * 50,
         {{160, 170}, {100, 120}, {300, 150}},
         {{160, 120}, {160, 101}}},
        // The peak parts the pool: the seed's side of it is the water.
        {"a ridge whose peak touches the level, left of the seed",
         {ridge},
         300,
         200 * 100 + 30 * 100 / 2,
         {{300, 150}, {175, 150}},
         {{150, 150}, {100, 150}}},
        {"a ridge whose peak touches the level, right of the seed",
         {ridge},
         50,
         100 * 100 + 30 * 100 / 2,
         {{100, 150}, {125, 150}},
         {{150, 150}, {300, 150}}},
        // Rocks hanging down to the level hold no water back.
        {"a rock hanging with its tip on the level",
         {CupRing, {{150, 0}, {170, 0}, {160, 100}}},
         100,
         36000,
         {{160, 101}, {200, 150}, {30, 150}},
         {{160, 99}}},
        {"a rock hanging with its flat foot on the level",
         {CupRing, {{150, 0}, {170, 0}, {170, 100}, {150, 100}}},
         200,
         36000,
         {{160, 101}, {200, 150}, {30, 150}},
         {{160, 99}}},
        {"a bank with a corner at the level",
         {cornerBank},
         100,
         260 * 100 + 50 * 100 / 2,
         {{300, 120}, {250, 190}},
         {{340, 150}, {300, 190}}},
    };
}
} // namespace

// Each case gets a fresh TPool, so no ring or water from an earlier case leaks into the next.
TEST(WaterTrace, FollowsTheWallsAroundThePool) {
    for (const TTraceCase& c : TraceCases()) {
        TPool pool;
        for (const auto& ring : c.Rings)
            pool.World.AddRing(ring);
        pool.Fill(c.SeedX, 100);
        const TWater& w = *pool.Water;
        // One broken pool does not hide the others.
        EXPECT_TRUE(w.Closed) << c.What;
        // More than four points is expected even for the plain cup, because the surface edge is
        // split into short pieces.
        EXPECT_GT(w.Outline.size(), 4u) << c.What;
        // Further checks index the outline, so a broken trace skips them; the loop still goes on
        // to the remaining cases.
        if (!w.Closed || w.Outline.size() <= 4) continue;
        EXPECT_EQ(w.Outline.front(), (TVec2{c.SeedX, 100})) << c.What << ": starts at the seed";
        // OutlineArea2 halved must match the expected positive area within 1; the message ties
        // that sign to a clockwise walk.
        EXPECT_NEAR(OutlineArea2(w.Outline) / 2, c.Area, 1.0) << c.What << ": clockwise, the pool's area";
        // The modulo closes the ring, so the edge from the last point back to the seed is checked
        // too.
        for (size_t i = 0; i < w.Outline.size(); ++i) {
            const TVec2 a = w.Outline[i], b = w.Outline[(i + 1) % w.Outline.size()];
            EXPECT_GE(a.Y, 100.0f) << c.What << ": nothing above the level";
            // Only edges lying on the level are measured: each must be at most SurfaceSpacing
            // long, with 1e-3 of slack for float error.
            if (a.Y == 100 && b.Y == 100) {
                EXPECT_LE(std::fabs(b.X - a.X), SurfaceSpacing + 1e-3f) << c.What;
            }
        }
        EXPECT_TRUE(w.Mesh) << c.What;
        for (TVec2 p : c.Wet) {
            EXPECT_TRUE(w.ContainsPoint(p)) << c.What << " at " << p.X << ", " << p.Y;
            // The hooks must find this very pool for every wet point, not just some water.
            EXPECT_EQ(pool.Hooks.WaterAt(p), &w) << c.What << " at " << p.X << ", " << p.Y;
        }
        for (TVec2 p : c.Dry)
            EXPECT_FALSE(w.ContainsPoint(p)) << c.What << " at " << p.X << ", " << p.Y;
        // The box's top at 50 sits 50 above the level, the same 50 that a wave point in the open
        // gets as room above.
        EXPECT_EQ(w.Bounds.Top, 50.0f) << c.What << ": the box leaves room for waves";
        // In every case the floor top at 200 is the deepest point, 100 below the level.
        EXPECT_EQ(w.Depth, 100.0f) << c.What;
    }
}

// The ledge's underside at 95 is 5 above the level; points beneath it are expected to get room
// above of 3, points elsewhere 50.
TEST(WaterTrace, SurfacePointsBecomeWavePointsWithTheirRoom) {
    TPool pool;
    pool.Cup();
    // A ledge hangs 5 above the level over x 150 … 250.
    pool.World.AddRing({{150, 80}, {250, 80}, {250, 95}, {150, 95}});
    pool.Fill(200, 100);
    const TWater& w = *pool.Water;
    // Counts chain ends; a single connected surface has exactly two.
    int32_t ends = 0;
    // Collects outline indices so that duplicates show up as a size smaller than the wave point
    // list.
    std::set<int32_t> vertices;
    for (size_t i = 0; i < w.WavePoints.size(); ++i) {
        const TWavePoint& p = w.WavePoints[i];
        ASSERT_NE(p.Vertex, nullptr);
        EXPECT_EQ(p.Vertex->Y, 100.0f);
        // VertexIndex and the Vertex pointer must name the same point, one in the outline and one
        // in the mesh.
        EXPECT_EQ(w.Outline[size_t(p.VertexIndex)].X, p.Vertex->X);
        vertices.insert(p.VertexIndex);
        if (p.Prev < 0 || p.Next < 0) {
            ++ends;
            EXPECT_TRUE(p.Vertex->X == 20 || p.Vertex->X == 380) << "ends lie at the walls";
        } else {
            // Inner points must be linked both ways: my Prev's Next and my Next's Prev are me.
            EXPECT_EQ(w.WavePoints[size_t(p.Prev)].Next, int32_t(i));
            EXPECT_EQ(w.WavePoints[size_t(p.Next)].Prev, int32_t(i));
            // The room below is expected to be 50, even though the floor itself lies 100 down.
            EXPECT_EQ(p.RoomBelow, 50.0f) << "the floor is 100 below";
            // Both ends of the ledge are inclusive, matching the EXPECT for points right at x 150
            // and 250.
            const bool underLedge = p.Vertex->X >= 150 && p.Vertex->X <= 250;
            EXPECT_EQ(p.RoomAbove, underLedge ? 3.0f : 50.0f) << "at x " << p.Vertex->X;
        }
    }
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(vertices.size(), w.WavePoints.size());
    // 360 units of surface, at most 35 apart.
    EXPECT_GE(w.WavePoints.size(), size_t(360 / 35 + 1));
}

TEST(WaterTrace, StoredOutlinesAndFailedTraces) {
    // Three of the five points lie on the level at 100, so this outline yields three wave points
    // when they are made from it.
    const std::vector<TVec2> stored = {{100, 100}, {140, 100}, {180, 100}, {180, 150}, {100, 150}};
    {
        // Outline and wave points stored: kept exactly.
        TPool pool;
        pool.Cup();
        pool.Water->Outline = stored;
        // Builds a chain 0 → 1 → 2 with -1 at both ends and a room of 7 that a fresh trace would
        // never give.
        for (int32_t i = 0; i < 3; ++i) {
            TWavePoint p;
            p.VertexIndex = i;
            p.Prev = i - 1;
            p.Next = i < 2 ? i + 1 : -1;
            p.RoomAbove = p.RoomBelow = 7;
            pool.Water->WavePoints.push_back(p);
        }
        pool.Fill(200, 100);
        EXPECT_EQ(pool.Water->Outline, stored);
        ASSERT_EQ(pool.Water->WavePoints.size(), 3u);
        // A room of 7 surviving shows the stored wave points were kept rather than recomputed.
        EXPECT_EQ(pool.Water->WavePoints[1].RoomAbove, 7.0f);
        // The kept wave point is bound to the mesh built from the stored outline, by its
        // VertexIndex.
        EXPECT_EQ(pool.Water->WavePoints[1].Vertex, &pool.Water->Mesh->Vertices[1]);
    }
    {
        // An outline without wave points is traced afresh.
        TPool pool;
        pool.Cup();
        pool.Water->Outline = stored;
        // With no wave points, the stored outline is discarded and the cup is traced again, giving
        // the full 36000.
        pool.Fill(200, 100);
        EXPECT_NEAR(OutlineArea2(pool.Water->Outline) / 2, 36000, 1.0);
        EXPECT_GT(pool.Water->WavePoints.size(), 3u);
    }
    {
        // Wave points naming vertices the mesh lacks are made anew from the outline.
        TPool pool;
        // No Cup here: with no walls at all, only the stored outline can give the pool its shape.
        pool.Water->Outline = stored;
        TWavePoint bad;
        // Index 99 is past the five vertices, so the stored wave points are thrown away and
        // rebuilt.
        bad.VertexIndex = 99;
        pool.Water->WavePoints.push_back(bad);
        pool.Fill(200, 100);
        EXPECT_EQ(pool.Water->Outline, stored);
        ASSERT_EQ(pool.Water->WavePoints.size(), 3u);
        for (const TWavePoint& p : pool.Water->WavePoints)
            EXPECT_LT(p.VertexIndex, 3);
    }
    {
        // No wall on the seed's right: no pool, and nothing holds water.
        TPool pool;
        // A floor alone gives the walk from the seed no wall on the right to turn at.
        pool.World.AddFloor(200, 0, 400);
        pool.Fill(200, 100);
        EXPECT_FALSE(pool.Water->Closed);
        EXPECT_TRUE(pool.Water->Outline.empty());
        EXPECT_FALSE(pool.Water->ContainsPoint({200, 150}));
        // An open pool is not registered for lookups either.
        EXPECT_EQ(pool.Hooks.WaterAt({200, 150}), nullptr);
        // A stored outline survives a trace that finds nothing.
        pool.Water->Outline = stored;
        // Wave points are cleared so the stored outline does not count as fully stored, and Fill
        // really traces.
        pool.Water->WavePoints.clear();
        pool.Fill(200, 100);
        EXPECT_EQ(pool.Water->Outline, stored);
        // (140, 120) lies inside the stored pentagon, proving the kept outline is live for
        // containment.
        EXPECT_TRUE(pool.Water->ContainsPoint({140, 120}));
    }
    {
        // A seed inside a wall walks nowhere sensible and gives up.
        TPool pool;
        pool.Cup();
        // x 10 lies inside the left wall, which spans 0 to 20.
        pool.Fill(10, 100);
        // However the walk ends, the outline is capped at 5001 points.
        EXPECT_LE(pool.Water->Outline.size(), 5001u);
    }
}

TEST(WaterTrace, DamagedHugeOutlinesKeepTheirMeshSmall) {
    // A record's outline a million units wide: the mesh is made of longer
    // triangles instead of some 10^8 small ones.
    TPool pool;
    pool.Water->Outline = {{-5e5f, 0}, {5e5f, 0}, {5e5f, 1e6f}, {-5e5f, 1e6f}};
    // The seed (0, 0) lies on the outline's top edge, which serves as this huge pool's level.
    pool.Fill(0, 0);
    ASSERT_TRUE(pool.Water->Mesh);
    EXPECT_LT(pool.Water->Mesh->Triangles.size(), 100000u);
    // The centre must still be inside despite the coarse triangles.
    EXPECT_TRUE(pool.Water->ContainsPoint({0, 5e5f}));
}

// ---- waves

namespace {
// The cup filled to 100 from x 200.
class Waves : public ::testing::Test {
  protected:
    // More than ten wave points are needed, since the tests reach into indices 3 and 4 and need
    // room around them.
    void SetUp() override {
        Pool.Cup();
        Pool.Fill(200, 100);
        ASSERT_GT(Pool.Water->WavePoints.size(), 10u);
    }
    // Heights in wave point order, so two snapshots compare point by point.
    std::vector<float> Heights() const {
        std::vector<float> h;
        for (const TWavePoint& w : Pool.Water->WavePoints)
            h.push_back(w.Vertex->Y);
        return h;
    }
    // Steps along the surface from wave point i to every other.
    std::vector<int32_t> ChainDistance(std::vector<int32_t> from) const {
        const auto& p = Pool.Water->WavePoints;
        std::vector<int32_t> d(p.size(), std::numeric_limits<int32_t>::max());
        for (int32_t i : from)
            d[size_t(i)] = 0;
        // Multi-source relaxation: every start is 0 and the rest stay at max until a neighbour is
        // reached; the max check keeps +1 from overflowing, and p.size() rounds suffice because no
        // chain is longer than its point count.
        for (size_t round = 0; round < p.size(); ++round)
            for (size_t i = 0; i < p.size(); ++i)
                for (int32_t n : {p[i].Prev, p[i].Next})
                    if (n >= 0 && d[size_t(n)] != std::numeric_limits<int32_t>::max())
                        d[i] = std::min(d[i], d[size_t(n)] + 1);
        return d;
    }
    TPool Pool;
};
} // namespace

TEST_F(Waves, MoveOnceEveryThirdTick) {
    TWavePoint* w = Pool.WaveNear(200);
    ASSERT_NE(w, nullptr);
    // Negative speed moves a point up, since Y grows downward.
    w->Speed = -10;
    std::vector<float> before = Heights();
    for (int32_t tick = 1; tick <= 9; ++tick) {
        // An empty tick argument: no wind or body acts, only the water's own timing.
        Pool.Water->Tick({});
        const std::vector<float> now = Heights();
        // Heights may change only on ticks 3, 6 and 9; a change on any other tick or a still third
        // tick fails.
        EXPECT_EQ(now != before, tick % 3 == 0) << "tick " << tick;
        before = now;
    }
}

TEST_F(Waves, DisturbanceSpreadsAlongTheSurface) {
    TWater& water = *Pool.Water;
    // Between two surface points: both take part of the push.
    const float x = (water.WavePoints[3].Vertex->X + water.WavePoints[4].Vertex->X) / 2;
    water.Disturb(20, x);
    std::vector<int32_t> hit;
    for (size_t i = 0; i < water.WavePoints.size(); ++i)
        if (water.WavePoints[i].Speed != 0) hit.push_back(int32_t(i));
    ASSERT_EQ(hit.size(), 2u);
    const std::vector<int32_t> distance = ChainDistance(hit);
    // After step s, exactly the points fewer than s steps from the hit pair have left the level:
    // at step 1 only the two hit points, at step 2 their neighbours too, unless a point is a chain
    // end.
    for (int32_t step = 1; step <= 5; ++step) {
        water.StepWaves();
        for (size_t i = 0; i < water.WavePoints.size(); ++i) {
            const TWavePoint& p = water.WavePoints[i];
            const bool end = p.Prev < 0 || p.Next < 0;
            const bool reached = distance[i] < step && !end;
            EXPECT_EQ(p.Vertex->Y != 100.0f, reached) << "step " << step << " point " << i;
        }
    }
    // A long run checks that the ends stay put and that no height blows up to infinity or NaN.
    for (int32_t step = 0; step < 200; ++step)
        water.StepWaves();
    for (const TWavePoint& p : water.WavePoints) {
        if (p.Prev < 0 || p.Next < 0) {
            EXPECT_EQ(p.Vertex->Y, 100.0f) << "ends never move";
        }
        EXPECT_TRUE(std::isfinite(p.Vertex->Y));
    }
}

TEST(WaveRoom, SurfaceMovesOnlyAsFarAsThereIsRoomInItsWay) {
    // A ledge hangs 5 above the level over x 150 … 250; the floor is 100 below.
    TPool pool;
    pool.Cup();
    pool.World.AddRing({{150, 80}, {250, 80}, {250, 95}, {150, 95}});
    pool.Fill(200, 100);
    struct TCase {
        float X, Speed, Y;
        const char* What;
    };
    // Each speed of ±1000 is far beyond any room, so a single step must stop exactly at the room:
    // 100 − 3 = 97 under the ledge, 100 − 50 = 50 in the open, and 100 + 50 = 150 downward in both
    // places.
    const TCase cases[] = {
        {200, -1000, 97, "flung up under the ledge: stops 3 below it"},
        {200, 1000, 150, "pushed down under the ledge: down to its room below"},
        {80, -1000, 50, "flung up in the open: 50 above the level"},
        {80, 1000, 150, "pushed down in the open"},
    };
    for (const TCase& c : cases) {
        // Reset puts the surface back between cases, so one case's moved point and speed do not
        // carry into the next.
        pool.Water->Reset();
        TWavePoint* w = pool.WaveNear(c.X);
        ASSERT_NE(w, nullptr) << c.What;
        // Only inner points move; an end would stay on the level and make the case meaningless.
        ASSERT_GE(w->Prev, 0);
        ASSERT_GE(w->Next, 0);
        w->Speed = c.Speed;
        pool.Water->StepWaves();
        EXPECT_EQ(w->Vertex->Y, c.Y) << c.What;
        // Hitting its room also stops the point, so its speed is zeroed.
        EXPECT_EQ(w->Speed, 0.0f) << c.What;
    }
}

TEST(WaveRoom, LoneAndEndPointsStayOnTheLevel) {
    // One point of the outline on the level: a surface of one wave point.
    TPool pool;
    // Only (100, 100) lies on the level, so the surface is one point without neighbours, which
    // counts as an end.
    pool.Water->Outline = {{100, 100}, {150, 150}, {50, 150}};
    pool.Fill(100, 100);
    ASSERT_EQ(pool.Water->WavePoints.size(), 1u);
    TWavePoint& w = pool.Water->WavePoints[0];
    w.Speed = 500;
    for (int32_t i = 0; i < 5; ++i)
        pool.Water->StepWaves();
    EXPECT_EQ(w.Vertex->Y, 100.0f);
}

// ---- bubbles and spouts

namespace {
class Bubbles : public ::testing::Test {
  protected:
    void SetUp() override {
        Pool.Cup();
        Pool.Fill(200, 100);
        // A fixed seed makes every random bubble property repeat from run to run.
        Seed(7);
    }
    TPool Pool;
};
} // namespace

TEST_F(Bubbles, RiseOneStepEveryThirdTickAndLeaveAtTheSurfaceOrAboveIt) {
    TWater& water = *Pool.Water;
    // One bubble that pops at the surface and one that does not, each on its own reset water.
    for (bool pops : {true, false}) {
        water.Reset();
        ASSERT_TRUE(water.EmitBubble(pops, 0, 0, 0, 190, 200.5f));
        // lowest tracks the smallest Y reached, which is the highest point since Y grows downward;
        // last starts at 190, the height the first position is compared against.
        float lowest = 1e9f, last = 190;
        bool movedBefore = false;
        int32_t ticks = 0;
        // The 1000-tick limit keeps a bubble that never leaves from hanging the test.
        while (!water.Bubbles.empty() && ticks < 1000) {
            water.Tick({});
            ++ticks;
            if (water.Bubbles.empty()) break;
            const TBubble& b = water.Bubbles[0];
            const bool moved = b.Pos.Y != last;
            // A bubble may never move on two ticks in a row.
            EXPECT_FALSE(moved && movedBefore) << "tick " << ticks;
            EXPECT_LE(b.Pos.Y, last) << "bubbles only rise";
            movedBefore = moved;
            last = b.Pos.Y;
            lowest = std::min(lowest, b.Pos.Y);
        }
        ASSERT_TRUE(water.Bubbles.empty()) << "the bubble leaves";
        if (pops) {
            // A popping bubble is gone before its Y reaches the level at 100, and its pop must
            // have set some wave point moving.
            EXPECT_GT(lowest, 100.0f) << "a popping bubble goes when it crosses the surface";
            bool disturbed = false;
            for (const TWavePoint& w : water.WavePoints)
                disturbed = disturbed || w.Speed != 0;
            EXPECT_TRUE(disturbed);
        } else {
            // A non-popping bubble passes the level but never goes more than 50 above it (Y stays
            // at or over 50).
            EXPECT_LT(lowest, 100.0f) << "the others rise on";
            EXPECT_GE(lowest, 50.0f) << "until 50 above the level";
        }
    }
}

TEST_F(Bubbles, SpoutAtRateTwoAndAHalfBlowsTwoThenThree) {
    TWater& water = *Pool.Water;
    // Put into the water's own spout list, so water.Tick drives it.
    TBubbleSpout& s = water.Spouts.emplace_back();
    s.Water = &water;
    s.Pos = {200, 195};
    s.Rate = 2.5f;
    water.Reset();
    size_t before = 0;
    for (int32_t tick = 0; tick < 6; ++tick) {
        water.Tick({});
        // Rate 2.5 with a carried remainder: tick 0 emits 2 and keeps 0.5, tick 1 has 0.5 + 2.5 =
        // 3 and emits 3, and so on, giving 15 bubbles after six ticks.
        EXPECT_EQ(s.Bubbles.size() - before, tick % 2 == 0 ? 2u : 3u) << "tick " << tick;
        before = s.Bubbles.size();
    }
    // Four bubbles go on above the surface, the next four pop at it.
    for (size_t i = 0; i < s.Bubbles.size(); ++i)
        EXPECT_EQ(s.Bubbles[i].PopsAtSurface, (i & 4) != 0) << i;
    // The count matches the list, so no bubble has left yet in six ticks.
    EXPECT_EQ(s.EmitCount, int32_t(s.Bubbles.size()));
    for (const TBubble& b : s.Bubbles)
        EXPECT_TRUE(PointInBox(b.Pos, s.Bounds));

    // A restart empties everything and puts the surface back.
    water.WavePoints[3].Speed = -50;
    water.Tick({});
    water.Tick({});
    water.EmitBubble(false, 0, 0, 0, 150, 100);
    water.Reset();
    EXPECT_TRUE(s.Bubbles.empty());
    EXPECT_TRUE(water.Bubbles.empty());
    EXPECT_EQ(s.EmitCount, 0);
    EXPECT_EQ(s.EmitAccumulator, 0.0f);
    for (const TWavePoint& w : water.WavePoints) {
        EXPECT_EQ(w.Vertex->Y, 100.0f);
        EXPECT_EQ(w.Speed, 0.0f);
    }
}

TEST_F(Bubbles, WildRatesStopAtTheFullList) {
    TWater& water = *Pool.Water;
    // Huge, infinite, NaN, negative and large finite rates.
    for (float rate : {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                       -5.0f, 3000.0f}) {
        TBubbleSpout s;
        s.Water = &water;
        s.Pos = {200, 195};
        s.Rate = rate;
        for (int32_t tick = 0; tick < 3; ++tick) {
            s.Tick({});
            EXPECT_LE(s.Bubbles.size(), size_t(MaxBubbles)) << rate;
            // The remainder stays within 0 and 1 whatever the rate, including NaN and infinity.
            EXPECT_GE(s.EmitAccumulator, 0.0f) << rate;
            EXPECT_LE(s.EmitAccumulator, 1.0f) << rate;
        }
        // NaN > 0 is false, so NaN and −5 are expected to emit nothing, while every positive rate
        // fills the list.
        const bool emits = rate > 0;
        EXPECT_EQ(s.Bubbles.size(), emits ? size_t(MaxBubbles) : 0u) << rate;
    }
    // The water's own list is capped the same way.
    for (int32_t i = 0; i < MaxBubbles; ++i)
        ASSERT_TRUE(water.EmitBubble(false, 0, 0, 0, 150, 200));
    // Past the cap both the plain and the splash emitters refuse and report false.
    EXPECT_FALSE(water.EmitBubble(false, 0, 0, 0, 150, 200));
    EXPECT_FALSE(water.EmitSplashBubble(false, 0, 0, 0, 150, 200, 1));
    EXPECT_EQ(water.Bubbles.size(), size_t(MaxBubbles));
}

TEST_F(Bubbles, SplashBubblesAreScaledUpToTwice) {
    TWater& water = *Pool.Water;
    for (float factor : {0.5f, 1.5f, 7.0f}) {
        // Cleared each round so the list never reaches the cap during this test.
        water.Bubbles.clear();
        // Restoring RandSeed gives both emissions the same random draws, so the sizes differ only
        // by the factor.
        const uint32_t seed = RandSeed;
        ASSERT_TRUE(water.EmitBubble(false, 0, 0, 0, 150, 200));
        const float plain = water.Bubbles.back().Size;
        RandSeed = seed;
        ASSERT_TRUE(water.EmitSplashBubble(true, 0.1f, 1, 2, 150, 200, factor));
        // The factor is capped at 2: 0.5 halves the size, 1.5 gives 1.5 ×, and 7 gives 2 ×.
        EXPECT_FLOAT_EQ(water.Bubbles.back().Size, plain * std::min(factor, 2.0f));
        // The given vertical speed 2 is stored unchanged as VelY.
        EXPECT_EQ(water.Bubbles.back().VelY, 2.0f);
        EXPECT_TRUE(water.Bubbles.back().PopsAtSurface);
    }
}
