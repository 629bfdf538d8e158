// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The characters' faces and voices in a played level: which face each event
// brings, how the voice queue waits and keeps creatures quiet, the face
// textures of other shapes and bean colours, and the body sounds.
#include "LevelWorld.h"

#include "app/InputState.h"
#include "app/Random.h"
#include "gameplay/FrmAnim.h"
#include "level/LevelGroups.h"
#include "level/RollixLooks.h"
#include "physics/PhysicsSettings.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace level_world;

namespace {

std::vector<uint8_t> PlainPng(uint8_t r, uint8_t g, uint8_t b) {
    constexpr int32_t side = 16;
    std::vector<uint8_t> px(size_t(side) * side * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    std::vector<uint8_t> out;
    EncodePng(px.data(), side, side, 4, out);
    return out;
}

// One animation file as the library keeps it.
std::vector<uint8_t> AnimFile(const std::vector<std::string>& frames, const std::string& sound) {
    // The null argument and the fixed 10 frames per second are simply what every animation built
    // here gets; the tests only look at the frames and the sound name.
    TFrmAnim anim(nullptr);
    anim.SetFrames(frames);
    anim.SoundName = sound;
    anim.FramesPerSecond = 10;
    TByteWriter w;
    // The local source reports exactly one FrameAnim row and zero rows of any other kind, so the
    // written figure group file holds just this one animation record.
    struct TOne : TFigureGroupSource {
        const TFrmAnim* A = nullptr;
        int32_t RowCount(TGroupRow row) const override { return row == TGroupRow::FrameAnim ? 1 : 0; }
        // Row kind and index are ignored because only the FrameAnim row has a row to write.
        void WriteRow(TGroupRow, int32_t, TByteWriter& out) const override { A->WriteRecord(out); }
    } one;
    // Must be set before the file is written, since WriteRow dereferences A.
    one.A = &anim;
    TFigureGroupHeader h;
    WriteFigureGroupFile(w, h, {}, nullptr, one);
    return w.Bytes;
}

// Every sound the level starts, by name.
class TRecordingSink : public TSoundSink {
  public:
    // One recorded start: the sound's name and the play parameters it was given.
    struct TPlayed {
        std::string Name;
        TSoundPlay How;
    };
    std::vector<TPlayed> Played;
    std::vector<int32_t> Stopped;
    int32_t NextKey = 1;
    // Turns the position-based call into a TSoundPlay carrying only pitch and follow id, so both
    // entry points land in Played in one form; the position is dropped.
    void PlayAt(const std::string& name, TVec2, float pitch, int32_t followId) override {
        TSoundPlay how;
        how.Pitch = pitch;
        how.FollowId = followId;
        Played.push_back({name, how});
    }
    void Play(const std::string& name, TVec2, const TSoundPlay& how) override {
        Played.push_back({name, how});
    }
    // Records the start like Play and hands out keys 1, 2, 3, … in call order.
    int32_t StartKept(const std::string& name, TVec2 at, const TSoundPlay& how) override {
        Play(name, at, how);
        return NextKey++;
    }
    // Any positive key counts as still playing, so a kept sound ends here only through StopKept,
    // which is recorded in Stopped.
    bool KeptPlaying(int32_t key) const override { return key > 0; }
    void StopKept(int32_t key) override { Stopped.push_back(key); }
    // Counts recorded starts with exactly this name, repeats included.
    int32_t Count(const std::string& name) const {
        return int32_t(
            std::count_if(Played.begin(), Played.end(), [&](const TPlayed& p) { return p.Name == name; }));
    }
};

// The four sound names given to the four ouch animations in SetUp; the hurt checks accept any one
// of them.
const char* const OuchNames[] = {"xRollix\\jau.ogg", "xRollix\\au.ogg", "xRollix\\jach.ogg",
                                 "xRollix\\ja !.ogg"};

class RollixVoice : public ::testing::Test {
  protected:
    void SetUp() override {
        // Level globals are reset before the archive is filled, and again in TearDown, so one
        // test's textures and levels do not reach the next.
        ResetLevelGlobals();
        std::vector<TMassFileInput> files = {
            {"Textures\\Rollixs\\", "MubStar.png", PlainPng(200, 40, 40)},
            {"Textures\\Rollixs\\", "Skritek_Fazole1.png", PlainPng(90, 160, 40)},
        };
        std::vector<std::string> names = {"Levels\\ground.png", "Rollixs\\MubStar.png",
                                          "Rollixs\\Skritek_Fazole1.png"};
        // The rubber ball's face frames, the star's own copies of them, and
        // the bean frames in two colours.
        for (const char* frame :
             {"MubBall 01.png", "MubBall 02.png", "MubBall 03.png", "MubBall 04.png", "MubStar 01.png",
              "MubStar 03.png", "Skritek_Fazole101.png", "Skritek_Fazole201.png"}) {
            // Every face frame is the same blue picture; the tests tell frames apart by their
            // texture index, never by pixels.
            files.push_back({"Textures\\Rollixs\\MubAnims\\", frame, PlainPng(40, 40, 200)});
            names.push_back(std::string("Rollixs\\MubAnims\\") + frame);
        }
        // One index record per name, in the order of names, written as the Rollix.TexLib index
        // below.
        std::vector<TTexLibRecord> records;
        for (const std::string& n : names)
            records.push_back({n});
        files.push_back({"Textures\\", "Rollix.TexLib", WriteTexLibIndex(records)});
        // Makes n copies of one frame path, e.g. frames("MubBall 02.png", 6) gives six identical
        // entries.
        auto frames = [](const char* f, int32_t n) {
            return std::vector<std::string>(size_t(n), std::string("Rollixs\\MubAnims\\") + f);
        };
        // Four silent face animations; the tests expect SayFace with 52, 53, 76 or 85 to play the
        // file of that number.
        files.push_back({"Objects\\Animations\\", "0052.gms", AnimFile(frames("MubBall 01.png", 3), "")});
        files.push_back({"Objects\\Animations\\", "0053.gms", AnimFile(frames("MubBall 02.png", 6), "")});
        files.push_back({"Objects\\Animations\\", "0076.gms", AnimFile(frames("MubBall 03.png", 20), "")});
        files.push_back({"Objects\\Animations\\", "0085.gms", AnimFile(frames("MubBall 04.png", 5), "")});
        // Four ouch animations on the same frame, each carrying one of OuchNames as its sound, so
        // Shows can recognise them by SoundName.
        for (size_t i = 0; i < 4; ++i)
            files.push_back({"Objects\\Animations\\", "ouch" + std::to_string(i) + ".gms",
                             AnimFile(frames("MubBall 04.png", 4), OuchNames[i])});
        // The bean's voice animation, drawn with the colour-1 bean frame.
        files.push_back({"Objects\\Animations\\", "tuk.gms",
                         AnimFile(frames("Skritek_Fazole101.png", 4), "Fazulky\\Fazulka tuk.ogg")});
        Archive.Add(files);
    }
    void TearDown() override {
        // The level is destroyed before the globals are reset.
        Level.reset();
        ResetLevelGlobals();
    }
    // The player at the left, a second character far to the right.
    TLevel& Load() {
        // Each call builds a fresh level; the previous one, if any, is destroyed by the
        // assignment.
        Level = std::make_unique<TLevel>();
        // Two characters at the same height, 1200 units apart; the first becomes the player.
        EXPECT_TRUE(Level->LoadFromBytes(WritePlannedLevel({{{0.0f, 150.0f}, {1200.0f, 150.0f}}})));
        // Both the physics and the frame animations report to the recording sink, so every started
        // sound shows in Sounds.
        Level->Physics.Sound = &Sounds;
        Level->FrameAnims.Sound = &Sounds;
        // One tick is played so the level has made its first step before a test changes any state.
        PlayTicks(*Level, 1);
        return *Level;
    }
    TRollix& Player() { return *Level->Player(); }
    TRollix& Other() { return *Level->Characters.Items[1]; }
    // Whether the playing face is the animation of that name or the one that says that sound.
    static bool Shows(const TRollix& c, const std::string& want) {
        const TFrmAnim* f = c.CurrentFace;
        return f && f->Playing && (SameAnimName(f->Name, want) || f->SoundName == want);
    }
    static std::string FaceName(const TRollix& c) {
        // Used in failure messages only; "none" when nothing is playing.
        return c.CurrentFace && c.CurrentFace->Playing ? c.CurrentFace->Name : std::string("none");
    }
    static int32_t Index(const std::string& name) {
        const TMyTexture* t = TexLib.TextureByName(name);
        // -1 when the texture library has no picture of that name.
        return t ? t->Index : -1;
    }

    TArchive Archive{"voice"};
    TRecordingSink Sounds;
    // Declared after Sounds, so it is destroyed before the sink the level points at.
    std::unique_ptr<TLevel> Level;
};

TEST_F(RollixVoice, EachEventBringsItsFace) {
    // Cause sets up the state, Ticks is how many ticks are played afterwards, and the case passes
    // if any listed face is showing.
    struct TCase {
        const char* Event;
        std::function<void(TRollix&)> Cause;
        int32_t Ticks;
        std::vector<std::string> Faces; // any of these
    } cases[] = {
        {"idle: a blink or a laugh",
         [](TRollix& p) {
             // One below the limit, so the single played tick reaches it.
             p.IdleLimit = 5;
             p.IdleCounter = 4;
         },
         1,
         {"Animations\\0052.gms", "Animations\\0053.gms"}},
        {"stuck: pushing against glue for 40 ticks",
         [](TRollix& p) {
             // One below 40, so the single tick completes the 40 stuck ticks while glued and
             // pushing right.
             p.StuckTicks = 39;
             p.GluedCount = p.GluedAtContact = 3;
             p.Buttons.Right.Held = true;
         },
         1,
         {"Animations\\0085.gms"}},
        {"hurt: an ouch, said within 30 ticks",
         [](TRollix& p) { p.DamageNode(0, 0.99f); },
         31,
         {OuchNames[0], OuchNames[1], OuchNames[2], OuchNames[3]}},
        {"drowning: the face plays on the dead body",
         [](TRollix& p) { p.Oxygen = 0; },
         1,
         {"Animations\\0076.gms"}},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Event);
        // A fresh level per case, so no face or cooldown from an earlier case carries over.
        Load();
        TRollix& p = Player();
        p.IdleLimit = 100000; // no idle face unless the case asks for one
        p.IdleCounter = 0;
        EXPECT_FALSE(p.CurrentFace && p.CurrentFace->Playing) << "no face before the event";
        k.Cause(p);
        // Ticks are played through the whole level step, not by calling the looks directly.
        PlayTicks(*Level, k.Ticks);
        EXPECT_TRUE(
            std::any_of(k.Faces.begin(), k.Faces.end(), [&](const std::string& f) { return Shows(p, f); }))
            << "face: " << FaceName(p);
    }
}

TEST_F(RollixVoice, ACreatureThatSpokeKeepsSilentButASpeechGetsThrough) {
    Load();
    TRollixLooks& looks = Level->Looks;
    TRollix& bean = Other();
    const std::string tuk = "Fazulky\\Fazulka tuk.ogg";
    // A quiet bean speaks at once and gets a cooldown between 300 and 599 ticks.
    ASSERT_TRUE(looks.SayVoice(bean, tuk, false, 0, true));
    const int32_t silence = bean.VoiceCooldown;
    EXPECT_GE(silence, 300);
    EXPECT_LT(silence, 600);
    // The face is stopped so that only the cooldown, not a playing face, can hold back the next
    // requests.
    bean.CurrentFace->Stop(true);
    // Silent for the whole cooldown, whatever it is asked.
    int32_t said = 0;
    // silence − 1 ticks leave the cooldown at one; e.g. with 300 the loop runs 299 ticks and the
    // tick at 222 makes the three hundredth.
    for (int32_t t = 0; t < silence - 1; ++t) {
        looks.VoiceTick(bean);
        said += looks.SayVoice(bean, tuk, false, 0, true) ? 1 : 0;
        // Any face an accepted request started is stopped again so it cannot be what blocks the
        // following requests.
        if (bean.CurrentFace->Playing) bean.CurrentFace->Stop(true);
    }
    EXPECT_EQ(said, 0);
    EXPECT_EQ(Sounds.Count(tuk), 1) << "no plain sound either";
    // The test expects the interrupting request to leave the cooldown count as it was, since a
    // single further tick brings it to zero.
    EXPECT_TRUE(looks.SayVoice(bean, tuk, true, 0, true)) << "an interrupting request is never held back";
    bean.CurrentFace->Stop(true);
    looks.VoiceTick(bean);
    EXPECT_EQ(bean.VoiceCooldown, 0);
    EXPECT_TRUE(looks.SayVoice(bean, tuk, false, 0, true)) << "the cooldown is over";

    // The player is never busy.
    TRollix& p = Player();
    // Three requests in a row, each accepted, and none gives the player a cooldown.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(looks.SayVoice(p, OuchNames[0], false, 0, true));
        p.CurrentFace->Stop(true);
    }
    EXPECT_EQ(p.VoiceCooldown, 0);
}

