// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of an open menu per frame: the level choice (or, before the menu
// levels ship, the main level) drawn with OpenGL at 1024 × 768 (llvmpipe
// under Xvfb; skipped with no display) and presented, with no page open (0),
// with each page of the menu levels (1 … 5), and with the game menu (6); the
// difference to the first is what the page costs. On the null renderer the
// page alone (the CPU side of its texts and pictures).
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench/rollix_bench_menu
#include "app/Ease.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/Random.h"
#include "assets/Font.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "game/GameMan.h"
#include "level/Level.h"
#include "level/Mechanics.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"
#include "platform/GlWindow.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {
constexpr int32_t Width = 1024, Height = 768;

bool GameReady(std::string& why) {
    static std::string error = [] {
        const std::string archive = std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf";
        if (!std::filesystem::exists(archive)) return "no " + archive + ": build the content first";
        SetLogSink([](const std::string&) {});
        FillEaseTables();
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        TexLib.LoadLibrary();
        SetLanguage("English");
        CreateMechanics();
        InstallGameHooks();
        return std::string();
    }();
    why = error;
    return error.empty();
}

TGlWindow& BenchWindow() {
    static TGlWindow gl("Rollix menu benchmark", Width, Height);
    return gl;
}

// The level choice after a second, two players, the page (or menu) open.
bool MenuScene(std::string& error, int32_t width, int32_t height, int32_t page) {
    ScreenWidth = width;
    ScreenHeight = height;
    FillRandomTable();
    Seed(100);
    if (!MubFont) MubFont = std::make_unique<TMubFont>();
    const std::string level = MassFileExists(AppDir + "Levels\\_Menu_.map") ? "_Menu_.map" : "Zestars.map";
    if (!LoadRunLevel(level, error)) return false;
    if (GameMan->Players.empty()) {
        GameMan->AddPlayer(u"Ann");
        GameMan->AddPlayer(u"Bob");
    }
    RunScriptedTicks(100, TInputScript{}, nullptr);
    TLevel& l = *CurrentLevel;
    if (page >= 1 && page <= 5) l.OpenMenuPage(page);
    if (page == 6) l.OpenGameMenu();
    return true;
}

const char* SceneName(int32_t page) {
    static const char* names[] = {"no page",   "players",         "settings", "exit",
                                  "web pages", "level selection", "game menu"};
    return names[page];
}

void BM_MenuFrameGl(benchmark::State& state) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    TGlWindow& gl = BenchWindow();
    if (!gl.Ready()) return state.SkipWithError(gl.Why().c_str());
    const int32_t page = int32_t(state.range(0));
    if (!MenuScene(error, gl.DrawnWidth, gl.DrawnHeight, page)) return state.SkipWithError(error.c_str());
    DrawFrame(*LoopLevel); // the first frame uploads the textures
    for (auto _ : state) {
        DrawFrame(*LoopLevel);
        gl.Window.Present();
    }
    state.SetLabel(std::string(SceneName(page)) + ", " + std::to_string(gl.DrawnWidth) + " x " +
                   std::to_string(gl.DrawnHeight));
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MenuFrameGl)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_MenuPageNull(benchmark::State& state) {
    std::string error;
    if (!GameReady(error)) return state.SkipWithError(error.c_str());
    auto backend = std::make_unique<TNullRenderBackend>();
    TNullRenderBackend* null = backend.get();
    InitRenderContext(std::move(backend));
    const int32_t page = int32_t(state.range(0));
    if (!MenuScene(error, Width, Height, page)) return state.SkipWithError(error.c_str());
    size_t vertices = 0;
    for (auto _ : state) {
        null->Clear(Gl::ColorBufferBit);
        if (page == 6)
            CurrentLevel->DrawGameMenu();
        else
            CurrentLevel->DrawMenuPages(255);
        vertices = null->Vertices.size();
    }
    state.SetLabel(std::string(SceneName(page)) + ", null renderer");
    state.counters["vertices"] = double(vertices);
    MubFont.reset();
    ReleaseRenderContext();
}
BENCHMARK(BM_MenuPageNull)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);
} // namespace
