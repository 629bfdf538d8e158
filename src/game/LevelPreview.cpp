// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/LevelPreview.h"

#include "app/Log.h"
#include "app/LoopLevel.h"
#include "app/SiteTrace.h"
#include "assets/PictureWrite.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "assets/picturegen/Recipes.h"
#include "assets/picturegen/TextureGen.h"
#include "game/GameMan.h"
#include "level/LevelSource.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace {
// A source larger than this is no level source (the largest shipped one is
// well under a megabyte); reading it whole would only cost memory.
constexpr uintmax_t MaxSourceBytes = 64u << 20;

std::string DefaultRecipeFolder(const std::string& source) {
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(source, ec);
    return ec ? std::string() : (whole.parent_path().parent_path() / "pictures").string();
}

// Every text of a source: the names of the pictures it draws are among them.
void CollectTexts(const nlohmann::json& v, std::set<std::string>& out) {
    if (v.is_string())
        out.insert(v.get<std::string>());
    else if (v.is_structured())
        for (const nlohmann::json& item : v)
            CollectTexts(item, out);
}

// A picture drawn here takes the place of the archive's under its name, or
// joins the library when the archive has none; the entry is released and
// forgets what it derived from the picture it had.
void PutPicture(const std::string& name, std::unique_ptr<TPicture> picture) {
    TMyTexture* t = TexLib.TextureByName(name);
    if (!t) t = TexLib.Textures[size_t(TexLib.AddTexture(name, false))].get();
    t->Release();
    TexLib.TotalFileSize -= t->FileSize;
    t->FileSize = int32_t(picture->Pixels.size());
    TexLib.TotalFileSize += t->FileSize;
    t->Picture = std::move(picture);
    t->Exists = true;
    t->LoadAttempted = true;
    t->GroupBox = {0, 0, 0, 0};
    t->OutlinePoints.clear();
    t->OutlineCount = 0;
    t->OutlineThreshold = -1;
    t->FragmentCache.clear();
    t->GridCache.clear();
    t->PrepareSize();
}

} // namespace

TLevelPreview::TLevelPreview(std::string sourcePath, std::string recipeFolder)
    : Path(std::move(sourcePath)), Recipes(std::move(recipeFolder)) {
    Name = std::filesystem::path(Path).stem().string() + ".map";
}

TLevelPreview::TLevelPreview(std::string sourcePath)
    : TLevelPreview(sourcePath, DefaultRecipeFolder(sourcePath)) {}

TLevelPreview::TStamps TLevelPreview::RecipeStamps() const {
    TStamps stamps;
    std::error_code ec;
    if (Recipes.empty() || !std::filesystem::is_directory(Recipes, ec)) return stamps;
    for (const auto& entry : std::filesystem::directory_iterator(Recipes, ec)) {
        if (entry.path().extension() != ".json" || !entry.is_regular_file(ec)) continue;
        const auto time = entry.last_write_time(ec);
        const uintmax_t size = ec ? 0 : entry.file_size(ec);
        stamps[entry.path().string()] = {time, size};
    }
    return stamps;
}

bool TLevelPreview::MakePictures(const std::string& text) {
    TStamps stamps = RecipeStamps();
    const bool recipesSame = stamps == RecipesSeen;
    RecipesSeen = std::move(stamps);
    const nlohmann::json src = nlohmann::json::parse(text, nullptr, false);
    // The compiler says what is wrong with a source that is no JSON.
    if (RecipesSeen.empty() || src.is_discarded()) return true;
    std::set<std::string> names;
    CollectTexts(src, names);
    // A save of the source alone: the library already holds what the same
    // recipes draw for the same names.
    if (recipesSame && DrawnFor && *DrawnFor == names) return true;
    DrawnFor.reset();
    std::vector<std::string> files;
    for (const auto& [file, stamp] : RecipesSeen)
        files.push_back(file);
    std::set<std::string> made;
    try {
        // Every picture is drawn before any goes in: a recipe that fails
        // leaves the library as the running level knows it.
        std::vector<TGeneratedPicture> pictures = PicturesFromRecipes(files, {}, "", &names);
        std::vector<std::pair<std::string, std::unique_ptr<TPicture>>> ready;
        for (const TGeneratedPicture& p : pictures) {
            std::vector<uint8_t> png;
            auto picture = std::make_unique<TPicture>();
            if (!EncodePng(p.Pixels.data(), p.Width, p.Height, p.BytesPerPixel, png) ||
                !picture->LoadFromBytes(p.Name, png)) {
                LastError = Recipes + ": the picture \"" + p.Name + "\" could not be made";
                return false;
            }
            ready.emplace_back(p.Name, std::move(picture));
        }
        for (auto& [name, picture] : ready) {
            PutPicture(name, std::move(picture));
            made.insert(name);
        }
    } catch (const std::exception& e) {
        LastError = e.what();
        return false;
    }
    Made = std::move(made);
    DrawnFor = std::move(names);
    return true;
}

