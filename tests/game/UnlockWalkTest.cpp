// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A new player's way through the level table, played headless through the
// real main loop with a real "MubDat.ini": each level is entered only when
// the player may enter it, and finished with its shipped route
// (content/replays/NAME.txt), and after every finish the stored player may
// enter exactly the levels whose needs are all finished.
#include "app/InputState.h"
#include "app/LevelCatalogue.h"
#include "app/Random.h"
#include "game/GameMan.h"
#include "game/MubDat.h"
#include "game/ReplayRun.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"

#include "ShippedGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace level_world;
namespace fs = std::filesystem;

namespace {

class UnlockWalk : public TShippedGameTest {
  protected:
    UnlockWalk() : TShippedGameTest("rollix-unlocks") {}
    // The player as stored in the data file.
    void Stored(TGameRecords& read) const {
        std::string notice;
        EXPECT_TRUE(LoadGameData(read, GameDataFile, notice)) << notice;
    }
    // Plays the level with its route until the game counts it finished (at
    // most the shipped replay's end and a little more).
    bool FinishWithRoute(const std::string& file) {
        const std::string stem = file.substr(0, file.size() - 4);
        TInputScript script;
        std::string error;
        if (!LoadInputScript(std::string(ROLLIX_SOURCE_DIR) + "/content/replays/" + stem + ".txt", script,
                             error)) {
            ADD_FAILURE() << error;
            return false;
        }
        TReplayFile replay;
        const std::string shipped = std::string(ROLLIX_SOURCE_DIR) + "/content/static/Gbvs/" + stem + ".gbv";
        if (!ReadReplayFromDisk(shipped, replay, error) || !replay.Tag()) {
            ADD_FAILURE() << "no tagged replay " << shipped << ": " << error;
            return false;
        }
        // Each level starts as a fresh headless run: no key held from the last.
        ResetMainLoop();
        ResetInputState();
        FillRandomTable();
        Seed(100);
        if (!LoadRunLevel(file, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        GameMan->FinishedLevel.clear();
        bool finished = false;
        RunScriptedTicks(replay.Tag()->EndTick + 300, script, [&](int32_t) {
            if (GameMan->FinishedLevel == file) finished = true;
        });
        return finished;
    }
};

// The catalogue's rule, from its data: a level is open when it needs
// nothing or every level of its range is finished.
bool Opens(const std::set<int32_t>& finished, int32_t i) {
    const TCatalogueLevel& level = CatalogueLevels[size_t(i)];
    if (level.NeedsFrom < 0) return true;
    for (int32_t k = level.NeedsFrom; k <= level.NeedsTo; ++k)
        if (!finished.count(k)) return false;
    return true;
}

TEST_F(UnlockWalk, EveryRoutedLevelIsEnteredWhenOpenAndFinishingItOpensWhatItShould) {
    std::set<int32_t> finished;
    int32_t walked = 0;
    for (int32_t i = 0; i < CatalogueLevelCount; ++i) {
        const std::string file = CatalogueLevels[size_t(i)].File;
        const std::string stem = file.substr(0, file.size() - 4);
        if (!fs::exists(std::string(ROLLIX_SOURCE_DIR) + "/content/replays/" + stem + ".txt")) continue;
        {
            TGameRecords now;
            Stored(now);
            ASSERT_TRUE(now.CurrentPlayer);
            if (!Opens(finished, i)) {
                EXPECT_FALSE(now.CanEnterLevel(*now.CurrentPlayer, file)) << file << " is open too early";
                continue;
            }
            ASSERT_TRUE(now.CanEnterLevel(*now.CurrentPlayer, file)) << file << " stays shut";
        }
        ASSERT_TRUE(FinishWithRoute(file)) << file << ": its route does not reach the gate";
        finished.insert(i);
        ++walked;
        TGameRecords after;
        Stored(after);
        ASSERT_TRUE(after.CurrentPlayer);
        EXPECT_TRUE(after.CurrentPlayer->Finished(file)) << file << " is not stored as finished";
        for (int32_t j = 0; j < CatalogueLevelCount; ++j)
            EXPECT_EQ(after.CanEnterLevel(*after.CurrentPlayer, CatalogueLevels[size_t(j)].File),
                      Opens(finished, j))
                << CatalogueLevels[size_t(j)].File << " after finishing " << file;
    }
    // The tutorials and the first level of the magic forest have routes.
    EXPECT_GE(walked, 12);
}

} // namespace
