// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The links between a level's objects in play: placed drop systems fire when
// their object shows or hides, a carried effect runs out or a star lights
// up; they emit from their object, a boost's object or a character's body as
// the boost's state allows, and wait for their wind, their object's frame
// animation and their release quest; a finished quest stops their collisions
// and switches winds on; a wind blows while its object's animation shows the
// right frames; captions become hidden hints; the point lights reach the
// particles and a water's light group.
#include "LevelWorld.h"

#include "assets/Texts.h"
#include "effects/DropEmitter.h"
#include "gameplay/FrmAnim.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace level_world;

namespace {

// The player rests on the floor at (0, 150); object 1 is a box well to the
// left, the shape the emitters and winds of a test are bound to.
constexpr TBox2 ShapeBox{-400.0f, 100.0f, -300.0f, 200.0f};
// The box's index in SplineObjects, where the floor is 0; emitters name objects counted from 1 and
// so bind to it as ShapeObject + 1, while a wind's LinkedShapeIndex takes ShapeObject as it is.
constexpr int32_t ShapeObject = 1;

// A system whose particles stay where they are made, bound to object
// (counted from 1 in the file; 0: none).
TDrops_Emiter& AddEmitter(TLevel& level, int32_t shapeIndex) {
    level.DropSystems.push_back(CreateDropSystem());
    TParticleSystem& s = *level.DropSystems.back();
    // The cast relies on CreateDropSystem giving a drop emitter; every field written below goes
    // through it.
    auto& e = static_cast<TDrops_Emiter&>(*s.Emitter);
    // Zero gravity, speed, spread, push and water impact keep each particle where it was made, so
    // tests can check positions against the body it came from; collision is off for the same
    // reason.
    s.Gravity = 0.0f;
    e.StartVelocity = {0.0f, 0.0f};
    e.SpreadAngle = 0.0f;
    e.PushFactor = 0.0f;
    e.WaterImpact = 0.0f;
    e.TerrainCollision = e.CollisionNow = 0;
    // A negative interval leaves the system without timed emission in these tests, so particles
    // come from bursts only; a test that wants steady emission sets a positive Interval itself.
    e.Interval = -1;
    // ShapeIndex counts from 1, and 0 binds the emitter to no object.
    e.ShapeIndex = shapeIndex;
    return e;
}

// Builds a level with the floor, the box as object 1 and the player at (0, 150), lets setup add
// the test's pieces and returns the written bytes, so every test goes through loading and the
// linking that loading does.
std::vector<uint8_t> LinksLevel(const std::function<void(TLevel&)>& setup) {
    TLevel level;
    level.Header.LevelTitle = "Links";
    level.Layers.Create(-1, {0.5f, 1.0f});
    level.SplineObjects.push_back(MakeFloor(level, -2000.0f, 2000.0f, 300.0f));
    const TBox2 r = ShapeBox;
    level.SplineObjects.push_back(
        MakeGround(level, {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}}));
    // The box takes no part in collisions; the tests use it as an anchor for emitters and winds.
    level.SplineObjects.back()->Collide = false;
    AddStartingCharacter(level, {0.0f, 150.0f});
    // An empty setup gives the bare level.
    if (setup) setup(level);
    return WriteLevelBytes(level);
}

class LevelLinks : public TLevelTest {
  public:
    // A fresh level on each call lets a loop load again for every case; EXPECT is used because
    // ASSERT cannot return from a function that returns a value.
    TLevel& Load(const std::function<void(TLevel&)>& setup) {
        Level = std::make_unique<TLevel>();
        EXPECT_TRUE(Level->LoadFromBytes(LinksLevel(setup)));
        return *Level;
    }
    void Tick(int32_t n = 1) { PlayTicks(*Level, n); }
    TParticleSystem& System(size_t i = 0) { return *Level->DropSystems[i]; }
    TDrops_Emiter& Emitter(size_t i = 0) { return static_cast<TDrops_Emiter&>(*System(i).Emitter); }
    // The box object, SplineObjects[ShapeObject].
    TSplineObj& Shape() { return *Level->SplineObjects[ShapeObject]; }
    // A frame animation of ten frames at ten a second on the object.
    TFrmAnim& AnimationOn(TSplineObj& object, const std::string& name) {
        // At ten frames a second each frame lasts 100 ms and the whole run one second; it is
        // rewound before it is attached to the object.
        TFrmAnim* a = Level->FrameAnims.AddLive(name);
        a->SetFrames(std::vector<std::string>(10, "Levels\\ground.png"));
        a->FramesPerSecond = 10;
        a->Rewind();
        a->AttachTo(&object);
        return *a;
    }

    TArchive Archive{"links"};
};

// ---- Emitters on their objects ----

