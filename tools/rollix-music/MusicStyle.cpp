// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The style files' reader (the format is described in content/music's
// README). Every value is checked against its range; the first fault ends
// the reading with a message naming the file, the track and the field.
#include "MusicStyle.h"

#include "JsonTwins.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using json = nlohmann::json;

// Carries a message that is already complete, with file and place, so the readers return its text
// as it is; other nlohmann exceptions that escape a reading are caught apart from it and get only
// the file name put in front.
struct TStyleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// %g keeps at most six significant digits and drops trailing zeros: 0.891 shows as "0.891", 15000
// as "15000", 1e6 as "1e+06".
std::string Show(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Builds the dotted field path shown in messages: ("", "tempo") gives "tempo", ("lead", "level")
// gives "lead.level".
std::string Join(const std::string& path, const std::string& field) {
    return path.empty() ? field : path + "." + field;
}

// Where a value is read from, for the messages.
struct TPlace {
    // Refers to the caller's file name rather than holding a copy, so a place must not outlive the
    // string it was built from.
    const std::string& File;
    // Left empty until the object is known. The top-level fields of a track are read before its
    // number and title, so their faults carry no object.
    std::string Object; // "track 3 \"Magic Dust\"", "instrument \"Pad\""

    // Every check below ends here on failure, so the first bad value stops the whole reading.
    // Example: "x.json: track 3 \"Magic Dust\": lead.level: 3 is out of range (0 … 2)".
    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        if (Object.empty()) throw TStyleError(File + ": " + field + ": " + what);
        throw TStyleError(File + ": " + Object + ": " + field + ": " + what);
    }

    void OnlyFields(const json& o, const std::string& path, std::initializer_list<const char*> known) const {
        // Checks that the value is an object as well as rejecting unknown keys. With an empty
        // known list, as the flute, bass and sawbass voices use, the object must have no keys at
        // all.
        if (!o.is_object()) Fail(path.empty() ? "(top)" : path, "expected an object");
        for (auto it = o.begin(); it != o.end(); ++it)
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
                Fail(Join(path, it.key()), "unknown field");
    }

    // The returned reference points into o, so it is valid only while the parsed document lives.
    const json& Need(const json& o, const std::string& path, const char* field) const {
        if (!o.contains(field)) Fail(Join(path, field), "missing");
        return o.at(field);
    }

    float Value(const json& v, const std::string& path, float lo, float hi) const {
        if (!v.is_number()) Fail(path, "expected a number");
        const double d = v.get<double>();
        // Compares in double, before narrowing to float, so a value just past a float bound is not
        // rounded back into range.
        if (!std::isfinite(d) || d < double(lo) || d > double(hi))
            Fail(path, Show(d) + " is out of range (" + Show(lo) + " … " + Show(hi) + ")");
        return float(d);
    }

    float Number(const json& o, const std::string& path, const char* field, float lo, float hi) const {
        return Value(Need(o, path, field), Join(path, field), lo, hi);
    }

    float Positive(const json& o, const std::string& path, const char* field, float hi) const {
        const float v = Number(o, path, field, 0.0f, hi);
        // Number already admits 0 … hi, so this step narrows the range to above 0 and at most hi;
        // a value of exactly 0 fails here.
        if (!(v > 0.0f)) Fail(Join(path, field), "must be above 0");
        return v;
    }

    int64_t Whole(const json& v, const std::string& path, int64_t lo, int64_t hi) const {
        if (!v.is_number_integer()) Fail(path, "expected a whole number");
        // An unsigned value too large for int64_t is clamped to INT64_MAX, so the range check
        // reports it as out of range instead of reading it as a negative number.
        const int64_t i =
            v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX : v.get<int64_t>();
        if (i < lo || i > hi)
            Fail(path, std::to_string(i) + " is out of range (" + std::to_string(lo) + " … " +
                           std::to_string(hi) + ")");
        return i;
    }

    int64_t Whole(const json& o, const std::string& path, const char* field, int64_t lo, int64_t hi) const {
        return Whole(Need(o, path, field), Join(path, field), lo, hi);
    }

    bool Flag(const json& o, const std::string& path, const char* field) const {
        // A missing flag counts as false; only a present value that is not a boolean is a fault.
        if (!o.contains(field)) return false;
        if (!o.at(field).is_boolean()) Fail(Join(path, field), "expected true or false");
        return o.at(field).get<bool>();
    }

    std::string Text(const json& o, const std::string& path, const char* field) const {
        const json& v = Need(o, path, field);
        // The length counts bytes of the string, not characters.
        if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 200)
            Fail(Join(path, field), "expected a text of 1 … 200 characters");
        return v.get<std::string>();
    }

    // Sixteen steps or fewer of the given characters.
    std::string Pattern(const json& o, const std::string& path, const char* field,
                        const std::string& hits) const {
        // A missing pattern reads as empty, and an empty text is also accepted. Callers that need
        // the field call Need first, as the bass and arp parts do.
        if (!o.contains(field)) return "";
        const json& v = o.at(field);
        const std::string f = Join(path, field);
        if (!v.is_string() || v.get<std::string>().size() > 16) Fail(f, "expected a text of up to 16 steps");
        const std::string p = v.get<std::string>();
        for (char c : p)
            if (c != '.' && hits.find(c) == std::string::npos)
                Fail(f, std::string("unknown step '") + c + "' (expected '.' or one of \"" + hits + "\")");
        return p;
    }
};

