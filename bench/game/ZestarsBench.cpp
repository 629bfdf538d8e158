// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main level as shipped: "Zestars.map" from the built archive, with the
// player rolling right on turbo. Loading it, playing it headless, and
// playing it with a frame after every tick drawn by OpenGL into a
// 1024 × 768 window (llvmpipe under Xvfb; the GL benchmarks skip with no
// display) or by the null renderer. Each reports the archive's size and the
// process's peak memory. The frame of every level that ships a replay, at
// three points of its run, in full-screen passes.
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench/rollix_bench_game
#include "app/Ease.h"
#include "app/InputState.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/Random.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "game/GameMan.h"
#include "game/ReplayRun.h"
#include "level/Level.h"
#include "level/Mechanics.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "platform/GlWindow.h"
#include "platform/Screenshot.h"
#include "render/FrameProfile.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include "BenchGame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int32_t Width = 1024, Height = 768;

// A fresh Zestars at width × height with the player holding Right and turbo.
bool StartZestars(std::string& error, int32_t width = Width, int32_t height = Height) {
    ResetMainLoop();
    ResetInputState();
    ScreenWidth = width;
    ScreenHeight = height;
    FillRandomTable();
    Seed(100);
    if (!LoadRunLevel("Zestars.map", error)) return false;
    SetKey(Vk::Right, true);
    SetKey(Vk::Control, true);
    return true;
}

// The measured loop: one tick as the main loop runs it, then what frame
// does (nothing when it is empty). A fresh run every 900 ticks (9 s of play)
// keeps the player on the course, short of the wall at its end.
void PlayZestars(benchmark::State& state, const std::function<void()>& frame) {
    std::string error;
    int32_t ticks = 0;
    for (auto _ : state) {
        if (++ticks % 900 == 0) {
            state.PauseTiming();
            if (!StartZestars(error, ScreenWidth, ScreenHeight)) return state.SkipWithError(error.c_str());
            state.ResumeTiming();
        }
        RunOneTick(*LoopLevel);
        Seed(100);
        if (frame) frame();
    }
}

// The replay check's cost: Zestars played back from a recorded run of 2,000
// ticks (rolling right on turbo), as --validate replays it, with the state
// hash taken at the end. Ticks per second of playback.
void BM_ZestarsReplayPlayback(benchmark::State& state) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    InitRenderContext(std::make_unique<TNullRenderBackend>());
    if (!StartZestars(error)) return state.SkipWithError(error.c_str());
    constexpr int32_t Ticks = 2000;
    for (int32_t i = 0; i < Ticks; ++i)
        RunOneTick(*LoopLevel);
    const TReplayFile run = CurrentLevel->RecordedReplay();
    ResetInputState();
    uint64_t hash = 0;
    for (auto _ : state) {
        CurrentLevel->UseReplay(run);
        CurrentLevel->RestartLevel(true, false);
        for (int32_t i = 0; i < Ticks; ++i) {
            RunOneTick(*LoopLevel);
            Seed(100);
        }
        hash ^= StateHashValue(CurrentLevel->TickCounter);
    }
    benchmark::DoNotOptimize(hash);
    state.counters["ticks/s"] =
        benchmark::Counter(double(Ticks), benchmark::Counter::kIsIterationInvariantRate);
    ReportMemory(state);
    ReleaseRenderContext();
}
BENCHMARK(BM_ZestarsReplayPlayback)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ZestarsLoad(benchmark::State& state) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        if (!StartZestars(error)) return state.SkipWithError(error.c_str());
    }
    ReportMemory(state);
}
BENCHMARK(BM_ZestarsLoad)->Unit(benchmark::kMillisecond);

