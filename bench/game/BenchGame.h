// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game as the benchmarks over the built content ready it: the archives,
// the texture library and the game hooks of the process, set up once.
#pragma once

#include "app/Ease.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "game/GameMan.h"
#include "level/Mechanics.h"
#include "loop/GameHooks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {
// The archives, texture library and game hooks of the process, set up once.
inline bool GameReady(std::string& why) {
    static std::string error = [] {
        const std::string archive = std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf";
        if (!std::filesystem::exists(archive)) return "no " + archive + ": build the content first";
        SetLogSink([](const std::string& line) {
            if (std::getenv("ROLLIX_BENCH_LOG")) std::fprintf(stderr, "%s\n", line.c_str());
        });
        FillEaseTables();
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        TexLib.LoadLibrary();
        CreateMechanics();
        InstallGameHooks();
        return std::string();
    }();
    why = error;
    return error.empty();
}

inline void ReportMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MB"] = double(usage.ru_maxrss) / 1024.0;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf", ec);
    state.counters["archive MB"] = ec ? 0.0 : double(bytes) / (1024.0 * 1024.0);
}

#ifdef ROLLIX_SOURCE_DIR
// The shipped replays of the levels, sorted: a replay named after a level
// source is a run of that level; the others (the performance test's run of
// the main level) are not.
inline std::vector<std::filesystem::path> ShippedLevelReplays() {
    const std::filesystem::path root(ROLLIX_SOURCE_DIR);
    std::vector<std::filesystem::path> replays;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root / "content/static/Gbvs", ec))
        if (e.path().extension() == ".gbv" &&
            std::filesystem::exists(root / "content/levels" / (e.path().stem().string() + ".json")))
            replays.push_back(e.path());
    std::sort(replays.begin(), replays.end());
    return replays;
}
#endif

} // namespace
