// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's command-line options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TCommandLine {
    bool Windowed = false;
    bool FullScreen = false;
    int32_t Width = 0, Height = 0; // --size; 0 = the default
    std::string Level;             // --level, with ".map" added when it has no extension
    // --level-source: a level source (JSON) compiled and played, and loaded
    // again whenever it changes on disk.
    std::string LevelSource;
    std::string DataDir;
    bool Version = false;
    bool Help = false;
    bool Headless = false;
    int32_t Ticks = -1; // -1 = not given
    std::string InputPath;
    std::string ScreenshotPath;
    bool VSync = true;
    // A timed run of the windowed game: it quits after RunForSeconds, saves a
    // screenshot into ShotsDir every ShotEverySeconds and prints frame statistics.
    int32_t RunForSeconds = 0; // 0 = until the window closes
    std::string ShotsDir;
    int32_t ShotEverySeconds = 2;
    // --replay: a replay file to play (in a window, or with --headless);
    // --speed: ticks per tick of the clock while it plays.
    std::string ReplayPath;
    int32_t Speed = 1;
    // --save-replay: the headless run's replay goes to this file.
    std::string SaveReplayPath;
    // --round: the headless level is played as a timed round of this many
    // ticks (2, 5 or 10 minutes given); 0 = a free run.
    int32_t RoundLength = 0;
    // --validate: re-simulates the replay headless and compares its tag.
    std::string ValidatePath;
    // --no-ghost: the best run's ghost is not drawn.
    bool NoGhost = false;
    // --records-server: the records site's address (http or https, ending
    // in "/"); empty keeps the default (the service on this machine).
    std::string RecordsServer;
    // --perf-test: the performance test in a window, its figures printed.
    bool PerfTest = false;
    // --profile-frame: the frame of tick --ticks drawn --frames times, each
    // pass timed and counted. --plain-frames draws every frame the plain way
    // (each piece sent every frame, blended), in any run.
    bool ProfileFrame = false;
    int32_t ProfileFrames = 20;
    bool PlainFrames = false;
};

// False with a message naming the option on anything wrong.
bool ParseCommandLine(const std::vector<std::string>& args, TCommandLine& options, std::string& error);

// The options as --help and the manual page list them: how each is written,
// and what it does (lines split by '\n').
struct TOptionHelp {
    const char* Usage;
    const char* Text;
};
extern const TOptionHelp OptionHelp[];
extern const size_t OptionHelpCount;
// --help's text, from OptionHelp.
std::string UsageText();

constexpr int32_t MaxWindowSide = 16384;
constexpr int32_t MaxRunTicks = 1000000000;
constexpr int32_t MaxRunSeconds = 86400;
constexpr int32_t MaxReplaySpeed = 64;
constexpr int32_t MaxProfileFrames = 10000;
