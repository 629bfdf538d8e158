// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The sound manager against a recording output: what it sends for gain,
// pitch and position, the distance rules, wobble, loops, the placed sounds'
// pauses, the sample library and its index file.
#include "audio/SoundMan.h"

#include "SoundGen.h"
#include "app/FileSave.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/Random.h"
#include "assets/ByteStream.h"
#include "assets/MassFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Records what reaches the output, per source, and counts the calls.
class TRecordingOutput : public TAudioBackend {
  public:
    // Gain and Pitch start at -1, so a value the manager never sent can be told apart from a real
    // 0 or 1.
    struct TSource {
        uint32_t Buffer = 0;
        float Gain = -1.0f, Pitch = -1.0f;
        float X = 0, Y = 0, Z = 0;
        bool Looping = false, Playing = false;
        // Counts every pitch call on this source, so a test can show that an unchanged pitch is
        // not sent again.
        int32_t PitchCalls = 0;
    };
    struct TBuffer {
        int32_t Channels = 0, Rate = 0, Frames = 0;
    };
    // Buffers and sources draw names from the single NextName counter, which starts at 1. A
    // source's Buffer of 0 therefore means no buffer was ever attached.
    std::map<uint32_t, TSource> Sources;
    std::map<uint32_t, TBuffer> Buffers;
    uint32_t NextName = 1;
    float ListenerX = 0, ListenerY = 0, ListenerGain = -1;
    // Every pitch sent, in order, across all sources.
    std::vector<float> PitchesSent;

    bool HasDevice() const override { return true; }
    // The PCM is ignored; only the format and frame count are kept for the checks.
    uint32_t CreateBuffer(int32_t channels, int32_t rate, const int16_t*, int32_t frames) override {
        Buffers[NextName] = {channels, rate, frames};
        return NextName++;
    }
    bool IsBuffer(uint32_t b) override { return Buffers.count(b) != 0; }
    void DeleteBuffer(uint32_t b) override { Buffers.erase(b); }
    uint32_t CreateSource() override {
        Sources[NextName] = {};
        return NextName++;
    }
    bool IsSource(uint32_t s) override { return Sources.count(s) != 0; }
    void DeleteSource(uint32_t s) override { Sources.erase(s); }
    // The at() setters throw std::out_of_range for an unknown name, so a call on a deleted source
    // fails the test loudly.
    void SetSourceBuffer(uint32_t s, uint32_t b) override { Sources.at(s).Buffer = b; }
    void SetSourceGain(uint32_t s, float g) override { Sources.at(s).Gain = g; }
    void SetSourcePitch(uint32_t s, float p) override {
        Sources.at(s).Pitch = p;
        ++Sources.at(s).PitchCalls;
        PitchesSent.push_back(p);
    }
    void SetSourcePosition(uint32_t s, float x, float y, float z) override {
        auto& src = Sources.at(s);
        src.X = x, src.Y = y, src.Z = z;
    }
    void SetSourceLooping(uint32_t s, bool l) override { Sources.at(s).Looping = l; }
    void PlaySource(uint32_t s) override { Sources.at(s).Playing = true; }
    void StopSource(uint32_t s) override { Sources.at(s).Playing = false; }
    // The count is checked first, so a deleted source reports not playing instead of throwing.
    bool SourcePlaying(uint32_t s) override { return Sources.count(s) && Sources.at(s).Playing; }
    void SetListener(float x, float y, float gain) override {
        ListenerX = x, ListenerY = y, ListenerGain = gain;
    }
};

// Fills seconds × rate frames of a sine, counting the phase across interleaved samples. Half a
// second at 22050 Hz gives 11025 frames, the Mono frame count checked below.
std::vector<uint8_t> OggOf(int32_t channels, int32_t rate, float seconds) {
    std::vector<float> s(size_t(seconds * float(rate)) * size_t(channels));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.5f * std::sin(float(i) * 0.05f);
    return EncodeOggVorbis(s, channels, rate, 0.3f);
}

// A sound file that ends in the middle of its sound: two thirds of it.
std::vector<uint8_t> CutShort(std::vector<uint8_t> file) {
    // Keeps the first two thirds of the bytes, so a 3000-byte file becomes 2000 bytes.
    file.resize(file.size() * 2 / 3);
    return file;
}

