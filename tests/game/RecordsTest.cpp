// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The level table, players' results, the record tables and the unlock rules.
#include "game/Records.h"
#include "assets/Texts.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {
// A fixed clock makes player ids predictable: the first player added gets 4242.
uint32_t FixedClock() {
    return 4242;
}

class RecordsTest : public ::testing::Test {
  protected:
    // Texts are reset on both sides so that a language parsed in one test cannot change the titles
    // seen by another.
    void SetUp() override { ResetTexts(); }
    void TearDown() override { ResetTexts(); }
};

// Finishes a level for the player as LevelFinished would.
void Finish(TGameRecords& game, TMubPlayer& player, const std::string& file) {
    // The arguments are file, time, round, run score and score, as the stores below show; here the
    // time is 1234, the round 0, there is no run score, and the score is 500.
    player.StoreRoundRecord(file, 1234, 0, nullptr, 500, &game);
}
} // namespace

TEST_F(RecordsTest, TheTableHoldsTheFortyLevelsWithTheirTitles) {
    struct TCase {
        int32_t Index;
        const char* File;
        const char16_t* Title;
    };
    // Samples spanning the tutorials, every bonus position and the last entry, index 39.
    const TCase cases[] = {
        {0, "Tutorial 01.map", u"Rainbow day"}, {6, "Tutorial 07.map", u"Bug's jewel"},
        {7, "Tutorial 08.map", u"Dive!"},       {10, "Tutorial 11.map", u"Impaled"},
        {16, "Bonus 1.map", u"Bonus focus"},    {25, "Louka 01.map", u"Fairy and drops"},
        {30, "Bonus 4.map", u"Bonus groupus"},  {31, "Podzemi 01.map", u"Mole hole"},
        {33, "Bonus 3.map", u"Bonus revealus"}, {39, "Jeskyne 05.map", u"The hell"},
    };
    TGameRecords game;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(game.LevelTable[size_t(c.Index)].LevelFile, c.File);
        EXPECT_EQ(game.LevelTable[size_t(c.Index)].DisplayName, c.Title);
    }
    // A language that leaves a title empty shows the level's file name.
    ParseLanguageFile({'~', '1', '0', '0', '\n'});
    // The table must be filled again to pick up the parsed texts; the fallback drops the
    // extension, so "Tutorial 01.map" shows as "Tutorial 01".
    game.FillLevelTable();
    EXPECT_EQ(game.LevelTable[0].DisplayName, u"Tutorial 01");
}

TEST_F(RecordsTest, FindLevelIndexComparesTableNamesExactly) {
    struct TCase {
        const char* File;
        int32_t Index;
    };
    // The main level gives −2, apart from −1 for a name not in the table; matching is
    // case-sensitive, a "Levels\\" prefix is not stripped, and the empty name gives −1.
    const TCase cases[] = {
        {"Zestars.map", -2},
        {"ZESTARS.MAP", -2},
        {"Tutorial 05.map", 4},
        {"Tutorial 05.MAP", -1},
        {"MagicDust 01.map", 11},
        {"Jeskyne 05.map", 39},
        {"Levels\\Tutorial 05.map", -1},
        {"", -1},
    };
    TGameRecords game;
    for (const TCase& c : cases)
        EXPECT_EQ(game.FindLevelIndex(c.File), c.Index) << c.File;
}

