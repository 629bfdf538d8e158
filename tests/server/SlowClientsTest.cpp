// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records service against slow clients, on both databases: more
// connections than its request threads, each sending a partial request and
// then a byte now and then, leave /health answered, because every request
// has a deadline to come whole (the slow ones get 408 and are closed); and
// one address holds at most its bound of connections (503 at once beyond
// it), its allowance coming back as they close.
#include "RecordsServerFixture.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

using namespace records_test;

namespace {

// Connections that send the start of a request and then one byte of a
// header every half second, reading whatever the service answers, until the
// service closes them or a minute has passed (a bound for a service that
// never does).
class TSlowClients {
  public:
    TSlowClients(const char* from, int port, int count) {
        for (int i = 0; i < count; ++i) {
            const int sock = ConnectFrom(from, port);
            EXPECT_GE(sock, 0) << "connection " << i << " from " << from;
            if (sock < 0) continue;
            const std::string start = "GET / HTTP/1.1\r\nHost: records\r\nX-Slow: ";
            (void)::send(sock, start.data(), start.size(), MSG_NOSIGNAL);
            Connections.push_back({sock, false, std::string()});
        }
        Thread = std::thread([this] { Run(); });
    }
    ~TSlowClients() {
        Stop = true;
        Thread.join();
        for (const TConnection& c : Connections)
            ::close(c.Sock);
    }
    // Waits (at most a minute) until `count` connections are closed; the
    // connections closed by then.
    int WaitClosed(int count) {
        const Clock::time_point until = Clock::now() + std::chrono::minutes(1);
        while (Clock::now() < until && Closed() < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Closed();
    }
    int Closed() {
        std::lock_guard<std::mutex> hold(Lock);
        return int(
            std::count_if(Connections.begin(), Connections.end(), [](const auto& c) { return c.Closed; }));
    }
    // The closed connections whose answer starts with `status` ("HTTP/1.1 408").
    int ClosedWith(const std::string& status) {
        std::lock_guard<std::mutex> hold(Lock);
        return int(std::count_if(Connections.begin(), Connections.end(),
                                 [&](const auto& c) { return c.Closed && c.Answer.rfind(status, 0) == 0; }));
    }

  private:
    struct TConnection {
        int Sock;
        bool Closed;
        std::string Answer;
    };
    void Run() {
        const Clock::time_point end = Clock::now() + std::chrono::minutes(1);
        Clock::time_point nextByte = Clock::now() + std::chrono::milliseconds(500);
        while (!Stop && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const bool send = Clock::now() >= nextByte;
            if (send) nextByte += std::chrono::milliseconds(500);
            std::lock_guard<std::mutex> hold(Lock);
            for (TConnection& c : Connections) {
                if (c.Closed) continue;
                char buf[512];
                const ssize_t n = ::recv(c.Sock, buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0) c.Answer.append(buf, size_t(n));
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) c.Closed = true;
                if (send && !c.Closed && ::send(c.Sock, "a", 1, MSG_NOSIGNAL) < 0) c.Closed = true;
            }
        }
    }
    std::mutex Lock;
    std::vector<TConnection> Connections;
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

const std::string HealthRequest = "GET /health HTTP/1.1\r\nHost: records\r\nConnection: close\r\n\r\n";

} // namespace

TEST_P(RecordsServerTest, SlowClientsBeyondThePoolLeaveHealthAnswered) {
    StopService();
    Options.Threads = 4;
    Options.RequestSeconds = 1;
    StartService();
    // Twice as many as the threads, from the local proxy's address, which no
    // bound per address holds back: only the deadline frees the threads.
    TSlowClients slow("127.0.0.1", Port, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The answer may wait for the slow ones' deadline, never for them to finish.
    httplib::Client health("127.0.0.1", Port);
    health.set_read_timeout(20, 0);
    auto res = health.Get("/health");
    ASSERT_TRUE(res) << "no answer to /health while slow clients hold the threads";
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "ok\n");
    // Every slow one is told why it is closed.
    EXPECT_EQ(slow.WaitClosed(8), 8);
    EXPECT_EQ(slow.ClosedWith("HTTP/1.1 408 "), 8);
}

TEST_P(RecordsServerTest, OneAddressHoldsAtMostItsBoundOfConnections) {
    std::vector<std::string> lines;
    std::mutex lock;
    StopService();
    Options.Threads = 8;
    Options.RequestSeconds = 60;
    Options.ConnectionsPerAddress = 2;
    Options.Log = [&](const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(line);
    };
    StartService();
    {
        TSlowClients slow("127.0.0.2", Port, 5);
        // Three beyond the bound are answered 503 and closed at once; two stay.
        EXPECT_EQ(slow.WaitClosed(3), 3);
        EXPECT_EQ(slow.ClosedWith("HTTP/1.1 503 "), 3);
        EXPECT_EQ(slow.Closed(), 3);
        // So is a whole request from that address while the two are held,
        // while other addresses are served.
        EXPECT_EQ(Exchange("127.0.0.2", Port, HealthRequest).rfind("HTTP/1.1 503 ", 0), 0u);
        EXPECT_EQ(Exchange("127.0.0.3", Port, HealthRequest).rfind("HTTP/1.1 200 ", 0), 0u);
        EXPECT_EQ(Get("/health"), "ok\n");
        // Each refusal is logged before its answer goes: four so far.
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find(" 127.0.0.2 connection 503 too many connections") !=
                                           std::string::npos;
                                }),
                  4);
    }
    // Once the held connections close, the address is served again (the
    // closes reach the service a moment later: until then it may still be
    // refused).
    std::string answer;
    for (const Clock::time_point until = Clock::now() + std::chrono::seconds(20);
         Clock::now() < until && answer.rfind("HTTP/1.1 200 ", 0) != 0;) {
        answer = Exchange("127.0.0.2", Port, HealthRequest);
        if (answer.rfind("HTTP/1.1 200 ", 0) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer;
    // The log goes to this test's lines: the service stops before they go.
    StopService();
}
