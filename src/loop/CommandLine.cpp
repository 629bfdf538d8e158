// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "loop/CommandLine.h"

#include "app/SiteTrace.h"
#include "loop/MainWindow.h"

#include <cctype>

namespace {
// Turns the argument list into a TCommandLine in one pass, then checks which options may go
// together; UsageText renders the OptionHelp table. ParseCommandLine resets the options to their
// defaults and walks the arguments in order, and an option with a value takes the next argument.
// Numbers go through ParseInt, which takes only 1 to 12 decimal digits and fails as soon as the
// running value passes the limit, so no sign, blank or overflow gets through, and it writes value
// only on success. A later option of the same name overwrites an earlier one, and any error sets
// error and returns false at once, leaving o partly filled.
bool ParseInt(const std::string& s, int64_t limit, int32_t& value) {
    if (s.empty() || s.size() > 12) return false;
    int64_t v = 0;
    for (char c : s) {
        if (!std::isdigit((unsigned char)c)) return false;
        v = v * 10 + (c - '0');
        if (v > limit) return false;
    }
    value = int32_t(v);
    return true;
}
} // namespace

// Each entry is the usage as printed and its text. A newline in the text starts a new indented
// line.
const TOptionHelp OptionHelp[] = {
    {"--windowed", "play in a window (the default)"},
    {"--fullscreen", "play full screen in the desktop's mode"},
    {"--size WxH", "window or full-screen size, e.g. 1024x768"},
    {"--level NAME", "start in this level (Levels\\NAME.map), skipping the logo levels"},
    {"--level-source FILE.json", "compile a level source and play it; saving the file reloads the level\n"
                                 "at the player's place, F5 starts it again (also with --headless)"},
    {"--data DIR", "read the game data (Rollix.msf …) from DIR instead of the folders searched for it"},
    {"--no-vsync", "present frames at once instead of waiting for the display"},
    {"--headless --level NAME --ticks N [--input FILE]",
     "run the level with no window, GL or audio as fast as it can,\n"
     "printing a state hash every 100 ticks and at the end"},
    {"--screenshot FILE.png --level NAME --ticks N [--input FILE]",
     "run N ticks, draw that frame in a window and save it"},
    {"--input FILE", "(in a window) press and release keys by tick of play, as in --headless"},
    {"--replay FILE.gbv", "play a replay (in a window, or with --headless --ticks N)"},
    {"--speed N", "with --replay in a window: N ticks per tick of the clock (1 to 64)"},
    {"--save-replay FILE", "with --headless: save the run as a replay"},
    {"--round MINUTES", "with --headless --level (or --level-source): play a timed round of\n"
                        "2, 5 or 10 minutes"},
    {"--no-ghost", "do not draw the ghost of the best run (G shows or hides it in play)"},
    {"--records-server URL", "the records site the game sends round records to and shows\n"
                             "(default http://127.0.0.1:8080/)"},
    {"--validate FILE.gbv", "replay headless and check the level and the end state; exit 0 when both match"},
    {"--perf-test", "run the performance test in a window (the main level's test run to\n"
                    "tick 1000) and print its frame times and verdict"},
    {"--profile-frame --level NAME --ticks N [--frames K] [--input FILE]",
     "run N ticks, then draw that frame K times (default 20) in a window\n"
     "and print each pass's time, triangles, binds and covered pixels"},
    {"--plain-frames", "draw frames the plain way: every piece sent and blended each frame"},
    {"--run-for SECONDS", "quit after this long and print frame statistics"},
    {"--shots DIR", "save a screenshot into DIR every --shot-every SECONDS (default 2)"},
    {"--version", "print the version"},
    {"--help", "print this help"},
};
// The number of entries in the table.
const size_t OptionHelpCount = sizeof(OptionHelp) / sizeof(OptionHelp[0]);

std::string UsageText() {
    // Two columns: the option from column 2, its text from column 24 (on a
    // line of its own below an option too long for the first column).
    std::string out = "usage: rollix [options]\n";
    for (const TOptionHelp& o : OptionHelp) {
        std::string left = std::string("  ") + o.Usage;
        // A usage longer than 22 characters gets a line of its own, and its text starts on the
        // next line. Shorter ones are padded to 24, so '  --windowed' is followed by its text on
        // the same line.
        if (left.size() > 22) out += left + "\n", left.clear();
        left.resize(24, ' ');
        const std::string text = o.Text;
        size_t start = 0;
        // Each newline-separated piece of the text goes on its own line. Every piece after the
        // first gets 24 blanks before it.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            out += left + text.substr(start, end - start) + "\n";
            left.assign(24, ' ');
            start = end + 1;
        }
    }
    return out;
}

