// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The level as its quests see it: the characters, boosts and placed drop
// systems they look at, the score, the sky's light, and what a completed
// quest switches in the level. It also keeps one star system per quest in the
// level's particle manager and draws the quests' arrows and indicators.
#pragma once

#include "gameplay/Quest.h"

class TLevel;
class TParticleSystem;

class TLevelQuestWorld : public TQuestWorld {
  public:
    explicit TLevelQuestWorld(TLevel& level) : Level(level) {}

    TLevel& Level;

    TRollix* ListedAt(int32_t index) const override;
    TRollix* Player() const override;
    TRollix* CharacterAt(int32_t index) const override;
    TBoosts* Boosts() const override;
    TBoost* FirstKeyItem(const TRollix& c) const override;
    int32_t TargetScore() const override;
    int32_t TickCounter() const override;
    TVec2 SkyLightPoint() const override;
    bool DropSystemExists(int32_t index) const override;
    bool GoalReached(int32_t index) const override;
    bool LastParticle(int32_t index, TVec2& at) const override;
    bool BoostParticle(const TBoost& b, TVec2 near, TVec2& at, bool& found) const override;

    void AddScoreHint(int32_t points, TVec2 at) override;
    void ScoreChanged() override;
    void WarnLowScore() override;
    void ShowBoost(TBoost& b) override;
    void HideBoost(TBoost& b) override;
    void RestartBoost(TBoost& b) override;
    void StopCollisions(const std::string& quest) override;
    void ReleaseSystems(const std::string& quest) override;
    void SwitchOnWinds(const std::string& quest) override;
    void StartSplineAnimations(const std::string& quest) override;
    void ArrowBurst(TQuest& q, const TQuestColour& colour) override;

    TFrmAnimMan* FrameAnims() const override;
    TFrmAnim* SayAnimation(TRollix& c, const std::string& name) override;
    TVec2 BodyCentre(const TSplineObj& object) const override;

    // A quest's star system: a drop system of the level's particle manager,
    // set up like the score's stars but smaller, slower and longer lived.
    void AddStarSystem(TQuest& q);
    void RemoveStarSystem(TQuest& q);

  private:
    TParticleSystem* DropSystem(int32_t index) const;
};

// The picture of the quest arrows.
constexpr const char* QuestArrowPicture = "Menu\\SipkaQuest.png";
