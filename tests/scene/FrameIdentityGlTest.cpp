// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The cheaper frames draw the same pictures as the plain ones. Zestars on
// the play command's rolling run at ticks 100, 500 and 900, and every screen
// of the game menu and page of the menu levels, are drawn by the plain path
// and then by the cheaper one (its first frame, which fills what it keeps,
// and its second, which reuses it) in the same run at 640 × 480. They may
// differ by at most 1 in a channel, on at most 0.1 % of the pixels. The
// frames are saved beside the build ("identity-*.png") when they differ.
#include "XvfbEnvironment.h"

#include "LevelWorld.h"

#include "app/Ease.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "assets/Font.h"
#include "assets/MassFile.h"
#include "assets/Texts.h"
#include "game/GameMan.h"
#include "level/Mechanics.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"
#include "platform/GlWindow.h"
#include "platform/Screenshot.h"
#include "render/RenderContext.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace level_world;

namespace {

// The frame has 640 × 480 = 307200 pixels, so the 0.1 % limit allows at most 307 differing pixels.
constexpr int32_t FrameW = 640, FrameH = 480;

class FrameIdentityGlTest : public ::testing::Test {
  protected:
    // The shipped content file must already be built beside the build. The test is skipped when it
    // is not there.
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        if (!TXvfbEnvironment::Available()) GTEST_SKIP() << "no X server: " << TXvfbEnvironment::Why();
        ResetRenderState();
        ResetLevelGlobals();
        FillEaseTables();
        // Every log line goes into Log. The tests then fail on any line that contains "error".
        SetLogSink([this](const std::string& line) { Log.push_back(line); });
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
        SetLanguage("English");
        CreateMechanics();
        InstallGameHooks();
        Gl = std::make_unique<TGlWindow>("Rollix frame identity test", FrameW, FrameH);
        ASSERT_TRUE(Gl->Ready()) << Gl->Why();
        // The screen size is taken from the window's drawn size rather than from FrameW and
        // FrameH.
        ScreenWidth = Gl->DrawnWidth;
        ScreenHeight = Gl->DrawnHeight;
        MubFont = std::make_unique<TMubFont>();
    }
    void TearDown() override {
        // PlainFrames goes back to false, so a later test starts on the cheaper path.
        PlainFrames = false;
        ResetGame();
        MubFont.reset();
        Gl.reset();
        TexLib.Clear();
        MassFile.Clear();
        ResetTexts();
        ResetMechanics();
        ResetRenderState();
        ResetLevelGlobals();
        // The sink is cleared because its lambda captures this fixture, which no longer exists
        // after TearDown.
        SetLogSink(nullptr);
    }

    // PlainFrames picks the path for this one DrawFrame call. EXPECT is used rather than ASSERT,
    // so a wrongly sized buffer is still returned to the caller.
    std::vector<uint8_t> Frame(bool plain) {
        PlainFrames = plain;
        DrawFrame(*LoopLevel);
        std::vector<uint8_t> rgba;
        Renderer().ReadPixels(0, 0, FrameW, FrameH, rgba);
        EXPECT_EQ(rgba.size(), size_t(FrameW) * FrameH * 4);
        return rgba;
    }

    // The plain frame against the cheaper path's first and second frames.
    void ExpectSamePictures(const std::string& name) {
        const std::vector<uint8_t> plain = Frame(true);
        for (int32_t pass = 1; pass <= 2; ++pass) {
            const std::vector<uint8_t> cheap = Frame(false);
            ASSERT_EQ(cheap.size(), plain.size());
            int64_t differing = 0, beyondOne = 0;
            // Worst is the largest gap over red, green and blue, with alpha ignored. For example,
            // plain (10, 20, 30) against cheap (11, 20, 28) gives worst 2, which counts toward
            // both totals.
            for (size_t i = 0; i < plain.size(); i += 4) {
                int32_t worst = 0;
                for (size_t c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int32_t(plain[i + c]) - int32_t(cheap[i + c])));
                differing += worst > 0 ? 1 : 0;
                beyondOne += worst > 1 ? 1 : 0;
            }
            const int64_t pixels = int64_t(FrameW) * FrameH;
            EXPECT_EQ(beyondOne, 0) << name << ", cheaper frame " << pass;
            // Multiplying by 1000 keeps the 0.1 % check in integers: differing × 1000 ≤ 307200
            // allows up to 307 pixels.
            EXPECT_LE(differing * 1000, pixels) << name << ", cheaper frame " << pass;
            if (beyondOne > 0 || differing * 1000 > pixels) {
                // Both passes write to the same file names. A failing second pass therefore
                // replaces the cheaper picture saved by the first.
                const std::string dir = std::string(ROLLIX_BUILD_DIR) + "/identity-" + name;
                SaveScreenshot(dir + "-plain.png", FrameW, FrameH, plain);
                SaveScreenshot(dir + "-cheaper.png", FrameW, FrameH, cheap);
            }
        }
    }

    std::vector<std::string> Log;
    std::unique_ptr<TGlWindow> Gl;
};

