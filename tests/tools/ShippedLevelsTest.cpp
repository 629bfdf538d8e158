// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every level the build packs: it loads, plays 1,000 ticks headless without a
// caught error, and every picture and figure it names is in the archive.
#include "LevelWorld.h"

#include "app/GameState.h"
#include "app/InputState.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "gameplay/FrmAnim.h"
#include "level/Level.h"
#include "level/Mechanics.h"
#include "physics/FigureFile.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using level_world::ResetLevelGlobals;

namespace {

class ShippedLevels : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        InitAppDir(ROLLIX_BUILD_DIR);
        SetLogSink([this](const std::string& line) { Log.push_back(line); });
        ResetLevelGlobals();
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
    }
    void TearDown() override {
        CurrentLevel = nullptr;
        TexLib.Clear();
        MassFile.Clear();
        ReleaseRenderContext();
        ResetMechanics();
        SetLogSink(nullptr);
        ResetLevelGlobals();
    }

    // Every "Levels\*.map" entry of the archives.
    static std::vector<std::string> LevelNames() {
        std::vector<std::string> names;
        for (const auto& file : MassFile.Files)
            for (const TMassDirHeader& dir : file->Dirs) {
                if (UpperAnsi(dir.Key) != "LEVELS\\") continue;
                for (const TMassFileHeader& f : dir.Files)
                    if (f.Name.size() > 4 && UpperAnsi(f.Name.substr(f.Name.size() - 4)) == ".MAP")
                        names.push_back(f.StoredName);
            }
        return names;
    }

    std::vector<std::string> Log;
};

TEST_F(ShippedLevels, TheMainLevelIsShipped) {
    EXPECT_TRUE(MassFileExists(AppDir + "Levels\\Zestars.map"));
}

// The start looks for the maker's logo level by this exact name and quietly
// goes without it, so a renamed source would drop it unnoticed.
TEST_F(ShippedLevels, TheLogoLevelIsShippedUnderItsName) {
    EXPECT_TRUE(MassFileExists(AppDir + "Levels\\Vortan 1.map"));
}

// The characters' faces: each face animation the characters ask for is a
// template of the library, and every frame names a shipped face picture whose
// number the other coats have too.
TEST_F(ShippedLevels, TheFaceAnimationsAreShippedWithEveryFrame) {
    TLevel level;
    EXPECT_TRUE(level.FrameAnims.Live.empty());
    for (const char* name :
         {"Animations\\0052.gms", "Animations\\0053.gms", "Animations\\0076.gms", "Animations\\0085.gms"}) {
        TFrmAnim* face = level.FrameAnims.Acquire(name, 1);
        ASSERT_NE(face, nullptr) << name;
        EXPECT_GT(face->FrameCount(), 0) << name;
        EXPECT_GT(face->Length, 0) << name;
        for (size_t i = 0; i < face->FrameNames.size(); ++i) {
            const std::string& frame = face->FrameNames[i];
            ASSERT_NE(face->Frames[i], nullptr) << name << ": " << frame;
            EXPECT_TRUE(face->Frames[i]->Exists) << name << ": " << frame;
            ASSERT_EQ(frame.size(), 31u) << frame;
            ASSERT_EQ(frame.rfind("Rollixs\\MubAnims\\MubBall ", 0), 0u) << frame;
            for (const char* coat : {"MubStar", "AirCube", "WaterBall"})
                EXPECT_NE(TexLib.TextureByName("Rollixs\\MubAnims\\" + std::string(coat) + " " +
                                               frame.substr(25, 2) + ".png"),
                          nullptr)
                    << coat << " " << frame;
        }
    }
    EXPECT_EQ(level.FrameAnims.Live.size(), 4u) << "one live copy each, and none for the templates";
}

