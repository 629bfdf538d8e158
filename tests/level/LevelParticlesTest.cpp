// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The level's particle systems in play: when they step and restart, what the
// characters throw into them, the rain around the view, the characters'
// particle test, and drawing through the playing layer.
#include "LevelWorld.h"

#include "effects/DropEmitter.h"
#include "effects/Rain.h"
#include "gameplay/Water.h"
#include "gameplay/Wind.h"
#include "level/LevelParticles.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace level_world;

namespace {

class LevelParticles : public ::testing::Test {
  protected:
    void SetUp() override { ResetLevelGlobals(); }
    // The level is destroyed first, and only then are the globals reset and the render context
    // released. Tests that call InitRenderContext rely on that release, so the next test starts
    // with no backend.
    void TearDown() override {
        Level.reset();
        ResetLevelGlobals();
        ReleaseRenderContext();
    }

    // The default plan has one character at (0, 150). Each call replaces any level already held. A
    // failed load is only an EXPECT, so the test goes on and later checks fail as well.
    TLevel& Load(TLevelPlan plan = {{{0.0f, 150.0f}}, false, {}}) {
        Level = std::make_unique<TLevel>();
        EXPECT_TRUE(Level->LoadFromBytes(WritePlannedLevel(plan)));
        return *Level;
    }

    void Tick(int32_t n = 1) { PlayTicks(*Level, n); }

    // Each fixture holds its own archive named "particles", alongside the level that Load fills.
    TArchive Archive{"particles"};
    std::unique_ptr<TLevel> Level;
};

// The middle of the outline edge that lies farthest to the left.
TVec2 LeftmostEdgeMiddle(const TRollix& c) {
    // X starts at infinity, so the first edge's middle always replaces it when coordinates are
    // finite. An outline with no vertices returns {inf, 0}.
    TVec2 best{std::numeric_limits<float>::infinity(), 0.0f};
    const size_t n = c.Vertices.size();
    for (size_t i = 0; i < n; ++i) {
        // The modulo joins the last vertex back to the first, which closes the outline. For
        // example, the points (0,0) and (-4,2) give the middle (-2,1).
        const TVec2 m = (c.Vertices[i].Pos + c.Vertices[(i + 1) % n].Pos) * 0.5f;
        if (m.X < best.X) best = m;
    }
    return best;
}

} // namespace

TEST_F(LevelParticles, StepEveryOtherTickTheRainAndFirstEffectSystemOnceMore) {
    Load();
    Tick(4); // two particle steps: 20 ms each, and 10 more for the rain and the first effect system
    EXPECT_EQ(Level->ScoreParticles->Clock, 40);
    EXPECT_EQ(Level->OwnDropSystems[1]->Clock, 40);
    EXPECT_EQ(Level->Rain->Clock, 60);
    EXPECT_EQ(Level->OwnDropSystems[0]->Clock, 60);
    // The manager keeps the systems in this order: score particles, rain, then the two effect
    // systems.
    EXPECT_EQ(
        Level->ParticleMan.Systems,
        (std::vector<TParticleSystem*>{Level->ScoreParticles.get(), Level->Rain.get(),
                                       Level->OwnDropSystems[0].get(), Level->OwnDropSystems[1].get()}));
    // A restart empties them all and starts their clocks again.
    Level->Physics.Particles->EmitDrop(TParticleShot{});
    // One drop was emitted just before the restart, so the first effect system is not empty. The
    // AliveCount check below therefore shows that the restart really cleared it.
    Level->RestartLevel(false, false);
    for (TParticleSystem* s : Level->ParticleMan.Systems) {
        EXPECT_EQ(s->Clock, 0);
        EXPECT_EQ(s->AliveCount, 0);
    }
}