TEST_F(LevelLinks, AnEmitterFiresWhenItsObjectShowsOrHides) {
    // Each row sets the two fire switches and whether the visibility changes are silent, then
    // gives the live particle count after the hide and after the show; with bursts of 5, "fires on
    // both" reaches 5 and then 10.
    struct TCase {
        const char* Name;
        uint8_t OnShow, OnHide;
        bool Silent;
        int32_t AfterHide, AfterShow; // particles alive
    } cases[] = {
        {"fires on show", 1, 0, false, 0, 5},
        {"fires on hide", 0, 1, false, 5, 5},
        {"fires on both", 1, 1, false, 5, 10},
        {"fires on neither", 0, 0, false, 0, 0},
        {"a silent change fires nothing", 1, 1, true, 0, 0},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        Load([&](TLevel& level) {
            TDrops_Emiter& e = AddEmitter(level, ShapeObject + 1);
            e.BurstCount = 5;
            e.FireOnShow = k.OnShow;
            e.FireOnHide = k.OnHide;
        });
        ASSERT_EQ(Shape().Emitters.size(), 1u) << "the object lists its emitter";
        // One tick first shows that merely being bound to an object emits nothing.
        Tick();
        EXPECT_EQ(System().AliveCount, 0) << "an emitter on an object waits to be fired";
        Shape().SetVisible(false, k.Silent);
        EXPECT_EQ(System().AliveCount, k.AfterHide);
        // Hiding an object that is already hidden is no change and must not burst again.
        Shape().SetVisible(false, k.Silent);
        EXPECT_EQ(System().AliveCount, k.AfterHide) << "no change, no burst";
        Shape().SetVisible(true, k.Silent);
        EXPECT_EQ(System().AliveCount, k.AfterShow);
        // Fired from the object: the particles start on its body.
        for (const TParticle* p = System().AliveHead(); p; p = p->Next) {
            EXPECT_TRUE(PointInBox(
                p->Position, {ShapeBox.Left - 1, ShapeBox.Top - 1, ShapeBox.Right + 1, ShapeBox.Bottom + 1}));
            EXPECT_EQ(p->HitGuard, 40);
        }
    }
}

TEST_F(LevelLinks, OnlyEmittersNamingAnObjectAreAttachedAndAPlacedFileKeepsThem) {
    Load([](TLevel& level) {
        // Only index 2, the box, names an existing object: 0 means none, 3 is past the two objects
        // and -4 is out of range, so the first emitter alone is attached.
        AddEmitter(level, ShapeObject + 1);
        AddEmitter(level, 0);  // none
        AddEmitter(level, 3);  // beyond the list
        AddEmitter(level, -4); // broken
    });
    EXPECT_EQ(Shape().Emitters.size(), 1u);
    EXPECT_TRUE(Level->SplineObjects[0]->Emitters.empty());
    ASSERT_EQ(Level->ParticleLink.ShapeEmitters().size(), 1u);
    EXPECT_EQ(&Level->ParticleLink.ShapeEmitters()[0]->System, &System(0));
    // Attaching again (as after placing a file) lists each emitter once.
    Level->LinkObjects();
    Level->LinkObjects();
    EXPECT_EQ(Shape().Emitters.size(), 1u);
}

TEST_F(LevelLinks, AFrameAnimationStartOnTheObjectRestartsItsAnimationEmitters) {
    Load([](TLevel& level) {
        TDrops_Emiter& e = AddEmitter(level, ShapeObject + 1);
        // WhileAnimation ties emission to an animation playing on the object, so the interval of
        // 20 gives steady emission only while one plays.
        e.WhileAnimation = 1;
        e.BurstCount = 3;
        e.Interval = 20;
        e.IntervalRandom = 1;
    });
    Tick(60);
    EXPECT_EQ(System().AliveCount, 0) << "no animation on the object: no emission";
    TFrmAnim& a = AnimationOn(Shape(), "Animations\\puff.gms");
    Tick(60);
    EXPECT_EQ(System().AliveCount, 0) << "an animation that does not play holds it back";
    // Starting the animation fires one burst of three at once, before any tick.
    a.Play(false, true);
    EXPECT_EQ(System().AliveCount, 3) << "the start fired a burst";
    Tick(60);
    EXPECT_GT(System().AliveCount, 3) << "and it emits while the animation plays";
    // 160 ticks after loading, 1.6 s at the 10 ms tick the wind test's timings show, the
    // one-second animation has ended.
    Tick(100);
    EXPECT_FALSE(a.Playing);
    const int32_t after = System().AliveCount;
    Tick(60);
    EXPECT_EQ(System().AliveCount, after) << "stopped again with the animation";
}

// ---- What holds an emitter back ----

