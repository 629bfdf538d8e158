// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menus' view of the game: the game manager's players, results and
// record tables (see level/MenuGame.h).
#pragma once

#include "level/MenuGame.h"

// Adapts the game manager to TMenuGame. Each method but RecordsLadderAddress reads or forwards to
// the global GameMan. When GameMan is null, each of those answers with a neutral value (false, 0,
// −1, an empty string or a default TMenuLevelInfo) or does nothing. The per-player ones do the
// same when no player is selected.
class TGameMenuLink : public TMenuGame {
  public:
    bool PlayerRequired() const override;
    int32_t PlayerCount() const override;
    std::u16string PlayerNameAt(int32_t index) const override;
    bool HasCurrentPlayer() const override;
    std::u16string CurrentPlayerName() const override;
    void AddPlayer(const std::u16string& name) override;
    void SelectPlayer(int32_t index) override;
    void SaveGameData() override;
    int32_t RoundBest(const std::string& levelFile, int32_t roundLength) const override;
    bool IsNewRoundRecord(const std::string& levelFile, int32_t roundLength, int32_t score) const override;
    int32_t LevelIndex(const std::string& levelFile) const override;
    TMenuLevelInfo LevelInfo(int32_t index) const override;
    std::string LastLevel() const override;
    void SetLastLevel(const std::string& levelFile) override;
    int32_t TotalBestScore() const override;
    int32_t PlayTicks() const override;
    std::string RecordsLadderAddress() const override;
};
// Defined in MenuGameLink.cpp.
extern TGameMenuLink GameMenuLink;
