// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records service's database, behind one small interface with two
// implementations: a SQLite file (one connection, WAL) and a PostgreSQL
// server (a pool of libpqxx connections, so several service processes can
// share it). Both run the same statements: parameters are written $1 … $n
// in the order they first appear, and every row comes back as text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One parameter: a number or a text.
struct TDbValue {
    bool IsInt = false;
    int64_t Int = 0;
    std::string Text;
    TDbValue(int64_t v) : IsInt(true), Int(v) {}
    TDbValue(int32_t v) : IsInt(true), Int(v) {}
    TDbValue(std::string v) : Text(std::move(v)) {}
    TDbValue(const char* v) : Text(v) {}
};
using TDbRow = std::vector<std::string>; // NULL reads as ""
using TDbRows = std::vector<TDbRow>;

class TDbTransaction {
  public:
    virtual ~TDbTransaction() = default;
    // One statement; its rows (when asked for) as text. False with the reason.
    virtual bool Query(const std::string& sql, const std::vector<TDbValue>& params, TDbRows* rows,
                       std::string& error) = 0;
    // The number of the newest migration applied, −1 when it cannot be read.
    virtual int SchemaVersion(std::string& error) = 0;
    virtual bool SetSchemaVersion(int version, std::string& error) = 0;
};

class TRecordsDb {
  public:
    virtual ~TRecordsDb() = default;
    // Runs the work in one transaction: committed when the work returns true
    // and the commit succeeds, rolled back otherwise. A writing transaction
    // takes the write lock at its start (SQLite allows one writer).
    virtual bool Transact(bool write, const std::function<bool(TDbTransaction&, std::string&)>& work,
                          std::string& error) = 0;
    virtual bool IsPostgres() const = 0;
};

// "postgresql://…" or "postgres://…" (a libpq address) opens a PostgreSQL
// connection pool of poolSize connections; anything else is a SQLite file,
// created when missing. Null with the reason when it cannot be opened.
std::unique_ptr<TRecordsDb> OpenRecordsDb(const std::string& where, int poolSize, std::string& error);
bool IsPostgresAddress(const std::string& where);
