// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundGen.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Sample i sits at time i / Rate seconds throughout the file.
constexpr float Rate = float(GeneratedSoundRate);
constexpr float TwoPi = 6.28318530718f;
// Every sound's loudness over its loud part, and the ceiling no peak passes.
constexpr float TargetLoudnessDb = -18.0f;
// Synthesise lowers the gain so that no sample's magnitude exceeds this value.
constexpr float PeakCeiling = 0.891f; // −1 dB

// A small, repeatable noise source (each sound seeds its own).
struct TNoise {
    uint32_t State;
    // The seed is scrambled by a multiply and an add, so the noise depends on the seed alone.
    explicit TNoise(uint32_t seed) : State(seed * 2654435761u + 1u) {}
    // Three shift-and-xor steps advance the state; the result maps the 32-bit state onto [−1, 1).
    float Next() {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return float(State) / 2147483648.0f - 1.0f;
    }
};

// A byte-wise xor-and-multiply hash of the name. A sound's noise therefore depends only on its own
// name, not on where its recipe sits.
uint32_t NameSeed(const std::string& name) {
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

// Returns at least one sample, even for zero or negative lengths.
std::vector<float> Silence(float seconds) {
    return std::vector<float>(size_t(std::max(1.0f, seconds * Rate)), 0.0f);
}

// Adds b into a from sample offset at on.
void Mix(std::vector<float>& a, const std::vector<float>& b, float at, float gain = 1.0f) {
    // A negative start clamps to 0, and a grows with zeros to hold all of b. Mixing a zero-gain
    // Silence therefore only lengthens a.
    const size_t start = size_t(std::max(0.0f, at * Rate));
    if (a.size() < start + b.size()) a.resize(start + b.size(), 0.0f);
    for (size_t i = 0; i < b.size(); ++i)
        a[start + i] += gain * b[i];
}

// A sine whose frequency follows f(t), with amplitude env(t).
std::vector<float> Tone(float seconds, const std::function<float(float)>& f,
                        const std::function<float(float)>& env) {
    // Frequency is integrated into a running phase, so a changing f(t) never makes the wave jump.
    // Wrapping keeps the phase small enough for float precision.
    std::vector<float> out = Silence(seconds);
    float phase = 0.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / Rate;
        phase += TwoPi * f(t) / Rate;
        if (phase > TwoPi) phase -= TwoPi;
        out[i] = std::sin(phase) * env(t);
    }
    return out;
}

std::function<float(float)> Decay(float tau, float attack = 0.002f) {
    // A linear ramp up to 1 over attack seconds, times exp(−t / tau); after the attack, at t = tau
    // the level is about 0.37.
    return [=](float t) { return std::min(1.0f, t / attack) * std::exp(-t / tau); };
}

// One bubble: a sine rising in pitch as it decays (the sound of a bubble
// closing up under water).
std::vector<float> Bubble(float f0, float seconds, float rise) {
    // The pitch grows linearly: with rise 6, at 0.1 s it is 1.6 × f0. The decay constant is a
    // quarter of the length.
    return Tone(
        seconds, [=](float t) { return f0 * (1.0f + rise * t); }, Decay(seconds / 4.0f, 0.001f));
}

// Noise through a state-variable band-pass whose centre follows f(t).
std::vector<float> Hiss(float seconds, uint32_t seed, const std::function<float(float)>& f, float q,
                        const std::function<float(float)>& env) {
    // q below 0.7 is raised to 0.7 before use in the stability cap.
    q = std::max(q, 0.7f);
    std::vector<float> out = Silence(seconds);
    TNoise n(seed);
    float low = 0.0f, band = 0.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / Rate;
        // The filter stays stable only below 2 − 1/q.
        const float fc = std::min(2.0f * std::sin(3.14159265f * std::clamp(f(t), 30.0f, Rate * 0.22f) / Rate),
                                  0.9f * (2.0f - 1.0f / q));
        // One step of a state-variable filter: high-pass from the input, then band and low
        // integrate it. The output is the band-pass, scaled by env.
        const float high = n.Next() - low - band / q;
        band += fc * high;
        low += fc * band;
        out[i] = band * env(t);
    }
    return out;
}

