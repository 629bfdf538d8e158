// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuardedServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the socket to be ready for `events` until `until`; false when
// that time passes first or the socket fails.
bool WaitReady(int sock, short events, Clock::time_point until) {
    // Polls in slices of at most one second until the time runs out, retrying after EINTR.
    // Rounding up matters: with 0.4 ms left, left is 1 rather than 0, so the last fraction is
    // still waited for instead of failing early.
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{sock, events, 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(left, 1000)));
        // A hang-up or error also counts as ready, so the caller's recv or send runs and reports
        // the failure itself. A return of 0 loops back to recheck the time.
        if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (r < 0 && errno != EINTR) return false;
    }
}

// NI_NUMERICHOST gives the address in numeric form without a name lookup. Returns an empty string
// when getnameinfo fails.
std::string NumericHost(const sockaddr_storage& addr, socklen_t len) {
    char host[NI_MAXHOST] = "";
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0)
        return std::string();
    return host;
}

// The port is returned in host byte order; families other than IPv4 and IPv6 give 0.
int PortOf(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return 0;
}

// One request's reads and writes on the connection, each bounded by the
// per-read (per-write) timeout and all of them by the request's deadline.
// Reads go through a buffer: the request line and headers are read a byte
// at a time.
class TDeadlineStream final : public httplib::Stream {
  public:
    TDeadlineStream(int sock, Clock::time_point deadline, std::chrono::microseconds readTimeout,
                    std::chrono::microseconds writeTimeout)
        : Sock(sock), Deadline(deadline), ReadTimeout(readTimeout), WriteTimeout(writeTimeout) {}

    // Bytes already buffered count as readable without polling the socket.
    bool is_readable() const override { return Begin < End || Wait(POLLIN, ReadTimeout); }
    bool is_writable() const override { return Wait(POLLOUT, WriteTimeout); }

