// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InputState.h"
#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/TexLib.h"
#include "loop/CommandLine.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The .map suffix is added to a bare level name and kept when already present, and each option
// consumes the value after it.
TEST(CommandLine, AcceptsTheOptionsAndTheirValues) {
    TCommandLine o;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(
        {"--fullscreen", "--size", "1024x768", "--level", "Vortan 1", "--data", "/d", "--no-vsync"}, o,
        error))
        << error;
    EXPECT_TRUE(o.FullScreen);
    EXPECT_EQ(o.Width, 1024);
    EXPECT_EQ(o.Height, 768);
    EXPECT_EQ(o.Level, "Vortan 1.map");
    EXPECT_EQ(o.DataDir, "/d");
    EXPECT_FALSE(o.VSync);

    ASSERT_TRUE(ParseCommandLine({"--headless", "--level", "Zestars.map", "--ticks", "0", "--input", "k.txt"},
                                 o, error));
    EXPECT_TRUE(o.Headless);
    EXPECT_EQ(o.Level, "Zestars.map");
    EXPECT_EQ(o.Ticks, 0);
    EXPECT_EQ(o.InputPath, "k.txt");

    EXPECT_EQ(o.RoundLength, 0) << "a free run";
    // A timed round of 2, 5 or 10 minutes, in ticks, played headless.
    for (const auto& [minutes, ticks] : {std::pair{"2", 12000}, {"5", 30000}, {"10", 60000}}) {
        ASSERT_TRUE(ParseCommandLine({"--headless", "--level", "Zestars", "--ticks", "9", "--round", minutes},
                                     o, error))
            << minutes << ": " << error;
        EXPECT_EQ(o.RoundLength, ticks) << minutes;
    }
    ASSERT_TRUE(ParseCommandLine({"--headless", "--level-source", "z.json", "--ticks", "9", "--round", "5"},
                                 o, error))
        << error;
    EXPECT_EQ(o.RoundLength, 30000);

    // A level source plays in a window or headless, and needs no --level.
    ASSERT_TRUE(ParseCommandLine({"--headless", "--level-source", "my hill.json", "--ticks", "10"}, o, error))
        << error;
    EXPECT_EQ(o.LevelSource, "my hill.json");

    ASSERT_TRUE(ParseCommandLine({"--screenshot", "s.png", "--level", "A", "--ticks", "5"}, o, error));
    EXPECT_EQ(o.ScreenshotPath, "s.png");
    EXPECT_FALSE(o.ProfileFrame);
    EXPECT_FALSE(o.PlainFrames);
    ASSERT_TRUE(ParseCommandLine({"--profile-frame", "--level", "Zestars", "--ticks", "900", "--frames", "7",
                                  "--size", "1024x768", "--plain-frames"},
                                 o, error))
        << error;
    EXPECT_TRUE(o.ProfileFrame);
    EXPECT_EQ(o.ProfileFrames, 7);
    EXPECT_EQ(o.Ticks, 900);
    EXPECT_TRUE(o.PlainFrames);
    ASSERT_TRUE(ParseCommandLine(
        {"--input", "roll.txt", "--run-for", "10", "--shots", "shots", "--shot-every", "3"}, o, error))
        << error;
    EXPECT_EQ(o.InputPath, "roll.txt");
    EXPECT_EQ(o.RunForSeconds, 10);
    EXPECT_EQ(o.ShotsDir, "shots");
    EXPECT_EQ(o.ShotEverySeconds, 3);
    // The empty parse returns to the defaults even though o held earlier values, so
    // ParseCommandLine sets every field rather than only the ones named.
    ASSERT_TRUE(ParseCommandLine({}, o, error));
    EXPECT_EQ(o.Width, 0);
    EXPECT_EQ(o.RunForSeconds, 0);
    EXPECT_EQ(o.ShotEverySeconds, 2);
    EXPECT_TRUE(o.VSync);
    EXPECT_EQ(o.RecordsServer, "");
    ASSERT_TRUE(ParseCommandLine({"--records-server", "https://records.example:8443/rollix"}, o, error));
    EXPECT_EQ(o.RecordsServer, "https://records.example:8443/rollix/"); // the site's folder
}

