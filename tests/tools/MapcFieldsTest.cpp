// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every field the level readers fill, against the source key that writes it.
// A row sets its key to a value that is not the default on one probe object
// of a small source, compiles it, loads the level file and looks for the
// value in the field; the probe without the row's value must not show it.
// The compiler's own key lists must match the table: a key it takes that no
// row names, or a row whose key it does not take, fails. A new field is
// added here, with its key, and the compiler learns the key.
#include "LevelWorld.h"
#include "app/FileSave.h"
#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "effects/DropEmitter.h"
#include "level/LevelSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

using namespace level_world;
using nlohmann::json;

namespace {

// The source every row changes: a floor, a wall and one probe object in each
// list (always the last of its list).
const char* const BaseSource = R"({
  "title": "Fields",
  "layers": {"lowest": -1, "parallax": [0.5, 1.0, 1.0, 1.0], "hidden": [2]},
  "sky": {"top": [20, 10, 60], "moon": {"texture": "Levels\\ground.png", "glow": "Levels\\ground.png"},
          "stars": {"texture": "Levels\\ground.png"}},
  "terrain": [
    {"name": "floor", "texture": "Levels\\ground.png",
     "outline": [[-1000, 300], [1000, 300], [1000, 600], [-1000, 600]]},
    {"name": "wall", "texture": "Levels\\ground.png", "outline": [[400, 0], [500, 0], [500, 300], [400, 300]]},
    {"name": "post", "texture": "Levels\\ground.png", "outline": [[-500, 200], [-450, 200], [-450, 300], [-500, 300]]}
  ],
  "waters": [{"name": "probe", "seed": [0, 250], "outline": [[-100, 250], [100, 250], [100, 300], [-100, 300]]}],
  "winds": [{"name": "breeze", "from": [0, 0], "to": [0, -100]}, {"name": "probe", "from": [0, 0], "to": [0, -100]}],
  "lights": [{"at": [0, 0]}, {"at": [10, 10]}],
  "characters": [{"at": [0, 200]}, {"at": [-300, 200]}, {"at": [300, 200]}],
  "boosts": [{"name": "gem", "type": 14, "shape": "post"}, {"name": "probe", "type": 2, "shape": "wall"}],
  "sounds": [{"name": "hum", "sample": "FX\\Hum.ogg", "at": [0, 0]}, {"name": "probe", "sample": "FX\\Hum.ogg", "at": [0, 0]}],
  "quests": [{"name": "first", "kind": "now"}, {"name": "probe", "kind": "now"}],
  "animations": [{"object": "wall", "frames": [{"offset": [0, 0]}, {"offset": [0, -50]}]}],
  "emitters": [{"name": "drip", "at": [0, 0]}, {"name": "probe", "at": [0, 0]}]
})";

// The probe boost is the last of the list, the one named "probe" at index 1, whose shape is
// "wall". Rows that name "probe" from another object expect index 1.
const TBoost& Boost(const TLevel& l) {
    return *l.Boosts.Items.back();
}
// The probe sound is the last of the list. The base sound "hum" is LevelSounds[0], and the slot
// rows compare against that one's Id.
const TLevelSound& Sound(const TLevel& l) {
    return *l.LevelSounds.back();
}
// The section's second light: the boosts' own lights come after the section's.
const TLight& Light(const TLevel& l) {
    // at(1) instead of back(), because lights carried by boosts follow the section's lights in
    // PointLights. With fewer than two point lights, at throws std::out_of_range and the test
    // fails on the exception.
    return *l.Lights.PointLights.at(1);
}
const TWind& Wind(const TLevel& l) {
    // The probe wind is the last wind, at index 1, which the emitter row "wind": "probe" expects
    // as WindIndex.
    return *l.Winds.back();
}
const TSplineAnim& Anim(const TLevel& l) {
    // The base source has a single animation, on "wall", so the probe is that one. The error
    // messages therefore call it animations[0].
    return *l.SplineAnims.Anims.back();
}
const TParticleSystem& System(const TLevel& l) {
    // The last drop system is the emitter named "probe". DropSystems[0] is "drip", which the
    // "source" row expects as its source.
    return *l.DropSystems.back();
}
const TDrops_Emiter& Emitter(const TLevel& l) {
    // The reference is downcast so that the emitter rows can read drop-only fields such as
    // SizeMin, Contacts or RateMode, alongside the shared emitter fields.
    return static_cast<const TDrops_Emiter&>(*System(l).Emitter);
}
const TWater& Water(const TLevel& l) {
    // The base source has one water, named "probe", so the messages call it waters[0].
    return *l.Waters.back();
}
const TRollix& Character(const TLevel& l) {
    // The fixed index 2 is the third and last of the base source's three characters. The
    // "characters.*" probes change that entry.
    return *l.Characters.Items.at(2);
}
// The terrain object or decoration a probe adds after the base source's
// terrain (other objects name the terrain there, so it stays as it is).
const TSplineObj& Probed(const TLevel& l) {
    // SplineObjects holds the base terrain first: floor 0, wall 1, post 2. Rows that name "wall"
    // expect 1, and those that name "post" expect 2.
    return *l.SplineObjects.at(3);
}
const TMesh& BodyMesh(const TSplineObj& o) {
    // The first body mesh. Texture rows expect TextureIndex 1, the second entry
    // ("Levels\\stone.png") of the library index the fixture writes.
    return *o.Body.Meshes.at(0);
}
const TLayer& LayerAt(const TLevel& l, size_t i) {
    // Layers are indexed from the lowest layer number. With "lowest": -1, layer n sits at index n
    // + 1: layer 1 is LayerAt(l, 2), and layer 0 (the default flicker layer) is LayerAt(l, 1).
    return *l.Layers.Layers.at(i);
}
const TQuest& Quest(const TLevel& l) {
    // The probe quest is the last one, at index 1; "first" is quest 0.
    return *l.Quests.Items.back();
}
const TSpeech& Speech(const TLevel& l) {
    // The probe's first speech is the one that Probe creates or edits for "quests.speeches".
    return Quest(l).Speeches.Items.at(0);
}

// The light a boost carries in its record, as the level reads it.
TLight BoostLight(const TLevel& l) {
    // The boost stores its light as a byte record, so it is read here with TLight::Read, the same
    // reader the level uses for its lights.
    TLight light;
    TByteReader in(Boost(l).LightRecord);
    // A radius of -1 marks a record that did not read, so a row comparing the radius with a real
    // value fails.
    if (!light.Read(in)) light.Radius = -1;
    return light;
}

bool Near(const TLightColor& c, float r, float g, float b, float a = 1.0f) {
    const auto near = [](float x, float y) { return std::fabs(x - y) < 0.003f; };
    return near(c[0], r) && near(c[1], g) && near(c[2], b) && near(c[3], a);
}
// Byte colour checks, one overload per colour type the readers use. Alpha defaults to 255 because
// most rows give only three components.
bool Is(TColor4 c, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return c.R == r && c.G == g && c.B == b && c.A == a;
}
bool Is(TRgba c, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return c == TRgba{r, g, b, a};
}
bool Is(const std::array<uint8_t, 4>& c, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return c == std::array<uint8_t, 4>{r, g, b, a};
}

using THolds = std::function<bool(const TLevel&)>;

struct TFieldRow {
    const char* Kind;  // as the compiler names it: "boosts", "lights.cycle" …
    const char* Key;   // the source key
    const char* Value; // a value that is not the default, as JSON
    const char* Field; // the field the level reader fills
    // Whether the loaded level has the value in the field; none for a key that
    // writes no field of its own (a name other objects use, a section).
    THolds Holds;
    // What else the probe needs for the key to apply, as JSON object members.
    const char* Context = "";
};

// Fields a reader fills that no key writes, and why.
struct TUnwritten {
    const char* Field;
    const char* Why;
};

const TUnwritten Unwritten[] = {
    {"TBoost::HiddenTicks, TimeLeft, HudFlash", "state of play: a restart sets them"},
    {"TBoost::TypeBlock[0] (Kind), [16] (colour slot)", "kept for the editor; play reads the type"},
    {"TLight::StoredSwitch, base lights", "the frame decides the lights; the base lights are built in"},
    {"TParticleSystem::Material, LastMarkerValue", "neither play nor drawing reads them"},
    {"TWater wave points, materials", "built from the outline and the defaults when the level loads"},
    {"TLevelFileExtras::MusicTracks, selections", "the music manager's own tracks; the editor's selections"},
};

