// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Figure-group files placed into a level and written from it: every row kind
// (figures, objects, winds, waters, the sky, boosts, a level sound, a frame
// animation, spline animations, attached and free drop emitters) read through
// the level's own readers, references counted among the file's objects, and
// files cut short. Frame-animation templates come from the library files
// without leaving live animations.
#include "LevelWorld.h"

#include "effects/DropEmitter.h"
#include "gameplay/FrmAnim.h"
#include "level/LevelGroups.h"

#include <string>
#include <vector>

using namespace level_world;

namespace {

// What a placing made, counted.
struct TPlacedCounts {
    size_t Objects = 0, Winds = 0, Waters = 0, Boosts = 0, Systems = 0, SplineAnims = 0, LiveAnims = 0,
           Sounds = 0, Characters = 0;
    bool operator==(const TPlacedCounts&) const = default;
    bool NoMoreThan(const TPlacedCounts& o) const {
        return Objects <= o.Objects && Winds <= o.Winds && Waters <= o.Waters && Boosts <= o.Boosts &&
               Systems <= o.Systems && SplineAnims <= o.SplineAnims && LiveAnims <= o.LiveAnims &&
               Sounds <= o.Sounds;
    }
};

// Where two files part: the first differing byte and the sizes.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "first difference at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
           std::to_string(b.size());
}

TPlacedCounts CountsOf(const TLevel& lv) {
    TPlacedCounts c;
    c.Objects = lv.SplineObjects.size();
    c.Winds = lv.Winds.size();
    c.Waters = lv.Waters.size();
    c.Boosts = lv.Boosts.Items.size();
    c.Systems = lv.DropSystems.size();
    c.SplineAnims = lv.SplineAnims.Anims.size();
    c.LiveAnims = lv.FrameAnims.Live.size();
    c.Sounds = lv.LevelSounds.size();
    c.Characters = lv.Characters.Items.size();
    return c;
}

class LevelGroups : public TLevelTest {
  protected:
    // A level with one character, as every loaded level has.
    std::unique_ptr<TLevel> NewLevel() {
        auto lv = std::make_unique<TLevel>();
        lv->LoadFromBytes(WritePlannedLevel({{{0.0f, 150.0f}}}));
        return lv;
    }