// A struck bell: inharmonic partials, the higher ones dying sooner.
std::vector<float> Bell(float f0, float seconds) {
    std::vector<float> out = Silence(seconds);
    // Each pair is a frequency ratio and a gain. Partial p decays with time constant seconds /
    // (1.5 + ratio), so the fundamental gets seconds / 2.5 and the 8.93 partial seconds / 10.43.
    const float partials[][2] = {{1.0f, 1.0f}, {2.0f, 0.6f}, {2.76f, 0.45f}, {5.4f, 0.25f}, {8.93f, 0.12f}};
    for (const auto& p : partials)
        Mix(out,
            Tone(
                seconds, [=](float) { return f0 * p[0]; }, Decay(seconds / (1.5f + p[0]), 0.001f)),
            0.0f, p[1]);
    return out;
}

// A rubber squeak: a sine swept by a fast vibrato, bright and short.
std::vector<float> Squeak(float f0, float f1, float seconds, float vibrato) {
    return Tone(
        seconds,
        [=](float t) {
            // The pitch sweeps linearly from f0 to f1 with a ±6 % vibrato. The half-sine envelope
            // is zero at both ends.
            return (f0 + (f1 - f0) * t / seconds) * (1.0f + 0.06f * std::sin(TwoPi * vibrato * t));
        },
        [=](float t) { return std::sin(3.14159265f * std::min(t / seconds, 1.0f)); });
}

// A soft low thump (the body of a burst or a landing).
std::vector<float> Thump(float f0, float seconds) {
    return Tone(
        seconds, [=](float t) { return f0 * std::exp(-t * 8.0f) + f0 * 0.4f; }, Decay(seconds / 4.0f));
}

// A shimmering rise of a chord (gates, magic).
std::vector<float> Shimmer(const std::vector<float>& notes, float seconds, float glide, float stagger) {
    std::vector<float> out = Silence(seconds);
    for (size_t k = 0; k < notes.size(); ++k) {
        const float f = notes[k];
        // Note k starts stagger × k late and lasts that much less, so all notes end together. For
        // example, 3 notes over 1 s with stagger 0.2 start at 0, 0.2 and 0.4 s and last 1, 0.8 and
        // 0.6 s. Each note gets 1 / notes.size() of the level.
        const float d = seconds - stagger * float(k);
        Mix(out,
            Tone(
                d,
                [=](float t) {
                    // Each note rises to (1 + glide) times its pitch by its end, with a slight 6
                    // Hz waver.
                    return f * (1.0f + glide * t / d) * (1.0f + 0.004f * std::sin(TwoPi * 6.0f * t));
                },
                [=](float t) { return std::min(1.0f, t / 0.05f) * std::exp(-2.5f * t / d); }),
            stagger * float(k), 1.0f / float(notes.size()));
    }
    return out;
}

// A splash: a bright noise burst, then a handful of bubbles.
std::vector<float> Splash(uint32_t seed, float size, bool acid) {
    // A size of 1 gives 0.7 s; the hiss centre falls from 2600 Hz to 800 Hz over that time.
    const float seconds = 0.45f + 0.25f * size;
    std::vector<float> out = Hiss(
        seconds, seed, [=](float t) { return 2600.0f - 1800.0f * t / seconds; }, 0.8f,
        Decay(0.08f + 0.04f * size, 0.004f));
    // A second noise stream, seeded apart from the hiss, draws each bubble's start, pitch and
    // length in that order. The same seed therefore always places the same bubbles.
    TNoise n(seed ^ 77u);
    for (int k = 0; k < 6; ++k) {
        const float at = 0.03f + 0.3f * std::fabs(n.Next());
        const float f = (acid ? 300.0f : 500.0f) + 700.0f * std::fabs(n.Next());
        Mix(out, Bubble(f, 0.06f + 0.05f * std::fabs(n.Next()), acid ? 2.0f : 6.0f), at, 0.5f);
    }
    if (acid) // a sizzle on top
        Mix(out,
            Hiss(
                seconds, seed ^ 5u, [](float) { return 5500.0f; }, 2.0f, Decay(seconds / 2.0f, 0.02f)),
            0.05f, 0.5f);
    return out;
}