TEST_F(LevelParticles, SparksAndDropsOfTheCharactersLandInTheEffectSystems) {
    Load();
    TParticleSink& sink = *Level->Physics.Particles;
    // The physics' particle sink is the level's ParticleLink itself, not a copy.
    EXPECT_EQ(&sink, static_cast<TParticleSink*>(&Level->ParticleLink));
    TParticleShot shot;
    shot.Pos = {12.0f, 34.0f};
    shot.Vel = {1.0f, -2.0f};
    shot.Size = 3.0f;
    shot.HitGuard = 120;
    shot.ContactsLeft = 2;
    shot.Colour[0] = 128;
    // Sparks go to the second effect system and drops to the first. Fields the shot does not set
    // come out as zero on the particle, as the checks show.
    sink.EmitSpark(shot);
    ASSERT_EQ(Level->OwnDropSystems[1]->AliveCount, 1);
    const TParticle& spark = *Level->OwnDropSystems[1]->AliveHead();
    EXPECT_EQ(spark.Position.X, 12.0f);
    EXPECT_EQ(spark.Velocity.Y, -2.0f);
    EXPECT_EQ(spark.HitGuard, 120);
    EXPECT_EQ(spark.ContactsLeft, 2);
    EXPECT_EQ(spark.Colour.R, 128);
    EXPECT_EQ(spark.HitsCharacters, 0);
    EXPECT_EQ(spark.PushFactor, 0.0f);
    sink.EmitDrop(shot);
    sink.EmitDrop(shot);
    EXPECT_EQ(Level->OwnDropSystems[0]->AliveCount, 2);

    // The rain's intensity is the weather's density, its colour the drops' colour.
    EXPECT_EQ(sink.WeatherDensity(), 0.0f);
    // With 150 rain drops alive after a 10 ms tick, the sink reports a density of 0.775. The
    // colour it passes on is the rain's, byte for byte.
    Level->Rain->SetCount(150);
    Level->Rain->Colour = {9, 8, 7, 6};
    Level->Rain->Tick(10);
    EXPECT_FLOAT_EQ(sink.WeatherDensity(), 0.775f);
    uint8_t colour[4];
    sink.WeatherColour(colour);
    EXPECT_EQ(colour[0], 9);
    EXPECT_EQ(colour[3], 6);
}

TEST_F(LevelParticles, DeathFiresTheEmittersBoundToTheCharacter) {
    TLevelPlan plan;
    plan.Characters = {{0.0f, 150.0f}, {400.0f, 150.0f}};
    Load(plan);
    // This system is not created by the level. It is added to the manager and removed again before
    // the test ends, so the manager never holds it after the unique_ptr frees it.
    auto system = CreateDropSystem();
    auto& e = static_cast<TDrops_Emiter&>(*system->Emitter);
    e.CharacterIndex = 1;
    e.FireOnDeath = 1;
    e.BurstCount = 7;
    Level->ParticleMan.Add(system.get());
    // Killing character 0 fires nothing, because the emitter is bound to index 1. Killing
    // character 1 fires one burst of BurstCount = 7.
    Level->Characters.Kill(*Level->Characters.Items[0], nullptr);
    EXPECT_EQ(system->AliveCount, 0);
    Level->Characters.Kill(*Level->Characters.Items[1], nullptr);
    EXPECT_EQ(system->AliveCount, 7);
    Level->ParticleMan.Remove(system.get());
}

TEST_F(LevelParticles, RainFallsAroundTheCameraWhenThereIsNoCharacter) {
    // This level is built but never loaded, so it has no player. The view centre therefore falls
    // back to the camera position.
    TLevel level;
    ASSERT_EQ(level.Player(), nullptr);
    level.CameraX = 5000.0f;
    level.CameraY = -200.0f;
    const TVec2 c = level.ParticleLink.ViewCentre();
    EXPECT_EQ(c.X, 5000.0f);
    EXPECT_EQ(c.Y, -200.0f);
    level.Rain->SetCount(50);
    level.Rain->Tick(10);
    ASSERT_EQ(level.Rain->AliveCount, 50);
    for (const TParticle* p = level.Rain->AliveHead(); p; p = p->Next) {
        // The drops stay within 5000 ± 3000 in X. In Y they stay above -200 - 900 = -1100, with 1
        // unit of slack.
        EXPECT_GE(p->Position.X, 2000.0f);
        EXPECT_LE(p->Position.X, 8000.0f);
        EXPECT_GT(p->Position.Y, -1100.0f - 1.0f);
    }
}

