// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "MusicGen.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float Rate = float(MusicRate);
constexpr float TwoPi = 6.28318530718f;

// A small, repeatable random source (each track seeds its own).
struct TRng {
    uint32_t State;
    explicit TRng(uint32_t seed) : State(seed * 2654435761u + 12345u) {}
    uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }
    float Unit() { return float(Next() >> 8) / 16777216.0f; } // 0 … 1
    float Signed() { return Unit() * 2.0f - 1.0f; }
    int32_t Below(int32_t n) { return n > 0 ? int32_t(Next() % uint32_t(n)) : 0; }
};

// One period of a sine, looked up with linear interpolation.
struct TSineTable {
    static constexpr int32_t Size = 4096;
    std::array<float, Size + 1> V;
    TSineTable() {
        for (int32_t i = 0; i <= Size; ++i)
            V[size_t(i)] = float(std::sin(double(i) * 6.283185307179586 / Size));
    }
    // phase in cycles, 0 … 1
    float operator()(float phase) const {
        const float p = (phase - std::floor(phase)) * float(Size);
        const int32_t i = std::min(int32_t(p), Size - 1);
        const float f = p - float(i);
        return V[size_t(i)] + f * (V[size_t(i) + 1] - V[size_t(i)]);
    }
};
const TSineTable Sine;