TEST_F(RollixVoice, PendingRequestsWaitTheirTicks) {
    Load();
    TRollixLooks& looks = Level->Looks;
    TRollix& p = Player();
    struct TCase {
        const char* What;
        std::string Sound; // empty: face 53
        int32_t Delay;
        bool Starts;
    } cases[] = {
        {"a voice after 12 ticks", OuchNames[1], 12, true},
        {"a face after 5 ticks", "", 5, true},
        {"\" no sound\" waits and then says nothing", " no sound", 7, false},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.What);
        // Each case starts with no face playing.
        looks.StopFace(p);
        const size_t played = Sounds.Played.size();
        // A delayed request starts nothing now, so it reports false and is held as the pending
        // one.
        if (k.Sound.empty())
            EXPECT_FALSE(looks.SayFace(p, 53, false, k.Delay, true));
        else
            EXPECT_FALSE(looks.SayVoice(p, k.Sound, false, k.Delay, true));
        // Ticks 1 … Delay − 1 count the pending delay down to one without starting anything; e.g.
        // a delay of 12 leaves 1 after 11 ticks and the twelfth starts the voice.
        for (int32_t t = 1; t < k.Delay; ++t) {
            looks.VoiceTick(p);
            ASSERT_FALSE(p.CurrentFace && p.CurrentFace->Playing) << "said early, tick " << t;
        }
        EXPECT_EQ(p.PendingDelay, 1);
        looks.VoiceTick(p);
        EXPECT_EQ(p.PendingDelay, 0);
        const bool playing = p.CurrentFace && p.CurrentFace->Playing;
        EXPECT_EQ(playing, k.Starts);
        if (k.Starts) {
            EXPECT_TRUE(Shows(p, k.Sound.empty() ? "Animations\\0053.gms" : k.Sound));
        }
        if (!k.Starts) {
            // The " no sound" request reaches zero and starts neither a face nor a plain sound.
            EXPECT_EQ(Sounds.Played.size(), played) << "not even a plain sound";
        }
    }
}