TEST_F(LevelParticles, ParticleThroughTheOutlineDentsPushesAndBouncesOff) {
    struct TCase {
        float Dent;
        bool Damaged;
    };
    // The first case has no dent and must not raise Damage. The second has DentStrength 2.5 and
    // must raise it.
    for (const TCase c : {TCase{0.0f, false}, TCase{2.5f, true}}) {
        Load();
        TRollix& player = *Level->Player();
        TParticle p;
        // From the left, slightly downward, at the side of the body.
        p.Position = LeftmostEdgeMiddle(player) - TVec2{6.0f, 1.0f};
        p.Velocity = {6.0f, 1.0f};
        p.PushFactor = 0.5f;
        p.BounceBack = 0.3f;
        p.DentStrength = c.Dent;
        const float damage = player.Damage;
        float before = 0.0f;
        for (const TRollixVertex& v : player.Vertices)
            before += v.Vel.X;
        ASSERT_TRUE(HitCharacterWithParticle(player, p)) << c.Dent;
        EXPECT_EQ(player.Damage > damage, c.Damaged) << c.Dent;
        float after = 0.0f;
        for (const TRollixVertex& v : player.Vertices)
            after += v.Vel.X;
        EXPECT_GT(after, before) << c.Dent;                              // pushed the way the particle flew
        EXPECT_LT(p.Velocity.X, 0.0f) << c.Dent;                         // and thrown back
        // The incoming speed is sqrt(36 + 1) = sqrt(37), about 6.083. Times BounceBack 0.3, that
        // gives about 1.825.
        EXPECT_NEAR(Length(p.Velocity), 0.3f * std::sqrt(37.0f), 1e-3f); // at BounceBack × its speed

        // A particle 1000 units to the right of the centre must miss the character and keep its
        // velocity of 10 unchanged.
        TParticle far;
        far.Position = {player.Centre.X + 1000.0f, player.Centre.Y};
        far.Velocity = {10.0f, 0.0f};
        far.PushFactor = 0.5f;
        EXPECT_FALSE(HitCharacterWithParticle(player, far));
        EXPECT_EQ(far.Velocity.X, 10.0f);
    }
}

TEST_F(LevelParticles, PlayingLayerDrawsTheEffectSystemsWithoutChangingThem) {
    Load();
    auto backend = std::make_unique<TNullRenderBackend>();
    TNullRenderBackend* null = backend.get();
    InitRenderContext(std::move(backend));
    // The first effect system is given a texture before drawing. The ASSERT on the next line makes
    // sure the lookup found one.
    Level->OwnDropSystems[0]->Texture = TexLib.TextureByName("Levels\\ground.png");
    ASSERT_NE(Level->OwnDropSystems[0]->Texture, nullptr);
    Level->PrepareFrameView();
    // The vertex list is cleared before each draw, so each count covers exactly one DrawLevel.
    null->Vertices.clear();
    Level->DrawLevel();
    const size_t without = null->Vertices.size();

    TParticleShot shot;
    shot.Pos = Level->Player()->Centre;
    shot.Vel = {0.0f, 1.0f};
    shot.Size = 6.0f;
    Level->Physics.Particles->EmitDrop(shot);
    const TParticle& drop = *Level->OwnDropSystems[0]->AliveHead();
    const TVec2 at = drop.Position;
    // The seed is set just before drawing. Seeing RandSeed still at 77 afterwards shows the draw
    // used no random numbers, and the unchanged position shows it did not step the drop.
    Seed(77);
    null->Vertices.clear();
    Level->DrawLevel();
    // One live drop adds exactly 4 vertices on top of the frame drawn without it.
    EXPECT_EQ(null->Vertices.size(), without + 4);
    EXPECT_EQ(RandSeed, 77u);
    EXPECT_EQ(drop.Position.X, at.X);
    EXPECT_EQ(drop.Position.Y, at.Y);
    EXPECT_EQ(null->BatchErrors, 0);
}

