// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menu levels and the two short scenes as the build packs them: each
// menu level has its title, a player and its menu gates over hidden page
// layers; the player rolls from the start of each menu level into every gate
// and opens its page; the intro and the outro play by themselves into a gate
// that leaves them.
#include "LevelWorld.h"

#include "gameplay/LevelBoosts.h"
#include "loop/InputScript.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using level_world::PlayTicks;
using level_world::ResetLevelGlobals;

namespace {

class MenuLevels : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        InitAppDir(ROLLIX_BUILD_DIR);
        SetLogSink([](const std::string&) {});
        ResetLevelGlobals();
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
    }
    void TearDown() override {
        Level.reset();
        CurrentLevel = nullptr;
        TexLib.Clear();
        MassFile.Clear();
        ReleaseRenderContext();
        ResetMechanics();
        SetLogSink(nullptr);
        ResetLevelGlobals();
    }
    void Load(const std::string& name) {
        Level = std::make_unique<TLevel>();
        Level->LoadFromFile(AppDir + "Levels\\" + name);
        ASSERT_FALSE(Level->SplineObjects.empty()) << name << " was read";
    }
    // The page each gate opens (0: an ordinary gate), by the name of its shape.
    std::map<std::string, int32_t> Gates() const {
        std::map<std::string, int32_t> gates;
        for (const auto& b : Level->Boosts.Items)
            if (b->Type == BoostType::Gate && !b->ShapeIndices.empty())
                gates[Level->SplineObjects[size_t(b->ShapeIndices.front())]->Name] = b->BlockInt(12);
        return gates;
    }
    std::unique_ptr<TLevel> Level;
};

struct TMenuLevel {
    const char* File;
    const char* Title;
    std::map<std::string, int32_t> Gates;
    std::vector<int32_t> PageLayers;
};

const TMenuLevel MenuLevelTable[] = {
    {"_MainMenu_.map",
     "MAINMENU",
     {{"play gate", 1}, {"settings gate", 2}, {"exit gate", 3}, {"web gate", 4}},
     {2}},
    {"_Menu_.map",
     "GAMEMENU",
     {{"play gate", 1},
      {"settings gate", 2},
      {"exit gate", 3},
      {"web gate", 4},
      {"levels gate", 5},
      {"zestars gate", 0}},
     {2, 3}},
};

TEST_F(MenuLevels, EachHasItsTitlePlayerGatesAndHiddenPageLayers) {
    for (const TMenuLevel& m : MenuLevelTable) {
        SCOPED_TRACE(m.File);
        Load(m.File);
        EXPECT_EQ(Level->Header.LevelTitle, m.Title);
        EXPECT_FALSE(Level->Header.NoPlayerControl);
        ASSERT_NE(Level->Player(), nullptr);
        EXPECT_EQ(Gates(), m.Gates);
        for (const auto& b : Level->Boosts.Items)
            if (b->Type == BoostType::Gate && b->BlockInt(12) == 0) {
                EXPECT_EQ(b->TargetLevel, "Zestars.map");
            }
        // Every layer is shown from the start but the pages' backgrounds,
        // which hold something to show when their page opens.
        for (int32_t n = Level->Layers.MinNumber; n <= Level->Layers.MaxNumber; ++n) {
            const bool page = std::count(m.PageLayers.begin(), m.PageLayers.end(), n) != 0;
            EXPECT_EQ(Level->Layers.LayerOf(n).Visible, !page) << "layer " << n;
            if (page) {
                EXPECT_FALSE(Level->Layers.LayerOf(n).SplineObjects.empty()) << "layer " << n;
            }
        }
    }
}

// From the start of a menu level, keys as a player would press them: roll
// left or right and hold on. The near gates stand on the crests either side
// of the start, the others beyond them: the pages on the way open in turn,
// each left after a second (here: closed as its BACK row closes it for the
// character) before the player rolls on, and the way ends at the last page
// or, past the gate to the main level, in the switch there.
struct TGateRun {
    const char* File;
    const char* Script;
    std::vector<int32_t> Pages; // in the order they open
    const char* Switch;         // the level the run ends in, nullptr: none
};

