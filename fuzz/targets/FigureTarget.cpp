// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Figure files (the characters' bodies) and figure-group files placed into a
// level (figures, objects, winds, waters, sky, boosts, sounds, animations,
// emitters and mesh blocks). A figure read has finite nodes, springs of
// finite length and triangles inside its nodes, and writes back to bytes
// that read again the same.
#include "FuzzHarness.h"

#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "level/Level.h"
#include "level/LevelGroups.h"
#include "physics/Figure.h"
#include "physics/FigureFile.h"
#include "world/FigureGroup.h"

#include <cstring>

namespace {

// Texture coordinates are taken as stored, NaN included: compared by their bits.
bool SameBits(const std::vector<TVec2>& a, const std::vector<TVec2>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TVec2)) == 0);
}

void CheckFigure(const TMubFigure& f) {
    const int32_t n = int32_t(f.Points.size());
    Expect(n <= MaxFigurePoints, "a figure holds more nodes than a figure may");
    for (const TFigurePoint& p : f.Points) {
        ExpectFinite(p.Pos.X, "figure node");
        ExpectFinite(p.Pos.Y, "figure node");
    }
    for (const TPairRecord& p : f.Pairs) {
        ExpectFinite(p.RestLength, "spring rest length");
        ExpectFinite(p.Stiffness, "spring stiffness");
    }
    for (const TFigureTriangle& t : f.Triangles)
        for (int32_t v : {t.A, t.B, t.C})
            Expect(v >= -1 && v < n, "a triangle names a node the figure does not have");
}

void RunFigure(const std::vector<uint8_t>& input) {
    TByteReader in(input);
    TMubFigure figure;
    TFigureFileHeader header;
    if (!ReadFigureFile(in, figure, nullptr, &header)) return;
    CheckFigure(figure);
    TByteWriter w;
    WriteFigureFile(w, header, {&figure});
    TByteReader back(w.Bytes);
    TMubFigure again;
    TFigureFileHeader againHeader;
    Expect(ReadFigureFile(back, again, nullptr, &againHeader),
           "a figure written from an accepted one is refused");
    // The reader centres the nodes on their mean; everything but the nodes
    // reads back exactly.
    Expect(again.PointCount() == figure.PointCount() && SameBits(again.TexCoords, figure.TexCoords) &&
               again.MaterialKind == figure.MaterialKind && again.TextureName == figure.TextureName &&
               again.OverlayTextureName == figure.OverlayTextureName &&
               againHeader.Preview == header.Preview && againHeader.GroupName == header.GroupName,
           "a figure written from an accepted one reads back to another");
    Expect(again.Triangles.size() == figure.Triangles.size(), "a figure written back holds other triangles");
    for (size_t i = 0; i < figure.Triangles.size(); ++i) {
        const TFigureTriangle &a = figure.Triangles[i], &b = again.Triangles[i];
        Expect(a.A == b.A && a.B == b.B && a.C == b.C, "a figure written back holds other triangles");
    }
    // Nodes far from their centre leave a rounding error in the mean, so the
    // second centring may move the whole body a little: the shape (each node
    // against the first) must stay.
    for (size_t i = 1; i < figure.Points.size(); ++i) {
        const TVec2 a = figure.Points[i].Pos - figure.Points[0].Pos;
        const TVec2 b = again.Points[i].Pos - again.Points[0].Pos;
        const float scale = 1.0f + std::fabs(figure.MeanAbsX) + std::fabs(figure.MeanAbsY);
        Expect(std::fabs(a.X - b.X) <= 1e-4f * scale && std::fabs(a.Y - b.Y) <= 1e-4f * scale,
               "a figure written back has another shape");
    }
}

void RunGroup(const std::vector<uint8_t>& input) {
    const int32_t errors = ErrorCount;
    TLevel level;
    level.LoadFromBytes({});
    TLevelGroupSink sink(level);
    TByteReader in(input);
    int32_t kind = 0;
    PlaceFigureGroupBytes(level.Selection, in, "fuzz.gms", kind, {100.0f, 100.0f}, sink);
    ExpectNoCaughtError(errors, "figure group");
    for (const auto& c : level.Characters.Items)
        for (const TRollixVertex& v : c->Vertices) {
            ExpectFinite(v.Pos.X, "character node");
            ExpectFinite(v.Pos.Y, "character node");
        }
    for (const auto& w : level.Waters)
        ExpectFinite(w->RestLevel, "water level");
}

} // namespace

#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_FIGURE)
ROLLIX_FUZZ_TARGET(figure, (TFuzzBudget{512, size_t(8) << 20}), RunFigure)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_GROUP)
ROLLIX_FUZZ_TARGET(figure_group, (TFuzzBudget{512, size_t(96) << 20}), RunGroup)
#endif
