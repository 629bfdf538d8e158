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

namespace httplib {
class Server;
}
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
    // Where the request log goes, a line a request; none: no log.
    std::function<void(const std::string&)> Log;
};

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
    bool Admit(const std::string& address);
    void Work();
    TRecordsStore& Store;
    TServiceOptions Options;
    std::unique_ptr<httplib::Server> Server;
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
