// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/LevelGroups.h"

#include "app/SiteTrace.h"
#include "app/TextFormat.h"
#include "assets/MassFile.h"
#include "effects/DropEmitter.h"
#include "gameplay/FrmAnim.h"
#include "level/Level.h"
#include "physics/FigureFile.h"

#include <algorithm>
#include <limits>

namespace {
// Linear search by pointer; gives the position of the first match, or -1 when the item is not in
// the list.
template <typename T> int32_t IndexIn(const std::vector<T*>& list, const T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : int32_t(it - list.begin());
}

// The cast is unchecked: the emitter is taken to be a drop emitter, as the systems made by
// CreateDropSystem in ReadRow are.
TDrops_Emiter& DropEmitterOf(TParticleSystem& s) {
    return static_cast<TDrops_Emiter&>(*s.Emitter);
}
} // namespace

// Drops the folder (either separator) and the last extension, then takes the stem as a number only
// if it is at most nine digits, so it always fits an int32. For example "Figures\\0042.gfg" gives
// 42; "Figures\\a.b.gfg" leaves "a.b" and gives 0.
int32_t FileNumberOf(const std::string& name) {
    const size_t slash = name.find_last_of("\\/");
    std::string stem = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos) stem.resize(dot);
    if (stem.size() > 9 || !IsAllDigits(stem)) return 0;
    return std::stoi(stem);
}

// ---- Reading ----

int32_t TLevelGroupSink::LevelIndexOf(const TMultiSelection& selection, int32_t fileIndex) const {
    // Turns a file index (a position in the selection's spline objects) into that object's
    // position in the level's list. For example file index 2 naming the level's eighteenth object
    // gives 17; an index out of range or an object not in the level gives -1.
    if (fileIndex < 0 || size_t(fileIndex) >= selection.SplineObjects.size()) return -1;
    const TSplineObj* o = selection.SplineObjects[size_t(fileIndex)];
    for (size_t i = 0; i < Level.SplineObjects.size(); ++i)
        if (Level.SplineObjects[i].get() == o) return int32_t(i);
    return -1;
}

bool TLevelGroupSink::ReadFigure(TByteReader& in) {
    RecordSite(37201);
    TRollixsMan& man = Level.Characters;
    // With no characters there is nothing to take the figure; with none selected, the first is
    // selected and receives it.
    if (man.Items.empty()) return false;
    if (!man.Selected) {
        man.Selected = man.Items.front().get();
        man.SelectedIndex = 0;
    }
    TRollix& c = *man.Selected;
    c.FigureNumber = c.StartFigure = FigureNumber;
    if (!c.Figure || !ReadFigureRecord(in, *c.Figure, Level.Physics.Textures)) return false;
    const TRollix& first = *man.Items.front();
    // The material comes from the first character's figure, 0 when it has none, even when another
    // character is selected.
    c.SetMaterial(first.Figure ? first.Figure->MaterialKind : 0);
    c.ApplyFigure(true, 1.0f, true);
    return true;
}

// The new object becomes the level's current one, which CurrentSplineObject then hands back.
TSplineObj* TLevelGroupSink::NewSplineObject() {
    Level.SplineObjects.push_back(std::make_unique<TSplineObj>(&Level.ObjectWorld));
    Level.CurrentObject = Level.SplineObjects.back().get();
    return Level.CurrentObject;
}

TSplineObj* TLevelGroupSink::CurrentSplineObject() {
    return Level.CurrentObject;
}