// clang-format off
const TFieldRow Rows[] = {
    // ---- The header and the level's own fields ----
    {"level", "title", R"("Probe")", "Header.LevelTitle", [](const TLevel& l) { return l.Header.LevelTitle == "Probe"; }},
    {"level", "targetScore", "300", "Header.TargetScore", [](const TLevel& l) { return l.Header.TargetScore == 300; }},
    {"level", "bonusSeconds", "90", "Header.BonusSeconds", [](const TLevel& l) { return l.Header.BonusSeconds == 90; }},
    {"level", "gravity", "0.75", "Header.GravityFactor", [](const TLevel& l) { return l.Header.GravityFactor == 0.75f; }},
    {"level", "noTurbo", "true", "Header.NoTurbo", [](const TLevel& l) { return l.Header.NoTurbo; }},
    {"level", "noPlayerControl", "true", "Header.NoPlayerControl", [](const TLevel& l) { return l.Header.NoPlayerControl; }},
    {"level", "noFaceAnimations", "true", "Header.NoFaceAnimations", [](const TLevel& l) { return l.Header.NoFaceAnimations; }},
    {"level", "camera", "[12, 34]", "Header.CameraFromFile, CameraStart",
     [](const TLevel& l) { return l.Header.CameraFromFile && l.Header.CameraStart == TVec2{12, 34}; }},
    {"level", "helpBoosts", "[7, 3]", "Header.HelpBoosts", [](const TLevel& l) { return l.Header.HelpBoosts == std::vector<int32_t>{7, 3}; }},
    {"level", "music", "[4]", "Music.TrackFlags, CurrentMusic",
     [](const TLevel& l) { return l.FileExtras.HasLevelMusic && l.Music.TrackFlags[3] && l.Music.CurrentMusic == 3; }},
    {"level", "autoReplay", R"("Scene")", "AutoReplayName, AutoReplay",
     [](const TLevel& l) { return l.AutoReplay && l.AutoReplayName == "Scene"; }},
    {"level", "boostTypeSounds", R"({"14": "FX\\Ding.ogg"})", "Boosts.TypeSounds",
     [](const TLevel& l) { return l.Boosts.HasTypeSounds && l.Boosts.TypeSounds[14] == "FX\\Ding.ogg"; }},
    // Sections: their own rows follow.
    {"level", "sky", "", "(section)", nullptr}, {"level", "fog", "", "(section)", nullptr},
    {"level", "layers", "", "(section)", nullptr}, {"level", "terrain", "", "(section)", nullptr},
    {"level", "decorations", "", "(section)", nullptr}, {"level", "waters", "", "(section)", nullptr},
    {"level", "winds", "", "(section)", nullptr}, {"level", "lights", "", "(section)", nullptr},
    {"level", "characters", "", "(section)", nullptr}, {"level", "boosts", "", "(section)", nullptr},
    {"level", "sounds", "", "(section)", nullptr}, {"level", "quests", "", "(section)", nullptr},
    {"level", "animations", "", "(section)", nullptr}, {"level", "emitters", "", "(section)", nullptr},

    // ---- Sky ----
    {"sky", "top", "[1, 2, 3]", "Sky.TopColor, Header.SkyTopColor",
     [](const TLevel& l) { return Is(l.Sky.TopColor, 1, 2, 3) && l.Header.SkyTopColor == std::array<uint8_t, 4>{1, 2, 3, 255}; }},
    {"sky", "bottom", "[4, 5, 6]", "Sky.BottomColor", [](const TLevel& l) { return Is(l.Sky.BottomColor, 4, 5, 6); }},
    {"sky", "parallax", "0.25", "Sky.SkyParallax", [](const TLevel& l) { return l.Sky.SkyParallax == 0.25f; }},
    {"sky", "moon", "", "(section)", nullptr}, {"sky", "clouds", "", "(section)", nullptr},
    {"sky", "stars", "", "(section)", nullptr}, {"sky", "sprites", "", "(section)", nullptr},
    {"sky.moon", "texture", R"("Levels\\stone.png")", "Sky.MoonTextureName", [](const TLevel& l) { return l.Sky.MoonTextureName == "Levels\\stone.png"; }},
    {"sky.moon", "at", "[70, 80]", "Sky.MoonPos", [](const TLevel& l) { return l.Sky.MoonPos == TVec2{70, 80}; }},
    {"sky.moon", "scale", "2.5", "Sky.MoonScale", [](const TLevel& l) { return l.Sky.MoonScale == 2.5f; }},
    {"sky.moon", "angle", "90", "Sky.MoonAngle", [](const TLevel& l) { return std::fabs(l.Sky.MoonAngle - 1.5707964f) < 1e-5f; }},
    {"sky.moon", "colour", "[7, 8, 9]", "Sky.MoonColor", [](const TLevel& l) { return Is(l.Sky.MoonColor, 7, 8, 9); }},
    {"sky.moon", "glow", R"("Levels\\stone.png")", "Sky.RenderGlow, GlowTextureName", [](const TLevel& l) { return l.Sky.RenderGlow && l.Sky.GlowTextureName == "Levels\\stone.png"; }},
    {"sky.moon", "glowColour", "[9, 8, 7]", "Sky.GlowColor", [](const TLevel& l) { return Is(l.Sky.GlowColor, 9, 8, 7); }},
    {"sky.moon", "glowScale", "3", "Sky.GlowScale", [](const TLevel& l) { return l.Sky.GlowScale == 3.0f; }},
    {"sky.moon", "glowBehind", "true", "Sky.GlowBehindMoon", [](const TLevel& l) { return l.Sky.GlowBehindMoon; }},
    {"sky.clouds", "texture", R"("Levels\\stone.png")", "Sky.RenderClouds, CloudTextureName", [](const TLevel& l) { return l.Sky.RenderClouds && l.Sky.CloudTextureName == "Levels\\stone.png"; }},
    {"sky.clouds", "speed", "1.5", "Sky.CloudSpeed", [](const TLevel& l) { return l.Sky.CloudSpeed == 1.5f; }},
    {"sky.clouds", "colour", "[1, 2, 3]", "Sky.CloudColor", [](const TLevel& l) { return Is(l.Sky.CloudColor, 1, 2, 3); }},
    {"sky.clouds", "colour2", "[3, 2, 1]", "Sky.CloudColor2", [](const TLevel& l) { return Is(l.Sky.CloudColor2, 3, 2, 1); }},
    {"sky.clouds", "scale", "[120, 40]", "Sky.ScaleX, ScaleY", [](const TLevel& l) { return l.Sky.ScaleX == 120.0f && l.Sky.ScaleY == 40.0f; }},
    {"sky.clouds", "angle", "90", "Sky.CloudAngle", [](const TLevel& l) { return std::fabs(l.Sky.CloudAngle - 1.5707964f) < 1e-5f; }},
    {"sky.clouds", "morphPower", "0.5", "Sky.MorphPower", [](const TLevel& l) { return l.Sky.MorphPower == 0.5f; }},
    {"sky.clouds", "morphSpeed", "0.25", "Sky.MorphSpeed", [](const TLevel& l) { return l.Sky.MorphSpeed == 0.25f; }},
    {"sky.stars", "texture", R"("Levels\\stone.png")", "Sky.StarTextureName", [](const TLevel& l) { return l.Sky.StarTextureName == "Levels\\stone.png"; }},
    {"sky.stars", "perTile", "40", "Sky.StarsPerTile", [](const TLevel& l) { return l.Sky.StarsPerTile == 40; }},
    {"sky.stars", "size", "[2, 5]", "Sky.StarSizeMin, StarSizeMax", [](const TLevel& l) { return l.Sky.StarSizeMin == 2.0f && l.Sky.StarSizeMax == 5.0f; }},
    {"sky.stars", "colour", "[1, 2, 3]", "Sky.StarColor1", [](const TLevel& l) { return Is(l.Sky.StarColor1, 1, 2, 3); }},
    {"sky.stars", "colour2", "[3, 2, 1]", "Sky.StarColor2", [](const TLevel& l) { return Is(l.Sky.StarColor2, 3, 2, 1); }},
    {"sky.sprites", "textures", R"(["Levels\\ground.png", "Levels\\stone.png"])", "Sky.RenderSprites, SpriteTextureNames",
     [](const TLevel& l) { return l.Sky.RenderSprites && l.Sky.SpriteTextureNames[1] == "Levels\\stone.png" && l.Sky.SpriteTextures[1]; }},
    {"sky.sprites", "size", "[10, 20]", "Sky.SpriteSizeMin, SpriteSizeMax", [](const TLevel& l) { return l.Sky.SpriteSizeMin == 10.0f && l.Sky.SpriteSizeMax == 20.0f; }},
    {"sky.sprites", "colour", "[1, 2, 3]", "Sky.SpriteColor1", [](const TLevel& l) { return Is(l.Sky.SpriteColor1, 1, 2, 3); }},
    {"sky.sprites", "colour2", "[3, 2, 1]", "Sky.SpriteColor2", [](const TLevel& l) { return Is(l.Sky.SpriteColor2, 3, 2, 1); }},
    {"sky.sprites", "count", "7", "Sky.SpriteCount", [](const TLevel& l) { return l.Sky.SpriteCount == 7; }},

    // ---- Fog ----
    {"fog", "texture", R"("Levels\\stone.png")", "Fog.FogOn, FogTextureName", [](const TLevel& l) { return l.Fog.FogOn && l.Fog.FogTextureName == "Levels\\stone.png"; }},
    {"fog", "layer", "-1", "Fog.FogLayer", [](const TLevel& l) { return l.Fog.FogLayer == -1; }},
    {"fog", "colour", "[51, 102, 153]", "Fog.FogColor", [](const TLevel& l) { return Near(l.Fog.FogColor, 0.2f, 0.4f, 0.6f); }},
    {"fog", "colour2", "[153, 102, 51]", "Fog.FogColor2", [](const TLevel& l) { return Near(l.Fog.FogColor2, 0.6f, 0.4f, 0.2f); }},
    {"fog", "parallax", "0.5", "Fog.FogParallax", [](const TLevel& l) { return l.Fog.FogParallax == 0.5f; }},
    {"fog", "speed", "2", "Fog.FogSpeed", [](const TLevel& l) { return l.Fog.FogSpeed == 2.0f; }},
    {"fog", "angle", "90", "Fog.FogAngle", [](const TLevel& l) { return std::fabs(l.Fog.FogAngle - 1.5707964f) < 1e-5f; }},
    {"fog", "morphPower", "0.5", "Fog.FogMorphPower", [](const TLevel& l) { return l.Fog.FogMorphPower == 0.5f; }},
    {"fog", "morphSpeed", "0.25", "Fog.FogMorphSpeed", [](const TLevel& l) { return l.Fog.FogMorphSpeed == 0.25f; }},
    {"fog", "scale", "[30, 90]", "Fog.FogScaleX, FogScaleY", [](const TLevel& l) { return l.Fog.FogScaleX == 30.0f && l.Fog.FogScaleY == 90.0f; }},

    // ---- Layers ----
    {"layers", "lowest", "-2", "Layers.MinNumber", [](const TLevel& l) { return l.Layers.MinNumber == -2; }, R"("parallax": [0.25, 0.5, 1.0, 1.0, 1.0])"},
    {"layers", "parallax", "[0.25, 1.0, 1.0, 1.0]", "TLayer::Parallax", [](const TLevel& l) { return l.Layers.Layers[0]->Parallax == 0.25f; }},
    {"layers", "light", "[[51, 102, 153]]", "TLayer::LightColor", [](const TLevel& l) { return Near(l.Layers.Layers[0]->LightColor, 0.2f, 0.4f, 0.6f); }},
    {"layers", "hidden", "[1]", "TLayer::VisibleAsLoaded", [](const TLevel& l) { return !l.Layers.Layers.at(2)->VisibleAsLoaded; }},
    {"layers", "flicker", R"([{"layer": 1}])", "TLayer::Flicker", [](const TLevel& l) { return LayerAt(l, 2).Flicker && !LayerAt(l, 1).Flicker; }},
    {"layers", "characterLight", "[-1, 1]", "TLayer::CharacterLight",
     [](const TLevel& l) { return LayerAt(l, 0).CharacterLight && !LayerAt(l, 1).CharacterLight && LayerAt(l, 2).CharacterLight; }},
    {"layers.flicker", "layer", "1", "TLayer::Flicker (which layer)", [](const TLevel& l) { return LayerAt(l, 2).Flicker && !LayerAt(l, 1).Flicker; }},
    {"layers.flicker", "colour2", "[51, 102, 153]", "TLayer::LightColor2", [](const TLevel& l) { return Near(LayerAt(l, 1).LightColor2, 0.2f, 0.4f, 0.6f); }},
    {"layers.flicker", "min", "40", "TLayer::FlickerMin", [](const TLevel& l) { return LayerAt(l, 1).FlickerMin == 40; }},
    {"layers.flicker", "random", "60", "TLayer::FlickerRandom", [](const TLevel& l) { return LayerAt(l, 1).FlickerRandom == 60; }},

    // ---- Terrain and decorations ----
    {"terrain", "name", R"("stake")", "TSplineObj::Name", [](const TLevel& l) { return Probed(l).Name == "stake"; }},
    {"terrain", "outline", "[[-820, 190], [-750, 190], [-750, 300], [-820, 300]]", "TSplineObj::Splines (framing the outline)",
     [](const TLevel& l) { return Probed(l).Splines.at(0).StartPoint == TVec2{-820, 190}; }},
    {"terrain", "texture", R"("Levels\\stone.png")", "TMesh::TextureIndex (body)", [](const TLevel& l) { return BodyMesh(Probed(l)).TextureIndex == 1; }},
    {"terrain", "layer", "1", "TSplineObj::Layer", [](const TLevel& l) { return Probed(l).Layer == 1; }},
    {"terrain", "collide", "false", "TSplineObj::Collide", [](const TLevel& l) { return !Probed(l).Collide; }},
    {"terrain", "slide", "0.5", "TMesh::Skidness", [](const TLevel& l) { return BodyMesh(Probed(l)).Skidness == 0.5f; }},
    {"terrain", "glue", "0.25", "TMesh::Stickness", [](const TLevel& l) { return BodyMesh(Probed(l)).Stickness == 0.25f; }},
    {"terrain", "spikes", "true", "TOutlinePoint::Spike",
     [](const TLevel& l) { const auto& p = BodyMesh(Probed(l)).OutlinePoints; return !p.empty() && std::all_of(p.begin(), p.end(), [](const TOutlinePoint& q) { return q.Spike != 0; }); }},
    {"terrain", "maxEdge", "20", "TMesh triangles (subdivided)", [](const TLevel& l) { return BodyMesh(Probed(l)).Triangles.size() > 2; }},
    {"terrain", "border", R"({"texture": "Levels\\ground.png"})", "TSplineObj::Border", [](const TLevel& l) { return !Probed(l).Border.Meshes.empty(); }},
    {"terrain.border", "texture", R"("Levels\\stone.png")", "TMesh::TextureIndex (border)", [](const TLevel& l) { return Probed(l).Border.Meshes.at(0)->TextureIndex == 1; }},
    {"terrain.border", "width", "9", "TSplineObj::BorderWidth", [](const TLevel& l) { return Probed(l).BorderWidth == 9.0f; }},
    {"terrain.border", "shift", "-6", "TSplineObj::BorderShift", [](const TLevel& l) { return Probed(l).BorderShift == -6.0f; }},
    {"terrain.border", "stretch", "0.05", "TSplineObj::BorderStretch", [](const TLevel& l) { return Probed(l).BorderStretch == 0.05f; }},
    {"decorations", "name", R"("hill")", "TSplineObj::Name", [](const TLevel& l) { return Probed(l).Name == "hill"; }},
    {"decorations", "texture", R"("Levels\\stone.png")", "TMesh::TextureIndex (grid)", [](const TLevel& l) { return BodyMesh(Probed(l)).TextureIndex == 1; }},
    {"decorations", "box", "[-950, 0, -800, 150]", "TSplineObj::Splines (framing the box)",
     [](const TLevel& l) { return Probed(l).Splines.at(0).StartPoint == TVec2{-950, 0}; }},
    {"decorations", "layer", "1", "TSplineObj::Layer", [](const TLevel& l) { return Probed(l).Layer == 1; }},
    {"decorations", "outlineStep", "4", "TSplineObj::OutlineStep", [](const TLevel& l) { return Probed(l).OutlineStep == 4; }},
    {"decorations", "grid", "[2, 3]", "TSplineObj::GridColumns, GridRows", [](const TLevel& l) { return Probed(l).GridColumns == 2 && Probed(l).GridRows == 3; }},

    // ---- Waters and their spouts ----
    {"waters", "name", "", "(none: waters are not named)", nullptr},
    {"waters", "seed", "[10, 240]", "TWater::SeedX, RestLevel", [](const TLevel& l) { return Water(l).SeedX == 10.0f && Water(l).RestLevel == 240.0f; }},
    {"waters", "outline", "[[-90, 250], [90, 250], [90, 290], [-90, 290]]", "TWater::Outline", [](const TLevel& l) { return !Water(l).Outline.empty() && Water(l).Outline[0] == TVec2{-90, 250}; }},
    {"waters", "top", "[1, 2, 3]", "TWater::TopColour", [](const TLevel& l) { return Is(Water(l).TopColour, 1, 2, 3); }},
    {"waters", "bottom", "[3, 2, 1]", "TWater::BottomColour", [](const TLevel& l) { return Is(Water(l).BottomColour, 3, 2, 1); }},
    {"waters", "bubbles", "[4, 5, 6]", "TWater::BubbleColour", [](const TLevel& l) { return Is(Water(l).BubbleColour, 4, 5, 6); }},
    {"waters", "acid", "true", "TWater::Acid", [](const TLevel& l) { return Water(l).Acid; }},
    {"waters", "acidStrength", "2.5", "TWater::AcidStrength", [](const TLevel& l) { return Water(l).AcidStrength == 2.5f; }, R"("acid": true)"},
    {"waters", "splash", "[7, 8, 9]", "TWater::SplashColourStart", [](const TLevel& l) { return Is(Water(l).SplashColourStart, 7, 8, 9); }},
    {"waters", "splashEnd", "[9, 8, 7]", "TWater::SplashColourEnd", [](const TLevel& l) { return Is(Water(l).SplashColourEnd, 9, 8, 7); }},
    {"waters", "lightLayer", "-1", "TWater::LightGroup", [](const TLevel& l) { return Water(l).LightGroup == -1; }},
    {"waters", "spouts", "", "(section)", nullptr},
    {"waters.spouts", "at", "[5, 280]", "TBubbleSpout::Pos", [](const TLevel& l) { return Water(l).Spouts.at(0).Pos == TVec2{5, 280}; }},
    {"waters.spouts", "rate", "3", "TBubbleSpout::Rate", [](const TLevel& l) { return Water(l).Spouts.at(0).Rate == 3.0f; }},
    {"waters.spouts", "spread", "45", "TBubbleSpout::Spread", [](const TLevel& l) { return std::fabs(Water(l).Spouts.at(0).Spread - 0.7853982f) < 1e-5f; }},
    {"waters.spouts", "direction", "-90", "TBubbleSpout::Direction", [](const TLevel& l) { return std::fabs(Water(l).Spouts.at(0).Direction + 1.5707964f) < 1e-5f; }},
    {"waters.spouts", "speed", "2", "TBubbleSpout::Speed", [](const TLevel& l) { return Water(l).Spouts.at(0).Speed == 2.0f; }},
    {"waters.spouts", "push", "0.5", "TBubbleSpout::PushStrength", [](const TLevel& l) { return Water(l).Spouts.at(0).PushStrength == 0.5f; }},

    // ---- Winds ----
    {"winds", "name", R"("gust")", "TWind::Name", [](const TLevel& l) { return Wind(l).Name == "gust"; }},
    {"winds", "from", "[5, 6]", "TWind::BaseOrigin", [](const TLevel& l) { return Wind(l).BaseOrigin == TVec2{5, 6}; }},
    {"winds", "to", "[7, 8]", "TWind::BaseTarget", [](const TLevel& l) { return Wind(l).BaseTarget == TVec2{7, 8}; }},
    {"winds", "cone", "90", "TWind::ConeAngle", [](const TLevel& l) { return std::fabs(Wind(l).ConeAngle - 1.5707964f) < 1e-5f; }},
    {"winds", "strength", "0.75", "TWind::Strength", [](const TLevel& l) { return Wind(l).Strength == 0.75f; }},
    {"winds", "shape", R"("wall")", "TWind::LinkedShapeIndex", [](const TLevel& l) { return Wind(l).LinkedShapeIndex == 1; }},
    {"winds", "animation", R"("Animations\\Fan.gms")", "TWind::AnimationName, UsesAnimation", [](const TLevel& l) { return Wind(l).UsesAnimation && Wind(l).AnimationName == "Animations\\Fan.gms"; }, R"("shape": "wall", "frames": [0, 1])"},
    {"winds", "frames", "[2, 4]", "TWind::AnimFrameFrom, AnimFrameTo", [](const TLevel& l) { return Wind(l).AnimFrameFrom == 2 && Wind(l).AnimFrameTo == 4; }, R"("shape": "wall", "animation": "Animations\\Fan.gms")"},
    {"winds", "inner", "25", "TWind::InnerRadius", [](const TLevel& l) { return Wind(l).InnerRadius == 25.0f; }},
    {"winds", "omni", "true", "TWind::Omni", [](const TLevel& l) { return Wind(l).Omni; }},
    {"winds", "playerTriggered", "true", "TWind::PlayerTriggered", [](const TLevel& l) { return Wind(l).PlayerTriggered; }},
    {"winds", "wholeBody", "true", "TWind::WholeBody", [](const TLevel& l) { return Wind(l).WholeBody; }},
    {"winds", "onDelay", "30", "TWind::OnDelay", [](const TLevel& l) { return Wind(l).OnDelay == 30; }},
    {"winds", "offDelay", "40", "TWind::OffDelay", [](const TLevel& l) { return Wind(l).OffDelay == 40; }},
    {"winds", "followsBoost", "true", "TWind::FollowsBoost", [](const TLevel& l) { return Wind(l).FollowsBoost; }, R"("shape": "wall")"},
    {"winds", "needsBoost", "true", "TWind::NeedsCarriedBoost", [](const TLevel& l) { return Wind(l).NeedsCarriedBoost; }, R"("shape": "wall")"},
    {"winds", "active", "false", "TWind::StartsActive", [](const TLevel& l) { return !Wind(l).StartsActive; }},
    {"winds", "particles", "true", "TWind::AffectsParticles", [](const TLevel& l) { return Wind(l).AffectsParticles; }},
    {"winds", "followsPlayer", "true", "TWind::FollowsPlayer", [](const TLevel& l) { return Wind(l).FollowsPlayer; }},
    {"winds", "pushesBodies", "false", "TWind::PushesBodies", [](const TLevel& l) { return !Wind(l).PushesBodies; }},
    {"winds", "brake", "0.5", "TWind::Brake", [](const TLevel& l) { return Wind(l).Brake == 0.5f; }},

    // ---- Lights ----
    {"lights", "name", "", "(a name only)", nullptr},
    {"lights", "at", "[30, 40]", "TLight::Position", [](const TLevel& l) { return Light(l).Position[0] == 30.0f && Light(l).Position[1] == 40.0f; }},
    {"lights", "colour", "[51, 102, 153]", "TLight::StoredColor", [](const TLevel& l) { return Near(Light(l).StoredColor, 0.2f, 0.4f, 0.6f); }},
    {"lights", "radius", "120", "TLight::Radius", [](const TLevel& l) { return Light(l).Radius == 120.0f; }},
    {"lights", "height", "64", "TLight::Height", [](const TLevel& l) { return Light(l).Height == 64.0f; }},
    {"lights", "layers", "[-1, 1]", "TLight::LayerMin, LayerMax", [](const TLevel& l) { return Light(l).LayerMin == -1 && Light(l).LayerMax == 1; }},
    {"lights", "directional", "true", "TLight::Position[3]", [](const TLevel& l) { return Light(l).Position[3] == 0.0f; }},
    {"lights", "boost", R"("probe")", "TLight::BoostIndex", [](const TLevel& l) { return Light(l).BoostIndex == 1; }},
    {"lights", "cycle", R"({"colours": [[255, 0, 0]]})", "TLight::Cycle", [](const TLevel& l) { return Light(l).Cycle != 0; }},
    {"lights", "flash", R"({"times": [1, 2, 3, 4, 5, 6, 7, 8]})", "TLight::Flash, FlashTimes",
     [](const TLevel& l) { return Light(l).Flash && Light(l).FlashTimes == std::array<int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}; }},
    {"lights.cycle", "colours", "[[255, 0, 0], [0, 0, 255]]", "TLight::Colors", [](const TLevel& l) { return Light(l).Colors.size() == 2 && Near(Light(l).Colors[1], 0, 0, 1); }},
    {"lights.cycle", "min", "25", "TLight::CycleMin", [](const TLevel& l) { return Light(l).CycleMin == 25; }, R"("colours": [[1, 2, 3]])"},
    {"lights.cycle", "random", "35", "TLight::CycleRandom", [](const TLevel& l) { return Light(l).CycleRandom == 35; }, R"("colours": [[1, 2, 3]])"},
    {"lights.cycle", "sequential", "true", "TLight::Sequential", [](const TLevel& l) { return Light(l).Sequential; }, R"("colours": [[1, 2, 3]])"},
    {"lights.flash", "times", "[8, 7, 6, 5, 4, 3, 2, 1]", "TLight::FlashTimes", [](const TLevel& l) { return Light(l).FlashTimes[0] == 8; }},
    {"lights.flash", "startPhase", "2", "TLight::FlashStartPhase", [](const TLevel& l) { return Light(l).FlashStartPhase == 2; }, R"("times": [1, 1, 1, 1, 1, 1, 1, 1])"},

    // ---- Characters ----
    {"characters", "name", "", "(a name only)", nullptr},
    {"characters", "at", "[310, 190]", "TRollix::StartX, StartY", [](const TLevel& l) { return Character(l).StartX == 310.0f && Character(l).StartY == 190.0f; }},
    {"characters", "figure", "2", "TRollix::StartFigure", [](const TLevel& l) { return Character(l).StartFigure == 2; }},
    {"characters", "player", "true", "TRollix::IsPlayer", [](const TLevel& l) { return Character(l).IsPlayer; }},
    {"characters", "colour", "[1, 2, 3, 4]", "TRollix::Colour", [](const TLevel& l) { const uint8_t* c = Character(l).Colour; return c[0] == 1 && c[1] == 2 && c[2] == 3 && c[3] == 4; }},
    {"characters", "layer", "3", "TRollix::LayerBase", [](const TLevel& l) { return Character(l).LayerBase == 3; }},
    {"characters", "altLayer", "4", "TRollix::AltLayerBase", [](const TLevel& l) { return Character(l).AltLayerBase == 4; }},
    {"characters", "grip", "0.5", "TRollix::GripBase", [](const TLevel& l) { return Character(l).GripBase == 0.5f; }},
    {"characters", "glue", "0.25", "TRollix::GlueBase", [](const TLevel& l) { return Character(l).GlueBase == 0.25f; }},
    {"characters", "acidProof", "true", "TRollix::AcidProofBase", [](const TLevel& l) { return Character(l).AcidProofBase; }},
    {"characters", "respawn", "150", "TRollix::RespawnDelay", [](const TLevel& l) { return Character(l).RespawnDelay == 150; }},
    {"characters", "popIn", "true", "TRollix::PopIn", [](const TLevel& l) { return Character(l).PopIn; }},
    {"characters", "meshStyle", "true", "TRollix::MeshStyle", [](const TLevel& l) { return Character(l).MeshStyle; }},
    {"characters", "wind", "false", "TRollix::IgnoresWind", [](const TLevel& l) { return Character(l).IgnoresWind; }},
    {"characters", "rollSounds", R"([{"body": "water", "sound": "hum"}])", "TRollix::HasRollSounds, RollSounds",
     [](const TLevel& l) { return Character(l).HasRollSounds && Character(l).RollSounds[2].Sound == l.LevelSounds[0]->Id; }},
    {"characters", "material", R"({"blend": "add"})", "TRollix::HasRecordMaterial, Figure->Material",
     [](const TLevel& l) { const TMaterial& m = *Character(l).Figure->Material; return Character(l).HasRecordMaterial && m.BlendSrc == 770 && m.BlendDst == 1 && m.TexEnv == 8448 && m.Lit == 1; }},
    {"characters.material", "blend", R"("multiply")", "TMaterial::BlendSrc, BlendDst", [](const TLevel& l) { const TMaterial& m = *Character(l).Figure->Material; return m.BlendSrc == 774 && m.BlendDst == 0; }},
    {"characters.material", "texture", R"("replace")", "TMaterial::TexEnv", [](const TLevel& l) { return Character(l).Figure->Material->TexEnv == 7681; }},
    {"characters.material", "lit", "false", "TMaterial::Lit", [](const TLevel& l) { return Character(l).Figure->Material->Lit == 0; }},
    {"characters.rollSounds", "body", R"("balloon")", "TRollix::RollSounds (which body)",
     [](const TLevel& l) { return Character(l).RollSounds[1].Sound == l.LevelSounds[0]->Id && Character(l).RollSounds[0].Sound == 0; }},
    {"characters.rollSounds", "sound", R"("probe")", "TRollSound::Sound", [](const TLevel& l) { return Character(l).RollSounds[0].Sound == l.LevelSounds[1]->Id; }},
    {"characters.rollSounds", "speed", "[2, 30]", "TRollSound::SpeedLow, SpeedHigh", [](const TLevel& l) { return Character(l).RollSounds[0].SpeedLow == 2.0f && Character(l).RollSounds[0].SpeedHigh == 30.0f; }},
    {"characters.rollSounds", "volume", "[10, 90]", "TRollSound::VolumeLow, VolumeHigh", [](const TLevel& l) { return Character(l).RollSounds[0].VolumeLow == 10.0f && Character(l).RollSounds[0].VolumeHigh == 90.0f; }},
    {"characters.rollSounds", "pitch", "[70, 150]", "TRollSound::PitchLow, PitchHigh", [](const TLevel& l) { return Character(l).RollSounds[0].PitchLow == 70.0f && Character(l).RollSounds[0].PitchHigh == 150.0f; }},
    {"characters.rollSounds", "interval", "[5, 50]", "TRollSound::IntervalFast, IntervalRest", [](const TLevel& l) { return Character(l).RollSounds[0].IntervalFast == 5 && Character(l).RollSounds[0].IntervalRest == 50; }},

    // ---- Boosts ----
    {"boosts", "name", "", "(a name other objects use)", nullptr},
    {"boosts", "type", "5", "TBoost::Type", [](const TLevel& l) { return Boost(l).Type == 5; }},
    {"boosts", "points", "75", "TBoost::PointsValue", [](const TLevel& l) { return Boost(l).PointsValue == 75; }},
    {"boosts", "sound", R"("FX\\Take.ogg")", "TBoost::TakeSound", [](const TLevel& l) { return Boost(l).TakeSound == "FX\\Take.ogg"; }},
    {"boosts", "shape", R"("floor")", "TBoost::ShapeIndices", [](const TLevel& l) { return Boost(l).ShapeIndices == std::vector<int32_t>{0}; }},
    {"boosts", "target", R"("Next.map")", "TBoost::TargetLevel", [](const TLevel& l) { return Boost(l).TargetLevel == "Next.map"; }},
    {"boosts", "param1", "3", "TBoost::TypeBlock (parameter 1)", [](const TLevel& l) { return Boost(l).Param1Int() == 3; }},
    {"boosts", "param2", "4", "TBoost::TypeBlock (parameter 2)", [](const TLevel& l) { return Boost(l).Param2Int() == 4; }},
    {"boosts", "keyItem", "true", "TBoost::IsKeyItem", [](const TLevel& l) { return Boost(l).IsKeyItem == 1; }},
    {"boosts", "autoUse", "true", "TBoost::AutoUse", [](const TLevel& l) { return Boost(l).AutoUse == 1; }},
    {"boosts", "requiredKey", "22", "TBoost::RequiredKey", [](const TLevel& l) { return Boost(l).RequiredKey == 22; }},
    {"boosts", "minPoints", "40", "TBoost::MinPoints", [](const TLevel& l) { return Boost(l).MinPoints == 40; }},
    {"boosts", "menuPage", "1", "TBoost::TypeBlock (menu page)", [](const TLevel& l) { return Boost(l).BlockInt(12) == 1; }, R"("type": 19)"},
    {"boosts", "duration", "300", "TBoost::Duration", [](const TLevel& l) { return Boost(l).Duration == 300; }},
    {"boosts", "switches", R"("AF")", "TBoost::TypeBlock (switches)", [](const TLevel& l) { return Boost(l).Switch('A') && Boost(l).Switch('F') && !Boost(l).Switch('B'); }},
    {"boosts", "activation", "2", "TBoost::Activation", [](const TLevel& l) { return Boost(l).Activation == 2; }},
    {"boosts", "group", "6", "TBoost::TypeBlock (group)", [](const TLevel& l) { return Boost(l).Group() == 6; }},
    {"boosts", "respawn", "500", "TBoost::RespawnTime", [](const TLevel& l) { return Boost(l).RespawnTime == 500; }},
    {"boosts", "startsHidden", "true", "TBoost::StartsHidden", [](const TLevel& l) { return Boost(l).StartsHidden == 1; }},
    {"boosts", "uses", "3", "TBoost::Uses", [](const TLevel& l) { return Boost(l).Uses == 3; }},
    {"boosts", "links", R"(["gem"])", "TBoost::Links", [](const TLevel& l) { return Boost(l).Links == std::vector<int32_t>{0}; }},
    {"boosts", "questCount", "2", "TBoost::QuestCount", [](const TLevel& l) { return Boost(l).QuestCount == 2; }},
    {"boosts", "flash", "[1, 2, 3, 4]", "TBoost::FlashColour", [](const TLevel& l) { return Is(Boost(l).FlashColour, 1, 2, 3, 4); }},
    {"boosts", "tint", "[5, 6, 7]", "TBoost::TintColour", [](const TLevel& l) { return Is(Boost(l).TintColour, 5, 6, 7); }},
    {"boosts", "tintBlend", "0.5", "TBoost::TintBlend", [](const TLevel& l) { return Boost(l).TintBlend == 0.5f; }},
    {"boosts", "showSound", R"("FX\\Show.ogg")", "TBoost::ShowSound", [](const TLevel& l) { return Boost(l).ShowSound == "FX\\Show.ogg"; }},
    {"boosts", "voice", R"("Voice\\Yes.ogg")", "TBoost::VoiceName", [](const TLevel& l) { return Boost(l).VoiceName == "Voice\\Yes.ogg"; }},
    {"boosts", "light", R"({"colour": [51, 102, 153], "radius": 90})", "TBoost::LightRecord",
     [](const TLevel& l) { const TLight b = BoostLight(l); return b.Radius == 90.0f && Near(b.StoredColor, 0.2f, 0.4f, 0.6f); }},
    {"boosts", "takeSoundSlot", R"("hum")", "TBoost::TakeSoundSlot", [](const TLevel& l) { return Boost(l).TakeSoundSlot == l.LevelSounds[0]->Id; }},
    {"boosts", "showSoundSlot", R"("hum")", "TBoost::ShowSoundSlot", [](const TLevel& l) { return Boost(l).ShowSoundSlot == l.LevelSounds[0]->Id; }},
    {"boosts", "lightColour", "[10, 20, 30, 40]", "TBoost::TypeBlock (Rollix light colour)",
     [](const TLevel& l) { const auto& b = Boost(l).TypeBlock; return b[1] == 10 && b[2] == 20 && b[3] == 30 && b[4] == 40; }, R"("type": 4)"},
    {"boosts", "rampTicks", "120", "TBoost::TypeBlock (ramp ticks)", [](const TLevel& l) { return Boost(l).BlockInt(12) == 120; }, R"("type": 10)"},

    // ---- Placed sounds ----
    {"sounds", "name", "", "(a name other objects use)", nullptr},
    {"sounds", "sample", R"("FX\\Drip.ogg")", "TLevelSound::SampleName", [](const TLevel& l) { return Sound(l).SampleName == "FX\\Drip.ogg"; }},
    {"sounds", "at", "[15, 25]", "TLevelSound::HomePosition", [](const TLevel& l) { return Sound(l).HomePosition == TVec2{15, 25}; }},
    {"sounds", "near", "50", "TSoundParams::NearDistance", [](const TLevel& l) { return Sound(l).Params.NearDistance == 50.0f; }},
    {"sounds", "far", "900", "TSoundParams::FarDistance", [](const TLevel& l) { return Sound(l).Params.FarDistance == 900.0f; }},
    {"sounds", "volume", "60", "TSoundParams::VolumePercent", [](const TLevel& l) { return Sound(l).Params.VolumePercent == 60; }},
    {"sounds", "pitch", "120", "TSoundParams::PitchPercent", [](const TLevel& l) { return Sound(l).Params.PitchPercent == 120.0f; }},
    {"sounds", "nearPitch", "110", "TSoundParams::NearPitch", [](const TLevel& l) { return Sound(l).Params.NearPitch == 110.0f; }},
    {"sounds", "farPitch", "90", "TSoundParams::FarPitch", [](const TLevel& l) { return Sound(l).Params.FarPitch == 90.0f; }},
    {"sounds", "depth", "30", "TSoundParams::Depth", [](const TLevel& l) { return Sound(l).Params.Depth == 30.0f; }},
    {"sounds", "loop", "true", "TSoundParams::Loop", [](const TLevel& l) { return Sound(l).Params.Loop == 1; }},
    {"sounds", "wobble", "true", "TLevelSound::Wobble", [](const TLevel& l) { return Sound(l).Wobble == 1 && Sound(l).Params.Wobble == 1; }},
    {"sounds", "randomPitch", "130", "TLevelSound::RandomPitch", [](const TLevel& l) { return Sound(l).RandomPitch == 130.0f; }},
    {"sounds", "boost", R"("gem")", "TLevelSound::BoostIndex", [](const TLevel& l) { return Sound(l).BoostIndex == 0; }},
    {"sounds", "followBoost", "true", "TLevelSound::FollowBoost", [](const TLevel& l) { return Sound(l).FollowBoost == 1; }, R"("boost": "gem")"},
    {"sounds", "pause", "[100, 300]", "TLevelSound::PauseMin, PauseMax", [](const TLevel& l) { return Sound(l).PauseMin == 100 && Sound(l).PauseMax == 300; }},
    {"sounds", "disabled", "true", "TLevelSound::Disabled", [](const TLevel& l) { return Sound(l).Disabled == 1; }},
    {"sounds", "keepHome", "true", "TLevelSound::KeepHome", [](const TLevel& l) { return Sound(l).KeepHome == 1; }},

    // ---- Quests and their speeches ----
    {"quests", "name", R"("other")", "TQuest::Name", [](const TLevel& l) { return Quest(l).Name == "other"; }},
    {"quests", "kind", R"("zone")", "TQuest::QuestType", [](const TLevel& l) { return Quest(l).QuestType == 0; }},
    {"quests", "giver", "1", "TQuest::Giver", [](const TLevel& l) { return Quest(l).Giver == 1; }},
    {"quests", "zone", "[1, 2, 30, 40]", "TQuest::Zone", [](const TLevel& l) { return Quest(l).Zone == TBox2{1, 2, 30, 40}; }, R"("kind": "zone")"},
    {"quests", "target", R"("probe")", "TQuest::TargetBoost", [](const TLevel& l) { return Quest(l).TargetBoost == 1; }, R"("kind": "boost")"},
    {"quests", "autoStart", "true", "TQuest::AutoStart", [](const TLevel& l) { return Quest(l).AutoStart; }},
    {"quests", "after", R"(["first"])", "TQuest::Prerequisites, StartAfterPrerequisites", [](const TLevel& l) { return Quest(l).StartAfterPrerequisites && Quest(l).Prerequisites == std::vector<std::string>{"first"}; }},
    {"quests", "onGiverDeath", "true", "TQuest::StartOnGiverDeath", [](const TLevel& l) { return Quest(l).StartOnGiverDeath; }},
    {"quests", "reward", "15", "TQuest::Reward", [](const TLevel& l) { return Quest(l).Reward == 15; }},
    {"quests", "show", R"(["gem"])", "TQuest::ShowOnDone", [](const TLevel& l) { return Quest(l).ShowOnDone == std::vector<int32_t>{0}; }},
    {"quests", "hide", R"(["gem"])", "TQuest::HideOnDone", [](const TLevel& l) { return Quest(l).HideOnDone == std::vector<int32_t>{0}; }},
    {"quests", "keepChecking", "true", "TQuest::KeepChecking", [](const TLevel& l) { return Quest(l).KeepChecking; }},
    {"quests", "brightArrows", "true", "TQuest::BrightArrows", [](const TLevel& l) { return Quest(l).BrightArrows; }},
    {"quests", "noArrows", "true", "TQuest::NoArrows", [](const TLevel& l) { return Quest(l).NoArrows; }},
    {"quests", "notForGate", "true", "TQuest::NotForGate", [](const TLevel& l) { return Quest(l).NotForGate; }},
    {"quests", "gateHint", "true", "TQuest::GateHint", [](const TLevel& l) { return Quest(l).GateHint; }},
    {"quests", "acidProofGiver", "true", "TQuest::GiverAcidProof", [](const TLevel& l) { return Quest(l).GiverAcidProof; }},
    {"quests", "particles", R"("drip")", "TQuest::ParticleSystem", [](const TLevel& l) { return Quest(l).ParticleSystem == 0; }},
    {"quests", "restartAnimations", "true", "TQuest::RestartShownAnimations", [](const TLevel& l) { return Quest(l).RestartShownAnimations; }},
    {"quests", "speeches", R"([{"animation": "Animations\\Hi.gms"}])", "TQuest::Speeches", [](const TLevel& l) { return Quest(l).Speeches.Count() == 1; }},
    {"quests.speeches", "animation", R"("Animations\\Bye.gms")", "TSpeech::Name", [](const TLevel& l) { return Speech(l).Name == "Animations\\Bye.gms"; }},
    {"quests.speeches", "object", R"("wall")", "TSpeech::SpeakerObjectIndex", [](const TLevel& l) { return Speech(l).SpeakerObjectIndex == 1; }},
    {"quests.speeches", "character", "1", "TSpeech::SpeakerCharacterIndex", [](const TLevel& l) { return Speech(l).SpeakerCharacterIndex == 1; }},
    {"quests.speeches", "onStart", "true", "TSpeech::PlayOnStart", [](const TLevel& l) { return Speech(l).PlayOnStart == 1; }},
    {"quests.speeches", "onCompletion", "true", "TSpeech::PlayOnCompletion", [](const TLevel& l) { return Speech(l).PlayOnCompletion == 1; }},
    {"quests.speeches", "afterPrevious", "true", "TSpeech::AfterPrevious", [](const TLevel& l) { return Speech(l).AfterPrevious == 1; }},
    {"quests.speeches", "next", R"("first")", "TSpeech::NextQuest", [](const TLevel& l) { return Speech(l).NextQuest == "first"; }},

    // ---- Spline animations ----
    {"animations", "name", R"("door")", "TSplineAnim::Name", [](const TLevel& l) { return Anim(l).Name == "door"; }},
    {"animations", "object", R"("post")", "TSplineAnim::Target", [](const TLevel& l) { return Anim(l).Target == l.SplineObjects[2].get(); }},
    {"animations", "minDuration", "250", "TSplineAnim::MinDuration", [](const TLevel& l) { return Anim(l).MinDuration == 250; }},
    {"animations", "randomDuration", "50", "TSplineAnim::RandomDuration", [](const TLevel& l) { return Anim(l).RandomDuration == 50; }},
    {"animations", "linear", "true", "TSplineAnim::Linear", [](const TLevel& l) { return Anim(l).Linear != 0; }},
    {"animations", "randomOrder", "true", "TSplineAnim::Order", [](const TLevel& l) { return Anim(l).Order == 1; }},
    {"animations", "curvedPaths", "true", "TSplineAnim::CurvedPaths", [](const TLevel& l) { return Anim(l).CurvedPaths; }},
    {"animations", "waiting", "true", "TSplineAnim::StartsWaiting", [](const TLevel& l) { return Anim(l).StartsWaiting; }, R"("name": "door")"},
    {"animations", "frames", R"([{"offset": [0, 0]}, {"offset": [0, -50]}, {"offset": [20, 0]}])", "TSplineAnim::Frames", [](const TLevel& l) { return Anim(l).FrameCount() == 3; }},
    {"animations.frames", "offset", "[0, -80]", "TSplineAnim_Frame::Shape (moved)",
     [](const TLevel& l) { return Anim(l).Frames.at(1).Shape[0].StartPoint == TVec2{400, -80}; }},
    {"animations.frames", "box", "[0, 0, 60, 30]", "TSplineAnim_Frame::Shape (a box)",
     [](const TLevel& l) { const TOutline& s = Anim(l).Frames.at(1).Shape; return s[0].StartPoint == TVec2{0, 0} && s[2].StartPoint == TVec2{60, 30}; }},

    // ---- Placed emitters ----
    {"emitters", "name", "", "(a name other objects use)", nullptr},
    {"emitters", "at", "[11, 12]", "TParticleSystem_Emiter::Position", [](const TLevel& l) { return Emitter(l).Position == TVec2{11, 12}; }},
    {"emitters", "span", "[30, 0]", "TParticleSystem_Emiter::Span", [](const TLevel& l) { return Emitter(l).Span == TVec2{30, 0}; }},
    {"emitters", "velocity", "[1, -2]", "TParticleSystem_Emiter::StartVelocity", [](const TLevel& l) { return Emitter(l).StartVelocity == TVec2{1, -2}; }},
    {"emitters", "sizeMin", "1", "TDrops_Emiter::SizeMin", [](const TLevel& l) { return Emitter(l).SizeMin == 1.0f; }},
    {"emitters", "sizeMax", "12", "TDrops_Emiter::SizeMax", [](const TLevel& l) { return Emitter(l).SizeMax == 12.0f; }},
    {"emitters", "sizeChange", "0.5", "TDrops_Emiter::SizeChange", [](const TLevel& l) { return Emitter(l).SizeChange == 0.5f; }},
    {"emitters", "spread", "45", "TDrops_Emiter::SpreadAngle", [](const TLevel& l) { return std::fabs(Emitter(l).SpreadAngle - 0.7853982f) < 1e-5f; }},
    {"emitters", "speedSpread", "0.75", "TDrops_Emiter::SpeedSpread", [](const TLevel& l) { return Emitter(l).SpeedSpread == 0.75f; }},
    {"emitters", "startColour", "[1, 2, 3, 4]", "TParticleSystem_Emiter::StartColour", [](const TLevel& l) { return Is(Emitter(l).StartColour, 1, 2, 3, 4); }},
    {"emitters", "endColour", "[5, 6, 7, 8]", "TParticleSystem_Emiter::EndColour", [](const TLevel& l) { return Is(Emitter(l).EndColour, 5, 6, 7, 8); }},
    {"emitters", "nearWater", "true", "TDrops_Emiter::NearWater", [](const TLevel& l) { return Emitter(l).NearWater == 1; }},
    {"emitters", "interval", "33", "TParticleSystem_Emiter::Interval", [](const TLevel& l) { return Emitter(l).Interval == 33; }},
    {"emitters", "intervalRandom", "44", "TParticleSystem_Emiter::IntervalRandom", [](const TLevel& l) { return Emitter(l).IntervalRandom == 44; }},
    {"emitters", "contacts", "5", "TDrops_Emiter::Contacts", [](const TLevel& l) { return Emitter(l).Contacts == 5; }},
    {"emitters", "push", "0.5", "TDrops_Emiter::PushFactor", [](const TLevel& l) { return Emitter(l).PushFactor == 0.5f; }},
    {"emitters", "hitChance", "0.25", "TDrops_Emiter::HitChance", [](const TLevel& l) { return Emitter(l).HitChance == 0.25f; }},
    {"emitters", "bounceMin", "2", "TDrops_Emiter::BounceMin", [](const TLevel& l) { return Emitter(l).BounceMin == 2.0f; }},
    {"emitters", "bounceMax", "20", "TDrops_Emiter::BounceMax", [](const TLevel& l) { return Emitter(l).BounceMax == 20.0f; }},
    {"emitters", "dent", "0.5", "TDrops_Emiter::DentStrength", [](const TLevel& l) { return Emitter(l).DentStrength == 0.5f; }},
    {"emitters", "texture", R"("Levels\\stone.png")", "TParticleSystem::TextureName", [](const TLevel& l) { return System(l).TextureName == "Levels\\stone.png" && System(l).Texture; }},
    {"emitters", "bounceLoss", "0.5", "TDrops_Emiter::BounceLoss", [](const TLevel& l) { return Emitter(l).BounceLoss == 0.5f; }},
    {"emitters", "bounceBack", "0.75", "TDrops_Emiter::BounceBack", [](const TLevel& l) { return Emitter(l).BounceBack == 0.75f; }},
    {"emitters", "fadeInStep", "9", "TDrops_Emiter::FadeInStep", [](const TLevel& l) { return Emitter(l).FadeInStep == 9; }},
    {"emitters", "fadeOutStep", "7", "TDrops_Emiter::FadeOutStep", [](const TLevel& l) { return Emitter(l).FadeOutStep == 7; }},
    {"emitters", "gravity", "0.5", "TParticleSystem::Gravity", [](const TLevel& l) { return System(l).Gravity == 0.5f; }},
    {"emitters", "carry", "0.25", "TDrops_Emiter::CarryFactor", [](const TLevel& l) { return Emitter(l).CarryFactor == 0.25f; }},
    {"emitters", "steerTrack", "3", "TDrops_Emiter::SteerTrack", [](const TLevel& l) { return Emitter(l).SteerTrack == 3; }},
    {"emitters", "randomSteerStart", "true", "TDrops_Emiter::RandomSteerStart", [](const TLevel& l) { return Emitter(l).RandomSteerStart == 1; }},
    {"emitters", "speedTrack", "2", "TDrops_Emiter::SpeedTrack", [](const TLevel& l) { return Emitter(l).SpeedTrack == 2; }},
    {"emitters", "drawStyle", "3", "TDrops_Emiter::DrawStyle", [](const TLevel& l) { return Emitter(l).DrawStyle == 3; }},
    {"emitters", "velocityFactor", "2", "TDrops_Emiter::VelocityFactor", [](const TLevel& l) { return Emitter(l).VelocityFactor == 2.0f; }},
    {"emitters", "burst", "12", "TParticleSystem_Emiter::BurstCount", [](const TLevel& l) { return Emitter(l).BurstCount == 12; }},
    {"emitters", "object", R"("wall")", "TParticleSystem_Emiter::ShapeIndex", [](const TLevel& l) { return Emitter(l).ShapeIndex == 2; }},
    {"emitters", "drawBehind", "true", "TParticleSystem_Emiter::DrawBehind", [](const TLevel& l) { return Emitter(l).DrawBehind == 1; }},
    {"emitters", "waterImpact", "3", "TDrops_Emiter::WaterImpact", [](const TLevel& l) { return Emitter(l).WaterImpact == 3.0f; }},
    {"emitters", "emissionMode", "1", "TParticleSystem_Emiter::EmissionMode", [](const TLevel& l) { return Emitter(l).EmissionMode == 1; }},
    {"emitters", "fireOnShow", "true", "TParticleSystem_Emiter::FireOnShow", [](const TLevel& l) { return Emitter(l).FireOnShow == 1; }},
    {"emitters", "fireOnHide", "true", "TParticleSystem_Emiter::FireOnHide", [](const TLevel& l) { return Emitter(l).FireOnHide == 1; }},
    {"emitters", "fireOnLightUp", "true", "TParticleSystem_Emiter::FireOnLightUp", [](const TLevel& l) { return Emitter(l).FireOnLightUp == 1; }},
    {"emitters", "fireAtStart", "true", "TParticleSystem_Emiter::FireAtStart", [](const TLevel& l) { return Emitter(l).FireAtStart == 1; }},
    {"emitters", "fireOnEffectEnd", "true", "TParticleSystem_Emiter::FireOnEffectEnd", [](const TLevel& l) { return Emitter(l).FireOnEffectEnd == 1; }},
    {"emitters", "fireOnDeath", "true", "TParticleSystem_Emiter::FireOnDeath", [](const TLevel& l) { return Emitter(l).FireOnDeath == 1; }},
    {"emitters", "carriedOff", "true", "TParticleSystem_Emiter::CarriedOff", [](const TLevel& l) { return Emitter(l).CarriedOff == 1; }},
    {"emitters", "carriedOn", "true", "TParticleSystem_Emiter::CarriedOn", [](const TLevel& l) { return Emitter(l).CarriedOn == 1; }},
    {"emitters", "stateOff", "true", "TParticleSystem_Emiter::StateOff", [](const TLevel& l) { return Emitter(l).StateOff == 1; }},
    {"emitters", "stateOn", "true", "TParticleSystem_Emiter::StateOn", [](const TLevel& l) { return Emitter(l).StateOn == 1; }},
    {"emitters", "layer", "-1", "TParticleSystem::Layer", [](const TLevel& l) { return System(l).Layer == -1; }},
    {"emitters", "boost", R"("probe")", "TParticleSystem_Emiter::BoostIndex", [](const TLevel& l) { return Emitter(l).BoostIndex == 1; }},
    {"emitters", "terrain", "false", "TParticleSystem_Emiter::TerrainCollision", [](const TLevel& l) { return Emitter(l).TerrainCollision == 0; }},
    {"emitters", "bounceSound", R"("FX\\Tick.ogg")", "TParticleSystem::BounceSound", [](const TLevel& l) { return System(l).BounceSound == "FX\\Tick.ogg"; }},
    {"emitters", "waterSound", R"("FX\\Plop.ogg")", "TParticleSystem::WaterSound", [](const TLevel& l) { return System(l).WaterSound == "FX\\Plop.ogg"; }},
    {"emitters", "contactSound", R"("FX\\Hit.ogg")", "TParticleSystem::ContactSound", [](const TLevel& l) { return System(l).ContactSound == "FX\\Hit.ogg"; }},
    {"emitters", "emitSound", R"("FX\\Puff.ogg")", "TParticleSystem::EmitSound", [](const TLevel& l) { return System(l).EmitSound == "FX\\Puff.ogg"; }},
    {"emitters", "bounceSoundSlot", R"("hum")", "TParticleSystem::BounceSoundId", [](const TLevel& l) { return System(l).BounceSoundId == l.LevelSounds[0]->Id; }},
    {"emitters", "waterSoundSlot", R"("hum")", "TParticleSystem::WaterSoundId", [](const TLevel& l) { return System(l).WaterSoundId == l.LevelSounds[0]->Id; }},
    {"emitters", "contactSoundSlot", R"("hum")", "TParticleSystem::ContactSoundId", [](const TLevel& l) { return System(l).ContactSoundId == l.LevelSounds[0]->Id; }},
    {"emitters", "emitSoundSlot", R"("hum")", "TParticleSystem::EmitSoundId", [](const TLevel& l) { return System(l).EmitSoundId == l.LevelSounds[0]->Id; }},
    {"emitters", "cycling", "true", "TParticleSystem_Emiter::Cycling", [](const TLevel& l) { return Emitter(l).Cycling == 1; }},
    {"emitters", "startsOff", "true", "TParticleSystem_Emiter::StartsOff", [](const TLevel& l) { return Emitter(l).StartsOff == 1; }},
    {"emitters", "on", "[10, 20]", "TParticleSystem_Emiter::OnMin, OnRange", [](const TLevel& l) { return Emitter(l).OnMin == 10 && Emitter(l).OnRange == 20; }},
    {"emitters", "off", "[30, 40]", "TParticleSystem_Emiter::OffMin, OffRange", [](const TLevel& l) { return Emitter(l).OffMin == 30 && Emitter(l).OffRange == 40; }},
    {"emitters", "initialPhase", "15", "TParticleSystem_Emiter::InitialPhase", [](const TLevel& l) { return Emitter(l).InitialPhase == 15; }},
    {"emitters", "wind", R"("probe")", "TParticleSystem_Emiter::WindIndex", [](const TLevel& l) { return Emitter(l).WindIndex == 1; }},
    {"emitters", "ownWindOnly", "true", "TParticleSystem_Emiter::OwnWindOnly", [](const TLevel& l) { return Emitter(l).OwnWindOnly == 1; }},
    {"emitters", "playerWinds", "false", "TParticleSystem_Emiter::PlayerWinds", [](const TLevel& l) { return Emitter(l).PlayerWinds == 0; }},
    {"emitters", "windFactor", "0.5", "TParticleSystem::WindFactor", [](const TLevel& l) { return System(l).WindFactor == 0.5f; }},
    {"emitters", "windBox", "true", "TParticleSystem::WindBox", [](const TLevel& l) { return System(l).WindBox == 1; }},
    {"emitters", "character", "1", "TParticleSystem_Emiter::CharacterIndex", [](const TLevel& l) { return Emitter(l).CharacterIndex == 1; }},
    {"emitters", "goalBox", "[1, 2, 30, 40]", "TParticleSystem::GoalBox", [](const TLevel& l) { return System(l).GoalBox == TBox2{1, 2, 30, 40}; }},
    {"emitters", "goalCount", "8", "TParticleSystem::GoalCount", [](const TLevel& l) { return System(l).GoalCount == 8; }},
    {"emitters", "followCarrier", "true", "TParticleSystem_Emiter::FollowCarrier", [](const TLevel& l) { return Emitter(l).FollowCarrier == 1; }},
    {"emitters", "collisionQuest", R"("first")", "TParticleSystem::CollisionQuest", [](const TLevel& l) { return System(l).CollisionQuest == "first"; }},
    {"emitters", "releaseQuest", R"("first")", "TParticleSystem::ReleaseQuest", [](const TLevel& l) { return System(l).ReleaseQuest == "first"; }},
    {"emitters", "whileAnimation", "true", "TParticleSystem_Emiter::WhileAnimation", [](const TLevel& l) { return Emitter(l).WhileAnimation == 1; }},
    {"emitters", "source", R"("drip")", "TParticleSystem_Emiter::SourceIndex", [](const TLevel& l) { return Emitter(l).SourceIndex == 0 && Emitter(l).Source == l.DropSystems[0].get(); }},
    {"emitters", "rateMode", "true", "TDrops_Emiter::RateMode", [](const TLevel& l) { return Emitter(l).RateMode == 1; }},
    {"emitters", "rateStart", "2", "TDrops_Emiter::RateStart", [](const TLevel& l) { return Emitter(l).RateStart == 2.0f; }},
    {"emitters", "rate", "0.5", "TDrops_Emiter::Rate", [](const TLevel& l) { return Emitter(l).Rate == 0.5f; }},
    {"emitters", "activationDistance", "250", "TParticleSystem_Emiter::ActivationDistance", [](const TLevel& l) { return Emitter(l).ActivationDistance == 250.0f; }},
    {"emitters", "caption", R"({"text": "Hi"})", "TParticleSystem::Caption", [](const TLevel& l) { return System(l).Caption == u"Hi"; }},
    {"emitters.caption", "text", R"("Ahoj, světe")", "TParticleSystem::Caption", [](const TLevel& l) { return System(l).Caption == u"Ahoj, světe"; }},
    {"emitters.caption", "hold", "120", "TParticleSystem::CaptionHold", [](const TLevel& l) { return System(l).CaptionHold == 120; }, R"("text": "Hi")"},
    {"emitters.caption", "colour", "[1, 2, 3]", "TParticleSystem::CaptionColour", [](const TLevel& l) { return Is(System(l).CaptionColour, 1, 2, 3); }, R"("text": "Hi")"},
    {"emitters.caption", "onFire", "true", "TParticleSystem::CaptionOnFire", [](const TLevel& l) { return System(l).CaptionOnFire == 1; }, R"("text": "Hi")"},
};
// clang-format on

