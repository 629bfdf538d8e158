// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Headless play ticks of a level whose twenty placed drop systems are linked
// to its objects: five fire when their object shows (and it shows every
// half second), five emit while their object's frame animation plays, five
// while their wind blows, five from the objects of diamonds. Each emits every
// 20 ms of particle time; the player rolls among them.
#include "BenchScene.h"

#include "app/GameState.h"
#include "app/InputState.h"
#include "effects/DropEmitter.h"
#include "level/Level.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t LinkedEmitters = 20;

std::vector<uint8_t> LinkedLevelBytes() {
    TBenchWorld::Get();
    ScreenWidth = 1024, ScreenHeight = 768;
    TLevel level;
    level.Layers.Create(-1, {0.5f, 1.0f});
    level.SplineObjects.push_back(
        MakeMeshObject(level.ObjectWorld, {{-3000, 300}, {9000, 300}, {9000, 600}, {-3000, 600}}, 1e9f));
    for (int32_t i = 0; i < LinkedEmitters; ++i) {
        const float x = float(i) * 300.0f;
        level.SplineObjects.push_back(
            MakeMeshObject(level.ObjectWorld, StarOutline(12, {x, 120.0f}, 40.0f, uint32_t(i)), 1e9f));
        level.SplineObjects.back()->Collide = false;
        const int32_t shape = int32_t(level.SplineObjects.size()) - 1;
        level.DropSystems.push_back(CreateDropSystem());
        auto& e = static_cast<TDrops_Emiter&>(*level.DropSystems.back()->Emitter);
        e.ShapeIndex = shape + 1;
        e.Interval = 20;
        e.IntervalRandom = 5;
        e.BurstCount = 10;
        e.FadeOutStep = 4;
        switch (i % 4) {
        case 0:
            e.FireOnShow = 1;
            break;
        case 1:
            e.WhileAnimation = 1;
            break;
        case 2: {
            auto w = std::make_unique<TWind>();
            w->BaseOrigin = w->Origin = {x, 0.0f};
            w->BaseTarget = w->Target = {x, 250.0f};
            w->AffectsParticles = true;
            w->Recompute();
            e.WindIndex = int32_t(level.Winds.size());
            level.DropSystems.back()->WindFactor = 1.0f;
            level.Winds.push_back(std::move(w));
            break;
        }
        default: {
            auto b = std::make_unique<TBoost>();
            b->Type = BoostType::Diamond;
            b->ShapeIndices = {shape};
            level.Boosts.Items.push_back(std::move(b));
            break;
        }
        }
    }
    TRollix* c = level.Characters.AddListed();
    c->StartFigure = 1;
    c->StartX = 0.0f;
    c->StartY = 150.0f;
    return WriteLevelBytes(level);
}

void BM_PlayTicksTwentyLinkedEmitters(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = LinkedLevelBytes();
    ResetInputState();
    TickCount = 1;
    TickMs = 10;
    TLevel level;
    level.LoadFromBytes(bytes);
    // The animated objects play a looping animation of ten frames.
    for (size_t i = 1; i + 1 < level.SplineObjects.size(); i += 4) {
        TFrmAnim* a = level.FrameAnims.AddLive("Animations\\bench.gms");
        a->SetFrames(std::vector<std::string>(10, "Levels\\ground.png"));
        a->Looping = true;
        a->Rewind();
        a->AttachTo(level.SplineObjects[i + 1].get());
        a->Play(false, true);
    }
    SetKey(KeyTable[size_t(DefaultKeyBindings.Right)], true);
    int64_t ticks = 0;
    for (auto _ : state) {
        level.StepPlay(1);
        level.UpdateLevelSounds(true);
        level.CheckRestartTimer();
        EndTick();
        ++ticks;
        // The show-fired objects hide and show again every half second.
        if (ticks % 50 == 0)
            for (size_t i = 1; i < level.SplineObjects.size(); i += 4) {
                level.SplineObjects[i]->SetVisible(false, false);
                level.SplineObjects[i]->SetVisible(true, false);
            }
        if (ticks % 2000 == 0) level.RestartLevel(false, false);
    }
    int32_t alive = 0;
    for (const auto& d : level.DropSystems)
        alive += d->AliveCount;
    state.SetItemsProcessed(state.iterations());
    state.counters["emitters"] = double(level.ParticleLink.ShapeEmitters().size());
    state.counters["particles"] = alive;
    ResetInputState();
}
BENCHMARK(BM_PlayTicksTwentyLinkedEmitters)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

} // namespace
