// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The PostgreSQL side of the records database: a pool of libpqxx
// connections, one per transaction at a time. Nothing else is kept in the
// process: every service sharing the server sees the same records.
#include "RecordsDb.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// Adapts one libpqxx transaction to the TDbTransaction calls. It holds a reference to the
// pqxx::work it is given, so it must not outlive the Transact call that made it.
class TPgTransaction : public TDbTransaction {
  public:
    explicit TPgTransaction(pqxx::work& work) : Work(work) {}
    bool Query(const std::string& sql, const std::vector<TDbValue>& params, TDbRows* rows,
               std::string& error) override {
        try {
            std::vector<std::string> texts;
            texts.reserve(params.size());
            // Every parameter is sent as text, a number by its decimal form, and the server
            // converts it to the type the statement needs.
            for (const TDbValue& v : params)
                texts.push_back(v.IsInt ? std::to_string(v.Int) : v.Text);
            // Any libpqxx failure, from a syntax error to a lost connection, is caught below and
            // returned as false with its message. The caller's work can then stop, and the
            // transaction is not committed.
            const pqxx::result r = Work.exec_params(sql, pqxx::prepare::make_dynamic_params(texts));
            if (rows)
                for (const auto& row : r) {
                    TDbRow out;
                    for (const auto& field : row)
                        out.emplace_back(field.is_null() ? std::string()
                                                         : std::string(field.c_str(), field.size()));
                    rows->push_back(std::move(out));
                }
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    int SchemaVersion(std::string& error) override {
        // One service migrates at a time; the others wait here and then find
        // the schema up to date.
        TDbRows rows;
        // The table is created on first use, and COALESCE turns an empty table into version 0, so
        // a fresh database reads as 0 rather than -1.
        if (!Query("SELECT pg_advisory_xact_lock(7065746)", {}, nullptr, error) ||
            !Query("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {}, nullptr,
                   error) ||
            !Query("SELECT COALESCE(MAX(version), 0) FROM schema_version", {}, &rows, error) || rows.empty())
            return -1;
        return std::stoi(rows[0][0]);
    }
    bool SetSchemaVersion(int version, std::string& error) override {
        // Deleting first keeps the table at a single row.
        return Query("DELETE FROM schema_version", {}, nullptr, error) &&
               Query("INSERT INTO schema_version (version) VALUES ($1)", {version}, nullptr, error);
    }

  private:
    pqxx::work& Work;
};

class TPostgresDb : public TRecordsDb {
  public:
    bool Open(const std::string& address, int poolSize, std::string& error) {
        Address = address;
        try {
            // At least one connection is made even for a pool size of zero or less. If any
            // connection fails, those already made are freed with this object when the caller
            // drops it.
            for (int i = 0; i < std::max(1, poolSize); ++i)
                Idle.push_back(std::make_unique<pqxx::connection>(address));
        } catch (const std::exception& e) {
            error = "PostgreSQL: " + std::string(e.what());
            return false;
        }
        return true;
    }
    // The write flag is ignored here.
    bool Transact(bool, const std::function<bool(TDbTransaction&, std::string&)>& work,
                  std::string& error) override {
        std::unique_ptr<pqxx::connection> c = Borrow();
        bool ok = false;
        try {
            // A null slot, which Return leaves for a broken connection, or a closed connection is
            // replaced before use.
            if (!c || !c->is_open()) c = std::make_unique<pqxx::connection>(Address);
            pqxx::work w(*c);
            TPgTransaction t(w);
            // When the work returns false, w is destroyed without a commit, which libpqxx rolls
            // back.
            if (work(t, error)) {
                w.commit();
                ok = true;
            }
        } catch (const pqxx::in_doubt_error& e) {
            error = "PostgreSQL: the commit's outcome is unknown: " + std::string(e.what());
        } catch (const std::exception& e) {
            error = "PostgreSQL: " + std::string(e.what());
        }
        // The connection is returned on every path, even after an exception, so the pool never
        // shrinks and a waiting Borrow is woken.
        Return(std::move(c));
        return ok;
    }
    bool IsPostgres() const override { return true; }

  private:
    // Blocks while all connections are in use. Idle's size stays the pool size, since each Borrow
    // is paired with one Return.
    std::unique_ptr<pqxx::connection> Borrow() {
        std::unique_lock<std::mutex> hold(Lock);
        Freed.wait(hold, [this] { return !Idle.empty(); });
        auto c = std::move(Idle.back());
        Idle.pop_back();
        return c;
    }
    void Return(std::unique_ptr<pqxx::connection> c) {
        {
            std::lock_guard<std::mutex> hold(Lock);
            // A broken connection is made anew at its next use.
            Idle.push_back(c && c->is_open() ? std::move(c) : nullptr);
        }
        Freed.notify_one();
    }
    std::string Address;
    std::vector<std::unique_ptr<pqxx::connection>> Idle;
    std::mutex Lock;
    std::condition_variable Freed;
};

} // namespace

// Declared here so OpenRecordsDb can fall back to SQLite; that path takes no pool size.
std::unique_ptr<TRecordsDb> OpenSqliteDb(const std::string& path, std::string& error);

bool IsPostgresAddress(const std::string& where) {
    // rfind from position 0 matches only at the start, so this is a prefix test.
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::unique_ptr<TRecordsDb> OpenRecordsDb(const std::string& where, int poolSize, std::string& error) {
    if (!IsPostgresAddress(where)) return OpenSqliteDb(where, error);
    auto db = std::make_unique<TPostgresDb>();
    if (!db->Open(where, poolSize, error)) return nullptr;
    return db;
}
