// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's sound set, made from nothing: every sound effect the code and the
// shipped levels name is synthesised here (splashes, bubbles, bursts, gates,
// ticks, bells, squeaks, the voices) from the recipe files (content/sounds),
// normalised to one loudness with short fades, and encoded as Ogg Vorbis
// with libvorbisenc.
#pragma once

#include "SoundRecipe.h"
#include "audio/LevelSound.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t GeneratedSoundRate = 22050;

struct TGeneratedSound {
    // The path below "Sounds\" with backslashes, e.g. "FX\Crep.ogg".
    std::string Name;
    // Mono samples in −1 … 1.
    std::vector<float> Samples;
    // The sample's default playing parameters in the library.
    TSoundParams Params;
    bool Loop = false;
};

// The recipes of a sound set, read from recipe files.
class TSoundBook {
  public:
    // Reads every "*.json" file of the folder, in the order of their names.
    // Empty on success; otherwise the first fault, naming the file, the
    // sound and the field.
    std::string Load(const std::string& dir);
    // Adds one recipe file's sounds (fileName labels the messages); nothing
    // of a faulty file is added. A sound another file (or the same) already
    // makes is a fault naming both files.
    std::string Read(const std::string& fileName, const std::string& text);

    // The names of every sound, in library order.
    std::vector<std::string> Names() const;
    // Synthesises one sound by name; false for a name the set does not hold.
    bool Synthesise(const std::string& name, TGeneratedSound& out) const;

  private:
    std::vector<TSoundRecipe> Recipes;
};

// Peak (linear, 0 … 1) and loudness (RMS in dB below full scale) of samples.
float PeakLevel(const std::vector<float>& samples);
float LoudnessDb(const std::vector<float>& samples);

// Ogg Vorbis of interleaved float samples (quality −0.1 … 1); empty when the
// encoder refuses the format.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& interleaved, int32_t channels, int32_t rate,
                                     float quality);