TEST_F(RollixVoice, TheDrowningFaceIsNeverCutOff) {
    Load();
    TRollixLooks& looks = Level->Looks;
    TRollix& p = Player();
    // Requested with its last argument false, this face refuses the following requests even when
    // they interrupt.
    ASSERT_TRUE(looks.SayFace(p, 76, true, 0, false));
    TFrmAnim* drowning = p.CurrentFace;
    EXPECT_FALSE(looks.SayVoice(p, OuchNames[0], true, 0, true));
    EXPECT_FALSE(looks.SayFace(p, 52, true, 0, true));
    // The same animation object stays current and keeps playing.
    EXPECT_EQ(p.CurrentFace, drowning);
    EXPECT_TRUE(drowning->Playing);
    // An interruptible face gives way to an interrupting request only.
    looks.StopFace(p);
    ASSERT_TRUE(looks.SayFace(p, 52, false, 0, true));
    // A non-interrupting request is refused while face 52 plays.
    EXPECT_FALSE(looks.SayFace(p, 53, false, 0, true));
    EXPECT_TRUE(Shows(p, "Animations\\0052.gms"));
    EXPECT_TRUE(looks.SayFace(p, 53, true, 0, true));
    EXPECT_TRUE(Shows(p, "Animations\\0053.gms"));
    // A level without faces says nothing; a dead body neither.
    looks.StopFace(p);
    // The header flag and the dead body are each switched on alone and restored afterwards.
    Level->Header.NoFaceAnimations = true;
    EXPECT_FALSE(looks.SayFace(p, 52, true, 0, true));
    Level->Header.NoFaceAnimations = false;
    p.Dead = true;
    EXPECT_FALSE(looks.SayFace(p, 52, true, 0, true));
    p.Dead = false;
}

