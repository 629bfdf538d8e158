// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FrameProfileRun.h"

#include "app/SiteTrace.h"
#include "app/TextFormat.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "platform/GameWindow.h"
#include "platform/GlDrivers.h"
#include "platform/Screenshot.h"
#include "render/FrameProfile.h"
#include "render/RenderContext.h"
#include "render_gl/GlRenderBackend.h"

#include <cstdio>
#include <ostream>

// Opens a scripted window, loads options.Level, runs options.Ticks ticks, then times
// options.ProfileFrames redraws of that tick's frame. It returns OpenScriptedWindow's nonzero code
// as it stands, or 3 when the level fails to load or is gone after the ticks.
int RunFrameProfile(const TCommandLine& options, std::ostream& out, std::ostream& err) {
    RecordSite(14701);
    TInputScript script;
    TSdlVideo video;
    TGameWindow window;
    if (const int failed = OpenScriptedWindow(options, "frame profile", script, video, window, err))
        return failed;
    // The textures go before the window takes the context with it.
    struct TTextureRelease {
        // Declared after the window, so C++ destroys this guard first; the textures are released
        // while the window's GL context still exists, on every return path.
        ~TTextureRelease() { ReleaseGameTextures(); }
    } textureRelease;
    int32_t width = 0, height = 0;
    window.DrawableSize(width, height);
    std::string error;
    // These globals are set before the level loads, so the load and the frames drawn afterwards
    // use the chosen frame path.
    StartPhase = false;
    PlainFrames = options.PlainFrames;
    if (!LoadRunLevel(options.Level, error)) {
        err << "rollix: " << PrintableText(error) << "\n";
        return 3;
    }
    const int32_t ran = RunScriptedTicks(options.Ticks, script, nullptr);
    if (!LoopLevel) {
        err << "rollix: the level went away after tick " << ran << "\n";
        return 3;
    }
    // The first frame uploads the textures and fills what the frames keep.
    DrawFrame(*LoopLevel);
    // Both warm-up frames are drawn outside the profiler, so the first timed frame does not carry
    // the upload cost.
    DrawFrame(*LoopLevel);
    std::vector<double> blended, unblended, untextured;
    std::string table;
    {
        TFrameProfiler profiler;
        for (int32_t f = 0; f < options.ProfileFrames; ++f) {
            profiler.BeginFrame();
            DrawFrame(*LoopLevel);
            profiler.EndFrame();
            // The unit, measured between the frames of the same run.
            for (int32_t k = 0; k < 3; ++k) {
                // Each profiled frame adds three samples to each vector: with 10 frames each holds
                // 30, and the printed values are their medians.
                blended.push_back(TimeFullScreenPass(true, true));
                unblended.push_back(TimeFullScreenPass(false, true));
                untextured.push_back(TimeFullScreenPass(true, false));
            }
        }
        // The table is built while the profiler is still in scope; the blended median is the
        // per-pass cost the table is given.
        table = FormatFrameProfile(profiler, Median(blended), width, height);
    }
    // Shows the last drawn frame in the window once the timing is done.
    window.Present();
    char line[256];
    // The output is cut to 255 characters if the level name is long; the table follows it
    // unchanged.
    std::snprintf(line, sizeof line,
                  "frame profile: %s after tick %d at %dx%d, %s path, median of %d frames\n"
                  "one full-screen textured pass: %.2f ms blended, %.2f ms unblended, %.2f ms untextured\n"
                  "(covered and blended: pixels the pass's triangles cover, in whole views)\n",
                  PrintableText(options.Level).c_str(), ran, width, height,
                  PlainFrames ? "plain" : "optimised", options.ProfileFrames, Median(blended),
                  Median(unblended), Median(untextured));
    out << line << table;
    return 0;
}
