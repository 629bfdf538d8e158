// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's music, composed and rendered from nothing: one track for each
// family of levels, each a loop of whole bars that runs a minute or more and
// joins its end to its start without a seam (every note and every echo that
// runs past the end is heard again at the start). Chords, melody, bass and
// soft percussion come from a small synthesiser of our own, played as the
// style files (content/music) say; each track is mixed below full scale and
// normalised to one loudness.
#pragma once

#include "MusicStyle.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t MusicRate = 32000;
// Every track's loudness (RMS over the whole loop, both channels) and the
// ceiling no peak passes.
constexpr float MusicLoudnessDb = -20.0f;
constexpr float MusicPeakCeiling = 0.891f; // −1 dB

// The loop of the book's track k (in order of their numbers): interleaved
// stereo at MusicRate, normalised; Bars whole bars long.
std::vector<float> RenderMusicTrack(const TMusicBook& book, size_t k);

// The largest step between neighbouring samples of one channel across the
// loop's seam (last frame to first), and the q-quantile (0 … 1) of all steps
// inside the loop, over both channels, of interleaved stereo.
float SeamStep(const std::vector<float>& stereo);
float StepQuantile(const std::vector<float>& stereo, double q);
