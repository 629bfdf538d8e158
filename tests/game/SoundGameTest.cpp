// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game with its sound: the shipped Zestars run through its star gate by
// the scripted keys takes the same state hashes whether the sound goes to a
// mixing device, to OpenAL's null driver or nowhere; every sound it asks for
// is in the library; the loopback device hears a placed sound and a burst
// and nothing after the level's sounds stop; and every sound name the code
// and the shipped levels use is in the archive.
#include "app/Log.h"
#include "app/LoopLevel.h"
#include "app/Paths.h"
#include "app/Random.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "audio/MusicMan.h"
#include "audio/SoundMan.h"
#include "audio_al/AlAudio.h"
#include "game/GameMan.h"
#include "gameplay/Boost.h"
#include "gameplay/FrmAnim.h"
#include "level/Mechanics.h"
#include "level/ReplayFile.h"
#include "level/RollixLooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "physics/PhysicsSettings.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include "LevelWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

using namespace level_world;

namespace {

enum class TOutput { Loopback, NullDriver, None };

class SoundGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        ResetLevelGlobals();
        SetLogSink([this](const std::string& line) { Log.push_back(line); });
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
        CreateMechanics();
    }
    void TearDown() override {
        StopAudio();
        TexLib.Clear();
        MassFile.Clear();
        ResetMechanics();
        ReleaseRenderContext();
        ResetLevelGlobals();
        SetLogSink(nullptr);
        AudioDeviceOpener = nullptr;
    }
    void StartAudio(TOutput output) {
        StopAudio();
        AudioDeviceOpener = [output](const std::string&) -> std::unique_ptr<TAudioBackend> {
            if (output == TOutput::Loopback) return OpenLoopbackDevice(44100);
            if (output == TOutput::NullDriver) return OpenAudioDevice("");
            return nullptr;
        };
        StartGameAudio();
    }
    void StopAudio() {
        ResetGame();
        FreeSoundMan();
        FreeMusicMan();
    }
    TAlAudioBackend* Loopback() const { return dynamic_cast<TAlAudioBackend*>(AudioOutput.get()); }

    std::vector<std::string> Log;
};

// The levels the archive ships, by the names they were packed under.
std::vector<std::string> ShippedLevels() {
    std::vector<std::string> levels;
    for (const auto& file : MassFile.Files)
        for (const auto& dir : file->Dirs)
            for (const TMassFileHeader& f : dir.Files)
                if (f.StoredName.size() > 4 &&
                    UpperAnsi(f.StoredName.substr(f.StoredName.size() - 4)) == ".MAP")
                    levels.push_back(f.StoredName);
    return levels;
}

// The shipped replays, by the level they play.
std::map<std::string, TReplayFile> ShippedReplays() {
    std::map<std::string, TReplayFile> replays;
    for (const auto& file : MassFile.Files)
        for (const auto& dir : file->Dirs) {
            if (UpperAnsi(dir.Key) != "GBVS\\") continue;
            for (const TMassFileHeader& f : dir.Files) {
                std::vector<uint8_t> bytes;
                TReplayFile replay;
                std::string why;
                if (MassFile.ReadFile(AppDir + "Gbvs\\" + f.StoredName, bytes) &&
                    ReadReplayFile(bytes, replay, why))
                    replays.emplace(UpperAnsi(replay.LevelFile), std::move(replay));
            }
        }
    return replays;
}

struct TRunResult {
    std::vector<std::string> Hashes;
    int32_t SoundsMade = 0;
    std::vector<std::string> Missing;
    bool HadDevice = false;
};