// Each case must fail, and the error must contain the text given. Sizes such as 100x100 and
// 99999x600 are out of range, a negative size or a third dimension is malformed, and several
// options are tied to a mode or to another option.
TEST(CommandLine, RejectsWhatItCannotUseNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--size"}, "--size needs a value"},
        {{"--size", "800"}, "--size 800"},
        {{"--size", "100x100"}, "--size 100x100"},
        {{"--size", "99999x600"}, "--size 99999x600"},
        {{"--size", "-800x600"}, "--size -800x600"},
        {{"--size", "800x600x2"}, "--size 800x600x2"},
        {{"--ticks", "5"}, "--ticks belongs"},
        {{"--run-for", "0"}, "--run-for 0: expected whole seconds"},
        {{"--run-for", "2.5"}, "--run-for 2.5"},
        {{"--shot-every", "99999"}, "--shot-every 99999"},
        {{"--shots"}, "--shots needs a value"},
        {{"--headless", "--level", "A", "--ticks", "1", "--run-for", "5"}, "belong to the windowed game"},
        {{"--headless", "--ticks", "5"}, "needs --level"},
        {{"--headless", "--level", "A"}, "needs --ticks"},
        {{"--headless", "--level", "A", "--ticks", "-1"}, "--ticks -1"},
        {{"--headless", "--level", "A", "--ticks", "99999999999"}, "--ticks 99999999999"},
        {{"--headless", "--level", "A", "--ticks", "1e3"}, "--ticks 1e3"},
        {{"--headless", "--screenshot", "a.png", "--level", "A", "--ticks", "1"}, "exclude each other"},
        {{"--windowed", "--fullscreen"}, "exclude each other"},
        {{"--level", "../x"}, "without a folder"},
        {{"--level", "Levels\\x"}, "without a folder"},
        {{"--level", ""}, "--level needs a value"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--records-server"}, "--records-server needs a value"},
        {{"--records-server", "ftp://host/"}, "--records-server ftp://host/"},
        {{"--records-server", "http:///x"}, "expected an http"},
        {{"--records-server", "http://"}, "expected an http"},
        {{"--records-server", "http://h/?a=1"}, "expected an http"},
        {{"--records-server", "http://h/a b"}, "expected an http"},
        {{"--perf-test", "--level", "A"}, "--perf-test runs its own level"},
        {{"--profile-frame", "--level", "A"}, "--profile-frame needs --ticks"},
        {{"--profile-frame", "--ticks", "1"}, "--profile-frame needs --level"},
        {{"--profile-frame", "--headless", "--level", "A", "--ticks", "1"},
         "--profile-frame runs on its own"},
        {{"--profile-frame", "--level", "A", "--ticks", "1", "--frames", "0"}, "--frames 0"},
        {{"--frames", "5"}, "--frames belongs to --profile-frame"},
        {{"--perf-test", "--headless", "--level", "A", "--ticks", "1"}, "--perf-test runs its own level"},
        {{"--level-source"}, "--level-source needs a value"},
        {{"--level-source", "a.json", "--level", "A"}, "--level-source plays its own level"},
        {{"--level-source", "a.json", "--replay", "r.gbv"}, "--level-source plays its own level"},
        {{"--validate", "r.gbv", "--level-source", "a.json"}, "--validate runs on its own"},
        {{"--headless", "--level", "A", "--ticks", "1", "--round", "3"}, "--round 3: expected 2, 5 or 10"},
        {{"--headless", "--level", "A", "--ticks", "1", "--round", "12000"}, "--round 12000"},
        {{"--headless", "--level", "A", "--ticks", "1", "--round"}, "--round needs a value"},
        {{"--level", "A", "--round", "2"}, "--round belongs to --headless"},
        {{"--headless", "--replay", "r.gbv", "--ticks", "1", "--round", "2"},
         "--round belongs to --headless"},
    };
    for (const Case& c : cases) {
        // A fresh TCommandLine per case keeps one case's values from deciding another.
        TCommandLine o;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.args, o, error)) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

// Comments after #, blank lines and CRLF endings are skipped. Names are case-blind, and numbers in
// decimal or hex give key codes directly. A single letter or digit is that key, so 5 stays the
// digit key.
TEST(InputScript, ParsesKeysByNameAndNumber) {
    TInputScript script;
    std::string error;
    ASSERT_TRUE(ParseInputScript("# drive right, then jump\n"
                                 "\n"
                                 "300 down up   # keys are case-blind names\n"
                                 "1 down Right\r\n"
                                 "250 up right\n"
                                 "300 down 0x11\n"
                                 "300 up MouseLeft\n"
                                 "7 down f12\n"
                                 "7 down q\n"
                                 "7 down 5\n",
                                 "keys.txt", script, error))
        << error;
    // Events come back ordered by tick, and within a tick in file order: tick 7 keeps F12, Q, 5,
    // and tick 300 keeps Up, Control, MouseLeft.
    std::vector<TInputEvent> want = {
        {1, Vk::Right, true},    {7, Vk::F12, true},  {7, 'Q', true},           {7, '5', true},
        {250, Vk::Right, false}, {300, Vk::Up, true}, {300, Vk::Control, true}, {300, KeyMouseLeft, false},
    };
    EXPECT_EQ(script.Events, want);
}

