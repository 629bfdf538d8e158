// The records service's replay check: the shipped test run of the main
// level (ZestarsTest.gbv, 1872 ticks) played again headless from the built
// archive and judged, as a worker does. Reported as replays and simulated
// ticks per second of one worker (the checks of a process run one at a time).
#include "ReplayCheck.h"

#include "app/FileSave.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_VerifyReplay(benchmark::State& state) {
    // Kept to the process's end: the game's globals go before function statics would.
    static TReplayChecker& checker = *new TReplayChecker;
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