// Headless play (0) and play with a frame to the null renderer
// after every tick (1), the drawing's own CPU cost.
void BM_ZestarsNull(benchmark::State& state) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    InitRenderContext(std::make_unique<TNullRenderBackend>());
    if (!StartZestars(error)) return state.SkipWithError(error.c_str());
    const bool draw = state.range(0) != 0;
    PlayZestars(state, draw ? std::function<void()>([] { DrawFrame(*LoopLevel); }) : nullptr);
    if (draw) {
        state.SetLabel("tick + null frame");
        state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    } else {
        state.SetLabel("headless tick");
        state.counters["ticks/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["x real time"] =
            benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate);
    }
    ReportMemory(state);
    ReleaseRenderContext();
}
BENCHMARK(BM_ZestarsNull)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A tick and its frame in GL at 1024 × 768, presented: frames per second.
void BM_ZestarsFrameGl(benchmark::State& state) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    // One window and GL context for the process: the benchmark runs more than once.
    static TGlWindow gl("Rollix main level benchmark", Width, Height);
    if (!gl.Ready()) return state.SkipWithError(gl.Why().c_str());
    if (!StartZestars(error, gl.DrawnWidth, gl.DrawnHeight)) return state.SkipWithError(error.c_str());
    // The first frame uploads the textures.
    DrawFrame(*LoopLevel);
    PlayZestars(state, [] {
        DrawFrame(*LoopLevel);
        gl.Window.Present();
    });
    // ROLLIX_BENCH_SHOT=FILE.png keeps the last frame, to see what was measured.
    if (const char* shot = std::getenv("ROLLIX_BENCH_SHOT"))
        SaveFramePicture(shot, gl.DrawnWidth, gl.DrawnHeight);
    state.SetLabel(std::to_string(gl.DrawnWidth) + " x " + std::to_string(gl.DrawnHeight));
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    ReportMemory(state);
}
BENCHMARK(BM_ZestarsFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
// The resident memory now, from /proc (0 where it cannot be read).
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0.0;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One window and GL context for the switching benchmarks, with the two
// capture textures a switch draws into.
TGlWindow* SwitchWindow(std::string& error) {
    static TGlWindow gl("Rollix level switch benchmark", Width, Height);
    if (!gl.Ready()) {
        error = gl.Why();
        return nullptr;
    }
    static const bool captures = [] {
        TexLib.CreateWorkTexture("extra1");
        TexLib.CreateWorkTexture("extra2");
        return true;
    }();
    (void)captures;
    return &gl;
}

// Asks the current level for a gate switch that must load its target: the
// current level's own file when the other slot holds something else,
// otherwise the other shipped level.
void RequestLoadingSwitch() {
    const TLevel* other = GameMan->OtherLevel(CurrentLevel);
    const std::string current = CurrentLevel->ShortFileName();
    std::string target = current;
    if (other && other->ShortFileName() == current)
        target = current == "Zestars.map" ? "Vortan 1.map" : "Zestars.map";
    const TRollix* p = CurrentLevel->Player();
    CurrentLevel->RequestLevelSwitch(SwitchGate, p ? p->Centre : TVec2{}, target, 0);
}

// The two switching frames: the old picture captured, the loading picture,
// the load into the other slot, then the new picture captured.
void SwitchFrames() {
    RenderFrame(*LoopLevel);
    RenderFrame(*LoopLevel);
}

// The fade's 100 ticks, played and drawn as the loop would.
void PlayFade(TGlWindow& gl) {
    for (int32_t i = 0; i < 101 && LoopLevel; ++i) {
        RunOneTick(*LoopLevel);
        Seed(100);
        DrawFrame(*LoopLevel);
        gl.Window.Present();
    }
}

// The current level's frame drawn again and again (the first two frames
// upload what they need), and between the frames one full-screen textured,
// blended quad timed the same way (a Finish before and after): the medians
// of both, and the frame's cost in such passes.
void TimeFramePasses(benchmark::State& state) {
    DrawFrame(*LoopLevel);
    DrawFrame(*LoopLevel);
    std::vector<double> frames, passes;
    for (auto _ : state) {
        Renderer().Finish();
        const auto start = std::chrono::steady_clock::now();
        DrawFrame(*LoopLevel); // ends with a Finish
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        passes.push_back(TimeFullScreenPass(true, true));
        state.ResumeTiming();
    }
    const double frame = Median(frames), pass = Median(passes);
    state.counters["frame ms"] = frame;
    state.counters["full-screen pass ms"] = pass;
    state.counters["passes"] = pass > 0.0 ? frame / pass : 0.0;
}

// The frame of tick 900 of the rolling run at 1024 × 768, drawn again and
// again by the plain path (0) and the cheaper one (1), and between the
// frames one full-screen textured, blended quad timed the same way (a
// Finish before and after): the frame's cost in such passes, and the same
// for the frame's own passes with the profile's counting in between.
void BM_ZestarsFramePasses(benchmark::State& state) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    TGlWindow* gl = SwitchWindow(error);
    if (!gl) return state.SkipWithError(error.c_str());
    if (!StartZestars(error, gl->DrawnWidth, gl->DrawnHeight)) return state.SkipWithError(error.c_str());
    for (int32_t i = 0; i < 900 && LoopLevel; ++i)
        RunOneTick(*LoopLevel);
    Seed(100);
    PlainFrames = state.range(0) == 0;
    TimeFramePasses(state);
    PlainFrames = false;
    state.SetLabel(state.range(0) == 0 ? "plain frames" : "cheaper frames");
}
BENCHMARK(BM_ZestarsFramePasses)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The frame of a shipped level at a point of its shipped replay (the run
// played back to that tick), drawn at 1024 × 768 the cheaper way again and
// again, in full-screen passes timed as above: what the world's levels are
// held to. Registered below for every level whose source ships a replay, at
// ticks 100, half the run and nine tenths of it.
void BM_LevelFramePasses(benchmark::State& state, const std::string& replay, int32_t tick) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    TGlWindow* gl = SwitchWindow(error);
    if (!gl) return state.SkipWithError(error.c_str());
    ResetMainLoop();
    ResetInputState();
    ScreenWidth = gl->DrawnWidth;
    ScreenHeight = gl->DrawnHeight;
    FillRandomTable();
    Seed(100);
    if (!LoadRunReplay(replay, error)) return state.SkipWithError(error.c_str());
    for (int32_t i = 0; i < tick && LoopLevel; ++i) {
        RunOneTick(*LoopLevel);
        Seed(100);
    }
    if (!LoopLevel) return state.SkipWithError("the replay left no level to draw");
    TimeFramePasses(state);
    state.SetLabel("tick " + std::to_string(tick));
}

