// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameplay/FrmAnim.h"
#include "assets/ByteStream.h"
#include "assets/TexLib.h"
#include "world/SplineObj.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace {
// Frames named "Anim\f0.png" … that the texture library holds.
std::vector<std::string> FrameNames(int32_t n) {
    // Frame i is always named from its index, so FrameNames(i + 1).back() is the name of frame i;
    // Texture below relies on that to find, for example, "Anim\f9.png" for i = 9.
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i)
        names.push_back("Anim\\f" + std::to_string(i) + ".png");
    return names;
}

// Every test starts with the global texture library holding the twelve frame names in order, so
// any animation of up to 12 frames finds a texture for each frame; TearDown empties the library
// again so no test sees textures from another.
class FrmAnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clearing first makes TexLib.Textures.size() count from 0, so each texture's index equals
        // its position and its frame number.
        TexLib.Clear();
        for (const std::string& n : FrameNames(12))
            TexLib.Textures.push_back(
                std::make_unique<TMyTexture>(&TexLib, int32_t(TexLib.Textures.size()), n));
    }
    void TearDown() override { TexLib.Clear(); }
    TMyTexture* Texture(int32_t i) { return TexLib.TextureByName(FrameNames(i + 1).back()); }

    // A live animation of n frames at fps.
    TFrmAnim* Make(TFrmAnimMan& man, const std::string& name, int32_t n, int32_t fps, bool looping) {
        // AddLive puts the animation into the manager's live list, which is what StepAll advances
        // in the tests below.
        TFrmAnim* a = man.AddLive(name);
        a->SetFrames(FrameNames(n));
        a->FramesPerSecond = fps;
        a->Looping = looping;
        a->Rewind();
        return a;
    }
};

// Records the sounds an animation starts and stops.
class TKeptSounds : public TSoundSink {
  public:
    std::vector<std::pair<std::string, TVec2>> Started;
    std::map<int32_t, bool> Playing;
    int32_t NextKey = 1;
    // Each start is handed the next key, counting from 1, and is marked playing; StopKept only
    // sets the flag to false, so a stopped key stays in the map and can still be read.
    int32_t StartKept(const std::string& name, TVec2 at, const TSoundPlay&) override {
        Started.push_back({name, at});
        Playing[NextKey] = true;
        return NextKey++;
    }
    // A key that was never handed out counts as not playing.
    bool KeptPlaying(int32_t key) const override {
        auto it = Playing.find(key);
        return it != Playing.end() && it->second;
    }
    void StopKept(int32_t key) override { Playing[key] = false; }
};

// Serialises one animation into a fresh buffer, so records can be compared byte for byte or cut
// and patched.
std::vector<uint8_t> Record(const TFrmAnim& a) {
    TByteWriter w;
    a.WriteRecord(w);
    return w.Bytes;
}
} // namespace

// Ten frames at ten per second give 100 ms a frame and Length 1000; at 10 ms a tick, tick 89 has
// 890 ms elapsed (frame 8), tick 90 has 900 ms (frame 9), and tick 100 reaches Length, runs the
// callback once and returns to frame 0.
TEST_F(FrmAnimTest, TenFramesAtTenPerSecondShowFrameNineAtTick90AndStopAtTick100) {
    TFrmAnimMan man;
    TFrmAnim* a = Make(man, "Animations\\0052.gms", 10, 10, false);
    EXPECT_EQ(a->Length, 1000);
    int32_t finished = 0, finishedAt = 0;
    a->OnFinish = [&](TFrmAnim&) { ++finished; };
    a->Play(false, true);
    for (int32_t tick = 1; tick <= 120; ++tick) {
        man.StepAll(10);
        if (tick == 89) {
            EXPECT_EQ(a->FrameIndex, 8);
        }
        if (tick == 90) {
            EXPECT_EQ(a->FrameIndex, 9);
            EXPECT_EQ(a->CurrentTexture, Texture(9));
            EXPECT_TRUE(a->Playing);
        }
        if (tick == 99) {
            EXPECT_TRUE(a->Playing);
        }
        // Records the first tick after which the callback has run.
        if (finished == 1 && finishedAt == 0) finishedAt = tick;
    }
    EXPECT_EQ(finishedAt, 100);
    EXPECT_EQ(finished, 1) << "called once";
    EXPECT_FALSE(a->Playing);
    EXPECT_EQ(a->FrameIndex, 0);
    EXPECT_EQ(a->CurrentTexture, Texture(0));
}

