// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The designers' live preview through the real main loop: a level source is
// compiled and played; saving it reloads the level with the player where it
// stood; a half-written file is reported and the level plays on; F5 starts
// the level again from its source.
#include "LevelWorld.h"

#include "assets/Font.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "game/GameMan.h"
#include "game/LevelPreview.h"
#include "loop/GameHooks.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <chrono>
#include <cmath>
#include <fstream>

using namespace level_world;

namespace {

// Replaces only the first occurrence of from. When it does not occur, the text comes back as it
// was.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A floor to roll on, and a target score the tests change to see a reload.
std::string HillSource(int32_t targetScore, bool extraWall = false) {
    // The floor spans x -2000 to 3000 and y 300 to 600, and the player starts at (0, 250).
    std::string s = R"({
  "title": "Preview hill",
  "targetScore": )" +
                    std::to_string(targetScore) +
                    R"(,
  "terrain": [
    {"name": "floor", "texture": "Levels\\ground.png",
     "outline": [[-2000, 300], [3000, 300], [3000, 600], [-2000, 600]]})";
    // The wall is appended inside the terrain array before it is closed, and its leading comma
    // joins it to the floor entry. It changes the level's shape as well as its score.
    if (extraWall)
        s += R"(,
    {"name": "wall", "texture": "Levels\\ground.png",
     "outline": [[2500, 0], [2600, 0], [2600, 300], [2500, 300]]})";
    s += R"(
  ],
  "characters": [{"at": [0, 250], "player": true}]
})";
    return s;
}

class LevelPreviewGame : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLevelGlobals();
        ResetMainLoop();
        ResetMainWindow();
        Archive = std::make_unique<TArchive>("preview");
        Source = (Archive->Dir / "Preview hill.json").string();
        InstallGameHooks();
        // Swaps in the null render backend so the main loop can create its render context without
        // a display.
        GameHooks.CreateRenderContext = [] { PrepareRenderContext(std::make_unique<TNullRenderBackend>()); };
        StartPhase = false;
        // Time moves only when the test advances Now, so poll intervals and ticks are counted
        // exactly.
        SetMilliClock([this] { return Now; });
        StartTickClock();
        PresentFrame = [] {};
    }
    void TearDown() override {
        // Cleared first so a later StartGame does not start with this test's level name.
        StartLevelOverride.clear();
        ResetGame();
        ReleaseGameTextures();
        ReleaseRenderContext();
        MubFont.reset();
        Archive.reset();
        ResetMainLoop();
        ResetMainWindow();
        ResetLevelGlobals();
    }
    // Writes the source; its time moves on, as a save by an editor does.
    void Save(const std::string& text) {
        std::ofstream(Source, std::ios::binary | std::ios::trunc) << text;
        // Each save is stamped 2 s after the previous one, starting from the fixture's creation
        // time. Every save thus has a strictly later modification time, whatever the file system's
        // time resolution.
        Stamp += std::chrono::seconds(2);
        std::filesystem::last_write_time(Source, Stamp);
    }
    // One timer event: 10 ms of clock and a 10 ms timer call into the main loop.
    void Event() {
        Now += 10;
        Timer1Timer(10);
    }
    void Events(int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            Event();
    }
    void Start(TLevelPreview& preview, TLevelPreviewLoop& loop) {
        // A source that fails to compile aborts the test with the preview's message before
        // anything is installed.
        ASSERT_TRUE(preview.Compile()) << preview.Error();
        InstallLevelPreview(preview, loop);
        // Makes StartGame begin with the compiled level's name. The assert below then checks that
        // the preview loop drives play.
        StartLevelOverride = preview.LevelName();
        StartGame();
        ASSERT_NE(CurrentLevel, nullptr);
        ASSERT_EQ(LoopLevel, &loop);
    }

    std::unique_ptr<TArchive> Archive;
    std::string Source;
    std::filesystem::file_time_type Stamp = std::filesystem::file_time_type::clock::now();
    uint32_t Now = 1000;
};

