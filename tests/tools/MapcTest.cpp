// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The level compiler: a bad source gives one clear message naming the file,
// the object and the field; a good one compiles into a level file that the
// game reads back with the objects, waters and characters it describes.
#include "LevelWorld.h"
#include "level/LevelSource.h"
#include "level/OutlineCurves.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

using namespace level_world;

namespace {

// A small complete source; the error cases below change one part of it.
const char* const SmallSource = R"({
  "title": "Little hill",
  "targetScore": 300,
  "camera": [100, 50],
  "gravity": 0.8,
  "sky": {"top": [20, 10, 60], "bottom": [60, 40, 120],
          "moon": {"texture": "Levels\\ground.png", "at": [300, 80]},
          "stars": {"texture": "Levels\\ground.png", "perTile": 40}},
  "layers": {"lowest": -1, "parallax": [0.5, 1.0], "light": [[204, 153, 255]]},
  "terrain": [
    {"name": "floor", "texture": "Levels\\ground.png",
     "outline": [[-1000, 300], [1000, 300], [1000, 600], [-1000, 600]],
     "border": {"texture": "Levels\\ground.png", "width": 20}, "slide": 0.5},
    {"name": "wall", "texture": "Levels\\ground.png", "glue": 1, "spikes": true,
     "outline": [[400, 0], [500, 0], [500, 300], [400, 300]]}
  ],
  "decorations": [{"name": "far hill", "texture": "Levels\\ground.png", "box": [-500, 0, 0, 300], "outlineStep": 3, "layer": -1}],
  "waters": [{"name": "pool", "seed": [0, 250], "outline": [[-100, 250], [100, 250], [100, 300], [-100, 300]],
              "spouts": [{"at": [0, 290], "rate": 2}]}],
  "winds": [{"from": [200, 200], "to": [200, 0], "strength": 0.4}],
  "lights": [{"at": [0, 0], "colour": [255, 200, 150]}],
  "characters": [{"at": [0, 200], "player": true}, {"at": [-300, 200]}],
  "boosts": [{"type": 4, "points": 20, "shape": "wall"}, {"type": 19, "shape": "far hill", "target": "Next.map"}],
  "sounds": [{"sample": "FX\\Hum.ogg", "at": [10, 20]}]
})";

// Each TEST_F below runs in a fresh instance of this fixture, so the reset in SetUp and TearDown
// brackets every single test rather than the suite as a whole.
class LevelCompiler : public ::testing::Test {
  protected:
    // Reset before the test, so nothing left over from an earlier test is in place when the source
    // is compiled and loaded.
    void SetUp() override { ResetLevelGlobals(); }
    // Reset again afterwards, so whatever the test left in the level globals does not reach the
    // next test.
    void TearDown() override { ResetLevelGlobals(); }
    // A member, so it is built with each fixture and lives until the test ends.
    TArchive Archive{"mapc"};
};

// Replaces only the first occurrence of `from`, so each entry in BadSources must quote text that
// first appears where the change is meant. The text is taken by value and returned changed.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A `from` missing from the text fails the test and prints the missing text; the text then
    // comes back unchanged, so the compile that follows checks the wrong source.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One error case: the text to find in SmallSource, what replaces it, and the message the compiler
// must give.
struct TBadSource {
    const char* From;
    const char* To;
    // Only a prefix of the error is compared, so a message can stop partway, as the curve-handle
    // case does after "needs".
    const char* Message;
};

