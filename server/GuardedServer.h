// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP server of the records service, guarded against slow clients.
//
// cpp-httplib serves each connection on one thread of a fixed pool and bounds
// only each read, so a client that sends a byte every few seconds holds a
// thread for as long as it likes, and a handful of them stop the service.
// This server reads and answers each request within a whole-request
// deadline (counted from when the connection is ready for the request, so
// idling counts too), answers 408 and closes when it passes, and serves at
// most a bounded number of connections from one address at once (503 and
// closed beyond it). The local reverse proxy (127.0.0.1 or ::1) is not
// bounded: it bounds its own clients.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

struct TGuardOptions {
    // The request threads of the pool.
    int Threads = 8;
    // The time a request has to arrive whole and be answered.
    std::chrono::milliseconds RequestDeadline{20000};
    // Connections one address may hold at once; 0: no bound.
    int ConnectionsPerAddress = 0;
    // Where a refused or timed-out connection is told (a line without the
    // time); none: nowhere.
    std::function<void(const std::string&)> Log;
};

class TGuardedServer : public httplib::Server {
  public:
    explicit TGuardedServer(TGuardOptions options);

    // Connections the guard closed: ended by the deadline, refused for their address.
    int TimedOut() const;
    int Refused() const;

  private:
    bool process_and_close_socket(socket_t sock) override;
    bool Enter(const std::string& address);
    void Leave(const std::string& address);
    // Waits for the first byte of a request until the deadline, giving up
    // early when the server stops or the client has nothing more to ask.
    bool WaitForRequest(socket_t sock, std::chrono::steady_clock::time_point deadline) const;

    TGuardOptions Options;
    mutable std::mutex Lock;
    std::map<std::string, int> Open;
    int TimedOutCount = 0;
    int RefusedCount = 0;
};

// The peer's address as the request's remote_addr gives it ("127.0.0.1", "::1").
std::string PeerAddress(int sock);
