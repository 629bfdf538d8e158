// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/GameMan.h"
#include "app/LevelCatalogue.h"

#include "app/FileSave.h"
#include "app/Log.h"
#include "app/LoopLevel.h"
#include "app/Paths.h"
#include "app/SiteTrace.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "audio/MusicMan.h"
#include "audio/SoundMan.h"
#include "game/CurrentLevelLoop.h"
#include "game/HttpPost.h"
#include "game/Joystick.h"
#include "game/MenuGameLink.h"
#include "game/MubDat.h"
#include "game/ReplayRun.h"
#include "game/ReplayUpload.h"
#include "game/Settings.h"
#include "level/GameMenu.h"
#include "level/MenuGame.h"
#include "physics/Rollix.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

// Made once by EnsureGameMan and destroyed by ResetGame; the hooks check it before each use.
std::unique_ptr<TGameMan> GameMan;
// The player data path that EnsureGameMan hands to Create.
std::string GameDataFile;

TGameMan::TGameMan() = default;

// LoopLevel is cleared only while it points at the current-level loop, so a loop set through
// ActiveLoop is left alone.
TGameMan::~TGameMan() {
    // The current level goes last, so CurrentLevel never names a freed level.
    if (LoopLevel == &CurrentLevelLoop) LoopLevel = nullptr;
    LevelSlotB.reset();
    LevelSlotA.reset();
    CurrentLevel = nullptr;
}

// Anything that is not slot B's level, including null or a level neither slot owns, maps to slot
// A, so the reference is always valid.
std::unique_ptr<TLevel>& TGameMan::SlotOf(const TLevel* level) {
    return LevelSlotB && LevelSlotB.get() == level ? LevelSlotB : LevelSlotA;
}

// With no current level, slot A counts as current and B as the other.
std::unique_ptr<TLevel>& TGameMan::CurrentSlot() {
    if (!CurrentSlotLevel) return LevelSlotA;
    return SlotOf(CurrentSlotLevel);
}

std::unique_ptr<TLevel>& TGameMan::OtherSlot() {
    return &CurrentSlot() == &LevelSlotA ? LevelSlotB : LevelSlotA;
}

bool TGameMan::LoadLevel(const std::string& path) {
    return LoadLevelInto(CurrentSlot(), path);
}

// The level loaded here also becomes current, because LoadLevelInto makes each new level current;
// loadingFrom goes to LoadingProgressFrom.
bool TGameMan::LoadLevelInOtherSlot(const std::string& path, int32_t loadingFrom) {
    return LoadLevelInto(OtherSlot(), path, loadingFrom);
}

bool TGameMan::LevelAvailable(const std::string& path) const {
    // The same two places LoadLevelInto tries: the path as given, then the Levels folder under
    // AppDir.
    return MassFileExists(path) || MassFileExists(AppDir + "Levels\\" + path);
}

// A path found in neither place leaves the slot and every current pointer untouched; once found,
// the result of the load itself is not checked, so true only means the file was there.
bool TGameMan::LoadLevelInto(std::unique_ptr<TLevel>& slot, const std::string& path, int32_t loadingFrom) {
    RecordSite(91001);
    std::string found = path;
    if (!MassFileExists(found)) found = AppDir + "Levels\\" + path;
    if (!MassFileExists(found)) {
        LogLine("level " + path + " is not in the archives");
        return false;
    }
    // Pointers to the old level are cleared before reset so that none of them names the freed
    // level in between.
    if (CurrentLevel == slot.get()) CurrentLevel = nullptr;
    CurrentSlotLevel = nullptr;
    slot.reset();
    slot = std::make_unique<TLevel>();
    // The new level becomes current before it reads its file.
    SetCurrentLevel(slot.get());
    slot->LoadingProgressFrom = loadingFrom;
    slot->LoadFromFile(found);
    return true;
}

