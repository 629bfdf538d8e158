// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game menu's screens and the menu levels' pages drawn with OpenGL at
// 640 × 480 with the shipped font and pictures, each frame saved beside the
// build ("menu-*.png"): the game menu, the name entry, the player choice,
// the help, the round-over and the exit screens, and pages 1–5 of the menu
// levels.
#include "XvfbEnvironment.h"

#include "LevelWorld.h"

#include "app/Ease.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "assets/Font.h"
#include "assets/MassFile.h"
#include "assets/Texts.h"
#include "game/GameMan.h"
#include "level/GameMenu.h"
#include "level/Mechanics.h"
#include "level/StatusLine.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"
#include "platform/GlWindow.h"
#include "platform/Screenshot.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace level_world;

namespace {

constexpr int32_t FrameW = 640, FrameH = 480;

class MenuGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        if (!TXvfbEnvironment::Available()) GTEST_SKIP() << "no X server: " << TXvfbEnvironment::Why();
        ResetRenderState();
        ResetLevelGlobals();
        FillEaseTables();
        SetLogSink([this](const std::string& line) { Log.push_back(line); });
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
        SetLanguage("English");
        CreateMechanics();
        InstallGameHooks();
        Gl = std::make_unique<TGlWindow>("Rollix menu test", FrameW, FrameH);
        ASSERT_TRUE(Gl->Ready()) << Gl->Why();
        ScreenWidth = Gl->DrawnWidth;
        ScreenHeight = Gl->DrawnHeight;
        MubFont = std::make_unique<TMubFont>();
    }
    void TearDown() override {
        ResetGame();
        MubFont.reset();
        Gl.reset();
        TexLib.Clear();
        MassFile.Clear();
        ResetTexts();
        ResetMechanics();
        ResetRenderState();
        ResetLevelGlobals();
        SetLogSink(nullptr);
        MenuKeyHints = true;
    }
    void Load(const std::string& level) {
        std::string error;
        ASSERT_TRUE(LoadRunLevel(level, error)) << error;
        ASSERT_EQ(RunScriptedTicks(60, TInputScript{}, nullptr), 60);
    }
    // One frame, saved under the name; its pixels, top row first.
    std::vector<uint8_t> Frame(const std::string& name) {
        DrawFrame(*LoopLevel);
        std::vector<uint8_t> rgba;
        Renderer().ReadPixels(0, 0, FrameW, FrameH, rgba);
        EXPECT_EQ(rgba.size(), size_t(FrameW) * FrameH * 4);
        const std::string png = std::string(ROLLIX_BUILD_DIR) + "/menu-" + name + ".png";
        EXPECT_TRUE(SaveScreenshot(png, FrameW, FrameH, rgba)) << png;
        std::vector<uint8_t> top(rgba.size());
        for (int32_t y = 0; y < FrameH; ++y)
            std::copy_n(&rgba[size_t(FrameH - 1 - y) * FrameW * 4], size_t(FrameW) * 4,
                        &top[size_t(y) * FrameW * 4]);
        return top;
    }
    static double MeanBrightness(const std::vector<uint8_t>& rgba) {
        double sum = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
        return sum / double(rgba.size() / 4);
    }
    // Pixels that differ clearly between two frames in a box of 1024-wide screen units.
    static int32_t ChangedIn(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, TBox2 box) {
        const float k = float(FrameW) / 1024.0f;
        int32_t n = 0;
        for (int32_t y = std::max(0, int32_t(box.Top * k)); y < std::min(FrameH, int32_t(box.Bottom * k));
             ++y)
            for (int32_t x = std::max(0, int32_t(box.Left * k)); x < std::min(FrameW, int32_t(box.Right * k));
                 ++x) {
                const size_t i = (size_t(y) * FrameW + size_t(x)) * 4;
                n += std::abs(a[i] + a[i + 1] + a[i + 2] - b[i] - b[i + 1] - b[i + 2]) > 60 ? 1 : 0;
            }
        return n;
    }
    std::vector<std::string> Log;
    std::unique_ptr<TGlWindow> Gl;
};

