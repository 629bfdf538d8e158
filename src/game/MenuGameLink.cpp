// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/MenuGameLink.h"

#include "game/GameMan.h"
#include "game/WebRecords.h"

// The one instance of the link. The class declares no fields of its own, so each answer is read
// from GameMan at the time of the call.
TGameMenuLink GameMenuLink;

// With an empty GameDataPath this is false even when GameMan exists.
bool TGameMenuLink::PlayerRequired() const {
    return GameMan && !GameMan->GameDataPath.empty();
}
int32_t TGameMenuLink::PlayerCount() const {
    return GameMan ? int32_t(GameMan->Players.size()) : 0;
}
// A negative or out-of-range index gives an empty name and never reaches Players. For example,
// index 3 with three players returns {}.
std::u16string TGameMenuLink::PlayerNameAt(int32_t index) const {
    if (!GameMan || index < 0 || size_t(index) >= GameMan->Players.size()) return {};
    return GameMan->Players[size_t(index)]->PlayerName;
}
bool TGameMenuLink::HasCurrentPlayer() const {
    return GameMan && GameMan->CurrentPlayer;
}
std::u16string TGameMenuLink::CurrentPlayerName() const {
    return GameMan ? GameMan->PlayerName() : std::u16string();
}
void TGameMenuLink::AddPlayer(const std::u16string& name) {
    if (GameMan) GameMan->AddPlayer(name);
}
void TGameMenuLink::SelectPlayer(int32_t index) {
    if (GameMan) GameMan->SelectPlayer(index);
}
void TGameMenuLink::SaveGameData() {
    if (GameMan) GameMan->SaveGameData();
}
// Without a selected player this is −1. GameMan->RoundBest also gives −1 when the player has no
// best for that round length, so callers see a single "no best" value.
int32_t TGameMenuLink::RoundBest(const std::string& levelFile, int32_t roundLength) const {
    if (!GameMan || !GameMan->CurrentPlayer) return -1;
    return GameMan->RoundBest(*GameMan->CurrentPlayer, levelFile, roundLength);
}
bool TGameMenuLink::IsNewRoundRecord(const std::string& levelFile, int32_t roundLength, int32_t score) const {
    if (!GameMan || !GameMan->CurrentPlayer) return false;
    return GameMan->IsNewRoundRecord(*GameMan->CurrentPlayer, levelFile, roundLength, score);
}
// The folder is stripped first because the level table holds bare file names. Without GameMan the
// level counts as unlisted.
int32_t TGameMenuLink::LevelIndex(const std::string& levelFile) const {
    return GameMan ? GameMan->FindLevelIndex(WithoutFolder(levelFile)) : UnlistedLevel;
}
// The result is built in layers. Without GameMan, or with an index outside 0 … LevelTableCount −
// 1, it comes back default-made. The names, availability and the ten best times and scores need
// only GameMan. CanEnter and the result fields also need a selected player.
TMenuLevelInfo TGameMenuLink::LevelInfo(int32_t index) const {
    TMenuLevelInfo info;
    if (!GameMan || index < 0 || index >= LevelTableCount) return info;
    const TLevelTableEntry& entry = GameMan->LevelTable[size_t(index)];
    info.DisplayName = entry.DisplayName;
    info.File = entry.LevelFile;
    info.Available = GameMan->LevelAvailable(entry.LevelFile);
    for (size_t i = 0; i < RecordTableLength; ++i) {
        info.BestScores[i] = {entry.BestScores[i].PlayerName, entry.BestScores[i].Score};
        info.BestTimes[i] = {entry.BestTimes[i].PlayerName, entry.BestTimes[i].Time};
    }
    const TMubPlayer* player = GameMan->CurrentPlayer;
    if (!player) return info;
    info.CanEnter = GameMan->CanEnterLevel(*player, entry.LevelFile);
    // Without a stored result for the level, HasResult and the result fields keep their defaults.
    if (const TFinishedLevel* f = player->Finished(entry.LevelFile)) {
        // The tutorials every new player has entered carry no result yet.
        info.HasResult = f->LastTime > 0;
        info.LastTime = f->LastTime;
        info.LastScore = f->LastScore;
        info.Jewels = f->Jewels;
        info.Secrets = f->Secrets;
        info.Bonus = f->Bonus;
        info.BestTime = f->BestTime;
        info.BestScore = f->BestScore;
    }
    return info;
}
std::string TGameMenuLink::LastLevel() const {
    return GameMan && GameMan->CurrentPlayer ? GameMan->CurrentPlayer->LastLevel : std::string();
}
void TGameMenuLink::SetLastLevel(const std::string& levelFile) {
    // Stored without folder, the same form StoreRoundRecord gives LastLevel.
    if (GameMan && GameMan->CurrentPlayer) GameMan->CurrentPlayer->LastLevel = WithoutFolder(levelFile);
}
int32_t TGameMenuLink::TotalBestScore() const {
    return GameMan && GameMan->CurrentPlayer ? GameMan->TotalBestScore(*GameMan->CurrentPlayer) : 0;
}
int32_t TGameMenuLink::PlayTicks() const {
    return GameMan && GameMan->CurrentPlayer ? GameMan->CurrentPlayer->PlayTicks : 0;
}
std::string TGameMenuLink::RecordsLadderAddress() const {
    return RecordsSite();
}
