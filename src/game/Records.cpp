// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Records.h"

#include "app/LevelCatalogue.h"
#include "app/SiteTrace.h"
#include "app/TextFormat.h"
#include "assets/Texts.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <iterator>

namespace {
// Milliseconds since the epoch, cut to 32 bits, so the value wraps about every 49.7 days. It is
// only a starting point for NewPlayerId.
uint32_t WallClockMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

const char16_t* const DefaultRecordNames[5] = {u"| Roller", u"| Speedy", u"| Jammy", u"| Superboy",
                                               u"| Knacky"};

// Characters pass through unsigned char so that bytes above 127 never reach tolower as negative
// values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
} // namespace

// Either separator ends the folder, whichever comes last. For example, "a/b\\c.map" gives "c.map",
// and a trailing separator gives an empty name.
std::string WithoutFolder(const std::string& name) {
    const size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// ---- Players ----

static_assert(std::size(CatalogueLevels) == LevelTableCount,
              "the records file holds one table entry for each level of the catalogue");

// A new player starts with the first world's levels (the tutorials) entered
// as finished, at the first of them.
TMubPlayer::TMubPlayer() {
    // No listing is passed, so each tutorial is stored even before a table exists.
    const TCatalogueWorld& first = CatalogueWorlds[0];
    for (int32_t i = first.FirstLevel; i < first.FirstLevel + first.LevelCount; ++i)
        StoreRoundRecord(CatalogueLevels[i].File, -1, 0, nullptr, NoBestScore, nullptr);
    // Set after the loop because each StoreRoundRecord call leaves LastLevel at the level it
    // stored, which would be the last tutorial.
    LastLevel = CatalogueLevels[first.FirstLevel].File;
}

// A linear search by exact name, so callers must pass the name without its folder.
TFinishedLevel* TMubPlayer::Finished(const std::string& levelFile) {
    for (TFinishedLevel& f : FinishedLevels)
        if (f.LevelFile == levelFile) return &f;
    return nullptr;
}

const TFinishedLevel* TMubPlayer::Finished(const std::string& levelFile) const {
    return const_cast<TMubPlayer*>(this)->Finished(levelFile);
}

// For example, starting from BestTime 0: time −1 sets it to −1, 500 sets 500, 400 sets 400, and a
// later −1 leaves 400. A round best starts at 0 and only rises, so a negative round score leaves
// it at 0.
void TMubPlayer::StoreRoundRecord(const std::string& levelFile, int32_t time, int32_t roundLength,
                                  const TRunScore* run, int32_t score, const TGameRecords* listing) {
    RecordSite(91101);
    const std::string file = WithoutFolder(levelFile);
    // The folder is stripped before this check and before the lookup, so "maps/x.map" and "x.map"
    // share one entry.
    if (listing && !listing->IsListed(file)) return;
    TFinishedLevel* entry = Finished(file);
    if (!entry) {
        FinishedLevels.push_back({});
        entry = &FinishedLevels.back();
        entry->LevelFile = file;
    }
    LastLevel = file;
    entry->LastTime = time;
    entry->LastScore = score;
    if (roundLength > 0) {
        auto round = std::find_if(entry->RoundBests.begin(), entry->RoundBests.end(),
                                  [&](const TRoundBest& r) { return r.RoundLength == roundLength; });
        if (round == entry->RoundBests.end()) {
            entry->RoundBests.push_back({roundLength, 0});
            round = entry->RoundBests.end() - 1;
        }
        if (round->BestScore < score) round->BestScore = score;
    }
    entry->Jewels = run ? run->Jewels : 0;
    entry->Secrets = run ? run->Secrets : 0;
    entry->Bonus = run ? run->Bonus : 0;
    // A result without a time (a timed round, a level entered) never
    // replaces a real best time.
    if ((time > 0 && time < entry->BestTime) || entry->BestTime <= 0) entry->BestTime = time;
    if (score > entry->BestScore) entry->BestScore = score;
}

// ---- The level table and its records ----

TGameRecords::TGameRecords() {
    FillLevelTable();
    DefaultRecordTables();
}

// Only names are set here; the records are left to DefaultRecordTables, and the constructor calls
// both.
void TGameRecords::FillLevelTable() {
    RecordSite(91102);
    for (int32_t i = 0; i < LevelTableCount; ++i) {
        TLevelTableEntry& entry = LevelTable[size_t(i)];
        entry.LevelFile = CatalogueLevels[i].File;
        // The language texts hold the titles; a language file may leave one
        // empty, and then the level is shown by its file name.
        entry.DisplayName = LevelTitle(entry.LevelFile);
        if (entry.DisplayName.empty()) {
            std::string name = entry.LevelFile;
            // The suffix test ignores case, and the name must be longer than ".map", so a bare
            // ".map" is kept. For example, "Level 05.MAP" is shown as "Level 05".
            if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".map")
                name.resize(name.size() - 4);
            entry.DisplayName = Utf8ToUtf16(name);
        }
    }
}