    // Places the bytes into the level, centred where the group already
    // stands (so that nothing moves and the writer can give the same bytes).
    bool PlaceInPlace(TLevel& lv, const std::vector<uint8_t>& bytes, const std::string& name, int32_t& kind,
                      TVec2& at) {
        // A scratch level tells where the group's centre is before it is moved.
        {
            auto scratch = NewLevel();
            TLevelGroupSink sink(*scratch);
            TMultiSelection s;
            TByteReader in(bytes);
            TFigureGroupHeader h;
            if (ReadFigureGroupHeader(in, h, false)) {
                TGroupPlacing placing;
                placing.FileName = name;
                ReadFigureGroupRows(in, h, sink, s, placing);
            }
            const TBox2 b = s.Bounds();
            at = {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
            for (auto& a : scratch->FrameAnims.Live)
                a->Detach();
        }
        TLevelGroupSink sink(lv);
        sink.FigureNumber = FileNumberOf(name);
        TByteReader in(bytes);
        return PlaceFigureGroupBytes(lv.Selection, in, name, kind, at, sink);
    }

    // Writes what the level's selection holds as a group file.
    std::vector<uint8_t> WriteSelection(const TLevel& lv, bool sky, const TLevelSound* sound,
                                        const TFrmAnim* anim) {
        TFigureGroupHeader header;
        header.HasGroupHeader = true;
        header.GroupName = lv.Selection.Name;
        return WriteGroupFileBytes(lv, lv.Selection, header, nullptr, sky, sound, anim);
    }

    // A level holding one of every kind of row: two objects, a wind bound to
    // the second, a water, a boost drawn by the first, a spline animation of
    // the first, an emitter attached to the second and a free one that takes
    // its drops from it; the selection holds them all and is named Garden.
    std::unique_ptr<TLevel> SourceLevel(bool withWater = true) {
        auto lv = NewLevel();
        TLevel& l = *lv;
        const size_t first = l.SplineObjects.size();
        l.SplineObjects.push_back(MakeFloor(l, 100, 300, 50, 60));
        l.SplineObjects.push_back(MakeFloor(l, 400, 520, 80, 40));
        TSplineObj* a = l.SplineObjects[first].get();
        TSplineObj* b = l.SplineObjects[first + 1].get();
        auto wind = std::make_unique<TWind>();
        wind->BaseOrigin = wind->Origin = {450, 0};
        wind->BaseTarget = wind->Target = {450, 70};
        wind->LinkedShapeIndex = int32_t(first + 1);
        wind->LinkedShape = b;
        wind->UsesAnimation = true;
        wind->AnimationName = "Animations\\Blink.gms";
        wind->Recompute();
        l.Winds.push_back(std::move(wind));
        if (withWater) {
            auto water = std::make_unique<TWater>();
            water->SeedX = 200;
            water->RestLevel = 30;
            l.Waters.push_back(std::move(water));
        }
        auto boost = std::make_unique<TBoost>();
        boost->Type = 1;
        boost->TypeName = BoostTypeName(1);
        boost->TypeBlock[0] = 1;
        boost->ShapeIndices = {int32_t(first)};
        l.Boosts.Items.push_back(std::move(boost));
        l.Boosts.LinkShapes(MemberPointers(l.SplineObjects));
        TSplineAnim* anim = l.SplineAnims.Add(a);
        anim->Name = "sway";
        anim->RebuildPaths(-1, true);
        l.DropSystems.push_back(CreateDropSystem());
        l.DropSystems.push_back(CreateDropSystem());
        TParticleSystem& attached = *l.DropSystems[l.DropSystems.size() - 2];
        TParticleSystem& loose = *l.DropSystems.back();
        attached.Emitter->ShapeIndex = int32_t(first + 1) + 1;
        attached.Emitter->Position = {460, 100}; // at its object's centre, where a restart puts it
        loose.Emitter->Position = {200, 20};
        loose.Emitter->Source = &attached;
        TMultiSelection& s = l.Selection;
        s.Clear();
        s.Name = "Garden";
        s.Add(a);
        s.Add(b);
        s.Add(l.Winds.back().get());
        if (withWater) s.Add(l.Waters.back().get());
        s.Add(l.Boosts.Items.back().get());
        s.Add(&attached);
        s.Add(&loose);
        return lv;
    }

    TArchive Archive{"groups"};
};

} // namespace

TEST_F(LevelGroups, EveryRowKindRoundTripsWriterPlaceWriter) {
    auto source = SourceLevel();
    const std::vector<uint8_t> written = WriteSelection(*source, true, nullptr, nullptr);

    // The water of the source was never made ready for play: placed, it
    // measures its pool once, and from then on its record stays as it is.
    auto once = NewLevel();
    int32_t kind = 0;
    TVec2 at;
    ASSERT_TRUE(PlaceInPlace(*once, written, "Garden\\garden.gms", kind, at));
    const std::vector<uint8_t> first = WriteSelection(*once, true, nullptr, nullptr);

    auto lv = NewLevel();
    const TPlacedCounts before = CountsOf(*lv);
    ASSERT_TRUE(PlaceInPlace(*lv, first, "Garden\\garden.gms", kind, at));
    EXPECT_EQ(kind, PlacedKind::Sky);
    const TMultiSelection& s = lv->Selection;
    EXPECT_EQ(s.Name, "Garden");
    ASSERT_EQ(s.SplineObjects.size(), 2u);
    ASSERT_EQ(s.Winds.size(), 1u);
    EXPECT_EQ(s.Waters.size(), 1u);
    ASSERT_EQ(s.Boosts.size(), 1u);
    ASSERT_EQ(s.ParticleSystems.size(), 2u);
    TPlacedCounts after = CountsOf(*lv);
    EXPECT_EQ(after.SplineAnims, before.SplineAnims + 1);
    // References count the file's objects: the wind and the attached emitter
    // go with the second object placed, the boost and the animation with the first.
    const int32_t second = int32_t(before.Objects) + 1;
    EXPECT_EQ(s.Winds[0]->LinkedShapeIndex, second);
    EXPECT_EQ(s.Winds[0]->LinkedShape, s.SplineObjects[1]);
    EXPECT_EQ(s.Boosts[0]->Shape, s.SplineObjects[0]);
    EXPECT_EQ(s.SplineObjects[0]->Boost, s.Boosts[0]);
    EXPECT_EQ(lv->SplineAnims.Anims.back()->Target, s.SplineObjects[0]);
    EXPECT_EQ(s.ParticleSystems[0]->Emitter->ShapeIndex, second + 1);
    EXPECT_EQ(s.ParticleSystems[1]->Emitter->ShapeIndex, 0);
    EXPECT_EQ(s.ParticleSystems[1]->Emitter->Source, s.ParticleSystems[0]);
    EXPECT_EQ(s.ParticleSystems[1]->Emitter->SourceIndex, int32_t(before.Systems));

    const std::vector<uint8_t> again = WriteSelection(*lv, true, nullptr, nullptr);
    EXPECT_TRUE(again == first) << "writer, place, writer: " << FirstDifference(again, first);

    // Without a water the very first file comes back as it was written.
    auto dry = SourceLevel(false);
    const std::vector<uint8_t> dryBytes = WriteSelection(*dry, true, nullptr, nullptr);
    auto dryPlaced = NewLevel();
    ASSERT_TRUE(PlaceInPlace(*dryPlaced, dryBytes, "Garden\\dry.gms", kind, at));
    const std::vector<uint8_t> dryAgain = WriteSelection(*dryPlaced, true, nullptr, nullptr);
    EXPECT_TRUE(dryAgain == dryBytes) << FirstDifference(dryAgain, dryBytes);
}

