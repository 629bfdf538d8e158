/*
 * Keeps the records in a SQLite file through the C API. Open opens the file with the WAL journal
 * and runs the numbered migrations; the public methods shown each hold the store's Lock while they
 * run prepared statements with bound values. Migrations[v] moves the schema from version v to v +
 * 1, and the new number goes into user_version inside the same transaction. TStatement owns one
 * prepared statement for one scope. Submit writes a submission and its round bests in one
 * immediate transaction, which PlayerRecords and Ladder later read back.
 */
#include "RecordsStore.h"

#include <sqlite3.h>

#include <iterator>
#include <memory>

namespace {
// Migration n brings the schema from version n to n + 1.
const char* const Migrations[] = {
    // 1: the submissions and each player's best per round length.
    "CREATE TABLE submissions ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  player_id INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  version TEXT NOT NULL,"
    "  info TEXT NOT NULL,"
    "  language TEXT NOT NULL,"
    "  received INTEGER NOT NULL);"
    "CREATE TABLE round_bests ("
    "  player_id INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  round_length INTEGER NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  achieved INTEGER NOT NULL,"
    "  submission_id INTEGER NOT NULL REFERENCES submissions(id),"
    "  PRIMARY KEY (player_id, name, round_length));",
    // 2: the ladder reads the bests of one length by score.
    "CREATE INDEX round_bests_ladder ON round_bests (round_length, score DESC, achieved);",
};
// Migrate indexes Migrations[v] for every v below SchemaVersion, so the array must hold exactly
// SchemaVersion steps.
static_assert(std::size(Migrations) == TRecordsStore::SchemaVersion);

struct TStatement {
    sqlite3_stmt* S = nullptr;
    // A failed prepare leaves S null; callers test it through operator bool before binding or
    // stepping, and finalizing a null statement does nothing.
    TStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &S, nullptr); }
    ~TStatement() { sqlite3_finalize(S); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    explicit operator bool() const { return S != nullptr; }
    void Text(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so v need not outlive the bind; the
        // explicit size keeps any embedded NUL bytes.
        sqlite3_bind_text(S, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    }
    void Int(int i, int64_t v) { sqlite3_bind_int64(S, i, v); }
    std::string ColumnText(int i) {
        const unsigned char* t = sqlite3_column_text(S, i);
        // A NULL column gives a null pointer and becomes an empty string; the length comes from
        // sqlite3_column_bytes rather than a terminator.
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(S, i))) : "";
    }
};
} // namespace

TRecordsStore::~TRecordsStore() {
    if (Db) sqlite3_close(Db);
}