// Clears all ten records of each entry and fills the first five. For example, with T 6000 and DT
// 500 the times are 6000, 6500 … 8000, ascending as the table requires.
void TGameRecords::DefaultRecordTables() {
    RecordSite(91103);
    for (int32_t i = 0; i < LevelTableCount; ++i) {
        TLevelTableEntry& entry = LevelTable[size_t(i)];
        const TCatalogueLevel& d = CatalogueLevels[i];
        entry.BestTimes = {};
        entry.BestScores = {};
        for (int32_t k = 0; k < 5; ++k) {
            TTimeRecord& t = entry.BestTimes[size_t(k)];
            t.Time = d.T + k * d.DT;
            // The bonus levels have no time to beat: their time lists stay empty.
            if (d.T != 0) t.PlayerName = DefaultRecordNames[k];
            TScoreRecord& s = entry.BestScores[size_t(k)];
            s.PlayerName = DefaultRecordNames[k];
            s.Score = d.S - k * d.DS;
        }
    }
}

int32_t TGameRecords::FindLevelIndex(const std::string& fileName) const {
    // Checked before the table, so the main level gives MainLevelIndex even if a table entry had
    // the same name.
    if (IsMainLevelFile(fileName)) return MainLevelIndex;
    for (int32_t i = 0; i < LevelTableCount; ++i)
        if (LevelTable[size_t(i)].LevelFile == fileName) return i;
    return UnlistedLevel;
}

// For example, clock 0x80000005 is masked to 5. If 5 is taken and 6 is free, 6 is returned; at
// 0x7FFFFFFF the search wraps to 1.
int32_t TGameRecords::NewPlayerId(uint32_t clockMs) const {
    // The clock alone can be 0 and is shared by players made in the same
    // millisecond of different runs; the id must name one player.
    int32_t id = int32_t(clockMs & 0x7FFFFFFF);
    for (;;) {
        if (id <= 0) id = 1;
        const bool taken =
            std::any_of(Players.begin(), Players.end(),
                        [&](const std::unique_ptr<TMubPlayer>& p) { return p->PlayerId == id; });
        if (!taken) return id;
        id = id == 0x7FFFFFFF ? 1 : id + 1;
    }
}

TMubPlayer& TGameRecords::AddPlayer(const std::u16string& name) {
    RecordSite(91104);
    auto player = std::make_unique<TMubPlayer>();
    player->PlayerName = name;
    // Takes the value from PlayerIdClock when one is set, else from the wall clock.
    player->PlayerId = NewPlayerId(PlayerIdClock ? PlayerIdClock() : WallClockMs());
    Players.push_back(std::move(player));
    SelectPlayer(int32_t(Players.size()) - 1);
    return *Players.back();
}

void TGameRecords::SelectPlayer(int32_t index) {
    if (Players.empty()) {
        CurrentPlayer = nullptr;
        return;
    }
    // For example, −1 selects the first player, and 7 with three players selects the third.
    index = std::clamp(index, 0, int32_t(Players.size()) - 1);
    CurrentPlayer = Players[size_t(index)].get();
}

std::u16string TGameRecords::PlayerName() const {
    return CurrentPlayer ? CurrentPlayer->PlayerName : std::u16string();
}

