// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen over a level and every page of the menu levels, in all five
// languages at 800 × 600 and 1024 × 768, drawn with OpenGL from the shipped
// content and saved as "layout/<size>-<language>-<screen>.png" beside the
// build; the font notes where each text went, and no two texts of a screen
// may cover each other or leave the screen.
#include "XvfbEnvironment.h"

#include "LevelWorld.h"

#include "app/Ease.h"
#include "app/Paths.h"
#include "assets/Font.h"
#include "assets/MassFile.h"
#include "assets/Texts.h"
#include "game/GameMan.h"
#include "game/WebRecords.h"
#include "level/GameMenu.h"
#include "level/Mechanics.h"
#include "level/StatusLine.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"
#include "platform/GlWindow.h"
#include "platform/Screenshot.h"

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace level_world;

namespace {

// One screen to check: the name that ends its saved file, the level file it needs under Levels,
// and a function that puts the already loaded level into that screen's state. Screens that name
// the same level one after another share one load in the test loop.
struct TScreen {
    std::string Name;
    std::string Level;
    std::function<void(TLevel&)> Open;
};

// Converts a drawn text to UTF-8 so that it can go into failure messages.
std::string Utf8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// Two texts of one screen cover each other when their boxes share more than
// a sliver; a text leaves the screen when its box reaches past the edge.
std::vector<std::string> LayoutFaults(const std::vector<TDrawnText>& drawn) {
    // One message for each text that leaves the screen and one for each covering pair; an empty
    // result means the screen passes.
    std::vector<std::string> faults;
    // A sliver of 3 units (under 3 pixels at 1024 wide): the boxes hold the
    // glyphs' whole pictures, so a caron over a descender's box is no overlap
    // of the letters themselves.
    constexpr float Sliver = 3.0f;
    // Only what lies over the scene in screen units: texts in the world (a
    // caption over a flower) have views of their own.
    std::vector<const TDrawnText*> screen;
    for (const TDrawnText& d : drawn)
        if (d.ViewLeft == 0.0f && d.ViewTop == 0.0f) screen.push_back(&d);
    // Formats a text with its box for messages, for example "Play" (10, 20)-(90, 40).
    auto box = [](const TDrawnText& d) {
        std::ostringstream s;
        s << "\"" << Utf8(d.Text) << "\" (" << d.Left << ", " << d.Top << ")-(" << d.Right << ", " << d.Bottom
          << ")";
        return s.str();
    };
    for (size_t i = 0; i < screen.size(); ++i) {
        const TDrawnText& a = *screen[i];
        // The edge test allows a reach of Sliver past each side: with ViewRight 800, a Right of
        // 802.5 passes and a Right of 803.5 is reported.
        if (a.Left < a.ViewLeft - Sliver || a.Right > a.ViewRight + Sliver || a.Top < a.ViewTop - Sliver ||
            a.Bottom > a.ViewBottom + Sliver)
            faults.push_back(box(a) + " leaves the screen " + std::to_string(a.ViewRight) + " x " +
                             std::to_string(a.ViewBottom));
        // j starts after i, so each unordered pair is checked once and a covering pair gives a
        // single fault rather than two.
        for (size_t j = i + 1; j < screen.size(); ++j) {
            const TDrawnText& b = *screen[j];
            // Texts are compared only when they were drawn in views of the same size, since boxes
            // from views of different sizes do not share one coordinate space.
            if (a.ViewRight != b.ViewRight || a.ViewBottom != b.ViewBottom) continue;
            // w and h are the widths of the shared region and are negative when the boxes are
            // apart. For a at x 0…100 and b at 98…150, w is 2 and there is no fault. With b at
            // 90…150, w is 10, and h must also pass 3.
            const float w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
            const float h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
            if (w > Sliver && h > Sliver) faults.push_back(box(a) + " covers " + box(b));
        }
    }
    return faults;
}

class MenuLayoutGlTest : public ::testing::Test {
  protected:
    // Skips rather than fails when the content or an X server is missing. The app directory is set
    // to the build directory whose Rollix.msf was checked above, before the mass file and the
    // texture library are read from it.
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        if (!TXvfbEnvironment::Available()) GTEST_SKIP() << "no X server: " << TXvfbEnvironment::Why();
        ResetRenderState();
        ResetLevelGlobals();
        FillEaseTables();
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
        CreateMechanics();
        // The directory is created up front, so every screenshot save in Check has somewhere to
        // go.
        Shots = std::filesystem::path(ROLLIX_BUILD_DIR) / "layout";
        std::filesystem::create_directories(Shots);
    }
    // The game and the font go before the window, and the window goes before the texture library
    // is cleared. MenuKeyHints is set back to true so that later tests start with it set.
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
        MenuKeyHints = true;
    }
    // Drops the game, the font and the old window before the new window is made. The font is
    // created only after the new window exists. ScreenWidth and ScreenHeight come from the
    // window's drawn size, which Check then uses to read the pixels back.
    void OpenWindow(int32_t w, int32_t h) {
        ResetGame();
        MubFont.reset();
        Gl.reset();
        // The pictures of the window before went with its context.
        TexLib.Clear();
        TexLib.LoadLibrary();
        Gl = std::make_unique<TGlWindow>("Rollix layout test", w, h);
        ASSERT_TRUE(Gl->Ready()) << Gl->Why();
        ScreenWidth = Gl->DrawnWidth;
        ScreenHeight = Gl->DrawnHeight;
        MubFont = std::make_unique<TMubFont>();
    }
    // The game with two players, the first with results to show.
    void StartGame(const std::string& level) {
        // ResetGame first, so each load starts with no players and no records left from the level
        // or language before.
        ResetGame();
        InstallGameHooks();
        std::string error;
        ASSERT_TRUE(LoadRunLevel(level, error)) << error;
        GameMan->AddPlayer(u"Bob");
        GameMan->AddPlayer(u"Annkristin");
        TRunScore run{12345, 1000, 999};
        // Zestars.map gets two records (60000 and 12000). The 12000 record is the length the
        // round-over screen later shows.
        GameMan->CurrentPlayer->StoreRoundRecord("Tutorial 01.map", 123456, 0, &run, 14344, GameMan.get());
        GameMan->CurrentPlayer->StoreRoundRecord("Zestars.map", 0, 60000, nullptr, 98765, GameMan.get());
        GameMan->CurrentPlayer->StoreRoundRecord("Zestars.map", 0, 12000, nullptr, 4321, GameMan.get());
        GameMan->CurrentPlayer->PlayTicks = 3599999;
        GameMan->AddToRecordTables("Tutorial 01.map", u"Annkristin", 14344, 123456);
        // A second table entry named with ten wide letters puts the longest name into the record
        // tables.
        GameMan->AddToRecordTables("Tutorial 01.map", u"WWWWWWWWWW", 14000, 123457);
        GameMan->CurrentPlayer->LastLevel = "Tutorial 01.map";
        // Runs 60 ticks with empty input and no callback so that the level settles before any
        // screen opens. It fails unless all 60 ran.
        ASSERT_EQ(RunScriptedTicks(60, TInputScript{}, nullptr), 60);
    }
    // Draws the screen, saves it and answers what overlaps.
    std::vector<std::string> Check(const std::string& name) {
        // The record vector is local to Check, so the font's pointer to it is detached right after
        // the one frame; draws after that do not write into a vector that no longer exists.
        std::vector<TDrawnText> drawn;
        MubFont->Drawn = &drawn;
        DrawFrame(*LoopLevel);
        MubFont->Drawn = nullptr;
        std::vector<uint8_t> rgba;
        Renderer().ReadPixels(0, 0, ScreenWidth, ScreenHeight, rgba);
        const std::string png = (Shots / (name + ".png")).string();
        EXPECT_TRUE(SaveScreenshot(png, ScreenWidth, ScreenHeight, rgba)) << png;
        // An empty record fails, because with no texts recorded the checks below would pass
        // trivially.
        EXPECT_FALSE(drawn.empty()) << name << ": no text drawn";
        return LayoutFaults(drawn);
    }

    std::unique_ptr<TGlWindow> Gl;
    std::filesystem::path Shots;
};