// The error names the file and the 1-based line. Ticks must be positive and must fit, typed text
// is at most 64 bytes, and key codes above the table are unknown.
TEST(InputScript, ErrorsNameTheFileAndLine) {
    static const std::string LongTyped = "5 type " + std::string(65, 'a') + "\n";
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 down\n", "keys.txt:1: expected"},
        {"\n\n0 down Left\n", "keys.txt:3: tick \"0\""},
        {"-5 down Left\n", "keys.txt:1: tick \"-5\""},
        {"99999999999 down Left\n", "keys.txt:1: tick"},
        {"5 press Left\n", "keys.txt:1: \"press\" is neither down, up nor type"},
        {"5 type\n", "keys.txt:1: expected"},
        {"5 type Anna Bob\n", "unexpected \"Bob\""},
        {LongTyped.c_str(), "at most 64 bytes"},
        {"5 down Lefty\n", "keys.txt:1: unknown key \"Lefty\""},
        {"5 down 0\n5 down 70000\n", "keys.txt:2: unknown key \"70000\""}, // a lone 0 is the digit key
        {"5 down 0x0\n", "keys.txt:1: unknown key \"0x0\""},
        {"5 down 65636\n", "unknown key \"65636\""},
        {"5 down F13\n", "unknown key \"F13\""},
        {"5 down Left now\n", "unexpected \"now\""},
    };
    for (const Case& c : cases) {
        TInputScript script;
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, "keys.txt", script, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    TInputScript script;
    std::string error;
    // A file that cannot be opened fails with its path in the message.
    EXPECT_FALSE(LoadInputScript("/nonexistent/keys.txt", script, error));
    EXPECT_NE(error.find("/nonexistent/keys.txt"), std::string::npos);
}

// A typed word reaches the name entry as its characters, in the tick named.
TEST(InputScript, TypedTextReachesTheActiveTextInput) {
    TInputScript script;
    std::string error;
    ASSERT_TRUE(ParseInputScript("3 type Zoë\n2 down Left\n", "keys.txt", script, error)) << error;
    // Sorting by tick puts the Left event at tick 2 first, so the typed event is the second entry.
    ASSERT_EQ(script.Events.size(), 2u);
    EXPECT_EQ(script.Events[1].Typed, "Zoë");
    TTextInput input;
    input.MaxLength = 10;
    ActiveTextInput = &input;
    size_t next = 0;
    // ApplyScriptTick applies the events of the given tick and moves next past them. Tick 2 only
    // presses Left, and tick 3 types the UTF-8 word, which arrives as UTF-16 text.
    ApplyScriptTick(script, next, 2);
    EXPECT_TRUE(input.Text.empty());
    ApplyScriptTick(script, next, 3);
    EXPECT_EQ(input.Text, u"Zoë");
    // ActiveTextInput points at a local, so it must be cleared before the test returns.
    ActiveTextInput = nullptr;
    ResetInputState();
}

// Parsing the writer's text gives the same events, and writing those again gives the same text.
// Code 5 and the key '7', the highest code KeyTableSize - 1, and a typed word must all come back
// unchanged.
TEST(InputScript, RoundTripsThroughItsWriter) {
    TInputScript script;
    script.Events = {
        {1, Vk::Left, true}, {2, 5, true},   {3, Vk::F1, false},      {4, '7', true},
        {5, 'Z', false},     {6, 255, true}, {7, KeyWheelDown, true}, {8, KeyTableSize - 1, true}};
    TInputEvent typed;
    typed.Tick = 9;
    typed.Typed = "Anna";
    script.Events.push_back(typed);
    const std::string text = WriteInputScript(script);
    TInputScript back;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, "written", back, error)) << error;
    EXPECT_EQ(back.Events, script.Events);
    EXPECT_EQ(WriteInputScript(back), text);
}

// A level whose state is a counter that depends on the keys held in each tick.
struct TCountingLevel : TLoopLevel {
    uint32_t State = 0;
    int32_t Ticks = 0;
    std::string FileName() const override { return "Test.map"; }
    void StepPlay() override {
        ++Ticks;
        State = State * 31u + (IsKeyDown(Vk::Right) ? 1u : 0u) + (IsNewPress(Vk::Control) ? 100u : 0u) +
                uint32_t(Random(7));
    }
};

