// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The recipe files' reader. A recipe file is
//
//   { "voice": { "pitch": 1.0, "formants": 1.4 },        (optional)
//     "sounds": [ { "name": "FX\\Crep.ogg", "about": "…", "loop": false, "make": PART }, … ] }
//
// A PART is an object with one primitive in it: "silence", "tone", "hiss",
// "bubble", "bell", "squeak", "thump", "shimmer", "splash", "gasp", "speak",
// "scatter", "mix" or "seamless" (see the README of content/sounds). Every
// value is checked against its range; the first fault ends the reading with
// a message naming the file, the sound and the field.
#include "SoundRecipe.h"

#include "JsonTwins.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The draws of a scatter are made in the order they are written, so the
// reader keeps the files' order of fields.
using json = nlohmann::ordered_json;

// Used by the wobble curve, where a full turn of the sine per period gives C cycles per second.
constexpr float TwoPi = 6.28318530718f;
// Upper bound for every length of time a recipe gives (seconds, tau, attack, gaps, fades,
// offsets), so a recipe cannot ask for more than thirty seconds at any point.
constexpr float MaxSeconds = 30.0f;
constexpr float MaxHz = 20000.0f;
// Limits how deeply curves and parts may nest, so a deeply nested recipe ends with a "nested too
// deep" message instead of recursing without bound.
constexpr int32_t MaxDepth = 24;

// Thrown only through TPlace::Fail; ReadSoundRecipes catches it and returns its text, keeping it
// apart from the JSON library's own exceptions.
struct TRecipeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Formats with %g, so 0.001 shows as "0.001", 20000 as "20000" and 1e6 as "1e+06" in range
// messages.
std::string Show(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Where a value is read from, for the messages.
std::string Join(const std::string& path, const std::string& field) {
    // Fields of a sound's top level use an empty path, so they read "loop" rather than ".loop";
    // nested ones read like "make.tone.seconds".
    return path.empty() ? field : path + "." + field;
}

// File is held by reference, so a TPlace must not outlive the file name it was built from; Sound
// is empty for faults above any sound.
struct TPlace {
    const std::string& File;
    std::string Sound;

    // Builds messages such as: a.json: sound "FX\Crep.ogg": make.tone.seconds: missing, or,
    // without a sound: a.json: sounds: expected a list.
    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        if (Sound.empty()) throw TRecipeError(File + ": " + field + ": " + what);
        throw TRecipeError(File + ": sound \"" + Sound + "\": " + field + ": " + what);
    }

    // Rejects a non-object first, then the first key not in the known list; since the JSON keeps
    // file order, the first unknown field in the file is the one named.
    void OnlyFields(const json& o, const std::string& path, std::initializer_list<const char*> known) const {
        if (!o.is_object()) Fail(path, "expected an object");
        for (auto it = o.begin(); it != o.end(); ++it)
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
                Fail(Join(path, it.key()), "unknown field");
    }

    // The range is inclusive at both ends and checked in double before narrowing to float; a
    // non-finite value also fails, with the same out-of-range message.
    float Value(const json& v, const std::string& path, float lo, float hi) const {
        if (!v.is_number()) Fail(path, "expected a number");
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < double(lo) || d > double(hi))
            Fail(path, Show(d) + " is out of range (" + Show(lo) + " … " + Show(hi) + ")");
        return float(d);
    }

    // Required form: a missing field is a fault.
    float Number(const json& o, const std::string& path, const char* field, float lo, float hi) const {
        if (!o.contains(field)) Fail(Join(path, field), "missing");
        return Value(o.at(field), Join(path, field), lo, hi);
    }

    // Optional form: the fallback is returned as is and is not checked against lo … hi, so it may
    // lie outside the range (shimmer's stagger uses −1).
    float Number(const json& o, const std::string& path, const char* field, float lo, float hi,
                 float fallback) const {
        return o.contains(field) ? Number(o, path, field, lo, hi) : fallback;
    }

    // A length of time that divides: above zero.
    float Positive(const json& o, const std::string& path, const char* field, float hi) const {
        // Zero passes the 0 … hi range, so the second check is what keeps a dividing length from
        // being zero.
        const float v = Number(o, path, field, 0.0f, hi);
        if (!(v > 0.0f)) Fail(Join(path, field), "must be above 0");
        return v;
    }

    // An absent field gives the fallback; a present one must be a JSON true or false, not 0 or 1.
    bool Flag(const json& o, const std::string& path, const char* field, bool fallback) const {
        if (!o.contains(field)) return fallback;
        if (!o.at(field).is_boolean()) Fail(Join(path, field), "expected true or false");
        return o.at(field).get<bool>();
    }

    // An absent field gives the fallback; a present one must be a string.
    std::string Text(const json& o, const std::string& path, const char* field,
                     const std::string& fallback) const {
        if (!o.contains(field)) return fallback;
        if (!o.at(field).is_string()) Fail(Join(path, field), "expected a text");
        return o.at(field).get<std::string>();
    }
};