// The list is built once. Each opener first calls closed, which clears every overlay flag, the
// notice and the menu page. This keeps one screen's state from carrying into the next, since
// screens on the same level reuse the loaded level.
std::vector<TScreen> Screens() {
    std::vector<TScreen> s;
    auto closed = [](TLevel& l) {
        l.GameMenuOpen = l.HelpOpen = l.RoundOver = l.NameEntry = l.ChoosePlayer = l.ExitScreen = false;
        l.MenuNotice.clear();
        l.CloseMenuPage();
    };
    // Makes an opener that opens the game menu and selects the given row by its position in
    // GameMenuActions. If the row is not in the list, the index comes out as the list's size.
    auto menuAt = [closed](TGameMenuRow row) {
        return [closed, row](TLevel& l) {
            closed(l);
            l.OpenGameMenu();
            const auto rows = l.GameMenuActions();
            l.GameMenuIndex = int32_t(std::find(rows.begin(), rows.end(), row) - rows.begin());
        };
    };
    s.push_back({"game-menu", "Zestars.map", menuAt(TGameMenuRow::ExitLevel)});
    s.push_back({"game-menu-notice", "Zestars.map", [closed](TLevel& l) {
                     closed(l);
                     l.OpenGameMenu();
                     l.ShowMenuNotice(Text(WebRecordsText::NothingToSend));
                 }});
    // Ten wide letters and a visible cursor give the widest name input.
    s.push_back({"name-entry", "Zestars.map", [closed](TLevel& l) {
                     closed(l);
                     l.OpenGameMenu();
                     l.NameEntry = true;
                     l.TextInput.Text = u"WWWWWWWWWW";
                     l.TextCursor = u"_";
                 }});
    s.push_back({"choose-player", "Zestars.map", [closed](TLevel& l) {
                     closed(l);
                     l.OpenGameMenu();
                     l.ChoosePlayer = true;
                     l.PlayerRow = 2;
                 }});
    // The round-over screen with a new record, showing the 12000 length stored for this level in
    // StartGame.
    s.push_back({"round-over", "Zestars.map", [closed](TLevel& l) {
                     closed(l);
                     l.RoundLength = 12000;
                     l.RoundOver = true;
                     l.RoundNewRecord = true;
                 }});
    // A long notice, so that its wrapping is checked against the screen edges.
    s.push_back({"notice", "Zestars.map", [closed](TLevel& l) {
                     closed(l);
                     l.ShowGameNotice(
                         u"The settings file was damaged and is kept as /home/anna-kristin/.config/"
                         u"rollix/RollixSettings.ini.damaged-20261214-101010; the game goes on "
                         u"with what could be read of it.");
                 }});
    s.push_back({"help-Zestars", "Zestars.map", [closed](TLevel& l) {
                     closed(l);
                     l.ShowHelp();
                 }});
    s.push_back({"game-menu-tutorial", "Tutorial 05.map", menuAt(TGameMenuRow::SkipTutorial)});
    // n from 1 to 11 gives "Tutorial 01.map" through "Tutorial 11.map". The screen name drops the
    // four characters ".map", for example "help-Tutorial 01".
    for (int32_t n = 1; n <= 11; ++n) {
        const std::string level = std::string("Tutorial ") + (n < 10 ? "0" : "") + std::to_string(n) + ".map";
        s.push_back({"help-" + level.substr(0, level.size() - 4), level, [closed](TLevel& l) {
                         closed(l);
                         l.ShowHelp();
                     }});
    }
    // The magic forest's levels with their own help texts.
    for (const std::string level : {"MagicDust 03"})
        s.push_back({"help-" + level, level + ".map", [closed](TLevel& l) {
                         closed(l);
                         l.ShowHelp();
                     }});
    // Pages 1 to 5 of the menu level, each with every overlay closed.
    for (int32_t page = 1; page <= 5; ++page)
        s.push_back({"page-" + std::to_string(page), "_Menu_.map", [closed, page](TLevel& l) {
                         closed(l);
                         l.OpenMenuPage(page);
                     }});
    s.push_back({"page-1-name", "_Menu_.map", [closed](TLevel& l) {
                     closed(l);
                     l.OpenMenuPage(1);
                     l.NewNameMode = true;
                     l.TextInput.Text = u"WWWWWWWWWW";
                 }});
    // Page 5 with the row of level 13 selected and the locked-level notice showing beside it.
    s.push_back({"page-5-locked", "_Menu_.map", [closed](TLevel& l) {
                     closed(l);
                     l.OpenMenuPage(5);
                     l.LevelRow = LevelToRow(13);
                     l.ShowMenuNotice(Text(MenuText::LevelLocked));
                 }});
    s.push_back({"main-menu-page-1", "_MainMenu_.map", [closed](TLevel& l) {
                     closed(l);
                     l.OpenMenuPage(1);
                 }});
    return s;
}