// Each row appends a new item to the level before reading it, so a damaged record leaves a partly
// read item in place. Done needs both a successful read and no short read; a row kind not handled
// here returns LaterRows.
TGroupRead TLevelGroupSink::ReadRow(TGroupRow row, TByteReader& in, TMultiSelection& selection,
                                    TGroupPlacing& placing, int32_t objectIndex) {
    RecordSite(37202);
    TLevel& lv = Level;
    auto result = [&](bool ok) { return ok && !in.ShortRead ? TGroupRead::Done : TGroupRead::Damaged; };
    switch (row) {
    case TGroupRow::Figure:
        return result(ReadFigure(in));
    case TGroupRow::Wind: {
        lv.Winds.push_back(std::make_unique<TWind>());
        TWind& w = *lv.Winds.back();
        const bool ok = w.Read(in);
        // The file counts its own objects; the level counts all of its own.
        w.LinkedShapeIndex = LevelIndexOf(selection, w.LinkedShapeIndex);
        w.LinkedShape =
            w.LinkedShapeIndex >= 0 ? lv.SplineObjects[size_t(w.LinkedShapeIndex)].get() : nullptr;
        selection.Add(&w);
        return result(ok);
    }
    case TGroupRow::Water: {
        lv.Waters.push_back(std::make_unique<TWater>());
        TWater& w = *lv.Waters.back();
        const bool ok = w.Read(in);
        selection.Add(&w);
        // A failed water is still in the level and the selection, but gets no materials and is not
        // prepared.
        if (!ok) return TGroupRead::Damaged;
        w.BodyMaterial.Parent = w.SurfaceMaterial.Parent = &lv.Materials.Waters;
        w.BubbleMaterial.Parent = &lv.Materials.Bubbles;
        w.Prepare(&lv.Fragments);
        return result(true);
    }
    case TGroupRow::Sky: {
        const bool ok = lv.Sky.Read(in);
        // The sky is rebuilt even when its read failed, so it matches whatever was read.
        lv.Sky.Rebuild();
        return result(ok);
    }
    case TGroupRow::Boost: {
        lv.Boosts.Items.push_back(std::make_unique<TBoost>());
        TBoost& b = *lv.Boosts.Items.back();
        const bool ok = b.Read(in);
        // Shape indices the selection cannot map become -1; linking then runs over every level
        // object, not only the new boost.
        for (int32_t& k : b.ShapeIndices)
            k = LevelIndexOf(selection, k);
        lv.Boosts.LinkShapes(MemberPointers(lv.SplineObjects));
        selection.Add(&b);
        return result(ok);
    }
    case TGroupRow::LevelSound: {
        // The constructor takes the next free id. If the record brings a larger one, the counter
        // moves past it: with NextSoundId at 5 the sound starts as 5, and a loaded id of 9 sets
        // the counter to 10. The max check keeps the +1 from overflowing.
        lv.LevelSounds.push_back(std::make_unique<TLevelSound>(lv.NextSoundId++));
        TLevelSound& s = *lv.LevelSounds.back();
        const bool ok = s.Load(in);
        // A record that brings its own id keeps the next free one beyond it.
        if (s.Id >= lv.NextSoundId && s.Id < std::numeric_limits<int32_t>::max()) lv.NextSoundId = s.Id + 1;
        s.Position = s.HomePosition = placing.At;
        return result(ok);
    }
    case TGroupRow::FrameAnim: {
        // When reading templates, the record goes into the shared load buffer instead of a live
        // animation, and the selection does not keep it; FrameAnimRead tells
        // LoadFrameAnimTemplates whether to copy it.
        TFrmAnim* a = Templates ? &lv.FrameAnims.LoadBuffer : lv.FrameAnims.AddLive(placing.FileName);
        const bool ok = a->LoadRecord(in);
        a->Name = placing.FileName;
        a->GroupName = selection.Name;
        FrameAnimRead = ok;
        if (!Templates) selection.FrameAnim = a;
        return result(ok);
    }
    case TGroupRow::SplineAnim: {
        TSplineAnim* a = lv.SplineAnims.Add(nullptr);
        // Targets are resolved against the selection's objects; only a short read marks this row
        // damaged.
        a->ReadSplineAnim(in, selection.SplineObjects);
        return result(true);
    }
    case TGroupRow::AttachedEmitter:
    case TGroupRow::FreeEmitter: {
        lv.DropSystems.push_back(CreateDropSystem());
        TParticleSystem& s = *lv.DropSystems.back();
        TDrops_Emiter& e = DropEmitterOf(s);
        const bool ok = e.Load(in);
        // Shapes are counted from 1 in the level's list; k of an attached
        // emitter names the file's object.
        const int32_t fileShape = row == TGroupRow::AttachedEmitter ? objectIndex : e.ShapeIndex - 1;
        // The level stores the shape counted from 1, with 0 for none. For example a free emitter
        // stored with 3 means file object 2; if that is level object 17 it becomes 18, and an
        // unmapped shape gives -1 + 1 = 0.
        e.ShapeIndex = LevelIndexOf(selection, fileShape) + 1;
        selection.Add(&s);
        return result(ok);
    }
    }
    return TGroupRead::LaterRows;
}

// Must run after every emitter row is read, as a source may come later in the file. For example
// with made systems [A, B] and B's SourceIndex 0, B's source is A and its index becomes A's
// position among the level's drop systems; an index outside made clears the link.
void TLevelGroupSink::LinkRows(TMultiSelection& selection) {
    RecordSite(37203);
    // Link indices count the systems made from this file; in the level they
    // count the level's placed systems.
    const std::vector<TParticleSystem*>& made = selection.ParticleSystems;
    for (TParticleSystem* s : made) {
        TParticleSystem_Emiter& e = *s->Emitter;
        const int32_t m = e.SourceIndex;
        if (m >= 0 && size_t(m) < made.size()) {
            e.Source = made[size_t(m)];
            e.SourceIndex = IndexIn(MemberPointers(Level.DropSystems), made[size_t(m)]);
        } else {
            e.Source = nullptr;
            e.SourceIndex = -1;
        }
    }
}

