// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/FigureFile.h"

#include "app/Paths.h"
#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "assets/MassFile.h"
#include "assets/TextureResolver.h"

#include <cmath>
#include <cstdio>

namespace {
// A count of −1 where the figure count would stand announces a group name block before the real
// count.
constexpr int32_t GroupHeaderMark = -1;
constexpr int32_t FigureHeadBytes = 4 * 4;                // kind, N, T, texture index
constexpr int32_t OverlayFixedBytes = 1 + 4 + 4 + 4 + 24; // after the overlay name
} // namespace

// Numbers are padded to four digits: 7 gives "Figures\0007.gms", while 12345 keeps all five
// digits.
std::string FigureEntryName(int32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", int(number));
    return std::string("Figures\\") + digits + ".gms";
}

std::string FigureFileName(int32_t number) {
    return AppDir + "Objects\\" + FigureEntryName(number);
}

// Everything is read into locals and checked first; the figure is changed only after every check
// passes, so a false return leaves it as it was.
bool ReadFigureRecord(TByteReader& s, TMubFigure& figure, TTextureResolver* textures) {
    RecordSite(43001);
    if (s.Remaining() < FigureHeadBytes) return false;
    const int32_t kind = s.ReadInt32();
    const int32_t n = s.ReadInt32();
    const int32_t t = s.ReadInt32();
    const int32_t textureIndex = s.ReadInt32();
    // The counts are bounded before any variable-length data is read.
    if (n < 0 || n > MaxFigurePoints || t < 0 || t > MaxFigureTriangles) return false;
    const std::string textureName = s.ReadString();
    const int32_t marker = s.ReadInt32();
    std::string overlayName;
    // The overlay values start from the figure's own, so a record without the marker keeps the
    // current overlay. The marker int is consumed either way.
    bool overlayEnabled = figure.OverlayEnabled;
    int32_t overlayLayer = figure.OverlayLayer;
    float overlayParam = figure.OverlayParam;
    uint8_t overlayColour[4] = {figure.OverlayColour[0], figure.OverlayColour[1], figure.OverlayColour[2],
                                figure.OverlayColour[3]};
    TMaterial overlayMaterial = *figure.OverlayMaterial;
    const bool overlay = marker == FigureOverlayMarker;
    if (overlay) {
        overlayName = s.ReadString();
        overlayEnabled = s.ReadByte() != 0;
        overlayLayer = s.ReadInt32();
        overlayParam = s.ReadFloat32();
        for (uint8_t& c : overlayColour)
            c = s.ReadByte();
        overlayMaterial.Read(s);
    }
    s.Skip(24);
    if (s.ShortRead) return false;
    // Each point needs 16 bytes (two position floats and two texture floats) and each triangle 12:
    // 10 points and 10 triangles need 280. The sum is computed in 64 bits so large counts cannot
    // wrap.
    const int64_t need = int64_t(n) * 16 + int64_t(t) * 12;
    if (need > s.Remaining()) return false;

    std::vector<TFigurePoint> points(static_cast<size_t>(n));
    std::vector<TVec2> tex(static_cast<size_t>(n));
    // A node that is no number, or lies farther out than any body reaches,
    // is damage: the body is centred on its nodes and rolled by them.
    // The body is centred on its nodes as it is read, so it may span at most
    // half that: centred, every node still lies within reach, and the figure
    // written back reads again.
    constexpr float FarthestNode = 1.0e6f;
    bool sound = true;
    TVec2 low{FarthestNode, FarthestNode}, high{-FarthestNode, -FarthestNode};
    for (TFigurePoint& p : points) {
        p.Pos.X = s.ReadFloat32();
        p.Pos.Y = s.ReadFloat32();
        // A NaN fails the <= test, so it marks the record unsound. The span test rejects, for
        // example, nodes at −400000 and +200000, whose span of 600000 exceeds 500000.
        sound = sound && std::fabs(p.Pos.X) <= FarthestNode && std::fabs(p.Pos.Y) <= FarthestNode;
        low = {std::fmin(low.X, p.Pos.X), std::fmin(low.Y, p.Pos.Y)};
        high = {std::fmax(high.X, p.Pos.X), std::fmax(high.Y, p.Pos.Y)};
    }
    if (n > 0 && (high.X - low.X > FarthestNode / 2 || high.Y - low.Y > FarthestNode / 2)) sound = false;
    for (TVec2& c : tex) {
        c.X = s.ReadFloat32();
        c.Y = s.ReadFloat32();
        sound = sound && std::isfinite(c.X) && std::isfinite(c.Y);
    }
    if (!sound) return false;
    std::vector<TFigureTriangle> triangles;
    triangles.reserve(size_t(t));
    for (int32_t k = 0; k < t; ++k) {
        TFigureTriangle tri;
        tri.A = s.ReadInt32();
        tri.B = s.ReadInt32();
        tri.C = s.ReadInt32();
        // A triangle with any index outside −1..n−1 is dropped, so the figure may end with fewer
        // than t triangles; its bytes are still consumed.
        auto valid = [n](int32_t v) { return v >= -1 && v < n; };
        if (valid(tri.A) && valid(tri.B) && valid(tri.C)) triangles.push_back(tri);
    }
    if (s.ShortRead) return false;

    figure.MaterialKind = kind;
    figure.TextureIndex = textureIndex;
    figure.TextureName = textureName;
    // A texture found by name replaces the stored index; otherwise the index from the file stays.
    if (!textureName.empty() && textures) {
        int32_t found = textures->FindOrLoad(textureName);
        if (found >= 0) figure.TextureIndex = found;
    }
    if (overlay) {
        figure.OverlayTextureName = overlayName;
        if (!overlayName.empty() && textures) figure.OverlayTexture = textures->FindOrLoad(overlayName);
        figure.OverlayEnabled = overlayEnabled;
        figure.OverlayLayer = overlayLayer;
        figure.OverlayParam = overlayParam;
        for (int c = 0; c < 4; ++c)
            figure.OverlayColour[c] = overlayColour[c];
        // Only the blend, texture-environment and lighting fields of the overlay material are
        // taken from the record.
        figure.OverlayMaterial->BlendSrc = overlayMaterial.BlendSrc;
        figure.OverlayMaterial->BlendDst = overlayMaterial.BlendDst;
        figure.OverlayMaterial->TexEnv = overlayMaterial.TexEnv;
        figure.OverlayMaterial->Lit = overlayMaterial.Lit;
    }
    figure.Points = std::move(points);
    figure.TexCoords = std::move(tex);
    figure.Triangles = std::move(triangles);
    // BuildPairs recentres the points, so after a read the figure holds centred positions, not
    // those in the file.
    figure.BuildPairs();
    figure.TexCentre = figure.MeanTexCoord();
    return true;
}