float MidiHz(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// The loop being rendered: two channels of Length frames; everything written
// past the end comes round to the start.
struct TLoop {
    int64_t Length = 0;
    std::vector<float> L, R;
    explicit TLoop(int64_t length) : Length(length), L(size_t(length), 0.0f), R(size_t(length), 0.0f) {}
};

// Adds a voice into the loop from a frame on, one frame a call, at a place
// between left (−1) and right (1) with equal power.
struct TWriter {
    TLoop& Loop;
    size_t At;
    float GainL, GainR;
    TWriter(TLoop& loop, int64_t start, float pan)
        : Loop(loop), At(size_t(((start % loop.Length) + loop.Length) % loop.Length)) {
        const float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
        GainL = std::cos(a);
        GainR = std::sin(a);
    }
    void Put(float v) {
        Loop.L[At] += v * GainL;
        Loop.R[At] += v * GainR;
        if (++At == Loop.L.size()) At = 0;
    }
};

struct TNote {
    int64_t Start = 0;  // frame
    int64_t Frames = 0; // held length
    float Pitch = 60.0f;
    float Velocity = 1.0f;
    float Pan = 0.0f;
};

// The exponential decay exp(−t / tau) stepped per frame.
struct TDecay {
    float Value = 1.0f, Step = 1.0f;
    explicit TDecay(float tauSeconds) : Step(std::exp(-1.0f / (std::max(tauSeconds, 1e-4f) * Rate))) {}
    float Next() {
        const float v = Value;
        Value *= Step;
        return v;
    }
};

// Partials that die away: a music box, a marimba, a bell.
void Struck(TLoop& loop, const TNote& n, const std::vector<std::array<float, 3>>& partials, float seconds) {
    const float f = MidiHz(n.Pitch);
    const int64_t frames = int64_t(seconds * Rate);
    for (const auto& p : partials) {
        const float fp = f * p[0];
        if (fp > Rate * 0.45f) continue;
        TDecay d(p[2]);
        const float inc = fp / Rate;
        float phase = 0.0f;
        const float gain = p[1] * n.Velocity;
        TWriter w(loop, n.Start, n.Pan);
        for (int64_t i = 0; i < frames; ++i) {
            const float attack = i < 64 ? float(i) / 64.0f : 1.0f;
            w.Put(gain * attack * d.Next() * Sine(phase));
            phase += inc;
            if (phase >= 1.0f) phase -= 1.0f;
        }
    }
}

// A breathy flute: a sine with a little of its overtones, a slow attack,
// vibrato once the note is held, and a breath of filtered noise.
void Flute(TLoop& loop, const TNote& n, TRng& rng) {
    const float f = MidiHz(n.Pitch);
    const int64_t release = int64_t(0.15f * Rate), attack = int64_t(0.06f * Rate);
    const int64_t frames = n.Frames + release;
    float phase = 0.0f, breath = 0.0f;
    TWriter w(loop, n.Start, n.Pan);
    for (int64_t i = 0; i < frames; ++i) {
        const float t = float(i) / Rate;
        float env = i < attack ? float(i) / float(attack) : 1.0f;
        if (i > n.Frames) env *= 1.0f - float(i - n.Frames) / float(release);
        const float vibrato =
            t > 0.2f ? 1.0f + 0.004f * Sine(5.2f * t) * std::min(1.0f, (t - 0.2f) * 3.0f) : 1.0f;
        phase += f * vibrato / Rate;
        if (phase >= 1.0f) phase -= 1.0f;
        breath += 0.08f * (rng.Signed() - breath);
        const float v = Sine(phase) + 0.18f * Sine(2.0f * phase) + 0.06f * Sine(3.0f * phase) + 0.5f * breath;
        w.Put(0.8f * n.Velocity * env * v);
    }
}

// A plucked string (Karplus–Strong): a burst of soft noise in a delay line
// that loses its highs as it rings.
void Pluck(TLoop& loop, const TNote& n, TRng& rng, float seconds, float brightness) {
    const float f = MidiHz(n.Pitch);
    const int32_t period = std::max(2, int32_t(Rate / f));
    std::vector<float> line(static_cast<size_t>(period), 0.0f);
    float lp = 0.0f;
    for (float& v : line) {
        lp += brightness * (rng.Signed() - lp);
        v = lp;
    }
    const int64_t frames = int64_t(seconds * Rate);
    const int64_t release = int64_t(0.05f * Rate);
    size_t at = 0;
    float prev = 0.0f;
    TWriter w(loop, n.Start, n.Pan);
    for (int64_t i = 0; i < frames; ++i) {
        const float v = line[at];
        const float next = 0.4985f * (v + prev);
        prev = v;
        line[at] = next;
        if (++at == line.size()) at = 0;
        // A few ms of attack: the string is struck, not switched on.
        float env = i < 96 ? float(i) / 96.0f : 1.0f;
        if (i > frames - release) env = float(frames - i) / float(release);
        w.Put(1.6f * n.Velocity * env * v);
    }
}

// A saw without the harshest of its aliasing (PolyBLEP).
struct TSaw {
    float Phase = 0.0f;
    float Next(float inc) {
        Phase += inc;
        if (Phase >= 1.0f) Phase -= 1.0f;
        float v = 2.0f * Phase - 1.0f;
        if (Phase < inc) {
            const float t = Phase / inc;
            v -= t + t - t * t - 1.0f;
        } else if (Phase > 1.0f - inc) {
            const float t = (Phase - 1.0f) / inc;
            v -= t * t + t + t + 1.0f;
        }
        return v;
    }
};

// A slow pad: two detuned saws, one a little left and one a little right,
// through a gentle two-pole low-pass, swelling in and fading out.
void Pad(TLoop& loop, const TNote& n, float cutoffHz, float detuneCents) {
    const float f = MidiHz(n.Pitch);
    const float d = std::pow(2.0f, detuneCents / 1200.0f);
    const float incA = f * d / Rate, incB = f / d / Rate;
    const int64_t attack = int64_t(0.35f * Rate), release = int64_t(0.8f * Rate);
    const int64_t frames = n.Frames + release;
    const float k = 1.0f - std::exp(-TwoPi * cutoffHz / Rate);
    TSaw a, b;
    b.Phase = 0.37f;
    float la1 = 0, la2 = 0, lb1 = 0, lb2 = 0;
    TWriter left(loop, n.Start, -0.45f), right(loop, n.Start, 0.45f);
    for (int64_t i = 0; i < frames; ++i) {
        float env = i < attack ? float(i) / float(attack) : 1.0f;
        if (i > n.Frames) env *= 1.0f - float(i - n.Frames) / float(release);
        la1 += k * (a.Next(incA) - la1);
        la2 += k * (la1 - la2);
        lb1 += k * (b.Next(incB) - lb1);
        lb2 += k * (lb1 - lb2);
        const float g = 0.5f * n.Velocity * env;
        left.Put(g * la2);
        right.Put(g * lb2);
    }
}

// A round bass: a sine with some second and third harmonic, plucked.
void Bass(TLoop& loop, const TNote& n) {
    const float f = MidiHz(n.Pitch);
    const int64_t release = int64_t(0.06f * Rate);
    const int64_t frames = n.Frames + release;
    TDecay body(0.9f);
    float phase = 0.0f;
    TWriter w(loop, n.Start, n.Pan);
    for (int64_t i = 0; i < frames; ++i) {
        float env = i < 80 ? float(i) / 80.0f : 1.0f;
        env *= 0.55f + 0.45f * body.Next();
        if (i > n.Frames) env *= 1.0f - float(i - n.Frames) / float(release);
        phase += f / Rate;
        if (phase >= 1.0f) phase -= 1.0f;
        const float v = Sine(phase) + 0.3f * Sine(2.0f * phase) + 0.1f * Sine(3.0f * phase);
        w.Put(n.Velocity * env * v);
    }
}

// A darker bass: a filtered saw whose filter closes as the note goes on.
void SawBass(TLoop& loop, const TNote& n) {
    const float f = MidiHz(n.Pitch);
    const int64_t release = int64_t(0.05f * Rate);
    const int64_t frames = n.Frames + release;
    TSaw s;
    TDecay sweep(0.15f);
    float l1 = 0.0f, l2 = 0.0f;
    TWriter w(loop, n.Start, n.Pan);
    for (int64_t i = 0; i < frames; ++i) {
        const float cutoff = 180.0f + 900.0f * sweep.Next();
        const float k = TwoPi * cutoff / Rate;
        l1 += k * (s.Next(f / Rate) - l1);
        l2 += k * (l1 - l2);
        float env = i < 60 ? float(i) / 60.0f : 1.0f;
        if (i > n.Frames) env *= 1.0f - float(i - n.Frames) / float(release);
        w.Put(1.3f * n.Velocity * env * l2);
    }
}

// The soft drums.
void Kick(TLoop& loop, int64_t at, float velocity) {
    const int64_t frames = int64_t(0.35f * Rate);
    TDecay amp(0.12f), sweep(0.035f);
    float phase = 0.0f;
    TWriter w(loop, at, 0.0f);
    for (int64_t i = 0; i < frames; ++i) {
        phase += (48.0f + 70.0f * sweep.Next()) / Rate;
        const float attack = i < 40 ? float(i) / 40.0f : 1.0f;
        w.Put(velocity * attack * amp.Next() * Sine(phase));
    }
}

// Noise through a one-pole high-pass (hats, shakers) or, with a centre, a
// band-pass (brushes, ticks).
void Noise(TLoop& loop, int64_t at, float velocity, float seconds, float tau, float attackSeconds,
           float centreHz, float pan, TRng& rng) {
    const int64_t frames = int64_t(seconds * Rate);
    const int64_t attack = std::max<int64_t>(1, int64_t(attackSeconds * Rate));
    TDecay amp(tau);
    const float fc = std::min(0.9f, 2.0f * std::sin(3.14159265f * centreHz / Rate));
    float low = 0.0f, band = 0.0f, prev = 0.0f;
    TWriter w(loop, at, pan);
    for (int64_t i = 0; i < frames; ++i) {
        const float x = rng.Signed();
        float v;
        if (centreHz > 0.0f) {
            const float high = x - low - band * 1.2f;
            band += fc * high;
            low += fc * band;
            v = band;
        } else {
            v = x - prev; // high-pass
            prev = x;
            v *= 0.5f;
        }
        const float env = (i < attack ? float(i) / float(attack) : 1.0f) * amp.Next();
        w.Put(velocity * env * v);
    }
}

// A drop of water into a pool.
void Drop(TLoop& loop, int64_t at, float velocity, float f0, float pan) {
    const int64_t frames = int64_t(0.18f * Rate);
    TDecay amp(0.045f);
    float phase = 0.0f;
    TWriter w(loop, at, pan);
    for (int64_t i = 0; i < frames; ++i) {
        const float t = float(i) / Rate;
        phase += f0 * (1.0f + 6.0f * t) / Rate;
        const float attack = i < 30 ? float(i) / 30.0f : 1.0f;
        w.Put(velocity * attack * amp.Next() * Sine(phase));
    }
}

void Play(TLoop& loop, const TInstrument& instrument, const TNote& n, TRng& rng) {
    switch (instrument.Kind) {
    case TInstrument::TKind::Struck:
        Struck(loop, n, instrument.Partials, instrument.Seconds);
        break;
    case TInstrument::TKind::Flute:
        Flute(loop, n, rng);
        break;
    case TInstrument::TKind::Pluck:
        Pluck(loop, n, rng, std::min(instrument.Longest, float(n.Frames) / Rate + instrument.Ring),
              instrument.Brightness);
        break;
    case TInstrument::TKind::Pad:
        Pad(loop, n, instrument.CutoffHz, instrument.DetuneCents);
        break;
    case TInstrument::TKind::Bass:
        Bass(loop, n);
        break;
    case TInstrument::TKind::SawBass:
        SawBass(loop, n);
        break;
    }
}

// A small stereo reverb (four combs and two all-passes a side) run twice
// round the loop, so that the echo of the end is in the start.
void Reverb(TLoop& loop, float wet, float roomSeconds) {
    struct TComb {
        std::vector<float> Line;
        size_t At = 0;
        float Low = 0.0f;
        float Process(float x, float feedback, float damp) {
            const float y = Line[At];
            Low = y + damp * (Low - y);
            Line[At] = x + Low * feedback;
            if (++At == Line.size()) At = 0;
            return y;
        }
    };
    struct TAllPass {
        std::vector<float> Line;
        size_t At = 0;
        float Process(float x) {
            const float b = Line[At];
            const float y = b - x;
            Line[At] = x + b * 0.5f;
            if (++At == Line.size()) At = 0;
            return y;
        }
    };
    const float scale = Rate / 44100.0f;
    const int32_t combs[4] = {1116, 1277, 1422, 1557}, allpasses[2] = {556, 341};
    auto make = [&](int32_t spread) {
        std::vector<TComb> c(4);
        std::vector<TAllPass> a(2);
        for (size_t i = 0; i < 4; ++i)
            c[i].Line.assign(size_t(float(combs[i] + spread) * scale), 0.0f);
        for (size_t i = 0; i < 2; ++i)
            a[i].Line.assign(size_t(float(allpasses[i] + spread) * scale), 0.0f);
        return std::pair{c, a};
    };
    auto [cl, al] = make(0);
    auto [cr, ar] = make(23);
    const float feedback = std::clamp(0.7f + 0.1f * roomSeconds, 0.7f, 0.9f), damp = 0.35f;
    std::vector<float> outL(loop.L.size()), outR(loop.R.size());
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < loop.L.size(); ++i) {
            const float in = 0.12f * (loop.L[i] + loop.R[i]);
            float l = 0.0f, r = 0.0f;
            for (auto& c : cl)
                l += c.Process(in, feedback, damp);
            for (auto& c : cr)
                r += c.Process(in, feedback, damp);
            for (auto& a : al)
                l = a.Process(l);
            for (auto& a : ar)
                r = a.Process(r);
            outL[i] = l;
            outR[i] = r;
        }
    for (size_t i = 0; i < loop.L.size(); ++i) {
        loop.L[i] += wet * outL[i];
        loop.R[i] += wet * outR[i];
    }
}