// An object holding exactly one of the given keys (besides the allowed
// others); returns that key.
std::string OneOf(const TPlace& at, const json& o, const std::string& path,
                  std::initializer_list<const char*> kinds, std::initializer_list<const char*> others,
                  const char* what) {
    // Walks the keys in file order: a key from kinds is the choice, a key from others is allowed
    // beside it, any other key is a fault. For {"tone": …, "hiss": …} the message is "names two
    // primitives, tone and hiss"; for {"gain": 2} alone it is "names no primitive".
    if (!o.is_object()) at.Fail(path, std::string("expected an object naming a ") + what);
    std::string kind;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const bool isKind =
            std::any_of(kinds.begin(), kinds.end(), [&](const char* k) { return it.key() == k; });
        const bool isOther =
            std::any_of(others.begin(), others.end(), [&](const char* k) { return it.key() == k; });
        if (isKind) {
            if (!kind.empty())
                at.Fail(path, "names two " + std::string(what) + "s, " + kind + " and " + it.key());
            kind = it.key();
        } else if (!isOther) {
            at.Fail(path + "." + it.key(), std::string("unknown ") + what);
        }
    }
    if (kind.empty()) at.Fail(path, std::string("names no ") + what);
    return kind;
}

// A bare number sets only A and returns at once, without counting depth; anything else must be an
// object naming one curve kind.
TCurve ReadCurve(const TPlace& at, const json& v, const std::string& path, int32_t depth) {
    TCurve c;
    if (v.is_number()) {
        c.A = at.Value(v, path, -1e6f, 1e6f);
        return c;
    }
    // Checked before reading the kind, so each sum or product level adds one to depth and a chain
    // past MaxDepth fails here.
    if (depth > MaxDepth) at.Fail(path, "nested too deep");
    const std::string kind =
        OneOf(at, v, path,
              {"decay", "line", "square", "exp", "wobble", "arch", "rise", "fall", "fade", "sum", "product"},
              {}, "curve");
    const json& o = v.at(kind);
    const std::string p = path + "." + kind;
    constexpr float Big = 1e6f;
    if (kind == "decay") {
        at.OnlyFields(o, p, {"tau", "attack"});
        c.Kind = TCurve::TKind::Decay;
        c.A = at.Positive(o, p, "tau", MaxSeconds);
        // An absent attack becomes 0.002 s; a given one must be above zero because At divides by
        // it.
        c.B = o.contains("attack") ? at.Positive(o, p, "attack", MaxSeconds) : 0.002f;
    } else if (kind == "line" || kind == "square") {
        at.OnlyFields(o, p, {"from", "slope"});
        c.Kind = kind == "line" ? TCurve::TKind::Line : TCurve::TKind::Square;
        c.A = at.Number(o, p, "from", -Big, Big);
        c.B = at.Number(o, p, "slope", -Big, Big);
    } else if (kind == "exp") {
        at.OnlyFields(o, p, {"from", "rate"});
        c.Kind = TCurve::TKind::Exp;
        c.A = at.Number(o, p, "from", -Big, Big);
        c.B = at.Number(o, p, "rate", -50.0f, 50.0f);
    } else if (kind == "wobble") {
        at.OnlyFields(o, p, {"mid", "depth", "hz"});
        c.Kind = TCurve::TKind::Wobble;
        // mid may be left out and then is 0, so {"wobble": {"depth": 5, "hz": 6}} swings between
        // −5 and 5.
        c.A = at.Number(o, p, "mid", -Big, Big, 0.0f);
        c.B = at.Number(o, p, "depth", -Big, Big);
        c.C = at.Number(o, p, "hz", 0.0f, MaxHz);
    } else if (kind == "arch") {
        at.OnlyFields(o, p, {"mid", "depth", "over"});
        c.Kind = TCurve::TKind::Arch;
        c.A = at.Number(o, p, "mid", -Big, Big, 0.0f);
        // depth defaults to 1, so an arch with only "over" rises from 0 to 1 and back.
        c.B = at.Number(o, p, "depth", -Big, Big, 1.0f);
        c.C = at.Positive(o, p, "over", MaxSeconds);
    } else if (kind == "rise" || kind == "fade") {
        // Rise and fade take a bare number of seconds, as in {"rise": 0.05}, not an object of
        // fields.
        c.Kind = kind == "rise" ? TCurve::TKind::Rise : TCurve::TKind::Fade;
        c.A = at.Value(o, p, 0.0f, MaxSeconds);
        if (!(c.A > 0.0f)) at.Fail(p, "must be above 0");
    } else if (kind == "fall") {
        at.OnlyFields(o, p, {"end", "over"});
        c.Kind = TCurve::TKind::Fall;
        c.A = at.Number(o, p, "end", 0.0f, MaxSeconds);
        c.B = at.Positive(o, p, "over", MaxSeconds);
    } else {
        c.Kind = kind == "sum" ? TCurve::TKind::Sum : TCurve::TKind::Product;
        // At least one part is required, which At relies on when it reads Parts.front().
        if (!o.is_array() || o.empty() || o.size() > 16) at.Fail(p, "expected a list of 1 … 16 curves");
        for (size_t i = 0; i < o.size(); ++i)
            c.Parts.push_back(ReadCurve(at, o[i], p + "[" + std::to_string(i) + "]", depth + 1));
    }
    return c;
}