TEST_F(LevelLinks, EmissionWaitsForItsWindItsQuestAndItsObjectsBoost) {
    // Place edits the emitter before the level is written and Then edits the loaded level; each
    // row says whether the unbound emitter at (-600, 0) emits over 100 ticks, with more than 20
    // particles counting as emitting.
    struct TCase {
        const char* Name;
        std::function<void(TLevel&, TDrops_Emiter&)> Place; // before writing
        std::function<void(TLevel&)> Then;                  // after loading
        bool Emits;
    } cases[] = {
        {"a still wind",
         [](TLevel& l, TDrops_Emiter& e) {
             l.Winds.push_back(std::make_unique<TWind>());
             l.Winds.back()->StartsActive = false;
             // WindIndex 0 is the first wind, and one that starts still holds the emitter back.
             e.WindIndex = 0;
         },
         nullptr, false},
        {"a blowing wind",
         [](TLevel& l, TDrops_Emiter& e) {
             l.Winds.push_back(std::make_unique<TWind>());
             e.WindIndex = 0;
         },
         nullptr, true},
        {"a release quest not yet done", [](TLevel&, TDrops_Emiter& e) { e.System->ReleaseQuest = "Gate"; },
         [](TLevel& l) {
             l.Quests.Items.push_back(std::make_unique<TQuest>());
             l.Quests.Items.back()->Name = "Gate";
         },
         false},
        {"a release quest done", [](TLevel&, TDrops_Emiter& e) { e.System->ReleaseQuest = "Gate"; },
         [](TLevel& l) {
             l.Quests.Items.push_back(std::make_unique<TQuest>());
             l.Quests.Items.back()->Name = "Gate";
             l.Quests.Items.back()->Done = true;
         },
         true},
        {"a release quest the level does not have",
         [](TLevel&, TDrops_Emiter& e) { e.System->ReleaseQuest = "Gate"; }, nullptr, true},
        {"a hidden diamond on its object",
         [](TLevel& l, TDrops_Emiter& e) {
             AddBoxBoost(l, BoostType::Diamond, {-800, 100, -700, 200});
             // Index 3 is the object AddBoxBoost adds after the floor and the box,
             // SplineObjects[2] once loaded.
             e.ShapeIndex = 3;
         },
         [](TLevel& l) { l.SplineObjects[2]->SetVisible(false, true); }, false},
        {"a shown diamond on its object",
         [](TLevel& l, TDrops_Emiter& e) {
             AddBoxBoost(l, BoostType::Diamond, {-800, 100, -700, 200});
             e.ShapeIndex = 3;
         },
         nullptr, true},
        {"a bound character that carries nothing from the object's boost",
         [](TLevel& l, TDrops_Emiter& e) {
             AddBoxBoost(l, BoostType::Diver, {-800, 100, -700, 200});
             e.ShapeIndex = 3;
             // Bound to character 0 with CarriedOn, the emitter waits for the player to carry the
             // diver's effect, which with the boost lying at x -800 it does not.
             e.CharacterIndex = 0;
             e.CarriedOn = 1;
         },
         nullptr, false},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        Load([&](TLevel& level) {
            TDrops_Emiter& e = AddEmitter(level, 0);
            e.Interval = 20;
            e.IntervalRandom = 1;
            e.Position = {-600.0f, 0.0f};
            k.Place(level, e);
        });
        if (k.Then) k.Then(*Level);
        Tick(100);
        if (k.Emits) {
            EXPECT_GT(System().AliveCount, 20);
        } else {
            EXPECT_EQ(System().AliveCount, 0);
        }
    }
}

TEST_F(LevelLinks, AHiddenBoostHoldsTheCycleOfItsObjectsEmitterUnlessItFollowsTheCarrier) {
    // For both values of CarriedOn, a hidden boost on a hidden object keeps CycleTimer at 0 unless
    // the emitter follows the carrier; once the boost shows, two ticks start the cycle either way.
    for (uint8_t carried : {0, 1}) {
        SCOPED_TRACE(carried ? "follows the carrier" : "stays with the object");
        Load([&](TLevel& level) {
            AddBoxBoost(level, BoostType::Diamond, {-800, 100, -700, 200});
            TDrops_Emiter& e = AddEmitter(level, 3);
            e.Cycling = 1;
            e.OnMin = 5;
            e.OffMin = 5;
            e.CarriedOn = carried;
        });
        // Both the object and the boost are hidden, the object silently so that no burst goes off.
        Level->SplineObjects[2]->SetVisible(false, true);
        Level->Boosts.Items[0]->Visible = false;
        Tick(20);
        EXPECT_EQ(Emitter().CycleTimer != 0, carried == 1);
        Level->Boosts.Items[0]->Visible = true;
        Tick(2);
        EXPECT_NE(Emitter().CycleTimer, 0) << "shown: the cycle runs";
    }
}