// Four frames at 20 per second last 50 ms each; 1000 ticks of 10 ms are 10000 ms, exactly 50 runs,
// so Elapsed wraps to 0, and a further 70 ms lands in frame 1 because 70 / 50 = 1.
TEST_F(FrmAnimTest, ALoopingAnimationNeverFinishesByItself) {
    TFrmAnimMan man;
    TFrmAnim* a = Make(man, "loop", 4, 20, true); // 200 ms
    int32_t finished = 0;
    a->OnFinish = [&](TFrmAnim&) { ++finished; };
    a->Play(false, false);
    for (int32_t tick = 1; tick <= 1000; ++tick)
        man.StepAll(10);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(a->Playing);
    // 10000 ms: a whole number of runs, back at the start.
    EXPECT_EQ(a->Elapsed, 0);
    man.StepAll(70);
    EXPECT_EQ(a->FrameIndex, 1);
}

// Two frames at 10 per second run for 200 ms, so 1000 ms of steps leave room for all three runs; a
// callback assigned inside OnFinish must survive the stop, while one that assigns nothing must
// leave OnFinish empty.
TEST_F(FrmAnimTest, ACallbackThatArmsTheAnimationAgainSurvivesTheStop) {
    TFrmAnimMan man;
    TFrmAnim* a = Make(man, "again", 2, 10, false); // 200 ms
    int32_t runs = 0;
    std::function<void(TFrmAnim&)> rearm = [&](TFrmAnim& self) {
        if (++runs < 3) {
            self.OnFinish = rearm;
            self.Play(false, false);
        }
    };
    a->OnFinish = rearm;
    a->Play(false, false);
    for (int32_t tick = 1; tick <= 100; ++tick)
        man.StepAll(10);
    EXPECT_EQ(runs, 3) << "each run's callback armed the next";
    EXPECT_FALSE(a->Playing);
    EXPECT_FALSE(a->OnFinish) << "the last callback armed nothing, and nothing is left";

    // A plain Stop calls the callback once and leaves it cleared.
    int32_t calls = 0;
    a->OnFinish = [&](TFrmAnim&) { ++calls; };
    a->Play(false, false);
    a->Stop(false);
    // The first Stop already used up the callback, so the second finds nothing to call.
    a->Stop(false);
    EXPECT_EQ(calls, 1);
}

// After 120 ms of a 300 ms run, ResetAll drops the callback without calling it; playing a further
// 400 ms, past the end, still calls nothing, so the callback was cleared rather than held back.
TEST_F(FrmAnimTest, ResetAllClearsPendingCallbacksWithoutCallingThem) {
    TFrmAnimMan man;
    TFrmAnim* a = Make(man, "x", 3, 10, false);
    int32_t calls = 0;
    a->OnFinish = [&](TFrmAnim&) { ++calls; };
    a->Play(false, false);
    man.StepAll(120);
    man.ResetAll();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(a->Playing);
    EXPECT_EQ(a->FrameIndex, 0);
    EXPECT_EQ(a->Elapsed, 0);
    a->Play(false, false);
    man.StepAll(400);
    EXPECT_EQ(calls, 0);
}

// With no frames, Length is 0 and no texture is chosen; a step leaves the animation playing at
// frame 0.
TEST_F(FrmAnimTest, NoFramesGiveLengthZeroAndAdvanceChangesNoTexture) {
    TFrmAnimMan man;
    TFrmAnim* a = Make(man, "empty", 0, 10, false);
    EXPECT_EQ(a->Length, 0);
    EXPECT_EQ(a->CurrentTexture, nullptr);
    a->Play(false, false);
    man.StepAll(10);
    EXPECT_TRUE(a->Playing);
    EXPECT_EQ(a->FrameIndex, 0);
    EXPECT_EQ(a->CurrentTexture, nullptr);
}

