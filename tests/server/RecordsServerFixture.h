// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A records service of a test: a real SQLite file in a folder of its own, or
// a fresh database of a real PostgreSQL server (the test's parameter), and
// the real HTTP service on 127.0.0.1 at a free port, with a client for it.
#pragma once

#include "PostgresServer.h"
#include "RecordsService.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace records_test {

namespace fs = std::filesystem;

// The submission query the game builds, with its values percent-encoded
// (",", ">" and the escapes of the name as the game sends them).
inline std::string CodesOf(const std::u16string& text) {
    std::string out;
    for (char16_t u : text)
        out += std::to_string(unsigned(u)) + "%2C";
    return out;
}

struct TRound {
    int32_t Length, Score;
};

inline std::string SubmissionQuery(const std::u16string& name, int32_t playerId,
                                   const std::vector<TRound>& rounds) {
    std::string records = "Zestars.map~";
    uint32_t check = uint32_t(playerId);
    for (const TRound& r : rounds) {
        records += std::to_string(r.Length) + "%3E" + std::to_string(r.Score) + "~";
        check -= uint32_t(r.Length);
        check -= uint32_t(r.Score);
    }
    return "ver=L1.14&name=" + CodesOf(name) + "&playerid=" + std::to_string(playerId) +
           "&records=" + records + "&crt=" + std::to_string(int32_t(check)) +
           "&info=1024~768~32~0~0&lang=" + CodesOf(u"english");
}

using Clock = std::chrono::steady_clock;

// A TCP connection to the service on 127.0.0.1 from a chosen loopback address.
inline int ConnectFrom(const char* from, int port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(sock, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

// One request sent whole from an address, and the answer read to its close
// (at most `bound` long).
inline std::string Exchange(const char* from, int port, const std::string& request,
                            std::chrono::seconds bound = std::chrono::seconds(20)) {
    const int sock = ConnectFrom(from, port);
    if (sock < 0) return "no connection";
    (void)::send(sock, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    const Clock::time_point until = Clock::now() + bound;
    while (Clock::now() < until) {
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::recv(sock, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, size_t(n));
    }
    ::close(sock);
    return answer;
}

// The databases every service test runs against.
inline const std::string Backends[] = {"sqlite", "postgresql"};

class RecordsServerTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        Dir = fs::temp_directory_path() /
              ("rollix-records-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        if (GetParam() == "postgresql") {
            TPostgresServer& server = TPostgresServer::Get();
            if (!server.Running()) GTEST_SKIP() << server.Why();
            Where = server.FreshDatabase();
        } else {
            Where = (Dir / "records.sqlite").string();
        }
        StartService();
    }
    // Runs SQL straight on the database, past the service; the rows as text.
    std::vector<std::vector<std::string>> Sql(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        if (GetParam() == "postgresql") {
            pqxx::connection c(Where);
            pqxx::work w(c);
            for (const auto& row : w.exec(sql)) {
                rows.emplace_back();
                for (const auto& field : row)
                    rows.back().push_back(field.is_null() ? "" : field.c_str());
            }
            w.commit();
            return rows;
        }
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(Where.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        const char* rest = sql.c_str();
        while (rest && *rest) {
            EXPECT_EQ(sqlite3_prepare_v2(db, rest, -1, &q, &rest), SQLITE_OK) << sqlite3_errmsg(db);
            if (!q) break;
            while (sqlite3_step(q) == SQLITE_ROW) {
                rows.emplace_back();
                for (int i = 0; i < sqlite3_column_count(q); ++i) {
                    const unsigned char* t = sqlite3_column_text(q, i);
                    rows.back().push_back(t ? reinterpret_cast<const char*>(t) : "");
                }
            }
            sqlite3_finalize(q);
            q = nullptr;
        }
        sqlite3_close(db);
        return rows;
    }
    // Sets the schema version the way each database keeps it.
    void SetSchemaVersion(int version) {
        Sql(GetParam() == "postgresql" ? "UPDATE schema_version SET version = " + std::to_string(version)
                                       : "PRAGMA user_version=" + std::to_string(version));
    }
    void TearDown() override {
        StopService();
        fs::remove_all(Dir);
    }
    void StartService(int port = 0) {
        Store = std::make_unique<TRecordsStore>();
        std::string error;
        ASSERT_TRUE(Store->Open(Where, error)) << error;
        Service = std::make_unique<TRecordsService>(*Store, Options);
        Service->Clock = [] { return int64_t(1796083200); }; // 2026-12-01
        Port = Service->Start("127.0.0.1", port);
        ASSERT_GT(Port, 0);
        Client = std::make_unique<httplib::Client>("127.0.0.1", Port);
    }
    void StopService() {
        Client.reset();
        Service.reset();
        Store.reset();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(Port) + "/"; }
    // The game's POST: the query in the address and as the body.
    httplib::Result Post(const std::string& query) {
        return Client->Post(("/submit.asp?" + query).c_str(), query, "application/x-www-form-urlencoded");
    }
    // The record id of an accepted submission.
    std::string Submit(const std::u16string& name, int32_t playerId, const std::vector<TRound>& rounds) {
        auto res = Post(SubmissionQuery(name, playerId, rounds));
        EXPECT_TRUE(res);
        if (!res) return "";
        EXPECT_EQ(res->status, 200) << res->body;
        return res->body;
    }
    std::string Get(const std::string& path, int* status = nullptr) {
        auto res = Client->Get(path.c_str());
        EXPECT_TRUE(res);
        if (!res) return "";
        if (status) *status = res->status;
        return res->body;
    }

    fs::path Dir;
    std::string Where; // the SQLite file or the PostgreSQL address
    TServiceOptions Options;
    std::unique_ptr<TRecordsStore> Store;
    std::unique_ptr<TRecordsService> Service;
    std::unique_ptr<httplib::Client> Client;
    int Port = 0;
};

} // namespace records_test