// With no "seed" field the rule is returned as default-constructed.
TSeedRule ReadSeed(const TPlace& at, const json& o, const std::string& path) {
    TSeedRule r;
    if (!o.contains("seed")) return r;
    const std::string p = path + ".seed";
    const std::string kind = OneOf(at, o.at("seed"), p, {"add", "xor"}, {}, "seed rule");
    const json& v = o.at("seed").at(kind);
    // The value must be a JSON integer within 0 … 4294967295 before it is narrowed to uint32_t, so
    // a fraction or negative number cannot be truncated silently.
    if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > int64_t(UINT32_MAX))
        at.Fail(p + "." + kind, "expected a whole number 0 … 4294967295");
    r.Kind = kind == "add" ? TSeedRule::TKind::Add : TSeedRule::TKind::Xor;
    r.Value = uint32_t(v.get<int64_t>());
    return r;
}

bool IsVowel(char c) {
    // 'm' is accepted among the vowels as a hum.
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'm';
}

TSyllable ReadSyllable(const TPlace& at, const json& o, const std::string& p) {
    at.OnlyFields(o, p, {"onset", "vowels", "pitch", "seconds", "coda", "trill"});
    TSyllable y;
    y.Onset = at.Text(o, p, "onset", "");
    // The empty string stands for a syllable with no onset; any other text must match one of these
    // exactly.
    const char* const onsets[] = {"",  "j", "w", "h",  "ch", "s", "t", "k",
                                  "p", "b", "g", "gl", "m",  "n", "r", "f"};
    if (std::find(std::begin(onsets), std::end(onsets), y.Onset) == std::end(onsets))
        at.Fail(p + ".onset", "unknown consonant \"" + y.Onset + "\"");
    if (!o.contains("vowels")) at.Fail(p + ".vowels", "missing");
    const std::string vowels = at.Text(o, p, "vowels", "");
    // One or two letters: "ai" gives From 'a' and To 'i', while "o" gives From and To both 'o'.
    if (vowels.empty() || vowels.size() > 2 || !IsVowel(vowels.front()) || !IsVowel(vowels.back()))
        at.Fail(p + ".vowels", "expected one or two of a, e, i, o, u, m (a hum)");
    y.From = vowels.front();
    y.To = vowels.back();
    if (!o.contains("pitch")) at.Fail(p + ".pitch", "missing");
    const json& pitch = o.at("pitch");
    // Pitch is a pair glided from the first to the second, each 20 … 5000 Hz.
    if (!pitch.is_array() || pitch.size() != 2) at.Fail(p + ".pitch", "expected [from, to] in Hz");
    y.PitchFrom = at.Value(pitch[0], p + ".pitch[0]", 20.0f, 5000.0f);
    y.PitchTo = at.Value(pitch[1], p + ".pitch[1]", 20.0f, 5000.0f);
    y.Seconds = at.Positive(o, p, "seconds", 5.0f);
    y.Coda = at.Text(o, p, "coda", "");
    // Codas allow fewer consonants than onsets; the empty string means none.
    const char* const codas[] = {"", "k", "p", "t", "ch", "f", "s", "h", "m"};
    if (std::find(std::begin(codas), std::end(codas), y.Coda) == std::end(codas))
        at.Fail(p + ".coda", "unknown consonant \"" + y.Coda + "\"");
    // trill is optional, 0 when absent.
    y.Trill = at.Number(o, p, "trill", 0.0f, 1000.0f, 0.0f);
    return y;
}

