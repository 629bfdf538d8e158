// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The level compiler's core: a readable level source (JSON) becomes a TLevel
// that the level writer turns into a .map file. Texture names are looked up
// in the texture library, which must be loaded before compiling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLevel;

struct TCompileResult {
    std::unique_ptr<TLevel> Level;
    // Empty on success; otherwise "source: object: field: what is wrong".
    std::string Error;
};

// Builds the level from the source text. sourceName only labels messages.
TCompileResult CompileLevelSource(const std::string& text, const std::string& sourceName);

// The keys the compiler takes for one kind of source object: "level" (the
// top of the source), "boosts", "sounds", "lights", "lights.cycle",
// "lights.flash", "winds", "animations", "animations.frames", "emitters",
// "emitters.caption", "sky", "sky.moon", "sky.clouds", "sky.stars",
// "sky.sprites", "fog", "layers", "waters", "waters.spouts", "characters",
// "quests", "quests.speeches". Empty for a kind it does not know.
std::vector<std::string> LevelSourceFields(const std::string& kind);

// The .map bytes of a compiled source, through the level writer.
bool CompileLevelBytes(const std::string& text, const std::string& sourceName, std::vector<uint8_t>& bytes,
                       std::string& error);