TEST_F(FrameIdentityGlTest, ZestarsOnTheRollingRunDrawsTheSamePictures) {
    TInputScript script;
    std::string error;
    ASSERT_TRUE(LoadInputScript(std::string(ROLLIX_SOURCE_DIR) + "/scripts/roll-right.txt", script, error))
        << error;
    ASSERT_TRUE(LoadRunLevel("Zestars.map", error)) << error;
    std::vector<int32_t> compared;
    // The callback runs after each tick but compares only at ticks 100, 500 and 900. An ASSERT
    // inside the lambda returns only from the lambda, not from the test.
    const int32_t ran = RunScriptedTicks(900, script, [&](int32_t tick) {
        if (tick != 100 && tick != 500 && tick != 900) return;
        ASSERT_NE(LoopLevel, nullptr);
        ExpectSamePictures("zestars-" + std::to_string(tick));
        compared.push_back(tick);
    });
    EXPECT_EQ(ran, 900);
    // Recording the ticks makes the test fail if the run never reached one of the three, even when
    // every comparison it did make passed.
    EXPECT_EQ(compared, (std::vector<int32_t>{100, 500, 900}));
    for (const std::string& line : Log)
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
}

TEST_F(FrameIdentityGlTest, EveryMenuScreenDrawsTheSamePictures) {
    std::string error;
    ASSERT_TRUE(LoadRunLevel("Zestars.map", error)) << error;
    ASSERT_EQ(RunScriptedTicks(60, TInputScript{}, nullptr), 60);
    // Two players are added before any screen is opened, so the menu screens have players to show.
    GameMan->AddPlayer(u"Ann");
    GameMan->AddPlayer(u"Bob");
    TLevel& l = *CurrentLevel;
    const struct {
        const char* Name;
        std::function<void()> Open;
    } screens[] = {
        {"game-menu", [&] { l.OpenGameMenu(); }},
        {"name-entry",
         [&] {
             l.OpenGameMenu();
             l.NameEntry = true;
             l.TextInput.Text = u"Zoë";
             l.TextCursor = u"_";
         }},
        {"choose-player",
         [&] {
             l.OpenGameMenu();
             l.ChoosePlayer = true;
             l.PlayerRow = 2;
         }},
        {"help", [&] { l.ShowHelp(); }},
        {"round-over",
         [&] {
             l.RoundOver = true;
             l.RoundLength = 12000;
         }},
        {"exit",
         [&] {
             l.OpenGameMenu();
             l.ExitScreen = true;
         }},
    };
    for (const auto& s : screens) {
        // Every screen flag is cleared first. Otherwise a flag set by the screen before, such as
        // ExitScreen, would still be set under the next one.
        l.GameMenuOpen = l.HelpOpen = l.RoundOver = l.NameEntry = l.ChoosePlayer = l.ExitScreen = false;
        s.Open();
        ExpectSamePictures(s.Name);
    }
    l.GameMenuOpen = l.ExitScreen = false;

    // The menu levels: the main menu's scene with its keys, and every page
    // of the level choice.
    for (const char* level : {"_MainMenu_.map", "_Menu_.map"}) {
        // A menu level that is not in the content file is passed over, not failed.
        if (!MassFileExists(AppDir + "Levels\\" + level)) continue;
        ASSERT_TRUE(LoadRunLevel(level, error)) << error;
        ASSERT_EQ(RunScriptedTicks(60, TInputScript{}, nullptr), 60);
        ExpectSamePictures(std::string(level) + "-scene");
        // Only the level-choice level has pages. The main menu is compared on its scene alone.
        if (std::string(level) != "_Menu_.map") continue;
        for (int32_t page = 1; page <= 5; ++page) {
            // Closing before each open leaves only the requested page open. The close at the end
            // shuts page 5.
            CurrentLevel->CloseMenuPage();
            CurrentLevel->OpenMenuPage(page);
            ExpectSamePictures(std::string(level) + "-page-" + std::to_string(page));
        }
        CurrentLevel->CloseMenuPage();
    }
}

} // namespace
