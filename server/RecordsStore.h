// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records service's storage: a SQLite file or a PostgreSQL server (see
// RecordsDb.h), its schema brought up to date by numbered migrations. Every
// value goes in through bound parameters. Nothing is kept in the process:
// several services may share one PostgreSQL server.
#pragma once

#include "RecordsDb.h"
#include "RecordsQuery.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TStoredBest {
    std::string Name;
    int32_t PlayerId = 0;
    int32_t RoundLength = 0;
    int32_t Score = 0;
    int64_t Achieved = 0;  // Unix seconds of the submission that set it
    bool Verified = false; // a replay of the run was re-simulated and matched
};

struct TPlayerRecords {
    int64_t Id = 0; // the submission asked about
    std::string Name;
    int32_t PlayerId = 0;
    int64_t Received = 0;
    std::vector<TStoredBest> Bests; // by round length
};

// A replay sent for a record, and what it claims: the round length of a
// round best (0 for a run through a level), the score, and the finishing
// tick (0: the run did not finish the level).
struct TReplayUpload {
    int64_t RecordId = 0;
    std::string Level;
    int32_t RoundLength = 0;
    int32_t Score = 0;
    int32_t FinishTime = 0;
    std::vector<uint8_t> Bytes;
};

enum class TReplayState { Waiting = 0, Checking = 1, Verified = 2, Refused = 3 };
const char* ReplayStateName(TReplayState state);

// A replay taken by one worker to re-simulate.
struct TReplayJob {
    int64_t Id = 0;
    TReplayUpload Upload;
};

// The best verified time and score of a level, and who made them.
struct TLevelBest {
    std::string Level;
    std::string TimeName, ScoreName;
    int32_t Time = 0; // 0: no verified finish yet
    int32_t Score = 0;
    bool HasScore = false;
};

class TRecordsStore {
  public:
    // The newest schema this service writes.
    static constexpr int SchemaVersion = 4;
    // A replay taken by a worker that never answered is taken again after this.
    static constexpr int64_t StaleClaimSeconds = 300;

    TRecordsStore() = default;
    TRecordsStore(const TRecordsStore&) = delete;
    TRecordsStore& operator=(const TRecordsStore&) = delete;

    // Opens (or creates) the database and migrates it. False with the reason
    // when it cannot, or when its schema is newer than this service.
    bool Open(const std::string& where, std::string& error, int poolSize = 4);
    int UserVersion();
    bool IsPostgres() const { return Db && Db->IsPostgres(); }

    // Stores the submission and keeps the better score per player id, name
    // and round length. The new record id, or −1 with the reason.
    int64_t Submit(const TSubmission& submission, int64_t now, std::string& error);
    // The submission's player and that player's bests; false for an unknown id.
    bool PlayerRecords(int64_t id, TPlayerRecords& out);
    // The best scores of a round length, highest first, the earlier first on a tie.
    std::vector<TStoredBest> Ladder(int32_t roundLength, int limit);

    // Queues a replay for its record when fewer than maxWaiting wait. The
    // replay's id; 0 when the record is unknown, −1 with the reason when the
    // queue is full or the store fails (full sets queueFull).
    int64_t AddReplay(const TReplayUpload& upload, int64_t now, int maxWaiting, std::string& error,
                      bool* queueFull = nullptr);
    // Takes the oldest waiting replay (or one whose worker went silent) for
    // this worker alone; none when nothing waits.
    std::optional<TReplayJob> ClaimReplay(int64_t now);
    // Puts a taken replay back to wait (a worker stopping before its end).
    void ReleaseReplay(int64_t id);
    // The worker's verdict. A verified round best marks the player's stored
    // best of that round when it is the same score; a verified run through a
    // level takes the level's best time and score when it beats them.
    bool FinishReplay(const TReplayJob& job, bool verified, const std::string& reason, int64_t now);
    // A replay's state and the reason of a refusal; false for an unknown id.
    bool ReplayStatus(int64_t id, TReplayState& state, std::string& reason);
    // The levels' verified bests, by level name.
    std::vector<TLevelBest> LevelBests();
    // What the ladder page shows, read at once: the ladder of each round
    // length and the levels' verified bests.
    bool LadderPageRows(const std::vector<int32_t>& lengths, int limit,
                        std::vector<std::vector<TStoredBest>>& columns, std::vector<TLevelBest>& levels);

  private:
    bool Migrate(std::string& error);
    std::unique_ptr<TRecordsDb> Db;
};
