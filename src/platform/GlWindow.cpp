// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GlWindow.h"

#include "assets/TexLib.h"
#include "platform/GlDrivers.h"
#include "render/RenderContext.h"
#include "render_gl/DepthOrderBackend.h"

#include <cstdlib>

// DISPLAY is checked before SDL starts, and the x11 driver is forced, so a machine without X gets
// a reason instead of another video backend. Every early return leaves WhyNot set, which keeps
// Ready false.
TGlWindow::TGlWindow(const std::string& title, int32_t width, int32_t height) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        WhyNot = "no display (DISPLAY is not set)";
        return;
    }
    Video = std::make_unique<TSdlVideo>("x11");
    if (!Video->Ready()) {
        WhyNot = "no X video: " + Video->Error();
        return;
    }
    TWindowOptions options;
    options.Title = title;
    options.Width = width;
    options.Height = height;
    options.VSync = false;
    // Create writes its failure message into WhyNot.
    if (!Window.Create(options, WhyNot)) return;
    KeepGlDriversLoaded();
    InitRenderContext(MakeGlRenderBackend());
    Window.DrawableSize(DrawnWidth, DrawnHeight);
    // Ready turns true only once the render context is up and the drawable size is known.
    WhyNot.clear();
}

// The textures go first while the GL context still exists, then the window and its context, and
// SDL video last.
TGlWindow::~TGlWindow() {
    TexLib.Clear();
    Window.Destroy();
    Video.reset();
}
