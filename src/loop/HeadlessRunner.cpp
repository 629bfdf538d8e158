// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "loop/HeadlessRunner.h"

#include "app/Paths.h"
#include "app/Random.h"
#include "app/SiteTrace.h"
#include "app/TextFormat.h"
#include "loop/GameHooks.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <chrono>
#include <cstdio>
#include <ostream>

// The value mixes the tick number, the generator's seed and whatever the simulation adds through
// GameHooks.HashState; with no HashState hook registered it depends on the tick and RandSeed
// alone.
uint64_t StateHashValue(int32_t tick) {
    RecordSite(11201);
    TStateHash hash;
    hash.AddInt32(tick);
    hash.AddUInt32(RandSeed);
    if (GameHooks.HashState) GameHooks.HashState(hash);
    return hash.Value;
}

// The hash object here only formats: its Value is replaced by StateHashValue's result, so the hex
// text and the number always describe the same state.
std::string StateHashText(int32_t tick) {
    TStateHash hash;
    hash.Value = StateHashValue(tick);
    return hash.Hex();
}

int32_t RunScriptedTicks(int32_t ticks, const TInputScript& script,
                         const std::function<void(int32_t)>& afterTick) {
    RecordSite(11202);
    // Index into the script's tick-sorted events, kept across ticks so that ApplyScriptTick
    // resumes where it stopped instead of scanning from the start.
    size_t next = 0;
    int32_t ran = 0;
    // Ticks count from 1, matching script ticks where 1 means before the first tick. A count of 0
    // or less, such as the -1 of an absent --ticks, runs nothing and returns 0. LoopLevel is
    // checked on every pass because a tick or a switch may clear it.
    for (int32_t tick = 1; tick <= ticks && LoopLevel && !QuitRequested; ++tick) {
        ApplyScriptTick(script, next, tick);
        TLoopLevel& level = *LoopLevel;
        RunOneTick(level);
        // A due level switch happens where a frame would be drawn.
        if (level.SwitchDue() || level.CapturePending()) level.CarryOutSwitch();
        // The frame's fixed seed, as if a frame followed every tick.
        Seed(100);
        // Only ticks that finished are counted, so an early stop reports how far the run really
        // got.
        ran = tick;
        if (afterTick) afterTick(tick);
    }
    return ran;
}

bool LoadRunLevel(const std::string& name, std::string& error) {
    RecordSite(11203);
    if (!GameHooks.LoadLevel) {
        error = "level \"" + name + "\" cannot be loaded yet: this build has no level loader";
        return false;
    }
    // A loader that reports success but leaves no current level still counts as a failure.
    if (!GameHooks.LoadLevel(name) || !LoopLevel) {
        error = "level \"" + name + "\" cannot be loaded from " + AppDir + " (Levels\\" + name + ")";
        return false;
    }
    return true;
}

int RunHeadless(const TCommandLine& options, std::ostream& out, std::ostream& err) {
    RecordSite(11204);
    TInputScript script;
    std::string error;
    if (!options.InputPath.empty() && !LoadInputScript(options.InputPath, script, error)) {
        err << "rollix: " << PrintableText(error) << "\n";
        return 2;
    }
    // Everything drawn goes to the null backend.
    PrepareRenderContext(std::make_unique<TNullRenderBackend>());
    StartPhase = false;
    // A replay path wins over --level; when one is given, options.Level is not used.
    const bool loaded = options.ReplayPath.empty() ? LoadRunLevel(options.Level, error)
                                                   : LoadRunReplay(options.ReplayPath, error);
    if (!loaded) {
        err << "rollix: " << PrintableText(error) << "\n";
        // On failure the capture textures and the null context made above are released in the same
        // order as at the end: textures first, then the context.
        ReleaseGameTextures();
        ReleaseRenderContext();
        return 3;
    }
    // A timed round starts the level afresh against its clock, as the game
    // menu starts it.
    if (options.RoundLength > 0 && options.ReplayPath.empty()) LoopLevel->StartRound(options.RoundLength);
    const auto start = std::chrono::steady_clock::now();
    // The hash is printed on every hundredth tick: with --ticks 250 the lines come at ticks 100
    // and 200, and the end line follows at 250.
    const int32_t ran = RunScriptedTicks(options.Ticks, script, [&](int32_t tick) {
        if (tick % 100 == 0) out << "tick " << tick << " hash " << StateHashText(tick) << "\n";
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The end hash uses the ticks actually run, so a run stopped at tick 137 hashes tick 137, and
    // a run of 0 ticks hashes tick 0.
    out << "end tick " << ran << " hash " << StateHashText(ran) << "\n";
    char line[160];
    // A run too short to measure reports no rate rather than a division by zero.
    if (seconds > 0.0)
        std::snprintf(line, sizeof line, "ran %d ticks in %.3f s (%.0f ticks/s)", ran, seconds,
                      ran / seconds);
    else
        std::snprintf(line, sizeof line, "ran %d ticks in 0.000 s", ran);
    out << line;
    // What the game came to, for checks from outside.
    // It names levels from the files.
    if (GameHooks.Report) out << " | " << PrintableText(GameHooks.Report());
    out << "\n";
    out.flush();
    // The summary is already printed and flushed, so a failed save changes only the exit code and
    // adds the error line.
    int code = 0;
    if (!options.SaveReplayPath.empty()) {
        if (!GameHooks.SaveReplay || !GameHooks.SaveReplay(options.SaveReplayPath, error)) {
            // An empty error means the hook is missing or gave no reason, so a general message is
            // written instead.
            err << "rollix: " << (error.empty() ? "this build cannot save replays" : PrintableText(error))
                << "\n";
            code = 4;
        } else {
            out << "replay saved to " << PrintableText(options.SaveReplayPath) << "\n";
        }
    }
    ReleaseGameTextures();
    ReleaseRenderContext();
    return code;
}

bool LoadRunReplay(const std::string& path, std::string& error) {
    if (!GameHooks.LoadReplay) {
        error = "replay " + path + " cannot be played: this build has no replay loader";
        return false;
    }
    // As with a level, success needs both the hook's true result and a current LoopLevel
    // afterwards.
    return GameHooks.LoadReplay(path, error) && LoopLevel;
}
