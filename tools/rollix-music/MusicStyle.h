// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How the music is made, as the style files give it (content/music): the
// instruments (instruments.json: each one of the synthesiser's voices with
// its settings) and one file per track with its tempo, key, chords,
// instruments, patterns and mix.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TTrackInfo {
    int32_t Number = 0; // 1 … 12: "Track NN.ogg"
    std::string Title;  // a short name
    std::string Mood;   // what it should feel like
    std::string Family; // the levels it is made for
    float Bpm = 0.0f;
    int32_t Bars = 0;
    std::string Key;
};

// An instrument: one of the synthesiser's voices with its settings.
struct TInstrument {
    enum class TKind { Struck, Flute, Pluck, Pad, Bass, SawBass };
    std::string Name;
    std::string File; // the style file it comes from
    TKind Kind = TKind::Struck;
    // Struck: partials of {ratio to the note, gain, decay seconds}, rung for
    // Seconds.
    std::vector<std::array<float, 3>> Partials;
    float Seconds = 0.0f;
    // Pluck: rings for the note and Ring seconds more, at most Longest; the
    // brightness of the struck noise (0 … 1).
    float Longest = 0.0f, Ring = 0.0f, Brightness = 0.0f;
    // Pad: the low-pass cutoff and the detune of its two saws in cents.
    float CutoffHz = 0.0f, DetuneCents = 0.0f;
};

// How a track is made.
struct TStyle {
    TTrackInfo Info;
    int32_t Root = 60;           // MIDI note of the key's tonic
    std::vector<int32_t> Scale;  // semitones of the mode
    std::vector<int32_t> Chords; // the scale degree of each bar's chord, repeated
    bool Sevenths = false;
    TInstrument Lead, Chord, Low, Arp;
    float LeadLevel = 0.5f, ChordLevel = 0.3f, BassLevel = 0.5f, ArpLevel = 0.0f;
    int32_t LeadOctave = 72; // the C of the octave above the melody's home
    int32_t BassOctave = 36; // the C of the bass's octave
    // Sixteenth steps of a bar: '.' nothing, 'x' a hit, 'o' a soft hit.
    std::string KickPattern, SnarePattern, HatPattern, BassPattern, ArpPattern;
    float DrumLevel = 0.5f;
    float Density = 0.6f; // how often a melody step sounds
    bool Drops = false;   // water drops (the caves)
    float Wet = 0.3f, Room = 1.0f;
    uint32_t Seed = 1;
    std::string File; // the style file it comes from
};

// The instruments and the tracks' styles, read from the style files.
class TMusicBook {
  public:
    // Reads "instruments.json" of the folder, then every other "*.json" as a
    // track. Empty on success; otherwise the first fault, naming the file,
    // the track and the field.
    std::string Load(const std::string& dir);
    // Adds the instruments of one file; an instrument already known is a
    // fault. Nothing of a faulty file is added.
    std::string ReadInstruments(const std::string& fileName, const std::string& text);
    // Adds one track (after the instruments it plays); a track whose number
    // another file has is a fault naming both files.
    std::string ReadTrack(const std::string& fileName, const std::string& text);

    // The tracks, in order of their numbers.
    const std::vector<TStyle>& Styles() const { return Tracks; }
    std::vector<TTrackInfo> Infos() const;

  private:
    std::vector<TInstrument> Instruments;
    std::vector<TStyle> Tracks;
};
