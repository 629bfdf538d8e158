// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Screenshot.h"

#include "app/FileSave.h"
#include "app/SiteTrace.h"
#include "app/TextFormat.h"
#include "assets/PictureWrite.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "platform/GameWindow.h"
#include "platform/GlDrivers.h"
#include "render/RenderContext.h"
#include "render_gl/DepthOrderBackend.h"

#include <ostream>

// Each row is flipped, and the bytes are written in B, G, R order with alpha dropped. This buffer
// is what EncodePng receives with 3 channels.
bool SaveScreenshot(const std::string& path, int32_t width, int32_t height,
                    const std::vector<uint8_t>& rgba) {
    RecordSite(14601);
    // This check keeps the indexing below in range: for example, 2×3 pixels need exactly 24 bytes.
    // The products are taken in size_t.
    if (width < 1 || height < 1 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
    std::vector<uint8_t> bgr(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y) {
        // Output row y comes from read-back row height − 1 − y. With height 3, output row 0 is
        // read-back row 2.
        const uint8_t* src = &rgba[size_t(height - 1 - y) * size_t(width) * 4];
        uint8_t* dst = &bgr[size_t(y) * size_t(width) * 3];
        for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    std::vector<uint8_t> png;
    // The file is written only when encoding succeeded.
    return EncodePng(bgr.data(), width, height, 3, png) && SaveFileAtomic(path, png);
}

bool SaveFramePicture(const std::string& path, int32_t width, int32_t height) {
    std::vector<uint8_t> rgba;
    // The result of ReadPixels is not checked here. A buffer of the wrong size makes
    // SaveScreenshot return false.
    Renderer().ReadPixels(0, 0, width, height, rgba);
    return SaveScreenshot(path, width, height, rgba);
}

int OpenScriptedWindow(const TCommandLine& options, const char* purpose, TInputScript& script,
                       TSdlVideo& video, TGameWindow& window, std::ostream& err) {
    std::string error;
    // The script is read before video is checked, so a bad script gives 2 even where there is no
    // display.
    if (!options.InputPath.empty() && !LoadInputScript(options.InputPath, script, error)) {
        err << "rollix: " << PrintableText(error) << "\n";
        return 2;
    }
    if (!video.Ready()) {
        err << "rollix: no window for the " << purpose << ": " << PrintableText(video.Error()) << "\n";
        return 1;
    }
    TWindowOptions winOptions;
    winOptions.Title = WindowTitle;
    // Height is taken only together with a positive width. Otherwise both stay at the 800×600
    // defaults.
    if (options.Width > 0) {
        winOptions.Width = options.Width;
        winOptions.Height = options.Height;
    }
    winOptions.VSync = false;
    if (!window.Create(winOptions, error)) {
        err << "rollix: " << PrintableText(error) << "\n";
        return 1;
    }
    // This runs after Create, once a GL context exists and the driver modules are loaded.
    KeepGlDriversLoaded();
    PrepareRenderContext(MakeGlRenderBackend());
    int32_t width = 0, height = 0;
    window.DrawableSize(width, height);
    // The view is sized in drawable pixels, not window units.
    FormResize(width, height);
    return 0;
}

int RunScreenshot(const TCommandLine& options, std::ostream& out, std::ostream& err) {
    RecordSite(14602);
    TInputScript script;
    TSdlVideo video;
    TGameWindow window;
    if (const int failed = OpenScriptedWindow(options, "screenshot", script, video, window, err))
        return failed;
    // The textures go before the window takes the context with it.
    struct TTextureRelease {
        ~TTextureRelease() { ReleaseGameTextures(); }
    } textureRelease;
    int32_t width = 0, height = 0;
    window.DrawableSize(width, height);
    std::string error;
    StartPhase = false;
    if (!LoadRunLevel(options.Level, error)) {
        err << "rollix: " << PrintableText(error) << "\n";
        return 3;
    }
    // ran is the number of ticks actually run. The scripted ticks can leave LoopLevel null.
    const int32_t ran = RunScriptedTicks(options.Ticks, script, nullptr);
    if (!LoopLevel) {
        err << "rollix: the level went away after tick " << ran << "\n";
        return 3;
    }
    DrawFrame(*LoopLevel);
    // Pixels are read before Present, because GL leaves the back buffer's contents undefined after
    // a swap.
    const bool saved = SaveFramePicture(options.ScreenshotPath, width, height);
    window.Present();
    if (!saved) {
        err << "rollix: cannot write " << PrintableText(options.ScreenshotPath) << "\n";
        return 1;
    }
    out << "saved " << PrintableText(options.ScreenshotPath) << " (" << width << "x" << height
        << ") after tick " << ran << "\n";
    return 0;
}