struct TVoice {
    // Zero marks an absent voice; a given voice lies in 0.05 … 10, so zero can never be a real
    // value.
    float Pitch = 0.0f, Formants = 0.0f; // 0: the file gives no voice
};

// Declared ahead so ReadScatter can read its "on" part while ReadNode calls ReadScatter.
TSoundNode ReadNode(const TPlace& at, const json& v, const std::string& path, const TVoice& voice,
                    int32_t depth, bool layer);

void ReadScatter(const TPlace& at, const json& o, const std::string& p, const TVoice& voice, int32_t depth,
                 TSoundNode& n) {
    at.OnlyFields(o, p,
                  {"seconds", "on", "count", "every", "until", "gap", "bubbles", "blips", "draws", "seed"});
    // Equal answers mean both or neither were given, and exactly one is allowed.
    if (o.contains("seconds") == o.contains("on"))
        at.Fail(p, "needs either seconds (of silence) or a part to be on");
    if (o.contains("seconds")) {
        n.Seconds = at.Positive(o, p, "seconds", MaxSeconds);
    } else {
        TSoundLayer l;
        // Read with layer false, so the "on" part may not carry "at" or "gain".
        l.Node = ReadNode(at, o.at("on"), p + ".on", voice, depth + 1, false);
        n.Layers.push_back(std::move(l));
    }
    n.Seed = ReadSeed(at, o, p);
    // Same exactly-one test: a scatter is either a fixed count of elements or elements placed
    // until a time.
    if (o.contains("count") == o.contains("until")) at.Fail(p, "needs either a count or an until");
    // A number gives a fixed Base; a pair [base, spread] gives Base, Spread in 0 … hi and Drawn,
    // e.g. "freq": [400, 100] gives Base 400, Spread 100. Only the base is held to lo.
    auto range = [&](const json& v, const std::string& f, TDraw& d, float lo, float hi) {
        if (v.is_array()) {
            if (v.size() != 2) at.Fail(f, "expected a number or [base, spread]");
            d.Base = at.Value(v[0], f + "[0]", lo, hi);
            d.Spread = at.Value(v[1], f + "[1]", 0.0f, hi);
            d.Drawn = true;
        } else {
            d.Base = at.Value(v, f, lo, hi);
        }
    };
    if (o.contains("count")) {
        const json& c = o.at("count");
        // The count must be a JSON integer 1 … 10000, checked before narrowing to int32_t.
        if (!c.is_number_integer() || c.get<int64_t>() < 1 || c.get<int64_t>() > 10000)
            at.Fail(p + ".count", "expected a whole number 1 … 10000");
        n.Count = int32_t(c.get<int64_t>());
        // every is optional, 0 when absent.
        n.Every = at.Number(o, p, "every", 0.0f, MaxSeconds, 0.0f);
        if (o.contains("gap")) at.Fail(p + ".gap", "only with an until");
    } else {
        n.Until = at.Positive(o, p, "until", MaxSeconds);
        if (!o.contains("gap")) at.Fail(p + ".gap", "missing");
        // The gap's base is at least 0.001 s.
        range(o.at("gap"), p + ".gap", n.Gap, 0.001f, MaxSeconds);
        if (o.contains("every")) at.Fail(p + ".every", "only with a count");
    }
    // The others list every other scatter field, so the only thing left to choose is bubbles or
    // blips, and giving both is a fault.
    const std::string element =
        OneOf(at, o, p, {"bubbles", "blips"},
              {"seconds", "on", "count", "every", "until", "gap", "draws", "seed"}, "element");
    const json& e = o.at(element);
    const std::string ep = p + "." + element;
    if (element == "bubbles") {
        at.OnlyFields(e, ep, {"rise"});
        n.Rise = at.Number(e, ep, "rise", -100.0f, 100.0f);
    } else {
        at.OnlyFields(e, ep, {"tau", "attack"});
        n.Blips = true;
        n.Tau = at.Positive(e, ep, "tau", MaxSeconds);
        n.Attack = at.Positive(e, ep, "attack", MaxSeconds);
    }
    if (!o.contains("draws")) at.Fail(p + ".draws", "missing");
    const json& draws = o.at("draws");
    const std::string dp = p + ".draws";
    at.OnlyFields(draws, dp, {"at", "freq", "seconds", "gain"});
    if (!draws.contains("freq")) at.Fail(dp + ".freq", "missing");
    if (!draws.contains("seconds")) at.Fail(dp + ".seconds", "missing");
    // In the count branch Count was set to at least 1, so a zero Count here means the until form,
    // where "at" is refused.
    if (draws.contains("at") && n.Count == 0) at.Fail(dp + ".at", "only with a count");
    // Draws are stored in file order, which the ordered JSON keeps; OnlyFields has already limited
    // the keys to four, so the last branch is always gain.
    for (auto it = draws.begin(); it != draws.end(); ++it) {
        TDraw d;
        const std::string f = dp + "." + it.key();
        if (it.key() == "at") {
            d.Field = TDraw::TField::At;
            range(it.value(), f, d, 0.0f, MaxSeconds);
        } else if (it.key() == "freq") {
            d.Field = TDraw::TField::Freq;
            range(it.value(), f, d, 1.0f, MaxHz);
        } else if (it.key() == "seconds") {
            d.Field = TDraw::TField::Seconds;
            range(it.value(), f, d, 0.001f, MaxSeconds);
        } else {
            d.Field = TDraw::TField::Gain;
            range(it.value(), f, d, -100.0f, 100.0f);
        }
        n.Draws.push_back(d);
    }
}