TEST_F(RollixVoice, FaceFramesOfOtherShapesAndBeanColours) {
    Load();
    TRollixLooks& looks = Level->Looks;
    TRollix& p = Player();
    const std::string dir = "Rollixs\\MubAnims\\";
    struct TCase {
        const char* What;
        int32_t Figure;
        int32_t Face;
        std::string Want;
    } cases[] = {
        {"the ball shows the ball's frame", 4, 52, dir + "MubBall 01.png"},
        {"the star shows its own copy", 1, 52, dir + "MubStar 01.png"},
        {"a star frame that is missing: the ball's", 1, 53, dir + "MubBall 02.png"},
        {"a figure without a coat keeps the ball's", 12, 52, dir + "MubBall 01.png"},
        {"no face: the body", 1, 0, "Rollixs\\MubStar.png"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.What);
        looks.StopFace(p);
        p.FigureNumber = k.Figure;
        if (k.Face) {
            ASSERT_TRUE(looks.SayFace(p, k.Face, true, 0, true));
        }
        EXPECT_EQ(looks.FaceTexture(p), Index(k.Want));
    }
    // A bean's frame in the colour of its figure.
    TRollix& bean = Other();
    looks.StopFace(bean);
    // The cooldown is cleared so the bean, which spoke in no earlier step here, is not held back.
    bean.VoiceCooldown = 0;
    ASSERT_TRUE(looks.SayVoice(bean, "Fazulky\\Fazulka tuk.ogg", true, 0, true));
    bean.FigureNumber = 26;
    // SetUp adds bean frames for colours 1 and 2 only; figure 26 expects colour 2 and figure 25
    // the colour-1 frame.
    EXPECT_EQ(looks.FaceTexture(bean), Index(dir + "Skritek_Fazole201.png"));
    bean.FigureNumber = 25;
    EXPECT_EQ(looks.FaceTexture(bean), Index(dir + "Skritek_Fazole101.png")) << "colour 3 is missing";
}