TEST_F(SoundGameTest, GateRunTakesTheSameHashesWithADeviceTheNullDriverAndNone) {
    TInputScript script;
    std::string error;
    ASSERT_TRUE(
        LoadInputScript(std::string(ROLLIX_SOURCE_DIR) + "/content/replays/Zestars.txt", script, error))
        << error;
    auto run = [&](TOutput output) {
        StartAudio(output);
        InstallGameHooks();
        FillRandomTable();
        Seed(100);
        TRunResult r;
        r.HadDevice = AudioOutput && AudioOutput->HasDevice();
        std::string why;
        if (!LoadRunLevel("Zestars.map", why)) {
            ADD_FAILURE() << why;
            return r;
        }
        RunScriptedTicks(2100, script, [&](int32_t tick) {
            if (tick % 100 == 0) r.Hashes.push_back(StateHashText(tick));
        });
        r.SoundsMade = SoundMan->NextKey - 1;
        r.Missing = SoundMan->Missing;
        return r;
    };
    const TRunResult device = run(TOutput::Loopback);
    ASSERT_TRUE(device.HadDevice) << "the loopback device opens";
    const TRunResult null = run(TOutput::NullDriver);
    ASSERT_TRUE(null.HadDevice) << "ALSOFT_DRIVERS=null opens the null driver";
    const TRunResult none = run(TOutput::None);
    EXPECT_FALSE(none.HadDevice);
    ASSERT_EQ(device.Hashes.size(), 21u);
    EXPECT_EQ(device.Hashes, null.Hashes);
    EXPECT_EQ(device.Hashes, none.Hashes);
    // The run makes sounds (splashes, jewels, boosts, the gate), the same
    // ones every time, and finds every one it asks for.
    EXPECT_GT(device.SoundsMade, 5);
    EXPECT_EQ(device.SoundsMade, null.SoundsMade);
    EXPECT_EQ(device.SoundsMade, none.SoundsMade);
    EXPECT_TRUE(device.Missing.empty()) << device.Missing.front();
}

// The loudest sample of a stretch of the loopback's output, after the first
// 20 ms (a stopped source fades out over a few milliseconds).
int32_t Loudest(TAlAudioBackend& out, int32_t frames) {
    std::vector<int16_t> pcm;
    EXPECT_TRUE(out.Render(pcm, 882));
    EXPECT_TRUE(out.Render(pcm, frames));
    int32_t peak = 0;
    for (int16_t v : pcm)
        peak = std::max(peak, std::abs(int32_t(v)));
    return peak;
}

TEST_F(SoundGameTest, LoopbackHearsAPlacedSoundAndABurstAndSilenceAfterTheLevelStops) {
    StartAudio(TOutput::Loopback);
    TAlAudioBackend* out = Loopback();
    ASSERT_NE(out, nullptr);
    InstallGameHooks();
    ASSERT_TRUE(GameHooks.LoadLevel("Zestars.map"));
    TLevel& level = *CurrentLevel;
    TRollix* player = level.Player();
    ASSERT_NE(player, nullptr);
    // The level's sounds after its start are quiet here: no spout, no rain.
    for (int t = 0; t < 5; ++t)
        level.UpdateLevelSounds(true);
    EXPECT_LT(Loudest(*out, 4410), 50);

    // A placed loop right at the player.
    auto placed = std::make_unique<TLevelSound>(level.NextSoundId++);
    placed->SampleName = "Water\\Bublina vo vode.ogg";
    placed->Position = placed->HomePosition = player->Centre;
    placed->Params.Loop = 1;
    level.LevelSounds.push_back(std::move(placed));
    level.UpdateLevelSounds(true);
    ASSERT_NE(level.LevelSounds.back()->SoundKey, 0);
    // A boost's sound slot naming it waits while its pause runs.
    const int32_t id = level.LevelSounds.back()->Id;
    EXPECT_TRUE(level.BoostWorld.SoundSlotAllows(id));
    level.LevelSounds.back()->PauseCountdown = 10;
    EXPECT_FALSE(level.BoostWorld.SoundSlotAllows(id));
    EXPECT_TRUE(level.BoostWorld.SoundSlotAllows(id + 100));
    EXPECT_TRUE(level.BoostWorld.SoundSlotAllows(-1));
    level.LevelSounds.back()->PauseCountdown = 0;
    EXPECT_GT(Loudest(*out, 4410), 1000) << "the placed sound is heard";
    level.SoundLink.StopLevelSounds();
    level.LevelSounds.back()->Disabled = 1;
    level.UpdateLevelSounds(true);
    EXPECT_LT(Loudest(*out, 4410), 50) << "silent after the level's sounds stop";

    // A balloon bursts with its sample.
    player->MaterialKind = mkBalloon;
    level.Characters.Burst(*player, 3, mkBalloon);
    level.UpdateLevelSounds(true);
    EXPECT_GT(Loudest(*out, 4410), 1000) << "the burst is heard";
    level.SoundLink.StopLevelSounds();
    level.UpdateLevelSounds(true);
    EXPECT_LT(Loudest(*out, 4410), 50);
}