// Runs one or more statements in one call; the reason is SQLite's message for the failing
// statement, or the connection's last error when no message came, and the message is freed either
// way.
bool TRecordsStore::Exec(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(Db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(Db);
    sqlite3_free(message);
    return false;
}

int TRecordsStore::UserVersion() {
    std::lock_guard<std::mutex> hold(Lock);
    TStatement q(Db, "PRAGMA user_version;");
    return q && sqlite3_step(q.S) == SQLITE_ROW ? sqlite3_column_int(q.S, 0) : -1;
}

bool TRecordsStore::Open(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> hold(Lock);
    // A second Open succeeds at once and ignores its path.
    if (Db) return true;
    if (sqlite3_open_v2(path.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 may hand back a connection even on failure; it is closed so Db is null
        // again.
        error = path + ": " + (Db ? sqlite3_errmsg(Db) : "cannot open");
        sqlite3_close(Db);
        Db = nullptr;
        return false;
    }
    // Other connections holding a write lock are waited on for up to five seconds before a
    // statement fails as busy.
    sqlite3_busy_timeout(Db, 5000);
    std::string mode;
    {
        TStatement wal(Db, "PRAGMA journal_mode=WAL;");
        if (wal && sqlite3_step(wal.S) == SQLITE_ROW) mode = wal.ColumnText(0);
    }
    if (mode != "wal") {
        error = path + ": the database does not take the WAL journal (" + mode + ")";
    } else if (Exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", error) && Migrate(error)) {
        return true;
    }
    // Errors from Exec or Migrate are prefixed with the path unless they already start with it.
    if (error.rfind(path, 0) != 0) error = path + ": " + error;
    sqlite3_close(Db);
    Db = nullptr;
    return false;
}

bool TRecordsStore::Migrate(std::string& error) {
    int version = 0;
    {
        TStatement q(Db, "PRAGMA user_version;");
        if (!q || sqlite3_step(q.S) != SQLITE_ROW) {
            error = sqlite3_errmsg(Db);
            return false;
        }
        version = sqlite3_column_int(q.S, 0);
    }
    // A database written by a newer service is refused rather than read with an older schema.
    if (version > SchemaVersion) {
        error = "the schema is version " + std::to_string(version) + ", newer than this service's " +
                std::to_string(SchemaVersion);
        return false;
    }
    // Each step runs in its own immediate transaction together with the user_version bump. From
    // version 0, step 0 yields version 1 and step 1 yields version 2; a failure rolls back only
    // that step and names the version it aimed for.
    for (int v = version; v < SchemaVersion; ++v) {
        const std::string step = std::string("BEGIN IMMEDIATE;") + Migrations[v] +
                                 "PRAGMA user_version=" + std::to_string(v + 1) + ";COMMIT;";
        if (!Exec(step.c_str(), error)) {
            std::string ignored;
            Exec("ROLLBACK;", ignored);
            error = "migration to version " + std::to_string(v + 1) + ": " + error;
            return false;
        }
    }
    return true;
}

int64_t TRecordsStore::Submit(const TSubmission& s, int64_t now, std::string& error) {
    std::lock_guard<std::mutex> hold(Lock);
    // BEGIN IMMEDIATE takes the write lock up front, so the inserts below cannot fail halfway on a
    // lock taken by another writer.
    if (!Db || !Exec("BEGIN IMMEDIATE;", error)) return -1;
    int64_t id = -1;
    {
        TStatement insert(Db, "INSERT INTO submissions (player_id, name, version, info, language, received) "
                              "VALUES (?, ?, ?, ?, ?, ?);");
        if (insert) {
            insert.Int(1, s.PlayerId);
            insert.Text(2, s.Name);
            insert.Text(3, s.Version);
            insert.Text(4, s.Info);
            insert.Text(5, s.Language);
            insert.Int(6, now);
            // The new submission's row id becomes the record id that the round bests point to.
            if (sqlite3_step(insert.S) == SQLITE_DONE) id = sqlite3_last_insert_rowid(Db);
        }
        // The upsert replaces a stored best only when the new score is strictly higher: a stored
        // 500 stays for a new 500, with its old time and submission, and a new 600 takes this
        // submission's id and time.
        TStatement best(
            Db, "INSERT INTO round_bests (player_id, name, round_length, score, achieved, submission_id) "
                "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (player_id, name, round_length) DO UPDATE SET "
                "score = excluded.score, achieved = excluded.achieved, "
                "submission_id = excluded.submission_id WHERE excluded.score > round_bests.score;");
        for (const TRoundPair& r : s.Rounds) {
            // If the submission insert or the upsert's prepare failed, the whole submission is
            // given up.
            if (id < 0 || !best) {
                id = -1;
                break;
            }
            // Resetting lets one prepared statement serve every round; the new binds replace the
            // old ones.
            sqlite3_reset(best.S);
            best.Int(1, s.PlayerId);
            best.Text(2, s.Name);
            best.Int(3, r.Length);
            best.Int(4, r.Score);
            best.Int(5, now);
            best.Int(6, id);
            if (sqlite3_step(best.S) != SQLITE_DONE) id = -1;
        }
    }
    // A failure anywhere rolls back the submission and all of its bests together.
    if (id < 0) {
        error = sqlite3_errmsg(Db);
        std::string ignored;
        Exec("ROLLBACK;", ignored);
        return -1;
    }
    // A failed COMMIT is also rolled back, so no transaction stays open on the connection.
    if (!Exec("COMMIT;", error)) {
        std::string ignored;
        Exec("ROLLBACK;", ignored);
        return -1;
    }
    return id;
}

bool TRecordsStore::PlayerRecords(int64_t id, TPlayerRecords& out) {
    std::lock_guard<std::mutex> hold(Lock);
    out = TPlayerRecords{};
    if (!Db) return false;
    TStatement q(Db, "SELECT player_id, name, received FROM submissions WHERE id = ?;");
    if (!q) return false;
    q.Int(1, id);
    if (sqlite3_step(q.S) != SQLITE_ROW) return false;
    out.Id = id;
    out.PlayerId = sqlite3_column_int(q.S, 0);
    out.Name = q.ColumnText(1);
    out.Received = sqlite3_column_int64(q.S, 2);
    // Bests are keyed by player id and name together, as in the table's primary key, so one player
    // id under another name has separate bests.
    TStatement b(Db, "SELECT round_length, score, achieved FROM round_bests WHERE player_id = ? AND name = ? "
                     "ORDER BY round_length;");
    if (!b) return false;
    b.Int(1, out.PlayerId);
    b.Text(2, out.Name);
    while (sqlite3_step(b.S) == SQLITE_ROW)
        out.Bests.push_back({out.Name, out.PlayerId, sqlite3_column_int(b.S, 0), sqlite3_column_int(b.S, 1),
                             sqlite3_column_int64(b.S, 2)});
    return true;
}

// Rows with a score of 0 or below never show; ties go to the earlier achieved time, then to the
// name. Any failure gives an empty list.
std::vector<TStoredBest> TRecordsStore::Ladder(int32_t roundLength, int limit) {
    std::lock_guard<std::mutex> hold(Lock);
    std::vector<TStoredBest> rows;
    if (!Db) return rows;
    TStatement q(
        Db, "SELECT name, player_id, score, achieved FROM round_bests WHERE round_length = ? AND score > 0 "
            "ORDER BY score DESC, achieved, name LIMIT ?;");
    if (!q) return rows;
    q.Int(1, roundLength);
    q.Int(2, limit);
    while (sqlite3_step(q.S) == SQLITE_ROW)
        rows.push_back({q.ColumnText(0), sqlite3_column_int(q.S, 1), roundLength, sqlite3_column_int(q.S, 2),
                        sqlite3_column_int64(q.S, 3)});
    return rows;
}