TEST_F(LevelLinks, ANearWaterEmitterFollowsTheNearestInnerSurfacePoint) {
    Load([](TLevel& level) {
        // The cup's inner floor lies at y 200 between walls ending at x 1020 and 1380, the water
        // is seeded in that basin at x 1200, and the emitter at (1150, 60) lies above it.
        const std::vector<TVec2> cup = {{1000, 0}, {1020, 0}, {1020, 200}, {1380, 200},
                                        {1380, 0}, {1400, 0}, {1400, 240}, {1000, 240}};
        level.SplineObjects.push_back(MakeGround(level, cup));
        auto water = std::make_unique<TWater>();
        water->SeedX = 1200;
        water->RestLevel = 100;
        level.Waters.push_back(std::move(water));
        TDrops_Emiter& e = AddEmitter(level, 0);
        e.NearWater = 1;
        e.Position = {1150.0f, 60.0f};
        e.Interval = 100;
        e.IntervalRandom = 1;
    });
    ASSERT_EQ(Level->Waters.size(), 1u);
    TWater& w = *Level->Waters[0];
    ASSERT_GE(w.WavePoints.size(), 3u);
    // The system's own Tick, not the level's, runs the emitter once so that it picks its water and
    // its surface point.
    System().Tick(20);
    TDrops_Emiter& e = Emitter();
    ASSERT_EQ(e.NearWaterIndex, 0);
    // The chosen point is an inner one, never the first or the last.
    ASSERT_GT(e.WaterPointIndex, 0) << "the surface's first point never moves";
    ASSERT_LT(e.WaterPointIndex, int32_t(w.WavePoints.size()) - 1);
    // No inner surface point lies nearer in x to the emitter's 1150 than the chosen one.
    const float dx = w.WavePoints[size_t(e.WaterPointIndex)].Vertex->X - 1150.0f;
    for (size_t i = 1; i + 1 < w.WavePoints.size(); ++i)
        EXPECT_LE(std::fabs(dx), std::fabs(w.WavePoints[i].Vertex->X - 1150.0f) + 1e-3f);
    // The surface point's speed scales emission: the rows fit an interval of 100 - 50 × speed kept
    // at no less than 1 and a bonus of 0.3 × speed capped at 2.0, so speed 4 gives -100 kept at 1,
    // and speed 10 gives 3.0 capped at 2.0; in each row the random interval equals the interval.
    struct TCase {
        float Speed;
        int32_t Interval;
        float Bonus;
    } cases[] = {{0.0f, 100, 0.0f}, {1.0f, 50, 0.3f}, {-1.0f, 150, -0.3f}, {4.0f, 1, 1.2f}, {10.0f, 1, 2.0f}};
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Speed);
        w.WavePoints[size_t(e.WaterPointIndex)].Speed = k.Speed;
        System().Tick(20);
        EXPECT_EQ(e.CurrentInterval, k.Interval);
        EXPECT_EQ(e.CurrentIntervalRandom, k.Interval);
        EXPECT_NEAR(e.SpeedBonus, k.Bonus, 1e-6f);
    }
}

// ---- Bursts on other events ----

TEST_F(LevelLinks, ACarriedEffectRunningOutAndAStarLightingUpFireTheirObjectsEmitters) {
    // Boost 0 is a diving suit round the start that the player takes on the first tick, and boost
    // 1 is a star on object 4; system 0 fires when the suit's effect ends, system 1 shares its
    // object without the switch, and system 2 fires when the star lights up.
    Load([](TLevel& level) {
        // A diving suit the player takes at once (it lies round the start).
        TBoost& diver = AddBoxBoost(level, BoostType::Diver, {-150, 0, 150, 290});
        diver.Duration = 30;
        AddBoxBoost(level, BoostType::Star, {-800, 100, -700, 200});
        TDrops_Emiter& onEnd = AddEmitter(level, 3);
        onEnd.BurstCount = 7;
        onEnd.FireOnEffectEnd = 1;
        TDrops_Emiter& other = AddEmitter(level, 3);
        other.BurstCount = 7;
        TDrops_Emiter& onLight = AddEmitter(level, 4);
        onLight.BurstCount = 4;
        onLight.FireOnLightUp = 1;
    });
    Tick();
    ASSERT_TRUE(Level->BoostHooks.CarriesEffectOf(*Level->Player(), *Level->Boosts.Items[0]));
    EXPECT_EQ(System(0).AliveCount, 0);
    Tick(40);
    EXPECT_FALSE(Level->BoostHooks.CarriesEffectOf(*Level->Player(), *Level->Boosts.Items[0]));
    // The Duration of 30 has run out within these 41 ticks, and the end burst fired exactly once.
    EXPECT_EQ(System(0).AliveCount, 7) << "fired once as the suit ran out";
    EXPECT_EQ(System(1).AliveCount, 0) << "an emitter without the switch stays";
    EXPECT_EQ(System(2).AliveCount, 0);
    // Lighting the star fires system 2 alone; system 0 keeps its seven.
    Level->BoostWorld.StarLitUp(*Level->Boosts.Items[1]);
    EXPECT_EQ(System(2).AliveCount, 4);
    EXPECT_EQ(System(0).AliveCount, 7);
}