TEST_F(SoundGameTest, EverySoundNameTheCodeAndTheLevelsUseIsInTheArchive) {
    std::set<std::string> names;
    // Every sample name written out in the game's sources.
    const std::regex literal(R"re("((FX|Water|Acid|Boosts|Untitled|xRollix|Fazulky)\\\\[^"]*\.ogg)")re");
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(ROLLIX_SOURCE_DIR) + "/src")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator();
             ++it) {
            std::string n = (*it)[1];
            n = std::regex_replace(n, std::regex(R"(\\\\)"), "\\");
            names.insert(n);
        }
    }
    ASSERT_GT(names.size(), 40u);
    // The numbered ones the code puts together, and the boosts' defaults.
    for (const std::string& n : PreloadSampleNames("Zestars.map"))
        names.insert(n);
    for (int32_t type = 0; type < BoostTypeCount; ++type)
        if (const char* n = DefaultTakeSound(type); n && *n) names.insert(n);
    // The voices the characters say and the sounds of the library's animations.
    StartAudio(TOutput::None);
    InstallGameHooks();
    const std::vector<std::string> levels = ShippedLevels();
    ASSERT_FALSE(levels.empty());
    ASSERT_TRUE(GameHooks.LoadLevel(levels.front()));
    for (const char* n : {"xRollix\\au.ogg", "xRollix\\glo glo - topenie sa.ogg", "xRollix\\hicc.ogg",
                          "xRollix\\nadych.ogg", "xRollix\\brrrrr.ogg", "xRollix\\mmm.ogg", "xRollix\\o.ogg"})
        names.insert(n);
    ASSERT_FALSE(CurrentLevel->FrameAnims.Templates.empty())
        << "the library's animations are read with the level";
    for (const auto& t : CurrentLevel->FrameAnims.Templates)
        if (!t->SoundName.empty()) names.insert(t->SoundName);
    // Every shipped level's own names.
    for (const std::string& name : levels) {
        ASSERT_TRUE(GameHooks.LoadLevel(name)) << name;
        for (const std::string& n : CurrentLevel->SoundLink.SampleNames())
            names.insert(n);
    }
    for (const std::string& n : names) {
        EXPECT_TRUE(MassFileExists(AppDir + "Sounds\\" + n)) << n << " is not in the archive";
        EXPECT_GE(SoundMan->FindSampleIndex(n), 0) << n << " is not in Rollix.SoundLib";
    }
    // And every library entry decodes.
    for (size_t i = 0; i < SoundMan->Samples.size(); ++i) {
        SoundMan->UploadSample(int32_t(i));
        EXPECT_TRUE(SoundMan->Samples[i].Loaded && SoundMan->Samples[i].Frames > 0)
            << SoundMan->Samples[i].Name;
    }
}

