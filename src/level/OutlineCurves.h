// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Curved outlines for the level compiler: an outline point may carry cubic
// curve handles, and the curve between two points becomes enough straight
// pieces that a hill reads as round while its collision edges stay close to
// the curve.
#pragma once

#include "vecmath/VecMath.h"

#include <cstdint>
#include <string>
#include <vector>

// The flattened curve never strays further than this from the curve drawn:
// half a world unit is about a third of a pixel at 1024 × 768 (the playing
// view shows 1.4 units a pixel at the usual zoom), so a hill shows no facets,
// and it is far below what a body of 40 … 100 units can feel.
constexpr double CurveTolerance = 0.5;
// A curve between two outline points gives at most this many straight pieces,
// enough for a quarter circle tens of thousands of units across (one of
// radius 300 takes 20). A handle that needs more is most likely a slip.
constexpr int32_t MaxCurvePieces = 256;
// An outline with its curves flattened keeps at most this many points.
constexpr int32_t MaxOutlinePoints = 4096;

// One point of an outline as written: where it is and its handles, relative
// to it. "In" points back toward the previous point, "Out" on toward the
// next. A point without handles is a corner; a smooth one gets handles along
// the line between its neighbours (as a Catmull-Rom spline through them).
struct TOutlineNode {
    TVec2 At;
    bool HasIn = false, HasOut = false;
    TVec2 In, Out;
    bool Smooth = false;
};

// The cubic curve from a to b through the handles a.Out and b.In (each
// relative to its point; a missing handle lies on its point).
struct TCurvePiece {
    TVec2 P0, P1, P2, P3;
    bool Curved() const { return !(P1 == P0 && P2 == P3); }
    TVec2 At(double t) const;
};

// The curve from node i to the next one (the last to the first).
TCurvePiece CurveAfter(const std::vector<TOutlineNode>& nodes, size_t i);

struct TFlattenResult {
    std::vector<TVec2> Points;
    // Empty on success; otherwise what went wrong, and the node it starts at
    // (-1: the outline as a whole).
    std::string Error;
    int32_t Node = -1;
};

// The outline's points in order: every node where it was written, and on each
// curve the points where it is halved, and its halves halved, until every
// piece's handles lie within CurveTolerance of its chord (the curve stays
// inside the hull of its handles, so it stays that close to the chord too).
// Straight pieces, and curves as flat as that, add nothing.
TFlattenResult FlattenOutline(const std::vector<TOutlineNode>& nodes);