// Noise that loops without a seam: the last part is crossfaded into the first.
std::vector<float> Seamless(std::vector<float> s, float fadeSeconds) {
    // The fade is at most a third of the sound. The last fade samples are cut off and blended into
    // the start, so out wraps from s[n − 1] to a first sample that is entirely s[n]. For example,
    // 3 s with a 0.5 s fade gives 2.5 s.
    const size_t fade = std::min(s.size() / 3, size_t(fadeSeconds * Rate));
    const size_t n = s.size() - fade;
    std::vector<float> out(s.begin(), s.begin() + long(n));
    for (size_t i = 0; i < fade; ++i) {
        const float w = float(i) / float(fade);
        out[i] = out[i] * w + s[n + i] * (1.0f - w);
    }
    return out;
}

// ---- Voices ----
// The creatures speak in a small rubbery voice: a buzzing source of
// harmonics high above a grown-up's pitch, shaped by the formants of a
// vowel that glide from one vowel to the next within a syllable; a few
// consonants are bursts or hisses of noise before or after it.

struct TFormants {
    // Three formant centre frequencies in Hz, lowest first.
    float F[3];
};

TFormants VowelFormants(char v) {
    switch (v) {
    case 'a':
        return {{800.0f, 1250.0f, 2600.0f}};
    case 'e':
        return {{480.0f, 1900.0f, 2600.0f}};
    case 'i':
        return {{300.0f, 2300.0f, 3000.0f}};
    case 'o':
        return {{480.0f, 850.0f, 2500.0f}};
    case 'u':
        return {{330.0f, 780.0f, 2300.0f}};
    // Any character other than the five vowels gets the hum formants.
    default: // 'm': a hum through closed lips
        return {{260.0f, 1000.0f, 2400.0f}};
    }
}

// A short noise burst (a plosive) or a hiss (a fricative).
std::vector<float> Consonant(const std::string& c, uint32_t seed, float formantScale) {
    // A plosive is a 30 ms burst; the zero-gain Silence mixed at 0.03 s pads it with 20 ms of
    // quiet.
    if (c == "t" || c == "k" || c == "p") {
        const float f = c == "t" ? 4200.0f : c == "k" ? 2200.0f : 1200.0f;
        std::vector<float> out = Hiss(
            0.03f, seed, [=](float) { return f * formantScale; }, 1.2f, Decay(0.006f, 0.0005f));
        Mix(out, Silence(0.02f), 0.03f, 0.0f);
        return out;
    }
    // Fricatives differ in centre, length and level. Any other onset or coda returns an empty
    // vector, which Speak then steps past with no time added.
    if (c == "s" || c == "f" || c == "ch" || c == "h") {
        const float f = c == "s" ? 6000.0f : c == "f" ? 3800.0f : c == "ch" ? 2600.0f : 1600.0f;
        const float seconds = c == "h" ? 0.05f : 0.09f;
        const float gain = c == "h" ? 0.25f : 0.45f;
        return Hiss(
            seconds, seed, [=](float) { return f * formantScale; }, c == "s" ? 3.0f : 1.0f,
            [=](float t) { return gain * std::sin(3.14159265f * std::min(t / seconds, 1.0f)); });
    }
    return {};
}

