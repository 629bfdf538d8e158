// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The music's style files: a faulty track or instrument file is refused
// with a message naming the file, the track (or instrument) and the field,
// and adds nothing; two files with one track number are refused naming
// both; the tracks come in the order of their numbers; a small track renders
// to its whole bars.
#include "MusicGen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using json = nlohmann::json;

// Each of the four instruments holds one voice key with that voice's settings. SmallTrack's parts
// name Box, Pad, Bass and Pluck, so any book that has read this text resolves them all.
const char* const Instruments = R"({ "instruments": {
    "Box": { "struck": { "partials": [[1, 1, 0.9], [2, 0.3, 0.5]], "seconds": 1.5 } },
    "Pad": { "pad": { "cutoff": 1400, "detune": 7 } },
    "Bass": { "bass": {} },
    "Pluck": { "pluck": { "longest": 1.6, "ring": 0.6, "brightness": 0.5 } } } })";

// A short, fast track that plays every part.
json SmallTrack(int32_t number = 3) {
    // The patterns are sixteen steps each, and tempo 240 with 4 bars keeps the render short. The
    // parsed number 3 is overwritten below.
    json track = json::parse(R"({
        "number": 3, "title": "Test Tune", "mood": "quick", "family": "the tests",
        "tempo": 240, "bars": 4, "key": "F lydian", "root": 65, "chords": [0, 1],
        "lead": { "instrument": "Box", "level": 0.4, "octave": 72 },
        "chord": { "instrument": "Pad", "level": 0.2 },
        "bass": { "instrument": "Bass", "level": 0.4, "octave": 36, "pattern": "x.......x......." },
        "arp": { "instrument": "Pluck", "level": 0.1, "pattern": "x...x...x...x..." },
        "drums": { "level": 0.3, "kick": "x.......x.......", "snare": "....o.......o...", "hat": "..x...x...x...x." },
        "density": 0.6, "reverb": { "wet": 0.3, "room": 1 }, "seed": 5 })");
    // Setting the number after parsing lets several copies live in one book. The default of 3 is
    // the "track 3" that the fault messages are expected to name.
    track["number"] = number;
    return track;
}

// EXPECT_EQ stands here instead of ASSERT_EQ because gtest's ASSERT macros only work in functions
// that return void. An empty string is how the reader reports success. Each call builds a fresh
// book, so one case cannot leave styles behind for the next.
TMusicBook BookWithInstruments() {
    TMusicBook book;
    EXPECT_EQ(book.ReadInstruments("music/instruments.json", Instruments), "");
    return book;
}

struct TTrackFault {
    const char* What;
    // merge_patch merges objects key by key and replaces arrays whole. For example, {"lead":
    // {"instrument": "Harp"}} changes only the lead's instrument and keeps its level and octave.
    json Patch;                    // merged into the small track (null takes a field out)
    std::vector<std::string> Says; // every one of these is in the message
};

