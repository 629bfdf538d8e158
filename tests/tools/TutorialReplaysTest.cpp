// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every level of the level table the build ships comes with the replay of a
// full run ("Gbvs\Tutorial NN.gbv", "Gbvs\MagicDust 01.gbv" in the archive),
// and that run, played again by the game's own simulation, takes the level's
// gate within the fifth time of the level's default record table and with at
// least its fifth score: a player who plays it well gets onto the table. A
// full level's run (not a tutorial's) also takes at least 0.4 of the table's
// best time: it goes through the level, not round it. A bonus level's
// table has no times, so its run has only the score to reach.
#include "ReplayCheck.h"

#include "app/Paths.h"
#include "assets/MassFile.h"
#include "game/Records.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(TutorialReplays, EachShippedLevelIsFinishedByItsReplayOnTheRecordTable) {
    const std::string archive = std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf";
    if (!std::filesystem::exists(archive)) GTEST_SKIP() << "the content has not been built";
    TReplayChecker checker;
    std::string error;
    ASSERT_TRUE(checker.Open(archive, error)) << error;
    const TGameRecords records;

    // The levels by the names they were packed under.
    std::vector<std::string> levels;
    for (const auto& archiveFile : MassFile.Files)
        for (const TMassDirHeader& dir : archiveFile->Dirs)
            if (UpperAnsi(dir.Key) == "LEVELS\\")
                for (const TMassFileHeader& f : dir.Files)
                    levels.push_back(f.StoredName);
    int32_t tables = 0;
    for (const std::string& file : levels) {
        const bool tutorial = file.rfind("Tutorial ", 0) == 0;
        const int32_t index = records.FindLevelIndex(file);
        if (tutorial) EXPECT_GE(index, 0) << file << ": a tutorial the level table does not list";
        if (index < 0) continue;
        SCOPED_TRACE(file);
        ++tables;
        const TLevelTableEntry& entry = records.LevelTable[size_t(index)];
        const std::string replayPath = AppDir + "Gbvs\\" + file.substr(0, file.size() - 4) + ".gbv";
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(MassFile.ReadFile(replayPath, bytes)) << replayPath << " is not shipped";
        TReplayFile replay;
        ASSERT_TRUE(TReplayChecker::ReadUpload(bytes, replay, error)) << error;
        EXPECT_EQ(replay.LevelFile, file);

        // Played once to learn what the run makes, then checked against that
        // claim: the run must replay to its tag and take the gate.
        const TReplayVerdict run = checker.Check(replay, {});
        const TReplayVerdict verdict = checker.Check(replay, {0, run.Score, run.FinishTick});
        EXPECT_TRUE(verdict.Verified) << verdict.Reason;
        EXPECT_GT(verdict.FinishTick, 0) << "the run never takes the gate";
        const int32_t fifthTime = entry.BestTimes[4].Time, fifthScore = entry.BestScores[4].Score;
        // A bonus level's table has no times: only its score counts.
        const int32_t bestTime = entry.BestTimes[0].Time;
        if (bestTime > 0) {
            EXPECT_LE(verdict.FinishTick, fifthTime) << "slower than the table's fifth time";
            if (!tutorial)
                EXPECT_GE(int64_t(verdict.FinishTick) * 10, int64_t(bestTime) * 4)
                    << "quicker than 0.4 of the best time";
        }
        EXPECT_GE(verdict.Score, fifthScore) << "below the table's fifth score";
        std::printf("%s: finished at tick %d (fifth time %d), score %d (fifth score %d)\n", file.c_str(),
                    verdict.FinishTick, fifthTime, verdict.Score, fifthScore);
    }
    if (tables == 0) GTEST_SKIP() << "the build ships no level of the level table yet";
}

} // namespace
