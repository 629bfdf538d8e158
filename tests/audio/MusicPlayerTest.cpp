// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The music player headless: real Ogg Vorbis tracks (made by our encoder)
// streamed into an output that only keeps queues and gains and plays them
// out when the test says so. The order of the selected tracks, the end of a
// track going on into the next, the crossfade of a new selection, pausing,
// the volume, and silence with nothing to play. And the piecewise decoder
// against the whole-file one.
#include "audio/MusicPlayer.h"
#include "SoundGen.h"
#include "audio/OggDecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>

namespace {

constexpr int32_t Rate = 8000;

// Track t: a tone of its own pitch, 0.35 s, stereo.
std::vector<uint8_t> TrackFile(int32_t t, float seconds = 0.35f) {
    const int32_t frames = int32_t(seconds * Rate);
    std::vector<float> pcm(size_t(frames) * 2);
    for (int32_t i = 0; i < frames; ++i)
        pcm[size_t(i) * 2] = pcm[size_t(i) * 2 + 1] =
            0.4f * std::sin(6.2831853f * (200.0f + 50.0f * float(t)) * float(i) / Rate);
    return EncodeOggVorbis(pcm, 2, Rate, 0.3f);
}

struct TFakeVoice {
    std::deque<int32_t> Frames; // frames in each queued buffer, front first
    int32_t Processed = 0;      // played buffers not yet taken
    int32_t IntoFront = 0;      // frames of the front unplayed buffer played
    float Gain = -1.0f;
    bool Started = false, Paused = false;
    int64_t Heard = 0; // frames played
    bool Playing() const { return Started && !Paused && int32_t(Frames.size()) > Processed; }
};

// Plays queued frames only when Advance says so.
class TFakeOutput : public TMusicOutput {
  public:
    std::map<uint32_t, TFakeVoice> Voices;
    uint32_t NextId = 1;
    int32_t Pauses = 0;

    uint32_t CreateVoice() override {
        Voices[NextId] = TFakeVoice{};
        return NextId++;
    }
    void DeleteVoice(uint32_t v) override { Voices.erase(v); }
    bool QueueBuffer(uint32_t v, int32_t channels, int32_t rate, const int16_t* pcm,
                     int32_t frames) override {
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(rate, Rate);
        EXPECT_NE(pcm, nullptr);
        Voices.at(v).Frames.push_back(frames);
        return true;
    }
    int32_t TakePlayedBuffers(uint32_t v) override {
        TFakeVoice& f = Voices.at(v);
        const int32_t n = f.Processed;
        for (int32_t i = 0; i < n; ++i)
            f.Frames.pop_front();
        f.Processed = 0;
        return n;
    }
    int32_t QueuedBuffers(uint32_t v) override {
        const TFakeVoice& f = Voices.at(v);
        // A device that counts everything queued as played (as a stopped
        // OpenAL source does) holds nothing however much it is given.
        return HoldsNothing ? 0 : int32_t(f.Frames.size()) - f.Processed;
    }
    bool HoldsNothing = false;
    void SetVoiceGain(uint32_t v, float gain) override { Voices.at(v).Gain = gain; }
    void PlayVoice(uint32_t v) override {
        Voices.at(v).Started = true;
        Voices.at(v).Paused = false;
    }
    void PauseVoice(uint32_t v) override {
        Voices.at(v).Paused = true;
        ++Pauses;
    }
    bool VoicePlaying(uint32_t v) override { return Voices.at(v).Playing(); }