TEST(MusicStyles, AFaultyTrackFileIsRefusedNamingTheFileTheTrackAndTheField) {
    // In "a loop too long", tempo 40 gives a 1.5 s beat and a 6 s bar of sixteen sixteenths, so
    // 128 bars last 768 s, past the 300 s limit the message must quote. The cases with a bad
    // number or an unknown field are only checked for the field, not for "track 3".
    const TTrackFault cases[] = {
        {"a number past the twelve tracks", {{"number", 13}}, {"number", "out of range"}},
        {"an unknown instrument",
         {{"lead", {{"instrument", "Harp"}}}},
         {"track 3 \"Test Tune\"", "lead.instrument", "Harp"}},
        {"an instrument that is not a name", {{"bass", {{"instrument", 7}}}}, {"track 3", "bass.instrument"}},
        {"an unknown key", {{"key", "H major"}}, {"track 3", "key"}},
        {"an unknown mode", {{"key", "F bluesy"}}, {"track 3", "key"}},
        {"a root off the key", {{"root", 64}}, {"track 3", "root", "tonic"}},
        {"no chords", {{"chords", json::array()}}, {"track 3", "chords"}},
        {"a chord off the scale", {{"chords", {0, 9}}}, {"track 3", "chords[1]", "out of range"}},
        {"no tempo", {{"tempo", 0}}, {"track 3", "tempo", "out of range"}},
        {"no bars", {{"bars", 0}}, {"track 3", "bars", "out of range"}},
        {"a loop too long", {{"tempo", 40}, {"bars", 128}}, {"track 3", "bars", "300 s"}},
        {"an unknown step", {{"drums", {{"hat", "..q."}}}}, {"track 3", "drums.hat", "'q'"}},
        {"a pattern too long", {{"bass", {{"pattern", "x.......x.......x"}}}}, {"track 3", "bass.pattern"}},
        {"a level too loud", {{"chord", {{"level", 30}}}}, {"track 3", "chord.level", "out of range"}},
        {"a text for a number", {{"density", "high"}}, {"track 3", "density", "expected a number"}},
        {"no reverb", {{"reverb", nullptr}}, {"track 3", "reverb", "missing"}},
        {"an unknown field", {{"tempo2", 100}}, {"tempo2", "unknown field"}},
        {"a seed below zero", {{"seed", -1}}, {"track 3", "seed", "out of range"}},
    };
    for (const TTrackFault& c : cases) {
        json track = SmallTrack();
        // The patch is applied to a fresh copy of the track for each case, so each case differs
        // from the valid track by its patch alone.
        track.merge_patch(c.Patch);
        TMusicBook book = BookWithInstruments();
        const std::string error = book.ReadTrack("music/test.json", track.dump());
        // rfind with position 0 only looks at the start, so this checks that the message begins
        // with the file name.
        EXPECT_EQ(error.rfind("music/test.json: ", 0), 0u) << c.What << ": " << error;
        for (const std::string& part : c.Says)
            EXPECT_NE(error.find(part), std::string::npos)
                << c.What << ": \"" << part << "\" not in: " << error;
        // A refused file must leave the book with no styles, even when its fault lies in a field
        // read late.
        EXPECT_TRUE(book.Styles().empty()) << c.What << ": a faulty file adds nothing";
    }
}

TEST(MusicStyles, AFileThatIsNotJsonIsRefusedNamingTheFile) {
    // Cutting the valid dump in half gives the truncated case a text that starts well but never
    // closes.
    const std::string whole = SmallTrack().dump();
    const std::pair<const char*, std::string> cases[] = {
        {"malformed", "{ \"number\" 3 }"},
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"empty", ""},
    };
    for (const auto& [what, text] : cases) {
        TMusicBook book = BookWithInstruments();
        const std::string error = book.ReadTrack("music/test.json", text);
        EXPECT_EQ(error.rfind("music/test.json: not valid JSON", 0), 0u) << what << ": " << error;
        EXPECT_TRUE(book.Styles().empty()) << what;
        // A book with no instruments also refuses the same text, but only the file-name prefix is
        // checked for instrument files.
        TMusicBook none;
        EXPECT_EQ(none.ReadInstruments("music/instruments.json", text).rfind("music/instruments.json: ", 0),
                  0u)
            << what;
    }
}

TEST(MusicStyles, AFaultyInstrumentIsRefusedNamingTheFileTheInstrumentAndTheField) {
    // The duplicated "Pad" sits twice in one JSON object, and the refusal must say "twice". In the
    // last case, Bass is valid and comes before the faulty Pad. The clean reread of Instruments
    // below then shows that the whole file was dropped, with no partial Bass kept.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {R"({ "instruments": { "Organ": { "organ": {} } } })",
         {"instrument \"Organ\"", "organ", "unknown voice"}},
        {R"({ "instruments": { "Box": { "struck": { "partials": [[1, 1]], "seconds": 1 } } } })",
         {"instrument \"Box\"", "struck.partials[0]"}},
        {R"({ "instruments": { "Box": { "struck": { "partials": [[1, 1, 0.5]], "seconds": 0 } } } })",
         {"instrument \"Box\"", "struck.seconds"}},
        {R"({ "instruments": { "Pad": { "pad": { "cutoff": 1400 } } } })",
         {"instrument \"Pad\"", "pad.detune", "missing"}},
        {R"({ "instruments": { "Pad": { "pad": { "cutoff": 1400, "detune": 7 }, "bass": {} } } })",
         {"instrument \"Pad\""}},
        {R"({ "instruments": { "Pad": { "pad": { "cutoff": 1400, "detune": 7 } },
                               "Pad": { "pad": { "cutoff": 520, "detune": 9 } } } })",
         {"\"Pad\"", "twice"}},
        {R"({ "instruments": { "Bass": { "bass": {} }, "Pad": { "pad": { "cutoff": -3, "detune": 7 } } } })",
         {"instrument \"Pad\"", "pad.cutoff"}},
    };
    for (const auto& [text, says] : cases) {
        TMusicBook book;
        const std::string error = book.ReadInstruments("music/more.json", text);
        EXPECT_EQ(error.rfind("music/more.json: ", 0), 0u) << text << ": " << error;
        for (const std::string& part : says)
            EXPECT_NE(error.find(part), std::string::npos) << "\"" << part << "\" not in: " << error;
        // Nothing of the faulty file was kept: the same names read again.
        EXPECT_EQ(book.ReadInstruments("music/instruments.json", Instruments), "") << text;
    }
    // A book that already holds Instruments gets a second file that redefines Pad with otherwise
    // valid settings.
    TMusicBook book = BookWithInstruments();
    const std::string again = book.ReadInstruments(
        "music/more.json", R"({ "instruments": { "Pad": { "pad": { "cutoff": 1, "detune": 7 } } } })");
    EXPECT_NE(again.find("instrument \"Pad\""), std::string::npos) << again;
    // The refusal names the file that first defined the instrument, not only the one being read.
    EXPECT_NE(again.find("already known from music/instruments.json"), std::string::npos) << again;
}