TEST_F(LevelPreviewGame, SavingTheSourceReloadsTheLevelWhereThePlayerStands) {
    Save(HillSource(100));
    TLevelPreview preview(Source);
    // The level name is the source file's stem with .map added, so Preview hill.json gives Preview
    // hill.map.
    EXPECT_EQ(preview.LevelName(), "Preview hill.map");
    TLevelPreviewLoop loop(preview, [this] { return Now; });
    Start(preview, loop);
    EXPECT_EQ(CurrentLevel->ShortFileName(), "Preview hill.map");
    EXPECT_EQ(CurrentLevel->Header.TargetScore, 100);
    // Roll right a while, then let the player come to rest.
    SetKey(Vk::Right, true);
    Events(150);
    SetKey(Vk::Right, false);
    Events(200);
    const TVec2 stood = CurrentLevel->Player()->Centre;
    ASSERT_GT(stood.X, 100.0f) << "the player rolled away from the start";
    // Compiling builds a level of its own; the one in play stays the current one.
    TLevel* playing = CurrentLevel;
    EXPECT_TRUE(TLevelPreview(Source).Compile());
    EXPECT_EQ(CurrentLevel, playing);

    Save(HillSource(250, true));
    // Enough 10 ms events to span one poll interval, plus two to spare.
    Events(PreviewPollMs / 10 + 2);
    EXPECT_EQ(CurrentLevel->Header.TargetScore, 250) << "the changed source was loaded";
    EXPECT_EQ(LoopLevel, &loop) << "the preview still watches the source";
    const TVec2 now = CurrentLevel->Player()->Centre;
    // Compared by distance: within 20 units of where the player came to rest counts as the same
    // place after the reload.
    EXPECT_LT(std::hypot(now.X - stood.X, now.Y - stood.Y), 20.0f)
        << "the player stays where it stood: " << stood.X << "," << stood.Y << " → " << now.X << "," << now.Y;

    // Nothing changed on disk: nothing is loaded again.
    TLevel* same = CurrentLevel;
    // Three poll intervals with the file untouched must keep the same level object.
    Events(3 * PreviewPollMs / 10);
    EXPECT_EQ(CurrentLevel, same);
}

TEST_F(LevelPreviewGame, AHalfWrittenSourceIsReportedAndTheLevelPlaysOn) {
    Save(HillSource(100));
    TLevelPreview preview(Source);
    TLevelPreviewLoop loop(preview, [this] { return Now; });
    Start(preview, loop);
    Events(20);
    TLevel* running = CurrentLevel;
    const std::string whole = HillSource(300);
    struct TCase {
        std::string Text;
        const char* Says;
    };
    // Half a file, an empty file and a misspelled field name, each a state an editor can leave on
    // disk while saving.
    const TCase cases[] = {
        {whole.substr(0, whole.size() / 2), "not valid JSON"},
        {"", "not valid JSON"},
        {Replace(whole, "\"targetScore\"", "\"targetScroe\""), "targetScroe: unknown field"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Says);
        Save(c.Text);
        // Ticks before the poll, to show that the running level keeps advancing while the error
        // stands.
        const int32_t ticks = CurrentLevel->TickCounter;
        Events(PreviewPollMs / 10 + 2);
        EXPECT_EQ(CurrentLevel, running) << "the running level stays";
        EXPECT_GT(CurrentLevel->TickCounter, ticks) << "and plays on";
        EXPECT_NE(preview.Error().find("Preview hill.json"), std::string::npos) << preview.Error();
        EXPECT_NE(preview.Error().find(c.Says), std::string::npos) << preview.Error();
        // GameNotice is UTF-16, so it is converted before comparing with the error text.
        EXPECT_EQ(Utf16ToUtf8(CurrentLevel->GameNotice), preview.Error()) << "the error shows over play";
    }
    // Finished writing: the level loads.
    Save(whole);
    Events(PreviewPollMs / 10 + 2);
    EXPECT_TRUE(preview.Error().empty()) << preview.Error();
    EXPECT_EQ(CurrentLevel->Header.TargetScore, 300);
}

TEST_F(LevelPreviewGame, F5StartsTheLevelAgainFromItsSource) {
    Save(HillSource(100));
    TLevelPreview preview(Source);
    TLevelPreviewLoop loop(preview, [this] { return Now; });
    Start(preview, loop);
    const float startX = CurrentLevel->Player()->Centre.X;
    SetKey(Vk::Right, true);
    Events(150);
    SetKey(Vk::Right, false);
    ASSERT_GT(CurrentLevel->Player()->Centre.X, startX + 100.0f);
    // Pressed for one event and released on the next, making a single press. Afterwards the player
    // is within 20 units of its start and fewer than 5 ticks in.
    SetKey(PreviewRestartKey, true);
    Event();
    SetKey(PreviewRestartKey, false);
    Event();
    EXPECT_LT(std::fabs(CurrentLevel->Player()->Centre.X - startX), 20.0f) << "back at the start";
    EXPECT_LT(CurrentLevel->TickCounter, 5);
}

