// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records service's submissions per second against a real SQLite file
// (WAL): stored straight through the store, and over HTTP on 127.0.0.1 the
// way the game sends them (one keep-alive client).
#include "RecordsService.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each process gets its own directory under the temp path, named by its pid; the database and its
// -wal and -shm files are removed so the benchmark starts from an empty store, and removing a
// missing file is not an error.
fs::path FreshFile(const char* name) {
    const fs::path dir = fs::temp_directory_path() / ("rollix-records-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / name;
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    return file;
}

// A submission of one of 1000 players with three round bests that grow.
std::string Query(int32_t n) {
    // n cycles the player over 1000 to 1999 while the three round values grow with n, so each
    // player's later submissions carry larger values than its earlier ones.
    const int32_t player = 1000 + n % 1000;
    const int32_t a = 100 + n, b = 200 + n, c = 300 + n;
    // The check is the player id minus every number in the records field, in wrapping unsigned
    // arithmetic; for n = 0 it is 1000 − 12000 − 100 − 30000 − 200 − 60000 − 300 = −101600.
    const int32_t check =
        int32_t(uint32_t(player) - 12000u - uint32_t(a) - 30000u - uint32_t(b) - 60000u - uint32_t(c));
    return "ver=L1.14&name=80%2C" + std::to_string(48 + n % 10) + "%2C&playerid=" + std::to_string(player) +
           "&records=Zestars.map~12000%3E" + std::to_string(a) + "~30000%3E" + std::to_string(b) +
           "~60000%3E" + std::to_string(c) + "~&crt=" + std::to_string(check) +
           "&info=1024~768~32~0~0&lang=101%2C";
}

void BM_StoreSubmission(benchmark::State& state) {
    const fs::path file = FreshFile("store.sqlite");
    TRecordsStore store;
    std::string error;
    if (!store.Open(file.string(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int32_t n = 0;
    for (auto _ : state) {
        TSubmission s;
        // Parsing sits inside the timed loop, so each item is a parse plus a store; after
        // SkipWithError the loop must be left, hence the break.
        if (!ParseSubmission(Query(n++), s, error) || store.Submit(s, 1796083200, error) < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSubmission)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HttpSubmission(benchmark::State& state) {
    const fs::path file = FreshFile("http.sqlite");
    TRecordsStore store;
    std::string error;
    if (!store.Open(file.string(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TRecordsService service(store);
    // Port 0 asks for any free port, and Start returns the one it got; zero or less means it could
    // not listen.
    const int port = service.Start("127.0.0.1", 0);
    if (port <= 0) {
        state.SkipWithError("cannot listen");
        return;
    }
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    int32_t n = 0;
    for (auto _ : state) {
        const std::string q = Query(n++);
        // The same query goes both in the URL and as the form body; no response or any status but
        // 200 ends the run.
        auto res = client.Post(("/submit.asp?" + q).c_str(), q, "application/x-www-form-urlencoded");
        if (!res || res->status != 200) {
            state.SkipWithError("a submission was refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HttpSubmission)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
