// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records service's replay check: the shipped test run of the main
// level (ZestarsTest.gbv, 2,000 ticks) played again headless from the built
// archive and judged, as a worker does. Reported as replays and simulated
// ticks per second of one worker (the checks of a process run one at a time).
#include "ReplayCheck.h"

#include "app/FileSave.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

// The checker readies the game once; it frees it after the benchmarks, while
// the game's own globals are still there.
std::unique_ptr<TReplayChecker> Checker;

void BM_VerifyReplay(benchmark::State& state) {
    if (!Checker) Checker = std::make_unique<TReplayChecker>();
    TReplayChecker& checker = *Checker;
    std::string error;
    static const bool ready = checker.Open(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf", error);
    if (!ready) {
        state.SkipWithError(("the built archive cannot be opened: " + error).c_str());
        return;
    }
    const auto bytes = LoadPlainFile(std::string(ROLLIX_SOURCE_DIR) + "/content/static/Gbvs/ZestarsTest.gbv");
    TReplayFile replay;
    if (!bytes || !TReplayChecker::ReadUpload(*bytes, replay, error)) {
        state.SkipWithError("ZestarsTest.gbv cannot be read");
        return;
    }
    // The claim the run makes: its own score.
    TReplayClaim claim;
    claim.Score = checker.Check(replay, claim).Score;
    int64_t ticks = 0;
    for (auto _ : state) {
        const TReplayVerdict verdict = checker.Check(replay, claim);
        if (!verdict.Verified) {
            state.SkipWithError(("the shipped run is not verified: " + verdict.Reason).c_str());
            break;
        }
        ticks += verdict.Ticks;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["ticks/s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyReplay)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Checker.reset();
    return 0;
}
