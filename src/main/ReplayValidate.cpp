// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/ReplayValidate.h"

#include "app/SiteTrace.h"
#include "app/TextFormat.h"
#include "game/GameMan.h"
#include "game/ReplayRun.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainWindow.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <ostream>

namespace {
// Formats a raw 64-bit value the way state hashes print, by wrapping it in a TStateHash.
std::string HexOf(uint64_t v) {
    TStateHash h;
    h.Value = v;
    return h.Hex();
}

// One line of the report: the replay's path and the level name it holds come
// from files, so their control characters are shown, not sent.
void Say(std::ostream& to, const std::string& line) {
    to << PrintableText(line) << "\n";
}
} // namespace

int ValidateReplay(const std::string& path, std::ostream& out, std::ostream& err) {
    RecordSite(11302);
    TReplayFile replay;
    std::string error;
    // Each early failure returns 1 before any render context exists: the file must read, carry a
    // tag, and have the tag version this build reads.
    if (!ReadReplayFromDisk(path, replay, error)) {
        Say(err, "rollix: " + error);
        return 1;
    }
    const std::optional<TReplayTag> tag = replay.Tag();
    if (!tag) {
        Say(err, "rollix: replay " + path +
                     " carries no tag of this game (no level checksum, end tick or end state)");
        return 1;
    }
    if (tag->Version != TReplayTag::CurrentVersion) {
        Say(err, "rollix: replay " + path + " has a tag of version " + std::to_string(int(tag->Version)) +
                     "; this game reads version " + std::to_string(int(TReplayTag::CurrentVersion)));
        return 1;
    }
    // A null render backend lets the level load and tick with no window; StartPhase is cleared as
    // in a running game.
    PrepareRenderContext(std::make_unique<TNullRenderBackend>());
    StartPhase = false;
    // The code stays 1 unless every comparison passes; the textures and the context are released
    // on both paths.
    int code = 1;
    if (!PlayReplayFile(path, error)) {
        Say(err, "rollix: " + error);
    } else if (CurrentLevel->FileChecksum != tag->LevelChecksum) {
        Say(err, "rollix: replay " + path + " was played on another " + replay.LevelFile +
                     ": level checksum " + HexOf(tag->LevelChecksum) + " in the replay, " +
                     HexOf(CurrentLevel->FileChecksum) + " now");
    } else {
        const TLevel* level = CurrentLevel;
        const TInputScript none;
        // Cross-fades of teleports hold the tick counter; a run that never
        // gets there ends after a generous number of ticks.
        const int64_t limit = int64_t(tag->EndTick) * 2 + 10000;
        // Stops as soon as the level changes, the replay stops playing, or the end tick is
        // reached; each step runs one tick with an empty script, so only the replay drives the
        // play.
        for (int64_t i = 0; i < limit && CurrentLevel == level && level->Replay.ReplayPlaying &&
                            level->TickCounter < tag->EndTick;
             ++i)
            RunScriptedTicks(1, none, nullptr);
        // The order sets the message: a left level or ended replay first, then a tick that fell
        // short of the end, then the state hash.
        if (CurrentLevel != level || !level->Replay.ReplayPlaying) {
            Say(err, "rollix: replay " + path + " left its level before tick " +
                         std::to_string(tag->EndTick) + " (the run went differently)");
        } else if (level->TickCounter != tag->EndTick) {
            Say(err, "rollix: replay " + path + " never reached tick " + std::to_string(tag->EndTick) +
                         " (stopped at " + std::to_string(level->TickCounter) + ")");
        } else if (const uint64_t now = ReplayStateHash(*level); now != tag->EndHash) {
            Say(err, "rollix: replay " + path + " ends in another state at tick " +
                         std::to_string(tag->EndTick) + ": hash " + HexOf(now) + ", the replay says " +
                         HexOf(tag->EndHash));
        } else {
            Say(out, "replay " + path + " matches: " + replay.LevelFile + " (checksum " +
                         HexOf(tag->LevelChecksum) + "), tick " + std::to_string(tag->EndTick) + ", hash " +
                         HexOf(tag->EndHash));
            code = 0;
        }
    }
    ReleaseGameTextures();
    ReleaseRenderContext();
    return code;
}