TEST_F(LevelLinks, AnEmitterBoundToACharacterEmitsFromItsBodyWhileItLives) {
    Load([](TLevel& level) {
        // The far-off Position shows that a bound emitter emits from the player's body instead.
        TDrops_Emiter& e = AddEmitter(level, 0);
        e.CharacterIndex = 0;
        e.BurstCount = 12;
        e.Position = {-1500.0f, -500.0f};
    });
    Tick(30);
    EXPECT_EQ(System().AliveCount, 0) << "a bound emitter waits for its character";
    TRollix& p = *Level->Player();
    // Fire emits one burst of 12 straight away, with no tick needed.
    Emitter().Fire();
    ASSERT_EQ(System().AliveCount, 12);
    const TBox2 b = p.Bounds;
    for (const TParticle* q = System().AliveHead(); q; q = q->Next) {
        EXPECT_TRUE(PointInBox(q->Position, {b.Left - 1, b.Top - 1, b.Right + 1, b.Bottom + 1}))
            << q->Position.X << ", " << q->Position.Y;
        EXPECT_EQ(q->HitGuard, 40);
    }
    // Once the player is marked dead, a later Fire emits nothing.
    p.Dead = true;
    Emitter().Fire();
    EXPECT_EQ(System().AliveCount, 12) << "a dead body emits nothing";
}

// Where an emitter on a boost's object emits from, by the boost's kind and
// state and the emitter's switches.
TEST_F(LevelLinks, ABoostsObjectEmitsFromItselfThePlayerOrNotAtAll) {
    // The boost and emitter are loaded once and every field the rows use is set anew for each row,
    // so the rows do not depend on their order; each row names a boost state and the emitter's
    // four switches and says whether EmissionMesh picks the boost's object mesh, the player's body
    // mesh or nothing.
    enum TFrom { Object, Player, Nothing };
    struct TCase {
        const char* Name;
        int32_t Type;
        bool KeyItem, Visible;
        const char* Switches; // boost switches set
        uint8_t CarriedOff, CarriedOn, StateOff, StateOn;
        TFrom From;
    } cases[] = {
        {"star, no switches", BoostType::Star, false, true, "", 0, 0, 0, 0, Object},
        {"star, carried switch, shown", BoostType::Star, false, true, "", 0, 1, 0, 0, Nothing},
        {"unlit star, state off", BoostType::Star, false, true, "", 0, 0, 1, 0, Object},
        {"unlit star, state on", BoostType::Star, false, true, "", 0, 0, 0, 1, Nothing},
        {"lit star, state on", BoostType::Star, false, true, "B", 0, 0, 0, 1, Object},
        {"carried lit star, carried on", BoostType::Star, true, false, "B", 0, 1, 0, 0, Player},
        {"carried unlit star, carried on", BoostType::Star, true, false, "", 0, 1, 0, 0, Nothing},
        {"carried unlit star, carried off", BoostType::Star, true, false, "", 1, 0, 0, 0, Player},
        {"closed gate, state off", BoostType::Gate, false, true, "", 0, 0, 1, 0, Object},
        {"open gate, state off", BoostType::Gate, false, true, "A", 0, 0, 1, 0, Nothing},
        {"open gate, state on", BoostType::Gate, false, true, "A", 0, 0, 0, 1, Object},
        {"gate, no switches", BoostType::Gate, false, true, "", 0, 0, 0, 0, Nothing},
        {"key lying, no switches", BoostType::Invisible, true, true, "", 0, 0, 0, 0, Object},
        {"key lying, carried on", BoostType::Invisible, true, true, "", 0, 1, 0, 0, Nothing},
        {"key carried, carried on", BoostType::Invisible, true, false, "", 0, 1, 0, 0, Player},
        {"key carried, no switches", BoostType::Invisible, true, false, "", 0, 0, 0, 0, Nothing},
        {"diamond, carried on", BoostType::Diamond, false, true, "", 0, 1, 0, 0, Object},
    };
    Load([](TLevel& level) {
        AddBoxBoost(level, BoostType::Star, {-800, 100, -700, 200});
        AddEmitter(level, 3);
    });
    Tick();
    TBoost& b = *Level->Boosts.Items[0];
    TDrops_Emiter& e = Emitter();
    const TMesh* object = Level->SplineObjects[2]->Body.Meshes.front().get();
    // For example, a star with StateOn emits from its object only when switch B is set, and a
    // carried key emits from the player under CarriedOn but from nothing without it.
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        b.Type = k.Type;
        b.IsKeyItem = k.KeyItem;
        b.Visible = k.Visible;
        // Switches A … C are bytes 1 … 3 of the type block.
        for (int32_t i = 0; i < 3; ++i)
            b.TypeBlock[size_t(1 + i)] = std::string(k.Switches).find(char('A' + i)) != std::string::npos;
        e.CarriedOff = k.CarriedOff;
        e.CarriedOn = k.CarriedOn;
        e.StateOff = k.StateOff;
        e.StateOn = k.StateOn;
        const TEmissionSource from = Level->ParticleLink.EmissionMesh(e);
        const TMesh* player = Level->ParticleLink.BodyMesh(0);
        switch (k.From) {
        case Object:
            EXPECT_TRUE(from.Emit);
            EXPECT_EQ(from.Mesh, object);
            break;
        case Player:
            EXPECT_TRUE(from.Emit);
            EXPECT_EQ(from.Mesh, player);
            break;
        case Nothing:
            EXPECT_FALSE(from.Emit);
            break;
        }
    }
}

// ---- Quests and winds ----