// Placed away from where it was made, every member of a group moves by the
// same offset: objects, the wind, the water's pool with its spout, and both
// emitters; a group of figures is centred with the level's first character.
TEST_F(LevelGroups, APlacedGroupMovesEveryMemberByTheOffset) {
    auto source = SourceLevel();
    TWater& water = *source->Waters.back();
    water.Outline = {{150, 30}, {250, 30}, {250, 80}, {150, 80}};
    TBubbleSpout spout;
    spout.Pos = {200, 70};
    water.Spouts.push_back(spout);
    const std::vector<uint8_t> bytes = WriteSelection(*source, false, nullptr, nullptr);
    // The same file placed where it stands, and 300 right and 100 down.
    int32_t kind = 0;
    TVec2 at;
    auto still = NewLevel();
    ASSERT_TRUE(PlaceInPlace(*still, bytes, "Garden\\garden.gms", kind, at));
    const TVec2 d{300, 100};
    auto moved = NewLevel();
    TLevelGroupSink sink(*moved);
    TByteReader in(bytes);
    ASSERT_TRUE(PlaceFigureGroupBytes(moved->Selection, in, "Garden\\garden.gms", kind, at + d, sink));
    const TMultiSelection &a = still->Selection, &b = moved->Selection;
    ASSERT_EQ(a.SplineObjects.size(), b.SplineObjects.size());
    for (size_t i = 0; i < a.SplineObjects.size(); ++i) {
        EXPECT_NEAR(b.SplineObjects[i]->Body.Bounds.Left, a.SplineObjects[i]->Body.Bounds.Left + d.X, 0.01f);
        EXPECT_NEAR(b.SplineObjects[i]->Body.Bounds.Top, a.SplineObjects[i]->Body.Bounds.Top + d.Y, 0.01f);
    }
    ASSERT_EQ(b.Winds.size(), 1u);
    EXPECT_NEAR(b.Winds[0]->Origin.X, a.Winds[0]->Origin.X + d.X, 0.01f);
    ASSERT_EQ(b.Waters.size(), 1u);
    const TWater &wa = *a.Waters[0], &wb = *b.Waters[0];
    EXPECT_FLOAT_EQ(wb.SeedX, wa.SeedX + d.X);
    EXPECT_FLOAT_EQ(wb.RestLevel, wa.RestLevel + d.Y);
    ASSERT_EQ(wb.Outline.size(), wa.Outline.size());
    ASSERT_FALSE(wb.Outline.empty());
    for (size_t i = 0; i < wa.Outline.size(); ++i) {
        EXPECT_FLOAT_EQ(wb.Outline[i].X, wa.Outline[i].X + d.X);
        EXPECT_FLOAT_EQ(wb.Outline[i].Y, wa.Outline[i].Y + d.Y);
    }
    EXPECT_NEAR(wb.Bounds.Left, wa.Bounds.Left + d.X, 0.01f);
    ASSERT_EQ(wb.Spouts.size(), 1u);
    EXPECT_FLOAT_EQ(wb.Spouts[0].Pos.X, wa.Spouts[0].Pos.X + d.X);
    EXPECT_TRUE(wb.ContainsPoint(TVec2{200, 60} + d)) << "the pool holds water where it was put";
    EXPECT_FALSE(wb.ContainsPoint({200, 60}));
    ASSERT_EQ(b.ParticleSystems.size(), 2u);
    EXPECT_FLOAT_EQ(b.ParticleSystems[1]->Emitter->Position.X,
                    a.ParticleSystems[1]->Emitter->Position.X + d.X);

    // A selection of figures is as large as the level's first character.
    TMubFigure figure;
    MakeShippedFigure(1, figure);
    TMultiSelection figures;
    figures.Add(&figure);
    CurrentLevel = moved.get();
    const TBox2 box = figures.Bounds();
    const TBox2 character = moved->Characters.Items.front()->Bounds;
    EXPECT_EQ(box.Left, character.Left);
    EXPECT_EQ(box.Bottom, character.Bottom);
    EXPECT_GT(box.Right - box.Left, 1.0f);
}

