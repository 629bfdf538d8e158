// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The sounds of the shipped levels in the game, through the real main loop
// and OpenAL's null driver: a level switched to keeps the loops its load
// started (the bubble spouts and the rain) while the level left falls
// silent; a placed sound attached to the gate waits for it to open.
#include "app/Log.h"
#include "app/Paths.h"
#include "assets/Font.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "audio/MusicMan.h"
#include "audio/SoundMan.h"
#include "audio_al/AlAudio.h"
#include "game/GameMan.h"
#include "gameplay/Boost.h"
#include "level/Mechanics.h"
#include "loop/GameHooks.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include "LevelWorld.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace level_world;

namespace {

class LevelSoundsInGame : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        ResetLevelGlobals();
        ResetMainLoop();
        ResetMainWindow();
        SetLogSink([](const std::string&) {});
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
        CreateMechanics();
        AudioDeviceOpener = [](const std::string&) { return OpenAudioDevice(""); };
        StartGameAudio();
        InstallGameHooks();
        GameHooks.CreateRenderContext = [] { PrepareRenderContext(std::make_unique<TNullRenderBackend>()); };
        GameHooks.CreateRenderContext();
        StartPhase = false;
        SetMilliClock([this] { return Now; });
        StartTickClock();
        PresentFrame = [] {};
    }
    void TearDown() override {
        ResetGame();
        FreeSoundMan();
        FreeMusicMan();
        AudioDeviceOpener = nullptr;
        ReleaseGameTextures();
        ReleaseRenderContext();
        MubFont.reset();
        TexLib.Clear();
        MassFile.Clear();
        ResetMechanics();
        ResetMainLoop();
        ResetMainWindow();
        SetLogSink(nullptr);
        ResetLevelGlobals();
    }
    void Event() {
        Now += 10;
        Timer1Timer(10);
    }
    // The loops a level holds.
    static int32_t Loops(const TLevel& level) {
        int32_t n = 0;
        for (const auto& s : SoundMan->LoopSounds)
            n += s->Level == &level;
        return n;
    }
    uint32_t Now = 1000;
};

TEST_F(LevelSoundsInGame, TheLevelArrivedInKeepsItsLoopsAndTheLevelLeftFallsSilent) {
    ASSERT_TRUE(SoundMan && AudioOutput && AudioOutput->HasDevice())
        << "ALSOFT_DRIVERS=null opens the null driver";
    ASSERT_TRUE(GameHooks.LoadLevel("Tutorial 01.map"));
    TLevel* left = CurrentLevel;
    for (int32_t i = 0; i < 20; ++i)
        Event();
    ASSERT_GT(Loops(*left), 0) << "the rain loop follows the player";
    const TRollix* p = left->Player();
    left->RequestLevelSwitch(SwitchGate, p->Centre, "Zestars.map", 0);
    for (int32_t i = 0; i < 200 && (CurrentLevel == left || CurrentLevel->TransitionActive); ++i)
        Event();
    TLevel* zestars = CurrentLevel;
    ASSERT_EQ(zestars->ShortFileName(), "Zestars.map");
    ASSERT_FALSE(zestars->TransitionActive);
    EXPECT_EQ(Loops(*left), 0) << "the level left is silent";
    // Its bubble spouts and the rain: each spout's loop is there, to be
    // heard whenever the player comes near.
    ASSERT_FALSE(zestars->SoundLink.AmbientKeys.empty()) << "the spouts' loops were removed";
    for (int32_t key : zestars->SoundLink.AmbientKeys) {
        const TMySound* s = SoundMan->FindSound(key);
        ASSERT_NE(s, nullptr);
        EXPECT_GT(s->Volume, 0.0f);
        EXPECT_EQ(s->Level, zestars);
    }
    EXPECT_NE(zestars->SoundLink.RainKey, 0);
    EXPECT_NE(SoundMan->FindSound(zestars->SoundLink.RainKey), nullptr);
}

TEST_F(LevelSoundsInGame, ASoundAttachedToTheGatePlaysOnlyWhileItIsOpen) {
    ASSERT_TRUE(GameHooks.LoadLevel("Zestars.map"));
    TLevel& level = *CurrentLevel;
    int32_t gate = -1;
    for (size_t i = 0; i < level.Boosts.Items.size(); ++i)
        if (level.Boosts.Items[i]->Type == BoostType::Gate) gate = int32_t(i);
    ASSERT_GE(gate, 0);
    TBoost& b = *level.Boosts.Items[size_t(gate)];
    ASSERT_TRUE(b.Visible && !b.Switch('A')) << "shown and closed at the start";
    // A loop at the player, attached to the gate.
    auto placed = std::make_unique<TLevelSound>(level.NextSoundId++);
    placed->SampleName = "Water\\Bublina vo vode.ogg";
    placed->Position = placed->HomePosition = level.Player()->Centre;
    placed->Params.Loop = 1;
    placed->BoostIndex = gate;
    TLevelSound& sound = *placed;
    level.LevelSounds.push_back(std::move(placed));
    level.UpdateLevelSounds(true);
    EXPECT_EQ(sound.SoundKey, 0) << "the gate is closed";
    b.TypeBlock[1] = 1; // open
    level.UpdateLevelSounds(true);
    EXPECT_NE(sound.SoundKey, 0) << "the gate is open";
    b.TypeBlock[1] = 0;
    level.UpdateLevelSounds(true);
    EXPECT_EQ(sound.SoundKey, 0) << "closed again";
}

} // namespace