const TGateRun GateRuns[] = {
    {"_MainMenu_.map", "1 down Right\n", {2}, nullptr},
    {"_MainMenu_.map", "1 down Left\n", {1, 4}, nullptr},
    {"_MainMenu_.map", "1 down Right\n1 down Control\n", {2, 3}, nullptr},
    {"_Menu_.map", "1 down Left\n", {1, 2, 3}, nullptr},
    {"_Menu_.map", "1 down Right\n", {5, 4}, "Zestars.map"},
};

TEST_F(MenuLevels, ThePlayerRollsFromTheStartIntoEveryGate) {
    for (const TGateRun& run : GateRuns) {
        SCOPED_TRACE(std::string(run.File) + " " + run.Script);
        ResetLevelGlobals();
        Load(run.File);
        TInputScript script;
        std::string error;
        ASSERT_TRUE(ParseInputScript(run.Script, "menu run", script, error)) << error;
        size_t next = 0;
        std::vector<int32_t> opened;
        int32_t closeAt = 0;
        for (int32_t tick = 1; tick <= 3000 && !Level->TransitionActive; ++tick) {
            ApplyScriptTick(script, next, tick);
            PlayTicks(*Level);
            if (tick == closeAt) {
                // The player reads the page for a second and leaves it.
                Level->MenuPage = 0;
                Level->Physics.MenuPageOpen = false;
            }
            if (Level->MenuPage == 0 || closeAt >= tick) continue;
            opened.push_back(Level->MenuPage);
            if (opened.size() >= run.Pages.size() && !run.Switch) break;
            // While the page is open the character does not obey the held keys.
            PlayTicks(*Level);
            EXPECT_FALSE(Level->Player()->Buttons.Left.Held || Level->Player()->Buttons.Right.Held);
            closeAt = tick + 100;
        }
        EXPECT_EQ(opened, run.Pages);
        if (run.Switch) {
            EXPECT_TRUE(Level->TransitionActive);
            EXPECT_EQ(Level->SwitchTarget, run.Switch);
        } else {
            EXPECT_FALSE(Level->TransitionActive) << "a menu gate keeps the player in the level";
        }
        ClearKeys();
        EndTick();
    }
}

// A page opens while the player holds a key, which is let go and another
// pressed behind the page: the recorded run and its replay take the same
// states before, during and after the page (playback used to keep pressing
// the key held when the page opened).
TEST_F(MenuLevels, AReplayThroughAPageTakesTheStatesOfTheRecordedRun) {
    Load("_Menu_.map");
    constexpr int32_t Ticks = 900;
    int32_t opened = 0;
    auto run = [&](bool live) {
        std::vector<uint64_t> hashes;
        for (int32_t tick = 1; tick <= Ticks; ++tick) {
            if (live) {
                if (tick == 1) SetKey(Vk::Right, true);
                if (opened && tick == opened + 40) SetKey(Vk::Right, false);
                if (opened && tick == opened + 60) SetKey(Vk::Left, true);
            }
            PlayTicks(*Level);
            if (!opened && Level->MenuPage == 5) opened = tick;
            if (opened && tick == opened + 100) {
                EXPECT_EQ(Level->MenuPage, 5);
                Level->MenuPage = 0;
                Level->Physics.MenuPageOpen = false;
            }
            TStateHash h;
            level_world::AddCharacterNodes(h, *Level);
            hashes.push_back(h.Value);
        }
        return hashes;
    };
    const std::vector<uint64_t> recorded = run(true);
    ASSERT_GT(opened, 0) << "the LEVELS page opened";
    ClearKeys();
    EndTick();
    Level->UseReplay(Level->RecordedReplay());
    Level->RestartLevel(true, false);
    const std::vector<uint64_t> played = run(false);
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], recorded[i])
            << "tick " << i + 1 << " (the page opened at tick " << opened << ")";
    // The character did move back left after the page.
    EXPECT_NE(recorded[size_t(opened + 100)], recorded.back());
}

