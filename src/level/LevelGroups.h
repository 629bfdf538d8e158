// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The level's side of figure-group files: placing a library file makes its
// figures, objects, winds, waters, sky, boosts, level sound, frame animation,
// spline animations and drop emitters in the level through the readers the
// level file uses; writing a selection puts the same records back, with every
// object reference counted among the selection's own objects.
#pragma once

#include "world/FigureGroup.h"

#include <cstdint>
#include <string>
#include <vector>

class TLevel;
class TLevelSound;
class TFrmAnim;
class TMesh;
class TMultiSelection;

class TLevelGroupSink : public TFigureGroupSink {
  public:
    // templates: a frame animation is read into the manager's load buffer
    // (to become a template) instead of a new live animation.
    explicit TLevelGroupSink(TLevel& level, bool templates = false) : Level(level), Templates(templates) {}

    bool ReadFigure(TByteReader& in) override;
    TSplineObj* NewSplineObject() override;
    TSplineObj* CurrentSplineObject() override;
    TGroupRead ReadRow(TGroupRow row, TByteReader& in, TMultiSelection& selection, TGroupPlacing& placing,
                       int32_t objectIndex) override;
    void LinkRows(TMultiSelection& selection) override;
    void FinishPlacing(TMultiSelection& selection, const TGroupPlacing& placing) override;

    // A frame animation was read (into the load buffer when reading templates).
    bool FrameAnimRead = false;
    // The figure file's number the file name gives (placing figures).
    int32_t FigureNumber = 0;

  private:
    TLevel& Level;
    bool Templates = false;
    int32_t LevelIndexOf(const TMultiSelection& selection, int32_t fileIndex) const;
};

// The rows of a selection of the level, for WriteFigureGroupFile.
class TLevelGroupSource : public TFigureGroupSource {
  public:
    TLevelGroupSource(const TLevel& level, const TMultiSelection& selection);

    // The sky, a level sound and a frame animation are not members of a
    // selection: the caller names them.
    bool WithSky = false;
    const TLevelSound* Sound = nullptr;
    const TFrmAnim* FrameAnim = nullptr;

    int32_t RowCount(TGroupRow row) const override;
    void WriteRow(TGroupRow row, int32_t i, TByteWriter& out) const override;

  private:
    const TLevel& Level;
    const TMultiSelection& Selection;
    int32_t FileIndexOf(int32_t levelIndex) const;
    int32_t FileIndexOf(const TSplineObj* object) const;
    // The selection's systems split by whether they are bound to one of its objects.
    std::vector<int32_t> Attached, Free;
    std::vector<const class TSplineAnim*> SplineAnims;
};

// A whole figure-group file of the selection: its objects, the rows above,
// and the mesh block when given.
std::vector<uint8_t> WriteGroupFileBytes(const TLevel& level, const TMultiSelection& selection,
                                         const TFigureGroupHeader& header, const TMesh* mesh, bool withSky,
                                         const TLevelSound* sound, const TFrmAnim* frameAnim);

// The number a library file's name gives (without folder and extension, read
// as a decimal integer); 0 when it is not a number.
int32_t FileNumberOf(const std::string& name);
