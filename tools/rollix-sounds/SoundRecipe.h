// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A sound recipe as the recipe files give it: a tree of the synthesiser's
// primitives (tones, hisses, bubbles, bells, the voice …), mixed and laid
// out in time, with curves for the pitches and the envelopes. The recipe
// files are read into these; the synthesiser walks them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A value that follows the time t in seconds from the start of its part.
struct TCurve {
    enum class TKind {
        Constant, // A
        Decay,    // min(1, t / B) · exp(−t / A): A the time constant, B the attack
        Line,     // A + B·t
        Square,   // A + B·t·t
        Exp,      // A · exp(B·t)
        Wobble,   // A + B · sin(2π·C·t)
        Arch,     // A + B · sin(π·t / C)
        Rise,     // min(1, t / A)
        Fall,     // min(1, (A − t) / B)
        Fade,     // 1 − t / A
        Sum,      // the parts added, in order
        Product,  // the parts multiplied, in order
    };
    TKind Kind = TKind::Constant;
    float A = 0.0f, B = 0.0f, C = 0.0f;
    std::vector<TCurve> Parts;

    float At(float t) const;
};

// The noise seed of a part: the sound's own (made from its name), or that
// with a number added or mixed in, so that two parts of a sound differ.
struct TSeedRule {
    enum class TKind { Own, Add, Xor };
    TKind Kind = TKind::Own;
    uint32_t Value = 0;

    uint32_t Apply(uint32_t seed) const {
        return Kind == TKind::Add ? seed + Value : Kind == TKind::Xor ? (seed ^ Value) : seed;
    }
};

// One syllable of the voice: a consonant before it (onset), a vowel gliding
// into another, the pitch from its start to its end, and a consonant or a
// hum after it (coda); a trill makes it rolled or gurgled.
struct TSyllable {
    std::string Onset;
    char From = 'a', To = 'a';
    float PitchFrom = 0.0f, PitchTo = 0.0f;
    float Seconds = 0.0f;
    std::string Coda;
    float Trill = 0.0f; // wobbles per second
};

// One value of each element of a scatter: Base + Spread·|noise| when
// Drawn, else Base.
struct TDraw {
    enum class TField { At, Freq, Seconds, Gain };
    TField Field = TField::Freq;
    float Base = 0.0f, Spread = 0.0f;
    bool Drawn = false;
};

struct TSoundLayer;

struct TSoundNode {
    enum class TKind {
        Silence,
        Tone,
        Hiss,
        Bubble,
        Bell,
        Squeak,
        Thump,
        Shimmer,
        Splash,
        Gasp,
        Speak,
        Scatter,
        Mix,
        Seamless
    };
    TKind Kind = TKind::Silence;
    float Seconds = 0.0f;
    float Freq = 0.0f, To = 0.0f; // bubble, bell, thump, squeak (From is Freq)
    float Q = 0.0f;               // hiss
    float Rise = 0.0f;            // bubble, scatter's bubbles
    float Vibrato = 0.0f;         // squeak
    float Glide = 0.0f;           // shimmer
    float Stagger = -1.0f;        // shimmer; below 0: seconds / (notes + 2)
    float Size = 0.0f;            // splash
    bool Acid = false;            // splash
    float Depth = 0.0f;           // gasp
    float Pitch = 1.0f;           // speak: pitch scale
    float Formants = 1.0f;        // speak: formant scale
    float Fade = 0.0f;            // seamless: crossfade seconds
    TCurve FreqCurve, Env;        // tone, hiss
    std::vector<float> Notes;     // shimmer
    std::vector<TSyllable> Word;  // speak
    TSeedRule Seed;               // hiss, splash, gasp, speak, scatter
    // A scatter: over Seconds of silence or over its one layer, Count
    // elements at Every·k plus the drawn "at", or elements
    // one Gap after another from 0 while before Until. Its elements are
    // bubbles, or (Blips) short steady tones that decay (Tau, Attack). The
    // values of each element are drawn in the order of Draws, then the gap.
    int32_t Count = 0;
    float Every = 0.0f, Until = 0.0f;
    TDraw Gap;
    std::vector<TDraw> Draws;
    bool Blips = false;
    float Tau = 0.0f, Attack = 0.0f;
    // Mix: its layers, in order; seamless and scatter: the part they work on.
    std::vector<TSoundLayer> Layers;
};

struct TSoundLayer {
    TSoundNode Node;
    float At = 0.0f; // seconds from the start of the mix
    float Gain = 1.0f;
};

struct TSoundRecipe {
    std::string Name; // "FX\Crep.ogg"
    std::string File; // the recipe file it comes from
    bool Loop = false;
    TSoundNode Make;
};

// Reads one recipe file's text into recipes (appended in the file's order).
// Empty on success; otherwise "file: sound "name": field: what is wrong"
// (or "file: what is wrong" for a file that is not a recipe file at all).
std::string ReadSoundRecipes(const std::string& fileName, const std::string& text,
                             std::vector<TSoundRecipe>& out);