TEST_F(RollixVoice, BumpingABeanMakesItSpeakAndThePlayerAnswer) {
    Load();
    TRollixLooks& looks = Level->Looks;
    TRollix& p = Player();
    TRollix& bean = Other();
    // A bean is recognised by its body texture; the same character with the star body is "no bean"
    // at the end.
    bean.BodyTextureIndex = Index("Rollixs\\Skritek_Fazole1.png");
    looks.StopFace(p);
    // The player bumps a bean: it says one of its words, and after 75 …
    // 94 ticks the player usually answers (a pending voice then).
    int32_t answered = 0, spoke = 0;
    // Thirty rounds because the answer does not come every time; face, cooldown and pending delay
    // are reset each round so each bump starts from the same state.
    for (int32_t round = 0; round < 30; ++round) {
        looks.StopFace(bean);
        bean.VoiceCooldown = 0;
        p.PendingDelay = 0;
        looks.BumpVoices(p, bean);
        if (bean.CurrentFace && bean.CurrentFace->Playing) spoke += 1;
        if (p.PendingDelay > 0) {
            answered += 1;
            EXPECT_GE(p.PendingDelay, 75);
            EXPECT_LT(p.PendingDelay, 95);
            // rfind with position 0 checks that the pending sound starts with the player's voice
            // folder.
            EXPECT_EQ(p.PendingSound.rfind("xRollix\\", 0), 0u) << p.PendingSound;
        }
    }
    EXPECT_GT(spoke, 0);
    EXPECT_GT(answered, 0);
    EXPECT_LE(answered, spoke) << "only a bean that spoke is answered";
    // Bumping a body that is no bean says nothing.
    bean.BodyTextureIndex = Index("Rollixs\\MubStar.png");
    looks.StopFace(bean);
    bean.VoiceCooldown = 0;
    p.PendingDelay = 0;
    looks.BumpVoices(p, bean);
    EXPECT_FALSE(bean.CurrentFace && bean.CurrentFace->Playing);
    EXPECT_EQ(p.PendingDelay, 0);
}

