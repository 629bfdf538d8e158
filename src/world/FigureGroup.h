// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Figure-group files (.gms under "Objects\"): the container of the object
// library. One file may hold figures, spline objects, a mesh block and more;
// mesh files, figure files and frame-animation files are such files with
// only one kind of content.
//
// Layout: int32 preview length + preview bytes; int32 v (−1: group header —
// string name, 32 reserved bytes — then v again; a second −1 marks a level
// sound, whose record ends the file); v figure records; int32 ignored; int32
// object count + spline object records; int32 wind count + wind records;
// int32 water count + water records; int32 sky flag (1: a sky record); int32
// boost count + boost records; int32 mesh marker (1111: a mesh block); int32
// animation marker (1112: a frame-animation record, which ends the file);
// int32 spline-animation count + records; int32 marker 1113: attached drop
// emitters (count, then object index + emitter record each); int32 marker
// 1114: free drop emitters (count, then records); 36 reserved bytes.
//
// Inside a file every object reference counts the file's own objects, 0
// being the first object of the file.
#pragma once

#include "assets/ByteStream.h"
#include "vecmath/VecMath.h"

#include <cstdint>
#include <string>
#include <vector>

class TMesh;
class TSplineObj;
class TMultiSelection;

constexpr int32_t GroupHeaderMark = -1;
constexpr int32_t MeshBlockMark = 1111;
constexpr int32_t FrameAnimMark = 1112;
constexpr int32_t AttachedEmittersMark = 1113;
constexpr int32_t FreeEmittersMark = 1114;
constexpr int32_t GroupReservedTail = 36;

// The kind PlaceFile reports to the level tools: which tool page fits what was
// placed. The game itself ignores it.
namespace PlacedKind {
constexpr int32_t Figures = 2;
constexpr int32_t Sky = 9;
constexpr int32_t LevelSound = 11;
constexpr int32_t Boost = 12;
constexpr int32_t Other = 14;
} // namespace PlacedKind

struct TFigureGroupHeader {
    std::vector<uint8_t> Preview;
    bool HasGroupHeader = false;
    std::string GroupName;
    bool LevelSound = false; // a second −1: one level-sound record follows
    int32_t FigureCount = 0;
};

// False when the preview length does not fit the file or the header is cut short.
bool ReadFigureGroupHeader(TByteReader& in, TFigureGroupHeader& header, bool keepPreview);
void WriteFigureGroupHeader(TByteWriter& out, const TFigureGroupHeader& header);

// The rows whose records belong to code above the world: the level reads and
// writes them with its own members.
enum class TGroupRow {
    Figure,
    Wind,
    Water,
    Sky,
    Boost,
    LevelSound,
    FrameAnim,
    SplineAnim,
    AttachedEmitter,
    FreeEmitter,
};

enum class TGroupRead {
    Done,      // every row was read
    Damaged,   // a record failed: the rest of the file is not read
    LaterRows, // a row the sink does not read: the rest of the file is not read
};

// What one placing of a file knows: the file's name (below "Objects\"), the
// point the group is centred on, the kind found so far, and whether the
// level's layers are to take the new members.
struct TGroupPlacing {
    std::string FileName;
    TVec2 At;
    int32_t Kind = PlacedKind::Other;
    bool LayOut = true;
};

// Where the rows of a file go. The figures and the objects are made by the
// level that places the file.
class TFigureGroupSink {
  public:
    virtual ~TFigureGroupSink() = default;
    // Reads one figure record; false when it is damaged.
    virtual bool ReadFigure(TByteReader& in) = 0;
    virtual TSplineObj* NewSplineObject() = 0;
    // The object a mesh block is read into (the one read last, or the one the
    // tools selected); null ends the reading.
    virtual TSplineObj* CurrentSplineObject() = 0;
    // One record of a row above the world (a figure goes to ReadFigure), made
    // in the level and added to the selection; objectIndex is the index k of
    // an attached emitter. LaterRows (the default): this sink does not read
    // the row.
    virtual TGroupRead ReadRow(TGroupRow /*row*/, TByteReader& /*in*/, TMultiSelection& /*selection*/,
                               TGroupPlacing& /*placing*/, int32_t /*objectIndex*/) {
        return TGroupRead::LaterRows;
    }
    // After the rows: the emitters' links among the systems this file made.
    virtual void LinkRows(TMultiSelection& /*selection*/) {}
    // After centring: restart the particle systems, and lay the new members
    // out into the layers when placing.LayOut is still set.
    virtual void FinishPlacing(TMultiSelection& /*selection*/, const TGroupPlacing& /*placing*/) {}
};

// Reads the rows after the header into the level through the sink: figures,
// objects, winds, waters, the sky, boosts, a mesh block into the current
// object's first body mesh (whose name becomes the group's), a frame
// animation, spline animations and drop emitters. Every object made is added
// to the selection.
TGroupRead ReadFigureGroupRows(TByteReader& in, const TFigureGroupHeader& header, TFigureGroupSink& sink,
                               TMultiSelection& selection, TGroupPlacing& placing);
TGroupRead ReadFigureGroupRows(TByteReader& in, const TFigureGroupHeader& header, const std::string& fileName,
                               TFigureGroupSink& sink, TMultiSelection& selection);

// PlaceFile of the selection: reads the library file "Objects\" + name (in
// the archive) into the level through the sink, clearing the selection first,
// then centres what it made on at. False, and nothing changed, when the
// archive has no such entry. kind tells the tools what was placed.
bool PlaceFigureGroupFile(TMultiSelection& selection, const std::string& name, int32_t& kind, TVec2 at,
                          TFigureGroupSink& sink);
// The same over the bytes of a file already in memory.
bool PlaceFigureGroupBytes(TMultiSelection& selection, TByteReader& in, const std::string& name,
                           int32_t& kind, TVec2 at, TFigureGroupSink& sink);

// Where the rows of a file come from when it is written: the counts and the
// records of the rows above the world.
class TFigureGroupSource {
  public:
    virtual ~TFigureGroupSource() = default;
    // How many records the row holds (the sky, a level sound and a frame
    // animation: 0 or 1).
    virtual int32_t RowCount(TGroupRow /*row*/) const { return 0; }
    // Record i of the row; an attached emitter writes its object index first.
    virtual void WriteRow(TGroupRow /*row*/, int32_t /*i*/, TByteWriter& /*out*/) const {}
};

// A whole figure-group file: the header (whose figure count and level-sound
// mark the source decides), the objects, the rows of the source and, when
// mesh is given, a mesh block. A file with a level sound holds nothing else.
void WriteFigureGroupFile(TByteWriter& out, const TFigureGroupHeader& header,
                          const std::vector<const TSplineObj*>& objects, const TMesh* mesh,
                          const TFigureGroupSource& rows);
// A file holding objects and, when mesh is given, a mesh block.
void WriteFigureGroup(TByteWriter& out, const TFigureGroupHeader& header,
                      const std::vector<const TSplineObj*>& objects, const TMesh* mesh);
