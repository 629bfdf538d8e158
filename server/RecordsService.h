// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records service over HTTP: "submit.asp" takes the game's POST and
// answers the record id as plain digits, or a 4xx status and a reason with
// no digits; a GET of "submit.asp" with the display query shows that
// player's records; "/" is the ladder. "replay.asp" takes the replay of a
// record's run (POST, the ".gbv" as the body) and tells how its check went
// (GET); "health" answers "ok" while the database answers.
//
// Replays are checked off the request path: they wait in the database, and
// a fixed number of worker threads each take one at a time (a process
// without a checker leaves them to another process sharing the database).
#pragma once

#include "RecordsStore.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TGuardedServer;
class TReplayChecker;

// The rows each round length shows on the ladder.
constexpr int LadderRows = 20;
// The largest submission body taken, and the largest replay.
constexpr size_t MaxRequestBody = 8192;
constexpr size_t MaxReplayBody = 1 << 20;

struct TServiceOptions {
    // Requests per second each address may make, and how many it may make at
    // once after a pause; 0: no limit.
    int RatePerSecond = 0;
    int RateBurst = 0;
    // The replay checker and its worker threads (none: replays only wait).
    TReplayChecker* Checker = nullptr;
    int Workers = 1;
    // Uploads are refused (503) while this many replays wait.
    int MaxWaitingReplays = 256;
    // The threads that serve requests, the time a request has to come whole
    // and be answered, and the connections one address may hold at once
    // (0: no bound; the local proxy, 127.0.0.1 or ::1, is never bounded).
    int Threads = 8;
    int RequestSeconds = 20;
    int ConnectionsPerAddress = 8;
    // Where the request log goes, a line a request and one for each
    // connection refused or cut off; none: no log. What came from a client
    // in a line is escaped (control bytes, backslashes and bytes past
    // ASCII as \xNN), so one line stays one line.
    std::function<void(const std::string&)> Log;
};

// Text for the log: control bytes, DEL, backslashes and bytes past ASCII as
// \xNN, the rest as it is.
std::string LogEscaped(const std::string& text);

class TRecordsService {
  public:
    explicit TRecordsService(TRecordsStore& store, TServiceOptions options = {});
    ~TRecordsService();
    TRecordsService(const TRecordsService&) = delete;
    TRecordsService& operator=(const TRecordsService&) = delete;

    // Binds the address (port 0: any free port) and serves on a thread of
    // its own, with the replay workers. The bound port, or −1 when it cannot bind.
    int Start(const std::string& host, int port);
    // Stops taking connections, lets the requests under way finish (every
    // answered write is committed before its answer), lets each worker end
    // its check, and waits for them all.
    void Stop();

    // The clock that dates submissions (Unix seconds); tests may pin it.
    std::function<int64_t()> Clock;
    // Replays checked by this process since it started.
    std::atomic<int64_t> ReplaysChecked{0};

  private:
    void Route();
    void LogLine(const std::string& line) const;
    bool Admit(const std::string& address);
    void Work();
    TRecordsStore& Store;
    TServiceOptions Options;
    std::unique_ptr<TGuardedServer> Server;
    std::thread Thread;
    std::vector<std::thread> Workers;
    std::mutex WakeLock;
    std::condition_variable Wake;
    bool Stopping = false;
    struct TBucket {
        double Tokens = 0;
        int64_t Last = 0; // steady clock, microseconds
    };
    std::mutex RateLock;
    std::map<std::string, TBucket> Buckets;
};
