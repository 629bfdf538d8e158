// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main level's quests as the build packs them: the talking flower on the
// meadow ledge blinks from the start, greets the player and points the way up
// to it; reaching the ledge pays its reward and starts the star quest, whose
// two stars go into their slots on the meadow below for the second reward.
// Played from the level's start with scripted keys; the state hash at the end
// pins the run.
#include "LevelWorld.h"

#include "loop/InputScript.h"

#include <filesystem>
#include <string>

using level_world::AddCharacterNodes;
using level_world::PlayTicks;
using level_world::ResetLevelGlobals;

namespace {

class ZestarsQuests : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        InitAppDir(ROLLIX_BUILD_DIR);
        SetLogSink([](const std::string&) {});
        ResetLevelGlobals();
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
        Level = std::make_unique<TLevel>();
        Level->LoadFromFile(AppDir + "Levels\\Zestars.map");
    }
    void TearDown() override {
        Level.reset();
        CurrentLevel = nullptr;
        TexLib.Clear();
        MassFile.Clear();
        ReleaseRenderContext();
        ResetMechanics();
        SetLogSink(nullptr);
        ResetLevelGlobals();
    }
    const TQuest& Quest(const std::string& name) const {
        const TQuest* q = Level->Quests.FindQuest(name);
        EXPECT_NE(q, nullptr) << name;
        return *q;
    }
    // The animation the talking flower shows now (empty: none playing).
    std::string FlowerSays() const {
        for (const auto& o : Level->SplineObjects)
            if (o->Name == "talking flower")
                if (const auto* a = dynamic_cast<const TFrmAnim*>(o->FrameAnim); a && a->Playing)
                    return a->Name;
        return {};
    }
    std::unique_ptr<TLevel> Level;
};

// Left into the west teleport, which puts the player on the ledge beside the
// flower (the flower's quest is done on arrival, the ledge jewel taken);
// then right over the ledge's star, off the ledge down onto the meadow,
// through the first slot, over the meadow star and through the slot before
// the valley.
constexpr const char* QuestRun = R"(1 down Left
95 up Left
95 down Right
400 up Right
)";

// A level switch the main loop would capture: here a teleport, which moves
// the player when the switch frame is taken. The game would run the
// teleport's cross-fade first, while the level waits; here play goes on at
// once (the headless run of the game is rollix_zestars_quests).
void PlayTick(TLevel& level) {
    PlayTicks(level);
    if (!level.SwitchDue) return;
    level.CaptureSwitchFrame();
    // No second picture and no fade here: the level plays on.
    level.CapturePending = false;
}

TEST_F(ZestarsQuests, FlowerQuestAndStarPairPlayedToTheirRewards) {
    TInputScript script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(QuestRun, "quest run", script, error)) << error;
    size_t next = 0;
    std::vector<std::string> flowerLines;
    int32_t flowerDoneAt = 0, starsStartedAt = 0, starsDoneAt = 0;
    // When the player first stood in the flower's zone, and when the second
    // slot was filled: the two moments the quests are about.
    int32_t arrivedAt = 0, secondSlotAt = 0;
    auto filledSlots = [&] {
        int32_t n = 0;
        for (const auto& b : Level->Boosts.Items)
            if (b->Activation == 4 && b->Partner) ++n;
        return n;
    };
    const TQuest& flower = Quest("up to the flower");
    const TQuest& stars = Quest("two stars");
    for (int32_t tick = 1; tick <= 500; ++tick) {
        ApplyScriptTick(script, next, tick);
        PlayTick(*Level);
        const std::string says = FlowerSays();
        if (!says.empty() && (flowerLines.empty() || flowerLines.back() != says)) flowerLines.push_back(says);
        if (!arrivedAt && PointInBox(Level->Player()->Centre, flower.Zone)) arrivedAt = tick;
        if (!secondSlotAt && filledSlots() == 2) secondSlotAt = tick;
        if (!flowerDoneAt && flower.Done) flowerDoneAt = tick;
        if (!starsStartedAt && stars.Started) starsStartedAt = tick;
        if (!starsDoneAt && stars.Done) starsDoneAt = tick;
        if (tick == 2) {
            // The flower's quest runs from the second tick and points up to the ledge.
            EXPECT_TRUE(flower.Started);
            EXPECT_FALSE(stars.Started) << "the star quest waits for the flower's";
            EXPECT_EQ(Level->Quests.ArrowPlaces().size(), 1u);
        }
    }
    // The flower blinks, greets the player, blinks again, cheers twice when
    // the player arrives and goes back to blinking.
    EXPECT_EQ(flowerLines,
              (std::vector<std::string>{"Animations\\FLOWER HELLO.GMS", "Animations\\FLOWER BLINK.GMS",
                                        "Animations\\FLOWER YEAH.GMS", "Animations\\FLOWER TIP TOP.GMS",
                                        "Animations\\FLOWER BLINK.GMS"}));
    ASSERT_GT(arrivedAt, 0) << "the player reached the ledge";
    // The teleport puts the player on the ledge as its switch frame is
    // taken, after that tick's quest update: the next update sees it.
    EXPECT_EQ(flowerDoneAt, arrivedAt + 1) << "done on arrival on the ledge";
    EXPECT_EQ(starsStartedAt, flowerDoneAt) << "after its prerequisite";
    ASSERT_GT(secondSlotAt, 0) << "both stars went into their slots";
    EXPECT_EQ(starsDoneAt, secondSlotAt) << "done as the second star goes into its slot";
    // The ticks themselves, as change detectors of the run.
    EXPECT_EQ(flowerDoneAt, 88);
    EXPECT_EQ(starsDoneAt, 272);
    // The ledge jewel's 25, the flower's 20 and the stars' 50.
    EXPECT_EQ(Level->Player()->Points, 95);
    EXPECT_EQ(filledSlots(), 2);
    TStateHash h;
    AddCharacterNodes(h, *Level);
    h.AddInt32(Level->Player()->Points);
    h.AddUInt32(RandSeed);
    EXPECT_EQ(h.Hex(), "81cbdbbb48ac272e") << "the run's end state";
}

} // namespace