class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetMainLoop();
        ResetMainWindow();
        ResetInputState();
        ResetRenderState();
        // Only Test.map loads. Loading rebuilds the level and points LoopLevel at it, so each run
        // starts from State 0.
        GameHooks.LoadLevel = [this](const std::string& name) {
            if (name != "Test.map") return false;
            Level = TCountingLevel{};
            LoopLevel = &Level;
            return true;
        };
        // The run's hash covers only the counter, which makes it sensitive to exactly what
        // StepPlay folded in.
        GameHooks.HashState = [this](TStateHash& h) { h.AddUInt32(Level.State); };
        Options.Headless = true;
        Options.Level = "Test.map";
        Options.Ticks = 250;
    }
    void TearDown() override {
        GameHooks = TGameHooks{};
        TexLib.Clear();
        ResetMainLoop();
        ResetMainWindow();
        ResetInputState();
        ResetRenderState();
        // The script file from WriteScript is removed here even when a test fails part way.
        if (!ScriptPath.empty()) unlink(ScriptPath.c_str());
    }
    // Input and LoopLevel are cleared before every run, so two runs of one test start alike. The
    // runner's output and errors are captured, and its return code is handed back.
    int Run(std::string& out, std::string& err) {
        ResetInputState();
        LoopLevel = nullptr;
        std::ostringstream o, e;
        int rc = RunHeadless(Options, o, e);
        out = o.str();
        err = e.str();
        return rc;
    }
    void WriteScript(const std::string& text) {
        // mkstemp replaces the X's with a unique name and creates the file, so parallel tests do
        // not share a script.
        char path[] = "/tmp/rollix-keys-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
        ScriptPath = path;
        Options.InputPath = path;
    }

    TCountingLevel Level;
    TCommandLine Options;
    std::string ScriptPath;
};

TEST_F(RunnerTest, PrintsAHashEvery100TicksAndAtTheEnd) {
    std::string out, err;
    // This loader fails unless both capture textures exist and extra2 is uploaded, so a passing
    // run shows RunHeadless prepares them before loading the level.
    GameHooks.LoadLevel = [this](const std::string&) {
        // The level finds its capture textures ready when it loads.
        if (!TexLib.Extra1 || !TexLib.Extra2 || !TexLib.Extra2->IsUploaded()) return false;
        Level = TCountingLevel{};
        LoopLevel = &Level;
        return true;
    };
    ASSERT_EQ(Run(out, err), 0) << err;
    EXPECT_EQ(Level.Ticks, 250);
    std::istringstream lines(out);
    std::string l1, l2, l3, l4;
    std::getline(lines, l1);
    std::getline(lines, l2);
    std::getline(lines, l3);
    std::getline(lines, l4);
    EXPECT_EQ(l1.rfind("tick 100 hash ", 0), 0u) << out;
    EXPECT_EQ(l2.rfind("tick 200 hash ", 0), 0u) << out;
    EXPECT_EQ(l3.rfind("end tick 250 hash ", 0), 0u) << out;
    // The end hash is 16 hex digits, one 64-bit value.
    EXPECT_EQ(l3.size(), std::string("end tick 250 hash ").size() + 16);
    EXPECT_EQ(l4.rfind("ran 250 ticks in ", 0), 0u) << out;
}

TEST_F(RunnerTest, SameInputGivesTheSameHashesAndOtherInputOthers) {
    WriteScript("1 down Right\n120 up Right\n150 down Control\n");
    std::string first, second, err;
    ASSERT_EQ(Run(first, err), 0) << err;
    ASSERT_EQ(Run(second, err), 0) << err;
    // Everything before the "ran" line is compared; the timing line changes from run to run.
    auto hashes = [](const std::string& out) { return out.substr(0, out.find("ran ")); };
    // Equal hashes across two runs show that the random stream used in StepPlay starts the same in
    // each run.
    EXPECT_EQ(hashes(first), hashes(second));
    unlink(ScriptPath.c_str());
    // Releasing Right at tick 121 instead of 120 leaves the tick 100 hash alike but changes every
    // hash after it.
    WriteScript("1 down Right\n121 up Right\n150 down Control\n"); // one tick longer
    std::string third;
    ASSERT_EQ(Run(third, err), 0) << err;
    EXPECT_EQ(hashes(first).substr(0, hashes(first).find('\n')),
              hashes(third).substr(0, hashes(third).find('\n')));
    EXPECT_NE(hashes(first), hashes(third));
}