// The overlay marker and block are always written, so a written record reads back through the
// overlay branch.
void WriteFigureRecord(TByteWriter& w, const TMubFigure& figure) {
    RecordSite(43002);
    w.WriteInt32(figure.MaterialKind);
    w.WriteInt32(figure.PointCount());
    w.WriteInt32(figure.TriangleCount());
    w.WriteInt32(figure.TextureIndex);
    w.WriteString(figure.TextureName);
    w.WriteInt32(FigureOverlayMarker);
    w.WriteString(figure.OverlayTextureName);
    w.WriteByte(figure.OverlayEnabled ? 1 : 0);
    w.WriteInt32(figure.OverlayLayer);
    w.WriteFloat32(figure.OverlayParam);
    for (uint8_t c : figure.OverlayColour)
        w.WriteByte(c);
    figure.OverlayMaterial->Write(w);
    w.Pad(24);
    for (const TFigurePoint& p : figure.Points) {
        w.WriteFloat32(p.Pos.X);
        w.WriteFloat32(p.Pos.Y);
    }
    for (size_t i = 0; i < figure.Points.size(); ++i) {
        // Missing texture coordinates are written as zero, keeping the 16 bytes per point that the
        // reader requires.
        TVec2 c = i < figure.TexCoords.size() ? figure.TexCoords[i] : TVec2{};
        w.WriteFloat32(c.X);
        w.WriteFloat32(c.Y);
    }
    for (const TFigureTriangle& t : figure.Triangles) {
        w.WriteInt32(t.A);
        w.WriteInt32(t.B);
        w.WriteInt32(t.C);
    }
}

