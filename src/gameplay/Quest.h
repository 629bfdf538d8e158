// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Quests: small level goals with a giver, a condition and consequences. A
// quest starts by itself, after other quests, when its giver dies or when a
// speech asks for it; while it runs arrows point the way; when its condition
// holds it pays its reward, shows and hides boosts, tells the particle
// systems, winds and spline animations waiting for it, and may start further
// quests. Boosts, the giver and the particle system are kept as the stored
// indices; the level answers for them through TQuestWorld.
#pragma once

#include "gameplay/LevelBoosts.h"
#include "gameplay/Speech.h"
#include "physics/QuestSink.h"
#include "vecmath/VecMath.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TByteReader;
class TByteWriter;
class TParticleSystem;
class TQuest;
class TRollix;

// The name a quest carries while its record is being read.
extern const char* const LoadingQuestName;

// Size of the stored type block: QuestType, three reserved bytes, the type data.
constexpr int32_t QuestTypeBlockSize = 24;

class TQuest {
  public:
    std::string Name = LoadingQuestName;
    bool Started = false;
    bool Done = false;
    int32_t RunTicks = 0;
    // Index in the level's listed characters; 0 is the player.
    int32_t Giver = 0;
    bool KeepChecking = false;
    float PointerDistance = 0.0f;
    bool BrightArrows = false;
    bool NoArrows = false;
    bool NotForGate = false;
    TSpeechMan Speeches;
    bool AutoStart = false;
    bool StartOnGiverDeath = false;
    bool StartAfterPrerequisites = false;
    std::vector<std::string> Prerequisites;
    bool GateHint = false;
    bool GiverAcidProof = false;
    bool RestartShownAnimations = false;
    int32_t Reward = 0;
    // 0 zone, 1 take boost, 2 stars, 3 key into zone, 4 particles in box, 5 immediate.
    uint8_t QuestType = 0;
    // The type data as decoded: type 0 and 3 have a zone, types 1 and 3 a
    // target boost (index in the level's boost list, −1 none).
    TBox2 Zone{0.0f, 0.0f, 100.0f, 100.0f};
    int32_t TargetBoost = -1;
    // The stored block as read; bytes the quest type does not use are kept.
    std::array<uint8_t, QuestTypeBlockSize> TypeBlock{};
    int32_t ZoneTicks = 0;
    // Indices into the level's boost list, without duplicates.
    std::vector<int32_t> ShowOnDone;
    std::vector<int32_t> HideOnDone;
    // Index into the level's placed drop systems (type 4); −1 none.
    int32_t ParticleSystem = -1;
    // The reward went to the player since the last restart: a quest started
    // again after its completion does not pay it twice.
    bool RewardPaid = false;
    // The quest's own drop system for the arrow bursts and the status-line
    // indicator; made and owned by the level's particle manager, removed
    // with the quest.
    TParticleSystem* StarSystem = nullptr;

    // Setting the type resets its data the way the editor does.
    void SetQuestType(uint8_t type);

    // One quest record; boost indices outside boostCount are dropped.
    bool Read(TByteReader& in, int32_t boostCount);
    void Write(TByteWriter& out) const;
};

// RGBA, 0 … 255.
using TQuestColour = std::array<uint8_t, 4>;

// One arrow toward a quest's target, as PlaceArrow lays it out.
struct TArrowPlace {
    bool Placed = false;
    TVec2 Position;
    // Radians: −atan2 of the direction − 90°.
    float Rotation = 0.0f;
    float Size = 0.0f;
    int32_t Opacity = 0;
    TQuestColour Colour{255, 255, 255, 0};
};

// The arrow for a pointer from a to b: faded in from far away, nearer the
// player as the target comes closer, fading out as the player arrives.
// hideClose: an arrow closer than 90 units is not placed at all.
TArrowPlace PlaceArrow(TVec2 a, TVec2 b, bool brightArrows, bool noArrows, bool hideClose);

struct TQuestPointer {
    TVec2 From, To;
};

// Where a quest points: up to 16 pointers and whether they are shown.
struct TQuestPointers {
    std::vector<TQuestPointer> Items;
    bool Shown = true;
    // A gate target while the score is too low: the level warns.
    bool WarnScore = false;
};
constexpr int32_t MaxQuestPointers = 16;

// What the quests ask of the level and what they make happen in it. The
// defaults answer as a level with nothing in it.
class TQuestWorld {
  public:
    virtual ~TQuestWorld() = default;
    // The character at that place of the listed characters (0: the player).
    virtual TRollix* ListedAt(int32_t /*index*/) const { return nullptr; }
    virtual TRollix* Player() const { return nullptr; }
    // The character at that place of the level's character list.
    virtual TRollix* CharacterAt(int32_t /*index*/) const { return nullptr; }
    virtual TBoosts* Boosts() const { return nullptr; }
    virtual TBoost* FirstKeyItem(const TRollix& /*c*/) const { return nullptr; }
    virtual int32_t TargetScore() const { return 0; }
    virtual int32_t TickCounter() const { return 0; }
    virtual TVec2 SkyLightPoint() const { return {}; }
    // The placed drop systems, by index.
    virtual bool DropSystemExists(int32_t /*index*/) const { return false; }
    // At least the system's goal count of its alive particles lie strictly
    // inside its goal box.
    virtual bool GoalReached(int32_t /*index*/) const { return false; }
    // The particle the system gave out last.
    virtual bool LastParticle(int32_t /*index*/, TVec2& /*at*/) const { return false; }
    // false when the boost's object has no emitter; otherwise found tells
    // whether an alive particle exists and at is the one nearest to near.
    virtual bool BoostParticle(const TBoost& /*b*/, TVec2 /*near*/, TVec2& /*at*/, bool& /*found*/) const {
        return false;
    }

