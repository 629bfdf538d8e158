// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The boosts in play: a small level written by the level writer, the player
// falling through the boosts placed around its start, what each type does to
// it and to the level, and the rules of respawns, key items, gates and the
// carried effects' time.
#include "LevelWorld.h"

#include "level/Mechanics.h"
#include "physics/SoundSink.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace level_world;

namespace {

// A boost of the test level: its type, its settings and the box of ground
// that draws it. The default box holds the player's start, so the player
// lies in it from the first tick.
struct TPlacedBoost {
    int32_t Type = 0;
    // Empty by default. BoostLevelBytes calls it only when set, and after the take sound has been
    // set, so a case may replace that sound.
    std::function<void(TBoost&)> Setup = {};
    // The default box runs from x -150 to 150 and y 0 to 290, so it ends ten units above the floor
    // at 300. Tests that must keep a boost out of the player's reach pass a box further along x.
    TBox2 Box{-150.0f, 0.0f, 150.0f, 290.0f};
};

// A wide floor at 300, the player starting at (0, 150) above it, other
// characters where given, and the boosts, each taken by touching its body
// (so the body passes through it).
std::vector<uint8_t> BoostLevelBytes(const std::vector<TPlacedBoost>& boosts, int32_t targetScore = 0,
                                     const std::vector<TVec2>& others = {}) {
    TLevel level;
    level.Header.LevelTitle = "Boosts";
    level.Header.TargetScore = targetScore;
    level.Layers.Create(-1, {0.5f, 1.0f});
    // The floor is pushed before any boost, so it is SplineObjects[0] and the object of boost i is
    // SplineObjects[i + 1]. The overlap and link tests index objects by that rule.
    level.SplineObjects.push_back(MakeFloor(level, -2000.0f, 2000.0f, 300.0f));
    for (const TPlacedBoost& p : boosts) {
        TBoost& b = AddBoxBoost(level, p.Type, p.Box);
        // Every boost starts with the "default" take sound. This makes the sound tests see the
        // type's own sample unless Setup sets another.
        b.TakeSound = "default";
        if (p.Setup) p.Setup(b);
    }
    // The player is added before the other characters, so the characters passed in others start at
    // Characters.Items[1]; the teleport test relies on that.
    AddStartingCharacter(level, {0.0f, 150.0f});
    for (TVec2 at : others)
        AddStartingCharacter(level, at);
    // Each test reads these bytes back through LoadFromBytes, so the level always comes from the
    // level reader rather than from a built object.
    return WriteLevelBytes(level);
}

// The quests of a level as far as the boosts see them: whether an auto-use
// key item may be put down and whether key items may be taken; they note
// which boosts were taken and dropped, with the tick.
class TQuestLog : public TBoostQuests {
  public:
    // Only a reference to the level is kept, so TickCounter is read when each call comes in. The
    // tests that hook a log in call BoostHooks.UseDefaultLinks before the log goes out of scope.
    explicit TQuestLog(const TLevel& level) : Level(level) {}
    bool DropAllowed() const override { return DropAnywhere; }
    bool KeyItemAllowed(int32_t /*index*/) const override { return KeysAllowed; }
    // Each entry pairs the boost's index with the level's tick counter at the call. For example,
    // {0, 201} is boost 0 put down in tick 201.
    void KeyDropped(int32_t index) override { Drops.push_back({index, Level.TickCounter}); }
    void BoostTaken(int32_t index) override { Taken.push_back({index, Level.TickCounter}); }
    const TLevel& Level;
    // DropAllowed returns this flag, and it is false unless a test turns it on. The auto-use drop
    // test does so to make the key item go down again after each take.
    bool DropAnywhere = false;
    // True by default, so key items may be taken. Only the test of a key item the quests refuse
    // sets it to false, and then back to true.
    bool KeysAllowed = true;
    std::vector<std::pair<int32_t, int32_t>> Drops, Taken;
};

// The case tables reach the level and the player through the fixture.
// The sounds the boosts start, as the sound manager would get them.
class TSoundLog : public TSoundSink {
  public:
    struct TPlayed {
        std::string Name;
        TVec2 At;
        float Pitch;
    };
    // The follow id is ignored. Name, position and pitch are stored in call order, so a test can
    // compare the exact sequence of sounds and check each pitch.
    void PlayAt(const std::string& name, TVec2 at, float pitch, int32_t /*followId*/) override {
        Played.push_back({name, at, pitch});
    }
    std::vector<TPlayed> Played;
};

class LevelBoosts : public TLevelTest {
  public:
    // Each call replaces Level with a fresh level and so drops the previous one; the loop-driven
    // tests rely on that to start every case clean. A failed read is only an EXPECT, so the
    // reference is still returned.
    TLevel& Load(const std::vector<TPlacedBoost>& boosts, int32_t targetScore = 0,
                 const std::vector<TVec2>& others = {}) {
        Level = std::make_unique<TLevel>();
        EXPECT_TRUE(Level->LoadFromBytes(BoostLevelBytes(boosts, targetScore, others)));
        return *Level;
    }
    void Tick(int32_t n = 1) { PlayTicks(*Level, n); }
    TRollix& Player() { return *Level->Player(); }
    // The index follows the order of the list given to Load, because BoostLevelBytes adds the
    // boosts in that order.
    TBoost& Placed(int32_t i) { return *Level->Boosts.Items[size_t(i)]; }
    // std::as_const selects the const overload, which gives a pointer that is null when nothing is
    // carried. The non-const overload used in the Regenerator case instead gives a list reference
    // the test can fill.
    const TBoosts* Carried() { return Level->BoostHooks.CarriedOf(std::as_const(Player())); }
    // Null both when the player carries nothing and when no carried entry has that type.
    const TBoost* CarriedOfType(int32_t type) {
        const TBoosts* list = Carried();
        return list ? FindByType(*list, type) : nullptr;
    }
    // Counts 0 when there is no carried list at all, so tests can compare counts without a null
    // check.
    int32_t CarriedCount() {
        const TBoosts* list = Carried();
        return list ? list->Count() : 0;
    }