// Where a kind's probe object lies in the source, made when it is not there.
json& Probe(json& src, const std::string& kind) {
    const auto last = [&](const char* list) -> json& { return src[list].back(); };
    if (kind == "level") return src;
    // Clouds, sprites and fog need a texture to be there at all.
    const json texture = {{"texture", "Levels\\ground.png"}};
    if (kind == "sky" || kind == "layers") return src[kind];
    // Fog is absent from the base source, so it is created here with a texture; without one there
    // would be no fog to probe.
    if (kind == "fog") {
        if (!src.contains(kind)) src[kind] = texture;
        return src[kind];
    }
    // rfind(…, 0) == 0 is a starts-with test, and substr(4) leaves "moon", "clouds", "stars" or
    // "sprites". operator[] on a non-const json inserts a null member when the key is missing,
    // hence the is_null check.
    if (kind.rfind("sky.", 0) == 0) {
        json& s = src["sky"][kind.substr(4)];
        // Moon and stars already exist in the base source. Clouds get a single texture, and
        // sprites a one-entry "textures" list.
        if (s.is_null()) s = kind == "sky.sprites" ? json{{"textures", {"Levels\\ground.png"}}} : texture;
        return s;
    }
    if (kind == "waters.spouts") {
        // The first spout of the last water, created at [0, 290] when the water has none.
        json& spouts = last("waters")["spouts"];
        if (spouts.is_null()) spouts = json::array({json{{"at", {0, 290}}}});
        return spouts[0];
    }
    if (kind == "lights.cycle" || kind == "lights.flash") {
        // substr(7) leaves "cycle" or "flash". The object starts empty, and rows that need more,
        // such as a cycle's "colours", supply it through their Context.
        json& o = last("lights")[kind.substr(7)];
        if (o.is_null()) o = json::object();
        return o;
    }
    if (kind == "characters.rollSounds") {
        json& list = last("characters")["rollSounds"];
        // The default roll sound uses the "rubber" body and the base sound "hum", so a row can
        // change body or sound on its own.
        if (list.is_null()) list = json::array({json{{"body", "rubber"}, {"sound", "hum"}}});
        return list[0];
    }
    if (kind == "characters.material") {
        json& m = last("characters")["material"];
        if (m.is_null()) m = json::object();
        return m;
    }
    if (kind == "layers.flicker") {
        // The default flicker entry is layer 0, which is LayerAt(l, 1). The "colour2", "min" and
        // "random" rows check that layer, and the "layer" row moves the entry to layer 1.
        json& list = src["layers"]["flicker"];
        if (list.is_null()) list = json::array({json{{"layer", 0}}});
        return list[0];
    }
    // The terrain probe is a fourth object: the others are named by boosts.
    if (kind.rfind("terrain", 0) == 0 && src["terrain"].size() == 3)
        src["terrain"].push_back(json{{"name", "probe"},
                                      {"texture", "Levels\\ground.png"},
                                      {"outline", {{-800, 200}, {-750, 200}, {-750, 300}, {-800, 300}}}});
    // The border of the fourth terrain object, pushed just above with an outline starting at
    // [-800, 200]. The plain "terrain" kind skips this and reaches the same object through the
    // last-element return at the end.
    if (kind == "terrain.border") {
        json& band = last("terrain")["border"];
        if (band.is_null()) band = texture;
        return band;
    }
    // The base source has no decorations, so a single one is added with box [-900, 0, -850, 100].
    // After the terrain it becomes SplineObjects[3], which Probed reads.
    if (kind == "decorations" && !src.contains(kind))
        src[kind] = json::array(
            {json{{"name", "probe"}, {"texture", "Levels\\ground.png"}, {"box", {-900, 0, -850, 100}}}});
    if (kind == "quests.speeches") {
        json& lines = last("quests")["speeches"];
        // One speech naming an animation is created, so that the speech keys have a line to
        // change.
        if (lines.is_null()) lines = json::array({json{{"animation", "Animations\\Hi.gms"}}});
        return lines[0];
    }
    if (kind == "animations.frames") {
        // Unlike the other branches, this one always replaces the second key frame with an empty
        // object, dropping the base frame's offset. An "offset" or "box" row then gives the frame
        // its only shape.
        json& f = last("animations")["frames"][1];
        f = json::object();
        return f;
    }
    if (kind == "emitters.caption") {
        // The caption object of the probe emitter starts empty. Rows other than "text" add a text
        // through their Context.
        json& c = last("emitters")["caption"];
        if (c.is_null()) c = json::object();
        return c;
    }
    // For a list kind (boosts, sounds, winds, lights, characters, quests, animations, emitters,
    // waters, terrain, decorations), the probe is the last element.
    return last(kind.c_str());
}