// Every shipped level, loaded as the game loads it and played headless (by
// its shipped replay when one comes with it, else standing idle): no sample
// is decoded once the level is loaded, and every frame of the faces and
// voices it plays, with the coat each character wears, is resident.
TEST_F(SoundGameTest, ShippedLevelsPlayWithoutDecodingOrUploadingAfterLoading) {
    StartAudio(TOutput::None);
    InstallGameHooks();
    InitRenderContext(std::make_unique<TNullRenderBackend>());
    const std::map<std::string, TReplayFile> replays = ShippedReplays();
    EXPECT_FALSE(replays.empty());
    const TInputScript idle;
    int32_t replayed = 0;
    for (const std::string& name : ShippedLevels()) {
        SCOPED_TRACE(name);
        FillRandomTable();
        Seed(100);
        ASSERT_TRUE(GameHooks.LoadLevel(name));
        TLevel* level = CurrentLevel;
        int32_t ticks = 1000;
        if (auto it = replays.find(UpperAnsi(name)); it != replays.end()) {
            level->UseReplay(it->second);
            level->RestartLevel(true, false);
            ticks = level->Replay.LastReplayTick() + 200;
            ++replayed;
        }
        std::vector<bool> loaded;
        for (const TSampleRecord& r : SoundMan->Samples)
            loaded.push_back(r.Loaded);
        const int32_t decodes = SoundMan->Decodes;
        int32_t ran = 0;
        // Until the level hands over to another (whose loading may decode).
        while (ran < ticks && CurrentLevel == level && level->SwitchTarget.empty()) {
            const int32_t before = SoundMan->Decodes;
            RunScriptedTicks(1, idle, nullptr);
            if (CurrentLevel != level) break;
            ++ran;
            if (SoundMan->Decodes != before)
                for (size_t i = 0; i < loaded.size(); ++i)
                    if (SoundMan->Samples[i].Loaded && !loaded[i]) {
                        ADD_FAILURE() << SoundMan->Samples[i].Name << " decoded in tick " << ran;
                        loaded[i] = true;
                    }
        }
        EXPECT_GT(ran, 50);
        if (CurrentLevel != level) continue;
        EXPECT_EQ(SoundMan->Decodes, decodes) << "samples decoded while the level played";
        for (const auto& anim : level->FrameAnims.Live)
            for (const TMyTexture* frame : anim->Frames) {
                if (!frame || !frame->Exists) continue;
                EXPECT_TRUE(frame->IsUploaded()) << anim->Name << ": " << frame->Name;
                // A character's face shows the frame in its own coat.
                const std::string ball = "Rollixs\\MubAnims\\MubBall ";
                if (frame->Name.size() != 31 || frame->Name.compare(0, ball.size(), ball) != 0) continue;
                for (const auto& c : level->Characters.Items) {
                    const std::string coat = CoatName(c->FigureNumber);
                    if (coat.empty()) continue;
                    const TMyTexture* worn =
                        TexLib.TextureByName("Rollixs\\MubAnims\\" + coat + frame->Name.substr(24));
                    if (worn && worn->Exists) EXPECT_TRUE(worn->IsUploaded()) << worn->Name;
                }
            }
    }
    EXPECT_GT(replayed, 0);
}

// A level played again after others were loaded in its place finds its
// samples still decoded: a second round through the shipped levels decodes
// nothing, and what stays loaded keeps within the budget.
TEST_F(SoundGameTest, LevelsLoadedAgainDecodeNothing) {
    StartAudio(TOutput::None);
    InstallGameHooks();
    const std::vector<std::string> levels = ShippedLevels();
    ASSERT_GE(levels.size(), 2u);
    for (const std::string& name : levels)
        ASSERT_TRUE(GameHooks.LoadLevel(name)) << name;
    const int32_t decodes = SoundMan->Decodes;
    EXPECT_GT(decodes, 0);
    for (const std::string& name : levels) {
        ASSERT_TRUE(GameHooks.LoadLevel(name)) << name;
        EXPECT_EQ(SoundMan->Decodes, decodes) << name << " decoded its samples again";
    }
    EXPECT_LE(SoundMan->LoadedBytes(), SoundMan->SampleMemoryBudget);
}

} // namespace