// The pitch of scale degree d (any integer) in the style's key, octave
// around base.
float DegreePitch(const TStyle& s, int32_t d, int32_t base) {
    const int32_t n = int32_t(s.Scale.size());
    const int32_t octave = (d >= 0 ? d / n : -((-d + n - 1) / n));
    const int32_t inScale = d - octave * n;
    return float(base + octave * 12 + s.Scale[size_t(inScale)]);
}

// A melody over the chords: a two-bar motif (rhythm and contour) made once
// for each half of the loop and sung over every pair of bars, its strong
// notes drawn to the chord, each four-bar phrase closing on a chord tone.
void Compose(const TStyle& s, TLoop& loop, int64_t stepFrames) {
    TRng rng(s.Seed);
    const int32_t bars = s.Info.Bars;
    const int32_t steps = 16;
    auto chordOf = [&](int32_t bar) { return s.Chords[size_t(bar) % s.Chords.size()]; };
    // The grid: bars of sixteen steps from the start of the loop.
    auto at = [&](int32_t bar, int32_t step) {
        return int64_t(bar) * steps * stepFrames + int64_t(step) * stepFrames;
    };
    // The tonic in the octave that begins at the C c.
    auto tonic = [&](int32_t c) { return c / 12 * 12 + s.Root % 12; };

    // Chords, held for the bar.
    for (int32_t bar = 0; bar < bars; ++bar) {
        const int32_t c = chordOf(bar);
        std::vector<int32_t> tones = {c, c + 2, c + 4};
        if (s.Sevenths) tones.push_back(c + 6);
        for (size_t i = 0; i < tones.size(); ++i) {
            TNote n;
            n.Start = at(bar, 0);
            n.Pitch = DegreePitch(s, tones[i], s.Root - 12);
            n.Velocity = s.ChordLevel * (i == 0 ? 1.0f : 0.8f);
            if (s.Chord.Kind == TInstrument::TKind::Pluck) {
                // Stabs on the off-beats instead of a held chord.
                for (int32_t k = 2; k < steps; k += 4) {
                    TNote stab = n;
                    stab.Start = at(bar, k);
                    stab.Frames = stepFrames * 2;
                    stab.Pitch += 12.0f;
                    stab.Pan = -0.3f + 0.2f * float(i);
                    Play(loop, s.Chord, stab, rng);
                }
                continue;
            }
            n.Frames = int64_t(steps) * stepFrames;
            Play(loop, s.Chord, n, rng);
        }
        // Bass on the pattern's steps: the root, now and then its fifth.
        for (int32_t k = 0; k < steps; ++k) {
            if (k >= int32_t(s.BassPattern.size()) || s.BassPattern[size_t(k)] == '.') continue;
            int32_t len = 1;
            while (k + len < steps &&
                   (k + len >= int32_t(s.BassPattern.size()) || s.BassPattern[size_t(k + len)] == '.'))
                ++len;
            TNote n;
            n.Start = at(bar, k);
            n.Frames = int64_t(std::min(len, 8)) * stepFrames - stepFrames / 4;
            const bool fifth = k >= 8 && (bar % 2 == 1) && rng.Unit() < 0.5f;
            n.Pitch = DegreePitch(s, c + (fifth ? 4 : 0), tonic(s.BassOctave));
            n.Velocity = s.BassLevel * (k == 0 ? 1.0f : 0.85f);
            Play(loop, s.Low, n, rng);
        }
        // Broken chords.
        if (s.ArpLevel > 0.0f) {
            int32_t idx = 0;
            for (int32_t k = 0; k < steps; ++k) {
                if (k >= int32_t(s.ArpPattern.size()) || s.ArpPattern[size_t(k)] == '.') continue;
                const int32_t order[] = {0, 1, 2, 1, 3, 2, 1, 2};
                const int32_t t = order[(idx++) % 8];
                TNote n;
                n.Start = at(bar, k);
                n.Frames = stepFrames * 2;
                n.Pitch =
                    DegreePitch(s, tones[size_t(std::min<size_t>(size_t(t), tones.size() - 1))], s.Root);
                n.Velocity = s.ArpLevel * (0.85f + 0.15f * rng.Unit());
                n.Pan = 0.35f * float((idx % 3) - 1);
                Play(loop, s.Arp, n, rng);
            }
        }
    }

    // The melody.
    struct TMotifNote {
        int32_t Step, Length, Move;
    };
    auto makeMotif = [&]() {
        std::vector<TMotifNote> m;
        for (int32_t k = 0; k < 32;) {
            const bool strong = k % 4 == 0;
            if (rng.Unit() < (strong ? s.Density + 0.25f : s.Density * 0.6f)) {
                const int32_t lengths[] = {2, 2, 4, 4, 6, 8, 1};
                int32_t len = lengths[rng.Below(strong ? 6 : 7)];
                len = std::min(len, 32 - k);
                const int32_t moves[] = {-2, -1, -1, 0, 1, 1, 2, 3, -3};
                m.push_back({k, len, moves[rng.Below(9)]});
                k += len;
            } else {
                k += strong ? 2 : 1;
            }
        }
        return m;
    };
    const std::vector<TMotifNote> motifs[2] = {makeMotif(), makeMotif()};
    int32_t degree = 2; // starts on the third
    for (int32_t pair = 0; pair < bars / 2; ++pair) {
        // The first half of the loop sings the first motif, the second half
        // answers with the other; every fourth pair rests, so the tune breathes.
        const int32_t half = pair * 2 < bars / 2 ? 0 : 1;
        if (pair % 4 == 3 && s.Density < 0.6f) continue;
        const std::vector<TMotifNote>& motif = motifs[half];
        for (size_t i = 0; i < motif.size(); ++i) {
            const TMotifNote& mn = motif[i];
            const int32_t bar = pair * 2 + mn.Step / 16;
            const int32_t step = mn.Step % 16;
            const int32_t chord = chordOf(bar);
            degree += mn.Move;
            // Keep it within an octave and a half of home.
            degree = std::clamp(degree, -3, 9);
            const bool last = i + 1 == motif.size();
            if (step % 4 == 0 || last) {
                // Drawn to the nearest tone of the chord.
                int32_t best = degree, bestDistance = 99;
                for (int32_t t : {chord, chord + 2, chord + 4, chord - 7, chord - 5, chord - 3, chord + 7,
                                  chord + 9, chord + 11}) {
                    const int32_t d = std::abs(t - degree);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = t;
                    }
                }
                degree = std::clamp(best, -3, 11);
            }
            TNote n;
            n.Start = at(bar, step);
            n.Frames = int64_t(mn.Length) * stepFrames - stepFrames / 3;
            n.Pitch = DegreePitch(s, degree, tonic(s.LeadOctave - 12));
            n.Velocity = s.LeadLevel * (step % 4 == 0 ? 1.0f : 0.8f) * (0.9f + 0.1f * rng.Unit());
            n.Pan = 0.15f * rng.Signed();
            Play(loop, s.Lead, n, rng);
        }
    }

    // Soft drums.
    auto hits = [&](const std::string& pattern, int32_t k) {
        if (k >= int32_t(pattern.size())) return 0.0f;
        return pattern[size_t(k)] == 'x' ? 1.0f : pattern[size_t(k)] == 'o' ? 0.6f : 0.0f;
    };
    for (int32_t bar = 0; bar < bars; ++bar)
        for (int32_t k = 0; k < steps; ++k) {
            const int64_t t = at(bar, k);
            const float human = 0.85f + 0.15f * rng.Unit();
            if (const float v = hits(s.KickPattern, k); v > 0.0f)
                Kick(loop, t, 0.9f * s.DrumLevel * v * human);
            if (const float v = hits(s.SnarePattern, k); v > 0.0f)
                Noise(loop, t, 0.9f * s.DrumLevel * v * human, 0.3f, 0.08f, 0.004f, 1800.0f, 0.1f, rng);
            if (const float v = hits(s.HatPattern, k); v > 0.0f)
                Noise(loop, t, 0.35f * s.DrumLevel * v * human, 0.12f, k % 2 ? 0.02f : 0.035f, 0.006f, 0.0f,
                      0.3f, rng);
        }
    // Water drops, now and then, in the caves.
    if (s.Drops)
        for (int32_t bar = 0; bar < bars; ++bar)
            for (int32_t k = 0; k < steps; k += 2)
                if (rng.Unit() < 0.12f)
                    Drop(loop, at(bar, k) + int64_t(rng.Unit() * float(stepFrames)), 0.25f,
                         700.0f + 900.0f * rng.Unit(), rng.Signed() * 0.7f);
}

} // namespace

