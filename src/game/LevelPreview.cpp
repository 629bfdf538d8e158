// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/LevelPreview.h"

#include "app/Log.h"
#include "app/LoopLevel.h"
#include "app/SiteTrace.h"
#include "assets/Texts.h"
#include "game/GameMan.h"
#include "level/LevelSource.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace {
// A source larger than this is no level source (the largest shipped one is
// well under a megabyte); reading it whole would only cost memory.
constexpr uintmax_t MaxSourceBytes = 64u << 20;

} // namespace

TLevelPreview::TLevelPreview(std::string sourcePath) : Path(std::move(sourcePath)) {
    Name = std::filesystem::path(Path).stem().string() + ".map";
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
    if (!restart && !ec && stamp == Stamp && size == Size) return TPoll::Unchanged;
    Stamp = stamp;
    Size = size;
    std::string text;
    if (!restart) {
        // A file gone for a moment (an editor saving by rename) is looked at again later.
        if (ec || !ReadSource(text)) return TPoll::Unchanged;
        if (text == LastText) return TPoll::Unchanged;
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