TEST_F(RecordsTest, DefaultRecordTablesHoldFiveMadeUpPlayers) {
    TGameRecords game;
    const TLevelTableEntry& first = game.LevelTable[0];
    // Default times start at 2000 and rise 100 per place, 2400 at place 4; scores fall 10 per
    // place, 340 to 300; places 5 to 9 are unused.
    EXPECT_EQ(first.BestTimes[0].PlayerName, u"| Roller");
    EXPECT_EQ(first.BestTimes[0].Time, 2000);
    EXPECT_EQ(first.BestTimes[4].PlayerName, u"| Knacky");
    EXPECT_EQ(first.BestTimes[4].Time, 2400);
    EXPECT_EQ(first.BestScores[4].Score, 300);
    EXPECT_TRUE(first.BestTimes[5].PlayerName.empty());
    EXPECT_TRUE(first.BestScores[9].PlayerName.empty());
    // A bonus level has no time list; its scores fall by its own step.
    const TLevelTableEntry& bonus = game.LevelTable[30];
    for (const TTimeRecord& r : bonus.BestTimes)
        EXPECT_TRUE(r.PlayerName.empty());
    // Bonus 4's score step is 100: 3400 − 4 × 100 = 3000.
    EXPECT_EQ(bonus.BestScores[0].Score, 3400);
    EXPECT_EQ(bonus.BestScores[4].Score, 3000);
    // The last level's time step is 1000: 60000 + 4 × 1000 = 64000.
    EXPECT_EQ(game.LevelTable[39].BestTimes[4].Time, 64000);
}

TEST_F(RecordsTest, ANewPlayerHasTheTutorialsEnteredAndAUniqueId) {
    TGameRecords game;
    game.PlayerIdClock = FixedClock;
    TMubPlayer& ann = game.AddPlayer(u"Ann");
    EXPECT_EQ(game.CurrentPlayer, &ann);
    EXPECT_EQ(game.PlayerName(), u"Ann");
    // The eleven entries are Tutorials 01 to 11, table indices 0 to 10.
    ASSERT_EQ(ann.FinishedLevels.size(), 11u);
    EXPECT_EQ(ann.FinishedLevels[10].LevelFile, "Tutorial 11.map");
    // The placeholder result stays as it is.
    EXPECT_EQ(ann.FinishedLevels[0].BestTime, -1);
    EXPECT_EQ(ann.FinishedLevels[0].BestScore, NoBestScore);
    EXPECT_EQ(ann.LastLevel, "Tutorial 01.map");
    // Players made in the same millisecond, and a clock at 0 or beyond
    // int32, still get positive ids of their own.
    TMubPlayer& bob = game.AddPlayer(u"Bob");
    EXPECT_EQ(ann.PlayerId, 4242);
    EXPECT_EQ(bob.PlayerId, 4243);
    // A clock of 0 or one at or beyond 0x80000000 yields 1; a clock value already used moves up
    // past every taken id, so 4242 with 4242 and 4243 taken gives 4244.
    EXPECT_EQ(game.NewPlayerId(0), 1);
    EXPECT_EQ(game.NewPlayerId(0x80000000u), 1);
    EXPECT_EQ(game.NewPlayerId(4242), 4244);
    // SelectPlayer clamps its index: −5 selects the first player and 9 the last of the two.
    game.SelectPlayer(-5);
    EXPECT_EQ(game.CurrentPlayer, &ann);
    game.SelectPlayer(9);
    EXPECT_EQ(game.CurrentPlayer, &bob);
}

TEST_F(RecordsTest, StoringResultsKeepsTheBestsAndTheRoundBests) {
    TGameRecords game;
    TMubPlayer& p = game.AddPlayer(u"Ann");
    const TRunScore run{300, 50, 20};
    // The "Levels\\" prefix is stripped, so this result is stored and found under "Zestars.map";
    // 12000 is the round.
    p.StoreRoundRecord("Levels\\Zestars.map", 4000, 12000, &run, 370, &game);
    // A worse time and a lower score replace the last results while the bests from the first store
    // remain.
    p.StoreRoundRecord("Zestars.map", 5000, 12000, nullptr, 200, &game);
    const TFinishedLevel* z = p.Finished("Zestars.map");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(p.LastLevel, "Zestars.map");
    EXPECT_EQ(z->LastTime, 5000);
    EXPECT_EQ(z->LastScore, 200); // a lower round score is the last, not the best
    EXPECT_EQ(z->BestTime, 4000);
    EXPECT_EQ(z->BestScore, 370);
    EXPECT_EQ(z->Jewels, 0);
    // Round bests are kept per round: a round never stored, or a level the player has no result
    // for, gives −1.
    EXPECT_EQ(game.RoundBest(p, "Zestars.map", 12000), 370);
    EXPECT_EQ(game.RoundBest(p, "Zestars.map", 30000), -1);
    EXPECT_EQ(game.RoundBest(p, "Fazulky 01.map", 12000), -1);
    // A round record must beat the stored 370 strictly, so 371 counts and an equal 370 does not.
    EXPECT_TRUE(game.IsNewRoundRecord(p, "Zestars.map", 12000, 371));
    EXPECT_FALSE(game.IsNewRoundRecord(p, "Zestars.map", 12000, 370));
    EXPECT_FALSE(game.IsNewRoundRecord(p, "Zestars.map", 30000, 5));

    // A tutorial's placeholder time −1 gives way to the first real time.
    p.StoreRoundRecord("Tutorial 03.map", 2600, 0, &run, 370, &game);
    EXPECT_EQ(p.Finished("Tutorial 03.map")->BestTime, 2600);
    EXPECT_EQ(p.Finished("Tutorial 03.map")->Secrets, 50);
    // Levels outside the table are never stored.
    p.StoreRoundRecord("Menu.map", 10, 0, nullptr, 10, &game);
    EXPECT_EQ(p.Finished("Menu.map"), nullptr);
    EXPECT_EQ(p.LastLevel, "Tutorial 03.map");

    // The total counts positive bests only, and not the main level.
    EXPECT_EQ(game.TotalBestScore(p), 370);
}

