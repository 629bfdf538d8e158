// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's levels, listed once in the content's catalogue and compiled into
// the program: the level table in its order, the worlds the level choice
// groups it in, the default record tables, what unlocks each level, and the
// game's special levels (the main level, the menus, the logo, intro, outro).
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

struct TCatalogueLevel {
    const char* File;
    // The level's texts: title 100 + Text, task 300 + Text, hint 500 + Text.
    int32_t Text;
    // The default record tables: the k-th time T + k·DT, the k-th score
    // S − k·DS; a bonus level has T 0 and no times.
    int32_t T, DT, S, DS;
    // To enter it, a player must have finished every table level from
    // NeedsFrom through NeedsTo; −1: open from the start.
    int32_t NeedsFrom, NeedsTo;
};

struct TCatalogueWorld {
    // The text entry of the world's heading in the level choice.
    int32_t Heading;
    int32_t FirstLevel, LevelCount;
};

// The game's levels outside the table.
struct TSpecialLevels {
    const char* MainLevel;                // the free-play level; it counts as listed everywhere
    int32_t MainLevelTask, MainLevelHint; // its text entries
    const char* MainMenu;
    const char* LevelChoice;
    const char* PublisherLogo;
    const char* MakerLogo;
    const char* Intro;
    const char* Outro;
};

// CatalogueLevels, CatalogueWorlds and SpecialLevels, made from the catalogue.
#include "app/LevelCatalogueData.h"

constexpr int32_t CatalogueLevelCount = int32_t(std::size(CatalogueLevels));

// Whether a file is the main level's: its name in any case.
bool IsMainLevelFile(const std::string& file);

// The table index of a level file (an exact match), −1 when it is not listed.
int32_t CatalogueIndex(const std::string& file);

// The level-choice rows: BACK, then each world's heading followed by its levels.
constexpr int32_t LevelChoiceRowCount = int32_t(1 + std::size(CatalogueWorlds) + std::size(CatalogueLevels));

// The heading rows, in the worlds' order.
constexpr std::array<int32_t, std::size(CatalogueWorlds)> LevelChoiceHeadingRows = [] {
    std::array<int32_t, std::size(CatalogueWorlds)> rows{};
    int32_t row = 1; // row 0 is BACK
    for (size_t w = 0; w < rows.size(); ++w) {
        rows[w] = row;
        row += 1 + CatalogueWorlds[w].LevelCount;
    }
    return rows;
}();
