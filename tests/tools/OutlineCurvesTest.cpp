// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Curved outlines: the flattened points lie on the curve, the straight pieces
// between them stay within the tolerance of it, the points written stay
// where they were written, and too many points are refused.
#include "level/OutlineCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The distance from p to the segment a → b.
double SegmentDistance(TVec2 p, TVec2 a, TVec2 b) {
    const double ex = double(b.X) - a.X, ey = double(b.Y) - a.Y;
    const double px = double(p.X) - a.X, py = double(p.Y) - a.Y;
    const double len2 = ex * ex + ey * ey;
    const double t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - ex * t, py - ey * t);
}

// The distance from p to the curve: the nearest of many points along it,
// then finer about that one.
double CurveDistance(const TCurvePiece& c, TVec2 p) {
    double best = 1e30, bestT = 0, step = 1.0 / 2000;
    for (int32_t round = 0; round < 3; ++round) {
        const double from = std::max(0.0, bestT - step), to = std::min(1.0, bestT + step);
        const double fine = round == 0 ? step : step / 100;
        for (double t = round == 0 ? 0.0 : from; t <= (round == 0 ? 1.0 : to); t += fine) {
            const double d = Length(c.At(t) - p);
            if (d < best) best = d, bestT = t;
        }
        step = fine;
    }
    return best;
}

TOutlineNode Corner(float x, float y) {
    TOutlineNode n;
    n.At = {x, y};
    return n;
}
TOutlineNode Handles(float x, float y, TVec2 in, TVec2 out) {
    TOutlineNode n = Corner(x, y);
    n.HasIn = n.HasOut = true;
    n.In = in;
    n.Out = out;
    return n;
}
TOutlineNode Smooth(float x, float y) {
    TOutlineNode n = Corner(x, y);
    n.Smooth = true;
    return n;
}

struct TCurveCase {
    const char* What;
    std::vector<TOutlineNode> Nodes;
};

// A round hill of radius 300 on a block (the handles of a quarter circle are
// 0.5523 of the radius), an S-shaped bank, a ring of smooth points, a hill
// with one handle, and a wide gentle swell.
std::vector<TCurveCase> CurveCases() {
    const float k = 300 * 0.5523f;
    return {
        {"round hill",
         {Corner(-300, 300), Handles(-300, 0, {0, 0}, {0, -k}), Handles(0, -300, {-k, 0}, {k, 0}),
          Handles(300, 0, {0, -k}, {0, 0}), Corner(300, 300)}},
        {"S-shaped bank",
         {Corner(0, 0), Handles(200, 0, {0, 0}, {150, 0}), Handles(400, 300, {-150, 0}, {0, 0}),
          Corner(400, 500), Corner(0, 500)}},
        {"smooth ring",
         {Smooth(0, 0), Smooth(500, 100), Smooth(600, 400), Smooth(200, 600), Smooth(-100, 300)}},
        {"one handle", {Corner(0, 200), Handles(100, 0, {0, 0}, {200, 0}), Corner(400, 200)}},
        {"handles along a straight top",
         {Corner(0, 100), Handles(0, 0, {0, 0}, {50, 0}), Handles(200, 0, {-50, 0}, {50, 0}),
          Handles(400, 0, {-50, 0}, {0, 0}), Corner(400, 100)}},
        {"gentle swell",
         {Corner(0, 100), Handles(0, 0, {0, 0}, {2000, -40}), Corner(4000, 0), Corner(4000, 100)}},
    };
}

} // namespace

TEST(OutlineCurves, FlattenedOutlinesFollowTheCurveAndKeepWhatWasWritten) {
    for (const TCurveCase& c : CurveCases()) {
        SCOPED_TRACE(c.What);
        const TFlattenResult flat = FlattenOutline(c.Nodes);
        ASSERT_TRUE(flat.Error.empty()) << flat.Error;
        const std::vector<TVec2>& P = flat.Points;
        // Every written point is there, in order, exactly as written.
        std::vector<size_t> where;
        for (size_t i = 0, at = 0; i < c.Nodes.size(); ++i, ++at) {
            while (at < P.size() && !(P[at] == c.Nodes[i].At))
                ++at;
            ASSERT_LT(at, P.size()) << "point " << i << " is kept";
            where.push_back(at);
        }
        where.push_back(P.size());
        EXPECT_EQ(where.front(), 0u);
        for (size_t i = 0; i < c.Nodes.size(); ++i) {
            // The points between two written ones come from their curve.
            std::vector<TVec2> line(P.begin() + long(where[i]), P.begin() + long(where[i + 1]));
            line.push_back(c.Nodes[(i + 1) % c.Nodes.size()].At);
            const TCurvePiece curve = CurveAfter(c.Nodes, i);
            // Its points lie on the curve ...
            for (size_t j = 1; j + 1 < line.size(); ++j)
                EXPECT_LT(CurveDistance(curve, line[j]), 0.01) << "point " << j << " after point " << i;
            // ... and the curve lies within the tolerance of the straight pieces.
            double worst = 0;
            for (int32_t s = 0; s <= 4000; ++s) {
                const TVec2 q = curve.At(s / 4000.0);
                double d = 1e30;
                for (size_t j = 0; j + 1 < line.size(); ++j)
                    d = std::min(d, SegmentDistance(q, line[j], line[j + 1]));
                worst = std::max(worst, d);
            }
            EXPECT_LE(worst, CurveTolerance + 1e-3) << "the curve after point " << i;
            // Written corners and handles along the line are joined straight;
            // a curve is not cut far finer than it needs.
            if (!curve.Curved() || std::string(c.What) == "handles along a straight top")
                EXPECT_EQ(line.size(), 2u) << "a straight piece from point " << i << " gains no points";
            else {
                EXPECT_GT(line.size(), 2u) << "the curve from point " << i << " is flattened";
                EXPECT_GT(worst, CurveTolerance / 8) << "the curve after point " << i;
            }
        }
    }
}

TEST(OutlineCurves, CurvesWithTooManyPointsAreRefusedByTheirPoint) {
    // A quarter circle a million units across would need some thousand pieces.
    {
        const TFlattenResult r = FlattenOutline(
            {Corner(0, 1e6f), Handles(0, 0, {0, 0}, {552300, 0}), Handles(1e6f, 1e6f, {0, -552300}, {0, 0})});
        EXPECT_TRUE(r.Points.empty());
        EXPECT_EQ(r.Node, 1);
        EXPECT_NE(r.Error.find("more than 256"), std::string::npos) << r.Error;
    }
    // Many curves each within the cap, together beyond the outline's: 80
    // humps 5,000 high on 1,000 wide take some 60 pieces each.
    {
        std::vector<TOutlineNode> nodes;
        for (int32_t i = 0; i < 80; ++i)
            nodes.push_back(Handles(float(i) * 1000, 0, {0, 0}, {0, -5000}));
        nodes.push_back(Corner(80000, 100));
        nodes.push_back(Corner(0, 100));
        const TFlattenResult r = FlattenOutline(nodes);
        EXPECT_TRUE(r.Points.empty());
        EXPECT_EQ(r.Node, -1);
        EXPECT_NE(r.Error.find("more than 4096"), std::string::npos) << r.Error;
    }
}
