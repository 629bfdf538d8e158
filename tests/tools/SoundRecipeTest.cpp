// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The sound recipe files: a faulty file is refused with a message naming
// the file, the sound and the field, and adds nothing; two files making the
// same sound are refused naming both; the folder's files make the library
// in the order of their names; a recipe's parts are laid out as written.
#include "SoundGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// A one-sound file around a part.
std::string OneSound(const std::string& make, const std::string& name = "FX\\\\Ding.ogg") {
    // Pastes the part into the file text unescaped, so make must itself be valid JSON; the default
    // name's four backslashes in the C++ literal become two in the JSON, which the parser reads as
    // the single backslash in FX\Ding.ogg.
    return R"({ "sounds": [ { "name": ")" + name + R"(", "make": )" + make + " } ] }";
}

// What labels the case in failure output, Text is the whole file handed to Read, and Says lists
// the substrings the error must contain.
struct TFaultCase {
    const char* What;
    std::string Text;
    // Every one of these is in the message (the file's name always is).
    std::vector<std::string> Says;
};

TEST(SoundRecipes, AFaultyFileIsRefusedNamingTheFileTheSoundAndTheField) {
    // A valid part, reused wherever the case tests something other than the part itself: the name
    // checks and the duplicate sound.
    const std::string bell = R"({ "bell": { "freq": 440, "seconds": 0.2 } })";
    // In the raw strings, "FX\\Ding.ogg" is a JSON escape for FX\Ding.ogg; the expected substrings
    // are ordinary C++ literals, so "\"FX\\Ding.ogg\"" is that same name in quotes, as the message
    // quotes it.
    const TFaultCase cases[] = {
        {"malformed",
         R"({ "sounds": [ { "name": "FX\\Ding.ogg", "make": { "bell" { } } } ] })",
         {"not valid JSON", "line 1"}},
        {"truncated",
         R"({ "sounds": [ { "name": "FX\\Ding.ogg", "make": { "bell": { "fre)",
         {"not valid JSON"}},
        {"not an object", "[1, 2]", {"expected an object"}},
        {"no sound list", R"({ "voice": { "pitch": 1, "formants": 1 } })", {"sounds", "missing"}},
        {"unknown primitive",
         OneSound(R"({ "gong": { "freq": 440 } })"),
         {"\"FX\\Ding.ogg\"", "make.gong", "unknown primitive"}},
        {"two primitives in one part",
         OneSound(R"({ "bell": { "freq": 440, "seconds": 0.2 }, "thump": {} })"),
         {"\"FX\\Ding.ogg\"", "make", "two primitives"}},
        {"unknown curve",
         OneSound(R"({ "tone": { "seconds": 0.2, "freq": { "lin": 3 }, "env": 1 } })"),
         {"\"FX\\Ding.ogg\"", "make.tone.freq.lin", "unknown curve"}},
        {"unknown field",
         OneSound(R"({ "bell": { "freq": 440, "secs": 0.2 } })"),
         {"\"FX\\Ding.ogg\"", "make.bell.secs", "unknown field"}},
        {"missing field",
         OneSound(R"({ "bell": { "freq": 440 } })"),
         {"\"FX\\Ding.ogg\"", "make.bell.seconds", "missing"}},
        {"a text for a number",
         OneSound(R"({ "bell": { "freq": 440, "seconds": "long" } })"),
         {"\"FX\\Ding.ogg\"", "make.bell.seconds", "expected a number"}},
        {"too long",
         OneSound(R"({ "bell": { "freq": 440, "seconds": 3000 } })"),
         {"\"FX\\Ding.ogg\"", "make.bell.seconds", "out of range"}},
        {"beyond a double",
         OneSound(R"({ "bell": { "freq": 1e999, "seconds": 0.2 } })"),
         {"not valid JSON", "1e999"}},
        {"a layer out of range",
         OneSound(R"({ "mix": [ { "silence": 0.5 }, { "squeak": { "from": 300, "to": -5, "seconds": 0.2,
                      "vibrato": 9 }, "at": 0.1 } ] })"),
         {"\"FX\\Ding.ogg\"", "make.mix[1].squeak.to", "out of range"}},
        {"a decay that divides by zero",
         OneSound(R"({ "tone": { "seconds": 0.2, "freq": 440, "env": { "decay": { "tau": 0 } } } })"),
         {"\"FX\\Ding.ogg\"", "make.tone.env.decay.tau", "above 0"}},
        {"a scatter that never ends",
         OneSound(R"({ "scatter": { "seconds": 1, "until": 1, "gap": 0, "bubbles": { "rise": 5 },
                      "draws": { "freq": 500, "seconds": 0.05 } } })"),
         {"\"FX\\Ding.ogg\"", "make.scatter.gap", "out of range"}},
        {"an unknown vowel",
         OneSound(R"({ "speak": { "pitch": 1, "formants": 1.4,
                      "word": [ { "vowels": "ax", "pitch": [600, 500], "seconds": 0.2 } ] } })"),
         {"\"FX\\Ding.ogg\"", "make.speak.word[0].vowels"}},
        {"an unknown consonant",
         OneSound(R"({ "speak": { "pitch": 1, "formants": 1.4,
                      "word": [ { "onset": "zz", "vowels": "a", "pitch": [600, 500], "seconds": 0.2 } ] } })"),
         {"\"FX\\Ding.ogg\"", "make.speak.word[0].onset", "unknown consonant"}},
        {"a voice with no pitch",
         OneSound(R"({ "speak": { "word": [ { "vowels": "a", "pitch": [600, 500], "seconds": 0.2 } ] } })"),
         {"\"FX\\Ding.ogg\"", "make.speak.pitch", "missing"}},
        {"a name out of the sound folder", OneSound(bell, "..\\\\Ding.ogg"), {"\"..\\Ding.ogg\"", "name"}},
        {"a name with a slash", OneSound(bell, "FX/Ding.ogg"), {"\"FX/Ding.ogg\"", "name"}},
        {"a name not an Ogg file", OneSound(bell, "FX\\\\Ding.wav"), {"\"FX\\Ding.wav\"", "name", ".ogg"}},
        {"a field written twice",
         OneSound(R"({ "bell": { "freq": 440, "seconds": 0.2, "freq": 880 } })"),
         {"\"freq\"", "twice"}},
        {"the same sound twice in a file",
         R"({ "sounds": [ { "name": "FX\\Ding.ogg", "make": )" + bell + R"( },
                          { "name": "FX\\Ding.ogg", "make": )" +
             bell + " } ] }",
         {"\"FX\\Ding.ogg\"", "also made by sounds/fx.json"}},
    };
    // Each case gets a fresh book, so a sound kept by one case cannot turn a later case into a
    // duplicate.
    for (const TFaultCase& c : cases) {
        TSoundBook book;
        // The same display name serves every case, which is why the in-file duplicate expects
        // "also made by sounds/fx.json": the earlier maker is the very file being read.
        const std::string error = book.Read("sounds/fx.json", c.Text);
        // rfind with position 0 finds only a match at the start, so this requires the message to
        // begin with the file name and ": ".
        EXPECT_EQ(error.rfind("sounds/fx.json: ", 0), 0u) << c.What << ": " << error;
        for (const std::string& part : c.Says)
            EXPECT_NE(error.find(part), std::string::npos)
                << c.What << ": \"" << part << "\" not in: " << error;
        // Refusal is all or nothing: in the duplicate case the first copy is valid, yet the book
        // must still be empty afterwards.
        EXPECT_TRUE(book.Names().empty()) << c.What << ": a faulty file adds nothing";
    }
}