TEST_F(LevelGroups, FiguresLevelSoundsAndFrameAnimationsRoundTrip) {
    // A figure file: the selected character takes the figure and the number.
    {
        auto source = NewLevel();
        TMubFigure figure;
        MakeShippedFigure(1, figure);
        source->Selection.Clear();
        source->Selection.Add(&figure);
        const std::vector<uint8_t> first = WriteSelection(*source, false, nullptr, nullptr);
        auto lv = NewLevel();
        int32_t kind = 0;
        TVec2 at;
        ASSERT_TRUE(PlaceInPlace(*lv, first, "Figures\\0007.gms", kind, at));
        EXPECT_EQ(kind, PlacedKind::Figures);
        ASSERT_NE(lv->Characters.Selected, nullptr);
        EXPECT_EQ(lv->Characters.Selected->FigureNumber, 7);
        EXPECT_EQ(lv->Characters.Selected->StartFigure, 7);
        TMultiSelection figures;
        figures.Name = source->Selection.Name;
        figures.Add(lv->Characters.Selected->Figure.get());
        TFigureGroupHeader header;
        header.HasGroupHeader = true;
        header.GroupName = figures.Name;
        EXPECT_EQ(WriteGroupFileBytes(*lv, figures, header, nullptr, false, nullptr, nullptr), first);
    }
    // A level sound: placed where it is asked to be, with the next free id.
    {
        auto source = NewLevel();
        TLevelSound sound(5);
        sound.SampleName = "Water\\Waterfall.ogg";
        sound.Position = sound.HomePosition = {320, 40};
        sound.PauseMin = 30;
        sound.PauseMax = 90;
        source->Selection.Clear();
        const std::vector<uint8_t> first = WriteSelection(*source, false, &sound, nullptr);
        auto lv = NewLevel();
        const int32_t id = lv->NextSoundId;
        int32_t kind = 0;
        TByteReader in(first);
        TLevelGroupSink sink(*lv);
        ASSERT_TRUE(PlaceFigureGroupBytes(lv->Selection, in, "Sounds\\fall.gms", kind, {320, 40}, sink));
        EXPECT_EQ(kind, PlacedKind::LevelSound);
        ASSERT_FALSE(lv->LevelSounds.empty());
        const TLevelSound& placed = *lv->LevelSounds.back();
        EXPECT_EQ(placed.SampleName, sound.SampleName);
        EXPECT_EQ(placed.Position, (TVec2{320, 40}));
        EXPECT_EQ(placed.HomePosition, (TVec2{320, 40}));
        EXPECT_GE(placed.Id, id);
        EXPECT_TRUE(lv->Selection.IsEmpty());
        EXPECT_EQ(WriteSelection(*lv, false, &placed, nullptr), first);
    }
    // A frame animation: one live animation, named after the file and the group.
    {
        auto source = NewLevel();
        TFrmAnim anim(&source->FrameAnims);
        anim.SetFrames({"Levels\\ground.png", "Levels\\ground.png"});
        anim.FramesPerSecond = 4;
        anim.Looping = true;
        anim.SoundName = "FX\\Hum.ogg";
        source->Selection.Clear();
        source->Selection.Name = "Blink";
        const std::vector<uint8_t> first = WriteSelection(*source, false, nullptr, &anim);
        auto lv = NewLevel();
        const size_t live = lv->FrameAnims.Live.size();
        const size_t objects = lv->SplineObjects.size();
        int32_t kind = 0;
        TVec2 at;
        ASSERT_TRUE(PlaceInPlace(*lv, first, "Animations\\Blink.gms", kind, at));
        EXPECT_EQ(lv->FrameAnims.Live.size(), live + 1);
        EXPECT_EQ(lv->SplineObjects.size(), objects);
        EXPECT_TRUE(lv->Selection.IsEmpty());
        auto* placed = dynamic_cast<TFrmAnim*>(lv->Selection.FrameAnim);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->Name, "Animations\\Blink.gms");
        EXPECT_EQ(placed->GroupName, "Blink");
        EXPECT_EQ(placed->Length, 500);
        EXPECT_NE(placed->Frames[0], nullptr) << "frames found through the texture library";
        EXPECT_EQ(WriteSelection(*lv, false, nullptr, placed), first);
    }
}

