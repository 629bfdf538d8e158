// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/ReplayRun.h"

#include "app/FileSave.h"
#include "app/Log.h"
#include "app/LoopLevel.h"
#include "app/SiteTrace.h"
#include "assets/Texts.h"
#include "game/GameMan.h"
#include "level/GhostFile.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <string_view>

// Moves replays between disk and the running level: reading and checking a replay file, loading
// its level and restarting it to play that replay, and saving the current run with a tag of
// checksum, end tick, state hash and round length. A finished run is only noted during a tick by
// NoteFinishedRun; SaveFinishedRun writes it at the end of the tick under an unused dated name,
// writes the run track beside it as a ".ghost", reports the path through FinishedRunSaved and then
// prunes that player's runs of the level. PruneFinishedRuns and LoadBestGhost find a player's
// files by the same "stem player " prefix built with RunStem-style stems and FileNamePart, so all
// three must keep that naming in step.
bool ReadReplayFromDisk(const std::string& path, TReplayFile& replay, std::string& error) {
    const std::optional<std::vector<uint8_t>> bytes = LoadPlainFile(path);
    if (!bytes) {
        error = "replay " + path + " cannot be read";
        return false;
    }
    std::string why;
    // ReadReplayFile's reason goes into a separate string so the message can name the path before
    // it.
    if (!ReadReplayFile(*bytes, replay, why)) {
        error = "replay " + path + " is damaged: " + why;
        return false;
    }
    return true;
}

// The value HashLevelState leaves in a fresh TStateHash; ReplayTagOf stores it as EndHash so a
// replayed run can be compared with the recorded one.
uint64_t ReplayStateHash(const TLevel& level) {
    TStateHash hash;
    HashLevelState(level, hash);
    return hash.Value;
}

// Captures the level as it is when called, so it must be called at the run's end: both savers call
// it after the run, never before.
TReplayTag ReplayTagOf(const TLevel& level) {
    TReplayTag tag;
    tag.LevelChecksum = level.FileChecksum;
    tag.EndTick = level.TickCounter;
    tag.EndHash = ReplayStateHash(level);
    tag.RoundLength = level.RoundLength;
    return tag;
}

bool PlayReplayFile(const std::string& path, std::string& error) {
    RecordSite(91201);
    TReplayFile replay;
    if (!ReadReplayFromDisk(path, replay, error)) return false;
    // An unset hook, a failed load and a load that leaves no CurrentLevel all end here with the
    // same message.
    if (!GameHooks.LoadLevel || !GameHooks.LoadLevel(replay.LevelFile) || !CurrentLevel) {
        error = "replay " + path + " plays level " + replay.LevelFile + ", which cannot be loaded";
        return false;
    }
    // The replay is attached before the restart below, so the restarted level plays it rather than
    // live input.
    CurrentLevel->UseReplay(replay);
    // A timed round plays again as the round it was: its gate passes and
    // deaths go on from the start, and its clock ends it.
    const std::optional<TReplayTag> tag = replay.Tag();
    // An untagged replay, or one whose tag has a round length of 0 or less, plays as an ordinary
    // run: a tag of 12000 gives 12000, no tag gives 0.
    CurrentLevel->RoundLength = tag && tag->RoundLength > 0 ? tag->RoundLength : 0;
    // Called last, so the restart sees both the replay and the round length set above.
    CurrentLevel->RestartLevel(true, false);
    return true;
}

bool SaveCurrentReplay(const std::string& path, std::string& error) {
    RecordSite(91202);
    if (!CurrentLevel) {
        error = "no level is playing, so there is no run to save";
        return false;
    }
    // The run is copied out, tagged with the level's current state, then serialized; a false from
    // SaveFileAtomic is the only failure reported.
    TReplayFile replay = CurrentLevel->RecordedReplay();
    replay.SetTag(ReplayTagOf(*CurrentLevel));
    if (!SaveFileAtomic(path, WriteReplayFile(replay))) {
        error = "replay " + path + " cannot be written";
        return false;
    }
    return true;
}

