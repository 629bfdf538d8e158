// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Quests in play: a small level written by the level writer with quests of
// every kind, driven through the level's tick and the quests' notifications;
// speeches said by objects and characters; the star puzzle from the sky's
// light to the slot.
#include "LevelWorld.h"

#include <functional>
#include <string>
#include <vector>

using namespace level_world;

namespace {

constexpr int32_t JewelIndex = 0; // a diamond far to the right
constexpr int32_t GateIndex = 1;  // a gate further on
constexpr int32_t KeyIndex = 2;   // a key item beside the jewel

// A floor at 300, the player at (0, 150), a creature at (600, 150), the
// jewel, the gate and the key item (all far from the player), and the quests.
std::vector<uint8_t> QuestLevelBytes(const std::function<void(TLevel&)>& addQuests, int32_t targetScore = 0) {
    TLevel level;
    level.Header.LevelTitle = "Quests";
    level.Header.TargetScore = targetScore;
    level.Layers.Create(-1, {0.5f, 1.0f});
    level.SplineObjects.push_back(MakeFloor(level, -3000.0f, 3000.0f, 300.0f));
    AddBoxBoost(level, BoostType::Diamond, {1800.0f, 200.0f, 1850.0f, 250.0f});
    TBoost& gate = AddBoxBoost(level, BoostType::Gate, {2400.0f, 100.0f, 2500.0f, 290.0f});
    gate.Activation = 2;
    TBoost& key = AddBoxBoost(level, BoostType::Invisible, {1900.0f, 200.0f, 1950.0f, 250.0f});
    key.IsKeyItem = 1;
    AddStartingCharacter(level, {0.0f, 150.0f}).IsPlayer = true;
    AddStartingCharacter(level, {600.0f, 150.0f});
    addQuests(level);
    return WriteLevelBytes(level);
}

TQuest& NewQuest(TLevel& level, const std::string& name, uint8_t type) {
    auto q = std::make_unique<TQuest>();
    q->Name = name;
    q->SetQuestType(type);
    level.Quests.Items.push_back(std::move(q));
    return *level.Quests.Items.back();
}

class LevelQuests : public TLevelTest {
  public:
    TLevel& Load(const std::function<void(TLevel&)>& addQuests, int32_t targetScore = 0) {
        Level = std::make_unique<TLevel>();
        EXPECT_TRUE(Level->LoadFromBytes(QuestLevelBytes(addQuests, targetScore)));
        return *Level;
    }
    void Tick(int32_t n = 1) { PlayTicks(*Level, n); }
    TQuest& Quest(const std::string& name) { return *Level->Quests.FindQuest(name); }
    TRollix& Player() { return *Level->Player(); }