TEST_F(LevelParticles, DropsIntoThePoolSplashIntoItsOwnSystemOrSinkAsBubbles) {
    Level = std::make_unique<TLevel>();
    ASSERT_TRUE(Level->LoadFromBytes(PoolLevelBytes({100.0f, -100.0f}, false)));
    ASSERT_EQ(Level->Waters.size(), 1u);
    TWater& water = *Level->Waters[0];
    TParticleSystem* splashes = Level->ParticleLink.SplashesOf(&water);
    ASSERT_NE(splashes, nullptr);
    EXPECT_NE(std::find(Level->ParticleMan.Systems.begin(), Level->ParticleMan.Systems.end(), splashes),
              Level->ParticleMan.Systems.end());
    // A restart keeps the one system of the water.
    Level->RestartLevel(false, false);
    // After a restart, the water keeps the very same splash system pointer, rather than getting a
    // new one.
    EXPECT_EQ(Level->ParticleLink.SplashesOf(&water), splashes);

    // A rain drop falling into the pool leaves one small drop in its splashes.
    TParticle& drop = *Level->Rain->Emitter->Emit(1);
    drop.Position = {200.0f, 95.0f};
    drop.Velocity = {0.0f, 1.0f};
    drop.CanSplash = 1;
    Level->Rain->Player->Move(10);
    EXPECT_EQ(Level->Rain->AliveCount, 0);
    ASSERT_EQ(splashes->AliveCount, 1);
    EXPECT_EQ(splashes->AliveHead()->Size, 1.0f);

    // A small effect drop sinks as a bubble.
    const size_t bubbles = water.Bubbles.size();
    TParticleShot shot;
    shot.Pos = {200.0f, 95.0f};
    shot.Vel = {0.0f, 10.0f};
    shot.Size = 1.5f;
    shot.ContactsLeft = 3;
    Level->Physics.Particles->EmitDrop(shot);
    TParticleSystem& effects = *Level->OwnDropSystems[0];
    effects.AliveHead()->FirstStep = 0;
    effects.Player->Move(20);
    EXPECT_EQ(effects.AliveCount, 0);
    EXPECT_EQ(water.Bubbles.size(), bubbles + 1);
}

TEST_F(LevelParticles, CharacterFallingIntoThePoolThrowsDropsIntoItsSplashes) {
    Level = std::make_unique<TLevel>();
    ASSERT_TRUE(Level->LoadFromBytes(PoolLevelBytes({200.0f, 20.0f}, false)));
    TParticleSystem* splashes = Level->ParticleLink.SplashesOf(Level->Waters[0].get());
    ASSERT_NE(splashes, nullptr);
    // The test keeps the highest alive count seen, since splash drops may die away before the 150
    // ticks are over.
    int32_t most = 0;
    for (int32_t i = 0; i < 150; ++i) {
        Tick();
        most = std::max(most, splashes->AliveCount);
    }
    EXPECT_GT(most, 0);
}