void TLevelGroupSink::FinishPlacing(TMultiSelection& selection, const TGroupPlacing& placing) {
    RecordSite(37204);
    // The particle list and object links are rebuilt before the new systems restart; layers are
    // reassigned only when the placing asks for layout.
    Level.RebuildParticleList();
    Level.LinkObjects();
    for (TParticleSystem* s : selection.ParticleSystems)
        s->Restart(false);
    if (placing.LayOut) Level.AssignLayerMembers();
}

// ---- Writing ----

TLevelGroupSource::TLevelGroupSource(const TLevel& level, const TMultiSelection& selection)
    : Level(level), Selection(selection) {
    // Splits the selected systems by whether their shape is among the selected objects. The lists
    // hold positions in Selection.ParticleSystems; a ShapeIndex of 0 maps to -1 and so counts as
    // free.
    for (size_t i = 0; i < selection.ParticleSystems.size(); ++i) {
        const TParticleSystem_Emiter& e = *selection.ParticleSystems[i]->Emitter;
        (FileIndexOf(e.ShapeIndex - 1) >= 0 ? Attached : Free).push_back(int32_t(i));
    }
    // Only animations whose target is a selected object are written.
    for (const auto& a : level.SplineAnims.Anims)
        if (a->Target && FileIndexOf(a->Target) >= 0) SplineAnims.push_back(a.get());
}

int32_t TLevelGroupSource::FileIndexOf(const TSplineObj* object) const {
    return IndexIn(Selection.SplineObjects, object);
}

// A level index out of range gives -1 instead of indexing the list.
int32_t TLevelGroupSource::FileIndexOf(int32_t levelIndex) const {
    if (levelIndex < 0 || size_t(levelIndex) >= Level.SplineObjects.size()) return -1;
    return FileIndexOf(Level.SplineObjects[size_t(levelIndex)].get());
}

int32_t TLevelGroupSource::RowCount(TGroupRow row) const {
    switch (row) {
    case TGroupRow::Figure:
        return int32_t(Selection.Figures.size());
    case TGroupRow::Wind:
        return int32_t(Selection.Winds.size());
    case TGroupRow::Water:
        return int32_t(Selection.Waters.size());
    case TGroupRow::Sky:
        // One sky row when the caller asked for it or the selection holds the sky.
        return WithSky || Selection.Sky ? 1 : 0;
    case TGroupRow::Boost:
        return int32_t(Selection.Boosts.size());
    case TGroupRow::LevelSound:
        return Sound ? 1 : 0;
    case TGroupRow::FrameAnim:
        return FrameAnim ? 1 : 0;
    case TGroupRow::SplineAnim:
        return int32_t(SplineAnims.size());
    case TGroupRow::AttachedEmitter:
        return int32_t(Attached.size());
    case TGroupRow::FreeEmitter:
        return int32_t(Free.size());
    }
    return 0;
}

void TLevelGroupSource::WriteRow(TGroupRow row, int32_t i, TByteWriter& out) const {
    RecordSite(37205);
    const size_t at = size_t(i);
    switch (row) {
    case TGroupRow::Figure:
        WriteFigureRecord(out, *Selection.Figures[at]);
        return;
    case TGroupRow::Wind: {
        // The wind and boost are copied so the rewritten indices never reach the level's own
        // items. A linked pointer is preferred; the stored index is used only without one.
        TWind w = *Selection.Winds[at];
        w.LinkedShapeIndex = w.LinkedShape ? FileIndexOf(w.LinkedShape) : FileIndexOf(w.LinkedShapeIndex);
        w.Write(out);
        return;
    }
    case TGroupRow::Water:
        Selection.Waters[at]->Write(out);
        return;
    case TGroupRow::Sky:
        Level.Sky.Write(out);
        return;
    case TGroupRow::Boost: {
        TBoost b = *Selection.Boosts[at];
        for (int32_t& k : b.ShapeIndices)
            k = FileIndexOf(k);
        b.Write(out);
        return;
    }
    case TGroupRow::LevelSound:
        Sound->Write(out);
        return;
    case TGroupRow::FrameAnim:
        FrameAnim->WriteRecord(out);
        return;
    case TGroupRow::SplineAnim:
        SplineAnims[at]->WriteSplineAnim(out, Selection.SplineObjects);
        return;
    case TGroupRow::AttachedEmitter:
    case TGroupRow::FreeEmitter: {
        const bool attached = row == TGroupRow::AttachedEmitter;
        const std::vector<TParticleSystem*>& systems = Selection.ParticleSystems;
        // i counts within Attached or Free, whose entries are positions in the selection's
        // systems.
        TParticleSystem& s = *systems[size_t((attached ? Attached : Free)[at])];
        TDrops_Emiter& e = DropEmitterOf(s);
        // The record is written with the file's references, then the
        // level's come back.
        const int32_t shape = e.ShapeIndex, source = e.SourceIndex;
        const int32_t k = FileIndexOf(shape - 1);
        e.ShapeIndex = k + 1;
        e.SourceIndex = e.Source ? IndexIn(systems, e.Source) : -1;
        if (attached) out.WriteInt32(k);
        e.Write(out);
        e.ShapeIndex = shape;
        e.SourceIndex = source;
        return;
    }
    }
}