// An archive with a few samples and their index, the manager over it.
class SoundManFixture : public testing::Test {
  protected:
    // The index order fixes the sample indices the tests use: Mono 0, Stereo 1, Wobble 2, Missing
    // 3, Cut 4. The archive is saved before MassFile.Create, and the manager is built last, after
    // the wobble and random tables are filled.
    void SetUp() override {
        // The process id in the directory name keeps parallel test processes apart.
        Dir = fs::temp_directory_path() / ("rollix-soundman-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
        // Ends with a slash because file names are appended by plain concatenation, as with
        // "Rollix.msf" below.
        AppDir = Dir.string() + "/";
        std::vector<TSampleRecord> lib;
        auto add = [&](const std::string& name, TSoundParams p) {
            TSampleRecord r;
            r.Name = name;
            r.Params = p;
            lib.push_back(r);
        };
        add("FX\\Mono.ogg", {});
        add("FX\\Stereo one!.ogg", {});
        TSoundParams wob;
        wob.Wobble = 1;
        add("FX\\Wobble.ogg", wob);
        // Listed in the index but given no archive entry.
        add("FX\\Missing.ogg", {});
        // Listed and stored, but cut short by CutShort.
        add("FX\\Cut.ogg", {});
        TByteWriter w;
        WriteSoundLib(w, lib);
        std::vector<TMassFileInput> entries = {{"Sounds\\", "Rollix.SoundLib", w.Bytes},
                                               {"Sounds\\FX\\", "Mono.ogg", OggOf(1, 22050, 0.5f)},
                                               {"Sounds\\FX\\", "Stereo one!.ogg", OggOf(2, 44100, 0.25f)},
                                               {"Sounds\\FX\\", "Wobble.ogg", OggOf(1, 22050, 2.0f)},
                                               {"Sounds\\FX\\", "Cut.ogg", CutShort(OggOf(1, 22050, 2.0f))}};
        std::vector<uint8_t> archive;
        std::string why;
        ASSERT_TRUE(WriteMassFile(entries, archive, why)) << why;
        ASSERT_TRUE(SaveFileAtomic(AppDir + "Rollix.msf", archive));
        MassFile.Clear();
        MassFile.Create();
        BuildWobbleTable();
        FillRandomTable();
        Man = std::make_unique<TSoundMan>(&Out);
    }
    // The manager is released before the archive is cleared and the directory removed.
    void TearDown() override {
        Man.reset();
        MassFile.Clear();
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    // Throws if the sound's source has already been deleted from the output.
    TRecordingOutput::TSource& SourceOf(const TMySound* s) { return Out.Sources.at(s->Source); }

    fs::path Dir;
    TRecordingOutput Out;
    // Man is declared after Out, so it is destroyed before the output it was given, even without
    // the reset in TearDown.
    std::unique_ptr<TSoundMan> Man;
};

TEST_F(SoundManFixture, LibraryUploadsMonoAndStereoAndNeverRetriesAFailure) {
    ASSERT_EQ(Man->Samples.size(), 5u);
    // Names compare upper-cased; spaces and "!" are plain characters.
    EXPECT_EQ(Man->FindSampleIndex("fx\\stereo ONE!.ogg"), 1);
    EXPECT_EQ(Man->FindSample("FX\\Nothing.ogg"), nullptr);
    Man->LoadSampleByName("FX\\Mono.ogg");
    Man->LoadSampleByName("FX\\Stereo one!.ogg");
    const TSampleRecord& mono = Man->Samples[0];
    const TSampleRecord& stereo = Man->Samples[1];
    ASSERT_TRUE(mono.Loaded && stereo.Loaded);
    EXPECT_EQ(Out.Buffers.at(mono.Buffer).Channels, 1);
    EXPECT_EQ(Out.Buffers.at(stereo.Buffer).Channels, 2);
    EXPECT_EQ(Out.Buffers.at(stereo.Buffer).Rate, 44100);
    // 0.5 s at 22050 Hz.
    EXPECT_EQ(mono.Frames, 11025);
    // Snapshot taken so the retry below can be shown to upload nothing new.
    const size_t buffers = Out.Buffers.size();
    Man->LoadSampleByName("FX\\Missing.ogg");
    EXPECT_TRUE(Man->Samples[3].Failed);
    EXPECT_FALSE(Man->Samples[3].Loaded);
    // A record marked Failed is not decoded or uploaded again.
    Man->UploadSample(3);
    EXPECT_EQ(Out.Buffers.size(), buffers);
    // A failed sample still makes a sound, which plays silence and ends at once.
    TMySound* s = Man->CreateSoundByName("FX\\Missing.ogg");
    ASSERT_NE(s, nullptr);
    // 0 is a name the recording output never issues, so no buffer is attached.
    EXPECT_EQ(SourceOf(s).Buffer, 0u);
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
    // Releasing deletes every buffer from the output and clears Loaded on each record.
    Man->ReleaseAllSamples();
    EXPECT_TRUE(Out.Buffers.empty());
    EXPECT_FALSE(Man->Samples[0].Loaded);
}

// Listener at the origin; a sound placed at (x, y) with the block given.
struct TDistanceCase {
    // The case label, which also becomes the test name.
    const char* What;
    float X, Y, Near, Far, Depth, NearPitch, FarPitch, PitchPercent;
    int32_t VolumePercent;
    float Volume, PitchFactor;
    bool Audible;
    // Expected gain and pitch on the source. Both are checked only when Audible is true.
    float Gain, Pitch;
};

class SoundManDistance : public SoundManFixture, public testing::WithParamInterface<TDistanceCase> {};

// Wobble is turned off so the pitch comes only from the distance pitch, PitchPercent and
// PitchFactor.
TEST_P(SoundManDistance, GainPitchAndRange) {
    const TDistanceCase c = GetParam();
    TMySound* s = Man->CreateSoundByName("FX\\Wobble.ogg");
    ASSERT_NE(s, nullptr);
    s->Params.NearDistance = c.Near;
    s->Params.FarDistance = c.Far;
    s->Params.Depth = c.Depth;
    s->Params.NearPitch = c.NearPitch;
    s->Params.FarPitch = c.FarPitch;
    s->Params.PitchPercent = c.PitchPercent;
    s->Params.VolumePercent = c.VolumePercent;
    s->Wobble = 0;
    s->Volume = c.Volume;
    s->PitchFactor = c.PitchFactor;
    s->Position = {c.X, c.Y};
    s->Play();
    const int32_t key = s->Key;
    const uint32_t source = s->Source;
    // Listener at the origin; the update places, scales or drops the sound.
    Man->Update({0.0f, 0.0f}, 1);
    EXPECT_EQ(Man->FindSound(key) != nullptr, c.Audible) << c.What;
    if (!c.Audible) {
        // An inaudible one-shot is gone from the manager and its source from the output after this
        // single update.
        EXPECT_FALSE(Out.Sources.count(source))
            << c.What << ": a one-shot out of range is removed with its source";
        return;
    }
    const auto& src = Out.Sources.at(source);
    EXPECT_NEAR(src.Gain, c.Gain, 1e-4f) << c.What;
    EXPECT_NEAR(src.Pitch, c.Pitch, 1e-5f) << c.What;
    EXPECT_TRUE(std::isfinite(src.Pitch) && src.Pitch > 0.0f) << c.What;
    EXPECT_FLOAT_EQ(src.X, c.X);
    EXPECT_FLOAT_EQ(src.Y, c.Y);
    // The block's Depth becomes the source's z coordinate.
    EXPECT_FLOAT_EQ(src.Z, c.Depth);
    EXPECT_FLOAT_EQ(Out.ListenerGain, 1.0f);
}

// "between near and far": 300 lies one third of the way from far 600 down to near 150, so the gain
// is (600 − 300) / (600 − 150) = 1/3. "diagonal out": 430 on each axis lies within the box, yet
// the distance is about 608, beyond 600. "distance pitch, factor twice": 300 is halfway between
// 100 and 500, so the distance pitch is 100 %, giving 1.1 × 1.1 × 0.9. "zero pitch factor": the
// pitch stays at 1/1024.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundManDistance,
    testing::Values(
        TDistanceCase{"between near and far", 300, 0, 150, 600, 0, 0, 0, 100, 100, 1, 1, true, 1.0f / 3.0f,
                      1},
        TDistanceCase{"within near", 0, 100, 150, 600, 0, 0, 0, 100, 100, 1, 1, true, 1, 1},
        TDistanceCase{"at far", 600, 0, 150, 600, 0, 0, 0, 100, 100, 1, 1, true, 0, 1},
        TDistanceCase{"beyond far", 0, 601, 150, 600, 0, 0, 0, 100, 100, 1, 1, false, 0, 0},
        TDistanceCase{"box test first", 610, 10, 150, 600, 0, 0, 0, 100, 100, 1, 1, false, 0, 0},
        TDistanceCase{"depth counts", 0, 0, 150, 600, 300, 0, 0, 100, 100, 1, 1, true, 1.0f / 3.0f, 1},
        TDistanceCase{"diagonal out", 430, 430, 150, 600, 0, 0, 0, 100, 100, 1, 1, false, 0, 0},
        TDistanceCase{"volumes multiply", 100, 0, 150, 600, 0, 0, 0, 100, 50, 0.5f, 1, true, 0.25f, 1},
        TDistanceCase{"silent volume is dropped", 100, 0, 150, 600, 0, 0, 0, 100, 100, 0, 1, false, 0, 0},
        TDistanceCase{"distance pitch, factor twice", 300, 0, 100, 500, 0, 80, 120, 90, 100, 1, 1.1f, true,
                      (1 - 0.5f) * std::exp2(-2.0f), 1.1f * 1.1f * 0.9f},
        TDistanceCase{"distance pitch near", 50, 0, 100, 500, 0, 80, 120, 100, 100, 1, 1, true, 1, 0.8f},
        TDistanceCase{"100 and 100 is no distance pitch", 300, 0, 100, 500, 0, 100, 100, 100, 100, 1, 1.5f,
                      true, (1 - 0.5f) * std::exp2(-2.0f), 2.25f},
        TDistanceCase{"near equal far", 0, 200, 200, 200, 0, 0, 0, 100, 100, 1, 1, true, 1, 1},
        TDistanceCase{"zero pitch factor stays positive", 0, 0, 150, 600, 0, 0, 0, 100, 100, 1, 0, true, 1,
                      1.0f / 1024.0f},
        TDistanceCase{"pitch percent not a number", 0, 0, 150, 600, 0, 0, 0, NAN, 100, 1, 1, true, 1, 1}),
    [](const testing::TestParamInfo<TDistanceCase>& i) {
        // gtest allows only letters, digits and underscores in test names, so every other
        // character becomes '_'.
        std::string n = i.param.What;
        for (char& ch : n)
            if (!std::isalnum(uint8_t(ch))) ch = '_';
        return n;
    });

TEST_F(SoundManFixture, WobbleFollowsTheTableAndPitchIsSentOnlyWhenItChanges) {
    // The table wanders within 12.5 % of 1 and ends at 1, the same every time.
    const auto first = WobbleTable;
    // Building the table again gives an identical table, so the wobble is the same on every run.
    BuildWobbleTable();
    EXPECT_EQ(first, WobbleTable);
    EXPECT_NEAR(WobbleTable.back(), 1.0f, 0.01f);
    for (float w : WobbleTable)
        EXPECT_TRUE(w >= 0.875f - 1e-6f && w <= 1.125f + 1e-6f);

    TMySound* s = Man->CreateSoundByName("FX\\Wobble.ogg");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Wobble, 1) << "the switch comes from the sample's block";
    s->Position = {10, 0};
    s->Play();
    // With updates of 1 tick, the cursor steps one table entry per update, wrapping at
    // WobbleTableSize.
    const int32_t start = s->WobbleCursor;
    for (int t = 1; t <= 20; ++t) {
        Man->Update({0, 0}, 1);
        EXPECT_FLOAT_EQ(SourceOf(s).Pitch, WobbleTable[size_t((start + t) % WobbleTableSize)]);
    }
    // Without wobble the pitch goes out once, however many updates follow.
    s->Wobble = 0;
    // One update after the switch lets any final pitch go out before the calls are counted.
    Man->Update({0, 0}, 1);
    const int32_t calls = SourceOf(s).PitchCalls;
    for (int t = 0; t < 10; ++t)
        Man->Update({0, 0}, 1);
    EXPECT_EQ(SourceOf(s).PitchCalls, calls);
}

