// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's music over the shipped content and OpenAL Soft's loopback
// device: Zestars plays its track, a switch to the main menu crossfades into
// the menu's track (both heard in the middle of the fade, each found in the
// mix), and the gate run takes the same state hashes with the music
// streaming, with no music frames and without a device.
#include "app/Log.h"
#include "app/LoopLevel.h"
#include "app/Paths.h"
#include "app/Random.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "audio/MusicMan.h"
#include "audio/OggDecode.h"
#include "audio/SoundMan.h"
#include "audio_al/AlAudio.h"
#include "game/GameMan.h"
#include "level/Mechanics.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "render/RenderContext.h"

#include "LevelWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace level_world;

namespace {

constexpr int32_t DeviceRate = 32000; // the tracks' own: no resampling
constexpr int32_t FramesPerTick = DeviceRate / 100;

class MusicGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        ResetLevelGlobals();
        SetLogSink([](const std::string&) {});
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
        MusicMan.Clock = nullptr;
        MusicMan.VolumeSetting = TMusicMan::DefaultMusicVolume;
    }
    void StartAudio(bool device) {
        StopAudio();
        AudioDeviceOpener = [device](const std::string&) -> std::unique_ptr<TAudioBackend> {
            return device ? OpenLoopbackDevice(DeviceRate) : nullptr;
        };
        Ms = 1000;
        MusicMan.Clock = [this] { return Ms; };
        StartGameAudio();
    }
    void StopAudio() {
        ResetGame();
        FreeSoundMan();
        FreeMusicMan();
    }
    TAlAudioBackend* Loopback() const { return dynamic_cast<TAlAudioBackend*>(AudioOutput.get()); }
    // One frame's worth of music: 10 ms pass, the music streams, and the
    // device mixes those 10 ms (appended to Heard, both channels summed).
    void MusicFrame() {
        Ms += 10;
        MusicMan.Tick();
        if (TAlAudioBackend* out = Loopback()) {
            std::vector<int16_t> pcm;
            ASSERT_TRUE(out->Render(pcm, FramesPerTick));
            for (int32_t i = 0; i < FramesPerTick; ++i)
                Heard.push_back(float(pcm[size_t(i) * 2]) + float(pcm[size_t(i) * 2 + 1]));
        }
    }
    static double Rms(const std::vector<float>& v, size_t from, size_t n) {
        double sum = 0.0;
        for (size_t i = from; i < from + n && i < v.size(); ++i)
            sum += double(v[i]) * v[i];
        return std::sqrt(sum / double(std::max<size_t>(n, 1)));
    }

    uint32_t Ms = 0;
    std::vector<float> Heard;
};

// A track as the device hears it in mono (the sum of its channels).
std::vector<float> TrackMono(int32_t track) {
    TDecodedSample s;
    EXPECT_TRUE(DecodeOggFile(AppDir + "Music\\" + MusicTrackFileName(track), s)) << track;
    std::vector<float> m(size_t(s.Frames));
    for (int32_t i = 0; i < s.Frames && s.Channels == 2; ++i)
        m[size_t(i)] = float(s.Pcm[size_t(i) * 2]) + float(s.Pcm[size_t(i) * 2 + 1]);
    return m;
}

// The offset within ±64 frames of at where the track lines up best with the
// heard window.
int64_t BestLag(const std::vector<float>& heard, size_t from, size_t n, const std::vector<float>& track,
                int64_t at) {
    double best = -1.0;
    int64_t bestLag = 0;
    for (int64_t lag = -64; lag <= 64; ++lag) {
        double xy = 0.0, yy = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const int64_t j = at + lag + int64_t(i);
            const double y = j >= 0 && j < int64_t(track.size()) ? track[size_t(j)] : 0.0;
            xy += double(heard[from + i]) * y;
            yy += y * y;
        }
        const double c = yy > 0.0 ? std::fabs(xy) / std::sqrt(yy) : 0.0;
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    return bestLag;
}