TEST_F(LevelParticles, WindPushesTheSystemsThatTakeIt) {
    struct TCase {
        float WindFactor;
        uint8_t OwnWindOnly;
        int32_t WindIndex;
        bool Pushed;
    };
    // The four cases cover these settings. Factor 0 is never pushed. With OwnWindOnly, only a
    // WindIndex equal to this wind's index 0 is pushed, so index 5 is left alone.
    const TCase cases[] = {
        {0.0f, 0, -1, false}, {1.0f, 0, -1, true}, {1.0f, 1, 5, false}, {1.0f, 1, 0, true}};
    Level = std::make_unique<TLevel>();
    ASSERT_TRUE(Level->LoadFromBytes(PoolLevelBytes({100.0f, -100.0f}, false)));
    std::vector<TParticleSystem*> systems;
    for (const TCase& c : cases) {
        TParticleSystem* s = Level->ParticleMan.CreateDrops(nullptr);
        s->WindFactor = c.WindFactor;
        s->Emitter->OwnWindOnly = c.OwnWindOnly;
        s->Emitter->WindIndex = c.WindIndex;
        TParticle& p = *s->Emitter->Emit(1);
        p.Position = {200.0f, 80.0f}; // in the cone, above the surface
        p.Velocity = {};
        systems.push_back(s);
    }
    // One direct push by wind 0, outside any tick, so each system feels the wind exactly once.
    Level->WaterEffects->PushParticles(*Level->Winds[0]);
    for (size_t i = 0; i < systems.size(); ++i) {
        const TVec2 v = systems[i]->AliveHead()->Velocity;
        EXPECT_EQ(v.Y > 0.0f, cases[i].Pushed) << i; // blown down
        // In this cone the push only changes Y, so X must stay exactly 0.
        EXPECT_EQ(v.X, 0.0f) << i;
    }
}

// In play the wind pushes the particles every second tick only, with the
// particles' own step: a particle that nothing else speeds up changes its
// speed on every other tick while it is in the cone.
TEST_F(LevelParticles, WindPushesParticlesEverySecondTickInPlay) {
    Level = std::make_unique<TLevel>();
    ASSERT_TRUE(Level->LoadFromBytes(PoolLevelBytes({100.0f, -100.0f}, false)));
    ASSERT_FALSE(Level->Winds.empty());
    Level->Winds[0]->AffectsParticles = true;
    TParticleSystem* s = Level->ParticleMan.CreateDrops(nullptr);
    s->WindFactor = 0.01f;
    // Gravity is set to 0, so the wind is the only thing that can change this particle's velocity.
    s->Gravity = 0.0f;
    TParticle& p = *s->Emitter->Emit(1);
    p.Position = {200.0f, 80.0f}; // in the cone, above the surface
    p.Velocity = {};
    int32_t changed = 0;
    TVec2 before = p.Velocity;
    for (int32_t t = 0; t < 8; ++t) {
        Tick();
        // The particle must still be the system's head, that is still alive, for the change count
        // to mean anything.
        ASSERT_EQ(s->AliveHead(), &p);
        if (p.Velocity.X != before.X || p.Velocity.Y != before.Y) ++changed;
        before = p.Velocity;
    }
    // Eight ticks with a push on every second one give 4 changes.
    EXPECT_EQ(changed, 4);
}

// A system's caption is a hidden hint of the level while it lasts; once the
// hint has run out the system forgets it and draws no caption any more.
TEST_F(LevelParticles, ACaptionIsForgottenOnceItsHintHasRunOut) {
    Load();
    TParticleSystem* s = Level->ParticleMan.CreateDrops(nullptr);
    s->Caption = u"Look up";
    s->CaptionHold = 20;
    s->CaptionOnFire = 1;
    // Because CaptionOnFire is set, firing the emitter registers the caption as a hint and gives
    // the system a nonzero serial.
    s->Emitter->Fire();
    const int32_t serial = s->CaptionSerial;
    ASSERT_NE(serial, 0);
    EXPECT_TRUE(Level->ParticleLink.HasXHint(serial));
    Tick(2);
    EXPECT_EQ(s->CaptionSerial, serial) << "kept while its hint is shown";
    int32_t ticks = 0;
    // The loop is capped at 2000 ticks, so a hint that never runs out fails the ASSERT below
    // instead of hanging the test.
    while (Level->ParticleLink.HasXHint(serial) && ticks < 2000) {
        Tick();
        ++ticks;
    }
    ASSERT_FALSE(Level->ParticleLink.HasXHint(serial)) << "the hint runs out";
    // Two ticks are enough to include one particle step, since the first test shows systems step
    // on every other tick. After that step the serial must be 0.
    Tick(2);
    EXPECT_EQ(s->CaptionSerial, 0);
}