TEST_F(LevelLinks, AFinishedQuestStopsCollisionsReleasesParticlesAndSwitchesWindsOn) {
    // The colliding emitter should lose terrain collision when Bridge is done and the released one
    // should fire six, and of the two still winds only the one named Bridge should blow.
    Load([](TLevel& level) {
        TDrops_Emiter& colliding = AddEmitter(level, 0);
        colliding.TerrainCollision = colliding.CollisionNow = 1;
        colliding.System->CollisionQuest = "Bridge";
        TDrops_Emiter& released = AddEmitter(level, 0);
        released.System->ReleaseQuest = "Bridge";
        released.BurstCount = 6;
        auto wind = std::make_unique<TWind>();
        wind->StartsActive = false;
        wind->Name = "Bridge";
        level.Winds.push_back(std::move(wind));
        level.Winds.push_back(std::make_unique<TWind>());
        level.Winds.back()->StartsActive = false;
        level.Winds.back()->Name = "Other";
    });
    // Quests are added after loading, Other quest first and Bridge second, matching Items[0] and
    // Items[1] below.
    for (const char* name : {"Other quest", "Bridge"}) {
        Level->Quests.Items.push_back(std::make_unique<TQuest>());
        Level->Quests.Items.back()->Name = name;
    }
    Tick(2);
    const int32_t releasedBefore = System(1).AliveCount;
    EXPECT_EQ(Emitter(0).CollisionNow, 1);
    EXPECT_FALSE(Level->Winds[0]->Active);

    // Each quest is done the way the game does it.
    Level->Quests.Complete(*Level->Quests.Items[0]);
    EXPECT_EQ(Emitter(0).CollisionNow, 1) << "another quest's end changes nothing";
    EXPECT_EQ(System(1).AliveCount, releasedBefore);
    // Completing Bridge acts at once on collision and release, while the wind waits for the next
    // tick.
    Level->Quests.Complete(*Level->Quests.Items[1]);
    EXPECT_EQ(Emitter(0).CollisionNow, 0) << "its particles pass through the terrain now";
    EXPECT_EQ(System(1).AliveCount, releasedBefore + 6) << "the released emitter fired";
    EXPECT_FALSE(Level->Winds[0]->Active) << "the wind switches on in its own step";
    Tick();
    EXPECT_TRUE(Level->Winds[0]->Active);
    EXPECT_FALSE(Level->Winds[1]->Active) << "a wind of another name stays still";
    Tick(50);
    EXPECT_TRUE(Level->Winds[0]->Active) << "and keeps blowing";

    // A restart brings collision back and stills the wind, which stays still over three ticks
    // until SwitchOnWinds names it, again taking effect on the next tick.
    Level->RestartLevel(false, false);
    EXPECT_EQ(Emitter(0).CollisionNow, 1) << "a restart collides again";
    EXPECT_FALSE(Level->Winds[0]->Active);
    Tick(3);
    EXPECT_FALSE(Level->Winds[0]->Active);
    Level->SwitchOnWinds("Bridge");
    Tick();
    EXPECT_TRUE(Level->Winds[0]->Active);
}

// The whole way through the quests: a quest that is done as soon as it is
// tested starts by itself, completes in the quests' update and its wind blows
// from the winds' step; one restart later the wind is still again until the
// quest is done once more.
TEST_F(LevelLinks, AQuestPlayedToItsEndSwitchesItsWindOn) {
    Load([](TLevel& level) {
        auto wind = std::make_unique<TWind>();
        wind->StartsActive = false;
        wind->Name = "Bridge";
        level.Winds.push_back(std::move(wind));
        auto quest = std::make_unique<TQuest>();
        quest->Name = "Bridge";
        // Quest type 5 is done whenever it is tested, and AutoStart starts it without the player.
        quest->SetQuestType(5); // done whenever it is tested
        quest->AutoStart = true;
        level.Quests.Items.push_back(std::move(quest));
    });
    const TQuest& quest = *Level->Quests.FindQuest("Bridge");
    Tick();
    EXPECT_FALSE(quest.Done);
    EXPECT_FALSE(Level->Winds[0]->Active) << "still before its quest is done";
    int32_t blowingFrom = 0;
    // Ticks 2 to 10 are tried, and the loop stops at the first one on which the wind blows,
    // recording it.
    for (int32_t tick = 2; tick <= 10 && !blowingFrom; ++tick) {
        Tick();
        if (Level->Winds[0]->Active) blowingFrom = tick;
    }
    EXPECT_TRUE(quest.Done);
    EXPECT_GT(blowingFrom, 0) << "the finished quest switched its wind on";
    // After the restart, ten ticks are enough for the quest to be done again and its wind to blow.
    Level->RestartLevel(false, false);
    EXPECT_FALSE(Level->Winds[0]->Active) << "a restart stills it";
    Tick(10);
    EXPECT_TRUE(Level->Winds[0]->Active) << "and the quest done again starts it again";
}