// A gem the test's source shows, drawn by a recipe of the given size, beside
// a picture no level names.
std::string GemRecipe(int32_t size, const std::string& extra = "") {
    // The extra text lands inside the first picture's object, just before its closing brace, so a
    // test can add one more field to it.
    return R"({"pictures": [
  {"name": "Preview\\probe gem.png", "draw": "gem", "size": )" +
           std::to_string(size) + R"(, "dark": [0.1, 0.2, 0.5], "light": [0.6, 0.8, 1.0])" + extra + R"(},
  {"name": "Preview\\unused gem.png", "draw": "gem", "size": 16, "dark": [0, 0, 0], "light": [1, 1, 1]}
]})";
}

std::string GemSource() {
    // The literal pattern must match HillSource's two-space indent of the characters key. The
    // decoration goes in front of that key and names the probe gem picture.
    return Replace(
        HillSource(100), R"(  "characters")",
        R"(  "decorations": [{"name": "gem", "texture": "Preview\\probe gem.png", "box": [0, 100, 48, 148], "layer": 0}],
  "characters")");
}

TEST_F(LevelPreviewGame, ThePicturesASourceNamesAreDrawnFromTheirRecipes) {
    const std::filesystem::path folder = Archive->Dir / "pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path recipe = folder / "probe.json";
    // Stamps the recipe the same way Save stamps the source. Both share Stamp, so source and
    // recipe times keep moving forward together.
    auto writeRecipe = [&](const std::string& text) {
        std::ofstream(recipe, std::ios::binary | std::ios::trunc) << text;
        Stamp += std::chrono::seconds(2);
        std::filesystem::last_write_time(recipe, Stamp);
    };
    writeRecipe(GemRecipe(48));
    Save(GemSource());
    // Without the recipes the archive has no such picture.
    EXPECT_FALSE(TLevelPreview(Source, (Archive->Dir / "none").string()).Compile());

    // Given the recipe folder, the preview draws the pictures the source names before the level
    // loads.
    TLevelPreview preview(Source, folder.string());
    TLevelPreviewLoop loop(preview, [this] { return Now; });
    Start(preview, loop);
    EXPECT_EQ(preview.MadePictures(), std::set<std::string>{"Preview\\probe gem.png"})
        << "only the pictures the source names are drawn";
    const TMyTexture* gem = TexLib.TextureByName("Preview\\probe gem.png");
    ASSERT_NE(gem, nullptr);
    ASSERT_TRUE(gem->Exists && gem->Loaded());
    // The drawn width follows the recipe's size: 48 here and 32 after the change below.
    EXPECT_EQ(gem->Picture->UncroppedWidth, 48);
    Events(20);

    // Saving the recipe draws the picture again and reloads the level.
    TLevel* before = CurrentLevel;
    writeRecipe(GemRecipe(32));
    Events(PreviewPollMs / 10 + 2);
    EXPECT_NE(CurrentLevel, before) << "a changed recipe reloads the level";
    EXPECT_TRUE(preview.Error().empty()) << preview.Error();
    EXPECT_EQ(TexLib.TextureByName("Preview\\probe gem.png")->Picture->UncroppedWidth, 32);

    // A recipe with a fault is reported with its file and field; the level
    // and its picture stay.
    TLevel* running = CurrentLevel;
    // The 64 never takes effect: the recipe fails on its shine field, so the width stays 32.
    writeRecipe(GemRecipe(64, R"(, "shine": 2)"));
    Events(PreviewPollMs / 10 + 2);
    EXPECT_EQ(CurrentLevel, running);
    EXPECT_NE(preview.Error().find("probe.json"), std::string::npos) << preview.Error();
    EXPECT_NE(preview.Error().find("shine"), std::string::npos) << preview.Error();
    EXPECT_EQ(TexLib.TextureByName("Preview\\probe gem.png")->Picture->UncroppedWidth, 32);
}

TEST_F(LevelPreviewGame, ASourceThatCannotBeReadNamesTheFile) {
    // A file that does not exist fails to compile, and the error must name it.
    TLevelPreview missing((Archive->Dir / "nowhere.json").string());
    EXPECT_FALSE(missing.Compile());
    EXPECT_NE(missing.Error().find("nowhere.json"), std::string::npos) << missing.Error();
    // Readable JSON with the title given as a number; the error must name the field.
    Save("{\"title\": 5}");
    TLevelPreview bad(Source);
    EXPECT_FALSE(bad.Compile());
    EXPECT_NE(bad.Error().find("title"), std::string::npos) << bad.Error();
}

} // namespace