class LevelSourceFieldTable : public ::testing::Test {
  protected:
    // Level globals are reset before each test so that state from a previous load cannot leak into
    // this one.
    void SetUp() override {
        ResetLevelGlobals();
        // A second picture, so that a texture can be set to something other
        // than the one the base source uses.
        Archive.Add({{"Textures\\Levels\\", "stone.png", GroundPng()},
                     {"Textures\\", "Rollix.TexLib",
                      WriteTexLibIndex({{"Levels\\ground.png"}, {"Levels\\stone.png"}})}});
    }
    void TearDown() override { ResetLevelGlobals(); }
    // The archive member is built before SetUp runs, so SetUp can add files to it.
    TArchive Archive{"mapc-fields"};

    // The row's value (or, without it, only its context) in the probe,
    // compiled and loaded; none when it does not compile.
    std::unique_ptr<TLevel> Load(const TFieldRow& row, bool withValue, std::string& error) {
        // The base source is parsed afresh on every load, so no row's change reaches the next row.
        json src = json::parse(BaseSource);
        json& probe = Probe(src, row.Kind);
        // Context holds bare object members, so it is wrapped in braces before parsing, and update
        // merges them into the probe. It goes in before the row's value, so the value wins if both
        // name the same key.
        if (*row.Context) probe.update(json::parse(std::string("{") + row.Context + "}"));
        // Without the value, only the context is applied. That gives the baseline in which the
        // row's field must not already hold the value.
        if (withValue) probe[row.Key] = json::parse(row.Value);
        std::vector<uint8_t> bytes;
        // A source that does not compile gives nullptr, with the compiler's message left in error
        // for the caller to report.
        if (!CompileLevelBytes(src.dump(), "fields.json", bytes, error)) return nullptr;
        auto level = std::make_unique<TLevel>();
        // A failed load is recorded, but the level is still returned so that the row's Holds check
        // also runs.
        EXPECT_TRUE(level->LoadFromBytes(bytes)) << row.Kind << "." << row.Key;
        return level;
    }
};