TEST_F(LevelGroups, AFileCutAtEveryLengthPlacesWhatCameBeforeTheCut) {
    auto source = SourceLevel();
    const std::vector<uint8_t> whole = WriteSelection(*source, true, nullptr, nullptr);
    std::unique_ptr<TLevel> lv;
    TPlacedCounts last{}, full{};
    {
        auto all = NewLevel();
        const TPlacedCounts base = CountsOf(*all);
        TByteReader in(whole);
        TLevelGroupSink sink(*all);
        int32_t kind = 0;
        ASSERT_TRUE(PlaceFigureGroupBytes(all->Selection, in, "g.gms", kind, {0, 0}, sink));
        const TPlacedCounts c = CountsOf(*all);
        full = {c.Objects - base.Objects,
                c.Winds - base.Winds,
                c.Waters - base.Waters,
                c.Boosts - base.Boosts,
                c.Systems - base.Systems,
                c.SplineAnims - base.SplineAnims,
                0,
                0,
                0};
    }
    EXPECT_EQ(full.Objects, 2u);
    EXPECT_EQ(full.Systems, 2u);
    // Cut at every length: what is placed grows with the bytes, never past
    // what the whole file places, and the whole file places it all.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        if (cut % 64 == 0) lv = NewLevel(); // a fresh level now and then
        const TPlacedCounts base = CountsOf(*lv);
        TByteReader in(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
        TLevelGroupSink sink(*lv);
        int32_t kind = 0;
        ASSERT_TRUE(PlaceFigureGroupBytes(lv->Selection, in, "g.gms", kind, {10, 10}, sink));
        const TPlacedCounts c = CountsOf(*lv);
        const TPlacedCounts made{c.Objects - base.Objects,
                                 c.Winds - base.Winds,
                                 c.Waters - base.Waters,
                                 c.Boosts - base.Boosts,
                                 c.Systems - base.Systems,
                                 c.SplineAnims - base.SplineAnims,
                                 0,
                                 0,
                                 0};
        ASSERT_TRUE(made.NoMoreThan(full)) << cut;
        ASSERT_TRUE(last.NoMoreThan(made)) << "less placed at " << cut << " than before";
        last = made;
        // Every member the selection holds is one the level holds.
        for (TSplineObj* o : lv->Selection.SplineObjects)
            ASSERT_NE(std::find_if(lv->SplineObjects.begin(), lv->SplineObjects.end(),
                                   [&](const auto& p) { return p.get() == o; }),
                      lv->SplineObjects.end());
    }
    EXPECT_EQ(last, full);
}