// Empty unless something assigns it; SaveFinishedRun checks it before each call.
std::function<void(const std::string& path)> FinishedRunSaved;

namespace {
// The level noted in the current tick, or null. SaveFinishedRun clears it and compares it with
// CurrentLevel before using it.
const TLevel* FinishedRunLevel = nullptr;

// The short file name without its last extension: "maze.lev" gives "maze", "a.b.c" gives "a.b", a
// name with no dot is kept whole.
std::string RunStem(const TLevel& level) {
    std::string stem = level.ShortFileName();
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
    return stem;
}
// Set together with FinishedRunLevel; not cleared on save, and read again by the prune after the
// save.
std::u16string FinishedRunPlayer;

// A name part that is a file name on every system: no folders, no
// controls, no characters the desktops refuse.
std::string FileNamePart(const std::string& s) {
    std::string out;
    for (char ch : s)
        out += (static_cast<unsigned char>(ch) < 32 ||
                std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos)
                   ? '_'
                   : ch;
    // Each control character or forbidden character becomes '_' ("a/b" gives "a_b"); an empty name
    // becomes "guest" so the prefix never has an empty part.
    return out.empty() ? "guest" : out;
}
} // namespace

// Only records the run; nothing is written until SaveFinishedRun. A second note in the same tick
// replaces the first.
void NoteFinishedRun(const TLevel& level, const std::u16string& player) {
    FinishedRunLevel = &level;
    FinishedRunPlayer = player;
}

std::string SaveFinishedRun() {
    const TLevel* level = FinishedRunLevel;
    // Cleared before any check, so each note is saved at most once, even when the save fails.
    FinishedRunLevel = nullptr;
    // The level must still be the one playing (a run is never saved from a freed level).
    if (!level || level != CurrentLevel) return {};
    const std::string stem = RunStem(*level);
    // Stays empty when localtime_r fails, leaving the base ending in a space. The format uses '-'
    // in the time, as ':' is among the characters FileNamePart would replace.
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H-%M-%S", &local);
    const std::string base =
        FileNamePart(stem) + " " + FileNamePart(Utf16ToUtf8(FinishedRunPlayer)) + " " + when;
    // Taken once, so every name tried carries the same tag.
    const TReplayTag tag = ReplayTagOf(*level);
    std::string path;
    // Tries "base.gbv", then "base (2).gbv" up to "base (99).gbv"; a name already on disk is
    // skipped, so no earlier run is replaced, and when all 99 are taken the run is only logged.
    for (int32_t n = 1; n < 100; ++n) {
        const std::string name = n == 1 ? base + ".gbv" : base + " (" + std::to_string(n) + ").gbv";
        if (std::filesystem::exists(PlayerReplayDir() + name)) continue;
        // SaveReplay fills path with where it wrote; a failed write ends the search instead of
        // trying the next name.
        if (!level->SaveReplay(name, path, &tag)) break;
        // The path goes beside the replay; a run without it still plays.
        const std::string ghost = path.substr(0, path.size() - 4) + ".ghost";
        if (!SaveFileAtomic(ghost, level->RunTrack.Write()))
            LogLine("the ghost " + ghost + " cannot be written");
        if (FinishedRunSaved) FinishedRunSaved(path);
        // Pruned after the save, so the new run is counted among the newest and is kept.
        PruneFinishedRuns(PlayerReplayDir(), level->ShortFileName(), FinishedRunPlayer);
        return path;
    }
    LogLine("the finished run of " + stem + " could not be saved as a replay");
    return {};
}