TEST_F(LevelSourceFieldTable, EveryKeyReachesItsField) {
    std::string error;
    {
        // Kind "level" makes Probe return the whole source, and no value is written, so this loads
        // the base source untouched.
        const TFieldRow plain{"level", "title", "\"Fields\"", "", nullptr};
        // If the base source did not compile, every row would fail for the same cause. This check
        // stops the test first with the compiler's message.
        ASSERT_NE(Load(plain, false, error), nullptr) << "the base source compiles: " << error;
    }
    for (const TFieldRow& row : Rows) {
        // Rows without Holds, the sections and the name-only keys, only take part in the key-list
        // test.
        if (!row.Holds) continue;
        SCOPED_TRACE(std::string(row.Kind) + "." + row.Key + " -> " + row.Field);
        const auto with = Load(row, true, error);
        if (!with) {
            ADD_FAILURE() << error;
            continue;
        }
        EXPECT_TRUE(row.Holds(*with)) << "the level file does not hold the value the source gave";
        // The value is not what the probe has anyway: an ignored key shows.
        const auto without = Load(row, false, error);
        // When the context-only source does not compile, there is no baseline, so the default
        // check is skipped for that row.
        if (without) EXPECT_FALSE(row.Holds(*without)) << "the row's value is the default; pick another";
    }
}

