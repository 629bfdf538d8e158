// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the menus of a level ask of the game above it: the players, their
// results and the record tables, saving them, and the way out to a web
// browser. The game manager implements it and points MenuGame at it; with
// none (tests of a bare level, headless runs) the menus see no players.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

struct TMenuRecordRow {
    std::u16string Name; // empty: an unused record
    int32_t Value = 0;
};

// One level of the level table as the level-selection page shows it, with
// the current player's results in it.
struct TMenuLevelInfo {
    std::u16string DisplayName;
    std::string File;
    bool CanEnter = false;
    // The archives hold the level's file.
    bool Available = false;
    // The current player has a result stored for the level.
    bool HasResult = false;
    int32_t LastTime = 0, LastScore = 0;
    int32_t Jewels = 0, Secrets = 0, Bonus = 0;
    int32_t BestTime = 0, BestScore = 0;
    std::array<TMenuRecordRow, 10> BestScores{};
    std::array<TMenuRecordRow, 10> BestTimes{};
};

class TMenuGame {
  public:
    virtual ~TMenuGame() = default;

    // The game keeps its players in a file and wants one before play (a
    // headless run keeps none and is never asked).
    virtual bool PlayerRequired() const = 0;
    virtual int32_t PlayerCount() const = 0;
    virtual std::u16string PlayerNameAt(int32_t index) const = 0;
    virtual bool HasCurrentPlayer() const = 0;
    virtual std::u16string CurrentPlayerName() const = 0;
    // Adds a player and selects it.
    virtual void AddPlayer(const std::u16string& name) = 0;
    virtual void SelectPlayer(int32_t index) = 0;
    virtual void SaveGameData() = 0;

    // The current player's best of the round length in the level, −1 when none.
    virtual int32_t RoundBest(const std::string& levelFile, int32_t roundLength) const = 0;
    virtual bool IsNewRoundRecord(const std::string& levelFile, int32_t roundLength, int32_t score) const = 0;

    // The level's place in the level table: 0 … 39, −2 for the main game
    // level, −1 for a level outside it.
    virtual int32_t LevelIndex(const std::string& levelFile) const = 0;
    virtual TMenuLevelInfo LevelInfo(int32_t index) const = 0;
    // The current player's last level ("" without a player) and its change.
    virtual std::string LastLevel() const = 0;
    virtual void SetLastLevel(const std::string& levelFile) = 0;
    virtual int32_t TotalBestScore() const = 0;
    virtual int32_t PlayTicks() const = 0;
    // The records site's ladder page, as the settings and the command line
    // name it now; "" when no site is set.
    virtual std::string RecordsLadderAddress() const { return {}; }
};

extern TMenuGame* MenuGame;

// The way out of the game to a web page (the platform opens it in the web
// browser and minimises the game). Empty: nothing happens.
extern std::function<void(const std::string& url)> OpenWebPageHook;
// Sending the current player's records to the records web page, in three
// steps so that the game goes on drawing while the site answers: the hook
// runs on the main thread and gathers what to send (no Work: nothing to
// send, the reason in error); Work runs on a worker thread and touches only
// what the hook gave it; Finish runs on the main thread once Work is done and
// answers the address to open, or "" with the reason. An empty hook: the
// game cannot send records.
struct TRecordsSubmission {
    std::function<void()> Work;
    std::function<std::string(std::string& error)> Finish;
};
extern std::function<TRecordsSubmission(std::string& error)> SubmitRecordsHook;
// Page 2 of the menu levels saves the settings when it closes.
extern std::function<void()> SaveSettingsHook;
// The volume the settings page shows and changes (0 … 100), the
// "Master_Volume" setting.
extern int32_t MasterVolumeSetting;

// The web pages the menus open: the game's own page and its maker's page.
extern std::string GameWebPageUrl;
extern std::string MakerWebPageUrl;