// For each size, one window serves every language. loaded is reset for each language, so each
// language starts a fresh game on its first screen. Faults are added as failures without stopping,
// so every screen is still saved.
TEST_F(MenuLayoutGlTest, NoTextOfAnyScreenCoversAnotherInAnyLanguageOrSize) {
    const struct { int32_t W, H; } sizes[] = {{800, 600}, {1024, 768}};
    const char* languages[] = {"english", "cesky", "slovensky", "polski", "russian"};
    const std::vector<TScreen> screens = Screens();
    for (const auto& size : sizes) {
        OpenWindow(size.W, size.H);
        for (const char* language : languages) {
            SetLanguage(language);
            std::string loaded;
            for (const TScreen& screen : screens) {
                // Screens whose level is not in the mass file are skipped without failing. The
                // path uses backslashes, as the archive's names do.
                if (!MassFileExists(AppDir + "Levels\\" + screen.Level)) continue;
                if (screen.Level != loaded) {
                    StartGame(screen.Level);
                    loaded = screen.Level;
                }
                screen.Open(*CurrentLevel);
                const std::string name = std::to_string(size.W) + "x" + std::to_string(size.H) + "-" +
                                         language + "-" + screen.Name;
                for (const std::string& fault : Check(name))
                    ADD_FAILURE() << name << ": " << fault;
            }
        }
    }
    // English is set back so that anything after this test starts in it.
    SetLanguage("english");
}

} // namespace

// The Xvfb screen is 1024 × 768 × 24, large enough for the biggest window the test opens.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TXvfbEnvironment("1024x768x24"));
    return RUN_ALL_TESTS();
}
