// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "world/FigureGroup.h"

#include "app/Paths.h"
#include "app/SiteTrace.h"
#include "assets/MassFile.h"
#include "world/Selection.h"
#include "world/SplineObj.h"

// Reads an int32 preview length with that many bytes, then an int32 that is either the figure
// count or GroupHeaderMark. After the mark come the group name, 32 skipped bytes and a second
// int32. That value is the count, or the mark again for a level sound with no figures.
bool ReadFigureGroupHeader(TByteReader& in, TFigureGroupHeader& header, bool keepPreview) {
    RecordSite(37101);
    // Reset first. On failure the fields read so far stay set, and PlaceFigureGroupBytes still
    // uses GroupName when HasGroupHeader got through.
    header = {};
    const int32_t preview = in.ReadInt32();
    // A negative preview length, or one longer than the bytes left, fails before anything is
    // skipped.
    if (in.ShortRead || preview < 0 || preview > in.Remaining()) return false;
    // The preview is copied only on request but skipped either way.
    if (keepPreview) header.Preview = in.ToMemoryStream(in.Position, preview);
    in.Skip(preview);
    header.FigureCount = in.ReadInt32();
    if (header.FigureCount == GroupHeaderMark) {
        header.HasGroupHeader = true;
        header.GroupName = in.ReadString();
        in.Skip(32);
        header.FigureCount = in.ReadInt32();
        if (header.FigureCount == GroupHeaderMark) {
            header.LevelSound = true;
            header.FigureCount = 0;
        }
    }
    // A negative count reads as no figures.
    if (header.FigureCount < 0) header.FigureCount = 0;
    return !in.ShortRead;
}

void WriteFigureGroupHeader(TByteWriter& out, const TFigureGroupHeader& header) {
    out.WriteInt32(int32_t(header.Preview.size()));
    out.WriteBlock(header.Preview.data(), header.Preview.size());
    // The group block is written for a level sound too, because its mark is the second int32 after
    // that block.
    if (header.HasGroupHeader || header.LevelSound) {
        out.WriteInt32(GroupHeaderMark);
        out.WriteString(header.GroupName);
        out.Pad(32);
    }
    // For a level sound the mark goes out a second time, in place of the count.
    out.WriteInt32(header.LevelSound ? GroupHeaderMark : header.FigureCount);
}

