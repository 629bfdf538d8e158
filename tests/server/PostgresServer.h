// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A PostgreSQL server of the tests' own: made with initdb in a temporary
// folder and started with pg_ctl on a Unix socket there (no TCP port), from
// the Debian package's programs (/usr/lib/postgresql/*/bin). The server
// refuses to run as root, so under root it runs as the user "nobody" with
// the folder given to that user. Each test takes a fresh database of it.
#pragma once

#include <pqxx/pqxx>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace records_test {

class TPostgresServer {
  public:
    // The one server of this test process, started at its first use; its
    // reason is set when it cannot start.
    static TPostgresServer& Get() {
        static TPostgresServer server;
        return server;
    }
    bool Running() const { return Started; }
    const std::string& Why() const { return Reason; }
    // A new empty database on the server and its address.
    std::string FreshDatabase() {
        static std::atomic<int> serial{0};
        const std::string name = "records_" + std::to_string(serial++);
        pqxx::connection c(Address("postgres"));
        pqxx::nontransaction n(c);
        n.exec("DROP DATABASE IF EXISTS " + name);
        n.exec("CREATE DATABASE " + name);
        return Address(name);
    }
    std::string Address(const std::string& database) const {
        return "postgresql://rollix@/" + database + "?host=" + Dir.string() + "&port=5432";
    }
    ~TPostgresServer() {
        if (Started) Run(Bin / "pg_ctl", "-D '" + (Dir / "data").string() + "' -m fast -w stop");
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

  private:
    TPostgresServer() {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", ec))
            if (fs::exists(version.path() / "bin" / "initdb") &&
                fs::exists(version.path() / "bin" / "pg_ctl"))
                Bin = version.path() / "bin";
        if (Bin.empty()) {
            Reason = "PostgreSQL's initdb and pg_ctl are not installed (scripts/deps.sh --test installs the "
                     "package postgresql)";
            return;
        }
        Dir = fs::temp_directory_path() / ("rollix-pg-" + std::to_string(::getpid()));
        fs::remove_all(Dir, ec);
        fs::create_directories(Dir);
        if (::geteuid() == 0) {
            // The server's own user must own its folder, and reach it.
            User = "nobody";
            if (std::system(("chown nobody '" + Dir.string() + "'").c_str()) != 0) {
                Reason = "cannot give " + Dir.string() + " to the user nobody";
                return;
            }
            fs::permissions(Dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        }
        const std::string data = (Dir / "data").string();
        if (!Run(Bin / "initdb", "-D '" + data + "' -U rollix -A trust -E UTF8 --locale=C --no-sync")) {
            Reason = "initdb failed: see " + (Dir / "pg.log").string();
            return;
        }
        if (!Run(Bin / "pg_ctl",
                 "-D '" + data + "' -l '" + (Dir / "server.log").string() + "' -w -t 60 -o \"-k '" +
                     Dir.string() + "' -c listen_addresses='' -c fsync=off -c max_connections=200\" start")) {
            Reason = "pg_ctl could not start the server: see " + (Dir / "server.log").string();
            return;
        }
        Started = true;
    }
    bool Run(const std::filesystem::path& program, const std::string& arguments) {
        const std::string line =
            "'" + program.string() + "' " + arguments + " >> '" + (Dir / "pg.log").string() + "' 2>&1";
        std::string command =
            User.empty() ? line : "runuser -u " + User + " -- sh -c \"cd / && " + Escape(line) + "\"";
        return std::system(command.c_str()) == 0;
    }
    static std::string Escape(const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
            out += c;
        }
        return out;
    }
    std::filesystem::path Bin, Dir;
    std::string User, Reason;
    bool Started = false;
};

} // namespace records_test