bool TLevelPreview::ReadSource(std::string& text) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(Path, ec);
    if (ec) {
        LastError = Path + ": cannot be read (" + ec.message() + ")";
        return false;
    }
    if (size > MaxSourceBytes) {
        LastError = Path + ": " + std::to_string(size) + " bytes is too large for a level source";
        return false;
    }
    std::ifstream in(Path, std::ios::binary);
    if (!in) {
        LastError = Path + ": cannot be opened";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool TLevelPreview::Compile() {
    RecordSite(91501);
    std::string text;
    std::error_code ec;
    Stamp = std::filesystem::last_write_time(Path, ec);
    Size = std::filesystem::file_size(Path, ec);
    return ReadSource(text) && CompileText(std::move(text));
}

bool TLevelPreview::CompileText(std::string text) {
    LastText = std::move(text);
    if (!MakePictures(LastText)) return false;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileLevelBytes(LastText, Path, bytes, error)) {
        LastError = error;
        return false;
    }
    Bytes = std::move(bytes);
    LastError.clear();
    return true;
}

bool TLevelPreview::Load(TGameMan& game) {
    RecordSite(91502);
    if (Bytes.empty()) return false;
    return game.LoadLevelFromBytes(Name, Bytes) && CurrentLevel != nullptr;
}

TLevelPreview::TPoll TLevelPreview::Poll(TGameMan& game, bool restart) {
    RecordSite(91503);
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(Path, ec);
    const uintmax_t size = ec ? 0 : std::filesystem::file_size(Path, ec);
    const bool recipesChanged = RecipeStamps() != RecipesSeen;
    if (!restart && !ec && stamp == Stamp && size == Size && !recipesChanged) return TPoll::Unchanged;
    Stamp = stamp;
    Size = size;
    std::string text;
    if (!restart) {
        // A file gone for a moment (an editor saving by rename) is looked at again later.
        if (ec || !ReadSource(text)) return TPoll::Unchanged;
        if (text == LastText && !recipesChanged) return TPoll::Unchanged;
    }
    // The text just read is the one compiled; a restart reads the file afresh.
    const bool compiled = restart ? Compile() : CompileText(std::move(text));
    TLevel* before = CurrentLevel;
    if (!compiled) {
        LogLine(LastError);
        if (before) before->ShowGameNotice(Utf8ToUtf16(LastError));
        return TPoll::Failed;
    }
    // Where the player stood, and the camera with it.
    const TRollix* player = before ? before->Player() : nullptr;
    const bool keep = player && !restart;
    const TVec2 at = keep ? player->Centre : TVec2{};
    const float cameraX = before ? before->CameraX : 0.0f, cameraY = before ? before->CameraY : 0.0f;
    if (!Load(game)) {
        LastError = Path + ": the compiled level did not load";
        LogLine(LastError);
        return TPoll::Failed;
    }
    LogLine("level source " + Path + (restart ? " loaded again from the start" : " reloaded"));
    if (keep) {
        if (TRollix* now = CurrentLevel->Player()) {
            // The player starts (and comes back after a fall) where it stood.
            now->PlaceAt(true, at.Y, at.X);
            CurrentLevel->CameraX = cameraX;
            CurrentLevel->CameraY = cameraY;
        }
    }
    return TPoll::Reloaded;
}

void TLevelPreviewLoop::StepPlay() {
    TCurrentLevelLoop::StepPlay();
    // Keys are new only within the tick they went down in.
    if (IsNewPress(PreviewRestartKey)) RestartWanted = true;
}

void TLevelPreviewLoop::PrepareFrame() {
    // F5 starts the level again from its source; otherwise the file is
    // looked at a few times a second. Loading happens between frames, never
    // inside a tick.
    const uint32_t now = Clock();
    if (GameMan && (RestartWanted || !Looked || now - LastLook >= PreviewPollMs)) {
        LastLook = now;
        Looked = true;
        Preview.Poll(*GameMan, RestartWanted);
        RestartWanted = false;
    }
    TCurrentLevelLoop::PrepareFrame();
}

void InstallLevelPreview(TLevelPreview& preview, TLevelPreviewLoop& loop) {
    // The previewed level loads from its source; every other level (a
    // gate's target, the menus) from the archives as ever.
    GameHooks.LoadLevel = [&preview, &loop](const std::string& name) {
        TGameMan& game = EnsureGameMan();
        if (name != preview.LevelName()) return game.LoadLevel(name) && CurrentLevel != nullptr;
        game.ActiveLoop = &loop;
        return preview.Load(game);
    };
}