// Each entry starts again from the unchanged SmallSource, so several entries may change the same
// text (for example the gravity field) without affecting one another. An empty To removes a field.
// The noPlayerControl entry replaces gravity outright, so gravity is simply absent there. The
// menuPage-1 entry drops the gate's target; the source has only layers -1 and 0, so the highest
// layer is 0.
const TBadSource BadSources[] = {
    {"{\n  \"title\"", "[{\n  \"title\"", "small.json: not valid JSON"},
    {"\"title\": \"Little hill\"", "\"titel\": \"Little hill\"", "small.json: level: titel: unknown field"},
    {"\"targetScore\": 300", "\"targetScore\": \"many\"",
     "small.json: level: targetScore: expected a whole number"},
    {"\"gravity\": 0.8", "\"gravity\": 0", "small.json: level: gravity: must be above 0"},
    // Values beyond the range of the floats the level stores.
    {"\"gravity\": 0.8", "\"gravity\": 1e39", "small.json: level: gravity: expected a finite number"},
    {"\"camera\": [100, 50]", "\"camera\": [100, -1e40]",
     "small.json: level: camera: expected a finite point"},
    {"\"box\": [-500, 0, 0, 300]", "\"box\": [-500, 0, 1e39, 300]",
     "small.json: decorations[0] \"far hill\": box: expected finite numbers"},
    {"\"parallax\": [0.5, 1.0]", "\"parallax\": [1e39, 1.0]",
     "small.json: layers: parallax: expected finite numbers above 0"},
    {"[[400, 0], [500, 0], [500, 300], [400, 300]]", "[[400, 0], [500, 0]]",
     "small.json: terrain[1] \"wall\": outline: an outline needs at least 3 points"},
    {"[[400, 0], [500, 0], [500, 300], [400, 300]]", "[[400, 300], [500, 300], [500, 0], [400, 0]]",
     "small.json: terrain[1] \"wall\": outline: must run clockwise"},
    {"[[400, 0], [500, 0], [500, 300], [400, 300]]", "[[400, 0], [500, 0], [500, \"x\"], [400, 300]]",
     "small.json: terrain[1] \"wall\": outline[2]: expected a point [x, y]"},
    // Curve handles on outline points.
    {"[500, 0], [500, 300]", "{\"at\": [500, 0], \"out\": [10]}, [500, 300]",
     "small.json: terrain[1] \"wall\": outline[1].out: expected a point [x, y]"},
    {"[500, 0], [500, 300]", "{\"at\": [500, 0], \"in\": [0, 1e39]}, [500, 300]",
     "small.json: terrain[1] \"wall\": outline[1].in: expected a finite point"},
    {"[500, 0], [500, 300]", "{\"out\": [10, 0]}, [500, 300]",
     "small.json: terrain[1] \"wall\": outline[1].at: missing"},
    {"[500, 0], [500, 300]", "{\"at\": [500, 0], \"handle\": [10, 0]}, [500, 300]",
     "small.json: terrain[1] \"wall\": outline[1].handle: unknown field"},
    {"[500, 0], [500, 300]", "{\"at\": [500, 0], \"smooth\": 1}, [500, 300]",
     "small.json: terrain[1] \"wall\": outline[1].smooth: expected true or false"},
    {"[500, 0], [500, 300]", "{\"at\": [500, 0], \"smooth\": true, \"out\": [0, 50]}, [500, 300]",
     "small.json: terrain[1] \"wall\": outline[1].smooth: a smooth point makes its own handles"},
    {"[500, 0], [500, 300]", "{\"at\": [500, 0], \"out\": [0, 1e7]}, [500, 300]",
     "small.json: terrain[1] \"wall\": outline[1]: the curve to the next point needs"},
    // A handle that turns the outline over itself.
    {"[500, 0], [500, 300]", "{\"at\": [500, 0], \"out\": [-300, 250]}, [500, 300]",
     "small.json: terrain[1] \"wall\": outline: crosses itself"},
    {"{\"name\": \"wall\", \"texture\": \"Levels\\\\ground.png\",",
     "{\"name\": \"wall\", \"texture\": \"Levels\\\\gravel.png\",",
     "small.json: terrain[1] \"wall\": texture: unknown texture \"Levels\\gravel.png\""},
    {"{\"name\": \"wall\", \"texture\": \"Levels\\\\ground.png\",", "{\"name\": \"wall\",",
     "small.json: terrain[1] \"wall\": texture: missing"},
    {"\"glue\": 1", "\"glue\": 2", "small.json: terrain[1] \"wall\": glue: must be 0..1"},
    {"\"spikes\": true", "\"spikes\": 1", "small.json: terrain[1] \"wall\": spikes: expected true or false"},
    {"\"spikes\": true", "\"spikez\": true", "small.json: terrain[1] \"wall\": spikez: unknown field"},
    {"\"rate\": 2", "\"rate\": 2, \"size\": 3",
     "small.json: waters[0] \"pool\".spouts[0]: size: unknown field"},
    {"\"border\": {\"texture\": \"Levels\\\\ground.png\"", "\"border\": {\"texture\": \"Rock.png\"",
     "small.json: terrain[0] \"floor\".border: texture: unknown texture \"Rock.png\""},
    {"\"box\": [-500, 0, 0, 300]", "\"box\": [0, 0, -500, 300]",
     "small.json: decorations[0] \"far hill\": box: right and bottom must lie beyond left and top"},
    {"\"layer\": -1}", "\"layer\": -3}", "small.json: decorations[0] \"far hill\": layer: no such layer -3"},
    {"\"outlineStep\": 3", "\"outlineStep\": 0",
     "small.json: decorations[0] \"far hill\": outlineStep: must be 1..200"},
    {"\"seed\": [0, 250], ", "", "small.json: waters[0] \"pool\": seed: missing"},
    {"\"rate\": 2", "\"rate\": -2", "small.json: waters[0] \"pool\".spouts[0]: rate: must be 0 or more"},
    {"\"to\": [200, 0], ", "", "small.json: winds[0]: to: missing"},
    {"\"colour\": [255, 200, 150]", "\"colour\": [255, 300, 150]",
     "small.json: lights[0]: colour: colour parts are whole numbers 0..255"},
    {"{\"at\": [-300, 200]}", "{\"at\": [-300]}", "small.json: characters[1]: at: expected a point [x, y]"},
    {"\"type\": 4", "\"type\": 25", "small.json: boosts[0]: type: must be 0..24"},
    {"\"shape\": \"wall\"", "\"shape\": \"door\"", "small.json: boosts[0]: shape: no object named \"door\""},
    {"\"points\": 20,", "\"points\": 20, \"requiredKey\": 25,",
     "small.json: boosts[0]: requiredKey: must be 0..24"},
    {"\"points\": 20,", "\"points\": 20, \"keyItem\": 1,",
     "small.json: boosts[0]: keyItem: expected true or false"},
    // A Morpher's parameter is a figure number; a Scaler's a size.
    {"\"type\": 4, \"points\": 20,", "\"type\": 1, \"param1\": 2.5,",
     "small.json: boosts[0]: param1: expected a whole number"},
    {"\"type\": 4, \"points\": 20,", "\"type\": 3, \"param1\": \"big\",",
     "small.json: boosts[0]: param1: expected a number"},
    {"\"sample\": \"FX\\\\Hum.ogg\", ", "", "small.json: sounds[0]: sample: missing"},
    {"\"moon\": {\"texture\": \"Levels\\\\ground.png\", ", "\"moon\": {",
     "small.json: sky.moon: texture: missing"},
    {"\"parallax\": [0.5, 1.0]", "\"parallax\": [0.5]",
     "small.json: layers: parallax: needs one value per layer"},
    {"[[204, 153, 255]]", "[[204, 153, 256]]",
     "small.json: layers: light: colour parts are whole numbers 0..255"},
    {"[[204, 153, 255]]", "[[204, 153, 255], [1, 2, 3], [4, 5, 6]]",
     "small.json: layers: light: more colours than layers"},
    {"[[204, 153, 255]]", "[204, 153, 255]", "small.json: layers: light: expected a colour"},
    {"\"stars\": {", "\"clouds\": {\"texture\": \"Levels\\\\ground.png\", \"scale\": [0, 80]}, \"stars\": {",
     "small.json: sky.clouds: scale: must be 1..10000 each"},
    {"\"stars\": {", "\"clouds\": {\"texture\": \"Levels\\\\ground.png\", \"scale\": 300}, \"stars\": {",
     "small.json: sky.clouds: scale: expected a point [x, y]"},
    {"\"type\": 4, \"points\": 20,", "\"type\": 4, \"menuPage\": 1,",
     "small.json: boosts[0]: menuPage: only a gate (type 19) opens a menu page"},
    {"\"target\": \"Next.map\"", "\"target\": \"Next.map\", \"menuPage\": 6",
     "small.json: boosts[1]: menuPage: must be 1..5"},
    // The page would show and hide a layer the level does not have.
    {"\"target\": \"Next.map\"", "\"menuPage\": 1",
     "small.json: boosts[1]: menuPage: page 1 needs layer 2 for its background; the highest layer is 0"},
    {"\"points\": 20,", "\"points\": 20, \"switches\": \"AG\",",
     "small.json: boosts[0]: switches: no switch \"G\""},
    {"\"points\": 20,", "\"points\": 20, \"duration\": -1,",
     "small.json: boosts[0]: duration: must be 0 or more"},
    {"\"points\": 20,", "\"points\": 20, \"respawn\": -5,",
     "small.json: boosts[0]: respawn: must be 0 or more"},
    {"\"points\": 20,", "\"points\": 20, \"respawn\": 1.5,",
     "small.json: boosts[0]: respawn: expected a whole number"},
    {"\"points\": 20,", "\"points\": 20, \"activation\": 5,",
     "small.json: boosts[0]: activation: must be 0..4"},
    {"[[204, 153, 255]]}", "[[204, 153, 255]], \"hidden\": [1]}",
     "small.json: layers: hidden: no such layer 1"},
    {"[[204, 153, 255]]}", "[[204, 153, 255]], \"hidden\": [0]}",
     "small.json: layers: hidden: the playing layer cannot start hidden"},
    {"\"gravity\": 0.8", "\"noPlayerControl\": \"yes\"",
     "small.json: level: noPlayerControl: expected true or false"},
    {"\"gravity\": 0.8", "\"gravity\": 0.8, \"helpBoosts\": [23, 50]",
     "small.json: level: helpBoosts: each entry is a boost number from 1 to 49"},
    {"\"gravity\": 0.8", "\"gravity\": 0.8, \"helpBoosts\": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]",
     "small.json: level: helpBoosts: at most 10 boosts"},
    {"\"gravity\": 0.8", "\"gravity\": 0.8, \"music\": [13]",
     "small.json: music: music: a track number from 1 to 12"},
    {"\"gravity\": 0.8", "\"gravity\": 0.8, \"music\": [0]",
     "small.json: music: music: a track number from 1 to 12"},
    {"\"gravity\": 0.8", "\"gravity\": 0.8, \"music\": []",
     "small.json: music: music: name at least one track"},
    {"\"gravity\": 0.8", "\"gravity\": 0.8, \"music\": 3", "small.json: music: music: expected a list"},
    {"\"strength\": 0.4}", "\"strength\": 0.4, \"shape\": \"door\"}",
     "small.json: winds[0]: shape: no object named \"door\""},
    {"\"strength\": 0.4}",
     "\"strength\": 0.4, \"animation\": \"Animations\\\\0120.gms\", \"frames\": [0, 3]}",
     "small.json: winds[0]: animation: needs the wind's \"shape\""},
    {"\"strength\": 0.4}",
     "\"strength\": 0.4, \"shape\": \"wall\", \"animation\": \"Animations\\\\0120.gms\", \"frames\": [3, 1]}",
     "small.json: winds[0]: frames: expected 0 <= first <= last"},
    {"\"strength\": 0.4}",
     "\"strength\": 0.4, \"shape\": \"wall\", \"animation\": \"Animations\\\\0120.gms\"}",
     "small.json: winds[0]: frames: missing"},
    {"\"strength\": 0.4}", "\"strength\": 0.4, \"frames\": [0, 1]}",
     "small.json: winds[0]: frames: only with an \"animation\""},
    {"\"sounds\": [", "\"quests\": [{\"name\": \"q\", \"kind\": \"fetch\"}], \"sounds\": [",
     "small.json: quests[0] \"q\": kind: one of zone, boost, stars, key, particles, now"},
    {"\"sounds\": [",
     "\"quests\": [{\"name\": \"q\", \"kind\": \"boost\", \"target\": \"lamp\"}], \"sounds\": [",
     "small.json: quests[0] \"q\": target: no boost named \"lamp\""},
    {"\"sounds\": [", "\"quests\": [{\"name\": \"q\", \"kind\": \"now\", \"giver\": 2}], \"sounds\": [",
     "small.json: quests[0] \"q\": giver: no such character"},
    {"\"sounds\": [",
     "\"quests\": [{\"name\": \"q\", \"kind\": \"now\", \"speeches\": [{\"animation\": \"a\", \"object\": "
     "\"x\"}]}],"
     " \"sounds\": [",
     "small.json: quests[0] \"q\".speeches[0]: object: no object named \"x\""},
    {"\"sounds\": [",
     "\"quests\": [{\"name\": \"q\", \"kind\": \"now\"}, {\"name\": \"q\", \"kind\": \"now\"}], \"sounds\": "
     "[",
     "small.json: quests[1] \"q\": name: another quest has this name"},
};