// One voiced stretch: the harmonics of the pitch through three formants.
std::vector<float> Voiced(const TSyllable& y, const TFormants& from, const TFormants& to, uint32_t seed,
                          float formantScale) {
    std::vector<float> out = Silence(y.Seconds);
    TNoise n(seed);
    float phase = 0.0f;
    float low[3] = {0, 0, 0}, band[3] = {0, 0, 0};
    const float gains[3] = {1.0f, 0.55f, 0.25f};
    const float q[3] = {6.0f, 9.0f, 12.0f};
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / Rate, u = t / y.Seconds;
        // The formants move along a smoothstep curve, u²(3 − 2u), so they start and end the glide
        // gently.
        const float glide = u * u * (3.0f - 2.0f * u);
        const float f0 =
            (y.PitchFrom + (y.PitchTo - y.PitchFrom) * u) * (1.0f + 0.02f * std::sin(TwoPi * 5.5f * t));
        phase += TwoPi * f0 / Rate;
        if (phase > TwoPi) phase -= TwoPi;
        float source = 0.0f;
        // Harmonics at 1/k amplitude, up to 16 of them and all below 5500 Hz. At f0 = 400 Hz this
        // stops after k = 13.
        for (int k = 1; float(k) * f0 < 5500.0f && k <= 16; ++k)
            source += std::sin(float(k) * phase) / float(k);
        // A little noise adds breath to the buzz.
        source += 0.08f * n.Next();
        float sum = 0.0f;
        // Three band-pass filters run in parallel on the same source, each with its own state, q
        // and gain, and their outputs are summed.
        for (int j = 0; j < 3; ++j) {
            const float f = (from.F[j] + (to.F[j] - from.F[j]) * glide) * formantScale;
            const float fc =
                std::min(2.0f * std::sin(3.14159265f * std::clamp(f, 60.0f, Rate * 0.22f) / Rate),
                         0.9f * (2.0f - 1.0f / q[j]));
            const float high = source - low[j] - band[j] / q[j];
            band[j] += fc * high;
            low[j] += fc * band[j];
            sum += gains[j] * band[j];
        }
        // A hum is mostly its lowest formant.
        if (y.From == 'm' && y.To == 'm') sum = 0.7f * low[0] + 0.3f * sum;
        // The envelope has a 15 ms attack and a 40 ms release. It goes negative in the last
        // moments of the window, which the max below clamps to zero.
        float env = std::min(1.0f, t / 0.015f) * std::min(1.0f, (y.Seconds - t) / 0.04f);
        // A trill swings the level between 0.2 and 1.0.
        if (y.Trill > 0.0f) env *= 0.6f + 0.4f * std::sin(TwoPi * y.Trill * t);
        out[i] = sum * std::max(env, 0.0f);
    }
    return out;
}

// A word of syllables, spoken with the given pitch and formant scale (a
// bean creature's voice is higher and brighter than the ball's).
std::vector<float> Speak(const std::vector<TSyllable>& word, uint32_t seed, float pitchScale,
                         float formantScale) {
    // at is the time cursor; each syllable's parts are mixed in at it and then advance it.
    std::vector<float> out = Silence(0.01f);
    float at = 0.01f;
    for (size_t k = 0; k < word.size(); ++k) {
        TSyllable y = word[k];
        y.PitchFrom *= pitchScale;
        y.PitchTo *= pitchScale;
        const std::string onset = y.Onset;
        TFormants from = VowelFormants(y.From);
        // Glides start from a vowel of their own, nasals from a hum.
        if (onset == "j") from = VowelFormants('i');
        if (onset == "w" || onset == "b" || onset == "p") from = VowelFormants('u');
        if (onset == "m" || onset == "n" || onset == "gl" || onset == "g") from = VowelFormants('m');
        // Glides and nasals get a 50 ms lead voiced from the onset's own vowel into the syllable's
        // vowel at the starting pitch. The cursor advances only 45 ms, so the two overlap by 5 ms.
        if (onset == "j" || onset == "w" || onset == "m" || onset == "n" || onset == "gl" || onset == "g") {
            TSyllable lead = y;
            lead.Seconds = 0.05f;
            lead.PitchTo = y.PitchFrom;
            lead.Trill = 0.0f;
            Mix(out, Voiced(lead, from, VowelFormants(y.From), seed + uint32_t(k), formantScale), at, 0.8f);
            at += 0.045f;
        } else {
            const std::vector<float> c = Consonant(onset, seed + uint32_t(k) * 7u, formantScale);
            Mix(out, c, at);
            // The cursor advances by only 80 % of the consonant, so the vowel starts over its
            // tail.
            at += float(c.size()) / Rate * 0.8f;
        }
        const std::vector<float> v =
            Voiced(y, VowelFormants(y.From), VowelFormants(y.To), seed + uint32_t(k), formantScale);
        Mix(out, v, at);
        at += y.Seconds;
        const std::string coda = y.Coda;
        // An "m" coda is a 90 ms hum starting 20 ms before the vowel ends; the cursor moves on 70
        // ms.
        if (coda == "m") {
            TSyllable hum = y;
            hum.From = hum.To = 'm';
            hum.PitchFrom = hum.PitchTo = y.PitchTo;
            hum.Seconds = 0.09f;
            Mix(out, Voiced(hum, VowelFormants('m'), VowelFormants('m'), seed, formantScale), at - 0.02f,
                0.8f);
            at += 0.07f;
        } else if (!coda.empty()) {
            const std::vector<float> c = Consonant(coda, seed ^ uint32_t(k + 99), formantScale);
            Mix(out, c, at + 0.01f, 0.8f);
            at += float(c.size()) / Rate + 0.01f;
        }
        // 35 ms of space after every syllable.
        at += 0.035f;
    }
    // The zero-level Silence extends the word 30 ms past the cursor.
    Mix(out, Silence(0.03f), at);
    return out;
}