TEST_F(LevelGroups, TemplatesComeFromTheLibraryWithoutLiveAnimations) {
    auto write = [](const std::string& group, int32_t frames, const std::string& sound) {
        TFrmAnim anim(nullptr);
        std::vector<std::string> names(size_t(frames), "Levels\\ground.png");
        anim.SetFrames(names);
        anim.SoundName = sound;
        TByteWriter w;
        struct TOne : TFigureGroupSource {
            const TFrmAnim* A;
            int32_t RowCount(TGroupRow row) const override { return row == TGroupRow::FrameAnim ? 1 : 0; }
            void WriteRow(TGroupRow, int32_t, TByteWriter& out) const override { A->WriteRecord(out); }
        } one;
        one.A = &anim;
        TFigureGroupHeader h;
        h.HasGroupHeader = true;
        h.GroupName = group;
        WriteFigureGroupFile(w, h, {}, nullptr, one);
        return w.Bytes;
    };
    Archive.Add({{"Objects\\Animations\\", "0052.gms", write("Face 52", 4, "")},
                 {"Objects\\Animations\\", "0053.gms", write("Face 53", 6, "xRollix\\au.ogg")},
                 {"Objects\\Animations\\", "notes.txt", {1, 2, 3}}});
    auto lv = NewLevel();
    const size_t objects = lv->SplineObjects.size();
    EXPECT_TRUE(lv->FrameAnims.Live.empty());
    lv->FrameAnims.EnsureTemplates();
    ASSERT_EQ(lv->FrameAnims.Templates.size(), 2u);
    EXPECT_TRUE(lv->FrameAnims.Live.empty()) << "a template library loaded leaves no live animation";
    EXPECT_EQ(lv->SplineObjects.size(), objects);
    TFrmAnim* face = lv->FrameAnims.Acquire("animations\\0053.GMS", 42);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->FrameCount(), 6);
    EXPECT_EQ(face->GroupName, "Face 53");
    EXPECT_EQ(face->OwnerKey, 42);
    EXPECT_EQ(lv->FrameAnims.Live.size(), 1u);
    EXPECT_EQ(lv->FrameAnims.AcquireBySound(42, "xRollix\\au.ogg"), face);

    // Stepping the level moves only the live copy; the templates stay still.
    face->Play(false, false);
    PlayTicks(*lv, 25); // 250 of 600 ms
    EXPECT_EQ(face->FrameIndex, 2);
    for (const auto& t : lv->FrameAnims.Templates) {
        EXPECT_FALSE(t->Playing);
        EXPECT_EQ(t->Elapsed, 0);
    }

    // The level's PlaceFile reads the archive: a missing file changes nothing.
    int32_t kind = -5;
    lv->Selection.Name = "kept";
    EXPECT_FALSE(lv->PlaceFile(lv->Selection, "Animations\\missing.gms", kind, {0, 0}));
    EXPECT_EQ(kind, -5);
    EXPECT_EQ(lv->Selection.Name, "kept");
    EXPECT_TRUE(lv->PlaceFile(lv->Selection, "Animations\\0052.gms", kind, {0, 0}));
    EXPECT_EQ(lv->FrameAnims.Live.size(), 2u) << "placing a file makes a live animation";
}

TEST_F(LevelGroups, AWindFollowsTheFrameOfTheAnimationItsObjectShows) {
    auto lv = NewLevel();
    auto source = SourceLevel();
    const std::vector<uint8_t> bytes = WriteSelection(*source, false, nullptr, nullptr);
    int32_t kind = 0;
    TVec2 at;
    ASSERT_TRUE(PlaceInPlace(*lv, bytes, "Garden\\garden.gms", kind, at));
    TWind& wind = *lv->Selection.Winds.at(0);
    wind.AnimFrameFrom = 2;
    wind.AnimFrameTo = 3;
    TFrmAnim* anim = lv->FrameAnims.AddLive("ANIMATIONS\\blink.GMS");
    anim->SetFrames(std::vector<std::string>(5, "Levels\\ground.png"));
    anim->FramesPerSecond = 10;
    anim->Looping = true;
    anim->Rewind();
    PlayTicks(*lv, 1);
    EXPECT_FALSE(wind.Active) << "its object shows no animation";
    anim->AttachTo(wind.LinkedShape);
    anim->Play(false, false);
    std::vector<int32_t> activeFrames;
    for (int32_t tick = 0; tick < 50; ++tick) {
        PlayTicks(*lv, 1);
        if (wind.Active) activeFrames.push_back(anim->FrameIndex);
    }
    ASSERT_FALSE(activeFrames.empty());
    for (int32_t f : activeFrames)
        EXPECT_TRUE(f >= 2 && f <= 3) << f;
}
