// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "LitScene.h"

#include "../world/BenchScene.h"
#include "render/RenderContext.h"

// The slab is filed into the playing layer by hand after ClearMembers; the world borrows the
// materials of the shared TBenchWorld, which Get builds on first use.
TLitScene::TLitScene(int32_t pointLights) {
    TBenchWorld& w = TBenchWorld::Get();
    Layers.Create(0, {1.0f});
    World.Materials = &w.Materials;
    World.Layers = &Layers;
    Slab = MakeMeshObject(World, {{0, 0}, {3000, 0}, {3000, 2000}, {0, 2000}}, 40.0f);
    Layers.ClearMembers();
    Layers.Playing().SplineObjects.push_back(Slab.get());
    Layers.Playing().LightColor = Layers.Playing().CurrentLight = {0.35f, 0.35f, 0.45f, 1.0f};
    // Before a layer's lights switch on, the character light is moved to (1500, 1000), the slab's
    // middle and the point the benchmarks' views centre on.
    Layers.Hooks.SwitchOnLights = [this](TLayer& layer) {
        Lights.MoveCharacterLight({1500.0f, 1000.0f});
        Lights.SwitchOnLayer(layer);
    };
    Layers.Hooks.ApplySplineObjectMaterial = [&w] { w.Materials.SplineObjects.Apply(); };
    Layers.Hooks.DrawSplineObject = [](TSplineObj* o) { o->Draw(0); };
    Lights.Layers = &Layers;
    // Every body and border mesh of the slab is offered to the lights, each with 0 as its second
    // argument.
    Lights.VisitLitMeshes = [this](const std::function<void(TMesh&, int32_t)>& visit) {
        for (TMultiMesh* group : {&Slab->Body, &Slab->Border})
            for (auto& m : group->Meshes)
                visit(*m, 0);
    };
    uint32_t seed = 12345;
    // A local generator, so light placement does not depend on the global Seed; next(n) keeps the
    // top 24 seed bits and scales them by n, giving 0 to n − 1, e.g. a top part of 2^23 with n =
    // 3000 gives 1500.
    auto next = [&seed](int32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return int32_t((uint64_t(seed >> 8) * uint64_t(n)) >> 24);
    };
    for (int32_t i = 0; i < pointLights; ++i) {
        auto l = std::make_unique<TLight>(&Lights);
        l->Position[0] = float(next(3000));
        l->Position[1] = float(next(2000));
        l->StoredColor = {0.3f + 0.1f * float(i % 7), 0.6f, 1.0f - 0.1f * float(i % 5), 1.0f};
        l->Height = float(64 + next(64));
        l->SetRadius(float(150 + next(250)));
        l->Colors = {{1.0f, 0.5f, 0.2f, 1.0f}, {0.2f, 0.4f, 1.0f, 1.0f}, {0.9f, 0.9f, 0.6f, 1.0f}};
        // i % 3 picks the kind: 0 plain, 1 cycling, 2 flashing; Sequential is set on even i.
        l->Cycle = uint8_t(i % 3 == 1);
        l->Sequential = i % 2 == 0;
        l->CycleMin = 200;
        l->CycleRandom = 300;
        l->Flash = i % 3 == 2;
        l->FlashTimes = {20, 10, 30, 20, 20, 10, 30, 20};
        Lights.PointLights.push_back(std::move(l));
    }
    Lights.ResetAll();
    Lights.Prepare();
}

void TLitScene::Draw(const TBox2& view, int32_t width, int32_t height) {
    FrameView.HasLevel = true;
    FrameView.ViewWidth = width;
    FrameView.ViewHeight = height;
    FrameView.View = view;
    // For the view {988, 616, 2012, 1384} the camera is (1500, 1000) and each layer's rect spans
    // 1024 × 768; unlike DrawScene there is no Visible check.
    const TVec2 camera{(view.Left + view.Right) / 2, (view.Top + view.Bottom) / 2};
    BeginFrame();
    Renderer().ClearColor(0, 0, 0, 1);
    Renderer().Clear(Gl::ColorBufferBit);
    // The lights' per-frame step runs after BeginFrame and before any layer is drawn.
    Lights.PrepareFrame();
    for (auto& layer : Layers.Layers) {
        layer->UpdateRect(camera, view.Right - view.Left, view.Bottom - view.Top);
        Layers.DrawLayer(*layer, 0.0f, false);
    }
}
