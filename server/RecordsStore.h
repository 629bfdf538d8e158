// The records service's storage: one SQLite file in WAL mode, its schema
// brought up to date by numbered migrations (PRAGMA user_version). Every
// value goes in through bound parameters.
#pragma once

#include "RecordsQuery.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

struct TStoredBest {
    std::string Name;
    int32_t PlayerId = 0;
    int32_t RoundLength = 0;
    int32_t Score = 0;
    int64_t Achieved = 0; // Unix seconds of the submission that set it
};

struct TPlayerRecords {
    int64_t Id = 0; // the submission asked about
    std::string Name;
    int32_t PlayerId = 0;
    int64_t Received = 0;
    std::vector<TStoredBest> Bests; // by round length
};

class TRecordsStore {
  public:
    // The newest schema this service writes.
    static constexpr int SchemaVersion = 2;

    TRecordsStore() = default;
    ~TRecordsStore();
    TRecordsStore(const TRecordsStore&) = delete;
    TRecordsStore& operator=(const TRecordsStore&) = delete;

    // Opens (or creates) the file and migrates it. False with the reason
    // when it cannot, or when the file's schema is newer than this service.
    bool Open(const std::string& path, std::string& error);
    int UserVersion();

    // Stores the submission and keeps the better score per player id, name
    // and round length. The new record id, or −1 with the reason.
    int64_t Submit(const TSubmission& submission, int64_t now, std::string& error);
    // The submission's player and that player's bests; false for an unknown id.
    bool PlayerRecords(int64_t id, TPlayerRecords& out);
    // The best scores of a round length, highest first, the earlier first on a tie.
    std::vector<TStoredBest> Ladder(int32_t roundLength, int limit);

  private:
    bool Exec(const char* sql, std::string& error);
    bool Migrate(std::string& error);
    sqlite3* Db = nullptr;
    std::mutex Lock;
};