TEST_F(RecordsTest, FinishingMagicDustOneUnlocksTheFirstLevelOfEachWorld) {
    TGameRecords game;
    TMubPlayer& p = game.AddPlayer(u"Ann");
    struct TCase {
        const char* File;
        bool Fresh, AfterMagicDust1;
    };
    // Fresh and AfterMagicDust1 say whether the level can be entered before and after finishing
    // MagicDust 01; Menu.map is outside the table and is never enterable.
    const TCase cases[] = {
        {"Tutorial 01.map", true, true},   {"MagicDust 01.map", true, true},
        {"MagicDust 02.map", false, true}, {"MagicDust 03.map", false, false},
        {"Bonus 1.map", false, false},     {"Fazulky 01.map", false, true},
        {"Fazulky 02.map", false, false},  {"Louka 01.map", false, true},
        {"Louka 02.map", false, false},    {"Podzemi 01.map", false, false},
        {"Zestars.map", true, true},       {"Menu.map", false, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(game.CanEnterLevel(p, c.File), c.Fresh) << c.File;
    Finish(game, p, "MagicDust 01.map");
    for (const TCase& c : cases)
        EXPECT_EQ(game.CanEnterLevel(p, std::string("Levels\\") + c.File), c.AfterMagicDust1) << c.File;
    // Later worlds need everything from MagicDust 01 up to them.
    for (int32_t i = 12; i < 31; ++i)
        Finish(game, p, game.LevelTable[size_t(i)].LevelFile);
    EXPECT_TRUE(game.CanEnterLevel(p, "Podzemi 01.map"));
    EXPECT_FALSE(game.CanEnterLevel(p, "Podzemi 02.map"));
}

// The level table as the game's design gives it, written out here apart from
// the catalogue the game is built from: file, display name, default records.
struct TDesignedLevel {
    const char* File;
    const char16_t* Title;
    // T and DT are the first place's time and the step per place, S and DS the first score and the
    // step; a T of 0 marks a bonus level, whose time list stays empty.
    int32_t T, DT, S, DS;
};
const TDesignedLevel DesignedLevels[40] = {
    {"Tutorial 01.map", u"Rainbow day", 2000, 100, 340, 10},
    {"Tutorial 02.map", u"Fly and swim", 5100, 100, 490, 10},
    {"Tutorial 03.map", u"Angel gate", 2400, 100, 750, 10},
    {"Tutorial 04.map", u"Flying fish", 5700, 100, 1150, 10},
    {"Tutorial 05.map", u"Glue mub", 3800, 100, 1000, 10},
    {"Tutorial 06.map", u"Aquatica", 5700, 100, 1130, 10},
    {"Tutorial 07.map", u"Bug's jewel", 11200, 100, 2500, 10},
    {"Tutorial 08.map", u"Dive!", 4700, 100, 1730, 10},
    {"Tutorial 09.map", u"Water gate", 7400, 100, 1300, 10},
    {"Tutorial 10.map", u"Diamond valley", 14400, 100, 3360, 10},
    {"Tutorial 11.map", u"Impaled", 3600, 100, 240, 10},
    {"MagicDust 01.map", u"Meet the magic", 12000, 100, 1100, 10},
    {"MagicDust 02.map", u"Dust in hole", 14500, 100, 500, 10},
    {"MagicDust 03.map", u"Squeeze", 14500, 100, 150, 10},
    {"MagicDust 04.map", u"Glow-worm home", 20200, 100, 1180, 10},
    {"MagicDust 05.map", u"Mashroom spell", 19000, 100, 950, 10},
    {"Bonus 1.map", u"Bonus focus", 0, 0, 2000, 50},
    {"Fazulky 01.map", u"Mr. Bean", 4000, 100, 550, 10},
    {"Fazulky 02.map", u"Bean - keen", 14000, 100, 1100, 10},
    {"Fazulky 03.map", u"Carefully!", 13500, 100, 2350, 10},
    {"Fazulky 04.map", u"The gap", 20400, 100, 1960, 10},
    {"Fazulky 05.map", u"Stick and find", 60400, 100, 6560, 10},
    {"Fazulky 06.map", u"Bird song", 20400, 100, 2900, 10},
    {"Fazulky 07.map", u"Islanders", 26500, 100, 2450, 10},
    {"Bonus 2.map", u"Bonus stickus", 0, 0, 1450, 50},
    {"Louka 01.map", u"Fairy and drops", 7900, 100, 910, 10},
    {"Louka 02.map", u"Steep", 10000, 100, 300, 10},
    {"Louka 03.map", u"Puzzling", 21000, 100, 700, 10},
    {"Louka 04.map", u"Caterpillars", 26000, 100, 4000, 10},
    {"Louka 05.map", u"Spiral treasure", 85500, 100, 9300, 10},
    {"Bonus 4.map", u"Bonus groupus", 0, 0, 3400, 100},
    {"Podzemi 01.map", u"Mole hole", 17000, 100, 1700, 10},
    {"Podzemi 02.map", u"Acid fear", 12300, 100, 520, 10},
    {"Bonus 3.map", u"Bonus revealus", 0, 0, 1600, 100},
    {"Jeskyne 01.map", u"Moon spell", 60000, 100, 4800, 10},
    {"Jeskyne 02.map", u"Deep deep down", 40000, 100, 2900, 10},
    {"Jeskyne 03.map", u"Diminish", 44000, 100, 2400, 10},
    {"Jeskyne 04.map", u"Hell waits", 68000, 100, 3800, 10},
    {"Bonus 5.map", u"Bonus jumpus", 0, 0, 2000, 50},
    {"Jeskyne 05.map", u"The hell", 60000, 1000, 1000, 100},
};

// The unlock rule as designed, over table indices.
bool DesignedCanEnter(const std::set<int32_t>& finished, int32_t index) {
    auto all = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i <= to; ++i)
            if (!finished.count(i)) return false;
        return true;
    };
    if (index <= 11) return true;
    if (index <= 16) return all(11, index - 1);
    if (index == 17 || index == 25) return all(11, 11);
    if (index <= 24) return all(17, index - 1);
    if (index <= 30) return all(25, index - 1);
    return all(11, index - 1);
}