// Zestars' valley gust: bound to the talking flower, still while the flower
// only blinks, then blowing down the slope toward the pool while the flower
// cheers the player who reached it, and still again when the cheer ends.
TEST_F(ShippedLevels, ZestarsValleyGustBlowsWhileTheFlowerCheers) {
    TLevel level;
    level.LoadFromFile("Zestars.map");
    TWind* gust = nullptr;
    for (const auto& w : level.Winds)
        if (w->Name == "valley gust") gust = w.get();
    ASSERT_NE(gust, nullptr);
    ASSERT_NE(gust->LinkedShape, nullptr);
    EXPECT_EQ(gust->LinkedShape->Name, "talking flower");
    EXPECT_EQ(gust->LinkedShape->Wind, gust);
    EXPECT_TRUE(gust->UsesAnimation);
    level_world::PlayTicks(level, 50);
    EXPECT_FALSE(gust->Active) << "still while the flower greets and blinks";
    TQuest* reached = level.Quests.FindQuest("up to the flower");
    ASSERT_NE(reached, nullptr);
    ASSERT_TRUE(reached->Started);
    level.Quests.Complete(*reached);
    int32_t blowing = 0, last = 0;
    for (int32_t tick = 1; tick <= 600; ++tick) {
        level_world::PlayTicks(level, 1);
        if (gust->Active) ++blowing, last = tick;
    }
    EXPECT_GT(blowing, 0) << "the cheer starts the gust";
    EXPECT_LT(last, 600) << "the gust stops when the cheer ends";
    TVec2 force;
    EXPECT_TRUE(gust->ForceAt({2100.0f, 220.0f}, force)) << "it reaches down the slope";
    EXPECT_LT(force.X, 0.0f);
    EXPECT_GT(force.Y, 0.0f);
}

TEST_F(ShippedLevels, EveryLevelPlaysAThousandTicksWithoutErrors) {
    const std::vector<std::string> names = LevelNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const int32_t errorsBefore = ErrorCount;
        auto level = std::make_unique<TLevel>();
        Log.clear();
        level->LoadFromFile(name);
        ASSERT_FALSE(level->SplineObjects.empty()) << "the level was read";
        // Read to its end: a damaged section would keep only what came before it.
        for (const std::string& line : Log)
            EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
        ASSERT_NE(level->Player(), nullptr);
        // Every pool is drawn and carries waves: its outline is cut into triangles.
        for (const auto& w : level->Waters) {
            if (w->Closed) {
                EXPECT_NE(w->Mesh, nullptr) << "the pool at " << w->Outline[0].X << "," << w->Outline[0].Y;
            }
        }
        level_world::PlayTicks(*level, 1000);
        EXPECT_EQ(ErrorCount, errorsBefore);
        const TVec2 at = level->Player()->Centre;
        EXPECT_TRUE(std::isfinite(at.X) && std::isfinite(at.Y)) << "the player stays a number";
        // Resting on the terrain, not fallen through it: inside the box of the edges.
        ASSERT_FALSE(level->CollisionEdges.empty());
        const TVec2 first = level->CollisionEdges.front().Start;
        TBox2 box{first.X, first.Y, first.X, first.Y};
        for (const TCollisionEdge& e : level->CollisionEdges) {
            box.Left = std::min(box.Left, e.Start.X), box.Right = std::max(box.Right, e.Start.X);
            box.Top = std::min(box.Top, e.Start.Y), box.Bottom = std::max(box.Bottom, e.Start.Y);
        }
        EXPECT_LT(at.Y, box.Bottom) << "the player fell below the terrain";
        level.reset();
        ResetLevelGlobals();
    }
}

TEST_F(ShippedLevels, EveryPictureAndFigureALevelNamesIsThere) {
    for (const std::string& name : LevelNames()) {
        SCOPED_TRACE(name);
        auto level = std::make_unique<TLevel>();
        level->LoadFromFile(name);
        for (const auto& o : level->SplineObjects) {
            for (const auto* group : {&o->Body, &o->Border})
                for (const auto& m : group->Meshes) {
                    ASSERT_NE(m->Texture, nullptr) << o->Name;
                    EXPECT_TRUE(m->Texture->Exists) << o->Name << ": " << m->Texture->Name;
                    EXPECT_NE(m->Texture, TexLib.TextureByIndex(0))
                        << o->Name << " fell back to the stand-in picture";
                }
        }
        const TMSky& sky = level->Sky;
        for (const std::string* picture :
             {&sky.CloudTextureName, &sky.MoonTextureName, &sky.GlowTextureName, &sky.StarTextureName})
            if (!picture->empty()) {
                const TMyTexture* t = TexLib.TextureByName(*picture);
                EXPECT_TRUE(t && t->Exists) << *picture;
            }
        for (const auto& c : level->Characters.Items)
            EXPECT_TRUE(MassFileExists(FigureFileName(c->StartFigure))) << "figure " << c->StartFigure;
        level.reset();
        ResetLevelGlobals();
    }
}