TSoundNode ReadNode(const TPlace& at, const json& v, const std::string& path, const TVoice& voice,
                    int32_t depth, bool layer) {
    // Every part level, including the layers of a mix and the part of a scatter or seamless,
    // counts one level here.
    if (depth > MaxDepth) at.Fail(path, "nested too deep");
    const std::string kind =
        OneOf(at, v, path,
              {"silence", "tone", "hiss", "bubble", "bell", "squeak", "thump", "shimmer", "splash", "gasp",
               "speak", "scatter", "mix", "seamless"},
              layer ? std::initializer_list<const char*>{"at", "gain"} : std::initializer_list<const char*>{},
              "primitive");
    const json& o = v.at(kind);
    const std::string p = path + "." + kind;
    TSoundNode n;
    using K = TSoundNode::TKind;
    if (kind == "silence") {
        n.Kind = K::Silence;
        // Silence is a bare number of seconds and, unlike most lengths, may be zero.
        n.Seconds = at.Value(o, p, 0.0f, MaxSeconds);
    } else if (kind == "tone" || kind == "hiss") {
        n.Kind = kind == "tone" ? K::Tone : K::Hiss;
        if (kind == "tone")
            at.OnlyFields(o, p, {"seconds", "freq", "env"});
        else
            at.OnlyFields(o, p, {"seconds", "freq", "env", "q", "seed"});
        n.Seconds = at.Positive(o, p, "seconds", MaxSeconds);
        if (!o.contains("freq")) at.Fail(p + ".freq", "missing");
        if (!o.contains("env")) at.Fail(p + ".env", "missing");
        n.FreqCurve = ReadCurve(at, o.at("freq"), p + ".freq", depth + 1);
        n.Env = ReadCurve(at, o.at("env"), p + ".env", depth + 1);
        if (kind == "hiss") {
            // q is required for a hiss.
            n.Q = at.Number(o, p, "q", 0.1f, 100.0f);
            n.Seed = ReadSeed(at, o, p);
        }
    } else if (kind == "bubble") {
        at.OnlyFields(o, p, {"freq", "seconds", "rise"});
        n.Kind = K::Bubble;
        n.Freq = at.Number(o, p, "freq", 1.0f, MaxHz);
        n.Seconds = at.Positive(o, p, "seconds", MaxSeconds);
        n.Rise = at.Number(o, p, "rise", -100.0f, 100.0f);
    } else if (kind == "bell" || kind == "thump") {
        at.OnlyFields(o, p, {"freq", "seconds"});
        n.Kind = kind == "bell" ? K::Bell : K::Thump;
        n.Freq = at.Number(o, p, "freq", 1.0f, MaxHz);
        n.Seconds = at.Positive(o, p, "seconds", MaxSeconds);
    } else if (kind == "squeak") {
        at.OnlyFields(o, p, {"from", "to", "seconds", "vibrato"});
        n.Kind = K::Squeak;
        n.Freq = at.Number(o, p, "from", 1.0f, MaxHz);
        n.To = at.Number(o, p, "to", 1.0f, MaxHz);
        n.Seconds = at.Positive(o, p, "seconds", MaxSeconds);
        n.Vibrato = at.Number(o, p, "vibrato", 0.0f, 1000.0f);
    } else if (kind == "shimmer") {
        at.OnlyFields(o, p, {"notes", "seconds", "glide", "stagger"});
        n.Kind = K::Shimmer;
        if (!o.contains("notes")) at.Fail(p + ".notes", "missing");
        const json& notes = o.at("notes");
        if (!notes.is_array() || notes.empty() || notes.size() > 32)
            at.Fail(p + ".notes", "expected a list of 1 … 32 pitches in Hz");
        for (size_t i = 0; i < notes.size(); ++i)
            n.Notes.push_back(at.Value(notes[i], p + ".notes[" + std::to_string(i) + "]", 1.0f, MaxHz));
        n.Seconds = at.Positive(o, p, "seconds", MaxSeconds);
        n.Glide = at.Number(o, p, "glide", -10.0f, 10.0f, 0.0f);
        // The −1 fallback lies outside the allowed range, so it marks a stagger that was not
        // given.
        n.Stagger = at.Number(o, p, "stagger", 0.0f, MaxSeconds, -1.0f);
    } else if (kind == "splash") {
        at.OnlyFields(o, p, {"size", "acid", "seed"});
        n.Kind = K::Splash;
        n.Size = at.Number(o, p, "size", 0.0f, 4.0f);
        n.Acid = at.Flag(o, p, "acid", false);
        n.Seed = ReadSeed(at, o, p);
    } else if (kind == "gasp") {
        at.OnlyFields(o, p, {"seconds", "depth", "seed"});
        n.Kind = K::Gasp;
        n.Seconds = at.Positive(o, p, "seconds", MaxSeconds);
        n.Depth = at.Number(o, p, "depth", 0.01f, 10.0f);
        n.Seed = ReadSeed(at, o, p);
    } else if (kind == "speak") {
        at.OnlyFields(o, p, {"word", "pitch", "formants", "seed"});
        n.Kind = K::Speak;
        if (!o.contains("word")) at.Fail(p + ".word", "missing");
        const json& word = o.at("word");
        if (!word.is_array() || word.empty() || word.size() > 32)
            at.Fail(p + ".word", "expected a list of 1 … 32 syllables");
        for (size_t i = 0; i < word.size(); ++i)
            n.Word.push_back(ReadSyllable(at, word[i], p + ".word[" + std::to_string(i) + "]"));
        // Each of pitch and formants may fall back to the file's voice; the fault comes only when
        // both the part and the file leave it out.
        if (!o.contains("pitch") && voice.Pitch == 0.0f)
            at.Fail(p + ".pitch", "missing (and the file has no voice)");
        if (!o.contains("formants") && voice.Formants == 0.0f)
            at.Fail(p + ".formants", "missing (and the file has no voice)");
        n.Pitch = at.Number(o, p, "pitch", 0.05f, 10.0f, voice.Pitch);
        n.Formants = at.Number(o, p, "formants", 0.05f, 10.0f, voice.Formants);
        n.Seed = ReadSeed(at, o, p);
    } else if (kind == "scatter") {
        n.Kind = K::Scatter;
        ReadScatter(at, o, p, voice, depth, n);
    } else if (kind == "mix") {
        n.Kind = K::Mix;
        // A mix needs 1 … 64 layers.
        if (!o.is_array() || o.empty() || o.size() > 64) at.Fail(p, "expected a list of 1 … 64 parts");
        for (size_t i = 0; i < o.size(); ++i) {
            const std::string lp = p + "[" + std::to_string(i) + "]";
            TSoundLayer l;
            l.Node = ReadNode(at, o[i], lp, voice, depth + 1, true);
            // "at" and "gain" are read from the layer's own object beside the primitive,
            // defaulting to 0 s and 1.
            l.At = at.Number(o[i], lp, "at", 0.0f, MaxSeconds, 0.0f);
            l.Gain = at.Number(o[i], lp, "gain", -100.0f, 100.0f, 1.0f);
            n.Layers.push_back(std::move(l));
        }
    } else {
        // A seamless part holds one inner part and a fade length, which must be above zero.
        at.OnlyFields(o, p, {"fade", "make"});
        n.Kind = K::Seamless;
        n.Fade = at.Positive(o, p, "fade", MaxSeconds);
        if (!o.contains("make")) at.Fail(p + ".make", "missing");
        TSoundLayer l;
        l.Node = ReadNode(at, o.at("make"), p + ".make", voice, depth + 1, false);
        n.Layers.push_back(std::move(l));
    }
    return n;
}