    // Refills the buffer only when it is empty, with one recv of up to 4096 bytes, then hands out
    // as much as was asked for. For example, if recv gets 100 bytes, a one-byte read returns 1 and
    // the next 99 one-byte reads copy from the buffer with no system call.
    ssize_t read(char* ptr, size_t size) override {
        if (Begin >= End) {
            if (!Wait(POLLIN, ReadTimeout)) return -1;
            ssize_t n;
            do
                n = ::recv(Sock, Buffer, sizeof Buffer, 0);
            while (n < 0 && errno == EINTR);
            // 0 (peer closed) and -1 (error) are passed through unchanged and leave the buffer
            // empty.
            if (n <= 0) return n;
            Begin = 0;
            End = size_t(n);
        }
        const size_t n = std::min(size, End - Begin);
        std::memcpy(ptr, Buffer + Begin, n);
        Begin += n;
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        // A send may be partial; the byte count is returned for the caller to continue.
        // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE.
        if (!Wait(POLLOUT, WriteTimeout)) return -1;
        ssize_t n;
        do
            n = ::send(Sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        // Set once any byte of the answer has left. This later decides between sending a 408 and
        // cutting the connection.
        if (n > 0) Answered = true;
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        // When getpeername fails, ip and port keep whatever the caller passed in.
        if (getpeername(Sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
        ip = NumericHost(addr, len);
        port = PortOf(addr);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getsockname(Sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
        ip = NumericHost(addr, len);
        port = PortOf(addr);
    }
    socket_t socket() const override { return Sock; }

    // Whether the deadline ended a read or a write of this request.
    bool Expired() const { return DeadlinePassed; }
    // Whether any byte of the request has come, and of the answer gone.
    bool Started() const { return End > 0; }
    bool AnswerBegun() const { return Answered; }

  private:
    // Waits for the sooner of the per-operation timeout and the request deadline. For example,
    // with the deadline 3 s away and a 5 s read timeout, it waits 3 s and then marks
    // DeadlinePassed. A plain per-operation timeout returns false without marking anything.
    bool Wait(short events, std::chrono::microseconds timeout) const {
        const Clock::time_point now = Clock::now();
        if (now >= Deadline) {
            DeadlinePassed = true;
            return false;
        }
        const Clock::time_point until = std::min(Deadline, now + timeout);
        if (WaitReady(Sock, events, until)) return true;
        if (Clock::now() >= Deadline) DeadlinePassed = true;
        return false;
    }

    int Sock;
    Clock::time_point Deadline;
    std::chrono::microseconds ReadTimeout, WriteTimeout;
    // Mutable because the const is_readable and is_writable call Wait, which sets this flag.
    mutable bool DeadlinePassed = false;
    bool Answered = false;
    char Buffer[4096];
    size_t Begin = 0, End = 0;
};

// A short answer on a connection the guard ends, sent without waiting, and
// the connection closed after what the client still sends is drained
// briefly (closing over unread bytes would reset the connection and lose
// the answer).
void AnswerAndClose(int sock, int status, const char* reason, const std::string& text) {
    // Content-Length includes the trailing newline. For example, "too many connections from this
    // address" has 38 characters, so the length is 39.
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                               "\r\nConnection: close\r\nContent-Type: text/plain; charset=utf-8\r\n"
                               "Content-Length: " +
                               std::to_string(text.size() + 1) + "\r\n\r\n" + text + "\n";
    (void)::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(sock, SHUT_WR);
    // Draining lasts at most 200 ms and stops at the first recv that returns 0 or an error.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(200);
    char sink[4096];
    while (WaitReady(sock, POLLIN, until) && ::recv(sock, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    ::close(sock);
}

// Only these two exact strings are exempt from the per-address bound.
bool IsLocalProxy(const std::string& address) {
    return address == "127.0.0.1" || address == "::1";
}

} // namespace

// Returns an empty string when getpeername fails. Enter then counts such connections under that
// empty key.
std::string PeerAddress(int sock) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return std::string();
    return NumericHost(addr, len);
}

TGuardedServer::TGuardedServer(TGuardOptions options) : Options(std::move(options)) {
    // Threads is raised to at least 1.
    const size_t threads = size_t(std::max(Options.Threads, 1));
    // The server owns the pool it is given and deletes it when it stops.
    new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
}

int TGuardedServer::TimedOut() const {
    std::lock_guard<std::mutex> hold(Lock);
    return TimedOutCount;
}

int TGuardedServer::Refused() const {
    std::lock_guard<std::mutex> hold(Lock);
    return RefusedCount;
}

// The bound applies only when ConnectionsPerAddress is positive and the address is not loopback.
// For example, with a bound of 2 and two connections open from one address, a third is refused:
// Open stays at 2 and RefusedCount rises. Loopback connections are counted in Open but are never
// refused.
bool TGuardedServer::Enter(const std::string& address) {
    std::lock_guard<std::mutex> hold(Lock);
    if (Options.ConnectionsPerAddress > 0 && !IsLocalProxy(address) &&
        Open[address] >= Options.ConnectionsPerAddress) {
        ++RefusedCount;
        return false;
    }
    ++Open[address];
    return true;
}

void TGuardedServer::Leave(const std::string& address) {
    std::lock_guard<std::mutex> hold(Lock);
    auto it = Open.find(address);
    // The entry is erased when its count reaches zero, so the map holds only addresses with open
    // connections.
    if (it != Open.end() && --it->second <= 0) Open.erase(it);
}

bool TGuardedServer::WaitForRequest(socket_t sock, Clock::time_point deadline) const {
    // Waits until the sooner of the request deadline and the keep-alive timeout.
    const Clock::time_point until =
        std::min(deadline, Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_));
    // In short steps, so that a stopping server does not wait for idle clients.
    while (svr_sock_ != INVALID_SOCKET) {
        // Each step is at most 100 ms, so the loop notices within that time when the listening
        // socket becomes INVALID_SOCKET.
        const Clock::time_point step = std::min(until, Clock::now() + std::chrono::milliseconds(100));
        if (WaitReady(sock, POLLIN, step)) return true;
        if (Clock::now() >= until) return false;
    }
    return false;
}

bool TGuardedServer::process_and_close_socket(socket_t sock) {
    const std::string address = PeerAddress(sock);
    // A refused connection is answered 503 and closed here, and true is returned without serving
    // any request.
    if (!Enter(address)) {
        if (Options.Log) Options.Log(address + " connection 503 too many connections from this address");
        AnswerAndClose(sock, 503, "Service Unavailable", "too many connections from this address");
        return true;
    }
    const std::chrono::microseconds readTimeout =
        std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
    const std::chrono::microseconds writeTimeout =
        std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
    bool served = false, timedOut = false, answerBegun = false;
    // Serves at most keep_alive_max_count_ requests. When left is 1, process_request is told this
    // is the last request on the connection.
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
        // Each request's deadline starts before waiting for its first byte, so idle time between
        // requests counts against it.
        const Clock::time_point deadline = Clock::now() + Options.RequestDeadline;
        if (!WaitForRequest(sock, deadline)) break;
        TDeadlineStream stream(sock, deadline, readTimeout, writeTimeout);
        bool closed = false;
        served = process_request(stream, left == 1, closed, [](httplib::Request&) {});
        // A connection counts as timed out only if the deadline ended a read or write after this
        // request's first byte had arrived. Idling with no bytes ends quietly through
        // WaitForRequest instead.
        if (stream.Expired() && stream.Started()) {
            timedOut = true;
            answerBegun = stream.AnswerBegun();
            break;
        }
        if (!served || closed) break;
    }
    // Leave runs before the timeout answer, which may block for up to 200 ms while draining, so
    // the address's slot is freed first.
    Leave(address);
    if (timedOut) {
        {
            std::lock_guard<std::mutex> hold(Lock);
            ++TimedOutCount;
        }
        char seconds[32];
        // Milliseconds become seconds with one decimal; the default of 20000 gives "20.0".
        std::snprintf(seconds, sizeof seconds, "%.1f", double(Options.RequestDeadline.count()) / 1000.0);
        if (Options.Log)
            Options.Log(address + " connection 408 the request was not read and answered within " + seconds +
                        " s");
        // An answer already under way is cut off; otherwise the client is told why.
        if (answerBegun) {
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
        } else {
            AnswerAndClose(sock, 408, "Request Timeout", "the request did not come whole in time");
        }
        return false;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    // Reports whether the last request handled was served.
    return served;
}
