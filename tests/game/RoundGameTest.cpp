// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Timed rounds on the shipped main level, played headless through the real
// main loop with a real "MubDat.ini": a round is one run against its clock.
// A pass through the star gate or a death puts the player back at the start
// with the round's points while the clock goes on; the clock alone ends the
// round, whose result is stored as it ends; leaving through the game menu
// stores nothing.
#include "app/LoopLevel.h"
#include "app/Random.h"
#include "game/GameMan.h"
#include "game/ReplayRun.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"

#include "ShippedGame.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace level_world;
namespace fs = std::filesystem;

namespace {

constexpr int32_t TwoMinutes = 12000;

class RoundGameTest : public TShippedGameTest {
  protected:
    RoundGameTest() : TShippedGameTest("rollix-rounds") {}
    void SetUp() override {
        TShippedGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        FillRandomTable();
        Seed(100);
        std::string why;
        ASSERT_TRUE(LoadRunLevel("Zestars.map", why)) << why;
        Level = CurrentLevel;
    }
    // A round of that length started from the game menu, its help closed.
    void StartRound(int32_t length) {
        Level->StartRound(length);
        Level->CloseHelp();
    }
    TInputScript GateScript() const {
        TInputScript script;
        std::string error;
        EXPECT_TRUE(
            LoadInputScript(std::string(ROLLIX_SOURCE_DIR) + "/content/replays/Zestars.txt", script, error))
            << error;
        return script;
    }
    int32_t StoredBest(int32_t length) const {
        TGameRecords read;
        std::string notice;
        EXPECT_TRUE(LoadGameData(read, GameDataFile, notice));
        return read.CurrentPlayer ? read.RoundBest(*read.CurrentPlayer, "Zestars.map", length) : -2;
    }
    // Runs until the clock ends the round, and a few ticks on; the level's
    // tick it ended at. A teleport's fade holds the level's clock, so a
    // round can take more ticks of play than its length.
    int32_t RunToTheEnd(int32_t most) {
        int32_t endedAt = 0;
        for (int32_t i = 0; i < 2 * most && endedAt == 0; ++i)
            RunScriptedTicks(1, {}, [&](int32_t) {
                if (Level->RoundOver) endedAt = Level->TickCounter;
            });
        RunScriptedTicks(5, {}, nullptr);
        return endedAt;
    }