// Every bad source must fail, give no level, and give an error that starts with the expected
// message.
TEST_F(LevelCompiler, BadSourcesNameTheFileObjectAndField) {
    for (const TBadSource& bad : BadSources) {
        const std::string text = Replace(SmallSource, bad.From, bad.To);
        // CompileLevelSource returns both the level and the error, so one call shows whether the
        // compile failed and why.
        const TCompileResult r = CompileLevelSource(text, "small.json");
        EXPECT_EQ(r.Level, nullptr) << bad.Message;
        // rfind with a start position of 0 only matches at the very beginning, so this is a
        // starts-with check on the error.
        EXPECT_EQ(r.Error.rfind(bad.Message, 0), 0u) << "got: " << r.Error << "\nwanted: " << bad.Message;
    }
}

// A full round trip: the source is compiled to bytes, the bytes are loaded as a level the way the
// game loads them, and each section of SmallSource is checked on the loaded level.
TEST_F(LevelCompiler, ASmallSourceLoadsWithWhatItDescribes) {
    std::vector<uint8_t> bytes;
    std::string error;
    // CompileLevelBytes fills `bytes` on success and `error` otherwise; the error is printed if it
    // fails.
    ASSERT_TRUE(CompileLevelBytes(SmallSource, "small.json", bytes, error)) << error;
    // ErrorCount is read before and after the load, so a load that reports any error fails the
    // test even when LoadFromBytes returns true.
    const int32_t errorsBefore = ErrorCount;
    auto level = std::make_unique<TLevel>();
    ASSERT_TRUE(level->LoadFromBytes(bytes));
    EXPECT_EQ(ErrorCount, errorsBefore);

    EXPECT_EQ(level->Header.LevelTitle, "Little hill");
    EXPECT_EQ(level->Header.TargetScore, 300);
    EXPECT_TRUE(level->Header.CameraFromFile);
    EXPECT_EQ(level->Header.CameraStart, (TVec2{100, 50}));
    EXPECT_FLOAT_EQ(level->Header.GravityFactor, 0.8f);
    EXPECT_TRUE(level->Sky.RenderMoon);
    EXPECT_TRUE(level->Sky.RenderStars);
    EXPECT_FALSE(level->Sky.RenderClouds);
    EXPECT_EQ(level->Sky.MoonPos, (TVec2{300, 80}));
    EXPECT_EQ(level->Layers.MinNumber, -1);
    // Two layers, because "lowest": -1 with the playing layer 0 gives layers -1 and 0, one per
    // parallax value.
    ASSERT_EQ(level->Layers.Layers.size(), 2u);
    // The far layer keeps its ambient light; the playing layer, left out, stays white.
    const TLayer& far = *level->Layers.Layers[0];
    // The source gives the far layer's light as 0..255 parts, and the level stores them divided by
    // 255: 204/255 = 0.8, 153/255 = 0.6, 255/255 = 1.0.
    EXPECT_FLOAT_EQ(far.LightColor[0], 0.8f);
    EXPECT_FLOAT_EQ(far.LightColor[1], 0.6f);
    EXPECT_FLOAT_EQ(far.LightColor[2], 1.0f);
    EXPECT_EQ(far.CurrentLight, far.LightColor) << "the light is in use from the start";
    // The light list has one colour, so the second layer gets none and keeps full white with alpha
    // 1.
    EXPECT_EQ(level->Layers.Layers[1]->LightColor, (TLightColor{1, 1, 1, 1}));

    // Terrain objects come first in source order, then decorations: floor is 0, wall is 1, far
    // hill is 2. The boost and speech checks below rely on these indices.
    ASSERT_EQ(level->SplineObjects.size(), 3u);
    const TSplineObj& floor = *level->SplineObjects[0];
    EXPECT_EQ(floor.Name, "floor");
    EXPECT_FALSE(floor.GridMode);
    EXPECT_TRUE(floor.Contributes());
    ASSERT_FALSE(floor.Border.Meshes.empty()) << "the border band is kept";
    EXPECT_FLOAT_EQ(floor.BorderWidth, 20.0f);
    // The floor's "slide" arrives as the mesh's Skidness.
    EXPECT_FLOAT_EQ(floor.Body.Meshes.front()->Skidness, 0.5f);
    const TSplineObj& wall = *level->SplineObjects[1];
    // The wall's "glue" arrives as the mesh's Stickness.
    EXPECT_FLOAT_EQ(wall.Body.Meshes.front()->Stickness, 1.0f);
    ASSERT_FALSE(wall.Body.Meshes.front()->OutlinePoints.empty());
    // "spikes": true marks each outline point of the wall, not only some of them.
    for (const TOutlinePoint& p : wall.Body.Meshes.front()->OutlinePoints)
        EXPECT_EQ(p.Spike, 1);
    const TSplineObj& hill = *level->SplineObjects[2];
    // The decoration keeps its layer -1 and its outlineStep of 3 exactly as written.
    EXPECT_EQ(hill.Layer, -1);
    EXPECT_EQ(hill.OutlineStep, 3);
    EXPECT_FALSE(hill.Contributes()) << "decorations never collide";

    ASSERT_EQ(level->Waters.size(), 1u);
    EXPECT_EQ(level->Waters[0]->Spouts.size(), 1u);
    // The water's rest level is the y of its seed point, 250.
    EXPECT_FLOAT_EQ(level->Waters[0]->RestLevel, 250.0f);
    ASSERT_EQ(level->Winds.size(), 1u);
    // The wind's base target is its "to" point.
    EXPECT_EQ(level->Winds[0]->BaseTarget, (TVec2{200, 0}));
    EXPECT_EQ(level->Lights.PointLights.size(), 1u);
    ASSERT_EQ(level->Characters.Count(), 2);
    EXPECT_EQ(level->Characters.Items[1]->StartX, -300.0f);
    // The first character has "player": true, so the level finds a player.
    EXPECT_NE(level->Player(), nullptr);
    ASSERT_EQ(level->Boosts.Count(), 2);
    // "shape": "wall" resolves to the wall's index among the spline objects, 1.
    EXPECT_EQ(level->Boosts.Items[0]->ShapeIndices, std::vector<int32_t>{1});
    // Only the gate (type 19) was given a target; the ordinary boost's target stays empty.
    EXPECT_EQ(level->Boosts.Items[0]->TargetLevel, "");
    EXPECT_EQ(level->Boosts.Items[1]->TargetLevel, "Next.map"); // the gate's way on
    ASSERT_EQ(level->LevelSounds.size(), 1u);
    EXPECT_EQ(level->LevelSounds[0]->SampleName, "FX\\Hum.ogg");
    // The terrain outlines give the level collision edges.
    EXPECT_FALSE(level->CollisionEdges.empty());
}