// The table and the compiler know the same keys, kind by kind.
TEST_F(LevelSourceFieldTable, TheTableNamesEveryKeyTheCompilerTakes) {
    // The table is grouped as kind to key set. insert(...).second is false for a key already
    // present, which catches a row listed twice.
    std::map<std::string, std::set<std::string>> table;
    for (const TFieldRow& row : Rows)
        EXPECT_TRUE(table[row.Kind].insert(row.Key).second) << row.Kind << "." << row.Key << " twice";
    for (const auto& [kind, keys] : table) {
        // The compiler's own key list for the kind. An empty list means the compiler does not know
        // the kind at all.
        const std::vector<std::string> known = LevelSourceFields(kind);
        EXPECT_FALSE(known.empty()) << "the compiler has no kind " << kind;
        // The check runs both ways: every compiler key needs a row, and every row key must be one
        // the compiler takes.
        for (const std::string& key : known) {
            EXPECT_TRUE(keys.count(key)) << kind << "." << key << " is taken by the compiler but has no row";
        }
        for (const std::string& key : keys)
            EXPECT_NE(std::find(known.begin(), known.end(), key), known.end())
                << kind << "." << key << " has a row but the compiler does not take it";
    }
}

} // namespace

namespace {

std::string EveryFieldSource() {
    // The file is found through ROLLIX_SOURCE_DIR, so the test reads the copy in the source tree.
    // A missing file gives an empty string, on which json::parse throws.
    const auto text = LoadPlainFile(std::string(ROLLIX_SOURCE_DIR) + "/tests/tools/data/every-field.json");
    return text ? std::string(text->begin(), text->end()) : std::string();
}

// The objects of one kind in a source: "boosts" the boost list, "lights.cycle"
// the cycle of each light that has one, "level" the source itself …
std::vector<const json*> ObjectsOfKind(const json& src, const std::string& kind) {
    std::vector<const json*> found;
    // Kind "level" holds its keys at the top of the source.
    if (kind == "level") return {&src};
    // "lights.cycle" splits into head "lights" and tail "cycle". With no dot, find gives npos and
    // substr keeps the whole kind as head.
    const size_t dot = kind.find('.');
    const std::string head = kind.substr(0, dot);
    // A section the source lacks yields no objects, so every key of that kind is reported unset.
    if (!src.contains(head)) return found;
    std::vector<const json*> parents;
    // List sections give one parent per element. Object sections such as sky, fog and layers are
    // their own single parent.
    if (src[head].is_array())
        for (const json& o : src[head])
            parents.push_back(&o);
    else
        parents.push_back(&src[head]);
    // A boost's light takes the keys of a light of the lights list.
    if (head == "lights" && src.contains("boosts"))
        for (const json& b : src["boosts"])
            if (b.contains("light")) parents.push_back(&b["light"]);
    if (dot == std::string::npos) return parents;
    const std::string tail = kind.substr(dot + 1);
    for (const json* p : parents) {
        // Parents without the tail are skipped. A child that is a list (spouts, frames, speeches,
        // rollSounds, flicker) contributes each element.
        if (!p->contains(tail)) continue;
        const json& child = (*p)[tail];
        if (child.is_array())
            for (const json& c : child)
                found.push_back(&c);
        else
            found.push_back(&child);
    }
    return found;
}

// The fixture sets every key the compiler takes, kind by kind (the boost
// light's "boost" excepted: a boost's own light names no boost).
TEST_F(LevelSourceFieldTable, TheEveryFieldSourceSetsEveryKey) {
    // The source is parsed once; the objects are looked up again for each key.
    const json src = json::parse(EveryFieldSource());
    std::set<std::string> kinds;
    for (const TFieldRow& row : Rows)
        kinds.insert(row.Kind);
    // The kinds come from the table and the keys from the compiler, so a compiler key the fixture
    // never sets fails even if the table lacks it.
    for (const std::string& kind : kinds)
        for (const std::string& key : LevelSourceFields(kind)) {
            const auto objects = ObjectsOfKind(src, kind);
            EXPECT_TRUE(
                std::any_of(objects.begin(), objects.end(), [&](const json* o) { return o->contains(key); }))
                << "every-field.json sets no " << kind << "." << key;
        }
}

class EveryFieldLevel : public TLevelTest {
  protected:
    void SetUp() override {
        // The base fixture's SetUp runs first, then the same stone picture and two-entry library
        // index as the field table are added.
        TLevelTest::SetUp();
        Archive.Add({{"Textures\\Levels\\", "stone.png", GroundPng()},
                     {"Textures\\", "Rollix.TexLib",
                      WriteTexLibIndex({{"Levels\\ground.png"}, {"Levels\\stone.png"}})}});
    }
    TArchive Archive{"every-field"};
};

// A source that uses every key compiles; the level file it gives is read and
// written again to the same bytes; the level plays some hundred ticks the way
// the game plays it, the door moving through its key frames on its mesh.
TEST_F(EveryFieldLevel, CompilesRoundTripsAndPlays) {
    std::vector<uint8_t> bytes;
    std::string error;
    // ASSERT stops the test here, so nothing below runs on an empty byte buffer.
    ASSERT_TRUE(CompileLevelBytes(EveryFieldSource(), "every-field.json", bytes, error)) << error;

    // The loader adds what it derives (a water's wave points from its
    // outline); from the level it loaded on, the file stays as it is.
    {
        TLevel first;
        ASSERT_TRUE(first.LoadFromBytes(bytes));
        // The comparison is between two writes of loaded levels, not with the compiled bytes. The
        // first load adds derived data, so only from there on must the bytes stay fixed.
        const std::vector<uint8_t> written = WriteLevelBytes(first);
        TLevel read;
        ASSERT_TRUE(read.LoadFromBytes(written));
        const std::vector<uint8_t> again = WriteLevelBytes(read);
        // The first difference is found even when the buffers match; it is used only in the
        // failure message.
        const auto diff = std::mismatch(again.begin(), again.end(), written.begin(), written.end());
        EXPECT_TRUE(again == written)
            << "written, read and written again: " << again.size() << " bytes against " << written.size()
            << ", first difference at " << (diff.first - again.begin());
    }

    // Errors are counted from here, so the expectation at the end covers only this load and the
    // ticks played.
    const int32_t errorsBefore = ErrorCount;
    Level = std::make_unique<TLevel>();
    // The play code reads the level through CurrentLevel, which is cleared again at the end of the
    // test.
    CurrentLevel = Level.get();
    ASSERT_TRUE(Level->LoadFromBytes(bytes));
    ASSERT_EQ(Level->SplineAnims.Anims.size(), 2u);
    // The every-field source places "door" third among the objects, animated by the first of its
    // two animations.
    TSplineObj& door = *Level->SplineObjects[2];
    ASSERT_EQ(door.Name, "door");
    ASSERT_EQ(door.Animation, Level->SplineAnims.Anims[0].get());
    // In mesh mode the first mesh's first position is the point followed while playing; the test
    // relies on this.
    ASSERT_FALSE(door.GridMode) << "a mesh-mode body";
    const TVec2 doorAt = door.Body.Meshes.front()->Positions().front();
    const TSplineObj& lift = *Level->SplineObjects[3];
    const TVec2 liftAt = lift.Splines[0].StartPoint;
    TVec2 lowest = doorAt;
    // 400 ticks, keeping the point with the smallest Y. A drop of more than 50 below the start
    // counts as the door rising, as the message says.
    for (int32_t t = 0; t < 400; ++t) {
        PlayTicks(*Level);
        const TVec2 p = door.Body.Meshes.front()->Positions().front();
        if (p.Y < lowest.Y) lowest = p;
    }
    EXPECT_LT(lowest.Y, doorAt.Y - 50) << "the door's mesh rose with its key frames";
    // The lift's first spline must not have moved: its animation must not start on its own.
    EXPECT_EQ(lift.Splines[0].StartPoint, liftAt) << "the lift waits for its quest";
    EXPECT_EQ(ErrorCount, errorsBefore);
    CurrentLevel = nullptr;
}

} // namespace

