// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite side of the records database: one connection in WAL mode,
// one transaction at a time.
#include "RecordsDb.h"

#include <sqlite3.h>

#include <mutex>

namespace {

// Implements the records database on one SQLite connection, opened in serialized (full-mutex) mode
// and switched to WAL journaling with NORMAL sync and foreign keys on. TSqliteTransaction runs
// single statements: it prepares one, binds parameters by the names $1, $2 …, steps through all
// rows and returns every column as text. TSqliteDb::Transact serializes the work under its own
// mutex and wraps it in BEGIN (BEGIN IMMEDIATE for writes) and COMMIT. It rolls back when the work
// or the commit fails. OpenSqliteDb returns a database only when its Open succeeded.
class TSqliteTransaction : public TDbTransaction {
  public:
    explicit TSqliteTransaction(sqlite3* db) : Db(db) {}
    bool Query(const std::string& sql, const std::vector<TDbValue>& params, TDbRows* rows,
               std::string& error) override {
        sqlite3_stmt* s = nullptr;
        // Prepare can succeed with a null statement for SQL that holds only whitespace or
        // comments; that counts as a failure here. Finalizing a null statement is harmless.
        if (sqlite3_prepare_v2(Db, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK || !s) {
            error = sqlite3_errmsg(Db);
            sqlite3_finalize(s);
            return false;
        }
        bool ok = true;
        for (size_t i = 0; i < params.size() && ok; ++i) {
            // params[i] binds to $(i+1). A parameter the SQL does not name gives index 0 and is
            // skipped, so one list can serve statements that use only some of its values.
            const std::string name = "$" + std::to_string(i + 1);
            const int at = sqlite3_bind_parameter_index(s, name.c_str());
            if (at == 0) continue;
            const TDbValue& v = params[i];
            ok = (v.IsInt ? sqlite3_bind_int64(s, at, v.Int)
                          : sqlite3_bind_text(s, at, v.Text.data(), int(v.Text.size()), SQLITE_TRANSIENT)) ==
                 SQLITE_OK;
        }
        int step = SQLITE_ROW;
        // With no rows wanted, the statement is still stepped to the end, so statements that
        // return rows run in full.
        while (ok && (step = sqlite3_step(s)) == SQLITE_ROW) {
            if (!rows) continue;
            TDbRow row;
            for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
                // A NULL column becomes an empty string. The byte count is read after the text
                // conversion, so the length matches the converted text.
                const unsigned char* t = sqlite3_column_text(s, c);
                row.emplace_back(
                    t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, c)))
                      : std::string());
            }
            rows->push_back(std::move(row));
        }
        // A failed bind, or any step result other than DONE, fails the call; rows appended before
        // the failure stay in rows.
        if (!ok || step != SQLITE_DONE) {
            error = sqlite3_errmsg(Db);
            ok = false;
        }
        sqlite3_finalize(s);
        return ok;
    }
    int SchemaVersion(std::string& error) override {
        TDbRows rows;
        if (!Query("PRAGMA user_version;", {}, &rows, error) || rows.empty()) return -1;
        return std::stoi(rows[0][0]);
    }
    bool SetSchemaVersion(int version, std::string& error) override {
        return Query("PRAGMA user_version=" + std::to_string(version) + ";", {}, nullptr, error);
    }

  private:
    sqlite3* Db;
};

class TSqliteDb : public TRecordsDb {
  public:
    ~TSqliteDb() override {
        if (Db) sqlite3_close(Db);
    }
    bool Open(const std::string& path, std::string& error) {
        // If opening fails, SQLite may still have allocated a handle in Db; the destructor closes
        // it.
        if (sqlite3_open_v2(path.c_str(), &Db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            error = path + ": " + (Db ? sqlite3_errmsg(Db) : "cannot open");
            return false;
        }
        // Waits up to 5000 ms for locks held by other connections before a statement fails as
        // busy.
        sqlite3_busy_timeout(Db, 5000);
        TSqliteTransaction t(Db);
        TDbRows rows;
        if (!t.Query("PRAGMA journal_mode=WAL;", {}, &rows, error)) {
            error = path + ": " + error;
            return false;
        }
        const std::string mode = rows.empty() || rows[0].empty() ? "" : rows[0][0];
        if (mode != "wal") {
            error = path + ": the database does not take the WAL journal (" + mode + ")";
            return false;
        }
        if (!t.Query("PRAGMA synchronous=NORMAL;", {}, nullptr, error) ||
            !t.Query("PRAGMA foreign_keys=ON;", {}, nullptr, error)) {
            error = path + ": " + error;
            return false;
        }
        return true;
    }
    bool Transact(bool write, const std::function<bool(TDbTransaction&, std::string&)>& work,
                  std::string& error) override {
        std::lock_guard<std::mutex> hold(Lock);
        TSqliteTransaction t(Db);
        // BEGIN IMMEDIATE takes the write lock at the start, so a writer waits or fails at BEGIN
        // rather than partway through its work.
        if (!t.Query(write ? "BEGIN IMMEDIATE;" : "BEGIN;", {}, nullptr, error)) return false;
        // Rollback errors go to a scratch string, so error keeps the reason the work or the commit
        // gave.
        std::string ignored;
        if (!work(t, error)) {
            t.Query("ROLLBACK;", {}, nullptr, ignored);
            return false;
        }
        if (!t.Query("COMMIT;", {}, nullptr, error)) {
            t.Query("ROLLBACK;", {}, nullptr, ignored);
            return false;
        }
        return true;
    }
    bool IsPostgres() const override { return false; }

  private:
    sqlite3* Db = nullptr;
    std::mutex Lock;
};

} // namespace

std::unique_ptr<TRecordsDb> OpenSqliteDb(const std::string& path, std::string& error) {
    auto db = std::make_unique<TSqliteDb>();
    if (!db->Open(path, error)) return nullptr;
    return db;
}