json Parse(const std::string& fileName, const std::string& text) {
    std::string twin;
    json parsed;
    try {
        parsed = ParseRefusingTwins<json>(text, twin);
    } catch (const json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: …"
        const std::string what = e.what();
        const size_t at = what.find("] ");
        throw TStyleError(fileName +
                          ": not valid JSON: " + (at == std::string::npos ? what : what.substr(at + 2)));
    }
    // A non-empty twin is a key that ParseRefusingTwins reports as appearing twice in one object.
    // Such a file is refused, even if it parsed.
    if (!twin.empty()) throw TStyleError(fileName + ": \"" + twin + "\": written twice in one object");
    return parsed;
}

// The key's tonic (0 = C … 11 = B) and the semitones of its mode.
bool ParseKey(const std::string& key, int32_t& tonic, std::vector<int32_t>& scale) {
    // The key is a note, one space, then a mode name: "Bb minor" splits into "Bb" and "minor".
    const size_t space = key.find(' ');
    if (space == std::string::npos) return false;
    const std::string note = key.substr(0, space), mode = key.substr(space + 1);
    // The index of each letter in this string is its semitone above C: C 0, D 2, E 4, F 5, G 7, A
    // 9, B 11. Example: "Bb" gives 11, then (11 + 11) % 12 = 10.
    const char* const names = "C D EF G A B";
    if (note.empty() || note.size() > 2 || note[0] < 'A' || note[0] > 'G') return false;
    tonic = int32_t(std::string(names).find(note[0]));
    if (note.size() == 2) {
        if (note[1] == '#')
            tonic = (tonic + 1) % 12;
        else if (note[1] == 'b')
            tonic = (tonic + 11) % 12;
        else
            return false;
    }
    struct TMode {
        const char* Name;
        std::vector<int32_t> Steps;
    };
    // Each mode has seven steps, so a chord degree of 0 … 6 always indexes into the scale. Major
    // and ionian, and minor and aeolian, share the same steps.
    const TMode modes[] = {{"major", {0, 2, 4, 5, 7, 9, 11}},  {"ionian", {0, 2, 4, 5, 7, 9, 11}},
                           {"dorian", {0, 2, 3, 5, 7, 9, 10}}, {"phrygian", {0, 1, 3, 5, 7, 8, 10}},
                           {"lydian", {0, 2, 4, 6, 7, 9, 11}}, {"mixolydian", {0, 2, 4, 5, 7, 9, 10}},
                           {"minor", {0, 2, 3, 5, 7, 8, 10}},  {"aeolian", {0, 2, 3, 5, 7, 8, 10}},
                           {"locrian", {0, 1, 3, 5, 6, 8, 10}}};
    for (const TMode& m : modes)
        if (mode == m.Name) {
            scale = m.Steps;
            return true;
        }
    return false;
}