    // frames of time pass for every playing voice; a voice that runs dry stops.
    void Advance(int32_t frames) {
        for (auto& [id, f] : Voices) {
            int32_t left = frames;
            while (left > 0 && f.Playing()) {
                const size_t front = size_t(f.Processed);
                const int32_t n = std::min(left, f.Frames[front] - f.IntoFront);
                f.IntoFront += n;
                f.Heard += n;
                left -= n;
                if (f.IntoFront == f.Frames[front]) {
                    ++f.Processed;
                    f.IntoFront = 0;
                }
            }
        }
    }
};

class MusicPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int32_t t = 0; t < MusicTrackCount; ++t)
            Files[t] = TrackFile(t);
    }
    void Make() {
        auto out = std::make_unique<TFakeOutput>();
        Out = out.get();
        Player =
            std::make_unique<TMusicPlayer>(std::move(out), [this](int32_t t, std::vector<uint8_t>& bytes) {
                auto it = Files.find(t);
                if (it == Files.end()) return false;
                bytes = it->second;
                return true;
            });
    }
    static std::array<bool, MusicTrackCount> Flags(std::initializer_list<int32_t> tracks) {
        std::array<bool, MusicTrackCount> f = {};
        for (int32_t t : tracks)
            f[size_t(t)] = true;
        return f;
    }
    // ms of play in steps of 10 ms, as frames come between them.
    void Play(int32_t ms, bool paused = false, float volume = 1.0f) {
        for (int32_t i = 0; i < ms; i += 10) {
            Player->Update(10, paused, volume);
            if (!paused) Out->Advance(Rate / 100);
        }
    }
    const TFakeVoice* VoiceOfGain(bool loudest) const {
        const TFakeVoice* pick = nullptr;
        for (const auto& [id, v] : Out->Voices)
            if (!pick || (loudest ? v.Gain > pick->Gain : v.Gain < pick->Gain)) pick = &v;
        return pick;
    }

    std::map<int32_t, std::vector<uint8_t>> Files;
    TFakeOutput* Out = nullptr;
    std::unique_ptr<TMusicPlayer> Player;
};

TEST_F(MusicPlayerTest, SelectedTracksPlayInTurnFromTheFirstAndGoOnWithoutAGap) {
    struct TCase {
        std::vector<int32_t> Tracks;
        int32_t First;
        std::vector<int32_t> Want;
    };
    for (const TCase& c : {TCase{{1, 4, 7}, 4, {4, 7, 1, 4, 7}}, TCase{{1, 4, 7}, 0, {1, 4, 7, 1, 4}},
                           TCase{{2, 11}, 11, {11, 2, 11, 2, 11}}, TCase{{5}, 5, {5, 5, 5, 5, 5}},
                           TCase{{3, 9}, 30, {3, 9, 3, 9, 3}}}) {
        Make();
        std::array<bool, MusicTrackCount> f = {};
        for (int32_t t : c.Tracks)
            f[size_t(t)] = true;
        Player->Select(f, c.First);
        // Five tracks of 0.35 s and a little more.
        Play(1900);
        ASSERT_GE(Player->Started().size(), c.Want.size()) << c.First;
        EXPECT_EQ(std::vector<int32_t>(Player->Started().begin(), Player->Started().begin() + 5), c.Want)
            << "first " << c.First;
        ASSERT_EQ(Out->Voices.size(), 1u);
        const TFakeVoice& v = Out->Voices.begin()->second;
        // The ear never waited: every 10 ms played 80 frames.
        EXPECT_EQ(v.Heard, int64_t(190) * (Rate / 100)) << "first " << c.First;
        EXPECT_LE(Player->DecodedFrames() - v.Heard,
                  int64_t(MusicBuffersAhead) * Rate * MusicBufferMs / 1000);
        Player->Update(0, false, 1.0f);
        EXPECT_EQ(Out->QueuedBuffers(Out->Voices.begin()->first), MusicBuffersAhead) << "a few buffers ahead";
    }
}

// However the device counts, one update queues a few buffers, never an
// endless stream that would hold the game's loop and fill its memory.
TEST_F(MusicPlayerTest, AnUpdateQueuesAFewBuffersEvenWhenTheDeviceSeemsEmpty) {
    Make();
    Out->HoldsNothing = true;
    Player->Select(Flags({2}), 2);
    Player->Update(10, false, 1.0f);
    ASSERT_EQ(Out->Voices.size(), 1u);
    EXPECT_LE(int32_t(Out->Voices.begin()->second.Frames.size()), MusicBuffersAhead);
    Player->Update(10, false, 1.0f);
    EXPECT_LE(int32_t(Out->Voices.begin()->second.Frames.size()), 2 * MusicBuffersAhead);
}