TEST_F(LevelLinks, AWindBlowsWhileItsObjectsAnimationShowsItsFrames) {
    Load([](TLevel& level) {
        auto wind = std::make_unique<TWind>();
        // The wind should blow only while frames 2 to 5 of its named animation show on this
        // object.
        wind->LinkedShapeIndex = ShapeObject;
        wind->UsesAnimation = true;
        wind->AnimationName = "Animations\\Gust.gms";
        wind->AnimFrameFrom = 2;
        wind->AnimFrameTo = 5;
        level.Winds.push_back(std::move(wind));
    });
    TWind& w = *Level->Winds[0];
    ASSERT_EQ(w.LinkedShape, &Shape());
    EXPECT_EQ(Shape().Wind, &w) << "the object knows its wind";
    Tick();
    EXPECT_FALSE(w.Active) << "no animation on the object";
    TFrmAnim& other = AnimationOn(Shape(), "Animations\\Other.gms");
    other.Play(false, true);
    Tick(30);
    EXPECT_FALSE(w.Active) << "another animation does not start it";
    // Names match without regard to letter case: "ANIMATIONS\\gust.gms" matches the wind's
    // "Animations\\Gust.gms".
    TFrmAnim& gust = AnimationOn(Shape(), "ANIMATIONS\\gust.gms");
    Tick(30);
    EXPECT_FALSE(w.Active) << "its animation shown but not playing is still frame 0";
    gust.Play(false, true);
    std::vector<int32_t> activeAt;
    // Each frame lasts 100 ms and each tick 10 ms, so frames 2 to 5 cover 40 ticks; activeAt
    // records every tick of the 110 on which the wind blows.
    for (int32_t tick = 1; tick <= 110; ++tick) {
        Tick();
        if (w.Active) activeAt.push_back(tick);
    }
    // Frames 2 … 5 show from 200 ms to 599 ms: the wind follows a tick later.
    ASSERT_FALSE(activeAt.empty());
    EXPECT_EQ(activeAt.front(), 20);
    EXPECT_EQ(activeAt.back(), 59);
    EXPECT_EQ(activeAt.size(), 40u);
    // The object goes: the wind forgets it.
    Level->SplineObjects[ShapeObject]->ClearWind();
    EXPECT_EQ(w.LinkedShape, nullptr);
    EXPECT_EQ(Shape().Wind, nullptr);
}

// ---- Captions ----

TEST_F(LevelLinks, AFiredCaptionIsAHiddenHintTheSystemDrawsItself) {
    // Text 402 is set so that "~402" can resolve to it, and it is cleared at the end so other
    // tests do not see it.
    TextTable[402] = u"Look up!";
    // One caption is plain text and the other a reference into the text table, and both must give
    // the same kind of hint.
    for (const std::u16string& caption : {std::u16string(u"Here"), std::u16string(u"~402")}) {
        Load([&](TLevel& level) {
            TDrops_Emiter& e = AddEmitter(level, ShapeObject + 1);
            e.FireOnShow = 1;
            e.Span = {40.0f, 0.0f};
            TParticleSystem& s = *e.System;
            s.Caption = caption;
            s.CaptionOnFire = 1;
            s.CaptionHold = 30;
            s.CaptionColour = {10, 200, 30, 255};
            // Another that fires without its caption switch.
            TDrops_Emiter& quiet = AddEmitter(level, ShapeObject + 1);
            // This emitter fires on show too but has no CaptionOnFire, so it makes no hint and
            // keeps CaptionSerial 0.
            quiet.FireOnShow = 1;
            quiet.System->Caption = u"Never";
        });
        Tick();
        EXPECT_TRUE(Level->XHints.empty());
        // A visible hide and show fire the captioned system once, where a silent change would fire
        // nothing.
        Shape().SetVisible(false, false);
        Shape().SetVisible(true, false);
        ASSERT_EQ(Level->XHints.size(), 1u);
        const TXHint& h = Level->XHints[0];
        EXPECT_EQ(h.Text, caption == u"Here" ? u"Here" : u"Look up!");
        EXPECT_TRUE(h.Hidden);
        EXPECT_EQ(h.HoldTime, 30);
        EXPECT_EQ(h.Colour.R, 10);
        EXPECT_EQ(h.Colour.G, 200);
        EXPECT_EQ(h.Colour.B, 30);
        // At the middle of the emission segment, which starts at the object's centre.
        EXPECT_NEAR(h.Position.X, (ShapeBox.Left + ShapeBox.Right) * 0.5f + 20.0f, 0.5f);
        EXPECT_NEAR(h.Position.Y, (ShapeBox.Top + ShapeBox.Bottom) * 0.5f, 0.5f);
        // The serial ties the hint to the system that made it.
        EXPECT_EQ(System(0).CaptionSerial, h.Serial);
        EXPECT_EQ(System(1).CaptionSerial, 0);
        EXPECT_TRUE(Level->DrawXHint(h.Serial));
        // After 300 ticks the hint has grown, held for its 30 and gone, so DrawXHint reports false
        // for its serial.
        Tick(300);
        EXPECT_TRUE(Level->XHints.empty()) << "the hint grows, holds and goes";
        EXPECT_FALSE(Level->DrawXHint(System(0).CaptionSerial));
    }
    TextTable[402].clear();
}