TInstrument ReadInstrument(const TPlace& at, const std::string& name, const json& v) {
    TInstrument i;
    i.Name = name;
    // The voice is the one key of the object, and its settings are that key's value: {"pad":
    // {"cutoff": …, "detune": …}}.
    if (!v.is_object() || v.size() != 1)
        at.Fail("", "expected an object naming one voice (struck, flute, pluck, pad, bass, sawbass)");
    const std::string kind = v.begin().key();
    const json& o = v.begin().value();
    if (kind == "struck") {
        at.OnlyFields(o, kind, {"partials", "seconds"});
        i.Kind = TInstrument::TKind::Struck;
        const json& partials = at.Need(o, kind, "partials");
        if (!partials.is_array() || partials.empty() || partials.size() > 16)
            at.Fail("struck.partials", "expected a list of 1 … 16 partials [ratio, gain, decay seconds]");
        for (size_t k = 0; k < partials.size(); ++k) {
            const std::string p = "struck.partials[" + std::to_string(k) + "]";
            const json& q = partials[k];
            if (!q.is_array() || q.size() != 3) at.Fail(p, "expected [ratio, gain, decay seconds]");
            // Each partial is [ratio, gain, decay seconds], checked in that order. A gain or decay
            // of 0 is accepted; only the ratio has a lower bound above 0.
            i.Partials.push_back({at.Value(q[0], p + "[0]", 0.01f, 64.0f),
                                  at.Value(q[1], p + "[1]", 0.0f, 4.0f),
                                  at.Value(q[2], p + "[2]", 0.0f, 30.0f)});
        }
        i.Seconds = at.Positive(o, kind, "seconds", 30.0f);
    } else if (kind == "flute" || kind == "bass" || kind == "sawbass") {
        at.OnlyFields(o, kind, {});
        i.Kind = kind == "flute"  ? TInstrument::TKind::Flute
                 : kind == "bass" ? TInstrument::TKind::Bass
                                  : TInstrument::TKind::SawBass;
    } else if (kind == "pluck") {
        at.OnlyFields(o, kind, {"longest", "ring", "brightness"});
        i.Kind = TInstrument::TKind::Pluck;
        i.Longest = at.Positive(o, kind, "longest", 30.0f);
        i.Ring = at.Number(o, kind, "ring", 0.0f, 30.0f);
        i.Brightness = at.Positive(o, kind, "brightness", 1.0f);
    } else if (kind == "pad") {
        at.OnlyFields(o, kind, {"cutoff", "detune"});
        i.Kind = TInstrument::TKind::Pad;
        i.CutoffHz = at.Positive(o, kind, "cutoff", 15000.0f);
        i.DetuneCents = at.Number(o, kind, "detune", 0.0f, 100.0f);
    } else {
        at.Fail(kind, "unknown voice (expected struck, flute, pluck, pad, bass or sawbass)");
    }
    return i;
}

} // namespace

// Collects into a local list and appends only after the whole file has passed, so a faulty file
// adds no instrument.
std::string TMusicBook::ReadInstruments(const std::string& fileName, const std::string& text) {
    std::vector<TInstrument> read;
    try {
        const json file = Parse(fileName, text);
        const TPlace top{fileName, ""};
        top.OnlyFields(file, "", {"instruments"});
        const json& list = top.Need(file, "", "instruments");
        if (!list.is_object() || list.empty())
            top.Fail("instruments", "expected an object of named instruments");
        for (auto it = list.begin(); it != list.end(); ++it) {
            const TPlace at{fileName, "instrument \"" + it.key() + "\""};
            const auto known = std::find_if(Instruments.begin(), Instruments.end(),
                                            [&](const TInstrument& i) { return i.Name == it.key(); });
            // Only names known from files read earlier are checked here; a name written twice
            // within this file is already refused by Parse.
            if (known != Instruments.end()) at.Fail("name", "already known from " + known->File);
            read.push_back(ReadInstrument(at, it.key(), it.value()));
            read.back().File = fileName;
        }
    } catch (const TStyleError& e) {
        // Returning the message instead of throwing leaves Instruments exactly as it was.
        return e.what();
    } catch (const json::exception& e) {
        return fileName + ": " + e.what();
    }
    for (TInstrument& i : read)
        Instruments.push_back(std::move(i));
    return "";
}