namespace {
// The least a record of a row takes; a count the bytes left cannot hold at
// that size is damage.
constexpr int64_t MinRowRecordBytes = 4;
// A spline object record takes far more than 64 bytes.
constexpr int64_t MinObjectBytes = 64;

// Reads a count and that many records of a row through the sink.
TGroupRead ReadRowList(TByteReader& in, TGroupRow row, TFigureGroupSink& sink, TMultiSelection& selection,
                       TGroupPlacing& placing) {
    // A negative count means damage. Each record is then read with −1 as the extra index.
    const int32_t n = in.ReadCount(MinRowRecordBytes);
    if (n < 0) return TGroupRead::Damaged;
    for (int32_t i = 0; i < n; ++i) {
        const TGroupRead r = sink.ReadRow(row, in, selection, placing, -1);
        // Any result other than Done ends the list and goes up unchanged.
        if (r != TGroupRead::Done) return r;
        if (in.ShortRead) return TGroupRead::Damaged;
    }
    return TGroupRead::Done;
}

TGroupRead ReadRows(TByteReader& in, const TFigureGroupHeader& header, TFigureGroupSink& sink,
                    TMultiSelection& selection, TGroupPlacing& placing) {
    // A level-sound group holds that one row and nothing more.
    if (header.LevelSound) {
        placing.Kind = PlacedKind::LevelSound;
        const TGroupRead r = sink.ReadRow(TGroupRow::LevelSound, in, selection, placing, -1);
        // A row that the sink reports as Done but that ran out of bytes still counts as damage.
        return r == TGroupRead::Done && in.ShortRead ? TGroupRead::Damaged : r;
    }
    for (int32_t i = 0; i < header.FigureCount; ++i) {
        if (!sink.ReadFigure(in)) return TGroupRead::Damaged;
        // Kind changes only after a figure has been read.
        placing.Kind = PlacedKind::Figures;
    }
    // The reader ignores this int32; the writer puts 0 there.
    in.ReadInt32();
    const int32_t objects = in.ReadCount(MinObjectBytes);
    if (objects < 0) return TGroupRead::Damaged;
    for (int32_t i = 0; i < objects; ++i) {
        TSplineObj* o = sink.NewSplineObject();
        if (!o) return TGroupRead::Damaged;
        // An object cut short stays in the level as far as it was read.
        selection.Add(o);
        if (!o->ReadSplineObj(in) || in.ShortRead) return TGroupRead::Damaged;
    }
    for (TGroupRow row : {TGroupRow::Wind, TGroupRow::Water}) {
        const TGroupRead r = ReadRowList(in, row, sink, selection, placing);
        if (r != TGroupRead::Done) return r;
    }
    const int32_t sky = in.ReadInt32();
    if (in.ShortRead) return TGroupRead::Damaged;
    // Only the value 1 brings a sky row; any other value means none.
    if (sky == 1) {
        placing.Kind = PlacedKind::Sky;
        const TGroupRead r = sink.ReadRow(TGroupRow::Sky, in, selection, placing, -1);
        if (r != TGroupRead::Done) return r;
    }
    {
        const TGroupRead r = ReadRowList(in, TGroupRow::Boost, sink, selection, placing);
        if (r != TGroupRead::Done) return r;
    }
    // The int32 is consumed whether or not it is the mark.
    if (in.ReadInt32() == MeshBlockMark) {
        placing.LayOut = false;
        TSplineObj* current = sink.CurrentSplineObject();
        // With no current object the read ends as Done, and the remaining bytes stay unread.
        if (!current) return TGroupRead::Done;
        // Guarantees a first body mesh to read the block into.
        if (current->Body.Meshes.empty()) current->AddBodyMesh();
        if (!current->Body.Meshes.front()->ReadMeshBlock(in, placing.FileName)) return TGroupRead::Damaged;
        current->Name = selection.Name;
    }
    if (in.ShortRead) return TGroupRead::Damaged;
    // A frame animation ends the group: nothing after it is read, and the writer also stops after
    // it.
    if (in.ReadInt32() == FrameAnimMark) {
        placing.LayOut = false;
        const TGroupRead r = sink.ReadRow(TGroupRow::FrameAnim, in, selection, placing, -1);
        return r == TGroupRead::Done && in.ShortRead ? TGroupRead::Damaged : r;
    }
    if (in.ShortRead) return TGroupRead::Damaged;
    {
        const TGroupRead r = ReadRowList(in, TGroupRow::SplineAnim, sink, selection, placing);
        if (r != TGroupRead::Done) return r;
    }
    if (in.ReadInt32() == AttachedEmittersMark) {
        const int32_t n = in.ReadCount(MinRowRecordBytes);
        if (n < 0) return TGroupRead::Damaged;
        for (int32_t i = 0; i < n; ++i) {
            // Each attached-emitter record is preceded by its own int32, which the sink gets in
            // place of −1.
            const int32_t k = in.ReadInt32();
            if (in.ShortRead) return TGroupRead::Damaged;
            const TGroupRead r = sink.ReadRow(TGroupRow::AttachedEmitter, in, selection, placing, k);
            if (r != TGroupRead::Done) return r;
            if (in.ShortRead) return TGroupRead::Damaged;
        }
    }
    if (in.ShortRead) return TGroupRead::Damaged;
    if (in.ReadInt32() == FreeEmittersMark) {
        const TGroupRead r = ReadRowList(in, TGroupRow::FreeEmitter, sink, selection, placing);
        if (r != TGroupRead::Done) return r;
    }
    if (in.ShortRead) return TGroupRead::Damaged;
    // Reserved bytes; running out of them is damage too.
    in.Skip(GroupReservedTail);
    return in.ShortRead ? TGroupRead::Damaged : TGroupRead::Done;
}
} // namespace

TGroupRead ReadFigureGroupRows(TByteReader& in, const TFigureGroupHeader& header, TFigureGroupSink& sink,
                               TMultiSelection& selection, TGroupPlacing& placing) {
    RecordSite(37102);
    const TGroupRead r = ReadRows(in, header, sink, selection, placing);
    // The emitters read so far link among themselves, whatever came after.
    if (!header.LevelSound) sink.LinkRows(selection);
    return r;
}

TGroupRead ReadFigureGroupRows(TByteReader& in, const TFigureGroupHeader& header, const std::string& fileName,
                               TFigureGroupSink& sink, TMultiSelection& selection) {
    // A fresh TGroupPlacing carrying only the file name.
    TGroupPlacing placing;
    placing.FileName = fileName;
    return ReadFigureGroupRows(in, header, sink, selection, placing);
}