// A breath drawn in after a while under water: a rising airy hiss shaped
// like an open "a".
std::vector<float> Gasp(uint32_t seed, float seconds, float depth) {
    std::vector<float> out = Silence(seconds);
    const TFormants a = VowelFormants('a');
    // Three hisses at the 'a' formants, scaled by 1.4 × depth and rising 25 % over the length. The
    // envelope is a half-sine times a ramp from 0.4 to 1, with the upper two at half level.
    for (int j = 0; j < 3; ++j)
        Mix(out,
            Hiss(
                seconds, seed + uint32_t(j),
                [=](float t) { return a.F[j] * 1.4f * (1.0f + 0.25f * t / seconds) * depth; }, 6.0f,
                [=](float t) {
                    const float u = t / seconds;
                    return (j == 0 ? 1.0f : 0.5f) * std::sin(3.14159265f * u) * (0.4f + 0.6f * u);
                }),
            0.0f);
    return out;
}

std::function<float(float)> Follow(const TCurve& c) {
    // Captures the curve by reference, so the returned function is only valid while its node
    // lives; Make uses it before returning.
    return [&c](float t) { return c.At(t); };
}

// One part of a recipe, made with the sound's seed.
std::vector<float> Make(const TSoundNode& n, uint32_t seed) {
    using K = TSoundNode::TKind;
    // Every part gets the sound's seed; parts with a Seed field derive their own seed from it
    // through Apply.
    switch (n.Kind) {
    case K::Silence:
        return Silence(n.Seconds);
    case K::Tone:
        return Tone(n.Seconds, Follow(n.FreqCurve), Follow(n.Env));
    case K::Hiss:
        return Hiss(n.Seconds, n.Seed.Apply(seed), Follow(n.FreqCurve), n.Q, Follow(n.Env));
    case K::Bubble:
        return Bubble(n.Freq, n.Seconds, n.Rise);
    case K::Bell:
        return Bell(n.Freq, n.Seconds);
    case K::Squeak:
        return Squeak(n.Freq, n.To, n.Seconds, n.Vibrato);
    case K::Thump:
        return Thump(n.Freq, n.Seconds);
    case K::Shimmer:
        return Shimmer(n.Notes, n.Seconds, n.Glide,
                       n.Stagger >= 0.0f ? n.Stagger : n.Seconds / float(n.Notes.size() + 2));
    case K::Splash:
        return Splash(n.Seed.Apply(seed), n.Size, n.Acid);
    case K::Gasp:
        return Gasp(n.Seed.Apply(seed), n.Seconds, n.Depth);
    case K::Speak:
        return Speak(n.Word, n.Seed.Apply(seed), n.Pitch, n.Formants);
    case K::Scatter: {
        // Bubbles or drops strewn over a stretch of silence or over a part,
        // each with its own values drawn from the noise in the order the
        // recipe gives.
        std::vector<float> out = n.Layers.empty() ? Silence(n.Seconds) : Make(n.Layers.front().Node, seed);
        TNoise noise(n.Seed.Apply(seed));
        auto draw = [&](const TDraw& d) {
            // A drawn value lies in [Base, Base + Spread) and uses one noise step. An undrawn
            // value is Base and uses none, so adding or removing Drawn shifts every later draw.
            return d.Drawn ? d.Base + d.Spread * std::fabs(noise.Next()) : d.Base;
        };
        auto one = [&](float at) {
            float offset = 0.0f, f = 0.0f, seconds = 0.0f, gain = 1.0f;
            // All draws are taken in recipe order; a later draw for the same field replaces an
            // earlier one.
            for (const TDraw& d : n.Draws) {
                const float v = draw(d);
                switch (d.Field) {
                case TDraw::TField::At:
                    offset = v;
                    break;
                case TDraw::TField::Freq:
                    f = v;
                    break;
                case TDraw::TField::Seconds:
                    seconds = v;
                    break;
                case TDraw::TField::Gain:
                    gain = v;
                    break;
                }
            }
            const std::vector<float> element =
                n.Blips ? Tone(
                              seconds, [f](float) { return f; }, Decay(n.Tau, n.Attack))
                        : Bubble(f, seconds, n.Rise);
            Mix(out, element, at + offset, gain);
        };
        // With Count, elements fall every Every seconds. Otherwise they walk from 0 while the time
        // is below Until, drawing each gap from the same noise as the elements. A gap that can be
        // zero keeps the loop at the same time.
        if (n.Count > 0) {
            for (int32_t k = 0; k < n.Count; ++k)
                one(n.Every * float(k));
        } else {
            for (float at = 0.0f; at < n.Until; at += draw(n.Gap))
                one(at);
        }
        return out;
    }
    case K::Mix: {
        std::vector<float> out;
        for (const TSoundLayer& l : n.Layers) {
            // A first layer at time 0 with gain 1 becomes the result directly; every other layer
            // is mixed in.
            if (out.empty() && l.At == 0.0f && l.Gain == 1.0f)
                out = Make(l.Node, seed);
            else
                Mix(out, Make(l.Node, seed), l.At, l.Gain);
        }
        return out;
    }
    case K::Seamless:
        // Only the first layer is used, and at least one is expected.
        return Seamless(Make(n.Layers.front().Node, seed), n.Fade);
    }
    // Reached only for a kind not handled above; Silence(0) gives one zero sample.
    return Silence(0.0f);
}