TEST_F(MusicPlayerTest, ANewSelectionCrossfadesOverTwoSecondsAtEqualPower) {
    Make();
    Player->Select(Flags({0}), 0);
    Play(2500, false, 0.8f);
    EXPECT_EQ(Player->PlayingTrack(), 0);
    EXPECT_FLOAT_EQ(Player->PlayingFade(), 1.0f);
    ASSERT_EQ(Out->Voices.size(), 1u);
    EXPECT_FLOAT_EQ(Out->Voices.begin()->second.Gain, 0.8f);

    Player->Select(Flags({3, 6}), 6);
    EXPECT_EQ(Player->PlayingTrack(), 6);
    EXPECT_EQ(Player->FadingTrack(), 0);
    Play(1000, false, 0.8f);
    // Halfway: both heard, each at sin(45°) of the volume.
    ASSERT_EQ(Out->Voices.size(), 2u);
    EXPECT_NEAR(Player->PlayingFade(), 0.5f, 0.01f);
    EXPECT_NEAR(Player->FadingFade(), 0.5f, 0.01f);
    for (const auto& [id, v] : Out->Voices) {
        EXPECT_NEAR(v.Gain, 0.8f * 0.7071f, 0.01f);
        EXPECT_TRUE(v.Playing());
        EXPECT_GT(v.Heard, 0);
    }
    Play(1010, false, 0.8f);
    EXPECT_EQ(Player->FadingTrack(), -1);
    ASSERT_EQ(Out->Voices.size(), 1u) << "the old track's voice is freed";
    EXPECT_FLOAT_EQ(Out->Voices.begin()->second.Gain, 0.8f);
    EXPECT_EQ(Player->PlayingTrack() == 3 || Player->PlayingTrack() == 6, true);
}

TEST_F(MusicPlayerTest, SelectionsThatKeepTheTrackOrTurnBackDoNotStartAnother) {
    Make();
    Player->Select(Flags({2}), 2);
    Play(2100);
    const uint32_t first = Out->Voices.begin()->first;
    // The same flags again, and flags that still hold track 2: no fade.
    Player->Select(Flags({2}), 2);
    Player->Select(Flags({2, 8}), 8);
    Play(100);
    ASSERT_EQ(Out->Voices.size(), 1u);
    EXPECT_EQ(Out->Voices.begin()->first, first);
    EXPECT_FLOAT_EQ(Player->PlayingFade(), 1.0f);
    // A level with other tracks, and back within the fade (a load that
    // cleared the flags before the level's own came in turns it round).
    const int32_t was = Player->PlayingTrack();
    ASSERT_TRUE(was == 2 || was == 8) << was;
    Player->Select(Flags({5}), 5);
    Play(500);
    EXPECT_EQ(Player->FadingTrack(), was) << "going round on itself while it fades";
    Player->Select(Flags({was}), was);
    EXPECT_EQ(Player->PlayingTrack(), was);
    EXPECT_EQ(Player->FadingTrack(), 5);
    EXPECT_NEAR(Player->PlayingFade(), 0.75f, 0.01f);
    Play(2100);
    ASSERT_EQ(Out->Voices.size(), 1u);
    EXPECT_EQ(Out->Voices.begin()->first, first) << "the first voice played on";
}

TEST_F(MusicPlayerTest, PausingHoldsTheQueueAndTheFade) {
    Make();
    Player->Select(Flags({1}), 1);
    Play(500);
    const float fade = Player->PlayingFade();
    const int64_t decoded = Player->DecodedFrames();
    Play(3000, true);
    EXPECT_TRUE(Player->Paused());
    EXPECT_EQ(Out->Pauses, 1) << "paused once, not every frame";
    const TFakeVoice& v = Out->Voices.begin()->second;
    EXPECT_FALSE(v.Playing());
    EXPECT_FLOAT_EQ(Player->PlayingFade(), fade);
    EXPECT_EQ(Player->DecodedFrames(), decoded) << "nothing decoded while paused";
    Play(10);
    EXPECT_FALSE(Player->Paused());
    EXPECT_TRUE(Out->Voices.begin()->second.Playing());
    EXPECT_GT(Player->PlayingFade(), fade);
}

TEST_F(MusicPlayerTest, VolumeChangesReachTheGainAtOnce) {
    Make();
    Player->Select(Flags({0}), 0);
    Play(2100, false, 1.0f);
    for (float volume : {0.0f, 0.35f, 1.0f, 1.7f, -0.5f}) {
        Play(10, false, volume);
        EXPECT_FLOAT_EQ(Out->Voices.begin()->second.Gain, std::clamp(volume, 0.0f, 1.0f)) << volume;
    }
}

