// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records service's check of a replay: the game's own simulation,
// linked in, plays the run again headless from the shipped archive and
// compares where it ends with what the replay and its upload claim.
#pragma once

#include "level/ReplayFile.h"

#include <cstdint>
#include <mutex>
#include <string>

// What an upload claims beside the replay's tag: the round length of a
// timed round (0 for a run through a level), the score, and the finishing
// tick of a finished level (0: no finish claimed, and none checked).
struct TReplayClaim {
    int32_t RoundLength = 0;
    int32_t Score = 0;
    int32_t FinishTime = 0;
};

struct TReplayVerdict {
    bool Verified = false;
    std::string Reason;     // why not, in words
    int64_t Ticks = 0;      // ticks simulated
    int32_t Score = 0;      // the score the run made (a round's points, else the total)
    int32_t FinishTick = 0; // the tick the run took the level's gate; 0 when it never did
};

// The longest run the service plays: an hour of play, four times the longest
// best time of the level table. A tag may claim any end tick, and a file of a
// few bytes would otherwise keep a worker playing for days.
constexpr int32_t MaxCheckedTicks = 100 * 60 * 60;

// The game has one simulation per process (its levels, game manager and
// loop are the process's own), so checks run one at a time: the workers
// queue on Lock.
class TReplayChecker {
  public:
    TReplayChecker() = default;
    // Frees the game it readied: its levels (with their sounds) first, then
    // the sound and music managers, the textures and the archive.
    ~TReplayChecker();
    TReplayChecker(const TReplayChecker&) = delete;
    TReplayChecker& operator=(const TReplayChecker&) = delete;

    // Opens the archive (its folder becomes the game's data folder; the
    // archives beside it named as the game's are read too) and readies a
    // game with no window, sound device or player. False with the reason.
    bool Open(const std::string& archivePath, std::string& error);
    // Reads the bytes as a replay file; false with the reason for a damaged
    // one or one without this game's tag.
    static bool ReadUpload(const std::vector<uint8_t>& bytes, TReplayFile& replay, std::string& error);
    // Plays the replay and judges the claim: verified only when the level
    // file is the shipped one (its checksum), the run reaches the tag's end
    // tick in the tag's state hash, a round is over there, and the score (and
    // finishing tick) are the claimed ones.
    TReplayVerdict Check(const TReplayFile& replay, const TReplayClaim& claim);

    // Held by every use of the game's simulation in this process.
    static std::mutex Lock;

  private:
    bool Ready = false;
};