// Always replaces the current slot's level, and that level stays current even when LoadFromBytes
// reports failure.
bool TGameMan::LoadLevelFromBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    RecordSite(91009);
    std::unique_ptr<TLevel>& slot = CurrentSlot();
    if (CurrentLevel == slot.get()) CurrentLevel = nullptr;
    CurrentSlotLevel = nullptr;
    slot.reset();
    slot = std::make_unique<TLevel>();
    SetCurrentLevel(slot.get());
    slot->FileName = name;
    return slot->LoadFromBytes(bytes);
}

void TGameMan::SetCurrentLevel(TLevel* level) {
    RecordSite(91002);
    // A level that neither slot owns is ignored, so CurrentLevel always names an owned level or
    // nothing.
    if (!level || (level != LevelSlotA.get() && level != LevelSlotB.get())) return;
    CurrentSlotLevel = level;
    CurrentLevel = level;
    OtherSlotLevel = OtherLevel(level);
    // ActiveLoop takes precedence; the current-level loop serves when none is set.
    LoopLevel = ActiveLoop ? ActiveLoop : &CurrentLevelLoop;
    MusicMan.ApplyLevel(level->Music);
}

// With the other slot empty nothing changes.
void TGameMan::SwapLevels() {
    TLevel* other = OtherLevel(CurrentSlotLevel);
    if (other) SetCurrentLevel(other);
}

TLevel* TGameMan::OtherLevel(const TLevel* level) const {
    if (level && level == LevelSlotA.get()) return LevelSlotB.get();
    if (level && level == LevelSlotB.get()) return LevelSlotA.get();
    return nullptr;
}

// An empty slot passes a null entry, so TexLib always gets two entries in slot order, A then B.
void TGameMan::PrepareTextures() const {
    RecordSite(91003);
    TLevelTextureNeeds a, b;
    if (LevelSlotA) LevelSlotA->CollectTextureNeeds(a);
    if (LevelSlotB) LevelSlotB->CollectTextureNeeds(b);
    TexLib.PrepareForLevels({LevelSlotA ? &a : nullptr, LevelSlotB ? &b : nullptr});
}

// Unlike textures, only loaded slots add a name list, so SoundMan gets zero, one or two lists
// without slot positions.
void TGameMan::PrepareSounds() const {
    RecordSite(91006);
    if (!SoundMan) return;
    std::vector<std::vector<std::string>> names;
    for (const TLevel* level : {LevelSlotA.get(), LevelSlotB.get()})
        if (level) names.push_back(level->SoundLink.SampleNames());
    SoundMan->PrepareForLevels(names);
}

namespace {
// Level names compare as the archive compares them, without the folder.
std::string FileKey(const std::string& name) {
    // Both separators count: "Levels\\Foo.map" and "Foo.map" both give "FOO.MAP".
    const size_t cut = name.find_last_of("\\/");
    return UpperAnsi(cut == std::string::npos ? name : name.substr(cut + 1));
}
} // namespace

// Loading is needed when the current level names a switch target and the other slot is empty or
// holds a different file.
bool TGameMan::SwitchNeedsLoading() const {
    if (!CurrentSlotLevel || CurrentSlotLevel->SwitchTarget.empty()) return false;
    const TLevel* other = OtherLevel(CurrentSlotLevel);
    return !other || FileKey(other->FileName) != FileKey(CurrentSlotLevel->SwitchTarget);
}

// Traces: the other slot already holds the target, so it becomes current and restarts; the other
// slot holds a different level and the target exists, so the target replaces it, becomes current
// and returns without a restart; the other slot is empty and the target missing, so the old level
// stays current and restarts.
TLevel* TGameMan::SwitchLevels() {
    RecordSite(91004);
    TLevel* old = CurrentSlotLevel;
    if (!old) return nullptr;
    const bool load = SwitchNeedsLoading();
    const std::string target = old->SwitchTarget;
    std::unique_ptr<TLevel>& next = OtherSlot();
    if (next) SetCurrentLevel(next.get());
    if (load && LoadLevelInto(next, target)) return CurrentSlotLevel;
    TLevel* now = CurrentSlotLevel;
    // A missing target leaves the other slot's level as it was; only a
    // switch back into a level already there restarts it.
    if (now != old && load) return now;
    now->RestartLevel(now->PlaysAutoReplay(), false);
    return now;
}