    virtual void AddScoreHint(int32_t /*points*/, TVec2 /*at*/) {}
    virtual void ScoreChanged() {}
    virtual void WarnLowScore() {}
    virtual void ShowBoost(TBoost& /*b*/) {}
    virtual void HideBoost(TBoost& /*b*/) {}
    // The boost's animations and emitters start over, it gets its level-start
    // state and is shown.
    virtual void RestartBoost(TBoost& /*b*/) {}
    // What waits for the quest of that name: particle systems that collide
    // until it is done, systems it releases, winds it switches on, spline
    // animations it starts.
    virtual void StopCollisions(const std::string& /*quest*/) {}
    virtual void ReleaseSystems(const std::string& /*quest*/) {}
    virtual void SwitchOnWinds(const std::string& /*quest*/) {}
    virtual void StartSplineAnimations(const std::string& /*quest*/) {}
    // The quest's star system bursts 50 stars of the arrow's colour.
    virtual void ArrowBurst(TQuest& /*q*/, const TQuestColour& /*colour*/) {}

    // ---- Speeches ----
    virtual TFrmAnimMan* FrameAnims() const { return nullptr; }
    // The character says the line as an interrupting, uninterruptible voice.
    virtual TFrmAnim* SayAnimation(TRollix& /*c*/, const std::string& /*name*/) { return nullptr; }
    // The centre of the box of the object's body.
    virtual TVec2 BodyCentre(const TSplineObj& /*object*/) const { return {}; }
};

class TQuests : public TBoostQuests, public TQuestSink, public TSpeechHooks {
  public:
    TQuests();
    TQuests(const TQuests&) = delete;
    TQuests& operator=(const TQuests&) = delete;

    std::vector<std::unique_ptr<TQuest>> Items;
    int32_t CurrentIndex = -1;
    // Never null.
    TQuestWorld* World;
    // Called when a quest is added or removed, so that the level keeps a
    // star system for each.
    std::function<void(TQuest&)> QuestAdded;
    std::function<void(TQuest&)> QuestRemoving;

    int32_t Count() const { return int32_t(Items.size()); }
    // The level's quest record; replaces the list. The boosts are loaded
    // before the quests and their count bounds the stored boost indices. On a
    // damaged record the quests before it are kept and false is returned.
    bool Read(TByteReader& in, int32_t boostCount);
    void Write(TByteWriter& out) const;
    // The first quest of that name (case-sensitive), or none.
    TQuest* FindQuest(const std::string& name) const;
    // A new quest, none when the name is empty or taken.
    TQuest* AddQuest(const std::string& name);
    void RemoveQuest(const std::string& name);
    void ClearQuests();

    // ---- The quests at play ----
    void Start(TQuest& q);
    void Complete(TQuest& q);
    void StepQuests(int32_t n);
    void FirstTickStart();
    void UpdateQuests();
    // Every restart: all idle, counts cleared, rewards payable again.
    void ResetQuests();
    // Before the level goes: the lists are emptied, speakers and speech
    // animations forgotten.
    void ReleaseQuests();
    // Every quest whose prerequisites name c (or any, when c is none) and
    // are all done.
    bool PrerequisitesMet(const TQuest& q, const TQuest* c) const;
    TQuestPointers Pointers(const TQuest& q) const;
    // Arrows for every started quest whose pointers are shown.
    std::vector<TArrowPlace> ArrowPlaces() const;

    // ---- Index upkeep ----
    void BoostRemoved(int32_t index);
    void ParticleSystemRemoved(int32_t index);
    void SplineObjectRemoved(const TSplineObj* object);

    // ---- What the boosts tell and ask ----
    void BoostTaken(int32_t index) override;
    void KeyDropped(int32_t index) override;
    bool KeyItemAllowed(int32_t index) const override;
    bool DropAllowed() const override;
    bool AllQuestsDone() const override;
    void CompleteStarQuest() override;
    bool StarQuestRunning() const override;
    // ---- What the characters and the speeches tell ----
    void CharacterDied(int32_t id) override;
    void GiverDied(int32_t id);
    void StartQuestByName(const std::string& name) override;
    TFrmAnimMan* FrameAnims() override { return World->FrameAnims(); }
    TFrmAnim* SayAnimation(TRollix& c, const std::string& name) override {
        return World->SayAnimation(c, name);
    }
    TRollix* CharacterAt(int32_t index) override { return World->CharacterAt(index); }
    TVec2 BodyCentre(const TSplineObj& object) override { return World->BodyCentre(object); }

  private:
    void ArrowBurst(TQuest& q);
    TBoost* BoostAt(int32_t index) const;
};