// A boost's parameters reach the level in the form its type reads them (a
// whole number or a float), and the key-item fields as they were written.
TEST_F(LevelCompiler, BoostsKeepTheirParametersAndKeys) {
    // Replaces the first boost with six, so with the untouched gate the level holds seven. In
    // order they are a Scaler (3), a Morpher (1), a Teleport (18), a Stopper (15), a key item (22)
    // and a boost that needs key 22 (2).
    const std::string text = Replace(
        SmallSource, "\"boosts\": [{\"type\": 4, \"points\": 20, \"shape\": \"wall\"}",
        "\"boosts\": [{\"type\": 3, \"param1\": 1.25, \"shape\": \"wall\"}, {\"type\": 1, \"param1\": 4},"
        " {\"type\": 18, \"param1\": 420, \"param2\": -240.5}, {\"type\": 15, \"param1\": 30, \"param2\": 7},"
        " {\"type\": 22, \"keyItem\": true, \"autoUse\": true}, {\"type\": 2, \"requiredKey\": 22, "
        "\"minPoints\": 40}");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileLevelBytes(text, "small.json", bytes, error)) << error;
    auto level = std::make_unique<TLevel>();
    ASSERT_TRUE(level->LoadFromBytes(bytes));
    ASSERT_EQ(level->Boosts.Count(), 7);
    const auto& b = level->Boosts.Items;
    // Param1Float and Param1Int read the same parameter in the form each type uses, so the checks
    // must use the reader that matches each boost's type.
    EXPECT_FLOAT_EQ(b[0]->Param1Float(), 1.25f);  // Scaler: the size
    EXPECT_EQ(b[1]->Param1Int(), 4);              // Morpher: the figure
    EXPECT_FLOAT_EQ(b[2]->Param1Float(), 420.0f); // Teleport: the target
    EXPECT_FLOAT_EQ(b[2]->Param2Float(), -240.5f);
    EXPECT_EQ(b[3]->Param1Int(), 30); // Stopper: brake and freeze ticks
    EXPECT_EQ(b[3]->Param2Int(), 7);
    EXPECT_EQ(b[4]->IsKeyItem, 1);
    EXPECT_EQ(b[4]->AutoUse, 1);
    // A key item that names no required key gets 0.
    EXPECT_EQ(b[4]->RequiredKey, 0);
    // A boost that only needs a key is not itself a key item.
    EXPECT_EQ(b[5]->IsKeyItem, 0);
    EXPECT_EQ(b[5]->RequiredKey, 22);
    EXPECT_EQ(b[5]->MinPoints, 40);
}