// Loud part: the RMS over the samples above −40 dB of the peak.
float ActiveRms(const std::vector<float>& s) {
    // The floor is 1 % of the peak, which is −40 dB. An all-zero sound gives 0, and Synthesise
    // then leaves its gain at 1.
    const float floor = PeakLevel(s) * 0.01f;
    double sum = 0.0;
    size_t n = 0;
    for (float v : s)
        if (std::fabs(v) >= floor) {
            sum += double(v) * v;
            ++n;
        }
    return n ? float(std::sqrt(sum / double(n))) : 0.0f;
}

} // namespace

// The largest magnitude; 0 for an empty vector.
float PeakLevel(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// RMS over all samples in dB; an empty or silent input gives −200.
float LoudnessDb(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float v : samples)
        sum += double(v) * v;
    const double rms = samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
    return rms > 0.0 ? float(20.0 * std::log10(rms)) : -200.0f;
}

// Only .json files directly inside dir are read, sorted by path so the recipe order is repeatable.
// The first error ends the load; recipes from earlier files stay in the book.
std::string TSoundBook::Load(const std::string& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) return dir + ": cannot read the recipe folder (" + ec.message() + ")";
    if (files.empty()) return dir + ": no recipe files (*.json)";
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The stream's state is checked after the whole file has been read into text.
        if (!in) return file.string() + ": cannot read";
        if (std::string error = Read(file.string(), text.str()); !error.empty()) return error;
    }
    return "";
}