TEST_F(SoundManFixture, OneShotEndsWithItsSampleLoopGoesOnAndStopLevelSounds) {
    int level = 0;
    // A sound created while CurrentLevel is set belongs to that level; one created with it null
    // does not.
    Man->CurrentLevel = &level;
    // 0.5 s of sample: 50 ticks at pitch 1, 25 at pitch 2.
    TMySound* once = Man->CreateSoundByName("FX\\Mono.ogg");
    TMySound* fast = Man->CreateSoundByName("FX\\Mono.ogg");
    TMySound* loop = Man->CreateLoopSoundByName("FX\\Mono.ogg", {0, 0});
    ASSERT_TRUE(once && fast && loop);
    // Twice the speed halves the life: the fast sound is seen on 24 updates against 49, and is
    // gone on the update that reaches its end.
    fast->Params.PitchPercent = 200.0f;
    const int32_t onceKey = once->Key, fastKey = fast->Key, loopKey = loop->Key;
    once->Play();
    fast->Play();
    loop->Play();
    EXPECT_TRUE(SourceOf(loop).Looping);
    EXPECT_FALSE(SourceOf(once).Looping);
    int onceTicks = 0, fastTicks = 0;
    for (int t = 0; t < 80; ++t) {
        Man->Update({0, 0}, 1);
        onceTicks += Man->FindSound(onceKey) != nullptr;
        fastTicks += Man->FindSound(fastKey) != nullptr;
    }
    EXPECT_EQ(onceTicks, 49);
    EXPECT_EQ(fastTicks, 24);
    ASSERT_NE(Man->FindSound(loopKey), nullptr);
    EXPECT_TRUE(Man->FindSound(loopKey)->IsPlaying());

    // The game's own sounds (no level) stay; the level's go; silencing keeps them.
    Man->CurrentLevel = nullptr;
    TMySound* own = Man->CreateSoundByName("FX\\Wobble.ogg");
    Man->CurrentLevel = &level;
    TMySound* levels = Man->CreateSoundByName("FX\\Wobble.ogg");
    own->Play();
    levels->Play();
    // Silencing stops the level's sound but leaves it in Sounds, which still holds 2.
    Man->SilenceLevel(&level);
    EXPECT_FALSE(levels->IsPlaying());
    EXPECT_TRUE(own->IsPlaying());
    EXPECT_EQ(Man->Sounds.size(), 2u);
    // Stopping removes the level's sounds and its loop, leaving only own.
    Man->StopLevelSounds();
    EXPECT_TRUE(Man->LoopSounds.empty());
    ASSERT_EQ(Man->Sounds.size(), 1u);
    EXPECT_EQ(Man->Sounds[0].get(), own);
    // Key 0 matches no sound, and the loop was already removed, so both calls report failure.
    EXPECT_FALSE(Man->RemoveSound(0));
    EXPECT_FALSE(Man->RemoveSound(loopKey));
    EXPECT_TRUE(Man->RemoveSound(own->Key));
}