TEST_F(MusicPlayerTest, NothingToPlayIsSilence) {
    struct TCase {
        const char* What;
        std::vector<int32_t> Tracks;
        bool EmptyFolder;
    };
    for (const TCase& c : {TCase{"no track selected", {}, false}, TCase{"an empty folder", {0, 1}, true},
                           TCase{"tracks without files", {}, false}}) {
        Make();
        if (c.EmptyFolder) Files.clear();
        std::array<bool, MusicTrackCount> f = {};
        for (int32_t t : c.Tracks)
            f[size_t(t)] = true;
        if (std::string(c.What) == "tracks without files") {
            Files.erase(4);
            f[4] = true;
        }
        Player->Select(f, 0);
        Play(500);
        EXPECT_TRUE(Out->Voices.empty()) << c.What;
        EXPECT_EQ(Player->PlayingTrack(), -1) << c.What;
        EXPECT_EQ(Player->DecodedFrames(), 0) << c.What;
        SetUp();
    }
    // Music that was playing fades to nothing when a level selects none.
    Make();
    Player->Select(Flags({0}), 0);
    Play(2100);
    Player->Select(Flags({}), 0);
    EXPECT_EQ(Player->PlayingTrack(), -1);
    Play(1000);
    EXPECT_EQ(Out->Voices.size(), 1u) << "still fading";
    Play(1100);
    EXPECT_TRUE(Out->Voices.empty());
    // Without an output the player keeps quiet and reads no file.
    int32_t reads = 0;
    TMusicPlayer none(nullptr, [&](int32_t, std::vector<uint8_t>&) { return ++reads > 0; });
    none.Select(Flags({0, 1}), 0);
    none.Update(10, false, 1.0f);
    EXPECT_EQ(none.PlayingTrack(), -1);
    EXPECT_EQ(reads, 0);
}

TEST_F(MusicPlayerTest, ADamagedTrackIsPassedOver) {
    // Track 3 is cut short in its headers, track 4 holds garbage, track 6 is
    // mono (a voice keeps one format).
    Files[3].resize(40);
    Files[4] = std::vector<uint8_t>(5000, 0x4f);
    {
        std::vector<float> mono(2800, 0.1f);
        Files[6] = EncodeOggVorbis(mono, 1, Rate, 0.3f);
    }
    // Track 5 ends in the middle of its last page.
    Files[5].resize(Files[5].size() - 300);
    Make();
    Player->Select(Flags({2, 3, 4, 5, 6}), 3);
    Play(1900);
    std::vector<int32_t> started(Player->Started().begin(), Player->Started().end());
    ASSERT_GE(started.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(started.begin(), started.begin() + 4), (std::vector<int32_t>{5, 2, 5, 2}));
    EXPECT_EQ(Out->Voices.begin()->second.Heard, int64_t(190) * (Rate / 100)) << "no gap";
}

TEST(OggStream, PiecesMatchTheWholeFileDecodeAndRewindStartsAgain) {
    const std::vector<uint8_t> file = TrackFile(3, 1.3f);
    TDecodedSample whole;
    ASSERT_TRUE(DecodeOggBytes(file.data(), file.size(), whole));
    for (int32_t piece : {1, 77, 800, 100000}) {
        TOggStream s;
        ASSERT_TRUE(s.Open(file));
        EXPECT_EQ(s.Channels, 2);
        EXPECT_EQ(s.Rate, Rate);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int16_t> got, buffer(size_t(piece) * 2);
            int32_t n;
            while ((n = s.Read(buffer.data(), piece)) > 0)
                got.insert(got.end(), buffer.begin(), buffer.begin() + n * 2);
            EXPECT_EQ(got, whole.Pcm) << "piece " << piece << " pass " << pass;
            EXPECT_TRUE(s.Ended);
            ASSERT_TRUE(s.Rewind());
        }
    }
}

TEST(OggStream, CutAndDamagedFilesNeverReadPastTheirData) {
    const std::vector<uint8_t> file = TrackFile(1, 0.5f);
    TDecodedSample whole;
    ASSERT_TRUE(DecodeOggBytes(file.data(), file.size(), whole));
    for (size_t cut = 0; cut < file.size(); cut += 97) {
        TOggStream s;
        if (!s.Open(std::vector<uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(cut)))) {
            int16_t x[8];
            EXPECT_EQ(s.Read(x, 4), 0) << cut;
            continue;
        }
        std::vector<int16_t> buffer(1000);
        int64_t total = 0;
        int32_t n;
        while ((n = s.Read(buffer.data(), 500)) > 0)
            total += n;
        EXPECT_LE(total, whole.Frames) << cut;
    }
    std::vector<uint8_t> flipped = file;
    for (size_t i = 200; i < flipped.size(); i += 53)
        flipped[i] ^= 0x5a;
    TOggStream s;
    if (s.Open(flipped)) {
        std::vector<int16_t> buffer(2000);
        while (s.Read(buffer.data(), 1000) > 0) {
        }
    }
    EXPECT_TRUE(s.Ended);
}

} // namespace