TEST_F(RollixVoice, OuchWaitsForItsCooldown) {
    Load();
    TRollix& p = Player();
    Level->Looks.Ouch(p);
    // The first ouch sets a cooldown between 70 and 169 ticks.
    const int32_t cooldown = p.OuchCooldown;
    EXPECT_GE(cooldown, 70);
    EXPECT_LT(cooldown, 170);
    const std::string pending = p.PendingSound;
    // Either one of the ouch voices waits as the pending sound, or the ouch face already plays
    // with nothing pending.
    EXPECT_TRUE(std::find(std::begin(OuchNames), std::end(OuchNames), pending) != std::end(OuchNames) ||
                (p.PendingDelay == 0 && p.CurrentFace && p.CurrentFace->Playing));
    // The pending delay is cleared so a queued second ouch would show.
    p.PendingDelay = 0;
    Level->Looks.Ouch(p);
    EXPECT_EQ(p.OuchCooldown, cooldown) << "a second ouch waits";
    EXPECT_EQ(p.PendingDelay, 0);
    Level->Looks.Ouch(Other());
    // The other character gets no ouch cooldown at all.
    EXPECT_EQ(Other().OuchCooldown, 0) << "only the player cries";
}

TEST_F(RollixVoice, RollingSoundByTheSpin) {
    Load();
    // A placed sound numbered 77 with a sample; roll sound slot 0 points at it by that number.
    Level->LevelSounds.push_back(std::make_unique<TLevelSound>(77));
    Level->LevelSounds.back()->SampleName = "FX\\roll.ogg";
    TRollix& p = Player();
    struct TCase {
        const char* What;
        float SpeedLow, SpeedHigh, Spin;
        int32_t Every; // ticks between sounds
        float Volume, Pitch;
    } cases[] = {
        {"fast spin: every 10 ticks, full and high", 5.0f, 80.0f, 0.3f, 11, 1.0f, 1.2f},
        {"slow spin: seldom, quiet and low", 5.0f, 80.0f, 0.015f, 71, 0.0f, 0.8f},
        {"equal ends, faster: the high end", 40.0f, 40.0f, 0.3f, 11, 1.0f, 1.2f},
        {"equal ends, slower: the low end", 40.0f, 40.0f, 0.1f, 71, 0.0f, 0.8f},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.What);
        TRollSound& r = p.RollSounds[0];
        // The slot is reset each case, and its tick counter too, so the spacing is measured from a
        // fresh start.
        r = TRollSound{};
        r.Sound = 77;
        r.SpeedLow = k.SpeedLow;
        r.SpeedHigh = k.SpeedHigh;
        p.MaterialKind = 0;
        p.RollSoundTicks = 0;
        // The spin alone picks the spacing, volume and pitch; SpeedLow and SpeedHigh bound the
        // range, and equal bounds leave only the high or the low end.
        p.TurnVel = k.Spin;
        Sounds.Played.clear();
        std::vector<int32_t> at;
        // 3 × Every ticks are played and the tick of each new start is kept; e.g. Every 11 gives
        // 33 ticks and exactly three starts are expected.
        for (int32_t t = 1; t <= 3 * k.Every; ++t) {
            Level->Looks.TickSounds(p);
            if (Sounds.Count("FX\\roll.ogg") > int32_t(at.size())) at.push_back(t);
        }
        ASSERT_EQ(at.size(), 3u);
        EXPECT_EQ(at[1] - at[0], k.Every);
        const TSoundPlay& how = Sounds.Played.back().How;
        EXPECT_NEAR(how.Volume, k.Volume, 1e-5f);
        EXPECT_NEAR(how.Pitch, k.Pitch, 1e-5f);
        // The sound is tied to the placed sound's number and follows the player's body.
        EXPECT_EQ(how.PlacedId, 77);
        EXPECT_EQ(how.FollowId, p.Id);
    }
    // Without a placed sound of that number the body rolls silently.
    p.RollSounds[0].Sound = 5;
    Sounds.Played.clear();
    for (int32_t t = 0; t < 40; ++t)
        Level->Looks.TickSounds(p);
    EXPECT_EQ(Sounds.Count("FX\\roll.ogg"), 0);
}