// A sound's name is a path below the sound folder: parts joined by
// backslashes, none empty, "." or "..", no slash, ending in ".ogg".
std::string NameFault(const std::string& name) {
    // The shortest allowed name is like "a.ogg"; the ".ogg" check needs at least four characters,
    // which this check already ensures.
    if (name.size() < 5 || name.size() > 200) return "expected 5 … 200 characters";
    if (name.compare(name.size() - 4, 4, ".ogg") != 0) return "must end in .ogg";
    for (char c : name)
        if (uint8_t(c) < 0x20 || c == '/' || c == ':' || c == 0x7F)
            return "holds a character a file name cannot";
    // Splits at backslashes: "FX\Crep.ogg" gives "FX" and "Crep.ogg"; "FX\\a.ogg" or a leading
    // backslash gives an empty part and fails.
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('\\', start);
        const std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return "has an empty, \".\" or \"..\" folder";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // An empty result means no fault.
    return "";
}

} // namespace

float TCurve::At(float t) const {
    switch (Kind) {
    case TKind::Constant:
        return A;
    case TKind::Decay:
        // The attack ramps linearly to 1 over B while the decay falls with time constant A: with A
        // 0.1 and B 0.002, t 0.001 gives 0.5 · e^−0.01 ≈ 0.495 and t 0.1 gives e^−1 ≈ 0.368.
        return std::min(1.0f, t / B) * std::exp(-t / A);
    case TKind::Line:
        return A + B * t;
    case TKind::Square:
        return A + B * t * t;
    case TKind::Exp:
        return A * std::exp(B * t);
    case TKind::Wobble:
        return A + B * std::sin(TwoPi * C * t);
    case TKind::Arch:
        // A half sine over C seconds: mid at t 0, mid + depth at t C/2, mid again at t C.
        return A + B * std::sin(3.14159265f * t / C);
    case TKind::Rise:
        // Rises linearly from 0 to 1 over A seconds, then holds at 1.
        return std::min(1.0f, t / A);
    case TKind::Fall:
        // Holds at 1 until B seconds before A, then falls linearly, reaching 0 at t = A: with end
        // 1 and over 0.25, t 0.875 gives 0.5.
        return std::min(1.0f, (A - t) / B);
    case TKind::Fade:
        return 1.0f - t / A;
    case TKind::Sum: {
        float v = Parts.front().At(t);
        for (size_t i = 1; i < Parts.size(); ++i)
            v += Parts[i].At(t);
        return v;
    }
    case TKind::Product: {
        float v = Parts.front().At(t);
        for (size_t i = 1; i < Parts.size(); ++i)
            v *= Parts[i].At(t);
        return v;
    }
    }
    // Reached only for a kind outside the cases above.
    return 0.0f;
}