// The pass loads what the levels need and keeps what it loaded before: a
// level loaded again, or a voice no level listed, is never decoded again in
// play. Only beyond the memory budget are the samples no level needs and no
// sound holds given back, until the rest fits.
TEST_F(SoundManFixture, PrepareForLevelsLoadsNeedsAndKeepsTheRestWithinTheBudget) {
    // The unknown "FX\Nothing.ogg" is passed over; only the two library samples are decoded, and
    // Stereo stays unloaded.
    Man->PrepareForLevels({{"FX\\Mono.ogg", "FX\\Nothing.ogg"}, {"FX\\Wobble.ogg"}});
    EXPECT_TRUE(Man->Samples[0].Loaded);
    EXPECT_TRUE(Man->Samples[2].Loaded);
    EXPECT_FALSE(Man->Samples[1].Loaded);
    EXPECT_EQ(Out.Buffers.size(), 2u);
    EXPECT_EQ(Man->Decodes, 2);
    // The new level adds Stereo, and the samples loaded before are kept while within the budget.
    Man->PrepareForLevels({{"FX\\Stereo one!.ogg"}});
    for (int i : {0, 1, 2})
        EXPECT_TRUE(Man->Samples[size_t(i)].Loaded) << Man->Samples[size_t(i)].Name << " is kept";
    EXPECT_EQ(Man->Decodes, 3);
    Man->PrepareForLevels({{"FX\\Mono.ogg"}, {"FX\\Wobble.ogg"}});
    EXPECT_EQ(Man->Decodes, 3) << "back to the first levels: nothing to decode";
    // 0.5 s mono, 0.25 s stereo at twice the rate, 2 s mono: 16-bit samples.
    const int64_t all = Man->LoadedBytes();
    // Frames × channels × 2 bytes: Mono 11025 frames, Stereo 11025 frames × 2, Wobble 44100
    // frames, so 154350 bytes.
    EXPECT_EQ(all, (11025 + 2 * 11025 + 44100) * 2);
    EXPECT_LE(all, DefaultSampleMemoryBudget);

    // Over the budget: the mono sample, needed by no level and held by no
    // sound, goes; the wobble a sound still holds stays.
    TMySound* held = Man->CreateSoundByName("FX\\Wobble.ogg");
    ASSERT_NE(held, nullptr);
    // One byte over the budget: dropping Mono (22050 bytes) is enough, so nothing else has to go.
    Man->SampleMemoryBudget = all - 1;
    Man->PrepareForLevels({{"FX\\Stereo one!.ogg"}});
    EXPECT_FALSE(Man->Samples[0].Loaded);
    EXPECT_TRUE(Man->Samples[1].Loaded) << "a level needs it";
    EXPECT_TRUE(Man->Samples[2].Loaded) << "a sound holds it";
    EXPECT_EQ(Out.Buffers.size(), 2u);
    EXPECT_LE(Man->LoadedBytes(), Man->SampleMemoryBudget);
    // With a budget of 0, nothing more is given back, because Stereo is needed and Wobble is held.
    // The budget is exceeded rather than a needed sample dropped.
    Man->SampleMemoryBudget = 0;
    Man->PrepareForLevels({{"FX\\Stereo one!.ogg"}});
    EXPECT_TRUE(Man->Samples[1].Loaded && Man->Samples[2].Loaded) << "needed or held: kept over any budget";
    EXPECT_EQ(Man->Decodes, 3);
    // A name the pass asks for and the library lacks is not recorded in Missing.
    EXPECT_TRUE(Man->Missing.empty()) << "the pass asks for names the library may not hold";
}