TEST(MusicStyles, TwoFilesWithOneTrackNumberAreRefusedNamingBoth) {
    TMusicBook book = BookWithInstruments();
    // ASSERT stops the test here, because the duplicate check below means nothing unless the first
    // file was taken.
    ASSERT_EQ(book.ReadTrack("music/03-one.json", SmallTrack(3).dump()), "");
    const std::string error = book.ReadTrack("music/03-other.json", SmallTrack(3).dump());
    EXPECT_NE(error.find("music/03-other.json"), std::string::npos) << error;
    EXPECT_NE(error.find("music/03-one.json"), std::string::npos) << error;
    EXPECT_NE(error.find("track 3"), std::string::npos) << error;
    // The first file's track stays and the second adds nothing.
    EXPECT_EQ(book.Styles().size(), 1u);
}

TEST(MusicStyles, TracksComeInTheOrderOfTheirNumbers) {
    TMusicBook book = BookWithInstruments();
    // The files are read deliberately out of number order, so the order checked below cannot come
    // from reading order.
    for (int32_t number : {5, 2, 9, 1})
        ASSERT_EQ(book.ReadTrack("music/t" + std::to_string(number) + ".json", SmallTrack(number).dump()),
                  "");
    std::vector<int32_t> numbers;
    // Infos lists tracks sorted by number, whatever order they were read in.
    for (const TTrackInfo& t : book.Infos())
        numbers.push_back(t.Number);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 5, 9}));
}

// A track from the files: its whole bars, audible, below the ceiling; a
// track with its own seed is another tune.
TEST(MusicStyles, ASmallTrackRendersToItsWholeBars) {
    TMusicBook book = BookWithInstruments();
    ASSERT_EQ(book.ReadTrack("music/a.json", SmallTrack(1).dump()), "");
    json other = SmallTrack(2);
    // Track 2 differs from track 1 in its number and its seed, but keeps the same tempo and bars.
    other["seed"] = 6;
    ASSERT_EQ(book.ReadTrack("music/b.json", other.dump()), "");
    // RenderMusicTrack takes a position in the sorted list, not a track number. Position 0 is
    // track 1 and position 1 is track 2.
    const std::vector<float> a = RenderMusicTrack(book, 0), b = RenderMusicTrack(book, 1);
    // 240 bpm: a sixteenth is 2000 frames at 32 kHz; four bars of sixteen.
    EXPECT_EQ(a.size(), size_t(2 * 2000 * 16 * 4));
    // Equal tempo and bars give equal lengths even though the seeds differ.
    EXPECT_EQ(a.size(), b.size());
    float peak = 0.0f;
    for (float v : a)
        peak = std::max(peak, std::fabs(v));
    // A peak above 0.1 shows the parts actually sound; the next check keeps the mix at or under
    // the ceiling.
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, MusicPeakCeiling);
    EXPECT_NE(a, b);
    // Position 2 lies past the two tracks read, and the render comes back empty.
    EXPECT_TRUE(RenderMusicTrack(book, 2).empty());
}

} // namespace