// ---- Lights ----

// A system of the far layer drawn with the lights that reach its particles:
// a light over them takes a slot, one far off or of another layer does not.
// Lights stand in the playing layer's units: (500, 500) lies at (250, 250)
// in a layer of parallax 0.5, where the particles are.
TEST_F(LevelLinks, ParticlesAreLitByThePointLightsThatReachThem) {
    Load([](TLevel& level) {
        TDrops_Emiter& e = AddEmitter(level, 0);
        // Layer -1 is the far layer with parallax 0.5, so the particles at (250, 250) meet lights
        // placed at (500, 500) in playing-layer units.
        e.System->Layer = -1;
        e.BurstCount = 10;
        e.Position = {250.0f, 250.0f};
        e.Span = {20.0f, 0.0f};
        auto light = [&](float x, int32_t from, int32_t to) {
            auto l = std::make_unique<TLight>(&level.Lights);
            l->Position = {x, 500.0f, 0.0f, 1.0f};
            l->StoredColor = {1.0f, 0.5f, 0.25f, 1.0f};
            l->SetRadius(100.0f);
            l->LayerMin = from;
            l->LayerMax = to;
            level.Lights.PointLights.push_back(std::move(l));
        };
        // Only the third light both reaches the particles and belongs to layer -1.
        light(3000.0f, -1, -1); // far off
        light(500.0f, 0, 0);    // over the particles, but for the playing layer only
        light(500.0f, -1, -1);  // over them
    });
    ASSERT_EQ(Level->Lights.PointLights.size(), 3u);
    auto backend = std::make_unique<TNullRenderBackend>();
    TNullRenderBackend* gl = backend.get();
    InitRenderContext(std::move(backend));
    Tick();
    ASSERT_EQ(System().AliveCount, 10);
    Level->Lights.PrepareFrame();
    TLayer& far = Level->Layers.LayerOf(-1);
    // DrawnNumber is set to the far layer before its particles are drawn.
    Level->Layers.DrawnNumber = -1;
    Level->ParticleLink.DrawLayer(far);
    EXPECT_FALSE(Level->Lights.PointLights[0]->Enabled);
    EXPECT_FALSE(Level->Lights.PointLights[1]->Enabled);
    EXPECT_TRUE(Level->Lights.PointLights[2]->Enabled);
    // The lit light takes slot 2, and its position there is scaled into the layer: 500 × 0.5 =
    // 250.
    EXPECT_TRUE(gl->LightOn(2));
    EXPECT_EQ(gl->LightStates[2].Position[0], 250.0f);
    EXPECT_EQ(gl->LightErrors, 0);
    // Particles moved away from it draw without it.
    for (TParticle* p = System().AliveHead(); p; p = p->Next)
        p->Position = {-2000.0f, -2000.0f};
    Level->ParticleLink.DrawLayer(far);
    EXPECT_FALSE(Level->Lights.PointLights[2]->Enabled);
    EXPECT_FALSE(gl->LightOn(2));
}

TEST_F(LevelLinks, AWaterTakesTheLightsOfItsLightGroup) {
    for (int32_t group : {0, 2}) {
        SCOPED_TRACE(group);
        Load([&](TLevel& level) {
            // Four layers numbered from -1, with parallax 0.5 to 2.0, give the level a layer 2, to
            // which LayerMin and LayerMax restrict the light.
            level.Layers.Create(-1, {0.5f, 1.0f, 1.5f, 2.0f});
            const std::vector<TVec2> cup = {{1000, 0}, {1020, 0}, {1020, 200}, {1380, 200},
                                            {1380, 0}, {1400, 0}, {1400, 240}, {1000, 240}};
            level.SplineObjects.push_back(MakeGround(level, cup));
            auto water = std::make_unique<TWater>();
            water->SeedX = 1200;
            water->RestLevel = 100;
            // The water's triangle groups should take the light only when LightGroup is 2, the
            // light's layer; group 0 leaves them unlit.
            water->LightGroup = group;
            level.Waters.push_back(std::move(water));
            auto l = std::make_unique<TLight>(&level.Lights);
            l->Position = {1200.0f, 150.0f, 0.0f, 1.0f};
            l->SetRadius(300.0f);
            l->LayerMin = l->LayerMax = 2;
            level.Lights.PointLights.push_back(std::move(l));
        });
        ASSERT_EQ(Level->Waters.size(), 1u);
        ASSERT_TRUE(Level->Waters[0]->Mesh);
        int32_t lit = 0;
        // Summing LightCount over the water mesh's groups counts the light references they hold.
        for (const TFragment_Of_Triangles& g : Level->Waters[0]->Mesh->Groups)
            lit += g.LightCount;
        EXPECT_EQ(lit > 0, group == 2) << "the light acts on layer 2 only";
    }
}

} // namespace