TEST_F(RecordsTest, TheCatalogueGivesTheDesignedTableRecordsTextsAndUnlocks) {
    TGameRecords game;
    for (int32_t i = 0; i < LevelTableCount; ++i) {
        const TDesignedLevel& d = DesignedLevels[i];
        SCOPED_TRACE(d.File);
        const TLevelTableEntry& e = game.LevelTable[size_t(i)];
        EXPECT_EQ(e.LevelFile, d.File);
        EXPECT_EQ(e.DisplayName, d.Title);
        EXPECT_EQ(game.FindLevelIndex(d.File), i);
        for (size_t k = 0; k < 5; ++k) {
            // Worked for Jeskyne 05 at place 4: score 1000 − 4 × 100 = 600, time 60000 + 4 × 1000
            // = 64000.
            EXPECT_EQ(e.BestScores[k].Score, d.S - int32_t(k) * d.DS);
            EXPECT_EQ(e.BestTimes[k].Time, d.T + int32_t(k) * d.DT);
            EXPECT_EQ(e.BestTimes[k].PlayerName.empty(), d.T == 0);
        }
    }

    // The unlock rule over players who finished growing runs of the table,
    // and runs with gaps (a seeded walk, so a failure repeats).
    std::mt19937 random(7);
    for (int32_t trial = 0; trial < 300; ++trial) {
        TGameRecords g;
        TMubPlayer& p = g.AddPlayer(u"Ann");
        std::set<int32_t> finished;
        for (int32_t i = 0; i <= 10; ++i)
            finished.insert(i); // a new player starts with the tutorials entered
        // The first 41 trials finish exact runs of 0 to 40 levels from index 11, clipped at index
        // 39; later trials drop each level with chance 1 in 8, leaving gaps.
        const int32_t run = trial % 41;
        for (int32_t i = 11; i < 11 + run && i < 40; ++i)
            if (trial < 41 || random() % 8 != 0) finished.insert(i);
        // The tutorials are not finished again, since a new player already has them entered.
        for (int32_t i : finished)
            if (i > 10) Finish(g, p, DesignedLevels[i].File);
        for (int32_t i = 0; i < 40; ++i)
            ASSERT_EQ(g.CanEnterLevel(p, DesignedLevels[i].File), DesignedCanEnter(finished, i))
                << DesignedLevels[i].File << " after " << finished.size() << " levels, trial " << trial;
    }
}