    TLevel* Level = nullptr;
};

TEST_F(RoundGameTest, AGatePassGoesOnFromTheStartWithThePointsAndTheClock) {
    StartRound(TwoMinutes);
    const TVec2 start = Level->Player()->Centre;
    int32_t pointsAtGate = 0, respawnedAt = 0;
    RunScriptedTicks(2300, GateScript(), [&](int32_t) {
        const TRollix* p = Level->Player();
        if (Level->RestartPending && pointsAtGate == 0) pointsAtGate = p->Points;
        if (pointsAtGate > 0 && respawnedAt == 0 && !Level->RestartPending) respawnedAt = Level->TickCounter;
    });
    ASSERT_GT(pointsAtGate, 0) << "the gate script reaches the star gate";
    ASSERT_GT(respawnedAt, 0);
    // The same level goes on: no switch, no restart of the clock or the run.
    EXPECT_EQ(CurrentLevel, Level);
    EXPECT_FALSE(Level->TransitionActive);
    // The clock went on (the teleport's fade up to the ledge held it a while).
    EXPECT_GT(Level->TickCounter, 2000);
    EXPECT_EQ(Level->RoundTimeLeft, TwoMinutes - Level->TickCounter);
    EXPECT_FALSE(Level->Finished) << "a round is no finished run";
    EXPECT_EQ(Level->Player()->Points, pointsAtGate);
    EXPECT_LT(std::abs(Level->Player()->Centre.X - start.X), 400.0f) << "back at the start";
    EXPECT_EQ(RunToTheEnd(TwoMinutes), TwoMinutes);
    EXPECT_TRUE(Level->RoundOver);
    EXPECT_TRUE(Level->RoundStored);
    // A first round has no earlier best to beat.
    EXPECT_FALSE(Level->RoundNewRecord);
    EXPECT_EQ(StoredBest(TwoMinutes), Level->Player()->Points);
    EXPECT_GE(Level->Player()->Points, pointsAtGate);
    // The replay of the round is one run: it plays back to the same end.
    const uint64_t end = ReplayStateHash(*Level);
    Level->UseReplay(Level->RecordedReplay());
    Level->RestartLevel(true, false);
    RunToTheEnd(TwoMinutes);
    EXPECT_EQ(Level->TickCounter, TwoMinutes);
    EXPECT_EQ(ReplayStateHash(*Level), end);
}

// A round's replay file plays again as the round it was, wherever it is
// opened: its tag keeps the round's length, so the gate pass in it puts the
// player back at the start instead of finishing the level, and the replay
// reaches the end state its tag names.
TEST_F(RoundGameTest, ARoundsReplayFilePlaysBackAsTheRound) {
    StartRound(TwoMinutes);
    RunScriptedTicks(2300, GateScript(), nullptr);
    ASSERT_FALSE(Level->Finished);
    const std::string path = (Dir / "round.gbv").string();
    std::string error;
    ASSERT_TRUE(SaveCurrentReplay(path, error)) << error;
    TReplayFile saved;
    ASSERT_TRUE(ReadReplayFromDisk(path, saved, error)) << error;
    ASSERT_TRUE(saved.Tag());
    EXPECT_EQ(saved.Tag()->RoundLength, TwoMinutes);
    const int32_t end = saved.Tag()->EndTick;
    EXPECT_EQ(end, Level->TickCounter);

    ASSERT_TRUE(PlayReplayFile(path, error)) << error;
    TLevel* played = CurrentLevel;
    EXPECT_EQ(played->RoundLength, TwoMinutes);
    // The teleport's fade holds the level's clock, so the run is played to
    // the level's tick rather than for a number of ticks.
    for (int32_t i = 0; i < 2 * end && CurrentLevel == played && played->TickCounter < end; ++i)
        RunScriptedTicks(1, {}, nullptr);
    ASSERT_EQ(CurrentLevel, played) << "the round never leaves its level";
    EXPECT_EQ(played->TickCounter, end);
    EXPECT_EQ(ReplayStateHash(*played), saved.Tag()->EndHash);
}

TEST_F(RoundGameTest, ADeathKeepsThePointsAndTheClock) {
    StartRound(TwoMinutes);
    int32_t pointsAtDeath = 0;
    RunScriptedTicks(1700, GateScript(), [&](int32_t tick) {
        if (tick != 1200) return;
        // Out of air: the player drowns, and the level asks for a restart.
        TRollix& p = *Level->Player();
        pointsAtDeath = p.Points;
        p.Oxygen = 0;
    });
    ASSERT_GT(pointsAtDeath, 0);
    EXPECT_FALSE(Level->Player()->Dead) << "the player is back";
    EXPECT_FALSE(Level->RestartPending);
    EXPECT_GT(Level->TickCounter, 1400);
    EXPECT_EQ(Level->RoundTimeLeft, TwoMinutes - Level->TickCounter);
    EXPECT_GE(Level->Player()->Points, pointsAtDeath);
    EXPECT_EQ(RunToTheEnd(TwoMinutes), TwoMinutes);
    EXPECT_EQ(StoredBest(TwoMinutes), Level->Player()->Points);
}

TEST_F(RoundGameTest, ABetterRoundIsANewRecordAndAWorseOneKeepsTheBest) {
    StartRound(TwoMinutes);
    RunScriptedTicks(1500, GateScript(), nullptr);
    const int32_t first = Level->Player()->Points;
    ASSERT_GT(first, 0);
    RunToTheEnd(TwoMinutes);
    ASSERT_EQ(StoredBest(TwoMinutes), first);
    // Escape on the round-over screen: the menu over a level ready to play again.
    Level->RoundOver = false;
    Level->RestartLevel(false, false);
    EXPECT_EQ(Level->RoundTimeLeft, TwoMinutes);
    EXPECT_FALSE(Level->RoundStored);
    RunScriptedTicks(1500, GateScript(), [&](int32_t tick) {
        if (tick == 1400) Level->Player()->Points = first + 7;
    });
    RunToTheEnd(TwoMinutes);
    EXPECT_TRUE(Level->RoundNewRecord);
    EXPECT_EQ(StoredBest(TwoMinutes), first + 7);
    Level->RoundOver = false;
    Level->RestartLevel(false, false);
    RunToTheEnd(TwoMinutes);
    EXPECT_FALSE(Level->RoundNewRecord);
    EXPECT_EQ(StoredBest(TwoMinutes), first + 7);
}

TEST_F(RoundGameTest, ARoundLeftThroughTheMenuStoresNothing) {
    StartRound(TwoMinutes);
    RunScriptedTicks(1500, GateScript(), nullptr);
    ASSERT_GT(Level->Player()->Points, 0);
    // Another round from the menu ends this one.
    Level->OpenGameMenu();
    Level->StartRound(30000);
    EXPECT_EQ(Level->RoundTimeLeft, 30000);
    EXPECT_EQ(Level->Player()->Points, 0);
    EXPECT_EQ(StoredBest(TwoMinutes), -1);
    // So does the way out to the level choice.
    Level->CloseHelp();
    RunScriptedTicks(1500, GateScript(), nullptr);
    Level->OpenGameMenu();
    Level->ActivateGameMenuRow(TGameMenuRow::ExitLevel);
    RunScriptedTicks(5, {}, nullptr);
    EXPECT_EQ(CurrentLevel->ShortFileName(), "_Menu_.map");
    EXPECT_EQ(StoredBest(30000), -1);
}

} // namespace