TEST(SoundRecipes, TwoFilesMakingOneSoundAreRefusedNamingBoth) {
    TSoundBook book;
    const std::string bell = OneSound(R"({ "bell": { "freq": 440, "seconds": 0.2 } })");
    // The first file must be accepted, or the second Read would not be testing a clash between
    // files.
    ASSERT_EQ(book.Read("sounds/01-fx.json", bell), "");
    const std::string error = book.Read("sounds/02-more.json", bell);
    EXPECT_NE(error.find("sounds/02-more.json"), std::string::npos) << error;
    EXPECT_NE(error.find("sounds/01-fx.json"), std::string::npos) << error;
    EXPECT_NE(error.find("\"FX\\Ding.ogg\""), std::string::npos) << error;
    // Exactly one name left: the first file's sound survives, and the refused file adds nothing.
    EXPECT_EQ(book.Names().size(), 1u);
}

// A folder's files are read in the order of their names, and the library
// keeps each file's order of sounds; a folder without recipes is a fault.
TEST(SoundRecipes, TheFolderMakesTheLibraryInTheOrderOfItsFileNames) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "rollix-sound-recipes";
    // Clears leftovers of an earlier run before the folder is filled.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The ofstream is a temporary, so it is closed and flushed at the end of each call, before
    // Load reads the folder.
    auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name) << text; };
    // Written before 01-a.json, and holding B\2 ahead of B\1, so the expected order A\1, B\2, B\1
    // can only come from sorting by file name while keeping each file's own order, not from
    // creation order or from sorting sound names.
    write("02-b.json", R"({ "sounds": [ { "name": "B\\2.ogg", "make": { "silence": 0.1 } },
                                        { "name": "B\\1.ogg", "make": { "silence": 0.1 } } ] })");
    write("01-a.json", OneSound(R"({ "silence": 0.1 })", "A\\\\1.ogg"));
    // A file that is not .json must be passed over: Load still returns no error and the list gains
    // nothing.
    write("notes.txt", "not a recipe");
    TSoundBook book;
    ASSERT_EQ(book.Load(dir.string()), "");
    EXPECT_EQ(book.Names(), (std::vector<std::string>{"A\\1.ogg", "B\\2.ogg", "B\\1.ogg"}));

    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    TSoundBook none;
    // An emptied folder holds no recipes, and the error has to name the folder.
    EXPECT_NE(none.Load(dir.string()).find(dir.string()), std::string::npos);
    // A folder that does not exist is refused too, with its path in the message.
    EXPECT_NE(none.Load((dir / "missing").string()).find("missing"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// The first sample where a sound is clearly heard.
size_t Onset(const std::vector<float>& s) {
    // The threshold 0.01 tells real sound from the near-zero values of silence.
    for (size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) > 0.01f) return i;
    // Returns the size when nothing passes the threshold, which is past every bound the callers
    // check.
    return s.size();
}

// A layer starts where its "at" puts it, and a loop keeps its ends as made
// while a one-shot sound fades.
TEST(SoundRecipes, PartsAreLaidOutAsWritten) {
    TSoundBook book;
    ASSERT_EQ(book.Read("t.json", R"({ "sounds": [
        { "name": "T\\Late.ogg", "make": { "mix": [ { "silence": 1 },
            { "tone": { "seconds": 0.3, "freq": 440, "env": 1 }, "at": 0.5 } ] } },
        { "name": "T\\Hum.ogg", "loop": true, "make": { "tone": { "seconds": 0.5, "freq": 441, "env": 1 } } },
        { "name": "T\\Note.ogg", "make": { "tone": { "seconds": 0.5, "freq": 441, "env": 1 } } } ] })"),
              "");
    TGeneratedSound late, hum, note;
    ASSERT_TRUE(book.Synthesise("T\\Late.ogg", late));
    // A mix lasts as long as its longest layer: the silence runs 1 s, the tone 0.5 + 0.3 = 0.8 s,
    // so the result is exactly one second of samples.
    EXPECT_EQ(late.Samples.size(), size_t(GeneratedSoundRate));
    const size_t onset = Onset(late.Samples);
    // Onset must fall at the layer's at of 0.5 s or up to 10 ms later (rate / 100 samples),
    // allowing for a tone that starts below the threshold.
    EXPECT_GE(onset, size_t(GeneratedSoundRate / 2));
    EXPECT_LT(onset, size_t(GeneratedSoundRate / 2 + GeneratedSoundRate / 100));
    EXPECT_FALSE(late.Loop);
    ASSERT_TRUE(book.Synthesise("T\\Hum.ogg", hum));
    EXPECT_TRUE(hum.Loop);
    // Unfaded: the hum is at full swing over its last period; the note fades.
    auto tail = [](const TGeneratedSound& s) {
        // The peak of the last 60 samples over the peak of the whole sound: near 1 when the ending
        // is kept at full swing, well below 1 when it fades.
        return PeakLevel(std::vector<float>(s.Samples.end() - 60, s.Samples.end())) / PeakLevel(s.Samples);
    };
    ASSERT_TRUE(book.Synthesise("T\\Note.ogg", note));
    // Hum and Note share the same tone and differ only in loop, so the gap between these two
    // ratios comes from the loop flag alone.
    EXPECT_GT(tail(hum), 0.9f);
    EXPECT_LT(tail(note), 0.6f);
}