// The path is stored first because LoadGameData, and every later SaveGameData, read it from
// GameDataPath.
void TGameMan::Create(const std::string& gameDataPath) {
    RecordSite(91008);
    GameDataPath = gameDataPath;
    LoadGameData();
}

bool TGameMan::LoadGameData() {
    std::string notice;
    const bool read = ::LoadGameData(*this, GameDataPath, notice);
    // An empty notice keeps any earlier one, so a notice waits until it is taken.
    if (!notice.empty()) DataNotice = notice;
    return read;
}

bool TGameMan::SaveGameData() {
    return ::SaveGameData(*this, GameDataPath);
}

// Taking the notice empties it, so it is shown once.
std::string TGameMan::TakeDataNotice() {
    return std::exchange(DataNotice, std::string());
}

namespace {
// What the last finished run claims, for its replay's upload once it is saved.
TRunClaim FinishedClaim;
} // namespace

// The finish is recorded for GameReport before any check, so a replay or an unlisted level is
// reported even though nothing of it is stored.
void TGameMan::LevelFinished(TLevel& level) {
    RecordSite(91005);
    FinishedLevel = level.ShortFileName();
    FinishedAtTick = level.TickCounter;
    const TRollix* p = level.Player();
    const int32_t score = p ? p->TotalScore() : 0;
    TRunScore run;
    if (p) {
        run.Jewels = p->Points;
        run.Secrets = p->Level && p->Level->Boosts ? p->Level->Boosts->TreasureValue(*p) : 0;
        // The bonus is what remains of the total: a score of 1500 with 1000 in jewels and 200 in
        // secrets leaves a bonus of 300; secrets are 0 when the level has no Boosts.
        run.Bonus = score - run.Jewels - run.Secrets;
    }
    FinishedScore = score;
    FinishedScoreParts = run;
    // A replay's run is not the player's: watching one stores nothing.
    if (!CurrentPlayer || !p || level.Replay.ReplayPlaying) return;
    // The logo and menu levels are no runs of the game: nothing is kept of them.
    if (!IsListed(level.ShortFileName())) return;
    NoteFinishedRun(level, CurrentPlayer->PlayerName);
    const std::string file = level.ShortFileName();
    // A round length of 0 marks this as a finished run, not a timed round.
    CurrentPlayer->StoreRoundRecord(file, p->FinishTick, 0, &run, score, this);
    AddToRecordTables(file, CurrentPlayer->PlayerName, score, p->FinishTick);
    // Kept for FinishedRunSaved, which holds the saved run's replay with this claim.
    FinishedClaim = {0, score, p->FinishTick};
    SaveGameData();
}

