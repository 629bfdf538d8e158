// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The performance test as the main loop runs it: the shipped main level
// plays its test run from the archive, the loop measures the frames from tick
// 100 and hands back after tick 1000; the verdict's line lies at 39 ms.
#include "app/Paths.h"
#include "assets/Font.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "audio/MusicMan.h"
#include "game/GameMan.h"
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

// Fixture that loads the built content and points the game's and shutdown hooks at a null render
// backend and the game's own audio and free functions, so the main loop can run the test run
// without a window; it skips when the archive has not been built.
class PerfRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        ResetLevelGlobals();
        ResetMainLoop();
        ResetMainWindow();
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
        CreateMechanics();
        // A null opener clears any opener left by another test.
        AudioDeviceOpener = nullptr;
        InstallGameHooks();
        GameHooks.CreateRenderContext = [] { PrepareRenderContext(std::make_unique<TNullRenderBackend>()); };
        GameHooks.StartAudio = StartGameAudio;
        ShutdownHooks.FreeGameMan = [] { GameMan.reset(); };
        ShutdownHooks.FreeSoundMan = FreeSoundMan;
        ShutdownHooks.FreeMusicMan = FreeMusicMan;
        ShutdownHooks.ReleaseTextures = ReleaseGameTextures;
        ShutdownHooks.ReleaseContext = ReleaseRenderContext;
        // The loop reads its milliseconds from Now, so time moves only when the test advances Now
        // and every frame lasts exactly the 20 ms added below.
        SetMilliClock([this] { return Now; });
    }
    void TearDown() override {
        // ShutdownGame runs the shutdown hooks set in SetUp, so it comes before the archive,
        // textures and mechanics they may use are cleared.
        ShutdownGame();
        ResetGame();
        MubFont.reset();
        TexLib.Clear();
        MassFile.Clear();
        ResetMechanics();
        ResetMainLoop();
        ResetMainWindow();
        ResetLevelGlobals();
    }
    uint32_t Now = 1000;
};

// The verdict is a threshold on the average frame time in milliseconds: 0 and 39 give the same
// text, and 40 gives a different text containing "not optimal".
TEST(PerformanceVerdict, ThirtyNineMillisecondsIsStillOptimal) {
    const std::string optimal = PerformanceVerdict(0);
    EXPECT_NE(optimal.find("optimal to play"), std::string::npos);
    EXPECT_EQ(PerformanceVerdict(39), optimal);
    EXPECT_NE(PerformanceVerdict(40), optimal);
    EXPECT_NE(PerformanceVerdict(40).find("not optimal"), std::string::npos);
}

TEST_F(PerfRunTest, TheTestRunPlaysTheShippedReplayAndHandsBackAfterTick1000) {
    // With TestRun set and StartPhase cleared, StartGame enters the main level with its replay
    // playing, as the two expectations below check.
    TestRun = true;
    StartPhase = false;
    StartGame();
    ASSERT_NE(CurrentLevel, nullptr);
    EXPECT_EQ(CurrentLevel->ShortFileName(), "Zestars.map");
    EXPECT_TRUE(CurrentLevel->PlaysAutoReplay()) << "the test run plays ZestarsTest.gbv";
    int32_t frames = 0;
    PresentFrame = [&] { ++frames; };
    int32_t handedBackAt = -1;
    std::string verdict;
    LoopHooks.ReturnToStartForm = [&] {
        handedBackAt = CurrentLevel ? CurrentLevel->TickCounter : -1;
        // Worked numbers: ticks 101 through 1000 are 900 ticks, at two per frame 450 frames, and
        // 450 frames of 20 ms average 20 ms.
        EXPECT_EQ(FrameTimeCount, 450);    // ticks 101 … 1000, two a frame
        EXPECT_EQ(AverageFrameTime(), 20); // two ticks of this clock per frame
        ReturnToStartForm([&](const std::string& text) { verdict = text; });
    };
    StartTickClock();
    TimerEnabled = true;
    // A frame every 20 ms: two ticks each.
    for (int i = 0; i < 700 && handedBackAt < 0; ++i) {
        Now += 20;
        Timer1Timer(20);
    }
    // Ticks advance two per frame, so the handback lands on 1001 or 1002.
    EXPECT_GE(handedBackAt, 1001);
    EXPECT_LE(handedBackAt, 1002);
    EXPECT_GT(frames, 400);
    EXPECT_EQ(verdict, PerformanceVerdict(20));
    // After the handback the game is back at its start phase and the game manager is freed.
    EXPECT_TRUE(StartPhase);
    EXPECT_FALSE(GameStarted);
    EXPECT_EQ(GameMan, nullptr);
}

} // namespace
