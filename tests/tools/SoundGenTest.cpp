// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The generated sound set, made from the shipped recipe files: every sound
// is made, none is silent or clips, the one-shot sounds fade in and out, the
// loops join without a seam, and each comes back from its Ogg Vorbis
// encoding at its own length.
#include "SoundGen.h"
#include "audio/OggDecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TSoundBook ShippedBook() {
    TSoundBook book;
    const std::string error = book.Load(std::string(ROLLIX_SOURCE_DIR) + "/content/sounds");
    EXPECT_EQ(error, "");
    return book;
}

TEST(SoundGen, EverySoundIsAudibleUnclippedFadedAndDecodesAtItsLength) {
    const TSoundBook book = ShippedBook();
    const std::vector<std::string> names = book.Names();
    ASSERT_GE(names.size(), 50u);
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size()) << "each name once";
    for (const std::string& name : names) {
        TGeneratedSound s;
        ASSERT_TRUE(book.Synthesise(name, s)) << name;
        ASSERT_GT(s.Samples.size(), size_t(GeneratedSoundRate / 50)) << name;
        for (float v : s.Samples)
            ASSERT_TRUE(std::isfinite(v)) << name;
        const float peak = PeakLevel(s.Samples);
        EXPECT_GT(peak, 0.1f) << name << " is nearly silent";
        EXPECT_LE(peak, 0.9f) << name << " comes near clipping";
        EXPECT_GT(LoudnessDb(s.Samples), -30.0f) << name;
        EXPECT_LT(LoudnessDb(s.Samples), -15.0f) << name;
        const float first = std::fabs(s.Samples.front()), last = std::fabs(s.Samples.back());
        if (s.Loop) {
            // The end runs on into the start.
            EXPECT_LT(std::fabs(s.Samples.back() - s.Samples.front()), 0.2f) << name;
        } else {
            EXPECT_LT(first, 0.01f) << name << " starts with a click";
            EXPECT_LT(last, 0.01f) << name << " ends with a click";
        }
        const std::vector<uint8_t> ogg = EncodeOggVorbis(s.Samples, 1, GeneratedSoundRate, 0.4f);
        TDecodedSample back;
        ASSERT_TRUE(DecodeOggBytes(ogg.data(), ogg.size(), back)) << name;
        EXPECT_EQ(back.Channels, 1);
        EXPECT_EQ(back.Rate, GeneratedSoundRate);
        EXPECT_EQ(size_t(back.Frames), s.Samples.size()) << name;
    }
    TGeneratedSound none;
    EXPECT_FALSE(book.Synthesise("FX\\No such sound.ogg", none));
}

// The voices the characters say: each one is in the set, and is a short
// word, not a speech.
TEST(SoundGen, EveryVoiceTheCharactersSayIsMade) {
    const TSoundBook book = ShippedBook();
    const char* const voices[] = {
        "xRollix\\au.ogg",
        "xRollix\\jau.ogg",
        "xRollix\\ja !.ogg",
        "xRollix\\jach.ogg",
        "xRollix\\hicc.ogg",
        "xRollix\\glo glo.ogg",
        "xRollix\\glo glo - topenie sa.ogg",
        "xRollix\\nadych.ogg",
        "xRollix\\nadych 2.ogg",
        "xRollix\\ee.ogg",
        "xRollix\\brrrrr.ogg",
        "xRollix\\mmm.ogg",
        "xRollix\\o !.ogg",
        "xRollix\\o.ogg",
        "xRollix\\jam o.ogg",
        "xRollix\\uff.ogg",
        "xRollix\\chi je je.ogg",
        "xRollix\\tuk tuk.ogg",
        "xRollix\\ihiihihi.ogg",
        "xRollix\\sibi sibi sibi.ogg",
        "xRollix\\tuki tuki.ogg",
        "xRollix\\bmmmm.ogg",
        "Fazulky\\Fazulka ahoj.ogg",
        "Fazulky\\Fazulka bum.ogg",
        "Fazulky\\Fazulka hwuii.ogg",
        "Fazulky\\Fazulka pink.ogg",
        "Fazulky\\Fazulka tip top.ogg",
        "Fazulky\\Fazulka tuk.ogg",
        "Fazulky\\Fazulka uf.ogg",
        "Fazulky\\Fazulka uiiiiiiii.ogg",
        "Fazulky\\Fazulka wini wini.ogg",
        "Fazulky\\Fazulka wini.ogg",
        "Fazulky\\Fazulka wintaramparam.ogg",
        "Fazulky\\Fazulka yeah.ogg",
        "Fazulky\\Fazulka yep.ogg",
    };
    for (const char* name : voices) {
        TGeneratedSound s;
        ASSERT_TRUE(book.Synthesise(name, s)) << name;
        const float seconds = float(s.Samples.size()) / float(GeneratedSoundRate);
        EXPECT_GT(seconds, 0.1f) << name;
        EXPECT_LT(seconds, 1.6f) << name;
        EXPECT_FALSE(s.Loop) << name;
    }
}

} // namespace