void TGameMan::StoreRoundRecord(TLevel& level) {
    RecordSite(91007);
    // A round's result is stored once, when its clock runs out.
    if (level.RoundStored) return;
    // The flag is set before the player checks, so a replay's round is marked stored too and is
    // not tried again.
    level.RoundStored = true;
    const TRollix* p = level.Player();
    if (!CurrentPlayer || !p || level.Replay.ReplayPlaying) return;
    TRunScore run;
    run.Jewels = p->Points;
    run.Secrets = p->Level && p->Level->Boosts ? p->Level->Boosts->TreasureValue(*p) : 0;
    // The clock, not a finish, ends a round: it earns no time bonus.
    run.Bonus = 0;
    // The old best is read before the new result is stored, so the comparison below is against the
    // previous best: 40 before and 55 now saves the replay; 0 points never does.
    const int32_t before = RoundBest(*CurrentPlayer, level.ShortFileName(), level.RoundLength);
    level.RoundNewRecord = level.RoundLength > 0 && IsNewRoundRecord(*CurrentPlayer, level.ShortFileName(),
                                                                     level.RoundLength, p->Points);
    CurrentPlayer->StoreRoundRecord(level.ShortFileName(), p->FinishTick, level.RoundLength, &run, p->Points,
                                    this);
    SaveGameData();
    // The run of a new round best is kept (replacing the last best's) so
    // that it can go to the records site with the score it made.
    if (level.RoundLength > 0 && p->Points > 0 && p->Points > before) {
        TReplayFile replay = level.RecordedReplay();
        replay.SetTag(ReplayTagOf(level));
        const std::string path =
            RoundBestReplayPath(level.ShortFileName(), CurrentPlayer->PlayerName, level.RoundLength);
        std::error_code ec;
        // A folder that cannot be made is not reported here; the write that follows fails and
        // logs.
        std::filesystem::create_directories(PlayerReplayDir(), ec);
        if (!SaveFileAtomic(path, WriteReplayFile(replay)))
            LogLine("the round's replay " + path + " cannot be written");
    }
}

// The values are added in a fixed order, and the character count comes first, so two states hash
// alike only when every field matches in sequence.
void HashLevelState(const TLevel& level, TStateHash& hash) {
    hash.AddInt32(level.TickCounter);
    // A countdown counts only while a restart is pending; otherwise -1 stands in, so a leftover
    // countdown value does not change the hash.
    hash.AddInt32(level.RestartPending ? level.RestartCountdown : -1);
    hash.AddFloat(level.CameraX);
    hash.AddFloat(level.CameraY);
    hash.AddInt32(level.Characters.Count());
    for (const auto& c : level.Characters.Items) {
        hash.AddInt32(c->Dead ? 1 : 0);
        hash.AddInt32(c->Points);
        hash.AddInt32(c->MaterialKind);
        for (const TRollixVertex& v : c->Vertices) {
            hash.AddFloat(v.Pos.X);
            hash.AddFloat(v.Pos.Y);
            hash.AddFloat(v.Vel.X);
            hash.AddFloat(v.Vel.Y);
        }
    }
}

// The line takes a form such as "points 120 items 3,7 finished no level X"; items read "none" when
// there are none or when there is no player.
std::string GameReport() {
    std::string line;
    const TRollix* p = CurrentLevel ? CurrentLevel->Player() : nullptr;
    line += "points " + std::to_string(p ? p->Points : 0) + " items ";
    std::string items;
    if (p)
        for (int32_t item : p->Items)
            items += (items.empty() ? "" : ",") + std::to_string(item);
    line += items.empty() ? "none" : items;
    if (GameMan && !GameMan->FinishedLevel.empty()) {
        const TRunScore& s = GameMan->FinishedScoreParts;
        line += " finished " + GameMan->FinishedLevel + " at tick " +
                std::to_string(GameMan->FinishedAtTick) + " score " + std::to_string(GameMan->FinishedScore) +
                " = " + std::to_string(s.Jewels) + " + " + std::to_string(s.Secrets) + " + " +
                std::to_string(s.Bonus);
    } else
        line += " finished no";
    line += " level " + (CurrentLevel ? CurrentLevel->ShortFileName() : std::string("none"));
    return line;
}

namespace {
constexpr const char* MainLevelName = SpecialLevels.MainLevel;
constexpr const char* PerformanceTestReplay = "ZestarsTest.gbv";

} // namespace

// The first call makes the manager and reads the player data; later calls return that same
// manager.
TGameMan& EnsureGameMan() {
    if (!GameMan) {
        GameMan = std::make_unique<TGameMan>();
        GameMan->Create(GameDataFile);
    }
    return *GameMan;
}