// The tracks a level names are its music flags, the first one where the
// player starts; a level that names none has no music section.
TEST_F(LevelCompiler, MusicNamesTheLevelsTracks) {
    // Two cases through the same checks. Tracks [7, 2, 12] set flags 6, 1 and 11, each track
    // number minus one, and the first named, 7, makes CurrentMusic 6. Without the field there are
    // no flags and CurrentMusic is 0.
    for (const auto& [field, flags, first] :
         {std::tuple{std::string(", \"music\": [7, 2, 12]"), std::vector<int32_t>{1, 6, 11}, 6},
          std::tuple{std::string(""), std::vector<int32_t>{}, 0}}) {
        std::vector<uint8_t> bytes;
        std::string error;
        // The music field is appended after gravity. For the empty case Replace leaves the source
        // unchanged, but it still needs to find the gravity text.
        ASSERT_TRUE(CompileLevelBytes(Replace(SmallSource, "\"gravity\": 0.8", "\"gravity\": 0.8" + field),
                                      "small.json", bytes, error))
            << error;
        auto level = std::make_unique<TLevel>();
        ASSERT_TRUE(level->LoadFromBytes(bytes));
        // The music section exists only when tracks were named.
        EXPECT_EQ(level->FileExtras.HasLevelMusic, !flags.empty());
        EXPECT_EQ(level->Music.CurrentMusic, first);
        // Each track index from 0 to MusicTrackCount-1 must be flagged exactly when it appears
        // once in the expected flags; all other indices stay unflagged.
        for (int32_t t = 0; t < MusicTrackCount; ++t)
            EXPECT_EQ(level->Music.TrackFlags[size_t(t)], std::count(flags.begin(), flags.end(), t) == 1)
                << t;
    }
}