std::vector<uint8_t> WriteGroupFileBytes(const TLevel& level, const TMultiSelection& selection,
                                         const TFigureGroupHeader& header, const TMesh* mesh, bool withSky,
                                         const TLevelSound* sound, const TFrmAnim* frameAnim) {
    // Options go on the row source; the objects are copied to a list of const pointers for the
    // file writer.
    TLevelGroupSource rows(level, selection);
    rows.WithSky = withSky;
    rows.Sound = sound;
    rows.FrameAnim = frameAnim;
    std::vector<const TSplineObj*> objects(selection.SplineObjects.begin(), selection.SplineObjects.end());
    TByteWriter out;
    WriteFigureGroupFile(out, header, objects, mesh, rows);
    return out.Bytes;
}

// ---- The level ----

bool TLevel::PlaceFile(TMultiSelection& selection, const std::string& name, int32_t& kind, TVec2 at) {
    RecordSite(37206);
    TLevelGroupSink sink(*this);
    // The figure number comes from the file name, so "0042" places figure 42 and a name that is
    // not a number places 0.
    sink.FigureNumber = FileNumberOf(name);
    return PlaceFigureGroupFile(selection, name, kind, at, sink);
}

void TLevel::LoadFrameAnimTemplates() {
    RecordSite(37207);
    const std::string folder = "Objects\\Animations\\";
    MassFile.ListFiles(folder, ".gms");
    const std::vector<std::string> found = MassFile.FoundFiles;
    for (const std::string& entry : found) {
        const size_t slash = entry.find_last_of('\\');
        const std::string name =
            "Animations\\" + (slash == std::string::npos ? entry : entry.substr(slash + 1));
        TLevelGroupSink sink(*this, true);
        int32_t kind = 0;
        // The buffer is rewound for each file so nothing from the previous template carries over;
        // it is added only when a frame animation row was actually read.
        FrameAnims.LoadBuffer.Rewind();
        if (PlaceFigureGroupFile(LoadSelection, name, kind, {0.0f, 0.0f}, sink) && sink.FrameAnimRead)
            FrameAnims.AddTemplate(FrameAnims.LoadBuffer);
    }
}

void TLevel::InstallSelectionHooks() {
    // Hooks let the selection code measure and move items without knowing their types.
    SelectionHooks.BoostObject = [](TBoost* b) { return b->Shape; };
    SelectionHooks.WindBox = [](TWind* w) { return w->Box; };
    SelectionHooks.WaterBounds = [](TWater* w) { return w->Bounds; };
    SelectionHooks.ParticleBounds = [](TParticleSystem* s) { return s->Bounds(); };
    SelectionHooks.MoveWind = [](TWind* w, float dx, float dy) {
        // A placed wind stays where it was put through restarts.
        w->BaseOrigin = {w->BaseOrigin.X + dx, w->BaseOrigin.Y + dy};
        w->BaseTarget = {w->BaseTarget.X + dx, w->BaseTarget.Y + dy};
        w->Move(dx, dy);
    };
    SelectionHooks.MoveParticles = [](TParticleSystem* s, float dx, float dy) {
        // Only the emitter's position moves; particles already in flight stay where they are.
        s->Emitter->Position = {s->Emitter->Position.X + dx, s->Emitter->Position.Y + dy};
    };
    SelectionHooks.MoveWater = [](TWater* w, float dx, float dy) {
        // The pool's seed, outline and spouts move; its box, mesh and
        // surface are made again from them (the wave points it holds fit
        // the moved outline as they fitted the old one).
        w->SeedX += dx;
        w->RestLevel += dy;
        for (TVec2& p : w->Outline)
            p = {p.X + dx, p.Y + dy};
        for (TBubbleSpout& spout : w->Spouts) {
            spout.Pos = {spout.Pos.X + dx, spout.Pos.Y + dy};
            spout.Bubbles.clear();
        }
        w->Bubbles.clear();
        w->Rebuild(false, nullptr);
    };
    // A group holding figures is measured with the level's first character
    // (the level being loaded or played, as groups are only placed into it).
    SelectionHooks.FirstCharacterBounds = [](TBox2& box) {
        // Reads the global current level; false when there is none or it has no characters.
        const TLevel* lv = CurrentLevel;
        if (!lv || lv->Characters.Items.empty()) return false;
        box = lv->Characters.Items.front()->Bounds;
        return true;
    };
}
