// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayCheck.h"

#include "app/Ease.h"
#include "app/GameState.h"
#include "app/Paths.h"
#include "app/SiteTrace.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "audio/MusicMan.h"
#include "game/GameMan.h"
#include "game/ReplayRun.h"
#include "level/Mechanics.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainWindow.h"
#include "physics/Rollix.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <filesystem>

// Readies the game's simulation once per process from a shipped archive, with no window, no sound
// device and a null render backend, then replays uploaded runs on it. ReadUpload is static and
// takes no lock: it parses the bytes and screens the tag. Check loads the named level and plays
// ticks until the tag's end tick or a tick limit. It then compares the level checksum, final state
// hash, score and finish tick with the tag and the claim. Open, Check and the destructor hold
// Lock, since the levels, game manager and error count are process-wide globals.
std::mutex TReplayChecker::Lock;

bool TReplayChecker::Open(const std::string& archivePath, std::string& error) {
    std::lock_guard<std::mutex> hold(Lock);
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(archivePath, ec)) {
        error = "the archive " + archivePath + " is not there";
        return false;
    }
    const fs::path path = fs::absolute(archivePath, ec);
    FillEaseTables();
    // The archive's folder becomes the game's data folder, so the level and asset loads below look
    // there.
    InitAppDir(path.parent_path().string());
    MassFile.Clear();
    // The archive named Rollix.msf goes through MassFile.Create; any other file is added on its
    // own with AddArchive.
    if (path.filename() == "Rollix.msf") {
        MassFile.Create();
    } else {
        MassFile.AddArchive(path.string());
    }
    // An empty file list means nothing could be read. Open then returns with Ready still false, so
    // Check refuses every replay and the destructor frees nothing.
    if (MassFile.Files.empty()) {
        error = "the archive " + archivePath + " cannot be read";
        return false;
    }
    TexLib.Clear();
    TexLib.LoadLibrary();
    SetLanguage("English");
    CreateMechanics();
    InstallGameHooks();
    // The game's sounds are made without a device, its pictures without GL.
    AudioDeviceOpener = nullptr;
    StartGameAudio();
    PrepareRenderContext(std::make_unique<TNullRenderBackend>());
    // Ready is set only after every step above succeeded; both Check and the destructor test it.
    StartPhase = false;
    Ready = true;
    return true;
}

TReplayChecker::~TReplayChecker() {
    std::lock_guard<std::mutex> hold(Lock);
    // A checker that was never opened, or whose Open failed, readied nothing, so there is nothing
    // to free.
    if (!Ready) return;
    ResetGame();
    FreeSoundMan();
    FreeMusicMan();
    ReleaseGameTextures();
    ReleaseRenderContext();
    TexLib.Clear();
    MassFile.Clear();
}

// The checks run from cheapest to most specific: the file parses, it carries a tag, the tag's
// version is the current one, the end tick lies in 1 … MaxCheckedTicks, and the level name is
// usable. The first failure gives the reason.
bool TReplayChecker::ReadUpload(const std::vector<uint8_t>& bytes, TReplayFile& replay, std::string& error) {
    if (!ReadReplayFile(bytes, replay, error)) {
        error = "the replay is damaged: " + error;
        return false;
    }
    const std::optional<TReplayTag> tag = replay.Tag();
    if (!tag) {
        error = "the replay carries no tag of this game";
        return false;
    }
    if (tag->Version != TReplayTag::CurrentVersion) {
        error = "the replay's tag is of another version";
        return false;
    }
    if (tag->EndTick <= 0) {
        error = "the replay's tag names no end tick";
        return false;
    }
    // At 10 ms ticks, 6000 ticks make a minute, so MaxCheckedTicks of 360000 reads as 60 minutes
    // in the message.
    if (tag->EndTick > MaxCheckedTicks) {
        error = "the replay runs longer than the " + std::to_string(MaxCheckedTicks / 6000) +
                " minutes the site plays";
        return false;
    }
    // The game's level files have names of printable ASCII; any other name is
    // none of its levels, and would reach the logs with line breaks or
    // terminal escapes in it.
    if (replay.LevelFile.empty() || !std::all_of(replay.LevelFile.begin(), replay.LevelFile.end(),
                                                 [](char c) { return c >= 0x20 && c < 0x7f; })) {
        error = "the replay names no level file of the game";
        return false;
    }
    return true;
}