TEST_F(RollixVoice, TornGlueAndAcidWaterSound) {
    Load();
    TRollix& p = Player();
    // Without spin, the tear is the only sound this part expects.
    p.TurnVel = 0.0f;
    p.GlueTorn = 3;
    p.GlueTearTimer = 0;
    // Seven ticks pass silently; the eighth plays one of the four tear sounds and clears GlueTorn.
    for (int32_t t = 0; t < 7; ++t)
        Level->Looks.TickSounds(p);
    EXPECT_TRUE(Sounds.Played.empty()) << "the tear waits 8 ticks";
    Level->Looks.TickSounds(p);
    ASSERT_EQ(Sounds.Played.size(), 1u);
    const std::string& tear = Sounds.Played.front().Name;
    EXPECT_TRUE(tear == "FX\\Lep 1.ogg" || tear == "FX\\Lep 2.ogg" || tear == "FX\\Lep 3.ogg" ||
                tear == "FX\\Lep 4.ogg")
        << tear;
    EXPECT_EQ(p.GlueTorn, 0);
    EXPECT_NE(p.TearSoundId, 0);

    TWater acid;
    acid.Acid = true;
    p.Water = &acid;
    // Half of the nodes are in the acid.
    p.InWaterCount = p.VertexCount() / 2;
    Sounds.Played.clear();
    Level->Looks.TickSounds(p);
    ASSERT_EQ(Sounds.Count("Acid\\Acid Hukot vody.ogg"), 1);
    // The hum's volume is the share of nodes in the water, e.g. 0.5 here when the node count is
    // even.
    EXPECT_NEAR(Sounds.Played.front().How.Volume, float(p.InWaterCount) / float(p.VertexCount()), 1e-6f);
    // The kept sound's key, expected later as the only stopped key.
    const int32_t hum = p.HumSoundId;
    Level->Looks.TickSounds(p);
    EXPECT_EQ(Sounds.Count("Acid\\Acid Hukot vody.ogg"), 1) << "one hum while it plays";
    p.AcidProof = true;
    Level->Looks.TickSounds(p);
    EXPECT_EQ(Sounds.Stopped, std::vector<int32_t>{hum}) << "an acid-proof body hears no hum";
    // The pointer to the local water is cleared before that object goes out of scope.
    p.Water = nullptr;
}