// A sample whose file is cut short fails whole: nothing of it is handed to
// the output, it plays silence and is never decoded again.
TEST_F(SoundManFixture, ADamagedSampleFailsWholeAndIsNeverRetried) {
    std::vector<std::string> log;
    // The sink captures log lines so the test can check that the failure is logged exactly once,
    // naming the file.
    SetLogSink([&](const std::string& line) { log.push_back(line); });
    Man->LoadSampleByName("FX\\Cut.ogg");
    const TSampleRecord& cut = Man->Samples[4];
    EXPECT_TRUE(cut.Failed);
    EXPECT_FALSE(cut.Loaded);
    EXPECT_EQ(cut.Frames, 0);
    EXPECT_TRUE(Out.Buffers.empty());
    TMySound* s = Man->CreateSoundByName("FX\\Cut.ogg");
    ASSERT_NE(s, nullptr);
    s->Play();
    EXPECT_EQ(SourceOf(s).Buffer, 0u) << "silence";
    // Creating and playing a sound for the failed sample did not decode it a second time.
    EXPECT_EQ(Man->Decodes, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("FX\\Cut.ogg"), std::string::npos);
    // The sink is removed because the lambda captures log by reference and log dies when the test
    // ends.
    SetLogSink(nullptr);
}

// Listener at (100, 100). (100, 699) is 599 away and in range; (100, 700) is exactly 600 away and
// out. (520, 520) is about 594 away and in range; (530, 530) is about 608 away and out.
TEST_F(SoundManFixture, RangeAndCreatingNear) {
    Man->Update({100, 100}, 1);
    EXPECT_TRUE(Man->IsInRange({100, 699}, 600, 0));
    EXPECT_FALSE(Man->IsInRange({100, 700}, 600, 0));
    EXPECT_FALSE(Man->IsInRange({100, 100}, 600, 600));
    EXPECT_TRUE(Man->IsInRange({520, 520}, 600, 0));
    EXPECT_FALSE(Man->IsInRange({530, 530}, 600, 0)) << "inside the box, outside the circle";
    // (800, 100) is 700 from the listener.
    EXPECT_EQ(Man->CreateSoundNear("FX\\Mono.ogg", {800, 100}, -1), nullptr) << "700 away, far 600";
    const int32_t next = Man->NextKey;
    // With a far distance of 800, the same point is in range and yields the next key.
    EXPECT_EQ(Man->SoundKeyNear("FX\\Mono.ogg", {800, 100}, 800), next);
    EXPECT_EQ(Man->CreateSoundNear("FX\\Nothing.ogg", {100, 100}, -1), nullptr);
    // A name absent from the library gives key 0.
    EXPECT_EQ(Man->SoundKeyByName("FX\\Nothing.ogg"), 0);
}