// Parses one file, checks every sound, and appends the sounds to out only when the whole file
// passed; returns an empty string on success, otherwise one message.
std::string ReadSoundRecipes(const std::string& fileName, const std::string& text,
                             std::vector<TSoundRecipe>& out) {
    json file;
    std::string twin;
    try {
        file = ParseRefusingTwins<json>(text, twin);
    } catch (const json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: …",
        // or a number too large for a double.
        const std::string what = e.what();
        const size_t at = what.find("] ");
        return fileName + ": not valid JSON: " + (at == std::string::npos ? what : what.substr(at + 2));
    }
    // A non-empty twin names a key written twice in one object, which is a fault.
    if (!twin.empty()) return fileName + ": \"" + twin + "\": written twice in one object";
    // Sounds are gathered here first, so a fault in any sound leaves out untouched.
    std::vector<TSoundRecipe> read;
    try {
        const TPlace top{fileName, ""};
        top.OnlyFields(file, "(top)", {"voice", "sounds"});
        TVoice voice;
        if (file.contains("voice")) {
            const json& v = file.at("voice");
            top.OnlyFields(v, "voice", {"pitch", "formants"});
            // A voice, when given, needs both pitch and formants.
            voice.Pitch = top.Number(v, "voice", "pitch", 0.05f, 10.0f);
            voice.Formants = top.Number(v, "voice", "formants", 0.05f, 10.0f);
        }
        if (!file.contains("sounds")) top.Fail("sounds", "missing");
        const json& sounds = file.at("sounds");
        if (!sounds.is_array()) top.Fail("sounds", "expected a list");
        // Faults before the name is known use the top-level place, which names no sound.
        for (size_t i = 0; i < sounds.size(); ++i) {
            const json& s = sounds[i];
            const std::string where = "sounds[" + std::to_string(i) + "]";
            if (!s.is_object()) top.Fail(where, "expected an object");
            if (!s.contains("name") || !s.at("name").is_string())
                top.Fail(where + ".name", "missing or not a text");
            TSoundRecipe r;
            r.Name = s.at("name").get<std::string>();
            r.File = fileName;
            // A place per sound, so later messages name the sound being read.
            const TPlace at{fileName, r.Name};
            at.OnlyFields(s, "", {"name", "about", "loop", "make"});
            if (s.contains("about") && !s.at("about").is_string()) at.Fail("about", "expected a text");
            // The name is checked only after its fields, so an unknown field is reported before a
            // bad name.
            if (const std::string fault = NameFault(r.Name); !fault.empty()) at.Fail("name", fault);
            r.Loop = at.Flag(s, "", "loop", false);
            if (!s.contains("make")) at.Fail("make", "missing");
            // The top part starts at depth 0 and may not carry "at" or "gain".
            r.Make = ReadNode(at, s.at("make"), "make", voice, 0, false);
            read.push_back(std::move(r));
        }
    } catch (const TRecipeError& e) {
        return e.what();
    } catch (const json::exception& e) {
        return fileName + ": " + e.what();
    }
    // Reached only when every sound in the file passed.
    for (TSoundRecipe& r : read)
        out.push_back(std::move(r));
    return "";
}