// BACK (Escape) closes a page while the player is still in its gate: the
// page does not open again under it (it used to, at once, so BACK did
// nothing); once the player has left the gate, coming back opens it again.
TEST_F(MenuLevels, BackClosesThePageUntilThePlayerComesBack) {
    Load("_Menu_.map");
    auto until = [&](int32_t most, const std::function<bool()>& done) {
        for (int32_t tick = 0; tick < most; ++tick) {
            if (done()) return true;
            PlayTicks(*Level);
        }
        return done();
    };
    const TBox2 gate = Level->Boosts.Items[3]->Shape->Body.Bounds; // the LEVELS gate
    auto inGate = [&] { return PointInBox(Level->Player()->Centre, gate); };
    SetKey(Vk::Right, true);
    ASSERT_TRUE(until(1500, [&] { return Level->MenuPage == 5; }));
    SetKey(Vk::Right, false);
    SetKey(Vk::Escape, true);
    PlayTicks(*Level);
    SetKey(Vk::Escape, false);
    ASSERT_EQ(Level->MenuPage, 0);
    int32_t ticksInGate = 0;
    while (inGate() && ticksInGate < 500) {
        PlayTicks(*Level);
        ++ticksInGate;
        ASSERT_EQ(Level->MenuPage, 0)
            << "the page opened again under the player, " << ticksInGate << " ticks after BACK";
    }
    EXPECT_GT(ticksInGate, 0);
    // Back the other way: through the gate again, which opens its page.
    SetKey(Vk::Left, true);
    EXPECT_TRUE(until(1500, [&] { return Level->MenuPage == 5; })) << "coming back opens it again";
    SetKey(Vk::Left, false);
    ClearKeys();
    EndTick();
}

// A scene plays by itself: no key is pressed, and within a few seconds the
// ball rolls into its gate, which asks for the level after it. The intro's
// gate names the main menu; what a gate into the main menu leads to is the
// game's rule, so only the outro's way on is pinned here (a gate with no
// target leads to the level choice).
struct TScene {
    const char* File;
    const char* GateTarget;
    const char* SwitchTarget; // nullptr: any level
};

const TScene Scenes[] = {{"intro.map", "_MainMenu_.map", nullptr}, {"outro.map", "", "_Menu_.map"}};

TEST_F(MenuLevels, TheScenesPlayThemselvesIntoTheirGate) {
    for (const TScene& s : Scenes) {
        SCOPED_TRACE(s.File);
        ResetLevelGlobals();
        Load(s.File);
        EXPECT_TRUE(Level->Header.NoPlayerControl);
        ASSERT_NE(Level->Player(), nullptr);
        ASSERT_EQ(Gates().size(), 1u);
        for (const auto& b : Level->Boosts.Items)
            if (b->Type == BoostType::Gate) {
                EXPECT_EQ(b->TargetLevel, s.GateTarget);
            }
        // Keys held all the way change nothing in a scene that plays itself.
        SetKey(Vk::Left, true);
        int32_t tick = 0;
        while (tick < 1000 && !Level->TransitionActive) {
            PlayTicks(*Level);
            ++tick;
        }
        ClearKeys();
        EndTick();
        ASSERT_TRUE(Level->TransitionActive) << "no switch after " << tick << " ticks";
        EXPECT_GT(tick, 150) << "a scene lasts a moment";
        if (s.SwitchTarget)
            EXPECT_EQ(Level->SwitchTarget, s.SwitchTarget);
        else
            EXPECT_FALSE(Level->SwitchTarget.empty());
    }
}

} // namespace