// A scatter draws each element's values in the order they are written, so
// the same fields in another order make another sound.
TEST(SoundRecipes, AScatterDrawsItsValuesInTheWrittenOrder) {
    // Wraps a draws object in a fixed scatter of eight bubbles spaced 0.1 s apart, so the three
    // books differ only in draws.
    auto scatter = [](const std::string& draws) {
        return OneSound(R"({ "scatter": { "seconds": 1, "count": 8, "every": 0.1, "bubbles": { "rise": 5 },
                         "draws": )" +
                        draws + " } }");
    };
    TSoundBook a, b, c;
    ASSERT_EQ(
        a.Read("a.json", scatter(R"({ "at": [0, 0.03], "seconds": [0.07, 0.06], "freq": [350, 500] })")), "");
    // Same text as book a: identical samples prove synthesis gives the same result each time, so a
    // difference with c comes from the order alone.
    ASSERT_EQ(
        b.Read("b.json", scatter(R"({ "at": [0, 0.03], "seconds": [0.07, 0.06], "freq": [350, 500] })")), "");
    // The same three fields with freq moved to the front; the values drawn for each field change,
    // and with them the samples.
    ASSERT_EQ(
        c.Read("c.json", scatter(R"({ "freq": [350, 500], "at": [0, 0.03], "seconds": [0.07, 0.06] })")), "");
    TGeneratedSound sa, sb, sc;
    ASSERT_TRUE(a.Synthesise("FX\\Ding.ogg", sa));
    ASSERT_TRUE(b.Synthesise("FX\\Ding.ogg", sb));
    ASSERT_TRUE(c.Synthesise("FX\\Ding.ogg", sc));
    EXPECT_EQ(sa.Samples, sb.Samples) << "the same recipe, the same sound";
    EXPECT_NE(sa.Samples, sc.Samples);
}

} // namespace