// A name already in the book, or repeated within this file, refuses the whole file. Nothing from
// it is added unless every name passes.
std::string TSoundBook::Read(const std::string& fileName, const std::string& text) {
    std::vector<TSoundRecipe> read;
    if (std::string error = ReadSoundRecipes(fileName, text, read); !error.empty()) return error;
    for (size_t i = 0; i < read.size(); ++i) {
        auto same = [&](const TSoundRecipe& r) { return r.Name == read[i].Name; };
        const auto before = std::find_if(Recipes.begin(), Recipes.end(), same);
        const auto here = std::find_if(read.begin(), read.begin() + std::ptrdiff_t(i), same);
        if (before != Recipes.end() || here != read.begin() + std::ptrdiff_t(i))
            return fileName + ": sound \"" + read[i].Name + "\": name: also made by " +
                   (before != Recipes.end() ? before->File : fileName);
    }
    for (TSoundRecipe& r : read)
        Recipes.push_back(std::move(r));
    return "";
}

// Names come back in load order, the order in which main writes and indexes them.
std::vector<std::string> TSoundBook::Names() const {
    std::vector<std::string> names;
    for (const TSoundRecipe& r : Recipes)
        names.push_back(r.Name);
    return names;
}

// The first recipe with the name is used, seeded by its name. Returns false if no recipe has that
// name.
bool TSoundBook::Synthesise(const std::string& name, TGeneratedSound& out) const {
    for (const TSoundRecipe& r : Recipes) {
        if (r.Name != name) continue;
        out = TGeneratedSound{};
        out.Name = r.Name;
        out.Loop = r.Loop;
        std::vector<float> s = Make(r.Make, NameSeed(r.Name));
        // One loudness for all, no peak above the ceiling.
        const float rms = ActiveRms(s), peak = PeakLevel(s);
        // The target is 10^(−18/20) ≈ 0.126 divided by the loud-part RMS. At RMS 0.05 that is
        // about 2.5, but with a peak of 0.5 the ceiling caps the gain at 0.891 / 0.5 ≈ 1.78.
        float gain = rms > 0.0f ? std::pow(10.0f, TargetLoudnessDb / 20.0f) / rms : 1.0f;
        if (peak > 0.0f) gain = std::min(gain, PeakCeiling / peak);
        for (float& v : s)
            v *= gain;
        // Short fades at both ends (a loop keeps its seam as it is).
        if (!out.Loop) {
            // A 2 ms fade-in and a 10 ms fade-out, each at most a quarter of the sound; the last
            // sample ends at zero.
            const size_t fadeIn = std::min(s.size() / 4, size_t(0.002f * Rate));
            const size_t fadeOut = std::min(s.size() / 4, size_t(0.01f * Rate));
            for (size_t i = 0; i < fadeIn; ++i)
                s[i] *= float(i) / float(fadeIn);
            for (size_t i = 0; i < fadeOut; ++i)
                s[s.size() - 1 - i] *= float(i) / float(fadeOut);
        }
        out.Samples = std::move(s);
        return true;
    }
    return false;
}

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& interleaved, int32_t channels, int32_t rate,
                                     float quality) {
    std::vector<uint8_t> bytes;
    // An empty result is the failure signal; main treats empty bytes as a write failure.
    if (channels < 1 || rate < 1) return bytes;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return bytes;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "rollix-sounds");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed serial: the same sound gives the same bytes on every build.
    ogg_stream_init(&os, 0x526F6C6C);
    auto take = [&](const ogg_page& page) {
        bytes.insert(bytes.end(), page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comments, codebooks;
    // The three header packets are flushed onto their own pages before any audio.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0)
        take(page);
    const size_t frames = interleaved.size() / size_t(channels);
    constexpr size_t Chunk = 1024;
    bool eos = false;
    // Feeds 1024 frames at a time. When none are left, wrote(0) marks the end of stream, the
    // remaining blocks are drained, and the loop stops.
    for (size_t at = 0; !eos;) {
        const size_t n = std::min(Chunk, frames - at);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int32_t c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[(at + i) * size_t(channels) + size_t(c)];
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // Pages after the end-of-stream page are not taken.
                while (!eos && ogg_stream_pageout(&os, &page) != 0) {
                    take(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n == 0) eos = true;
    }
    // Takes any page still buffered in the stream.
    while (ogg_stream_flush(&os, &page) != 0)
        take(page);
    // Everything is released in the reverse order of its setup.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return bytes;
}