// The level is matched by exact name, so the caller passes it without folder. Each table is
// handled on its own: time with <=, score with >=.
void TGameRecords::AddToRecordTables(const std::string& levelFile, const std::u16string& playerName,
                                     int32_t score, int32_t time) {
    RecordSite(91105);
    auto entry = std::find_if(LevelTable.begin(), LevelTable.end(),
                              [&](const TLevelTableEntry& e) { return e.LevelFile == levelFile; });
    if (entry == LevelTable.end()) return;
    // From the end, the first used record that stays ahead of the new one
    // fixes the position after it; ties keep the older record first.
    int32_t at = 0;
    for (int32_t k = RecordTableLength - 1; k >= 0; --k) {
        const TTimeRecord& r = entry->BestTimes[size_t(k)];
        if (!r.PlayerName.empty() && r.Time <= time) {
            at = k + 1;
            break;
        }
    }
    // at reaches RecordTableLength only when all ten records stay ahead, and then nothing changes.
    // Otherwise the shift drops the last record.
    if (at < RecordTableLength) {
        for (int32_t k = RecordTableLength - 1; k > at; --k)
            entry->BestTimes[size_t(k)] = entry->BestTimes[size_t(k - 1)];
        entry->BestTimes[size_t(at)] = {playerName, time};
    }
    at = 0;
    for (int32_t k = RecordTableLength - 1; k >= 0; --k) {
        const TScoreRecord& r = entry->BestScores[size_t(k)];
        if (!r.PlayerName.empty() && r.Score >= score) {
            at = k + 1;
            break;
        }
    }
    if (at < RecordTableLength) {
        for (int32_t k = RecordTableLength - 1; k > at; --k)
            entry->BestScores[size_t(k)] = entry->BestScores[size_t(k - 1)];
        entry->BestScores[size_t(at)] = {playerName, score};
    }
}

int32_t TGameRecords::RoundBest(const TMubPlayer& player, const std::string& levelFile,
                                int32_t roundLength) const {
    const TFinishedLevel* f = player.Finished(WithoutFolder(levelFile));
    // −1 both when the level has no entry and when the round length has no best.
    if (!f) return -1;
    for (const TRoundBest& r : f->RoundBests)
        if (r.RoundLength == roundLength) return r.BestScore;
    return -1;
}

bool TGameRecords::IsNewRoundRecord(const TMubPlayer& player, const std::string& levelFile,
                                    int32_t roundLength, int32_t score) const {
    const int32_t best = RoundBest(player, levelFile, roundLength);
    // A stored best of 0 or none is never beaten. For example, best 300 with score 301 is true,
    // and 300 with 300 is false.
    return best > 0 && best < score;
}

// The bounds are inclusive table indices, and any entry counts, including tutorials entered with
// no result.
bool TGameRecords::AllFinished(const TMubPlayer& player, int32_t from, int32_t to) const {
    for (int32_t i = from; i <= to; ++i)
        if (!player.Finished(LevelTable[size_t(i)].LevelFile)) return false;
    return true;
}

bool TGameRecords::CanEnterLevel(const TMubPlayer& player, const std::string& levelFile) const {
    const int32_t index = FindLevelIndex(WithoutFolder(levelFile));
    if (index == MainLevelIndex) return true;
    if (index < 0) return false;
    const TCatalogueLevel& level = CatalogueLevels[index];
    // A negative NeedsFrom means the level needs nothing. Otherwise every level from NeedsFrom to
    // NeedsTo must have an entry.
    return level.NeedsFrom < 0 || AllFinished(player, level.NeedsFrom, level.NeedsTo);
}

int32_t TGameRecords::TotalBestScore(const TMubPlayer& player) const {
    // Summed in 64 bits and capped at INT32_MAX. NoBestScore and other non-positive bests are
    // skipped by the > 0 test.
    int64_t total = 0;
    for (const TFinishedLevel& f : player.FinishedLevels)
        if (f.BestScore > 0 && !IsMainLevelFile(f.LevelFile)) total += f.BestScore;
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}