std::string TMusicBook::ReadTrack(const std::string& fileName, const std::string& text) {
    TStyle s;
    try {
        const json file = Parse(fileName, text);
        TPlace at{fileName, ""};
        at.OnlyFields(file, "",
                      {"number", "title", "mood", "family", "tempo", "bars", "key", "root", "chords",
                       "sevenths", "lead", "chord", "bass", "arp", "drums", "density", "drops", "reverb",
                       "seed"});
        s.File = fileName;
        // The number is read before anything else so that later faults can name the track.
        s.Info.Number = int32_t(at.Whole(file, "", "number", 1, 12));
        at.Object = "track " + std::to_string(s.Info.Number);
        s.Info.Title = at.Text(file, "", "title");
        at.Object += " \"" + s.Info.Title + "\"";
        // The duplicate check runs after the title is read, so its message names the track, its
        // title and the other file.
        for (const TStyle& other : Tracks)
            if (other.Info.Number == s.Info.Number) at.Fail("number", "also the number of " + other.File);
        s.Info.Mood = at.Text(file, "", "mood");
        s.Info.Family = at.Text(file, "", "family");
        s.Info.Bpm = at.Number(file, "", "tempo", 40.0f, 240.0f);
        s.Info.Bars = int32_t(at.Whole(file, "", "bars", 2, 128));
        s.Info.Key = at.Text(file, "", "key");
        int32_t tonic = 0;
        if (!ParseKey(s.Info.Key, tonic, s.Scale))
            at.Fail("key", "\"" + s.Info.Key +
                               "\" is not a key (a note C … B with # or b, and major, minor, ionian, dorian, "
                               "phrygian, lydian, mixolydian, aeolian or locrian)");
        s.Root = int32_t(at.Whole(file, "", "root", 24, 96));
        // The root must be the tonic in some octave. Example: for "Bb minor" (tonic 10), root 58
        // passes because 58 % 12 = 10, while 60 fails.
        if (s.Root % 12 != tonic) at.Fail("root", std::to_string(s.Root) + " is not the key's tonic");
        const json& chords = at.Need(file, "", "chords");
        if (!chords.is_array() || chords.empty() || chords.size() > 64)
            at.Fail("chords", "expected a list of 1 … 64 scale degrees (0 … 6)");
        for (size_t k = 0; k < chords.size(); ++k)
            s.Chords.push_back(int32_t(at.Whole(chords[k], "chords[" + std::to_string(k) + "]", 0, 6)));
        s.Sevenths = at.Flag(file, "", "sevenths");
        // Looks the name up among instruments already loaded, so the instrument files must be read
        // first. Returns a copy of the match. A value that is not text is looked up as an empty
        // name.
        auto instrument = [&](const json& o, const std::string& path) {
            const json& v = at.Need(o, path, "instrument");
            const std::string name = v.is_string() ? v.get<std::string>() : "";
            for (const TInstrument& i : Instruments)
                if (i.Name == name) return i;
            at.Fail(Join(path, "instrument"), "unknown instrument \"" + name + "\"");
        };
        constexpr float MaxLevel = 2.0f;
        const json& lead = at.Need(file, "", "lead");
        at.OnlyFields(lead, "lead", {"instrument", "level", "octave"});
        s.Lead = instrument(lead, "lead");
        s.LeadLevel = at.Number(lead, "lead", "level", 0.0f, MaxLevel);
        s.LeadOctave = int32_t(at.Whole(lead, "lead", "octave", 24, 108));
        const json& chord = at.Need(file, "", "chord");
        at.OnlyFields(chord, "chord", {"instrument", "level"});
        s.Chord = instrument(chord, "chord");
        s.ChordLevel = at.Number(chord, "chord", "level", 0.0f, MaxLevel);
        const json& bass = at.Need(file, "", "bass");
        at.OnlyFields(bass, "bass", {"instrument", "level", "octave", "pattern"});
        s.Low = instrument(bass, "bass");
        s.BassLevel = at.Number(bass, "bass", "level", 0.0f, MaxLevel);
        s.BassOctave = int32_t(at.Whole(bass, "bass", "octave", 12, 96));
        // Makes the bass pattern required, since Pattern alone would accept a missing field as
        // empty.
        at.Need(bass, "bass", "pattern");
        s.BassPattern = at.Pattern(bass, "bass", "pattern", "x");
        // The arp part is optional; without it, Arp and ArpPattern keep their defaults and
        // ArpLevel stays at 0.
        if (file.contains("arp")) {
            const json& arp = file.at("arp");
            at.OnlyFields(arp, "arp", {"instrument", "level", "pattern"});
            s.Arp = instrument(arp, "arp");
            s.ArpLevel = at.Number(arp, "arp", "level", 0.0f, MaxLevel);
            at.Need(arp, "arp", "pattern");
            s.ArpPattern = at.Pattern(arp, "arp", "pattern", "x");
        }
        const json& drums = at.Need(file, "", "drums");
        at.OnlyFields(drums, "drums", {"level", "kick", "snare", "hat"});
        s.DrumLevel = at.Number(drums, "drums", "level", 0.0f, MaxLevel);
        s.KickPattern = at.Pattern(drums, "drums", "kick", "xo");
        s.SnarePattern = at.Pattern(drums, "drums", "snare", "xo");
        s.HatPattern = at.Pattern(drums, "drums", "hat", "xo");
        s.Density = at.Number(file, "", "density", 0.0f, 1.0f);
        s.Drops = at.Flag(file, "", "drops");
        const json& reverb = at.Need(file, "", "reverb");
        at.OnlyFields(reverb, "reverb", {"wet", "room"});
        s.Wet = at.Number(reverb, "reverb", "wet", 0.0f, 1.0f);
        s.Room = at.Number(reverb, "reverb", "room", 0.0f, 10.0f);
        s.Seed = uint32_t(at.Whole(file, "", "seed", 0, int64_t(UINT32_MAX)));
        // Whole sixteenths of whole frames (as the composer lays them out).
        const double seconds = std::round(32000.0 * 60.0 / s.Info.Bpm / 4.0) * 16.0 * s.Info.Bars / 32000.0;
        // The same rounding as the composer keeps this limit in step with the loop that is
        // actually rendered.
        if (seconds > 300.0) at.Fail("bars", "the loop would last " + Show(seconds) + " s, more than 300 s");
    } catch (const TStyleError& e) {
        return e.what();
    } catch (const json::exception& e) {
        return fileName + ": " + e.what();
    }
    // Inserts before the first track with a higher number, so Tracks stays in ascending order:
    // with 1, 3 and 7 loaded, track 5 goes before 7. Equal numbers were already refused.
    const auto after = std::find_if(Tracks.begin(), Tracks.end(),
                                    [&](const TStyle& t) { return t.Info.Number > s.Info.Number; });
    Tracks.insert(after, std::move(s));
    return "";
}