// A placed sound with pauses 50 and 150 waits 50 … 149 ticks after each
// play, the same on every replay of the level.
TEST_F(SoundManFixture, PlacedSoundPausesRepeatOnReplay) {
    TLevelSound placed(1);
    placed.SampleName = "FX\\Mono.ogg";
    placed.Position = placed.HomePosition = {50, 0};
    placed.PauseMin = 50;
    placed.PauseMax = 150;
    placed.RandomPitch = 120;
    auto run = [&] {
        // Refilling the random table before each run repeats the same pause sequence.
        FillRandomTable();
        ResetLevelSound(placed);
        std::vector<int32_t> starts;
        int32_t key = 0;
        for (int t = 0; t < 3000; ++t) {
            // A change to a new nonzero key marks a fresh play of the placed sound.
            StepLevelSound(placed, *Man, {});
            if (placed.SoundKey != key && placed.SoundKey != 0) {
                starts.push_back(t);
                // The next pause starts with the play.
                EXPECT_GE(placed.PauseCountdown, 50);
                EXPECT_LE(placed.PauseCountdown, 149);
            }
            key = placed.SoundKey;
            Man->Update({0, 0}, 1);
        }
        return starts;
    };
    const std::vector<int32_t> first = run();
    ASSERT_GT(first.size(), 10u);
    EXPECT_EQ(first[0], 0);
    for (size_t i = 1; i < first.size(); ++i) {
        // The pause runs while the sample plays (at most 50 ticks): the next
        // start comes when both are over.
        const int32_t wait = first[i] - first[i - 1];
        EXPECT_GE(wait, 50) << i;
        EXPECT_LE(wait, 151) << i;
    }
    // The second run, from a refilled table and a reset sound, starts on exactly the same ticks.
    EXPECT_EQ(run(), first);
    // Out of range or behind a hidden boost the sound goes.
    Man->Update({5000, 0}, 1);
    StepLevelSound(placed, *Man, {});
    EXPECT_EQ(placed.SoundKey, 0);
    Man->Update({0, 0}, 1);
    StepLevelSound(placed, *Man, {true, false, {0, 0}});
    EXPECT_EQ(placed.SoundKey, 0);
}

