// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The music the build packs: every composed track is in the archive's
// "Music\" folder, decodes to stereo whole bars of a minute or more, joins
// its end to its start without a click (the step across the seam is no
// larger than the track's own steps), and all are equally loud, below full
// scale.
#include "MusicGen.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "assets/MassFile.h"
#include "audio/MusicPlayer.h"
#include "audio/OggDecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

TEST(ShippedMusic, EveryTrackLoopsWithoutASeamAtOneLoudness) {
    if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
        GTEST_SKIP() << "the content has not been built";
    InitAppDir(ROLLIX_BUILD_DIR);
    SetLogSink([](const std::string&) {});
    MassFile.Create();
    TMusicBook book;
    ASSERT_EQ(book.Load(std::string(ROLLIX_SOURCE_DIR) + "/content/music"), "");
    const std::vector<TTrackInfo> infos = book.Infos();
    ASSERT_GE(infos.size(), 6u);
    for (const TTrackInfo& t : infos) {
        const std::string name = MusicTrackFileName(t.Number - 1);
        TDecodedSample s;
        ASSERT_TRUE(DecodeOggFile(AppDir + "Music\\" + name, s)) << name;
        EXPECT_EQ(s.Channels, 2) << name;
        EXPECT_EQ(s.Rate, MusicRate) << name;
        const double seconds = double(s.Frames) / s.Rate;
        EXPECT_GE(seconds, 60.0) << name;
        // Whole bars: the loop is the tempo's bars to the sixteenth's frame.
        const int64_t step = std::lround(double(MusicRate) * 60.0 / t.Bpm / 4.0);
        EXPECT_EQ(int64_t(s.Frames), step * 16 * t.Bars) << name;
        std::vector<float> pcm(s.Pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = float(s.Pcm[i]) / 32768.0f;
        const float seam = SeamStep(pcm), usual = StepQuantile(pcm, 0.999);
        EXPECT_LE(seam, usual) << name << ": a click where the loop joins";
        double sum = 0.0;
        float peak = 0.0f;
        for (float v : pcm) {
            sum += double(v) * v;
            peak = std::max(peak, std::fabs(v));
        }
        const double db = 10.0 * std::log10(sum / double(pcm.size()));
        EXPECT_NEAR(db, MusicLoudnessDb, 1.0) << name;
        EXPECT_LT(peak, 0.95f) << name << ": no clipping";
    }
    MassFile.Clear();
    SetLogSink(nullptr);
}