// The help screen explains the boosts the source lists, in its order.
TEST_F(LevelCompiler, HelpBoostsKeepTheirOrder) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileLevelBytes(
        Replace(SmallSource, "\"gravity\": 0.8", "\"gravity\": 0.8, \"helpBoosts\": [28, 4, 7]"),
        "small.json", bytes, error))
        << error;
    auto level = std::make_unique<TLevel>();
    ASSERT_TRUE(level->LoadFromBytes(bytes));
    // The list stays 28, 4, 7 as written, not sorted.
    EXPECT_EQ(level->Header.HelpBoosts, (std::vector<int32_t>{28, 4, 7}));
}

// Quests name their boosts, objects and prerequisites; stars keep their group.
TEST_F(LevelCompiler, QuestsKeepTheirKindsTargetsAndSpeeches) {
    // The first boost becomes "lamp" (type 13, star group 3, switch F, activation 4) on the wall.
    // Naming it lets the quests refer to it by name.
    std::string text = Replace(SmallSource, "{\"type\": 4, \"points\": 20, \"shape\": \"wall\"}",
                               "{\"name\": \"lamp\", \"type\": 13, \"group\": 3, \"switches\": \"F\", "
                               "\"activation\": 4, \"shape\": \"wall\"}");
    // Names the gate "exit" so the quests can show and hide it.
    text = Replace(text, "{\"type\": 19,", "{\"name\": \"exit\", \"type\": 19,");
    // The quests go in before "sounds", the one place in SmallSource where that text occurs. The
    // "light" quest is named both by "reach"'s speech as its next quest and by its own "after"
    // list.
    text = Replace(text, "\"sounds\": [",
                   R"("quests": [
      {"name": "reach", "kind": "zone", "giver": 1, "zone": [0, 0, 100, 50], "autoStart": true, "reward": 9,
       "show": ["exit"], "hide": ["lamp", "exit"], "notForGate": true,
       "speeches": [{"animation": "Animations\\Hi.gms", "object": "wall", "onStart": true},
                    {"animation": "Animations\\Bye.gms", "character": 1, "afterPrevious": true, "next": "light"}]},
      {"name": "light", "kind": "boost", "target": "lamp", "after": ["reach"], "brightArrows": true}],
    "sounds": [)");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileLevelBytes(text, "small.json", bytes, error)) << error;
    auto level = std::make_unique<TLevel>();
    ASSERT_TRUE(level->LoadFromBytes(bytes));
    // The star group 3 reaches the level and is read back through Group().
    EXPECT_EQ(level->Boosts.Items[0]->Group(), 3);
    ASSERT_EQ(level->Quests.Count(), 2);
    const TQuest& reach = *level->Quests.Items[0];
    // Kind "zone" is stored as quest type 0 and "boost" as 1, the first two names in the order the
    // kind error lists them.
    EXPECT_EQ(reach.QuestType, 0);
    EXPECT_EQ(reach.Giver, 1);
    EXPECT_EQ(reach.Zone, (TBox2{0, 0, 100, 50}));
    EXPECT_TRUE(reach.AutoStart && reach.NotForGate);
    EXPECT_EQ(reach.Reward, 9);
    // Boost names in show and hide become boost indices in the order written: "exit" is 1, and
    // ["lamp", "exit"] is {0, 1}.
    EXPECT_EQ(reach.ShowOnDone, (std::vector<int32_t>{1}));
    EXPECT_EQ(reach.HideOnDone, (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(reach.Speeches.Count(), 2);
    // A speech's "object" name resolves to a pointer to that spline object, here the wall at index
    // 1.
    EXPECT_EQ(reach.Speeches.Items[0].SpeakerObject, level->SplineObjects[1].get());
    EXPECT_EQ(reach.Speeches.Items[1].SpeakerCharacterIndex, 1);
    EXPECT_EQ(reach.Speeches.Items[1].NextQuest, "light");
    EXPECT_TRUE(reach.Speeches.Items[1].AfterPrevious);
    const TQuest& light = *level->Quests.Items[1];
    EXPECT_EQ(light.QuestType, 1);
    // The target "lamp" becomes its boost index, 0.
    EXPECT_EQ(light.TargetBoost, 0);
    // Listing "after" names makes the quest wait for those quests, and keeps their names as
    // strings.
    EXPECT_TRUE(light.StartAfterPrerequisites);
    EXPECT_EQ(light.Prerequisites, (std::vector<std::string>{"reach"}));
    EXPECT_TRUE(light.BrightArrows);
}

// A wide cloud strip is drawn over wide cells: the scale across and down
// reaches the level and the cells derived from it.
TEST_F(LevelCompiler, CloudsKeepTheirScale) {
    // The clouds entry is inserted before the stars, inside the sky object.
    const std::string text =
        Replace(SmallSource, "\"stars\": {",
                "\"clouds\": {\"texture\": \"Levels\\\\ground.png\", \"scale\": [300, 75]}, \"stars\": {");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileLevelBytes(text, "small.json", bytes, error)) << error;
    auto level = std::make_unique<TLevel>();
    ASSERT_TRUE(level->LoadFromBytes(bytes));
    ASSERT_TRUE(level->Sky.RenderClouds);
    EXPECT_FLOAT_EQ(level->Sky.ScaleX, 300.0f);
    EXPECT_FLOAT_EQ(level->Sky.ScaleY, 75.0f);
    // The scale is 300 across by 75 down, a 4:1 ratio, and the cloud cells keep that ratio, so
    // each cell is four times as wide as it is high.
    EXPECT_EQ(level->Sky.Clouds.CellWidth, 4 * level->Sky.Clouds.CellHeight);
}

// A wind that blows with an animation keeps its object, the animation's
// name and frames, and starts still.
TEST_F(LevelCompiler, AWindKeepsItsObjectAndAnimation) {
    // Links the wind to the wall and gives it an animation with frames 2 to 5.
    const std::string text = Replace(SmallSource, "\"strength\": 0.4}",
                                     "\"strength\": 0.4, \"shape\": \"wall\", \"animation\": "
                                     "\"Animations\\\\0120.gms\", \"frames\": [2, 5]}");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileLevelBytes(text, "small.json", bytes, error)) << error;
    auto level = std::make_unique<TLevel>();
    ASSERT_TRUE(level->LoadFromBytes(bytes));
    ASSERT_EQ(level->Winds.size(), 1u);
    const TWind& w = *level->Winds[0];
    // The link goes both ways: the wind points to the wall, and the wall points back to the wind.
    ASSERT_EQ(w.LinkedShape, level->SplineObjects[1].get());
    EXPECT_EQ(level->SplineObjects[1]->Wind, &w);
    EXPECT_TRUE(w.UsesAnimation);
    EXPECT_EQ(w.AnimationName, "Animations\\0120.gms");
    EXPECT_EQ(w.AnimFrameFrom, 2);
    EXPECT_EQ(w.AnimFrameTo, 5);
    // A wind with an animation neither starts active nor is active after loading.
    EXPECT_FALSE(w.StartsActive);
    EXPECT_FALSE(w.Active);
}