// Record 2 has an empty name, so the index also covers a zero-length string.
TEST(SoundLibFile, RoundTripAndDamagedIndex) {
    std::vector<TSampleRecord> lib(3);
    lib[0].Name = "FX\\Crep.ogg";
    lib[1].Name = "xRollix\\ja !.ogg";
    lib[1].Params.Loop = 1;
    lib[1].Params.FarDistance = 1000;
    lib[2].Name = "";
    TByteWriter w;
    WriteSoundLib(w, lib);
    // int32 3, then uint16 11 "FX\Crep.ogg" and its block …
    ASSERT_EQ(w.Bytes.size(), 4u + 3u * 34u + 11u + 16u);
    EXPECT_EQ(w.Bytes[0], 3);
    EXPECT_EQ(w.Bytes[4], 11);
    // The name length is little-endian: 11, then 0.
    EXPECT_EQ(w.Bytes[5], 0);
    {
        TByteReader in(w.Bytes);
        std::vector<TSampleRecord> back;
        ASSERT_TRUE(ReadSoundLib(in, back));
        ASSERT_EQ(back.size(), 3u);
        EXPECT_EQ(back[1].Name, "xRollix\\ja !.ogg");
        EXPECT_EQ(back[1].Params.Loop, 1);
        // Index is the record's position in the file.
        EXPECT_EQ(back[1].Index, 1);
        TByteWriter again;
        WriteSoundLib(again, back);
        EXPECT_EQ(again.Bytes, w.Bytes);
    }
    // Every prefix is refused, and fewer than the three records come back.
    for (size_t cut = 0; cut < w.Bytes.size(); ++cut) {
        TByteReader in(std::vector<uint8_t>(w.Bytes.begin(), w.Bytes.begin() + long(cut)));
        std::vector<TSampleRecord> back;
        EXPECT_FALSE(ReadSoundLib(in, back)) << cut;
        EXPECT_LT(back.size(), 3u);
    }
    // A negative count, one more than the records present, and the largest int32 are each refused.
    for (int32_t count : {-1, 4, 0x7FFFFFFF}) {
        std::vector<uint8_t> bad = w.Bytes;
        std::memcpy(bad.data(), &count, 4);
        TByteReader in(bad);
        std::vector<TSampleRecord> back;
        EXPECT_FALSE(ReadSoundLib(in, back)) << count;
    }
}

} // namespace