bool PlaceFigureGroupBytes(TMultiSelection& selection, TByteReader& in, const std::string& name,
                           int32_t& kind, TVec2 at, TFigureGroupSink& sink) {
    RecordSite(37103);
    // Cleared first, so the selection holds only what this group adds.
    selection.Clear();
    TGroupPlacing placing;
    placing.FileName = name;
    placing.At = at;
    TFigureGroupHeader header;
    if (ReadFigureGroupHeader(in, header, false)) {
        if (header.HasGroupHeader) selection.Name = header.GroupName;
        // The row result is not passed on; whatever reached the selection is still centred and
        // finished below.
        ReadFigureGroupRows(in, header, sink, selection, placing);
    } else if (header.HasGroupHeader) {
        selection.Name = header.GroupName;
    }
    // kind is the last Kind the reader set, refined below.
    kind = placing.Kind;
    // A level sound is placed where it is asked to be, and nothing else happens.
    if (header.LevelSound) return true;
    // One boost with one spline object places as a boost. Particle systems alone, with no boosts
    // and no spline objects, place as Other.
    if (selection.Boosts.size() == 1 && selection.SplineObjects.size() == 1) kind = PlacedKind::Boost;
    if (selection.Boosts.empty() && selection.SplineObjects.empty() && !selection.ParticleSystems.empty())
        kind = PlacedKind::Other;
    const TBox2 b = selection.Bounds();
    // Centres the selection's box on at: a box 0…10 × 0…20 with at = (50, 50) moves by (45, 40).
    selection.MoveBy(at.X - (b.Left + b.Right) / 2, at.Y - (b.Top + b.Bottom) / 2);
    sink.FinishPlacing(selection, placing);
    return true;
}

bool PlaceFigureGroupFile(TMultiSelection& selection, const std::string& name, int32_t& kind, TVec2 at,
                          TFigureGroupSink& sink) {
    const std::string path = AppDir + "Objects\\" + name;
    // Only a missing file gives false; once the file is opened, placing reports true.
    if (!MassFileExists(path)) return false;
    TMassFileStream in(path, 0);
    return PlaceFigureGroupBytes(selection, in, name, kind, at, sink);
}

namespace {
void WriteRowList(TByteWriter& out, TGroupRow row, const TFigureGroupSource& rows) {
    // A count followed by the records, the shape that ReadRowList reads back.
    const int32_t n = rows.RowCount(row);
    out.WriteInt32(n);
    for (int32_t i = 0; i < n; ++i)
        rows.WriteRow(row, i, out);
}
} // namespace

void WriteFigureGroupFile(TByteWriter& out, const TFigureGroupHeader& header,
                          const std::vector<const TSplineObj*>& objects, const TMesh* mesh,
                          const TFigureGroupSource& rows) {
    TFigureGroupHeader h = header;
    // The level-sound flag and the figure count come from the rows, not from header.
    h.LevelSound = rows.RowCount(TGroupRow::LevelSound) > 0;
    h.FigureCount = h.LevelSound ? 0 : rows.RowCount(TGroupRow::Figure);
    WriteFigureGroupHeader(out, h);
    if (h.LevelSound) {
        // Only row 0 of the level sound is written, and nothing follows it.
        rows.WriteRow(TGroupRow::LevelSound, 0, out);
        return;
    }
    for (int32_t i = 0; i < h.FigureCount; ++i)
        rows.WriteRow(TGroupRow::Figure, i, out);
    // The int32 that the reader reads and ignores.
    out.WriteInt32(0);
    out.WriteInt32(int32_t(objects.size()));
    for (const TSplineObj* o : objects)
        o->WriteSplineObj(out);
    WriteRowList(out, TGroupRow::Wind, rows);
    WriteRowList(out, TGroupRow::Water, rows);
    const bool sky = rows.RowCount(TGroupRow::Sky) > 0;
    out.WriteInt32(sky ? 1 : 0);
    if (sky) rows.WriteRow(TGroupRow::Sky, 0, out);
    WriteRowList(out, TGroupRow::Boost, rows);
    // Either the mark followed by the block, or 0, which the reader takes as no block.
    out.WriteInt32(mesh ? MeshBlockMark : 0);
    if (mesh) mesh->WriteMeshBlock(out);
    // A frame animation ends the file here, with no later lists and no reserved tail, matching the
    // reader's early return.
    if (rows.RowCount(TGroupRow::FrameAnim) > 0) {
        out.WriteInt32(FrameAnimMark);
        rows.WriteRow(TGroupRow::FrameAnim, 0, out);
        return;
    }
    out.WriteInt32(0);
    WriteRowList(out, TGroupRow::SplineAnim, rows);
    const int32_t attached = rows.RowCount(TGroupRow::AttachedEmitter);
    // Each optional list is a mark followed by a counted list, or 0 in place of the mark.
    out.WriteInt32(attached > 0 ? AttachedEmittersMark : 0);
    if (attached > 0) WriteRowList(out, TGroupRow::AttachedEmitter, rows);
    const int32_t free = rows.RowCount(TGroupRow::FreeEmitter);
    out.WriteInt32(free > 0 ? FreeEmittersMark : 0);
    if (free > 0) WriteRowList(out, TGroupRow::FreeEmitter, rows);
    // The reserved tail that the reader skips at the end.
    out.Pad(GroupReservedTail);
}

void WriteFigureGroup(TByteWriter& out, const TFigureGroupHeader& header,
                      const std::vector<const TSplineObj*>& objects, const TMesh* mesh) {
    WriteFigureGroupFile(out, header, objects, mesh, TFigureGroupSource());
}