TEST_F(RunnerTest, ScriptedKeysArriveBeforeTheirTick) {
    WriteScript("3 down Control\n");
    std::vector<bool> newPress;
    Options.Ticks = 4;
    GameHooks.LoadLevel = [&](const std::string&) {
        LoopLevel = &Level;
        return true;
    };
    // The probe records, for each of the four ticks, whether Control is a new press. The key
    // scripted for tick 3 shows only in the third step, and it no longer counts as new in the
    // fourth.
    struct TProbe : TLoopLevel {
        std::vector<bool>* Seen;
        std::string FileName() const override { return "Probe.map"; }
        void StepPlay() override { Seen->push_back(IsNewPress(Vk::Control)); }
    } probe;
    probe.Seen = &newPress;
    GameHooks.LoadLevel = [&](const std::string&) {
        LoopLevel = &probe;
        return true;
    };
    std::string out, err;
    ASSERT_EQ(Run(out, err), 0) << err;
    EXPECT_EQ(newPress, (std::vector<bool>{false, false, true, false}));
}

TEST_F(RunnerTest, EveryRenderContextFindsTheSameCaptureTextures) {
    auto entriesNamed = [](const std::string& name) {
        int32_t n = 0;
        for (const auto& t : TexLib.Textures)
            if (t->Name == name) ++n;
        return n;
    };
    TMyTexture* first[2] = {};
    // Three contexts are made in turn. Each must find the same two texture objects uploaded, with
    // one library entry each, including the context after ReleaseGameTextures.
    for (int32_t context = 0; context < 3; ++context) {
        PrepareRenderContext(std::make_unique<TNullRenderBackend>());
        ASSERT_NE(TexLib.Extra1, nullptr);
        ASSERT_NE(TexLib.Extra2, nullptr);
        if (context == 0) {
            first[0] = TexLib.Extra1;
            first[1] = TexLib.Extra2;
        }
        EXPECT_EQ(TexLib.Extra1, first[0]) << context;
        EXPECT_EQ(TexLib.Extra2, first[1]) << context;
        EXPECT_TRUE(TexLib.Extra1->IsUploaded()) << context;
        EXPECT_TRUE(TexLib.Extra2->IsUploaded()) << context;
        EXPECT_EQ(entriesNamed("extra1"), 1) << context;
        EXPECT_EQ(entriesNamed("extra2"), 1) << context;
        // The game frees its textures before a context goes; the next one
        // gives the entries new GL objects.
        if (context == 1) ReleaseGameTextures();
    }
}

// A loader that refuses the level and a missing loader both end with code 3 and no output. The
// render context is torn down, so extra1 loses its upload.
TEST_F(RunnerTest, ReportsALevelThatCannotBeLoaded) {
    std::string out, err;
    Options.Level = "Missing.map";
    EXPECT_EQ(Run(out, err), 3);
    EXPECT_NE(err.find("level \"Missing.map\" cannot be loaded"), std::string::npos) << err;
    GameHooks.LoadLevel = nullptr;
    EXPECT_EQ(Run(out, err), 3);
    EXPECT_NE(err.find("cannot be loaded yet"), std::string::npos) << err;
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(RenderContextReady());
    EXPECT_FALSE(TexLib.Extra1->IsUploaded()); // its GL object went with the context
}

TEST_F(RunnerTest, BadScriptEndsTheRunBeforeItStarts) {
    WriteScript("1 down Nothing\n");
    std::string out, err;
    // A script error ends the run with code 2 before any tick, and the error carries the line
    // number.
    EXPECT_EQ(Run(out, err), 2);
    EXPECT_NE(err.find(":1: unknown key \"Nothing\""), std::string::npos) << err;
    EXPECT_EQ(Level.Ticks, 0);
}

// With no ticks, the end line still hashes the state the level loaded with.
TEST_F(RunnerTest, ZeroTicksStillPrintsTheStartHash) {
    Options.Ticks = 0;
    std::string out, err;
    ASSERT_EQ(Run(out, err), 0);
    EXPECT_EQ(out.rfind("end tick 0 hash ", 0), 0u) << out;
}

TEST(StateHash, IsFnv1a) {
    TStateHash h;
    EXPECT_EQ(h.Hex(), "cbf29ce484222325");
    h.AddBytes("a", 1);
    EXPECT_EQ(h.Hex(), "af63dc4c8601ec8c"); // the published FNV-1a 64 of "a"
    TStateHash plus, minus;
    // 0.0f and -0.0f compare equal as floats, so different hashes show AddFloat hashes the bits
    // rather than the value.
    plus.AddFloat(0.0f);
    minus.AddFloat(-0.0f);
    EXPECT_NE(plus.Value, minus.Value);
}

} // namespace
