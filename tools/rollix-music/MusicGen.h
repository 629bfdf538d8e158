// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's music, composed and rendered from nothing: one track for each
// family of levels, each a loop of whole bars that runs a minute or more and
// joins its end to its start without a seam (every note and every echo that
// runs past the end is heard again at the start). Chords, melody, bass and
// soft percussion come from a small synthesiser of our own; each track is
// mixed below full scale and normalised to one loudness.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t MusicRate = 32000;
// Every track's loudness (RMS over the whole loop, both channels) and the
// ceiling no peak passes.
constexpr float MusicLoudnessDb = -20.0f;
constexpr float MusicPeakCeiling = 0.891f; // −1 dB

struct TTrackInfo {
    int32_t Number = 0; // 1 … 12: "Track NN.ogg"
    std::string Title;  // a short name
    std::string Mood;   // what it should feel like
    std::string Family; // the levels it is made for
    float Bpm = 0.0f;
    int32_t Bars = 0;
    std::string Key;
};

// The tracks, in order of their numbers.
std::vector<TTrackInfo> MusicTrackInfos();
// The loop of track k of that list: interleaved stereo at MusicRate,
// normalised; Bars whole bars long.
std::vector<float> RenderMusicTrack(size_t k);

// The largest step between neighbouring samples of one channel across the
// loop's seam (last frame to first), and the q-quantile (0 … 1) of all steps
// inside the loop, over both channels, of interleaved stereo.
float SeamStep(const std::vector<float>& stereo);
float StepQuantile(const std::vector<float>& stereo, double q);