// A round hill drawn with curve handles and smooth points: it compiles,
// triangulates and loads; its collision edges and its border band follow the
// curve, and the straight sides stay as written. (The same hill is in the
// notes' screenshot of curved terrain.)
TEST_F(LevelCompiler, CurvedTerrainFollowsItsCurves) {
    // A half circle of radius 300 about (0, 300) from two quarter circles
    // (their handles are 0.5523 of the radius), on a block with straight sides.
    const std::string hill = R"({"name": "hill", "texture": "Levels\\ground.png",
     "border": {"texture": "Levels\\ground.png", "width": 20},
     "outline": [{"at": [-300, 300], "out": [0, -165.69]}, {"at": [0, 0], "in": [-165.69, 0], "out": [165.69, 0]},
                 {"at": [300, 300], "in": [0, -165.69]}, [300, 600], [-300, 600]]},
    {"name": "bump", "texture": "Levels\\ground.png",
     "outline": [[600, 300], {"at": [700, 200], "smooth": true}, {"at": [800, 250], "smooth": true}, [900, 300],
                 [900, 400], [600, 400]]},
    {"name": "wall")";
    // Only the first occurrence of the wall's opening text is replaced, and the replacement ends
    // by reopening the wall. The result is floor, hill, bump, wall and far hill, five objects,
    // with hill at 1 and bump at 2.
    const std::string text = Replace(SmallSource, "{\"name\": \"wall\"", hill);
    std::vector<uint8_t> bytes;
    std::string error;
    // The file name here only appears in messages.
    ASSERT_TRUE(CompileLevelBytes(text, "curves.json", bytes, error)) << error;
    const int32_t errorsBefore = ErrorCount;
    auto level = std::make_unique<TLevel>();
    ASSERT_TRUE(level->LoadFromBytes(bytes));
    EXPECT_EQ(ErrorCount, errorsBefore);
    ASSERT_EQ(level->SplineObjects.size(), 5u);
    const TSplineObj& o = *level->SplineObjects[1];
    ASSERT_EQ(o.Name, "hill");
    const TMesh& body = *o.Body.Meshes.front();
    const std::vector<TVec2>& outline = body.Outline;
    // The curves are broken into straight pieces: more than 20 of them for the half circle, but at
    // most 200 points in all.
    ASSERT_GT(outline.size(), 20u) << "the half circle is made of many pieces";
    EXPECT_LE(outline.size(), 200u);
    // A simple polygon of n points splits into n - 2 triangles, so this also shows the curved
    // outline did not come out crossing itself.
    EXPECT_EQ(body.Triangles.size(), outline.size() - 2);
    // The collision edges of the hill lie on the circle within the tolerance
    // (and the 0.03 % by which four handles miss a true circle); the straight
    // sides and the foot are their written corners, nothing between.
    int32_t onCurve = 0;
    std::vector<TVec2> foot;
    // Edges of other objects are skipped by comparing owner pointers.
    for (const TCollisionEdge& e : level->CollisionEdges) {
        if (e.Owner != &o) continue;
        // Both the start and the midpoint of each edge are tested, so an edge that cuts across
        // inside the circle fails on its midpoint even when its ends lie on the circle.
        for (const TVec2 p : {e.Start, (e.Start + e.End) * 0.5f}) {
            // y grows downward here: the dome runs from y 0 up to 300, and points below 300 belong
            // to the straight block. The 0.01 lets the two points at exactly y 300, where the
            // curve meets the sides, be checked too.
            if (p.Y > 300.01f) continue;
            ++onCurve;
            // The handles are 0.5523 × 300 = 165.69. The extra 0.15 beyond CurveTolerance covers
            // the 0.03 % of a radius of 300, about 0.09, by which such handles miss a true circle.
            EXPECT_NEAR(Length(p - TVec2{0, 300}), 300.0f, float(CurveTolerance) + 0.15f)
                << p.X << ", " << p.Y;
        }
        // Only edge starts are gathered, so on the block each written corner is counted once;
        // points added between corners would make the count exceed four.
        if (e.Start.Y >= 300) foot.push_back(e.Start);
    }
    EXPECT_GT(onCurve, 40);
    // Exactly four: the two ends of the dome at y 300 and the two bottom corners.
    ASSERT_EQ(foot.size(), 4u);
    for (const TVec2 p : {TVec2{300, 300}, TVec2{300, 600}, TVec2{-300, 600}, TVec2{-300, 300}})
        EXPECT_TRUE(std::any_of(foot.begin(), foot.end(), [&](TVec2 q) { return Length(q - p) < 1e-3f; }))
            << p.X << ", " << p.Y;
    // The band along the border follows the same points, its inner edge
    // shifted by the object's border shift.
    ASSERT_FALSE(o.Border.Meshes.empty());
    const TMesh& band = *o.Border.Meshes.front();
    // Two band vertices per outline point, plus two more; only the even ones are checked below
    // against the outline points.
    ASSERT_EQ(band.Vertices.size(), 2 * outline.size() + 2);
    for (size_t i = 0; i < outline.size(); ++i)
        EXPECT_NEAR(Length(band.Vertices[2 * i] - outline[i]), std::fabs(o.BorderShift), 1e-3f) << i;
    // Smooth points: the curve passes through them.
    const std::vector<TVec2>& bump = level->SplineObjects[2]->Body.Meshes.front()->Outline;
    // Six points were written, so more than six shows that the smooth points added curve pieces.
    EXPECT_GT(bump.size(), 6u);
    // The smooth points and a straight corner all remain exact outline points.
    for (const TVec2 p : {TVec2{700, 200}, TVec2{800, 250}, TVec2{600, 400}})
        EXPECT_TRUE(std::any_of(bump.begin(), bump.end(), [&](TVec2 q) { return Length(q - p) < 1e-3f; }))
            << p.X << ", " << p.Y;
}