TEST_F(MenuGlTest, EveryScreenOfTheGameMenuIsDrawnOverTheLevel) {
    Load("Zestars.map");
    GameMan->AddPlayer(u"Ann");
    GameMan->AddPlayer(u"Bob");
    TLevel& l = *CurrentLevel;
    const auto play = Frame("play");
    struct {
        const char* Name;
        std::function<void()> Open;
        bool Darker; // the screen's veil lies over the whole level
    } screens[] = {
        {"game-menu", [&] { l.OpenGameMenu(); }, true},
        {"name-entry",
         [&] {
             l.OpenGameMenu();
             l.NameEntry = true;
             l.TextInput.Text = u"Zoë";
             l.TextCursor = u"_";
         },
         true},
        {"choose-player",
         [&] {
             l.OpenGameMenu();
             l.ChoosePlayer = true;
             l.PlayerRow = 2;
         },
         true},
        {"help", [&] { l.ShowHelp(); }, true},
        {"round-over",
         [&] {
             l.RoundOver = true;
             l.RoundLength = 12000;
         },
         true},
        {"exit",
         [&] {
             l.OpenGameMenu();
             l.ExitScreen = true;
         },
         true},
    };
    for (const auto& s : screens) {
        l.GameMenuOpen = l.HelpOpen = l.RoundOver = l.NameEntry = l.ChoosePlayer = l.ExitScreen = false;
        s.Open();
        const auto frame = Frame(s.Name);
        EXPECT_NE(frame, play) << s.Name;
        if (s.Darker) {
            EXPECT_LT(MeanBrightness(frame), MeanBrightness(play) + 1.0) << s.Name;
        }
    }
    l.GameMenuOpen = l.ExitScreen = false;
    for (const std::string& line : Log)
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
}

TEST_F(MenuGlTest, EveryPageOfTheMenuLevelsIsDrawnOverTheScene) {
    const bool menuLevels = MassFileExists(AppDir + "Levels\\_Menu_.map");
    Load(menuLevels ? "_Menu_.map" : "Zestars.map");
    GameMan->AddPlayer(u"Ann");
    TLevel& l = *CurrentLevel;
    const auto scene = Frame("page-none");
    for (int32_t page = 1; page <= 5; ++page) {
        l.CloseMenuPage();
        l.OpenMenuPage(page);
        const auto frame = Frame("page-" + std::to_string(page));
        EXPECT_NE(frame, scene) << page;
        // The page's title and list change the screen where the page lays them out.
        const float h = 768.0f;
        const TBox2 box =
            page == 5 ? TBox2{22, h / 2 - 330, 500, h / 2 + 300} : TBox2{250, h / 2 - 270, 680, h / 2};
        EXPECT_GT(ChangedIn(frame, scene, box), 800) << page;
    }
    l.CloseMenuPage();
}

// The level selection in Czech and in Russian: the page is laid out with
// their words (level names, captions, BACK) in the font's own letters, saved
// as "menu-level-choice-<language>.png" beside the English one.
TEST_F(MenuGlTest, TheLevelChoiceSpeaksCzechAndRussian) {
    if (!MassFileExists(AppDir + "Levels\\_Menu_.map")) GTEST_SKIP() << "no level choice in the archive";
    std::vector<uint8_t> english;
    for (const char* language : {"english", "cesky", "russian"}) {
        SetLanguage(language);
        Load("_Menu_.map");
        GameMan->AddPlayer(u"Ann");
        CurrentLevel->OpenMenuPage(5);
        const auto frame = Frame(std::string("level-choice-") + language);
        CurrentLevel->CloseMenuPage();
        ResetGame();
        InstallGameHooks();
        if (english.empty()) {
            english = frame;
            continue;
        }
        // The list's rows and captions are other words: the page's text differs widely.
        EXPECT_GT(ChangedIn(frame, english, TBox2{22, 384 - 330, 500, 384 + 300}), 2000) << language;
    }
    // The glyphs drawn are the language's own: no letter fell back to the question mark.
    for (const char* language : {"cesky", "russian"}) {
        SetLanguage(language);
        for (int32_t id : {6, 11, 12, 13, 17, 22, 44, 100, 117, 139})
            for (char16_t c : Text(id))
                EXPECT_TRUE(c == u'?' || c == u' ' || MubFont->GlyphOf(c) != QuestionMarkGlyph)
                    << language << " " << id;
    }
    SetLanguage("english");
}

} // namespace