bool ParseCommandLine(const std::vector<std::string>& args, TCommandLine& o, std::string& error) {
    RecordSite(11101);
    // Defaults first, so nothing from an earlier call carries over.
    o = TCommandLine{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves past it, so it is not read again as an option. A
        // missing or empty next argument is an error. Otherwise the value is taken as it stands,
        // so '--level --ticks' takes '--ticks' as the level's name.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--windowed") {
            o.Windowed = true;
        } else if (a == "--fullscreen") {
            o.FullScreen = true;
        } else if (a == "--size") {
            if (!value(v)) return false;
            // The value is split at its first x or X: '1024x768' gives 1024 and 768. Each side
            // must lie between its minimum and MaxWindowSide.
            auto x = v.find_first_of("xX");
            if (x == std::string::npos || !ParseInt(v.substr(0, x), MaxWindowSide, o.Width) ||
                !ParseInt(v.substr(x + 1), MaxWindowSide, o.Height) || o.Width < MinWindowWidth ||
                o.Height < MinWindowHeight) {
                error = "--size " + v + ": expected WxH from " + std::to_string(MinWindowWidth) + "x" +
                        std::to_string(MinWindowHeight) + " to " + std::to_string(MaxWindowSide) + "x" +
                        std::to_string(MaxWindowSide);
                return false;
            }
        } else if (a == "--level") {
            if (!value(o.Level)) return false;
            // A name with a folder in it is refused; only a bare file name is taken.
            if (o.Level.find('/') != std::string::npos || o.Level.find('\\') != std::string::npos) {
                error = "--level " + o.Level + ": give the level's file name without a folder";
                return false;
            }
            auto dot = o.Level.rfind('.');
            // '.map' is added when there is no dot or only a leading one: 'start' and '.x' get it,
            // 'a.map' is kept as it is.
            if (dot == std::string::npos || dot == 0) o.Level += ".map";
        } else if (a == "--level-source") {
            if (!value(o.LevelSource)) return false;
        } else if (a == "--data") {
            if (!value(o.DataDir)) return false;
        } else if (a == "--ticks") {
            if (!value(v)) return false;
            // Any number from 0 up to MaxRunTicks.
            if (!ParseInt(v, MaxRunTicks, o.Ticks)) {
                error = "--ticks " + v + ": expected a number from 0 to " + std::to_string(MaxRunTicks);
                return false;
            }
        } else if (a == "--input") {
            if (!value(o.InputPath)) return false;
        } else if (a == "--run-for" || a == "--shot-every") {
            if (!value(v)) return false;
            // Both options share one parse and write to the field their name picks. A value of 0
            // is refused.
            int32_t& target = a == "--run-for" ? o.RunForSeconds : o.ShotEverySeconds;
            if (!ParseInt(v, MaxRunSeconds, target) || target < 1) {
                error = a + " " + v + ": expected whole seconds from 1 to " + std::to_string(MaxRunSeconds);
                return false;
            }
        } else if (a == "--shots") {
            if (!value(o.ShotsDir)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.ScreenshotPath)) return false;
        } else if (a == "--profile-frame") {
            o.ProfileFrame = true;
        } else if (a == "--plain-frames") {
            o.PlainFrames = true;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            if (!ParseInt(v, MaxProfileFrames, o.ProfileFrames) || o.ProfileFrames < 1) {
                error = "--frames " + v + ": expected a number from 1 to " + std::to_string(MaxProfileFrames);
                return false;
            }
        } else if (a == "--perf-test") {
            o.PerfTest = true;
        } else if (a == "--no-ghost") {
            o.NoGhost = true;
        } else if (a == "--records-server") {
            if (!value(o.RecordsServer)) return false;
            const std::string& u = o.RecordsServer;
            const bool web = u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0;
            bool plain = u.size() <= 2048;
            for (char c : u)
                if ((unsigned char)c <= ' ' || (unsigned char)c >= 0x7f || c == '?' || c == '#')
                    plain = false;
            if (!web || !plain || u.find("://") + 3 >= u.size() || u[u.find("://") + 3] == '/') {
                error = "--records-server " + u +
                        ": expected an http:// or https:// address with a host, "
                        "no blanks, query or fragment";
                return false;
            }
            if (o.RecordsServer.back() != '/') o.RecordsServer += '/';
        } else if (a == "--replay") {
            if (!value(o.ReplayPath)) return false;
        } else if (a == "--save-replay") {
            if (!value(o.SaveReplayPath)) return false;
        } else if (a == "--round") {
            if (!value(v)) return false;
            int32_t minutes = 0;
            if (!ParseInt(v, 10, minutes) || (minutes != 2 && minutes != 5 && minutes != 10)) {
                error = "--round " + v + ": expected 2, 5 or 10 (minutes)";
                return false;
            }
            // Minutes to ticks at 6000 a minute: 5 gives 30000.
            o.RoundLength = minutes * 6000;
        } else if (a == "--validate") {
            if (!value(o.ValidatePath)) return false;
        } else if (a == "--speed") {
            if (!value(v)) return false;
            if (!ParseInt(v, MaxReplaySpeed, o.Speed) || o.Speed < 1) {
                error = "--speed " + v + ": expected a number from 1 to " + std::to_string(MaxReplaySpeed);
                return false;
            }
        } else if (a == "--headless") {
            o.Headless = true;
        } else if (a == "--no-vsync") {
            o.VSync = false;
        } else if (a == "--vsync") {
            o.VSync = true;
        } else if (a == "--version") {
            o.Version = true;
        } else if (a == "--help" || a == "-h") {
            o.Help = true;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // Help and version skip every check below, so any options given with them are accepted.
    if (o.Help || o.Version) return true;
    if (o.Windowed && o.FullScreen) {
        error = "--windowed and --fullscreen exclude each other";
        return false;
    }
    if (o.Headless && !o.ScreenshotPath.empty()) {
        error = "--headless and --screenshot exclude each other";
        return false;
    }
    if (o.PerfTest && (o.Headless || !o.ScreenshotPath.empty() || !o.ReplayPath.empty() || !o.Level.empty() ||
                       !o.ValidatePath.empty())) {
        error =
            "--perf-test runs its own level and replay in a window: no --headless, --screenshot, --replay, "
            "--validate or --level";
        return false;
    }
    // --validate returns here, so none of the checks after it apply to it.
    if (!o.ValidatePath.empty()) {
        if (o.Headless || !o.ScreenshotPath.empty() || !o.ReplayPath.empty() || !o.Level.empty() ||
            !o.LevelSource.empty()) {
            error = "--validate runs on its own: no --headless, --screenshot, --replay, --level or "
                    "--level-source";
            return false;
        }
        return true;
    }
    // A replay brings its own level, so naming one as well is refused.
    if (!o.ReplayPath.empty() && !o.Level.empty()) {
        error = "--replay names its own level: no --level";
        return false;
    }
    if (!o.LevelSource.empty() && (!o.Level.empty() || !o.ReplayPath.empty() || o.PerfTest)) {
        error = "--level-source plays its own level: no --level, --replay or --perf-test";
        return false;
    }
    if (!o.SaveReplayPath.empty() && !o.Headless) {
        error = "--save-replay belongs to --headless";
        return false;
    }
    // A timed round needs a headless run with a level or a level source.
    if (o.RoundLength > 0 && (!o.Headless || (o.Level.empty() && o.LevelSource.empty()))) {
        error = "--round belongs to --headless --level or --level-source";
        return false;
    }
    // Only a speed other than 1 is checked, so '--speed 1' passes anywhere.
    if (o.Speed != 1 && (o.ReplayPath.empty() || o.Headless)) {
        error = "--speed belongs to --replay in a window";
        return false;
    }
    // --frames counts as given only when it differs from the default, so giving the default value
    // is accepted without --profile-frame.
    if (!o.ProfileFrame && o.ProfileFrames != TCommandLine{}.ProfileFrames) {
        error = "--frames belongs to --profile-frame";
        return false;
    }
    if (o.ProfileFrame && (o.Headless || !o.ScreenshotPath.empty() || !o.ReplayPath.empty())) {
        error = "--profile-frame runs on its own: no --headless, --screenshot or --replay";
        return false;
    }
    // There are three run modes; mode names the one in the messages, --headless first, then
    // --profile-frame, then --screenshot.
    const bool run = o.Headless || !o.ScreenshotPath.empty() || o.ProfileFrame;
    const char* mode = o.Headless ? "--headless" : o.ProfileFrame ? "--profile-frame" : "--screenshot";
    // A replay or a level source can take the place of --level.
    if (run && o.Level.empty() && o.ReplayPath.empty() && o.LevelSource.empty()) {
        error = std::string(mode) + " needs --level NAME";
        return false;
    }
    // ParseInt never gives a negative number, so a Ticks below 0 can only be the default, meaning
    // --ticks was not given.
    if (run && o.Ticks < 0) {
        error = std::string(mode) + " needs --ticks N";
        return false;
    }
    // A number of ticks given without a run mode is refused.
    if (!run && o.Ticks >= 0) {
        error = "--ticks belongs to --headless, --screenshot or --profile-frame";
        return false;
    }
    // Timed quitting and regular shots are refused in the three run modes.
    if (run && (o.RunForSeconds > 0 || !o.ShotsDir.empty())) {
        error = "--run-for and --shots belong to the windowed game";
        return false;
    }
    return true;
}