// A menu level: the page layers start hidden (and stay hidden through a
// restart), each menu gate keeps its page where the game reads it, a hiccup
// keeps its switch and duration, and a scene that plays itself says so.
TEST_F(LevelCompiler, MenuGatesKeepTheirPagesOverHiddenLayers) {
    // Five parallax values give layers -1 to 3. Layers 2 and 3 start hidden, and the light list is
    // removed.
    std::string text = Replace(SmallSource, "\"parallax\": [0.5, 1.0], \"light\": [[204, 153, 255]]",
                               "\"parallax\": [0.5, 1.0, 1.0, 1.0, 1.0], \"hidden\": [2, 3]");
    // noPlayerControl is added alongside gravity here, where the error case replaced gravity with
    // it.
    text = Replace(text, "\"gravity\": 0.8", "\"gravity\": 0.8, \"noPlayerControl\": true");
    // The first boost becomes a hiccup (type 23) on switch A, with a duration and a respawn of its
    // own, followed by two menu gates with no shape. With the untouched gate at the end, the level
    // holds four boosts.
    text = Replace(
        text, "{\"type\": 4, \"points\": 20, \"shape\": \"wall\"}",
        "{\"type\": 23, \"switches\": \"A\", \"duration\": 1000000, \"respawn\": 150, \"shape\": \"wall\"}, "
        "{\"type\": 19, \"menuPage\": 5, \"activation\": 2}, {\"type\": 19, \"menuPage\": 3}");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileLevelBytes(text, "menu.json", bytes, error)) << error;
    auto level = std::make_unique<TLevel>();
    ASSERT_TRUE(level->LoadFromBytes(bytes));
    EXPECT_TRUE(level->Header.NoPlayerControl);
    // Restarted before the checks, so the hidden layers are checked after a restart as well as
    // after loading.
    level->RestartLevel(false, false);
    ASSERT_EQ(level->Layers.MaxNumber, 3);
    // Each layer, -1 to 3: only 2 and 3 are hidden, both now and as loaded.
    for (int32_t n = -1; n <= 3; ++n) {
        const TLayer& layer = level->Layers.LayerOf(n);
        const bool hidden = n == 2 || n == 3;
        EXPECT_EQ(layer.Visible, !hidden) << "layer " << n;
        EXPECT_EQ(layer.VisibleAsLoaded, !hidden) << "layer " << n;
    }
    ASSERT_EQ(level->Boosts.Count(), 4);
    const auto& b = level->Boosts.Items;
    EXPECT_TRUE(b[0]->Switch('A'));
    EXPECT_FALSE(b[0]->Switch('B'));
    EXPECT_EQ(b[0]->Duration, 1000000);
    EXPECT_EQ(b[0]->RespawnTime, 150);
    // The first gate sets no respawn, so it gets the default of 2200 ticks.
    EXPECT_EQ(b[1]->RespawnTime, 2200) << "a boost comes back after 2200 ticks unless the source says";
    // BlockInt(12) is where a boost's menu page is kept; it is 0 for the hiccup and for the gate
    // that opens no page.
    EXPECT_EQ(b[0]->BlockInt(12), 0) << "no page for a boost that is not a menu gate";
    EXPECT_EQ(b[1]->BlockInt(12), 5);
    EXPECT_EQ(b[1]->Activation, 2);
    // A gate that sets no activation gets 0.
    EXPECT_EQ(b[2]->Activation, 0);
    EXPECT_EQ(b[2]->BlockInt(12), 3);
    EXPECT_EQ(b[3]->BlockInt(12), 0) << "an ordinary gate";

    // A page layer that is always shown is no background for a page.
    const std::string shown = Replace(text, "\"hidden\": [2, 3]", "\"hidden\": [2]");
    const TCompileResult r = CompileLevelSource(shown, "menu.json");
    // The gate with page 5 needs layer 3 as its background, so the compile fails on it. The check
    // compares the whole message, not only its start.
    EXPECT_EQ(r.Error, "menu.json: boosts[1]: menuPage: layer 3, the page's background, must start hidden");
}

} // namespace