TEST_F(MusicGameTest, ZestarsPlaysItsTrackAndTheMenuCrossfadesIntoAnother) {
    StartAudio(true);
    ASSERT_NE(Loopback(), nullptr);
    InstallGameHooks();
    ASSERT_TRUE(GameHooks.LoadLevel("Zestars.map"));
    ASSERT_TRUE(MusicMan.Tracks[0].Selected) << "Zestars plays track 1";
    // Three seconds: the track fades in and plays.
    const size_t zestarsStart = Heard.size();
    for (int i = 0; i < 300; ++i)
        MusicFrame();
    ASSERT_NE(MusicMan.Player, nullptr);
    EXPECT_EQ(MusicMan.Player->PlayingTrack(), 0);
    EXPECT_FLOAT_EQ(MusicMan.Player->PlayingFade(), 1.0f);
    // Not silent: at the music volume the mix is within some 6 dB of the
    // track's own loudness (−20 dB RMS, two channels summed).
    const double full = 2.0 * 32768.0 * std::pow(10.0, -20.0 / 20.0) * MusicMan.VolumeSetting / 100.0;
    const double loud = Rms(Heard, Heard.size() - DeviceRate, DeviceRate);
    EXPECT_GT(loud, full * 0.5);
    EXPECT_LT(loud, full * 2.0);

    // The main menu plays track 3: a crossfade.
    ASSERT_TRUE(GameHooks.LoadLevel("_MainMenu_.map"));
    ASSERT_TRUE(MusicMan.Tracks[2].Selected);
    const size_t menuStart = Heard.size();
    for (int i = 0; i < 100; ++i)
        MusicFrame();
    EXPECT_EQ(MusicMan.Player->PlayingTrack(), 2);
    EXPECT_EQ(MusicMan.Player->FadingTrack(), 0);
    EXPECT_NEAR(MusicMan.Player->PlayingFade(), 0.5f, 0.02f);
    EXPECT_NEAR(MusicMan.Player->FadingFade(), 0.5f, 0.02f);

    // A window in the middle of the fade, mixed at the gains of this moment.
    const size_t from = Heard.size(), n = 6000;
    {
        std::vector<int16_t> pcm;
        ASSERT_TRUE(Loopback()->Render(pcm, int32_t(n)));
        for (size_t i = 0; i < n; ++i)
            Heard.push_back(float(pcm[i * 2]) + float(pcm[i * 2 + 1]));
    }
    // Both tracks are in it: the window is a sum of the two, lined up where
    // each has played to, at about equal weight, and nothing else.
    const std::vector<float> a = TrackMono(0), b = TrackMono(2);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const int64_t atA = int64_t(from - zestarsStart), atB = int64_t(from - menuStart);
    const int64_t posA = atA + BestLag(Heard, from, n, a, atA), posB = atB + BestLag(Heard, from, n, b, atB);
    double aa = 0, bb = 0, ab = 0, ya = 0, yb = 0, yy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double y = Heard[from + i], x1 = a[size_t(posA) + i], x2 = b[size_t(posB) + i];
        aa += x1 * x1;
        bb += x2 * x2;
        ab += x1 * x2;
        ya += y * x1;
        yb += y * x2;
        yy += y * y;
    }
    const double det = aa * bb - ab * ab;
    ASSERT_GT(det, 0.0);
    const double ka = (ya * bb - yb * ab) / det, kb = (yb * aa - ya * ab) / det;
    double residual = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double e = Heard[from + i] - ka * a[size_t(posA) + i] - kb * b[size_t(posB) + i];
        residual += e * e;
    }
    EXPECT_GT(ka * ka * aa / yy, 0.15) << "the old track is heard";
    EXPECT_GT(kb * kb * bb / yy, 0.15) << "the new track is heard";
    EXPECT_LT(residual / yy, 0.1) << "the mix is the two tracks";
    // Each at sin(45°) of the music volume: the same weight within 20 %.
    EXPECT_NEAR(ka / kb, 1.0, 0.2);
    EXPECT_NEAR(ka, 0.7071 * MusicMan.VolumeSetting / 100.0, 0.15);

    // The fade ends with the menu's track alone.
    for (int i = 0; i < 120; ++i)
        MusicFrame();
    EXPECT_EQ(MusicMan.Player->FadingTrack(), -1);
    EXPECT_EQ(MusicMan.Player->PlayingTrack(), 2);
}

TEST_F(MusicGameTest, GateRunTakesTheSameHashesWithMusicWithoutMusicFramesAndWithoutADevice) {
    TInputScript script;
    std::string error;
    ASSERT_TRUE(
        LoadInputScript(std::string(ROLLIX_SOURCE_DIR) + "/content/replays/Zestars.txt", script, error))
        << error;
    enum class TMusic { Streaming, NoFrames, NoDevice };
    auto run = [&](TMusic music) {
        StartAudio(music != TMusic::NoDevice);
        Heard.clear();
        InstallGameHooks();
        FillRandomTable();
        Seed(100);
        std::vector<std::string> hashes;
        std::string why;
        if (!LoadRunLevel("Zestars.map", why)) {
            ADD_FAILURE() << why;
            return hashes;
        }
        // Through the finish at the gate, the switch and the fade, so that no
        // run leaves a switch half done for the next.
        RunScriptedTicks(2100, script, [&](int32_t tick) {
            if (music != TMusic::NoFrames) MusicFrame();
            if (tick % 100 == 0) hashes.push_back(StateHashText(tick));
        });
        if (music == TMusic::Streaming) {
            EXPECT_GT(MusicMan.Player->DecodedFrames(), 20 * DeviceRate) << "21 seconds streamed";
            EXPECT_GT(Rms(Heard, Heard.size() - DeviceRate, DeviceRate), 1000.0) << "and heard";
        }
        if (music == TMusic::NoDevice) {
            EXPECT_EQ(MusicMan.Player->DecodedFrames(), 0);
        }
        return hashes;
    };
    const std::vector<std::string> streaming = run(TMusic::Streaming);
    const std::vector<std::string> noFrames = run(TMusic::NoFrames);
    const std::vector<std::string> noDevice = run(TMusic::NoDevice);
    ASSERT_EQ(streaming.size(), 21u);
    EXPECT_EQ(streaming, noFrames);
    EXPECT_EQ(streaming, noDevice);
}

} // namespace