namespace {

// One rejected key per row. Message is a prefix of the compiler error, and Context is merged into
// the probe before the key, as in TFieldRow.
struct TBadField {
    const char* Kind;
    const char* Key;
    const char* Value;
    const char* Message; // what the message starts with
    const char* Context = "";
};

// clang-format off
const TBadField BadFields[] = {
    // A key the compiler does not know, a value of the wrong type, a value out of range.
    {"boosts", "usez", "3", R"(fields.json: boosts[1] "probe": usez: unknown field)"},
    {"emitters.caption", "size", "3", R"(fields.json: emitters[1] "probe".caption: size: unknown field)", R"("text": "Hi")"},
    {"sounds", "volume", R"("loud")", R"(fields.json: sounds[1] "probe": volume: expected a whole number)"},
    {"winds", "omni", "1", R"(fields.json: winds[1] "probe": omni: expected true or false)"},
    {"animations", "frames", R"({"offset": [0, 1]})", "fields.json: animations[0]: frames: expected a list of 2 or more key frames"},
    {"sounds", "volume", "2000", R"(fields.json: sounds[1] "probe": volume: must be 0..1000)"},
    {"sounds", "far", "100", R"(fields.json: sounds[1] "probe": far: must not be below "near")", R"("near": 200)"},
    {"sounds", "pause", "[300, 100]", R"(fields.json: sounds[1] "probe": pause: expected 0 <= from <= to)"},
    {"boosts", "tintBlend", "1.5", R"(fields.json: boosts[1] "probe": tintBlend: must be 0..1)"},
    {"boosts", "uses", "-1", R"(fields.json: boosts[1] "probe": uses: must be 0..2147483647)"},
    {"lights", "layers", "[-1, 5]", "fields.json: lights[1]: layers: expected -1 <= from <= to <= 2"},
    {"lights.flash", "startPhase", "4", "fields.json: lights[1].flash: startPhase: must be 0..3", R"("times": [1, 1, 1, 1, 1, 1, 1, 1])"},
    {"lights.flash", "times", "[1, 2, 3]", "fields.json: lights[1].flash: times: expected 8 whole numbers"},
    {"lights.cycle", "colours", "[]", "fields.json: lights[1].cycle: colours: name at least one colour"},
    {"emitters", "steerTrack", "11", R"(fields.json: emitters[1] "probe": steerTrack: must be 0..10)"},
    {"emitters", "drawStyle", "5", R"(fields.json: emitters[1] "probe": drawStyle: must be 0..4)"},
    {"emitters", "hitChance", "2", R"(fields.json: emitters[1] "probe": hitChance: must be 0..1)"},
    {"emitters", "sizeMax", "1", R"(fields.json: emitters[1] "probe": sizeMax: must not be below "sizeMin")", R"("sizeMin": 3)"},
    {"emitters", "velocityFactor", "0", R"(fields.json: emitters[1] "probe": velocityFactor: must not be 0)"},
    {"emitters", "on", "[10, -1]", R"(fields.json: emitters[1] "probe": on: expected [minimum, random] whole numbers 0 or more)"},
    {"emitters.caption", "text", R"("")", R"(fields.json: emitters[1] "probe".caption: text: expected a text)"},
    {"sky.sprites", "textures", R"(["Levels\\ground.png", "Levels\\ground.png", "Levels\\ground.png", "Levels\\ground.png", "Levels\\ground.png", "Levels\\ground.png"])", "fields.json: sky.sprites: textures: name 1 to 5 textures"},
    {"level", "boostTypeSounds", R"({"25": "FX\\Ding.ogg"})", "fields.json: boostTypeSounds: 25: a boost type number 0..24"},
    // Indices: layers, characters.
    {"emitters", "layer", "7", R"(fields.json: emitters[1] "probe": layer: no such layer 7)"},
    {"emitters", "character", "3", R"(fields.json: emitters[1] "probe": character: no such character)"},
    {"waters", "lightLayer", "9", R"(fields.json: waters[0] "probe": lightLayer: no such layer 9)"},
    {"fog", "layer", "5", "fields.json: fog: layer: no such layer 5"},
    {"characters.material", "blend", R"("glow")", R"(fields.json: characters[2].material: blend: "glow" is none of normal, add, multiply, screen, opaque)"},
    {"characters.material", "texture", R"("tile")", R"(fields.json: characters[2].material: texture: "tile" is none of modulate, replace, decal)"},
    {"characters.rollSounds", "body", R"("glass")", R"(fields.json: characters[2].rollSounds[0]: body: expected "rubber", "balloon" or "water")"},
    {"characters", "rollSounds", R"([{"body": "water", "sound": "hum"}, {"body": "water", "sound": "hum"}])", R"(fields.json: characters[2].rollSounds[1]: body: "water" has its roll sounds already)"},
    {"characters.rollSounds", "sound", R"("nope")", R"(fields.json: characters[2].rollSounds[0]: sound: no sound named "nope")"},
    {"characters.rollSounds", "volume", "[50, 20]", "fields.json: characters[2].rollSounds[0]: volume: expected 0 <= low <= high <= 1000"},
    {"characters.rollSounds", "pitch", "[0, 20]", "fields.json: characters[2].rollSounds[0]: pitch: expected 1 <= low <= high <= 1000"},
    {"characters.rollSounds", "interval", "[-1, 20]", "fields.json: characters[2].rollSounds[0]: interval: expected 0 <= from <= to <= 2147483647"},
    {"layers.flicker", "layer", "9", "fields.json: layers.flicker[0]: layer: no such layer 9"},
    {"layers", "flicker", R"([{"layer": 1}, {"layer": 1}])", "fields.json: layers.flicker[1]: layer: layer 1 flickers already"},
    {"layers.flicker", "min", "-1", "fields.json: layers.flicker[0]: min: must be 0..2147483647"},
    {"layers.flicker", "colour2", "[1, 2]", "fields.json: layers.flicker[0]: colour2: expected a colour"},
    {"layers", "characterLight", "[3]", "fields.json: layers: characterLight: no such layer 3"},
    {"terrain", "slide", "2", R"(fields.json: terrain[3] "probe": slide: must be 0..1)"},
    {"terrain.border", "width", R"("wide")", R"(fields.json: terrain[3] "probe".border: width: expected a number)"},
    {"decorations", "outlineStep", "0", R"(fields.json: decorations[0] "probe": outlineStep: must be 1..200)"},
    {"decorations", "grid", "[0, 3]", R"(fields.json: decorations[0] "probe": grid: expected [columns, rows], each 1..512)"},
    {"decorations", "grid", "[2]", R"(fields.json: decorations[0] "probe": grid: expected [columns, rows], each 1..512)"},
    // Names that name nothing.
    {"boosts", "links", R"(["nope"])", R"(fields.json: boosts[1] "probe": links: no boost named "nope")"},
    {"boosts", "takeSoundSlot", R"("nope")", R"(fields.json: boosts[1] "probe": takeSoundSlot: no sound named "nope")"},
    {"sounds", "boost", R"("nope")", R"(fields.json: sounds[1] "probe": boost: no boost named "nope")"},
    {"lights", "boost", R"("nope")", R"(fields.json: lights[1]: boost: no boost named "nope")"},
    {"animations", "object", R"("nope")", R"(fields.json: animations[0]: object: no object named "nope")"},
    {"emitters", "object", R"("nope")", R"(fields.json: emitters[1] "probe": object: no object named "nope")"},
    {"emitters", "wind", R"("nope")", R"(fields.json: emitters[1] "probe": wind: no wind named "nope")"},
    {"emitters", "source", R"("nope")", R"(fields.json: emitters[1] "probe": source: no emitter named "nope")"},
    {"emitters", "collisionQuest", R"("nope")", R"(fields.json: emitters[1] "probe": collisionQuest: no quest named "nope")"},
    {"emitters", "emitSoundSlot", R"("nope")", R"(fields.json: emitters[1] "probe": emitSoundSlot: no sound named "nope")"},
    {"quests", "particles", R"("nope")", R"(fields.json: quests[1] "probe": particles: no emitter named "nope")"},
    {"quests", "after", R"(["nope"])", R"(fields.json: quests[1] "probe": after: no quest named "nope")"},
    {"quests.speeches", "next", R"("nope")", R"(fields.json: quests[1] "probe".speeches[0]: next: no quest named "nope")"},
    // Links to itself where that is wrong.
    {"boosts", "links", R"(["probe"])", R"(fields.json: boosts[1] "probe": links: a boost cannot show itself)"},
    {"emitters", "source", R"("probe")", R"(fields.json: emitters[1] "probe": source: an emitter cannot emit on its own particles)"},
    {"quests", "after", R"(["probe"])", R"(fields.json: quests[1] "probe": after: a quest cannot wait for itself)"},
    // Keys that need another.
    {"animations", "object", R"("wall")", R"(fields.json: animations[1]: object: "wall" has an animation already)"},
    {"animations", "waiting", "true", "fields.json: animations[0]: waiting: needs the animation's \"name\""},
    {"animations.frames", "box", "[0, 0, 10, 10]", "fields.json: animations[0].frames[1]: (frame): expected an \"offset\" or a \"box\"", R"("offset": [0, 1])"},
    {"animations.frames", "box", "[10, 0, 0, 10]", "fields.json: animations[0].frames[1]: box: right and bottom must lie beyond left and top"},
    {"boosts", "lightColour", "[1, 2, 3]", R"(fields.json: boosts[1] "probe": lightColour: only for a Rollix light (type 4))"},
    {"boosts", "rampTicks", "10", R"(fields.json: boosts[1] "probe": rampTicks: only for a Slower/Faster (type 10))"},
    {"sounds", "followBoost", "true", R"(fields.json: sounds[1] "probe": followBoost: needs the sound's "boost")"},
    {"winds", "needsBoost", "true", R"(fields.json: winds[1] "probe": needsBoost: needs the wind's "shape")"},
    {"waters", "acidStrength", "2", R"(fields.json: waters[0] "probe": acidStrength: only for acid)"},
    {"sky.moon", "glowScale", "2", "fields.json: sky.moon: glowScale: only with a \"glow\""},
};
// clang-format on

TEST_F(LevelSourceFieldTable, BadValuesGiveLocatedMessages) {
    for (const TBadField& bad : BadFields) {
        SCOPED_TRACE(std::string(bad.Kind) + "." + bad.Key + " = " + bad.Value);
        json src = json::parse(BaseSource);
        // A second animation on "post" is appended, so Probe picks it (the last) and points it at
        // "wall". The first animation already animates "wall", hence the error at animations[1].
        if (std::string(bad.Kind) == "animations" && std::string(bad.Value) == R"("wall")")
            src["animations"].push_back(
                json::parse(R"({"object": "post", "frames": [{"offset": [0, 0]}, {"offset": [1, 0]}]})"));
        // The base moon has a glow, so it is removed; "glowScale" must then fail with "only with a
        // glow".
        if (std::string(bad.Kind) == "sky.moon") src["sky"]["moon"].erase("glow");
        json& probe = Probe(src, bad.Kind);
        if (*bad.Context) probe.update(json::parse(std::string("{") + bad.Context + "}"));
        // The bad value is written last, so it replaces any context member of the same name.
        probe[bad.Key] = json::parse(bad.Value);
        const TCompileResult r = CompileLevelSource(src.dump(), "fields.json");
        EXPECT_EQ(r.Level, nullptr);
        // rfind(…, 0) == 0 tests that the error starts with the expected text. The text gives the
        // file, the list and index, the object's name when it has one, any nested part, and the
        // key.
        EXPECT_EQ(r.Error.rfind(bad.Message, 0), 0u) << "got: " << r.Error << "\nwanted: " << bad.Message;
    }
}

} // namespace