void InstallGameHooks() {
    // True only when the level file was found and a level is current.
    GameHooks.LoadLevel = [](const std::string& name) {
        EnsureGameMan();
        return GameMan->LoadLevel(name) && CurrentLevel != nullptr;
    };
    GameHooks.LoadLevelBehind = [](const std::string& behind, const std::string& name) {
        EnsureGameMan();
        // The level behind may be missing; the one in front must be there.
        // Together the two loads reveal the loading line once.
        const bool first = GameMan->LoadLevel(behind);
        // The level behind goes into the current slot and the named one into the other, which then
        // becomes current; the front level starts its loading line at LoadingSteps only when the
        // level behind loaded.
        return GameMan->LoadLevelInOtherSlot(name, first ? LoadingSteps : 0) && CurrentLevel != nullptr;
    };
    GameHooks.Report = [] { return GameReport(); };
    OtherSlotLevelHook = [](const TLevel& level) { return GameMan ? GameMan->OtherLevel(&level) : nullptr; };
    LevelFinishedHook = [](TLevel& level) {
        if (GameMan) GameMan->LevelFinished(level);
    };
    // Play time counts only for listed levels while a player is chosen.
    PlayTickHook = [](TLevel& level) {
        if (GameMan && GameMan->CurrentPlayer && GameMan->IsListed(level.ShortFileName()))
            ++GameMan->CurrentPlayer->PlayTicks;
    };
    GameHooks.HashState = [](TStateHash& hash) {
        if (CurrentLevel) HashLevelState(*CurrentLevel, hash);
    };
    LevelLoadedHook = [](TLevel& level) {
        if (!GameMan) return;
        // Damaged player data or settings, kept aside, are told once, in
        // the first level a player plays (not the maker's logo).
        if (UpperAnsi(level.ShortFileName()) != "VORTAN 1.MAP") {
            std::string notice = GameMan->TakeDataNotice();
            const std::string settings = std::exchange(Settings.Notice, std::string());
            if (!settings.empty()) notice += (notice.empty() ? "" : "~") + settings;
            if (!notice.empty()) level.ShowGameNotice(Utf8ToUtf16(notice));
        }
        if (GameMan->CurrentPlayer) LoadBestGhost(level, GameMan->CurrentPlayer->PlayerName);
        GameMan->PrepareTextures();
        GameMan->PrepareSounds();
    };
    GameHooks.LoadReplay = PlayReplayFile;
    GameHooks.SaveReplay = SaveCurrentReplay;
    // The performance test: the main level playing its shipped run.
    GameHooks.StartPerformanceTest = [] {
        EnsureGameMan();
        if (!GameMan->LoadLevel(MainLevelName) || !CurrentLevel) return false;
        if (!CurrentLevel->LoadReplay(PerformanceTestReplay)) return false;
        CurrentLevel->AutoReplay = true;
        CurrentLevel->AutoReplayReady = true;
        CurrentLevel->AutoReplayName = PerformanceTestReplay;
        CurrentLevel->RestartLevel(true, false);
        return true;
    };
    MenuGame = &GameMenuLink;
    // The menu's records rows: the request is made here, sent on a worker
    // thread that touches only its copy (the menu goes on meanwhile, within
    // the request's time limits) and its answer taken up here again; the
    // ladder is the site's root page.
    SubmitRecordsHook = [](std::string& error) {
        TRecordsSubmission submission;
        auto request = std::make_shared<TRecordsRequest>();
        // A failed preparation returns a submission with no work, with error filled by
        // PrepareRecordsRequest.
        if (!GameMan || !GameMan->CurrentPlayer ||
            !PrepareRecordsRequest(*GameMan->CurrentPlayer, CurrentRecordsInfo(), *request, error))
            return submission;
        // Both lambdas hold the shared request, so it stays alive after the hook returns until the
        // worker and the finish are done; the query goes both in the address and as the body.
        submission.Work = [request] {
            request->Answer = HttpPost(request->Page + "?" + request->Query, request->Query);
        };
        // The player is captured so the finish can tell that the chosen player has changed in the
        // meantime, and then sends no replays.
        TMubPlayer* player = GameMan->CurrentPlayer;
        submission.Finish = [request, player](std::string& reason) {
            const std::string address = FinishRecordsRequest(*request, reason);
            // With the player's consent the runs of the bests just sent follow
            // them, and so do the finished runs waiting for a record id.
            const std::string id = RecordIdOf(request->Answer.Body);
            if (address.empty() || id.empty() || !UploadReplays || !ReplayUploader || !GameMan ||
                GameMan->CurrentPlayer != player)
                return address;
            for (const TFinishedLevel& f : player->FinishedLevels)
                if (f.LevelFile == RecordsLevelFile)
                    for (const TRoundBest& b : f.RoundBests) {
                        const std::string path =
                            RoundBestReplayPath(f.LevelFile, player->PlayerName, b.RoundLength);
                        if (std::filesystem::exists(path))
                            ReplayUploader->Send(path, id, {b.RoundLength, b.BestScore, 0});
                    }
            ReplayUploader->RecordAnswered(id);
            return address;
        };
        return submission;
    };
    // The uploader is made only when none exists, so a second install keeps the same uploader and
    // its outbox under the player's replay folder.
    if (!ReplayUploader)
        ReplayUploader = std::make_unique<TReplayUploader>(
            [](const TReplayPost& post) {
                const THttpAnswer answer =
                    HttpPost(post.Url, post.Body, MaxRecordsAnswer, "application/octet-stream");
                // Returning true lets the post go: it was sent, or it was refused with a 4xx
                // status.
                if (answer.Ok) return true;
                LogLine("records: a replay could not be sent: " + answer.Error);
                // A site that refused the run will refuse it again; one that
                // was not reached, or failed, gets it with the next record answer.
                return answer.Status >= 400 && answer.Status < 500;
            },
            PlayerReplayDir() + UploadOutboxName);
    // The path is held with the claim of the last finished run, and only with the player's consent
    // to upload.
    FinishedRunSaved = [](const std::string& path) {
        if (UploadReplays && ReplayUploader) ReplayUploader->Hold(path, FinishedClaim);
    };
    InstallJoystickHooks();
    // The settings page of the menus keeps its volume in the settings file.
    SaveSettingsHook = [] {
        // The current volumes are copied into the settings just before the file is written.
        Settings.MasterVolume = MasterVolumeSetting;
        Settings.MusicVolume = MusicMan.VolumeSetting;
        SaveSettingsFile();
    };
}

void ResetGame() {
    // The manager goes first; its destructor already clears LoopLevel when that points at the
    // current-level loop, so the check below covers a missing manager.
    GameMan.reset();
    CurrentLevel = nullptr;
    if (LoopLevel == &CurrentLevelLoop) LoopLevel = nullptr;
    GameHooks.LoadLevel = nullptr;
    GameHooks.LoadLevelBehind = nullptr;
    GameHooks.HashState = nullptr;
    GameHooks.LoadReplay = nullptr;
    GameHooks.SaveReplay = nullptr;
    GameHooks.StartPerformanceTest = nullptr;
    GameHooks.Report = nullptr;
    PlayerJoystickHook = nullptr;
    MenuJoystickHook = nullptr;
    SaveSettingsHook = nullptr;
    LevelLoadedHook = nullptr;
    OtherSlotLevelHook = nullptr;
    LevelFinishedHook = nullptr;
    PlayTickHook = nullptr;
    // MenuGame is cleared only while it still points at this file's link.
    if (MenuGame == &GameMenuLink) MenuGame = nullptr;
    SubmitRecordsHook = nullptr;
    FinishedRunSaved = nullptr;
    // The uploader is destroyed last, after the hooks that call it have been cleared.
    ReplayUploader.reset();
}
