// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The levels that ship with a replay of a full run ("content/static/Gbvs/
// NAME.gbv" beside "content/levels/NAME.json"): each level's load from the built archive, and its replay
// played headless to the replay's end, in ticks per second and as a multiple
// of real time (100 ticks make a second of play), and the live preview's
// reload of its source (compiled in memory and loaded).
//   build/bench/rollix_bench_levels
#include "BenchGame.h"

#include "game/GameMan.h"
#include "game/LevelPreview.h"
#include "game/ReplayRun.h"
#include "level/Level.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void BM_LevelLoad(benchmark::State& state, const std::string& level) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    InitRenderContext(std::make_unique<TNullRenderBackend>());
    for (auto _ : state) {
        ResetMainLoop();
        if (!LoadRunLevel(level + ".map", error)) return state.SkipWithError(error.c_str());
    }
    ReportMemory(state);
    ReleaseRenderContext();
}

void BM_LevelReplay(benchmark::State& state, const std::string& path) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    TReplayFile replay;
    if (!ReadReplayFromDisk(path, replay, error) || !replay.Tag())
        return state.SkipWithError(("cannot read " + path + ": " + error).c_str());
    const int32_t end = replay.Tag()->EndTick;
    InitRenderContext(std::make_unique<TNullRenderBackend>());
    const TInputScript none;
    int64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetMainLoop();
        if (!LoadRunReplay(path, error)) return state.SkipWithError(error.c_str());
        state.ResumeTiming();
        ticks += RunScriptedTicks(end, none, nullptr);
    }
    state.counters["ticks/s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
    state.counters["x real time"] = benchmark::Counter(double(ticks) / 100.0, benchmark::Counter::kIsRate);
    ReportMemory(state);
    ReleaseRenderContext();
}

// The live preview's reload: the level source read and compiled in memory,
// then loaded into the game, as after every save of the file.
void BM_SourceReload(benchmark::State& state, const std::string& source) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    InitRenderContext(std::make_unique<TNullRenderBackend>());
    TLevelPreview preview(source);
    TGameMan& game = EnsureGameMan();
    for (auto _ : state) {
        if (!preview.Compile() || !preview.Load(game)) return state.SkipWithError(preview.Error().c_str());
    }
    ReportMemory(state);
    ReleaseRenderContext();
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::filesystem::path> replays = ShippedLevelReplays();
    for (const auto& r : replays) {
        const std::string name = r.stem().string();
        benchmark::RegisterBenchmark(("Load/" + name).c_str(), BM_LevelLoad, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Replay/" + name).c_str(), BM_LevelReplay, r.string())
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        const std::string source = std::string(ROLLIX_SOURCE_DIR) + "/content/levels/" + name + ".json";
        benchmark::RegisterBenchmark(("SourceReload/" + name).c_str(), BM_SourceReload, source)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