// A bean says its words by its flight: faster than 16 units a tick one of
// its flying words, faster than 14 and just landed (more than 4 nodes
// touching after none) one of its landing words, each after 10 ticks.
TEST_F(RollixVoice, BeansCallOutWhenTheyFlyAndWhenTheyLand) {
    const std::vector<std::string> fly = {"Fazulky\\Fazulka hwuii.ogg", "Fazulky\\Fazulka uiiiiiiii.ogg",
                                          "Fazulky\\Fazulka yeah.ogg", "Fazulky\\Fazulka tip top.ogg"};
    const std::vector<std::string> land = {"Fazulky\\Fazulka bum.ogg", "Fazulky\\Fazulka pink.ogg",
                                           "Fazulky\\Fazulka uf.ogg", "Fazulky\\Fazulka yep.ogg"};
    struct TCase {
        const char* Name;
        bool Bean;
        float Speed;
        int32_t Touching, TouchingBefore;
        const std::vector<std::string>* Words; // none: silent
    } cases[] = {
        {"flying fast", true, 16.5f, 0, 0, &fly},
        {"landing fast", true, 15.0f, 5, 0, &land},
        {"flying fast as it lands: the landing word is the one that waits", true, 17.0f, 6, 0, &land},
        {"fast but touching already", true, 15.0f, 6, 2, nullptr},
        {"fast, a light touch", true, 15.0f, 4, 0, nullptr},
        {"landing slowly", true, 14.0f, 8, 0, nullptr},
        {"flying at exactly 16", true, 16.0f, 0, 0, nullptr},
        {"no bean", false, 20.0f, 6, 0, nullptr},
    };
    Load();
    TRollix& bean = Other();
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        bean.BodyTextureIndex = Index(k.Bean ? "Rollixs\\Skritek_Fazole1.png" : "Rollixs\\MubStar.png");
        bean.PendingDelay = 0;
        bean.PendingSound.clear();
        // (0.6 s, 0.8 s) has length s because 0.36 + 0.64 = 1; e.g. 16.5 gives (9.9, 13.2).
        bean.CentreVel = {k.Speed * 0.6f, k.Speed * 0.8f};
        // Current and previous touch counts decide whether the bean has just landed.
        bean.TouchCount = k.Touching;
        bean.PrevTouchCount = k.TouchingBefore;
        Level->Looks.BeanVoices(bean);
        if (!k.Words) {
            // A silent case leaves no pending voice; the pending sound is printed if one appears.
            EXPECT_EQ(bean.PendingDelay, 0) << bean.PendingSound;
            continue;
        }
        EXPECT_EQ(bean.PendingDelay, 10);
        EXPECT_NE(std::find(k.Words->begin(), k.Words->end(), bean.PendingSound), k.Words->end())
            << bean.PendingSound;
    }
    // In play: a bean thrown fast calls out at the end of its tick; the
    // player, no bean, never does.
    bean.BodyTextureIndex = Index("Rollixs\\Skritek_Fazole1.png");
    bean.PendingDelay = 0;
    // Every node of both bodies moves at 30 units a tick, above the flying limit of 16, so after
    // one played tick the bean queues a flying word.
    for (TRollixVertex& v : bean.Vertices)
        v.Vel = {30.0f, 0.0f};
    for (TRollixVertex& v : Player().Vertices)
        v.Vel = {30.0f, 0.0f};
    PlayTicks(*Level, 1);
    EXPECT_EQ(bean.PendingDelay, 10);
    EXPECT_NE(std::find(fly.begin(), fly.end(), bean.PendingSound), fly.end()) << bean.PendingSound;
    // The player got the same speed but queues no bean word.
    EXPECT_EQ(Player().PendingSound.rfind("Fazulky", 0), std::string::npos) << "the player is no bean";
}

// A bubble creature that the player's own wind pushed about makes the
// player remark on it when it bursts, 40 … 79 ticks later.
TEST_F(RollixVoice, ABubbleTheWindTouchedDrawsARemarkWhenItBursts) {
    const std::vector<std::string> remarks = {"xRollix\\brrrrr.ogg", "xRollix\\jam o.ogg", "xRollix\\mmm.ogg",
                                              "xRollix\\o !.ogg", "xRollix\\o.ogg"};
    struct TCase {
        const char* Name;
        bool Wind;
        int32_t Kind;
        bool Remark;
    } cases[] = {
        {"touched bubble", true, mkBubble, true},
        {"untouched bubble", false, mkBubble, false},
        {"touched balloon", true, mkBalloon, false},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        // A fresh level per case, so no wind from an earlier case remains.
        Load();
        TRollix& p = Player();
        TRollix& other = Other();
        if (k.Wind) {
            // A disc round the player, reaching the other creature.
            auto w = std::make_unique<TWind>();
            w->FollowsPlayer = true;
            w->Omni = true;
            w->Strength = 50.0f;
            // Base and current ends are set alike before Recompute derives the wind from them.
            w->BaseOrigin = w->Origin = p.Centre;
            w->BaseTarget = w->Target = p.Centre + TVec2{1600.0f, 0.0f};
            w->Recompute();
            Level->Winds.push_back(std::move(w));
        }
        // One tick lets the wind mark the creatures it touched.
        PlayTicks(*Level, 1);
        EXPECT_EQ(other.WindTouched, k.Wind);
        EXPECT_FALSE(p.WindTouched) << "the player's own wind leaves it alone";
        // The pending delay is cleared so only the burst can set one.
        p.PendingDelay = 0;
        Level->Characters.Burst(other, 0, k.Kind);
        if (!k.Remark) {
            EXPECT_EQ(p.PendingDelay, 0) << p.PendingSound;
            continue;
        }
        // A remark waits between 40 and 79 ticks and is one of the listed sounds.
        EXPECT_GE(p.PendingDelay, 40);
        EXPECT_LT(p.PendingDelay, 80);
        EXPECT_NE(std::find(remarks.begin(), remarks.end(), p.PendingSound), remarks.end()) << p.PendingSound;
    }
}

} // namespace