    // The Morpher case asks for figure 4, which this archive holds along with figures 2 and 3.
    TArchive Archive{"boosts",
                     {{"Objects\\Figures\\", "0002.gms", FigureBytes(2)},
                      {"Objects\\Figures\\", "0003.gms", FigureBytes(3)},
                      {"Objects\\Figures\\", "0004.gms", FigureBytes(4)}}};
};

TEST_F(LevelBoosts, EachTypeTakenByThePlayerGivesItsEffect) {
    using namespace BoostType;
    // One row of the table: the boost placed at the start, an optional step run before the first
    // tick, the number of ticks to play, and the checks run afterwards.
    struct TCase {
        const char* Name;
        TPlacedBoost Boost;
        // What the level and the player look like just before the first tick.
        std::function<void(LevelBoosts&)> Before;
        // Most cases play one tick. Magnetizer, Skid & Stick, Teleport and the menu gate use two,
        // because their effect is checked a tick after the take.
        int32_t Ticks;
        std::function<void(LevelBoosts&)> Check;
    };
    // Before and Check of the same case capture these by reference. The snapshot Before takes is
    // therefore the value Check compares against.
    std::array<float, 4> lightBefore{};
    TVec2 figureBefore;
    const std::vector<TCase> cases = {
        {"select type: kept, no points",
         {0},
         nullptr,
         1,
         [](LevelBoosts& t) {
             EXPECT_TRUE(t.CarriedOfType(0));
             EXPECT_EQ(t.Player().Points, 0);
             // Type 0 is still carried, but the placed boost is hidden and no points are given.
             EXPECT_FALSE(t.Placed(0).Visible);
         }},
        {"Morpher loads the figure and morphs",
         {Morpher, [](TBoost& b) { b.SetParam1(int32_t(4)); }},
         nullptr,
         1,
         [](LevelBoosts& t) {
             EXPECT_EQ(t.Player().FigureNumber, 4);
             // The Scaler and Regenerator cases expect the same morph length of 80.
             EXPECT_EQ(t.Player().MorphLength, 80);
             EXPECT_EQ(t.CarriedCount(), 0);
         }},
        {"Magic Power: the common steps only",
         {MagicPower},
         nullptr,
         1,
         [](LevelBoosts& t) {
             // Magic Power leaves nothing carried and gives no points; only the common take steps
             // run.
             EXPECT_EQ(t.CarriedCount(), 0);
             EXPECT_EQ(t.Player().Points, 0);
             EXPECT_FALSE(t.Placed(0).Visible);
         }},
        {"Scaler grows the figure",
         {Scaler, [](TBoost& b) { b.SetParam1(1.5f); }},
         [&figureBefore](LevelBoosts& t) { figureBefore = t.Player().Figure->Points[0].Pos; },
         1,
         [&figureBefore](LevelBoosts& t) {
             // Each point is scaled by Param1. A point at (10, -4) would move to (15, -6).
             EXPECT_EQ(t.Player().Figure->Points[0].Pos, figureBefore * 1.5f);
             EXPECT_EQ(t.Player().MorphLength, 80);
         }},
        {"Rollix Light blends the main light toward its colour",
         {RollixLight,
          [](TBoost& b) {
              // Block bytes 1 to 4 are the colour. 255, 0, 0, 255 scaled by 1/255 gives the target
              // {1, 0, 0, 1} that the check compares against, and Param2 is the blend amount.
              b.TypeBlock[1] = 255, b.TypeBlock[2] = 0, b.TypeBlock[3] = 0, b.TypeBlock[4] = 255;
              b.SetParam2(0.5f);
          }},
         [&lightBefore](LevelBoosts& t) { lightBefore = t.Level->Lights.BaseLights[0]->CurrentColor; },
         1,
         [&lightBefore](LevelBoosts& t) {
             const TLight& l = *t.Level->Lights.BaseLights[0];
             const float to[4] = {1.0f, 0.0f, 0.0f, 1.0f};
             for (size_t i = 0; i < 4; ++i)
                 EXPECT_FLOAT_EQ(l.FadeTo[i], lightBefore[i] + (to[i] - lightBefore[i]) * 0.5f) << i;
             EXPECT_EQ(l.FadeTotal, 2000);
         }},
        {"Cat Walk is kept and gives points",
         {CatWalk},
         nullptr,
         1,
         [](LevelBoosts& t) {
             EXPECT_TRUE(t.CarriedOfType(CatWalk));
             EXPECT_EQ(t.Player().Points, 50);
         }},
        {"Regenerator with switch A takes the effects and the hiccups away",
         {Regenerator, [](TBoost& b) { b.TypeBlock[1] = 1; }},
         [](LevelBoosts& t) {
             TRollix& p = t.Player();
             // The list is filled before the take so that Regenerator has carried effects to sort
             // through.
             auto& list = t.Level->BoostHooks.CarriedOf(p);
             for (int32_t type : {Diver, Shard, Secret, Invisible}) {
                 list.Items.push_back(std::make_unique<TBoost>());
                 list.Items.back()->Type = type;
                 list.Items.back()->TimeLeft = 500;
                 // Only the Invisible entry is marked as a key item. Shard and Secret must survive
                 // by their type and Diver must go, which tells the three rules apart.
                 list.Items.back()->IsKeyItem = type == Invisible;
             }
             p.ReverseControls = true;
             p.Damage = 2.0f;
             p.StartHiccups(500, false, false);
         },
         1,
         [](LevelBoosts& t) {
             TRollix& p = t.Player();
             // The Diver is removed because it is neither a key item, a shard nor a secret.
             EXPECT_FALSE(t.CarriedOfType(Diver));
             // Key items, shards and secrets stay.
             EXPECT_TRUE(t.CarriedOfType(Shard));
             EXPECT_TRUE(t.CarriedOfType(Secret));
             EXPECT_TRUE(t.CarriedOfType(Invisible));
             EXPECT_FALSE(p.ReverseControls);
             EXPECT_EQ(p.HiccupLeft, 0);
             EXPECT_EQ(p.Damage, 0.0f);
             EXPECT_EQ(p.SizeFactor, 1.0f);
             EXPECT_EQ(p.MorphLength, 80);
         }},
        {"Graviter turns gravity and camera",
         {Graviter,
          [](TBoost& b) {
              b.SetParam1(90.0f);
              // Param1 is the gravity angle in degrees and Param2 the number of ticks the turn
              // takes; the check reads them back as To and Total.
              b.SetParam2(int32_t(50));
              b.TypeBlock[13] = b.TypeBlock[14] = 1; // E, F
          }},
         nullptr,
         1,
         [](LevelBoosts& t) {
             TRollix& p = t.Player();
             EXPECT_EQ(p.GravityAngle.To, 90.0f);
             EXPECT_EQ(p.GravityAngle.Total, 50);
             EXPECT_EQ(p.CameraAngle.To, 90.0f);
             EXPECT_EQ(p.Points, 50);
             EXPECT_EQ(t.CarriedCount(), 0);
         }},
        {"Diver is carried for its duration",
         {Diver, [](TBoost& b) { b.Duration = 300; }},
         nullptr,
         1,
         [](LevelBoosts& t) {
             ASSERT_TRUE(t.CarriedOfType(Diver));
             EXPECT_EQ(t.CarriedOfType(Diver)->TimeLeft, 300);
             // The physics side sees the same carried list, so the Diver's effect reaches the
             // physics and not only the HUD.
             EXPECT_TRUE(t.Level->Physics.Boosts->Carries(t.Player(), Diver));
         }},
        {"Acid Coat keeps damage off",
         {AcidCoat},
         nullptr,
         1,
         [](LevelBoosts& t) {
             // Damage is applied to node 0 after the take. With the coat carried, Damage stays at
             // 0.
             t.Player().DamageNode(0, 0.5f);
             EXPECT_EQ(t.Player().Damage, 0.0f);
         }},
        {"Slower/Faster starts the roll factor",
         {SlowerFaster,
          [](TBoost& b) {
              b.SetParam1(2.0f);
              // Param1 is the roll factor's target and block int 12 the ramp length; the check
              // expects them as To and Total.
              b.SetBlockInt(12, 40);
          }},
         nullptr,
         1,
         [](LevelBoosts& t) {
             EXPECT_EQ(t.Player().RollFactor.To, 2.0f);
             EXPECT_EQ(t.Player().RollFactor.Total, 40);
             EXPECT_TRUE(t.CarriedOfType(SlowerFaster));
         }},
        {"Magnetizer sets the magnet value while carried",
         {Magnetizer, [](TBoost& b) { b.SetParam1(3.5f); }},
         nullptr,
         2,
         [](LevelBoosts& t) { EXPECT_EQ(t.Player().MagnetValue.Value, 3.5f); }},
        {"Buck reverses the controls",
         {Buck},
         nullptr,
         1,
         [](LevelBoosts& t) { EXPECT_TRUE(t.Player().ReverseControls); }},
        {"a star outside the puzzle is kept",
         {Star},
         nullptr,
         1,
         [](LevelBoosts& t) { EXPECT_TRUE(t.CarriedOfType(Star)); }},
        {"Diamond gives its points, a score hint and the score's flash",
         {Diamond, [](TBoost& b) { b.PointsValue = 120; }},
         nullptr,
         1,
         [](LevelBoosts& t) {
             EXPECT_EQ(t.Player().Points, 120);
             ASSERT_EQ(t.Level->ScoreHints.size(), 1u);
             EXPECT_EQ(t.Level->ScoreHints[0].Text, u"120");
             EXPECT_EQ(t.Level->ScoreFadeStep, 1);
             EXPECT_EQ(t.CarriedCount(), 0);
         }},
        {"Stopper brakes, then freezes for 100 ticks when it names none",
         {Stopper,
          [](TBoost& b) {
              // Param1 sets the brake ramp to 30 ticks. Since the boost names no freeze length,
              // the check expects the 100-tick freeze the case name gives.
              b.SetParam1(int32_t(30));
              b.TypeBlock[12] = 1; // D: cancelable
          }},
         nullptr,
         1,
         [](LevelBoosts& t) {
             EXPECT_EQ(t.Player().BrakeRamp.Total, 30);
             EXPECT_EQ(t.Player().FreezeTicks, 100);
             EXPECT_TRUE(t.Player().FreezeCancelable);
         }},
        {"Skid & Stick gives its grip and glue",
         {SkidStick,
          [](TBoost& b) {
              b.TypeBlock[1] = b.TypeBlock[2] = 1; // A, B
              b.SetParam1(0.7f);
              b.SetParam2(0.6f);
          }},
         nullptr,
         2,
         [](LevelBoosts& t) {
             EXPECT_FLOAT_EQ(t.Player().Grip, 0.7f);
             EXPECT_FLOAT_EQ(t.Player().Glue, 0.6f);
         }},
        {"Rain & Wind hands the weather its new settings",
         {RainWind,
          [](TBoost& b) {
              // These two ints are handed to the rain as its end count and fade length.
              b.SetParam1(int32_t(120));
              b.SetParam2(int32_t(300));
          }},
         nullptr,
         1,
         [](LevelBoosts& t) {
             EXPECT_EQ(t.Level->Rain->EndCount, 120);
             EXPECT_EQ(t.Level->Rain->FadeLength, 300);
         }},
        {"Teleport moves the player on the next tick",
         {Teleport,
          [](TBoost& b) {
              // The target is (500, 100). The check expects only the pending switch to be set,
              // with the boost not carried.
              b.SetParam1(500.0f);
              b.SetParam2(100.0f);
          }},
         nullptr,
         2,
         [](LevelBoosts& t) {
             EXPECT_EQ(t.Level->SwitchKind, SwitchTeleport);
             EXPECT_EQ(t.Level->SwitchPos, (TVec2{500.0f, 100.0f}));
             EXPECT_TRUE(t.Level->SwitchDue);
             EXPECT_FALSE(t.CarriedOfType(Teleport));
         }},
        {"a gate to the main menu leads to the main game level",
         {Gate,
          [](TBoost& b) {
              // The path has a folder and upper case. GateTarget still recognises the main menu
              // and gives Zestars.map, as the GateTarget test also shows.
              b.TargetLevel = "Levels\\_MAINMENU_.MAP";
              b.SetParam1(int32_t(SwitchRotatingGate));
              b.TypeBlock[8] = 1; // swallow
          }},
         nullptr,
         2,
         [](LevelBoosts& t) {
             EXPECT_EQ(t.Level->SwitchTarget, "Zestars.map");
             EXPECT_EQ(t.Level->SwitchKind, SwitchRotatingGate);
             // The switch waits 100 ticks, and the swallow runs 130.
             EXPECT_EQ(t.Level->SwitchDelay, 100);
             EXPECT_TRUE(t.Level->Finished);
             EXPECT_EQ(t.Player().SwallowLeft, 130);
             EXPECT_FALSE(t.CarriedOfType(Gate));
         }},
        {"Shard gives points and is kept for 1000 ticks",
         {Shard},
         nullptr,
         1,
         [](LevelBoosts& t) {
             EXPECT_EQ(t.Player().Points, 50);
             ASSERT_TRUE(t.CarriedOfType(Shard));
             // The Duration is 1000, and the AShardsTimeStaysAt1000 test shows the time never
             // counts down.
             EXPECT_EQ(t.CarriedOfType(Shard)->Duration, 1000);
         }},
        {"Secret's value goes to the items and the total score",
         {Secret, [](TBoost& b) { b.PointsValue = 300; }},
         nullptr,
         1,
         [](LevelBoosts& t) {
             TRollix& p = t.Player();
             // A secret's value does not go to Points. It is appended to Items, and TotalScore
             // adds the two: 0 + 300 = 300.
             EXPECT_EQ(p.Points, 0);
             EXPECT_EQ(p.Items, (std::vector<int32_t>{300}));
             EXPECT_EQ(p.TotalScore(), 300);
         }},
        {"Invisible boost is kept and gives nothing",
         {Invisible},
         nullptr,
         1,
         [](LevelBoosts& t) {
             EXPECT_TRUE(t.CarriedOfType(Invisible));
             EXPECT_EQ(t.Player().Points, 0);
         }},
        {"Hiccup with switch A gives controlled hiccups",
         {Hiccup,
          [](TBoost& b) {
              b.Duration = 400;
              // Switch A makes the hiccups controlled, which ControlledHiccup reports; without it
              // they would be plain hiccups.
              b.TypeBlock[1] = 1;
          }},
         nullptr,
         1,
         [](LevelBoosts& t) {
             EXPECT_EQ(t.Player().HiccupLeft, 400);
             EXPECT_TRUE(t.Level->BoostHooks.ControlledHiccup(t.Player()));
             EXPECT_EQ(t.Player().Points, 50);
         }},
        {"CheckPoint notes the tick and the figure",
         {CheckPoint},
         nullptr,
         1,
         [](LevelBoosts& t) {
             // Both noted values are expected to be 1 after the first tick, and the boost becomes
             // the newest checkpoint.
             EXPECT_EQ(t.Placed(0).Param1Int(), 1);
             EXPECT_EQ(t.Placed(0).Param2Int(), 1);
             EXPECT_EQ(t.Level->BoostHooks.NewestCheckpoint(), &t.Placed(0));
             EXPECT_EQ(t.Player().Points, 50);
             EXPECT_EQ(t.CarriedCount(), 0);
         }},
        {"a type above the table gives points and is kept",
         {30},
         nullptr,
         1,
         [](LevelBoosts& t) {
             // Type 30 lies past the typed cases, yet it still gives the common 50 points and is
             // carried.
             EXPECT_EQ(t.Player().Points, 50);
             EXPECT_TRUE(t.CarriedOfType(30));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Load({c.Boost});
        // No checkpoint exists before any take, so the CheckPoint case's result can only come from
        // its own take.
        EXPECT_EQ(Level->BoostHooks.NewestCheckpoint(), nullptr);
        if (c.Before) c.Before(*this);
        Tick(c.Ticks);
        c.Check(*this);
        // The level is destroyed before the next case, so nothing carried or captured in it
        // reaches the next row.
        Level.reset();
    }
}

TEST_F(LevelBoosts, ScalerWithASizeThatIsNoPositiveNumberDoesNothing) {
    // Zero, a negative size, NaN and infinity are the sizes that are not positive finite numbers.
    // In each case the boost is still taken, but nothing is scaled.
    for (float size :
         {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(size);
        Load({{BoostType::Scaler, [size](TBoost& b) { b.SetParam1(size); }}});
        Tick();
        EXPECT_FALSE(Placed(0).Visible); // taken
        EXPECT_EQ(Player().SizeFactor, 1.0f);
        EXPECT_EQ(Player().MorphLeft, 0);
        // This check guards that no NaN or infinity reaches the figure's points, from where it
        // would spread through the physics.
        for (const TFigurePoint& p : Player().Figure->Points)
            EXPECT_TRUE(std::isfinite(p.Pos.X) && std::isfinite(p.Pos.Y));
    }
}

TEST_F(LevelBoosts, ASecondDiverExtendsTheCarriedOne) {
    // Both boxes hold the start, so both are taken in tick 1. The second adds its 200 to the
    // first's 300, leaving one entry of 500.
    Load({{BoostType::Diver, [](TBoost& b) { b.Duration = 300; }},
          {BoostType::Diver, [](TBoost& b) { b.Duration = 200; }}});
    Tick();
    ASSERT_EQ(CarriedCount(), 1);
    const TBoost& diver = *Carried()->Items[0];
    EXPECT_EQ(diver.Duration, 500);
    EXPECT_EQ(diver.TimeLeft, 500);
    // The merged entry points at the later boost, which shows the boosts are taken in list order.
    EXPECT_EQ(diver.Source, &Placed(1));
}

TEST_F(LevelBoosts, BuckTwiceRestoresTheControls) {
    // Both Bucks are taken in the same tick, and the second reversal undoes the first.
    Load({{BoostType::Buck}, {BoostType::Buck}});
    Tick();
    EXPECT_FALSE(Placed(0).Visible);
    EXPECT_FALSE(Placed(1).Visible);
    EXPECT_FALSE(Player().ReverseControls);
}

TEST_F(LevelBoosts, AHiddenBoostComesBackAfterAtLeast100Ticks) {
    for (int32_t respawn : {50, 150}) {
        SCOPED_TRACE(respawn);
        Load({{BoostType::Diamond, [respawn](TBoost& b) { b.RespawnTime = respawn; }}});
        // Whether the boost shows when the player reaches for it, tick by tick.
        std::vector<int32_t> shownAt;
        // The probe is called at named steps of the tick. It records each tick in which the boost
        // is shown at the moment the player reaches for it.
        LevelStepProbe = [&](const char* step) {
            if (std::string(step) == "boost-touch" && Placed(0).Visible)
                shownAt.push_back(Level->TickCounter);
        };
        Tick(300);
        // The probe is cleared before the captured locals go out of scope.
        LevelStepProbe = nullptr;
        // Taken at once, again every time it shows.
        const int32_t wait = std::max(100, respawn) + 1;
        ASSERT_GE(shownAt.size(), 2u);
        EXPECT_EQ(shownAt[0], 1);
        EXPECT_EQ(shownAt[1], 1 + wait);
    }
}

TEST_F(LevelBoosts, AnAutoUseKeyItemDroppedIsNotTakenAgainFor200Ticks) {
    Load({{BoostType::Invisible, [](TBoost& b) {
               b.IsKeyItem = 1;
               b.AutoUse = 1;
           }}});
    TQuestLog quests(*Level);
    quests.DropAnywhere = true;
    // A raw pointer to the local log is handed to the level, so it must be unhooked before the
    // test ends.
    Level->BoostHooks.Quests = &quests;
    Tick(450);
    // Taken and put down in the first tick, then again every 200 ticks.
    EXPECT_EQ(quests.Drops, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 201}, {0, 401}}));
    Level->BoostHooks.UseDefaultLinks();
}

TEST_F(LevelBoosts, MinPointsAreNeededToTakeABoost) {
    for (int32_t points : {999, 1000}) {
        SCOPED_TRACE(points);
        // The bound is inclusive. 999 points leave the boost in place, while 1000 takes it and
        // ends with 1050.
        Load({{BoostType::Diamond, [](TBoost& b) { b.MinPoints = 1000; }}});
        Player().Points = points;
        Tick();
        const bool taken = points >= 1000;
        EXPECT_EQ(Placed(0).Visible, !taken);
        EXPECT_EQ(Player().Points, taken ? points + 50 : points);
    }
}

TEST_F(LevelBoosts, AShardsTimeStaysAt1000) {
    Load({{BoostType::Shard}});
    // After 1200 ticks the shard's time is still 1000, so it never counts down.
    Tick(1200);
    ASSERT_TRUE(CarriedOfType(BoostType::Shard));
    EXPECT_EQ(CarriedOfType(BoostType::Shard)->TimeLeft, 1000);
}

TEST_F(LevelBoosts, ADoorNeedsItsKeyAndUsesItUp) {
    // The key defaults to a Magic Power type, and a needs value of 0 means it requires no other
    // key item.
    auto key = [](int32_t uses, int32_t type = BoostType::MagicPower, int32_t needs = 0) {
        return TPlacedBoost{type, [uses, needs](TBoost& b) {
                                b.IsKeyItem = 1;
                                b.AutoUse = 1;
                                b.Uses = uses;
                                b.RequiredKey = needs;
                            }};
    };
    // The door is a Diamond that needs a Magic Power key, so its 50 points show whether it opened.
    const TPlacedBoost door{BoostType::Diamond, [](TBoost& b) { b.RequiredKey = BoostType::MagicPower; }};
    struct TCase {
        const char* Name;
        std::vector<TPlacedBoost> Boosts;
        bool DoorTaken, KeyBack;
        // The key item carried afterwards (0: none).
        int32_t Carried = 0;
    };
    const TCase cases[] = {
        {"no key: the door stays", {door}, false, false},
        {"the key opens the door and is gone", {key(0), door}, true, false},
        {"a key with uses left comes back to its place", {key(3), door}, true, true},
        {"a second key item is not taken beside the first",
         {key(0), key(0, BoostType::Invisible)},
         false,
         false,
         BoostType::MagicPower},
        {"a key item that needs the carried one takes its place",
         {key(0), key(0, BoostType::Invisible, BoostType::MagicPower)},
         true,
         false,
         BoostType::Invisible},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(c.Boosts);
        Tick();
        // The door, or the second key item, is always last. In the first case it is index 0, and
        // the key-back check is skipped.
        const int32_t doorIndex = int32_t(c.Boosts.size()) - 1;
        EXPECT_EQ(Placed(doorIndex).Visible, !c.DoorTaken);
        // Only Diamond gives points. The last two cases end with an Invisible key item and have no
        // points to check.
        if (c.Boosts.back().Type == BoostType::Diamond) {
            EXPECT_EQ(Player().Points, c.DoorTaken ? 50 : 0);
        }
        const TBoost* carried = Level->BoostHooks.FirstKeyItem(Player());
        EXPECT_EQ(carried ? carried->Type : 0, c.Carried);
        // In every case the player ends up carrying at most one item.
        EXPECT_LE(CarriedCount(), 1);
        if (doorIndex > 0) {
            EXPECT_EQ(Placed(0).Visible, c.KeyBack);
        }
    }
}

TEST_F(LevelBoosts, AnEffectsIconSlidesToItsSlotAndLaterOnesCloseTheGap) {
    Load({{BoostType::Diver, [](TBoost& b) { b.Duration = 100; }},
          {BoostType::CatWalk, [](TBoost& b) { b.Duration = 1000; }}});
    Tick();
    ASSERT_EQ(CarriedCount(), 2);
    const TBoost& diver = *Carried()->Items[0];
    const TBoost& walk = *Carried()->Items[1];
    // The first icon's slot is the row start, and each later icon sits HudRowStep further right on
    // the same row.
    EXPECT_EQ(diver.HudSlot, HudRowStart);
    EXPECT_EQ(walk.HudSlot, (TVec2{HudRowStart.X + HudRowStep, HudRowStart.Y}));
    EXPECT_EQ(walk.HudSlideLeft, HudSlideTicks);
    EXPECT_EQ(walk.HudFlash, 50);
    EXPECT_NE(walk.HudPos, walk.HudSlot);
    // After HudSlideTicks more ticks, the walk's icon has reached its slot and its flash has gone.
    Tick(HudSlideTicks);
    EXPECT_EQ(walk.HudPos, walk.HudSlot);
    EXPECT_EQ(walk.HudFlash, 0);
    // The diver runs out; the walk moves into its place.
    Tick(100 - HudSlideTicks);
    ASSERT_EQ(CarriedCount(), 1);
    EXPECT_EQ(Carried()->Items[0]->HudSlot, HudRowStart);
    // The walk's icon takes the freed slot and starts a new slide toward it.
    EXPECT_GT(Carried()->Items[0]->HudSlideLeft, 0);
    Tick(HudSlideTicks);
    EXPECT_EQ(Carried()->Items[0]->HudPos, HudRowStart);
}

TEST_F(LevelBoosts, BodiesPassThroughTheObjectOfABoostTakenByOverlapOnly) {
    // The first Diamond keeps its default activation, and the other two use 2 and 1. Each has its
    // own box, so only the first lies around the player.
    Load({{BoostType::Diamond, nullptr, {-150.0f, 0.0f, 150.0f, 290.0f}},
          {BoostType::Diamond, [](TBoost& b) { b.Activation = 2; }, {500.0f, 0.0f, 600.0f, 290.0f}},
          {BoostType::Diamond, [](TBoost& b) { b.Activation = 1; }, {800.0f, 0.0f, 900.0f, 290.0f}}});
    // The objects are the floor plus one object per boost.
    ASSERT_EQ(Level->SplineObjects.size(), 4u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Level->SplineObjects[size_t(i) + 1]->Boost, &Placed(i));
    // Counts the collision edges whose owner is the given spline object.
    auto edgesOf = [&](int32_t object) {
        return std::count_if(
            Level->CollisionEdges.begin(), Level->CollisionEdges.end(),
            [&](const TCollisionEdge& e) { return e.Owner == Level->SplineObjects[size_t(object)].get(); });
    };
    // The first boost's object gives no edges, so bodies pass through it. The objects of the
    // activation 2 and 1 boosts keep theirs.
    EXPECT_EQ(edgesOf(1), 0);
    EXPECT_GT(edgesOf(2), 0);
    EXPECT_GT(edgesOf(3), 0);
    // The object's own switch is stored as it was.
    EXPECT_TRUE(Level->SplineObjects[1]->Collide);
}

TEST_F(LevelBoosts, TheTakeSoundFollowsTheTypeAndTheLevelsTable) {
    using namespace BoostType;
    struct TCase {
        int32_t Type;
        std::string TakeSound;
        float Param1;
        std::string LevelEntry; // the level's own sound for the type
        std::string Want;
    };
    // Rules shown by the rows: a take sound other than "default" wins, " no sample" gives nothing,
    // and "default" uses the level's entry unless it is empty or itself "default". Otherwise the
    // type's own sample is used. Scaler picks by Param1 below or above 1.
    const TCase cases[] = {
        {Diamond, "default", 0, "", "Boosts\\Diamant.ogg"},
        {Diamond, " no sample", 0, "", ""},
        {Diamond, "Boosts\\mine.ogg", 0, "Boosts\\level.ogg", "Boosts\\mine.ogg"},
        {Diamond, "default", 0, "Boosts\\level.ogg", "Boosts\\level.ogg"},
        {Diamond, "default", 0, "default", "Boosts\\Diamant.ogg"},
        {Scaler, "default", 0.5f, "", "Boosts\\Scaler_down.ogg"},
        {Scaler, "default", 2.0f, "", "Boosts\\Scaler_up.ogg"},
        {Graviter, "default", 0, "", "Boosts\\Rotator.ogg"},
        {Hiccup, "default", 0, "", "FX\\ticks.ogg"},
        {Gate, "default", 0, "", ""},
        {Invisible, "default", 0, "", ""},
        {40, "default", 0, "", ""},
    };
    Load({});
    for (const TCase& c : cases) {
        TBoost b;
        b.Type = c.Type;
        b.TakeSound = c.TakeSound;
        b.SetParam1(c.Param1);
        // The level's table is cleared for every row, so no row sees the entry of an earlier one.
        Level->Boosts.TypeSounds.fill("");
        // Only types below BoostTypeCount have a table slot, so type 40 writes no entry.
        if (c.Type < BoostTypeCount) Level->Boosts.TypeSounds[size_t(c.Type)] = c.LevelEntry;
        EXPECT_EQ(Level->BoostHooks.TakeSoundOf(b), c.Want) << c.Type << " " << c.TakeSound;
    }
    // The morpher's sound by the material of the figure it makes.
    const std::pair<int32_t, const char*> morphs[] = {{1, "Boosts\\Morpher to mub.ogg"},
                                                      {2, "Boosts\\Morpher to wind.ogg"},
                                                      {3, "Boosts\\Morpher to water.ogg"},
                                                      {77, "Boosts\\Morpher to mub.ogg"}};
    Level->Boosts.TypeSounds.fill("");
    for (const auto& [figure, want] : morphs) {
        TBoost b;
        b.Type = Morpher;
        b.TakeSound = "default";
        b.SetParam1(figure);
        EXPECT_EQ(Level->BoostHooks.TakeSoundOf(b), want) << figure;
    }
}

TEST_F(LevelBoosts, TakingAndOpeningPlayTheirSounds) {
    using namespace BoostType;
    TSoundLog log;
    struct TCase {
        const char* Name;
        TPlacedBoost Boost;
        std::vector<std::string> Want;
    };
    const TCase cases[] = {
        {"a diamond", {Diamond}, {"Boosts\\Diamant.ogg"}},
        {"a graviter, a little lower", {Graviter}, {"Boosts\\Rotator.ogg"}},
        {"a teleport plays nothing when taken", {Teleport}, {}},
        {"a gate opens with its sound and is taken silently", {Gate}, {"FX\\openGate.ogg"}},
        {"a star", {Star}, {"Boosts\\StarTake.ogg"}},
        {"an invisible boost has none", {Invisible}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Load({c.Boost});
        // The log is reused across rows, so it is cleared before each fresh level is hooked to it.
        log.Played.clear();
        Level->Physics.Sound = &log;
        Tick();
        std::vector<std::string> names;
        for (const auto& p : log.Played)
            names.push_back(p.Name);
        EXPECT_EQ(names, c.Want);
        for (const auto& p : log.Played) {
            if (c.Boost.Type == Graviter) {
                // A Graviter's sound is played at a pitch from 0.87 up to but not including 1. All
                // other sounds are played at exactly 1.
                EXPECT_GE(p.Pitch, 0.87f);
                EXPECT_LT(p.Pitch, 1.0f);
            } else {
                EXPECT_EQ(p.Pitch, 1.0f);
            }
        }
        // The level is unhooked from the log before the next row loads.
        Level->Physics.UseNullSinks();
    }
}

TEST_F(LevelBoosts, AKeyItemIsTakenAndPutDownWithTheActionKey) {
    constexpr int32_t actionKey = 'A';
    TSoundLog log;
    Load({{BoostType::Invisible, [](TBoost& b) { b.IsKeyItem = 1; }}});
    TRollix& p = Player();
    p.KeyAction = uint16_t(actionKey);
    // Standing in the key item's box is not enough. Without the action key it stays in place.
    Tick();
    EXPECT_TRUE(Placed(0).Visible); // not without the key
    SetKey(actionKey, true);
    Tick();
    // Taken; the press is used up by the taking, so it is not put down at once.
    ASSERT_TRUE(Level->BoostHooks.FirstKeyItem(p));
    EXPECT_FALSE(Placed(0).Visible);
    // Holding the key for five more ticks does not put the item down.
    Tick(5);
    ASSERT_TRUE(Level->BoostHooks.FirstKeyItem(p));
    // The key must be let go for a tick so that the next press counts as new.
    SetKey(actionKey, false);
    Tick();
    // The log is hooked just before the drop, so the last sound it holds is the drop's.
    Level->Physics.Sound = &log;
    SetKey(actionKey, true);
    Tick();
    // A new press puts it down where the player is.
    EXPECT_EQ(Level->BoostHooks.FirstKeyItem(p), nullptr);
    EXPECT_TRUE(Placed(0).Visible);
    EXPECT_TRUE(Placed(0).JustDropped);
    const TVec2 at = ShapeCentre(Placed(0));
    // The item is put down within one unit of the player's centre on each axis.
    EXPECT_NEAR(at.X, p.Centre.X, 1.0f);
    EXPECT_NEAR(at.Y, p.Centre.Y, 1.0f);
    ASSERT_FALSE(log.Played.empty());
    EXPECT_EQ(log.Played.back().Name, "FX\\Crep.ogg");
    Level->Physics.UseNullSinks();
    // The key is released so that its state does not carry into later tests.
    SetKey(actionKey, false);
}

TEST_F(LevelBoosts, AGateThePlayerStaysInSwitchesOnceItsDelayHasRun) {
    Load({{BoostType::Gate, [](TBoost& b) { b.TargetLevel = "Next.map"; }}});
    // After two ticks the gate has been taken, and the level runs its 100-tick switch delay with
    // the transition on.
    Tick(2);
    EXPECT_EQ(Level->SwitchDelay, 100);
    EXPECT_TRUE(Level->TransitionActive);
    // Once the delay has run, the switch is due and targets the gate's level.
    Tick(100);
    EXPECT_TRUE(Level->SwitchDue);
    EXPECT_EQ(Level->SwitchTarget, "Next.map");
}

TEST_F(LevelBoosts, AMenuGateOpensItsPageInsteadOfLeaving) {
    // Block int 12 set to 3 makes the gate open menu page 3 rather than start a transition.
    Load({{BoostType::Gate, [](TBoost& b) { b.SetBlockInt(12, 3); }}});
    Tick(2);
    EXPECT_EQ(Level->MenuPage, 3);
    EXPECT_FALSE(Level->TransitionActive);
    EXPECT_FALSE(Level->Finished);
    EXPECT_EQ(CarriedCount(), 0);
    // While the page is open the gate is not taken again.
    Tick(5);
    // Five more ticks inside the gate take nothing and start no swallow, so the open page blocks a
    // second take.
    EXPECT_EQ(CarriedCount(), 0);
    EXPECT_EQ(Player().SwallowLeft, 0);
}

TEST_F(LevelBoosts, AGateOpensWithTheTargetScore) {
    // Targets 0, 50 and 51 sit around the diamond's 50 points.
    for (int32_t target : {0, 50, 51}) {
        SCOPED_TRACE(target);
        Load({{BoostType::Diamond}, {BoostType::Gate}}, target);
        // In the first tick only a target of 0 opens the gate.
        Tick();
        // The diamond's 50 points come after the gate's test in the same tick.
        EXPECT_EQ(Placed(1).Switch('A'), target == 0);
        // By the second tick the points are 50, so targets 0 and 50 open and 51 does not.
        Tick();
        EXPECT_EQ(Placed(1).Switch('A'), target <= 50);
    }
}

TEST_F(LevelBoosts, ATeleportWithSwitchESendsCreaturesInItsBox) {
    // The teleport's box, x 200 to 500, holds the creature at x 350 but not the player at x 0.
    // Switch E lets it send creatures to (-900, 100).
    Load({{BoostType::Teleport,
           [](TBoost& b) {
               b.TypeBlock[13] = 1; // E
               b.SetParam1(-900.0f);
               b.SetParam2(100.0f);
           },
           {200.0f, 0.0f, 500.0f, 290.0f}}},
         0, {{350.0f, 150.0f}});
    Tick();
    const TRollix& creature = *Level->Characters.Items[1];
    EXPECT_TRUE(creature.Teleporting);
    // The creature is expected to be halfway at tick 50 of its move.
    EXPECT_EQ(creature.TeleportHalf, 50);
    EXPECT_EQ(creature.TeleportTargetX, -900.0f);
    EXPECT_EQ(creature.TeleportTargetY, 100.0f);
    EXPECT_FALSE(Player().Teleporting);
    EXPECT_TRUE(Placed(0).Visible); // only the player takes boosts
    Tick(100);
    EXPECT_FALSE(creature.Teleporting);
    // After 100 more ticks the creature has finished and stands past x -500, on its way from 350
    // toward -900.
    EXPECT_LT(creature.Centre.X, -500.0f);
}

TEST_F(LevelBoosts, TheQuestsAreToldWhenTheTakesAreCountedDown) {
    Load({{BoostType::Diamond, [](TBoost& b) {
               // A quest count of 2 with a respawn of 50 means the boost is taken every 101 ticks.
               b.QuestCount = 2;
               b.RespawnTime = 50;
           }}});
    TQuestLog quests(*Level);
    Level->BoostHooks.Quests = &quests;
    Tick(250);
    // Taken at ticks 1, 102 and 203: the second take tells them, and every one after it.
    EXPECT_EQ(quests.Taken, (std::vector<std::pair<int32_t, int32_t>>{{0, 102}, {0, 203}}));
    Level->BoostHooks.UseDefaultLinks();
}

TEST_F(LevelBoosts, AKeyItemTheQuestsDoNotAllowStays) {
    Load({{BoostType::Invisible, [](TBoost& b) {
               b.IsKeyItem = 1;
               b.AutoUse = 1;
           }}});
    TQuestLog quests(*Level);
    quests.KeysAllowed = false;
    Level->BoostHooks.Quests = &quests;
    // For three ticks the quests refuse key items, so the item stays in place and nothing is
    // carried.
    Tick(3);
    EXPECT_TRUE(Placed(0).Visible);
    EXPECT_EQ(CarriedCount(), 0);
    quests.KeysAllowed = true;
    // Once allowed, it is taken in the very next tick.
    Tick();
    EXPECT_FALSE(Placed(0).Visible);
    EXPECT_TRUE(Level->BoostHooks.FirstKeyItem(Player()));
    Level->BoostHooks.UseDefaultLinks();
}

TEST_F(LevelBoosts, ATakenBoostShowsItsLinksAndTintsTheMainLight) {
    Load({{BoostType::Diamond,
           [](TBoost& b) {
               // Link 1 is the second boost, which starts hidden; link 7 names no boost and must
               // be passed over.
               b.Links = {1, 7}; // the second names no boost
               b.TintColour = {0, 0, 255, 255};
               b.TintBlend = 0.25f;
           }},
          {BoostType::Diamond, [](TBoost& b) { b.StartsHidden = 1; }, {500.0f, 0.0f, 600.0f, 290.0f}}});
    EXPECT_FALSE(Placed(1).Visible);
    // A hidden boost also hides its object, SplineObjects[2].
    EXPECT_FALSE(Level->SplineObjects[2]->Visible);
    const TLightColor before = Level->Lights.BaseLights[0]->CurrentColor;
    Tick();
    EXPECT_FALSE(Placed(0).Visible);
    EXPECT_TRUE(Placed(1).Visible);
    EXPECT_TRUE(Level->SplineObjects[2]->Visible);
    const TLight& light = *Level->Lights.BaseLights[0];
    // The tint 0, 0, 255, 255 becomes {0, 0, 1, 1}. With a blend of 0.25, a channel at 0.4 aiming
    // for 1 fades to 0.4 + 0.6 * 0.25 = 0.55.
    const float tint[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(light.FadeTo[i], before[i] + (tint[i] - before[i]) * 0.25f) << i;
}

TEST_F(LevelBoosts, ABoostTakenByTouchKeepsItsObjectSolidAndInSight) {
    // The box, y 250 to 280 and x -100 to 100, lies below the player's start and above the floor.
    // The player falls onto it and is meant to take it by touch.
    Load({{BoostType::Diamond, [](TBoost& b) { b.Activation = 1; }, {-100.0f, 250.0f, 100.0f, 280.0f}}});
    Tick();
    // In tick 1 the player is inside the box's range but has not touched the object, so it is not
    // taken.
    EXPECT_TRUE(Placed(0).Visible); // not by overlap
    Tick(150);
    EXPECT_FALSE(Placed(0).Visible);
    EXPECT_EQ(Player().Points, 50);
    EXPECT_TRUE(Level->SplineObjects[1]->Visible);
    // The player rests on it.
    EXPECT_LT(Player().Bounds.Bottom, 252.0f);
    EXPECT_GT(Player().Bounds.Bottom, 240.0f);
}

TEST_F(LevelBoosts, TheObjectsKnowWhichBoostsThePlayerCarries) {
    // The second Diver lies at x 500 to 600, out of the player's reach.
    Load({{BoostType::Diver}, {BoostType::Diver, nullptr, {500.0f, 0.0f, 600.0f, 290.0f}}});
    // PlayerCarries is a function the object world holds to ask whether the player carries a given
    // boost.
    const auto& carries = Level->ObjectWorld.PlayerCarries;
    ASSERT_TRUE(carries);
    // Before any tick the player carries nothing.
    EXPECT_FALSE(carries(Placed(0)));
    Tick();
    EXPECT_TRUE(carries(Placed(0)));
    EXPECT_FALSE(carries(Placed(1)));
}

// A cup of ground with a pool (the surface at 100, the floor at 200), the
// player deep in it at (200, 150), and a diver around it when asked for.
std::vector<uint8_t> DiverPoolBytes(bool diver) {
    TLevel level;
    level.Header.LevelTitle = "Diver pool";
    level.Layers.Create(-1, {0.5f, 1.0f});
    level.SplineObjects.push_back(MakeGround(
        level, {{0, 0}, {20, 0}, {20, 200}, {380, 200}, {380, 0}, {400, 0}, {400, 240}, {0, 240}}));
    auto water = std::make_unique<TWater>();
    water->SeedX = 200;
    // The water is seeded at x 200 inside the cup and rests at y 100, above the player at y 150.
    water->RestLevel = 100;
    level.Waters.push_back(std::move(water));
    if (diver) {
        // The diver's object spans x 100 to 300 and y 60 to 190, around the player's start.
        level.SplineObjects.push_back(MakeGround(level, {{100, 60}, {300, 60}, {300, 190}, {100, 190}}));
        auto b = std::make_unique<TBoost>();
        // The type is set both in Type and in the first block byte.
        b->Type = b->TypeBlock[0] = BoostType::Diver;
        b->Activation = 0;
        // Index 1 is the box just pushed; the ground is object 0.
        b->ShapeIndices = {1};
        level.Boosts.Items.push_back(std::move(b));
    }
    // The player is the only character and starts at (200, 150), under the water surface.
    TRollix* c = level.Characters.AddListed();
    c->StartFigure = 1;
    c->StartX = 200.0f;
    c->StartY = 150.0f;
    return WriteLevelBytes(level);
}

TEST_F(LevelBoosts, UnderWaterTheDiverKeepsTheAirFull) {
    for (bool diver : {false, true}) {
        SCOPED_TRACE(diver ? "with the diver" : "without");
        Level = std::make_unique<TLevel>();
        ASSERT_TRUE(Level->LoadFromBytes(DiverPoolBytes(diver)));
        // After 60 ticks the player is in the water. With the diver the air stays full at 6000;
        // without it, the air has dropped by more than 50.
        Tick(60);
        ASSERT_TRUE(Player().HalfInWater);
        if (diver)
            EXPECT_EQ(Player().Oxygen, 6000);
        else
            EXPECT_LT(Player().Oxygen, 6000 - 50);
    }
}

TEST(GateTarget, MenusAndTheMainMenuAreReplaced) {
    struct TCase {
        const char* Target;
        const char* Title;
        const char* Want;
    };
    // An empty target gives "_Menu_.map", except from "GAMEMENU", where it gives nothing. The main
    // menu name, in any case and with a folder, becomes "Zestars.map". Other names pass unchanged,
    // and the ".bak" row shows only the exact file name counts.
    const TCase cases[] = {
        {"", "Boosts", "_Menu_.map"},
        {"", "GAMEMENU", ""},
        {"_MAINMENU_.MAP", "Boosts", "Zestars.map"},
        {"Levels\\_mainmenu_.map", "GAMEMENU", "Zestars.map"},
        {"Tutorial 2.map", "Boosts", "Tutorial 2.map"},
        {"_mainmenu_.map.bak", "Boosts", "_mainmenu_.map.bak"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GateTarget(c.Target, c.Title), c.Want) << c.Target << " from " << c.Title;
}

} // namespace

namespace {
TEST_F(LevelBoosts, TheLevelListsTheSoundsItsBoostsPlay) {
    using namespace BoostType;
    // All three boxes lie at y 0 to 100 and from x 500 on, so the player takes none. The list
    // comes from the placed boosts alone.
    Load({{Diamond, nullptr, {500.0f, 0.0f, 600.0f, 100.0f}},
          {Gate, nullptr, {700.0f, 0.0f, 800.0f, 100.0f}},
          {Scaler,
           [](TBoost& b) {
               b.TakeSound = " no sample";
               b.ShowSound = "Untitled\\Pop.ogg";
               b.VoiceName = "xRollix\\jupi.ogg";
           },
           {900.0f, 0.0f, 1000.0f, 100.0f}}});
    const std::vector<std::string> names = Level->ListUsedResources();
    // Each name must appear exactly once, so duplicates also fail.
    const auto has = [&](const std::string& n) { return std::count(names.begin(), names.end(), n) == 1; };
    EXPECT_TRUE(has("Boosts\\Diamant.ogg"));
    EXPECT_TRUE(has("FX\\openGate.ogg"));
    EXPECT_TRUE(has("Untitled\\Pop.ogg"));
    EXPECT_TRUE(has("xRollix\\jupi.ogg"));
    // The placeholder names are not listed. The Scaler's own sample is absent because its take
    // sound is " no sample".
    for (const char* none : {"default", " no sample", "Boosts\\Scaler_up.ogg"})
        EXPECT_FALSE(has(none)) << none;
}
} // namespace
