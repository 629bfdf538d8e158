// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game over the built archive, headless, with no audio device and a
// real "MubDat.ini" in a folder of its own that holds one player, Ann: the
// fixture of the tests that play shipped levels as a player would.
#pragma once

#include "app/Paths.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "audio/MusicMan.h"
#include "game/GameMan.h"
#include "game/MubDat.h"
#include "level/Mechanics.h"
#include "loop/GameHooks.h"

#include "LevelWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

class TShippedGameTest : public ::testing::Test {
  protected:
    // folder: the temporary folder's name, made unique by the process id.
    explicit TShippedGameTest(std::string folder) : Folder(std::move(folder)) {}

    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        level_world::ResetLevelGlobals();
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
        CreateMechanics();
        AudioDeviceOpener = nullptr;
        Dir = std::filesystem::temp_directory_path() / (Folder + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        GameDataFile = (Dir / "MubDat.ini").string();
        TGameRecords stored;
        stored.AddPlayer(u"Ann");
        ASSERT_TRUE(SaveGameData(stored, GameDataFile));
        InstallGameHooks();
    }
    void TearDown() override {
        ResetGame();
        GameDataFile.clear();
        TexLib.Clear();
        MassFile.Clear();
        ResetMechanics();
        level_world::ResetLevelGlobals();
        std::filesystem::remove_all(Dir);
    }

    std::string Folder;
    std::filesystem::path Dir;
};