    TArchive Archive{"quests"};
};

// What a quest looks like after an event: idle, running or done.
enum class TState { Idle, Running, Done };

TState StateOf(const TQuest& q) {
    if (q.Done) return TState::Done;
    return q.Started ? TState::Running : TState::Idle;
}

const char* Name(TState s) {
    return s == TState::Idle ? "idle" : s == TState::Running ? "running" : "done";
}

// The state machine as a table: every case builds its quests, then runs its
// events one after another; after each event the quests named are in the
// states given and the player holds the points given.
TEST_F(LevelQuests, EventsMoveQuestsThroughTheirStatesAndPayRewardsOnce) {
    struct TExpect {
        std::string Quest;
        TState State;
    };
    struct TEvent {
        const char* What;
        std::function<void(LevelQuests&)> Do;
        std::vector<TExpect> After;
        int32_t Points;
    };
    struct TCase {
        const char* Name;
        std::function<void(TLevel&)> Quests;
        std::vector<TEvent> Events;
    };
    auto tick = [](int32_t n) { return [n](LevelQuests& t) { t.Tick(n); }; };
    auto start = [](const char* q) { return [q](LevelQuests& t) { t.Level->Quests.StartQuestByName(q); }; };
    auto taken = [](int32_t i) { return [i](LevelQuests& t) { t.Level->Quests.BoostTaken(i); }; };
    auto restart = [](LevelQuests& t) { t.Level->RestartLevel(false, false); };
    using enum TState;
    const std::vector<TCase> cases = {
        {"zone quest of the player: starts on the second tick and is done inside its zone at once",
         [](TLevel& l) {
             TQuest& q = NewQuest(l, "home", 0);
             q.AutoStart = true;
             q.Zone = {-100.0f, 0.0f, 100.0f, 300.0f};
             q.Reward = 30;
         },
         {{"first tick", tick(1), {{"home", Idle}}, 0}, {"second tick", tick(1), {{"home", Done}}, 30}}},
        {"zone quest of a creature: done after 100 ticks in the zone",
         [](TLevel& l) {
             TQuest& q = NewQuest(l, "creature home", 0);
             q.Giver = 1;
             q.AutoStart = true;
             q.Zone = {500.0f, 0.0f, 700.0f, 300.0f};
             q.Reward = 15;
         },
         {{"100 ticks", tick(100), {{"creature home", Running}}, 0},
          {"101st tick", tick(1), {{"creature home", Done}}, 15}}},
        {"take-boost quest: only a started quest completes, and pays once when started again",
         [](TLevel& l) {
             TQuest& q = NewQuest(l, "jewel", 1);
             q.TargetBoost = JewelIndex;
             q.Reward = 40;
         },
         {{"taken while idle", taken(JewelIndex), {{"jewel", Idle}}, 0},
          {"started", start("jewel"), {{"jewel", Running}}, 0},
          {"another boost taken", taken(GateIndex), {{"jewel", Running}}, 0},
          {"taken", taken(JewelIndex), {{"jewel", Done}}, 40},
          {"started again", start("jewel"), {{"jewel", Running}}, 40},
          {"taken again: no second reward", taken(JewelIndex), {{"jewel", Done}}, 40},
          {"restart: idle, the reward payable again", restart, {{"jewel", Idle}}, 0},
          {"started after the restart", start("jewel"), {{"jewel", Running}}, 0},
          {"taken after the restart", taken(JewelIndex), {{"jewel", Done}}, 40}}},
        {"prerequisites: a quest starts once all it names are done; unknown names do not count",
         [](TLevel& l) {
             NewQuest(l, "first", 1).TargetBoost = JewelIndex;
             TQuest& second = NewQuest(l, "second", 1);
             second.TargetBoost = KeyIndex;
             second.StartAfterPrerequisites = true;
             second.Prerequisites = {"first", "no such quest"};
             TQuest& third = NewQuest(l, "third", 5);
             third.StartAfterPrerequisites = true;
             third.Prerequisites = {"first", "second"};
             third.Reward = 7;
         },
         {{"first started", start("first"), {{"first", Running}, {"second", Idle}, {"third", Idle}}, 0},
          {"first done", taken(JewelIndex), {{"first", Done}, {"second", Running}, {"third", Idle}}, 0},
          {"second done", taken(KeyIndex), {{"second", Done}, {"third", Running}}, 0},
          {"an immediate quest is done in the next update (none in the first tick)",
           tick(2),
           {{"third", Done}},
           7}}},
        {"giver death starts a quest; keep-checking completes again but pays once",
         [](TLevel& l) {
             TQuest& q = NewQuest(l, "avenge", 5);
             q.Giver = 1;
             q.StartOnGiverDeath = true;
             q.KeepChecking = true;
             q.Reward = 5;
         },
         {{"another character dies",
           [](LevelQuests& t) { t.Level->Quests.CharacterDied(0); },
           {{"avenge", Idle}},
           0},
          {"the giver dies",
           [](LevelQuests& t) { t.Level->Quests.CharacterDied(1); },
           {{"avenge", Running}},
           0},
          {"ticks", tick(3), {{"avenge", Done}}, 5}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(c.Quests);
        for (const TEvent& e : c.Events) {
            e.Do(*this);
            for (const TExpect& x : e.After)
                EXPECT_STREQ(Name(StateOf(Quest(x.Quest))), Name(x.State)) << e.What << ": " << x.Quest;
            EXPECT_EQ(Player().Points, e.Points) << e.What;
        }
        Level.reset();
        ResetLevelGlobals();
    }
}

// A quest that is not done holds the gate shut even with enough points; a
// quest that does not count for the gate, and one aimed at the gate itself,
// do not.
TEST_F(LevelQuests, GateWaitsForTheQuestsThatCountForIt) {
    struct TCase {
        const char* Name;
        std::function<void(TQuest&)> Setup;
        bool Open;
    } cases[] = {
        {"an open quest", [](TQuest&) {}, false},
        {"not for the gate", [](TQuest& q) { q.NotForGate = true; }, true},
        {"aimed at the gate", [](TQuest& q) { q.TargetBoost = GateIndex; }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Load([&](TLevel& l) {
            TQuest& q = NewQuest(l, "errand", 1);
            q.TargetBoost = JewelIndex;
            c.Setup(q);
        });
        Tick(5);
        EXPECT_EQ(Level->Boosts.Items[GateIndex]->Switch('A'), c.Open);
        if (!c.Open) {
            Level->Quests.StartQuestByName("errand");
            Level->Quests.BoostTaken(JewelIndex);
            Tick(1);
            EXPECT_TRUE(Level->Boosts.Items[GateIndex]->Switch('A')) << "open once the quest is done";
        }
        Level.reset();
        ResetLevelGlobals();
    }
}

// A key item waits for its quest; dropped inside the quest's zone it
// completes it, and the quest's lists show and hide boosts.
TEST_F(LevelQuests, KeyQuestAllowsItsKeyAndCompletesWhereItIsDropped) {
    Load([](TLevel& l) {
        TQuest& q = NewQuest(l, "bring", 3);
        q.TargetBoost = KeyIndex;
        q.Zone = {1850.0f, 150.0f, 2000.0f, 300.0f};
        q.ShowOnDone = {JewelIndex};
        q.HideOnDone = {GateIndex};
        q.Reward = 11;
    });
    TQuests& quests = Level->Quests;
    Level->BoostHooks.Hide(*Level->Boosts.Items[JewelIndex]);
    EXPECT_FALSE(quests.KeyItemAllowed(KeyIndex)) << "its quest has not started";
    EXPECT_TRUE(quests.KeyItemAllowed(JewelIndex)) << "no quest asks for it";
    quests.StartQuestByName("bring");
    EXPECT_TRUE(quests.KeyItemAllowed(KeyIndex));
    quests.KeyDropped(JewelIndex);
    EXPECT_FALSE(Quest("bring").Done) << "another boost";
    quests.KeyDropped(KeyIndex); // the key lies at (1925, 225), inside the zone
    EXPECT_TRUE(Quest("bring").Done);
    EXPECT_EQ(Player().Points, 11);
    EXPECT_TRUE(Level->Boosts.Items[JewelIndex]->Visible);
    EXPECT_FALSE(Level->Boosts.Items[GateIndex]->Visible);
}

// The pointers lead from the player to the target and the arrows fade in
// from far away; a quest's start bursts stars of the arrow's colour.
TEST_F(LevelQuests, PointersLeadToTheTargetAndTheStartBurstsStars) {
    Load([](TLevel& l) {
        NewQuest(l, "jewel", 1).TargetBoost = JewelIndex;
        TQuest& zone = NewQuest(l, "there", 0);
        zone.Zone = {1000.0f, 0.0f, 1100.0f, 100.0f};
        zone.NoArrows = true;
    });
    Tick(2);
    TQuests& quests = Level->Quests;
    quests.StartQuestByName("jewel");
    ASSERT_NE(Quest("jewel").StarSystem, nullptr);
    EXPECT_EQ(Quest("jewel").StarSystem->AliveCount, 50) << "one burst for its one pointer";
    const TQuestPointers p = quests.Pointers(Quest("jewel"));
    ASSERT_EQ(p.Items.size(), 1u);
    EXPECT_NEAR(p.Items[0].From.X, Player().Centre.X, 1e-3f);
    EXPECT_NEAR(p.Items[0].To.X, 1825.0f, 1e-3f);
    EXPECT_NEAR(p.Items[0].To.Y, 225.0f, 1e-3f);
    const std::vector<TArrowPlace> arrows = quests.ArrowPlaces();
    ASSERT_EQ(arrows.size(), 1u) << "only started quests show arrows";
    EXPECT_EQ(arrows[0].Opacity, 65) << "1825 units away: faint";
    quests.StartQuestByName("there");
    EXPECT_EQ(quests.ArrowPlaces().size(), 1u) << "a quest without arrows shows none";
    EXPECT_EQ(Quest("there").StarSystem->AliveCount, 0);
    // The quests' star systems go with their quests.
    TParticleSystem* stars = Quest("jewel").StarSystem;
    quests.RemoveQuest("jewel");
    EXPECT_FALSE(Level->ParticleMan.Owns(stars));
}

// ---- Speeches ----

class LevelSpeeches : public LevelQuests {
  public:
    // Templates of two-frame lines (200 ms at 10 a second), one silent.
    void AddLines(const std::vector<std::string>& names) {
        for (const std::string& n : names) {
            TFrmAnim a(&Level->FrameAnims);
            a.SetFrames({"Levels\\ground.png", "Levels\\ground.png"});
            a.FramesPerSecond = 10;
            a.Name = n;
            Level->FrameAnims.AddTemplate(a);
        }
        Level->FrameAnims.TemplatesLoaded = true;
    }
    // The animation the floor shows, by name (empty: none playing).
    std::string Shown() const {
        const auto* a = dynamic_cast<const TFrmAnim*>(Level->SplineObjects[0]->FrameAnim);
        return a && a->Playing ? a->Name : std::string();
    }
};

TSpeech Line(const std::string& name, int32_t object, int32_t character, bool onStart, bool afterPrevious,
             const std::string& next = {}) {
    TSpeech s;
    s.Name = name;
    s.SpeakerObjectIndex = object;
    s.SpeakerCharacterIndex = character;
    s.PlayOnStart = onStart;
    s.AfterPrevious = afterPrevious;
    s.NextQuest = next;
    return s;
}

// Three lines said one after another from one start, then the next quest.
TEST_F(LevelSpeeches, ChainPlaysLineAfterLineThenStartsTheNextQuest) {
    Load([](TLevel& l) {
        TQuest& q = NewQuest(l, "talk", 1);
        q.TargetBoost = JewelIndex;
        q.Speeches.Items.push_back(Line("Animations\\One.gms", 0, -1, true, false));
        q.Speeches.Items.push_back(Line("Animations\\Two.gms", 0, -1, false, true));
        q.Speeches.Items.push_back(Line("Animations\\Three.gms", 0, -1, false, true, "after"));
        NewQuest(l, "after", 1).TargetBoost = KeyIndex;
    });
    AddLines({"Animations\\One.gms", "Animations\\Two.gms", "Animations\\Three.gms"});
    Tick(2);
    Level->Quests.StartQuestByName("talk");
    std::vector<std::string> said;
    for (int32_t i = 0; i < 80; ++i) {
        const std::string now = Shown();
        if (!now.empty() && (said.empty() || said.back() != now)) said.push_back(now);
        if (i == 5) {
            // Saying the line shown now again does not restart it.
            const auto* a = dynamic_cast<const TFrmAnim*>(Level->SplineObjects[0]->FrameAnim);
            const int32_t elapsed = a->Elapsed;
            Quest("talk").Speeches.Say(0);
            EXPECT_EQ(a->Elapsed, elapsed);
        }
        Tick();
    }
    EXPECT_EQ(said, (std::vector<std::string>{"Animations\\One.gms", "Animations\\Two.gms",
                                              "Animations\\Three.gms"}));
    EXPECT_TRUE(Quest("after").Started);
}

// A line no animation of the library has is silent and never ends; a line
// said by a character plays as its face and ends into the next quest.
TEST_F(LevelSpeeches, MissingLinesStopTheChainAndCharactersSayTheirs) {
    Load([](TLevel& l) {
        TQuest& q = NewQuest(l, "mute", 1);
        q.TargetBoost = JewelIndex;
        q.Speeches.Items.push_back(Line("Animations\\Missing.gms", 0, -1, true, false, "never"));
        NewQuest(l, "never", 1).TargetBoost = JewelIndex;
        TQuest& c = NewQuest(l, "voice", 1);
        c.TargetBoost = JewelIndex;
        c.Speeches.Items.push_back(Line("Animations\\One.gms", -1, 1, true, false, "answered"));
        NewQuest(l, "answered", 1).TargetBoost = JewelIndex;
    });
    AddLines({"Animations\\One.gms"});
    Tick(2);
    Level->Quests.StartQuestByName("mute");
    Level->Quests.StartQuestByName("voice");
    const TRollix& creature = *Level->Characters.Items[1];
    ASSERT_NE(creature.CurrentFace, nullptr);
    EXPECT_EQ(creature.CurrentFace->Name, "Animations\\One.gms");
    Tick(40);
    EXPECT_FALSE(Quest("never").Started);
    EXPECT_TRUE(Quest("answered").Started);
}

// ---- The star puzzle ----

// An unlit star marked for the sky lies at the player's start, its slot of
// the same group further on; the star quest starts by itself.
std::function<void(TLevel&)> StarPuzzle() {
    return [](TLevel& l) {
        TBoost& star = AddBoxBoost(l, BoostType::Star, {-30.0f, 150.0f, 30.0f, 210.0f});
        star.IsKeyItem = 1;
        star.AutoUse = 1;
        star.TypeBlock[12] = 1; // D: lights at the sky's light
        star.TypeBlock[15] = 2; // group
        TBoost& slot = AddBoxBoost(l, BoostType::Star, {770.0f, 200.0f, 830.0f, 260.0f});
        slot.Activation = 4;
        slot.TypeBlock[14] = 1; // F: a slot
        slot.TypeBlock[15] = 2;
        TQuest& q = NewQuest(l, "stars", 2);
        q.AutoStart = true;
        q.Reward = 60;
    };
}

TEST_F(LevelQuests, StarLitAtTheSkyLightAndPutInItsSlotCompletesItsQuest) {
    Load(StarPuzzle());
    TBoost& star = *Level->Boosts.Items[3];
    TBoost& slot = *Level->Boosts.Items[4];
    EXPECT_FALSE(Level->Quests.DropAllowed()) << "nothing carried";
    Tick(1);
    ASSERT_FALSE(Quest("stars").Started);
    ASSERT_EQ(Level->BoostHooks.FirstKeyItem(Player()), nullptr) << "taken only while the star quest runs";
    Tick(1);
    ASSERT_TRUE(Quest("stars").Started);
    const TBoost* carried = Level->BoostHooks.FirstKeyItem(Player());
    ASSERT_NE(carried, nullptr) << "the star quest runs: the star is taken";
    EXPECT_FALSE(carried->Switch('B'));
    Tick(150); // the player comes to rest on the floor
    // The pointer of an unlit star marked for the sky leads to the sky's light.
    Level->Sky.MoonPos = {-500.0f, -500.0f};
    const TQuestPointers toSky = Level->Quests.Pointers(Quest("stars"));
    ASSERT_EQ(toSky.Items.size(), 1u);
    EXPECT_NEAR(toSky.Items[0].To.X, -500.0f, 1e-3f);
    EXPECT_FALSE(Level->Quests.DropAllowed()) << "far from the sky's light";
    // The sky's light where the player is: the star is let go there and lights up.
    Level->Sky.MoonPos = Player().Centre;
    EXPECT_TRUE(Level->Quests.DropAllowed());
    Tick(2);
    EXPECT_TRUE(star.Switch('B')) << "lit at the sky's light";
    // Taken again once the drop guard has passed, now lit.
    Tick(200);
    carried = Level->BoostHooks.FirstKeyItem(Player());
    ASSERT_NE(carried, nullptr);
    EXPECT_TRUE(carried->Switch('B'));
    const TQuestPointers toSlot = Level->Quests.Pointers(Quest("stars"));
    ASSERT_EQ(toSlot.Items.size(), 1u);
    EXPECT_NEAR(toSlot.Items[0].To.X, 800.0f, 1e-3f) << "a lit star points to the slots of its group";
    // At the slot: the star goes in and the quest is done.
    Player().PlaceAt(false, 200.0f, 800.0f);
    Tick(2);
    EXPECT_EQ(slot.Partner, &star);
    EXPECT_EQ(star.Partner, &slot);
    EXPECT_TRUE(star.Visible);
    EXPECT_NEAR(ShapeCentre(star).X, 800.0f, 1e-3f);
    EXPECT_TRUE(Quest("stars").Done);
    EXPECT_EQ(Player().Points, 60);
    EXPECT_EQ(Level->BoostHooks.FirstKeyItem(Player()), nullptr);
}

// A lit star of another group does not fit the slot.
TEST_F(LevelQuests, LitStarFitsOnlyTheSlotsOfItsGroup) {
    Load(StarPuzzle());
    TBoost& star = *Level->Boosts.Items[3];
    star.TypeBlock[1] = 1; // lit from the start
    star.TypeBlock[15] = 5;
    Level->RestartLevel(false, false);
    Tick(6);
    ASSERT_NE(Level->BoostHooks.FirstKeyItem(Player()), nullptr);
    Player().PlaceAt(false, 200.0f, 800.0f);
    Tick(3);
    EXPECT_EQ(Level->Boosts.Items[4]->Partner, nullptr);
    EXPECT_FALSE(Quest("stars").Done);
}

} // namespace