// Tutorial 01 is the first level a new player meets, and it must be finished
// by the simplest way of playing it: hold Right the whole time, and whenever
// the character has not moved right by 50 units in the last second, press Up
// for 10 ticks. Played so, the gate is taken within five minutes of game time.
TEST_F(ShippedLevels, TutorialOneIsFinishedByHoldingRightAndJumpingWhenStuck) {
    constexpr int32_t Second = 100, Limit = 300 * Second, PressTicks = 10;
    constexpr float Progress = 50.0f;
    TLevel level;
    level.LoadFromFile("Tutorial 01.map");
    ASSERT_NE(level.Player(), nullptr);
    std::vector<float> xs; // the player's centre at the end of every tick
    int32_t pressLeft = 0, presses = 0, finished = 0;
    for (int32_t tick = 1; tick <= Limit && !finished; ++tick) {
        const size_t n = xs.size();
        if (pressLeft == 0 && n > size_t(Second) && xs[n - 1] - xs[n - 1 - size_t(Second)] < Progress &&
            !IsKeyDown(Vk::Up)) {
            pressLeft = PressTicks;
            ++presses;
        }
        SetKey(Vk::Right, true);
        SetKey(Vk::Up, pressLeft > 0);
        if (pressLeft > 0) --pressLeft;
        level_world::PlayTicks(level, 1);
        ASSERT_NE(level.Player(), nullptr);
        xs.push_back(level.Player()->Centre.X);
        if (level.TransitionActive && level.SwitchTarget == "Tutorial 02.map") finished = tick;
    }
    ClearKeys();
    EndTick();
    EXPECT_GT(finished, 0) << "the gate was not taken in five minutes; the player got to x " << xs.back()
                           << " with " << presses << " presses of Up";
    std::printf("Tutorial 01 by hand: gate at tick %d after %d presses of Up\n", finished, presses);
}

// The help screen lists a level's boosts by their icons ("BoostIcons\BoostIconNN.png"
// for help entry NN): each icon must be there and be the very picture one of the
// level's own boosts wears, so that the player knows the boost on sight.
TEST_F(ShippedLevels, EveryHelpIconIsThePictureOfOneOfTheLevelsBoosts) {
    for (const std::string& name : LevelNames()) {
        SCOPED_TRACE(name);
        auto level = std::make_unique<TLevel>();
        level->LoadFromFile(name);
        std::vector<std::pair<std::string, std::vector<uint8_t>>> worn; // the boosts' pictures
        for (const auto& boost : level->Boosts.Items) {
            if (!boost->Shape) continue;
            for (const auto& m : boost->Shape->Body.Meshes) {
                std::vector<uint8_t> bytes;
                if (m->Texture && MassFile.ReadFile(TexLib.Folder() + m->Texture->Name, bytes))
                    worn.emplace_back(m->Texture->Name, std::move(bytes));
            }
        }
        for (int32_t entry : level->Header.HelpBoosts) {
            if (entry < 1 || entry > 49) continue; // the help skips these
            char icon[48];
            std::snprintf(icon, sizeof icon, "BoostIcons\\BoostIcon%02d.png", entry);
            std::vector<uint8_t> bytes;
            if (!MassFile.ReadFile(TexLib.Folder() + icon, bytes)) {
                ADD_FAILURE() << icon << " is not in the archive";
                continue;
            }
            const bool pictured =
                std::any_of(worn.begin(), worn.end(), [&](const auto& w) { return w.second == bytes; });
            std::set<std::string> names;
            for (const auto& w : worn)
                names.insert(w.first);
            std::string pictures;
            for (const std::string& n : names)
                pictures += " \"" + n + "\"";
            EXPECT_TRUE(pictured) << icon << " is none of the level's boost pictures:" << pictures;
        }
        level.reset();
        ResetLevelGlobals();
    }
}

} // namespace
