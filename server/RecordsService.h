// The records service over HTTP: "submit.asp" takes the game's POST and
// answers the record id as plain digits, or a 4xx status and a reason with
// no digits; a GET of "submit.asp" with the display query shows that
// player's records; "/" is the ladder.
#pragma once

#include "RecordsStore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

// The rows each round length shows on the ladder.
constexpr int LadderRows = 20;
// The largest request body taken.
constexpr size_t MaxRequestBody = 8192;

class TRecordsService {
  public:
    explicit TRecordsService(TRecordsStore& store);
    ~TRecordsService();
    TRecordsService(const TRecordsService&) = delete;
    TRecordsService& operator=(const TRecordsService&) = delete;

    // Binds the address (port 0: any free port) and serves on a thread of
    // its own. The bound port, or −1 when it cannot bind.
    int Start(const std::string& host, int port);
    // Stops serving and waits for the thread.
    void Stop();

    // The clock that dates submissions (Unix seconds); tests may pin it.
    std::function<int64_t()> Clock;

  private:
    void Route();
    TRecordsStore& Store;
    std::unique_ptr<httplib::Server> Server;
    std::thread Thread;
};