std::string TMusicBook::Load(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> tracks;
    // With an error code, a folder that cannot be opened yields no entries, and the code is tested
    // once after the loop.
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json" && entry.path().filename() != "instruments.json")
            tracks.push_back(entry.path());
    if (ec) return dir + ": cannot read the style folder (" + ec.message() + ")";
    // Sorting makes the reading order, and so which fault is reported first, independent of the
    // order the folder lists its files.
    std::sort(tracks.begin(), tracks.end());
    // Copies the file through its buffer. The stream's own state, tested at the end, reports
    // whether the file could be opened.
    auto read = [](const fs::path& file, std::string& text) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
        return bool(in);
    };
    std::string text;
    const fs::path instruments = fs::path(dir) / "instruments.json";
    // The instruments are read before any track, because each track looks its instruments up by
    // name.
    if (!read(instruments, text)) return instruments.string() + ": cannot read";
    if (std::string error = ReadInstruments(instruments.string(), text); !error.empty()) return error;
    // Checked only after the instruments file, so a fault in that file is reported ahead of an
    // empty folder.
    if (tracks.empty()) return dir + ": no track files (*.json)";
    for (const fs::path& file : tracks) {
        if (!read(file, text)) return file.string() + ": cannot read";
        if (std::string error = ReadTrack(file.string(), text); !error.empty()) return error;
    }
    return "";
}

// Copies each track's info in the order of Tracks, which is ascending by number.
std::vector<TTrackInfo> TMusicBook::Infos() const {
    std::vector<TTrackInfo> infos;
    for (const TStyle& s : Tracks)
        infos.push_back(s.Info);
    return infos;
}