std::vector<float> RenderMusicTrack(const TMusicBook& book, size_t k) {
    const std::vector<TStyle>& styles = book.Styles();
    if (k >= styles.size()) return {};
    const TStyle& s = styles[k];
    // Whole sixteenths of whole frames: the bars tile the loop exactly.
    const int64_t stepFrames = int64_t(std::lround(Rate * 60.0f / s.Info.Bpm / 4.0f));
    const int64_t length = stepFrames * 16 * s.Info.Bars;
    TLoop loop(length);
    Compose(s, loop, stepFrames);
    Reverb(loop, s.Wet, s.Room);

    // One loudness for every track, then a soft knee that keeps every peak
    // under the ceiling.
    double sum = 0.0;
    for (size_t i = 0; i < loop.L.size(); ++i)
        sum += double(loop.L[i]) * loop.L[i] + double(loop.R[i]) * loop.R[i];
    const double rms = std::sqrt(sum / double(2 * loop.L.size()));
    const float gain = rms > 0.0 ? float(std::pow(10.0, MusicLoudnessDb / 20.0) / rms) : 0.0f;
    constexpr float Knee = 0.6f;
    auto limit = [](float x) {
        const float a = std::fabs(x);
        if (a <= Knee) return x;
        const float y = Knee + (MusicPeakCeiling - Knee) * std::tanh((a - Knee) / (MusicPeakCeiling - Knee));
        return std::copysign(y, x);
    };
    std::vector<float> out(size_t(length) * 2);
    for (size_t i = 0; i < loop.L.size(); ++i) {
        out[2 * i] = limit(loop.L[i] * gain);
        out[2 * i + 1] = limit(loop.R[i] * gain);
    }
    return out;
}

float SeamStep(const std::vector<float>& stereo) {
    const size_t frames = stereo.size() / 2;
    if (frames < 2) return 0.0f;
    return std::max(std::fabs(stereo[0] - stereo[2 * (frames - 1)]),
                    std::fabs(stereo[1] - stereo[2 * (frames - 1) + 1]));
}

float StepQuantile(const std::vector<float>& stereo, double q) {
    const size_t frames = stereo.size() / 2;
    if (frames < 2) return 0.0f;
    std::vector<float> steps;
    steps.reserve(2 * (frames - 1));
    for (size_t i = 1; i < frames; ++i)
        for (size_t c = 0; c < 2; ++c)
            steps.push_back(std::fabs(stereo[2 * i + c] - stereo[2 * (i - 1) + c]));
    const size_t at = std::min(steps.size() - 1, size_t(std::clamp(q, 0.0, 1.0) * double(steps.size() - 1)));
    std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(at), steps.end());
    return steps[at];
}