TEST_F(RecordsTest, RecordTablesInsertInOrderAndDropTheLast) {
    TGameRecords game;
    TLevelTableEntry& entry = game.LevelTable[0];
    // All ten places are filled: times 2000 to 2900 by 100, scores 1000 down to 100 by 100.
    for (int32_t k = 0; k < RecordTableLength; ++k) {
        entry.BestTimes[size_t(k)] = {u"P" + std::u16string(1, char16_t(u'0' + k)), 2000 + 100 * k};
        entry.BestScores[size_t(k)] = {u"P" + std::u16string(1, char16_t(u'0' + k)), 1000 - 100 * k};
    }
    // A time of 2050 goes between 2000 and 2100 and pushes 2900 out; a score of 900 ties P1 and
    // goes after it, pushing the 100 out.
    game.AddToRecordTables("Tutorial 01.map", u"Ann", 900, 2050);
    EXPECT_EQ(entry.BestTimes[0].Time, 2000);
    EXPECT_EQ(entry.BestTimes[1].PlayerName, u"Ann");
    EXPECT_EQ(entry.BestTimes[1].Time, 2050);
    EXPECT_EQ(entry.BestTimes[2].Time, 2100);
    EXPECT_EQ(entry.BestTimes[9].Time, 2800); // 2900 is dropped
    // A tie keeps the older record first.
    EXPECT_EQ(entry.BestScores[1].PlayerName, u"P1");
    EXPECT_EQ(entry.BestScores[2].PlayerName, u"Ann");
    EXPECT_EQ(entry.BestScores[9].Score, 200);
    // Worse than all ten: nothing changes; better than all: first.
    game.AddToRecordTables("Tutorial 01.map", u"Slow", 0, 99999);
    EXPECT_EQ(entry.BestTimes[9].Time, 2800);
    game.AddToRecordTables("Tutorial 01.map", u"Fast", 5000, 10);
    EXPECT_EQ(entry.BestTimes[0].PlayerName, u"Fast");
    EXPECT_EQ(entry.BestScores[0].PlayerName, u"Fast");
    // Into the default table with five unused records: after the last better one.
    game.AddToRecordTables("Tutorial 02.map", u"Ann", 10, 99999);
    EXPECT_EQ(game.LevelTable[1].BestTimes[5].PlayerName, u"Ann");
    EXPECT_EQ(game.LevelTable[1].BestScores[5].PlayerName, u"Ann");
}