// Layout: a preview length, the preview bytes, then the figure count. A count of −1 brings a group
// name, 32 reserved bytes and then the real count.
bool ReadFigureFileHeader(TByteReader& s, TFigureFileHeader& header, bool keepPreview) {
    RecordSite(43003);
    const int32_t h = s.ReadInt32();
    // A preview length that is negative or longer than the remaining bytes is rejected before
    // anything is copied or skipped.
    if (s.ShortRead || h < 0 || h > s.Remaining()) return false;
    if (keepPreview) header.Preview = s.ToMemoryStream(s.Position, h);
    s.Skip(h);
    header.Count = s.ReadInt32();
    header.HasGroupHeader = false;
    if (header.Count == GroupHeaderMark) {
        header.HasGroupHeader = true;
        header.GroupName = s.ReadString();
        s.Skip(32);
        header.Count = s.ReadInt32();
    }
    // Success depends only on the reads not running short; the count itself is not checked here.
    return !s.ShortRead;
}

bool ReadFigureFile(TByteReader& s, TMubFigure& figure, TTextureResolver* textures,
                    TFigureFileHeader* header) {
    RecordSite(43004);
    TFigureFileHeader local;
    // Without a caller's header a local one takes the data, and the preview is then not kept.
    TFigureFileHeader& h = header ? *header : local;
    if (!ReadFigureFileHeader(s, h, header != nullptr)) return false;
    if (h.Count < 1) return false;
    // Only the first record is read, whatever the count says.
    return ReadFigureRecord(s, figure, textures);
}

void WriteFigureFile(TByteWriter& w, const TFigureFileHeader& header,
                     const std::vector<const TMubFigure*>& figures) {
    RecordSite(43005);
    w.WriteInt32(int32_t(header.Preview.size()));
    w.WriteBlock(header.Preview.data(), header.Preview.size());
    if (header.HasGroupHeader) {
        w.WriteInt32(GroupHeaderMark);
        w.WriteString(header.GroupName);
        w.Pad(32);
    }
    w.WriteInt32(int32_t(figures.size()));
    for (const TMubFigure* f : figures)
        WriteFigureRecord(w, *f);
    // The rest of a figure-group file, all empty: ignored int32, objects,
    // winds, waters, sky flag, boosts, mesh and animation markers, spline
    // animations, the two emitter markers, reserved bytes.
    for (int k = 0; k < 11; ++k)
        w.WriteInt32(0);
    w.Pad(36);
}

bool LoadFigureFile(int32_t number, TMubFigure& figure, TTextureResolver* textures) {
    RecordSite(43006);
    const std::string path = FigureFileName(number);
    // A missing file is reported as false before any stream is opened.
    if (!MassFileExists(path)) return false;
    TMassFileStream s(path, 0);
    return ReadFigureFile(s, figure, textures);
}

int32_t FigureMaterialKind(int32_t number) {
    RecordSite(43007);
    const std::string path = FigureFileName(number);
    if (!MassFileExists(path)) return 0;
    TMassFileStream s(path, 0);
    TFigureFileHeader h;
    if (!ReadFigureFileHeader(s, h, false)) return 0;
    // The first int32 of the first record is its material kind, so only the header and four bytes
    // are read. Any failure before that point gives 0.
    return s.ReadInt32();
}