TReplayVerdict TReplayChecker::Check(const TReplayFile& replay, const TReplayClaim& claim) {
    std::lock_guard<std::mutex> hold(Lock);
    TReplayVerdict verdict;
    const std::optional<TReplayTag> tag = replay.Tag();
    std::string error;
    // The "no tag" reason covers a replay handed in without first going through ReadUpload, which
    // rejects untagged files.
    if (!Ready || !tag) {
        verdict.Reason = Ready ? "no tag" : "the service has no levels to play";
        return verdict;
    }
    // The load hook may be empty. A load also counts as failed when it reports success but leaves
    // no CurrentLevel.
    if (!GameHooks.LoadLevel || !GameHooks.LoadLevel(replay.LevelFile) || !CurrentLevel) {
        verdict.Reason = "the level " + replay.LevelFile + " is not one the game ships";
        return verdict;
    }
    // The level pointer is kept so that the loop and the checks below can tell when play switched
    // to another level or left it.
    TLevel* level = CurrentLevel;
    // A level file that loads but differs from the one the run was recorded on would replay
    // different physics, so it is rejected before any tick runs.
    if (level->FileChecksum != tag->LevelChecksum) {
        verdict.Reason = "the run was played on another " + replay.LevelFile + " than the shipped one";
        return verdict;
    }
    // Each run is judged on the errors of its own play: the game's error
    // count ends play after ten, and over the service's life the errors of
    // earlier runs would otherwise end every later one at its first tick.
    ErrorCount = 0;
    QuitRequested = false;
    // The replay drives the level's input, and the claimed round length is set before the restart.
    level->UseReplay(replay);
    level->RoundLength = claim.RoundLength;
    level->RestartLevel(true, false);
    // FinishedLevel is cleared after the restart, so a non-empty list later means a finish in this
    // run.
    if (GameMan) GameMan->FinishedLevel.clear();
    // An empty script: every input comes from the replay itself.
    const TInputScript none;
    // Cross-fades of teleports hold the tick counter; a run that never gets
    // there ends after a generous number of ticks.
    const int64_t limit = int64_t(tag->EndTick) * 2 + 10000;
    // The loop stops at the tick limit, when play leaves the level, when the replay stops playing,
    // or when the tick counter reaches the tag's end tick.
    for (int64_t i = 0; i < limit && CurrentLevel == level && level->Replay.ReplayPlaying &&
                        level->TickCounter < tag->EndTick;
         ++i) {
        RunScriptedTicks(1, none, nullptr);
        ++verdict.Ticks;
    }
    // The player is read only while the checked level is still current; otherwise the score stays
    // 0.
    const TRollix* player = CurrentLevel == level ? level->Player() : nullptr;
    // A timed round (RoundLength > 0) scores its Points; a run through a level scores the player's
    // total.
    if (player) verdict.Score = claim.RoundLength > 0 ? player->Points : player->TotalScore();
    // FinishTick is filled in even when the verdict later fails, so the caller sees what the run
    // did.
    if (player && GameMan && !GameMan->FinishedLevel.empty()) verdict.FinishTick = player->FinishTick;
    // The reasons are tested in order and the first that holds is reported. A run that left its
    // level is judged before its tick count, hash or score are looked at.
    if (CurrentLevel != level || !level->Replay.ReplayPlaying || !player) {
        verdict.Reason = "the run left its level before its end tick";
    } else if (level->TickCounter != tag->EndTick) {
        verdict.Reason = "the run never reached its end tick";
    } else if (ReplayStateHash(*level) != tag->EndHash) {
        verdict.Reason = "the run ends in another state than its tag says";
    } else if (claim.RoundLength > 0 && level->RoundTimeLeft > 0) {
        verdict.Reason = "the round was not over at the run's end";
    } else if (verdict.Score != claim.Score) {
        verdict.Reason = "the run scores " + std::to_string(verdict.Score) + ", not the claimed " +
                         std::to_string(claim.Score);
    } else if (claim.RoundLength == 0 && claim.FinishTime > 0 &&
               (!GameMan || GameMan->FinishedLevel.empty() || player->FinishTick != claim.FinishTime)) {
        verdict.Reason = "the run does not finish the level at the claimed tick";
    } else {
        verdict.Verified = true;
    }
    return verdict;
}