// Lists the folder, reads each matching replay's ghost header for its length, sorts by name, marks
// the newest FinishedRunsKeptLast and the FinishedRunsKeptBest shortest, and removes every other
// replay with its ghost. With 8 runs and 3 plus 3 kept, between 2 and 5 go, depending on how far
// the shortest and newest overlap.
int32_t PruneFinishedRuns(const std::string& folder, const std::string& levelFile,
                          const std::u16string& player) {
    RecordSite(91211);
    std::string stem = levelFile;
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
    // Must match the base SaveFinishedRun builds, including the trailing space.
    const std::string prefix = FileNamePart(stem) + " " + FileNamePart(Utf16ToUtf8(player)) + " ";
    struct TRun {
        std::filesystem::path Replay;
        int32_t Ticks; // the ghost's length; a run without a readable ghost counts as the longest
    };
    std::vector<TRun> runs;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // A folder that cannot be listed removes nothing.
    if (ec) return 0;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        // A finished run's name goes on with the date after the prefix;
        // a round's best goes on with "round".
        if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".gbv" ||
            name.size() <= prefix.size() || name[prefix.size()] < '0' || name[prefix.size()] > '9')
            continue;
        std::filesystem::path ghost = entry.path();
        ghost.replace_extension(".ghost");
        // Only the ghost's header is read.
        uint8_t head[GhostHeaderSize] = {};
        std::ifstream in(ghost, std::ios::binary);
        // A missing ghost or short read gives 0; such runs, and those with no positive length,
        // count as INT32_MAX, so they sort last by length and stay only as newest.
        const int32_t ticks =
            in.read(reinterpret_cast<char*>(head), sizeof head) ? GhostHeaderTicks(head, sizeof head) : 0;
        runs.push_back({entry.path(), ticks > 0 ? ticks : INT32_MAX});
    }
    const size_t best = FinishedRunsKeptBest, last = FinishedRunsKeptLast;
    // With 6 or fewer matching runs nothing goes; this also keeps runs.size() - last below from
    // wrapping.
    if (runs.size() <= best + last) return 0;
    // The names hold the date and time, so name order is the order they were played.
    std::sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) { return a.Replay < b.Replay; });
    std::vector<bool> keep(runs.size(), false);
    for (size_t i = runs.size() - last; i < runs.size(); ++i)
        keep[i] = true;
    std::vector<size_t> byTicks(runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        byTicks[i] = i;
    // Stable, so among runs of equal length the one earlier in name order takes the best slot.
    std::stable_sort(byTicks.begin(), byTicks.end(),
                     [&](size_t a, size_t b) { return runs[a].Ticks < runs[b].Ticks; });
    for (size_t k = 0; k < best && k < byTicks.size(); ++k)
        keep[byTicks[k]] = true;
    int32_t removed = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (keep[i]) continue;
        std::filesystem::path ghost = runs[i].Replay;
        ghost.replace_extension(".ghost");
        std::filesystem::remove(runs[i].Replay, ec);
        // The ghost goes with its replay; errors are left in ec and not reported.
        std::filesystem::remove(ghost, ec);
        ++removed;
    }
    return removed;
}

// Clears the level's ghost first, so it ends with none unless a usable ghost is found; then keeps
// the shortest positive-length ghost among the player's ".ghost" files of this level.
bool LoadBestGhost(TLevel& level, const std::u16string& player) {
    RecordSite(91204);
    level.Ghost.Clear();
    const std::string prefix = FileNamePart(RunStem(level)) + " " + FileNamePart(Utf16ToUtf8(player)) + " ";
    std::error_code ec;
    std::filesystem::directory_iterator it(PlayerReplayDir(), ec);
    if (ec) return false;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".ghost") continue;
        const std::optional<std::vector<uint8_t>> bytes = LoadPlainFile(entry.path().string());
        TGhostTrack track;
        std::string why;
        if (!bytes || !track.Read(*bytes, why)) {
            // An unreadable ghost is logged and passed over; the rest are still tried.
            LogLine("ghost " + name + " is not used: " + (why.empty() ? "it cannot be read" : why));
            continue;
        }
        // A zero-length track is never taken, and a level ghost of 0 ticks means none chosen yet:
        // ghosts of 900, 750 and 0 ticks leave the 750.
        if (track.Ticks() > 0 && (level.Ghost.Ticks() == 0 || track.Ticks() < level.Ghost.Ticks()))
            level.Ghost = std::move(track);
    }
    return level.Ghost.Ticks() > 0;
}
