// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The designers' live preview: a level played straight from its source
// (JSON), compiled in memory, and compiled and loaded again whenever the file
// changes on disk, the player kept where it was. A source that does not
// compile (a typing error, a file caught half-written) leaves the level
// running as it was and says what is wrong.
#pragma once

#include "app/InputState.h"
#include "game/CurrentLevelLoop.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TGameMan;

class TLevelPreview {
  public:
    // The pictures a source names are drawn from the recipe files of
    // `recipeFolder` when one makes them; by default the folder "pictures"
    // beside the source's own folder (content/levels → content/pictures).
    explicit TLevelPreview(std::string sourcePath);
    TLevelPreview(std::string sourcePath, std::string recipeFolder);

    // The name the level plays under: the source's file name with ".map".
    const std::string& LevelName() const { return Name; }
    const std::string& SourcePath() const { return Path; }
    const std::string& RecipeFolder() const { return Recipes; }
    // The pictures drawn from recipes for the last good compile.
    const std::set<std::string>& MadePictures() const { return Made; }
    // What went wrong last (the file, the object and the field), empty after a good compile.
    const std::string& Error() const { return LastError; }

    // Reads and compiles the source; false with Error set.
    bool Compile();
    // Loads the last good compile into the game's current slot.
    bool Load(TGameMan& game);

    enum class TPoll { Unchanged, Reloaded, Failed };
    // Looks at the source and the recipe files: when the source's text or a
    // recipe file changed since the last compile, it is compiled, and on
    // success the level is loaded again with the player starting where it
    // stood (restart: the level starts afresh from its source instead).
    // On failure the running level stays.
    TPoll Poll(TGameMan& game, bool restart = false);

  private:
    bool ReadSource(std::string& text);
    // Compiles the text read from the source, keeping it as the last seen.
    bool CompileText(std::string text);
    // Draws the pictures the text names that a recipe file makes, and puts
    // them into the texture library; false with Error set.
    bool MakePictures(const std::string& text);
    // The recipe files with their times and sizes, to see a change.
    using TStamps = std::map<std::string, std::pair<std::filesystem::file_time_type, uintmax_t>>;
    TStamps RecipeStamps() const;

    std::string Path;
    std::string Name;
    std::string LastText;
    std::vector<uint8_t> Bytes;
    std::string LastError;
    std::filesystem::file_time_type Stamp{};
    uintmax_t Size = 0;
    std::string Recipes;
    TStamps RecipesSeen;
    std::set<std::string> Made;
    // The texts of the source the pictures were last drawn for.
    std::optional<std::set<std::string>> DrawnFor;
};

// The main loop's view of a previewed level: the current level's, with the
// source looked at a few times a second (by the clock, so a slow machine
// drawing few frames still sees a save soon) before a frame is drawn, and F5
// loading it again from the start.
class TLevelPreviewLoop : public TCurrentLevelLoop {
  public:
    // clock: milliseconds, the main loop's clock.
    TLevelPreviewLoop(TLevelPreview& preview, std::function<uint32_t()> clock)
        : Preview(preview), Clock(std::move(clock)) {}
    void StepPlay() override;
    void PrepareFrame() override;

  private:
    TLevelPreview& Preview;
    std::function<uint32_t()> Clock;
    uint32_t LastLook = 0;
    bool Looked = false;
    bool RestartWanted = false;
};

// Milliseconds between two looks at the source.
constexpr uint32_t PreviewPollMs = 250;
// The key that loads the level again from the start: F5.
constexpr int32_t PreviewRestartKey = Vk::F1 + 4;

// The game's level loader loads the previewed level from its source.
void InstallLevelPreview(TLevelPreview& preview, TLevelPreviewLoop& loop);
