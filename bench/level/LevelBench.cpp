// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Level benchmarks: loading a level of 2,000 spline objects (parsing, object
// building, collision edges and their grid), and headless play ticks of a
// level with ten characters rolling over its terrain, and the cost of drawing
// a character with its spin ghosts and glue strands.
#include "BenchScene.h"

#include "app/GameState.h"
#include "app/InputState.h"
#include "app/Random.h"
#include "assets/TexLib.h"
#include "level/Level.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <benchmark/benchmark.h>

namespace {

// A wide floor with a hill row under the objects of the world benchmark's level.
std::unique_ptr<TSplineObj> Floor(TLevel& level, float x0, float x1, float top) {
    const std::vector<TVec2> outline = {{x0, top}, {x1, top}, {x1, top + 300.0f}, {x0, top + 300.0f}};
    return MakeMeshObject(level.ObjectWorld, outline, 1e9f);
}

std::vector<uint8_t> BigLevelBytes() {
    TBenchWorld::Get();
    ScreenWidth = 1024, ScreenHeight = 768;
    TLevel level;
    level.Layers.Create(-1, {0.5f, 1.0f});
    for (int32_t i = 0; i < LevelObjectCount; ++i)
        level.SplineObjects.push_back(MakeLevelObject(level.ObjectWorld, i));
    level.SplineObjects.push_back(Floor(level, -1000.0f, 41000.0f, 8500.0f));
    return WriteLevelBytes(level);
}

void BM_LoadLevel2000Objects(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = BigLevelBytes();
    size_t edges = 0;
    for (auto _ : state) {
        // A cold load: nothing traced from the textures yet.
        state.PauseTiming();
        ForgetTextureCaches();
        state.ResumeTiming();
        auto level = std::make_unique<TLevel>();
        level->LoadFromBytes(bytes);
        state.PauseTiming();
        edges = level->CollisionEdges.size();
        level.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = LevelObjectCount + 1;
    state.counters["edges"] = double(edges);
    state.counters["file_kB"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_LoadLevel2000Objects)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

std::vector<uint8_t> TenCharacterLevelBytes() {
    TBenchWorld::Get();
    ScreenWidth = 1024, ScreenHeight = 768;
    TLevel level;
    level.Layers.Create(-1, {0.5f, 1.0f});
    level.SplineObjects.push_back(Floor(level, -3000.0f, 9000.0f, 300.0f));
    // Bumps to roll over.
    for (int32_t i = 0; i < 12; ++i)
        level.SplineObjects.push_back(MakeMeshObject(
            level.ObjectWorld, StarOutline(24, {float(i) * 700.0f, 300.0f}, 90.0f, uint32_t(i)), 40.0f));
    for (int32_t i = 0; i < 10; ++i) {
        TRollix* c = level.Characters.AddListed();
        c->StartFigure = 1;
        c->StartX = float(i) * 260.0f;
        c->StartY = 100.0f;
    }
    return WriteLevelBytes(level);
}

void BM_PlayTicksTenCharacters(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = TenCharacterLevelBytes();
    ResetInputState();
    TickCount = 1;
    TickMs = 10;
    TLevel level;
    level.LoadFromBytes(bytes);
    SetKey(KeyTable[size_t(DefaultKeyBindings.Right)], true);
    int64_t ticks = 0;
    for (auto _ : state) {
        level.StepPlay(1);
        level.UpdateLevelSounds(true);
        level.CheckRestartTimer();
        EndTick();
        // Keep the characters in play: start over every 20 s of game time.
        if (++ticks % 2000 == 0) level.RestartLevel(false, false);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["characters"] = level.Characters.Count();
    state.counters["realtime_x"] =
        benchmark::Counter(double(state.iterations()) * 0.010, benchmark::Counter::kIsRate);
    ResetInputState();
}
BENCHMARK(BM_PlayTicksTenCharacters)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

// A level of a floor, the player, a creature, 20 diamonds far away and n
// running quests that point at them, at the creature and into zones, so every
// tick computes their pointers and tests their conditions.
std::vector<uint8_t> QuestLevelBytes(int32_t quests) {
    TBenchWorld::Get();
    ScreenWidth = 1024, ScreenHeight = 768;
    TLevel level;
    level.Layers.Create(-1, {0.5f, 1.0f});
    level.SplineObjects.push_back(Floor(level, -3000.0f, 9000.0f, 300.0f));
    for (int32_t i = 0; i < 20; ++i) {
        const float x = 2000.0f + float(i) * 150.0f;
        level.SplineObjects.push_back(MakeMeshObject(
            level.ObjectWorld, {{x, 200.0f}, {x + 50.0f, 200.0f}, {x + 50.0f, 250.0f}, {x, 250.0f}}, 1e9f));
        auto b = std::make_unique<TBoost>();
        b->Type = b->TypeBlock[0] = 14;
        b->ShapeIndices = {int32_t(level.SplineObjects.size()) - 1};
        level.Boosts.Items.push_back(std::move(b));
    }
    for (int32_t i = 0; i < 2; ++i) {
        TRollix* c = level.Characters.AddListed();
        c->StartFigure = 1;
        c->StartX = float(i) * 400.0f;
        c->StartY = 100.0f;
    }
    for (int32_t i = 0; i < quests; ++i) {
        auto q = std::make_unique<TQuest>();
        q->Name = "quest " + std::to_string(i);
        q->AutoStart = true;
        q->SetQuestType(uint8_t(i % 3 == 2 ? 0 : 1));
        if (q->QuestType == 1) q->TargetBoost = i % 20;
        if (q->QuestType == 0) {
            q->Giver = i % 2;
            q->Zone = {5000.0f, 0.0f, 5100.0f, 300.0f};
        }
        level.Quests.Items.push_back(std::move(q));
    }
    return WriteLevelBytes(level);
}

// Play ticks with 0 or 20 running quests: what the quests' step and update add.
void BM_PlayTicksQuests(benchmark::State& state) {
    const std::vector<uint8_t> bytes = QuestLevelBytes(int32_t(state.range(0)));
    ResetInputState();
    TickCount = 1;
    TickMs = 10;
    TLevel level;
    level.LoadFromBytes(bytes);
    int64_t ticks = 0;
    for (auto _ : state) {
        level.StepPlay(1);
        level.UpdateLevelSounds(true);
        level.CheckRestartTimer();
        EndTick();
        if (++ticks % 2000 == 0) level.RestartLevel(false, false);
    }
    state.SetItemsProcessed(state.iterations());
    // A restart may have just made them idle: two ticks start them again.
    level.StepPlay(1);
    level.StepPlay(1);
    int32_t running = 0;
    for (const auto& q : level.Quests.Items)
        running += q->Started ? 1 : 0;
    state.counters["quests_running"] = running;
}
BENCHMARK(BM_PlayTicksQuests)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

} // namespace

// One character drawn through the null renderer: at rest, and spinning fast
// with every node glued (nine spin ghosts and a strand from every node).
void BM_DrawCharacterGhostsAndStrands(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = TenCharacterLevelBytes();
    ResetInputState();
    TickCount = 1;
    TickMs = 10;
    TLevel level;
    level.LoadFromBytes(bytes);
    level.StepPlay(1);
    EndTick();
    InitRenderContext(std::make_unique<TNullRenderBackend>());
    level.PrepareFrameView();
    BeginFrame();
    TRollix& c = *level.Player();
    if (c.BodyTexture < 0) c.BodyTexture = 0;
    level.Looks.RebuildSkin(c);
    c.IsPlayer = true;
    const bool busy = state.range(0) != 0;
    c.TurnVel = busy ? 0.3f : 0.0f;
    for (TRollixVertex& v : c.Vertices) {
        v.Glued = busy;
        v.GlueAnchor = {v.Pos.X, v.Pos.Y + 30.0f};
        v.GlueNormalY = 5.0f;
    }
    c.GluedCount = busy ? c.VertexCount() : 0;
    const int32_t triangles = level.Looks.DrawCharacter(c);
    for (auto _ : state)
        benchmark::DoNotOptimize(level.Looks.DrawCharacter(c));
    state.counters["triangles"] = triangles;
    state.counters["ghosts"] = busy ? 9 : 0;
    state.counters["strands"] = c.GluedCount;
    ReleaseRenderContext();
}
BENCHMARK(BM_DrawCharacterGhostsAndStrands)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
