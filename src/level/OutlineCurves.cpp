// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/OutlineCurves.h"

#include <cmath>

namespace {

struct TCubic {
    double X[4], Y[4];
};

// Within the tolerance of the straight line between its ends: both handles
// lie that close to the chord and between its ends (or, for a curve that
// comes back to its start, that close to it).
bool Flat(const TCubic& c) {
    const double cx = c.X[3] - c.X[0], cy = c.Y[3] - c.Y[0];
    const double len = std::hypot(cx, cy);
    for (int32_t k = 1; k <= 2; ++k) {
        const double px = c.X[k] - c.X[0], py = c.Y[k] - c.Y[0];
        if (len == 0.0) {
            if (std::hypot(px, py) > CurveTolerance) return false;
            continue;
        }
        const double along = (px * cx + py * cy) / len;
        const double across = std::fabs(px * cy - py * cx) / len;
        if (across > CurveTolerance || along < 0.0 || along > len) return false;
    }
    return true;
}

// The two halves of the curve, t 0 … ½ and ½ … 1 (de Casteljau).
void Halve(const TCubic& c, TCubic& a, TCubic& b) {
    auto half = [](const double* p, double* l, double* r) {
        const double p01 = (p[0] + p[1]) / 2, p12 = (p[1] + p[2]) / 2, p23 = (p[2] + p[3]) / 2;
        const double p012 = (p01 + p12) / 2, p123 = (p12 + p23) / 2, mid = (p012 + p123) / 2;
        l[0] = p[0], l[1] = p01, l[2] = p012, l[3] = mid;
        r[0] = mid, r[1] = p123, r[2] = p23, r[3] = p[3];
    };
    half(c.X, a.X, b.X);
    half(c.Y, a.Y, b.Y);
}

// Halving deeper than this is no longer a curve a level draws.
constexpr int32_t MaxHalvings = 24;

// Appends the inner points of the flattened curve; false when it takes more
// than MaxCurvePieces pieces.
bool FlattenCubic(const TCubic& c, int32_t depth, std::vector<TVec2>& out, int32_t& pieces) {
    if (Flat(c)) return ++pieces <= MaxCurvePieces;
    if (depth >= MaxHalvings) return false;
    TCubic a, b;
    Halve(c, a, b);
    if (!FlattenCubic(a, depth + 1, out, pieces)) return false;
    out.push_back({float(b.X[0]), float(b.Y[0])});
    return FlattenCubic(b, depth + 1, out, pieces);
}

} // namespace

TVec2 TCurvePiece::At(double t) const {
    const double s = 1.0 - t;
    const double a = s * s * s, b = 3.0 * s * s * t, c = 3.0 * s * t * t, d = t * t * t;
    return {float(a * P0.X + b * P1.X + c * P2.X + d * P3.X),
            float(a * P0.Y + b * P1.Y + c * P2.Y + d * P3.Y)};
}

TCurvePiece CurveAfter(const std::vector<TOutlineNode>& nodes, size_t i) {
    const size_t n = nodes.size();
    const TOutlineNode& a = nodes[i];
    const TOutlineNode& b = nodes[(i + 1) % n];
    // A smooth point's handles run along the line from its previous
    // neighbour to its next, a sixth of it each way.
    auto smoothHandle = [&](size_t k) {
        const TVec2 prev = nodes[(k + n - 1) % n].At, next = nodes[(k + 1) % n].At;
        return TVec2{float((double(next.X) - prev.X) / 6.0), float((double(next.Y) - prev.Y) / 6.0)};
    };
    TCurvePiece c;
    c.P0 = a.At;
    c.P3 = b.At;
    c.P1 = a.Smooth ? a.At + smoothHandle(i) : a.HasOut ? a.At + a.Out : a.At;
    c.P2 = b.Smooth ? b.At - smoothHandle((i + 1) % n) : b.HasIn ? b.At + b.In : b.At;
    return c;
}

TFlattenResult FlattenOutline(const std::vector<TOutlineNode>& nodes) {
    TFlattenResult r;
    for (size_t i = 0; i < nodes.size(); ++i) {
        r.Points.push_back(nodes[i].At);
        const TCurvePiece p = CurveAfter(nodes, i);
        if (!p.Curved()) continue;
        const TCubic c{{p.P0.X, p.P1.X, p.P2.X, p.P3.X}, {p.P0.Y, p.P1.Y, p.P2.Y, p.P3.Y}};
        int32_t pieces = 0;
        if (!FlattenCubic(c, 0, r.Points, pieces)) {
            r.Points.clear();
            r.Error = "the curve to the next point needs more than " + std::to_string(MaxCurvePieces) +
                      " straight pieces to stay within " + std::to_string(CurveTolerance).substr(0, 3) +
                      " of it: shorten its handles";
            r.Node = int32_t(i);
            return r;
        }
        if (r.Points.size() > size_t(MaxOutlinePoints)) {
            r.Points.clear();
            r.Error = "its curves make more than " + std::to_string(MaxOutlinePoints) + " points";
            return r;
        }
    }
    return r;
}