// A rate of zero or below counts as 1 frame a second, so 10 frames take 10 × 1000 = 10000 ms; the
// largest rate is held to one frame a millisecond, giving 10 ms.
TEST_F(FrmAnimTest, RatesAndCountsOutOfBoundsAreHeldToThem) {
    TFrmAnim a(nullptr);
    a.SetFrames(FrameNames(10));
    for (int32_t fps : {0, -5, std::numeric_limits<int32_t>::min()}) {
        a.FramesPerSecond = fps;
        EXPECT_EQ(a.ComputeLength(), 10000) << fps << " frames a second count as 1";
    }
    a.FramesPerSecond = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(a.ComputeLength(), 10) << "at most one frame a millisecond";

    // Stored rates: not a number, 0, negative and huge rates, and a fraction.
    const std::pair<float, int32_t> rates[] = {{std::numeric_limits<float>::quiet_NaN(), 1},
                                               {0.0f, 1},
                                               {-3.0f, 1},
                                               {1e30f, MaxFramesPerSecond},
                                               {std::numeric_limits<float>::infinity(), MaxFramesPerSecond},
                                               {12.9f, 12}};
    // A stored rate that is not a number, zero or negative reads as 1, a huge or infinite one as
    // MaxFramesPerSecond, and 12.9 is cut to 12; each case must still give a positive Length.
    for (auto [stored, kept] : rates) {
        TFrmAnim src(nullptr);
        src.SetFrames(FrameNames(2));
        std::vector<uint8_t> bytes = Record(src);
        // The rate is patched as the float in bytes 4 to 7, right after the frame count in bytes 0
        // to 3.
        std::memcpy(bytes.data() + 4, &stored, 4);
        TFrmAnim b(nullptr);
        TByteReader in(bytes);
        ASSERT_TRUE(b.LoadRecord(in));
        EXPECT_EQ(b.FramesPerSecond, kept) << stored;
        EXPECT_GT(b.Length, 0);
    }

    // A negative or huge count, or one the bytes cannot hold, is damage.
    for (int32_t count : {-1, MaxFrameCount + 1, std::numeric_limits<int32_t>::max(), 3}) {
        TFrmAnim src(nullptr);
        src.SetFrames(FrameNames(2));
        std::vector<uint8_t> bytes = Record(src);
        std::memcpy(bytes.data(), &count, 4);
        TFrmAnim b(nullptr);
        TByteReader in(bytes);
        // The assertion accepts either outcome for 3 (one more frame than the two names stored),
        // but every other count must make the load fail.
        EXPECT_FALSE(b.LoadRecord(in) && count != 3) << count;
        // Whatever the outcome, the frame list never grows beyond MaxFrameCount.
        EXPECT_LE(b.FrameCount(), MaxFrameCount);
    }
}