// The end tick a shipped replay's tag names (0 without a tag).
int32_t ReplayEndTick(const std::filesystem::path& path) {
    TReplayFile replay;
    std::string error;
    if (!ReadReplayFromDisk(path.string(), replay, error) || !replay.Tag()) return 0;
    return replay.Tag()->EndTick;
}

const bool LevelFrameBenchmarks = [] {
    const std::vector<std::filesystem::path> replays = ShippedLevelReplays();
    for (const auto& r : replays) {
        const int32_t end = ReplayEndTick(r);
        if (end <= 200) continue;
        for (const int32_t tick : {100, end / 2, end * 9 / 10})
            benchmark::RegisterBenchmark(
                ("BM_LevelFramePasses/" + r.stem().string() + "/" + std::to_string(tick)).c_str(),
                BM_LevelFramePasses, r.string(), tick)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(2.0);
    }
    return true;
}();

// A level switch under GL at 1024 × 768: both captures, the loading picture
// and the load of the target from the archive, drawn by the plain path (0)
// and the cheaper one (1). The fade is not timed.
void BM_LevelSwitchGl(benchmark::State& state) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    TGlWindow* gl = SwitchWindow(error);
    if (!gl) return state.SkipWithError(error.c_str());
    PlainFrames = state.range(0) == 0;
    if (!StartZestars(error, gl->DrawnWidth, gl->DrawnHeight)) return state.SkipWithError(error.c_str());
    DrawFrame(*LoopLevel);
    for (auto _ : state) {
        state.PauseTiming();
        RequestLoadingSwitch();
        state.ResumeTiming();
        SwitchFrames();
        state.PauseTiming();
        PlayFade(*gl);
        state.ResumeTiming();
    }
    state.counters["switches/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(state.range(0) == 0 ? "plain frames" : "cheaper frames");
    PlainFrames = false;
    ReportMemory(state);
}
BENCHMARK(BM_LevelSwitchGl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40);

// 200 switches, each loading its target: the resident memory after the first
// and after the last, which must stay close.
void BM_TwoHundredSwitchesGl(benchmark::State& state) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    TGlWindow* gl = SwitchWindow(error);
    if (!gl) return state.SkipWithError(error.c_str());
    double afterFirst = 0.0, afterLast = 0.0;
    for (auto _ : state) {
        if (!StartZestars(error, gl->DrawnWidth, gl->DrawnHeight)) return state.SkipWithError(error.c_str());
        DrawFrame(*LoopLevel);
        for (int32_t i = 0; i < 200; ++i) {
            RequestLoadingSwitch();
            SwitchFrames();
            PlayFade(*gl);
            if (i == 0) afterFirst = ResidentMb();
        }
        afterLast = ResidentMb();
    }
    state.counters["RSS after 1 MB"] = afterFirst;
    state.counters["RSS after 200 MB"] = afterLast;
    state.counters["growth %"] = afterFirst > 0.0 ? 100.0 * (afterLast - afterFirst) / afterFirst : 0.0;
}
BENCHMARK(BM_TwoHundredSwitchesGl)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