TEST_F(FrmAnimTest, RecordRoundTripsAndACutRecordNeverReadsPastItsEnd) {
    TFrmAnim a(nullptr);
    a.SetFrames(FrameNames(5));
    a.FramesPerSecond = 25;
    a.Looping = true;
    a.SoundName = "xRollix\\jau.ogg";
    a.OwnerKey = 77;
    a.ExtraText = "wave";
    const std::vector<uint8_t> bytes = Record(a);
    TFrmAnim b(nullptr);
    TByteReader in(bytes);
    ASSERT_TRUE(b.LoadRecord(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(b.FrameNames, a.FrameNames);
    EXPECT_EQ(b.Frames[4], Texture(4));
    EXPECT_EQ(b.FramesPerSecond, 25);
    EXPECT_TRUE(b.Looping);
    // Five frames at 25 per second last 40 ms each, 200 ms in all.
    EXPECT_EQ(b.Length, 200);
    EXPECT_EQ(b.SoundName, a.SoundName);
    EXPECT_EQ(b.OwnerKey, 77);
    EXPECT_EQ(b.ExtraText, "wave");
    EXPECT_EQ(Record(b), bytes);

    TFrmAnim none(nullptr);
    none.SetFrames({});
    TFrmAnim c(nullptr);
    const std::vector<uint8_t> plain = Record(none);
    TByteReader pin(plain);
    ASSERT_TRUE(c.LoadRecord(pin));
    // A record written with no owner reads back with OwnerKey -1 and no sound.
    EXPECT_EQ(c.OwnerKey, -1);
    EXPECT_TRUE(c.SoundName.empty());
    EXPECT_EQ(Record(c), plain);

    // Each proper prefix of the full record must fail to load rather than read past its end.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TFrmAnim d(nullptr);
        TByteReader part(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        EXPECT_FALSE(d.LoadRecord(part)) << cut;
    }
}

TEST_F(FrmAnimTest, AcquireGivesEachKeyItsOwnLiveCopyMatchingNamesCaseInsensitively) {
    TFrmAnimMan man;
    int32_t loads = 0;
    // Templates are loaded lazily: the live list is still empty before the first Acquire, and two
    // acquisitions call the loader only once.
    man.LoadTemplates = [&](TFrmAnimMan& m) {
        ++loads;
        TFrmAnim t(&m);
        t.SetFrames(FrameNames(4));
        t.Name = "Animations\\0053.gms";
        t.SoundName = "xRollix\\au.ogg";
        m.AddTemplate(t);
    };
    EXPECT_TRUE(man.Live.empty());
    TFrmAnim* one = man.Acquire("animations\\0053.GMS", 1);
    TFrmAnim* two = man.Acquire("Animations\\0053.gms", 2);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    EXPECT_EQ(man.Live.size(), 2u);
    EXPECT_EQ(man.Templates.size(), 1u);
    EXPECT_EQ(loads, 1) << "templates are loaded once";
    EXPECT_EQ(one->OwnerKey, 1);
    // The same key gets back its own copy, whatever the letter case of the name; an unknown name
    // yields null.
    EXPECT_EQ(man.Acquire("ANIMATIONS\\0053.gms", 1), one);
    EXPECT_EQ(man.Acquire("Animations\\0099.gms", 1), nullptr);
    // AcquireBySound compares the sound name exactly and, like Acquire, returns the copy already
    // held by the key.
    EXPECT_EQ(man.AcquireBySound(2, "xRollix\\au.ogg"), two);
    EXPECT_EQ(man.AcquireBySound(3, "xRollix\\AU.ogg"), nullptr) << "sound names compare exactly";
    EXPECT_NE(man.AcquireBySound(3, "xRollix\\au.ogg"), nullptr);
    one->Play(false, false);
    man.StepAll(150);
    EXPECT_EQ(one->FrameIndex, 1);
    EXPECT_EQ(two->FrameIndex, 0) << "copies are independent";
    // Keys handed out by NewKey start at FirstFrmAnimKey and rise by one each call.
    EXPECT_EQ(man.NewKey(), FirstFrmAnimKey);
    EXPECT_EQ(man.NewKey(), FirstFrmAnimKey + 1);

    EXPECT_TRUE(SameAnimName("Animations\\Caf\xE9.gms", "ANIMATIONS\\CAF\xC9.GMS"));
    EXPECT_FALSE(SameAnimName("Animations\\a.gms", "Animations\\a.gm"));
}

// AddLive keeps the live list sorted by name, putting a new entry after existing equal names;
// RemoveLive takes the pointer by reference, frees the animation and sets the pointer to null, and
// returns false, leaving the pointer as it was, for an animation not in the list.
TEST_F(FrmAnimTest, LiveListStaysSortedAndRemovingFreesAndClears) {
    TFrmAnimMan man;
    man.AddLive("b");
    man.AddLive("a");
    TFrmAnim* second = man.AddLive("b");
    ASSERT_EQ(man.Live.size(), 3u);
    EXPECT_EQ(man.Live[0]->Name, "a");
    EXPECT_EQ(man.Live[2].get(), second) << "after the equal names";
    for (size_t i = 0; i < man.Live.size(); ++i)
        EXPECT_EQ(man.IndexOfLive(man.Live[i].get()), int32_t(i));
    TFrmAnim* gone = man.Live[0].get();
    EXPECT_TRUE(man.RemoveLive(gone));
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(man.IndexOfLive(second), 1);
    TFrmAnim outside(&man);
    TFrmAnim* stranger = &outside;
    EXPECT_FALSE(man.RemoveLive(stranger));
    EXPECT_EQ(stranger, &outside);
}

// m finishes in its first 10 ms step; its callback adds "a" and "b", which sort before it, and
// removes "n", which sorts after it, yet z is still stepped exactly once in the same pass; m's
// removal of itself takes effect after its step.
TEST_F(FrmAnimTest, CallbacksMayAddAndRemoveOtherAnimationsWhileAllAreStepped) {
    TFrmAnimMan man;
    TFrmAnim* m = Make(man, "m", 1, 100, false); // 10 ms
    TFrmAnim* z = Make(man, "z", 1, 10, false);
    TFrmAnim* other = Make(man, "n", 1, 10, false);
    int32_t zSteps = 0;
    m->OnFinish = [&](TFrmAnim& self) {
        // Two before it, one after it; and the one after it goes.
        man.AddLive("a");
        man.AddLive("b");
        man.RemoveLive(other);
        // Removing itself is put off until its step is over.
        TFrmAnim* me = &self;
        man.RemoveLive(me);
    };
    m->Play(false, false);
    z->Play(false, false);
    z->OnFinish = [&](TFrmAnim&) { ++zSteps; };
    man.StepAll(10);
    EXPECT_EQ(man.Live.size(), 3u); // a, b, z
    EXPECT_EQ(z->Elapsed, 10) << "z was stepped once, after the callback";
    man.StepAll(90);
    EXPECT_EQ(zSteps, 1);
}

// A kept sound starts at the manager's SoundPoint; playing again with true stops the previous
// sound before starting a new one, and Stop(true) stops it and resets SoundId to 0.
TEST_F(FrmAnimTest, SoundsStartAtTheSoundPointAndStopWithTheAnimation) {
    TFrmAnimMan man;
    TKeptSounds sink;
    man.Sound = &sink;
    man.SoundPoint = {5, 6};
    TFrmAnim* a = Make(man, "s", 3, 10, false);
    a->SoundName = "xRollix\\ja !.ogg";
    a->Play(false, false);
    ASSERT_EQ(sink.Started.size(), 1u);
    EXPECT_EQ(sink.Started[0].second, (TVec2{5, 6}));
    const int32_t first = a->SoundId;
    EXPECT_TRUE(a->SoundPlaying());
    a->Play(true, false);
    EXPECT_FALSE(sink.Playing[first]) << "a new start stops the old sound";
    EXPECT_EQ(sink.Started.size(), 2u);
    a->Stop(true);
    EXPECT_FALSE(a->SoundPlaying());
    EXPECT_EQ(a->SoundId, 0);
}

// AttachTo links the animation, the object and the object's body mesh; replacing, freeing the
// animation or destroying the object clears the links on the other side, so neither keeps a
// pointer to a freed partner.
TEST_F(FrmAnimTest, AnObjectShowsItsAnimationAndBothForgetEachOther) {
    TObjectWorld world;
    TFrmAnimMan man;
    TFrmAnim* a = Make(man, "flower", 3, 10, true);
    TFrmAnim* b = Make(man, "tree", 3, 10, true);
    auto o = std::make_unique<TSplineObj>(&world);
    o->AddBodyMesh();
    a->AttachTo(o.get());
    EXPECT_EQ(o->FrameAnim, a);
    EXPECT_EQ(a->Shape, o.get());
    EXPECT_EQ(o->Body.Meshes.front()->FrameAnim, a);
    o->SetFrameAnim(b);
    EXPECT_EQ(a->Shape, nullptr) << "the object told the one it showed before";
    EXPECT_EQ(b->Shape, o.get());
    TFrmAnim* gone = b;
    man.RemoveLive(gone);
    EXPECT_EQ(o->FrameAnim, nullptr) << "a freed animation leaves its object";
    EXPECT_EQ(o->Body.Meshes.front()->FrameAnim, nullptr);
    a->AttachTo(o.get());
    o.reset();
    EXPECT_EQ(a->Shape, nullptr) << "a freed object leaves its animation";
}
