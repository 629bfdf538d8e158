// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A character drawn through the playing layer with the OpenGL backend into a
// real window (under a private Xvfb when no X server runs): its coat covers
// its skin and nothing around it, checked pixel by pixel against the skin's
// own outline, away from the anti-aliasing margin of its edges.
#include "XvfbEnvironment.h"

#include "LevelWorld.h"
#include "ScenePixels.h"

#include "FigureShapes.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/Random.h"
#include "assets/ByteStream.h"
#include "assets/MassFile.h"
#include "assets/PictureWrite.h"
#include "assets/TexLib.h"
#include "level/RollixLooks.h"
#include "loop/MainLoop.h"
#include "physics/CharacterLevel.h"
#include "physics/FigureFile.h"
#include "physics/PhysicsSettings.h"
#include "physics/Rollix.h"
#include "physics/RollixsMan.h"
#include "platform/GlWindow.h"
#include "platform/Screenshot.h"
#include "render/RenderContext.h"
#include "world/CollisionEdges.h"
#include "world/EdgeGrid.h"
#include "world/Layers.h"
#include "world/MaterialMan.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {
using scene_pixels::TRgb;
// Window size. The frame is drawn one pixel per unit, so world coordinates such as the character's
// centre are read directly as pixels.
constexpr int32_t W = 320, H = 240;
// Four well-separated colours, so each pixel shows which of background, coat, glue or overlay was
// drawn there.
constexpr TRgb Background{30, 30, 30};
constexpr TRgb Coat{40, 200, 60};
constexpr TRgb GlueColour{250, 230, 40};
constexpr TRgb OverlayColour{60, 80, 240};

class RollixGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TXvfbEnvironment::Available()) GTEST_SKIP() << "no X server: " << TXvfbEnvironment::Why();
        ResetRenderState();
        // The archive holds three solid pictures and a texture library index naming them, giving
        // the body, the glue strands and the overlay disc.
        Archive = std::make_unique<level_world::TArchive>("skin");
        Archive->Add({{"Textures\\Rollixs\\", "MubStar.png", scene_pixels::SolidPng(64, Coat)},
                      {"Textures\\Levels\\", "x_glue1.png", scene_pixels::SolidPng(32, GlueColour)},
                      {"Textures\\Rollixs\\", "Overlay.png", scene_pixels::SolidPng(32, OverlayColour)},
                      {"Textures\\", "Rollix.TexLib",
                       WriteTexLibIndex(
                           {{"Rollixs\\MubStar.png"}, {"Levels\\x_glue1.png"}, {"Rollixs\\Overlay.png"}})}});

        Gl = std::make_unique<TGlWindow>("Rollix skin test", W, H);
        // The window must be exactly W × H, because every pixel check assumes that size.
        ASSERT_TRUE(Gl->Ready()) << Gl->Why();
        ASSERT_EQ(Gl->DrawnWidth, W);
        ASSERT_EQ(Gl->DrawnHeight, H);

        Sets.LoadDefaults();
        // A fixed seed, so the figure and its skin come out the same on each run.
        Seed(100);
        Grid.Build(Edges, {});
        Level.Grid = &Grid;
        Level.Characters = &Man;
        Level.Textures = &Textures;
        Level.Appearance = &Looks;
        // Lit 0 here and on each figure's own material in the tests, so that the compared colours
        // are the pictures' own.
        Materials.Figures.Lit = 0;
        // A single playing layer, 0, with parallax 1. The hooks draw the characters' bodies and
        // then their fronts, whose overlays are asked for layer 0 only.
        Layers.Create(0, {1.0f});
        Layers.Hooks.ApplyFigureMaterial = [this] { Materials.Figures.Apply(); };
        Layers.Hooks.DrawCharacters = [this] { Looks.DrawAll(Man); };
        Layers.Hooks.DrawCharacterFronts = [this] { Looks.DrawOverlays(Man, 0); };
    }

    void TearDown() override {
        // Characters and looks are cleared before the grid is destroyed and before the window
        // goes.
        Man.Clear();
        Looks.Clear();
        Grid.Destroy();
        Gl.reset(); // the textures go while their context still exists
        Archive.reset();
        ResetRenderState();
    }

    void DrawFrame() { scene_pixels::DrawLayersPixelPerUnit(Layers, W, H, Background); }

    TRgb PixelAt(int32_t x, int32_t y) const { return scene_pixels::PixelAt(x, y, H); }

    std::unique_ptr<level_world::TArchive> Archive;
    std::vector<TCollisionEdge> Edges;
    TFragments Grid;
    TCharacterLevel Level;
    TLibraryTextures Textures;
    TMaterialMan Materials;
    // Looks and Man take pointers to Materials and Level, which are declared above them and so are
    // already constructed.
    TRollixLooks Looks{&Materials};
    TRollixsMan Man{&Level};
    TLayers Layers;
    std::unique_ptr<TGlWindow> Gl;
};

TEST_F(RollixGlTest, BodyShowsItsCoatInsideItsOutlineAndNothingAround) {
    TRollix* c = Man.AddListed();
    c->StartFigure = 1;
    c->StartX = 160;
    c->StartY = 120;
    Man.Restart();
    // Restart must have given the body a texture, or the coat check would have nothing to compare.
    ASSERT_GE(c->BodyTexture, 0);
    c->Figure->Material->Lit = 0;
    Looks.RebuildSkin(*c);
    const TMultiMesh* skin = Looks.Skin(*c);
    ASSERT_NE(skin, nullptr);
    // Node positions are saved before drawing to show further down that drawing leaves them
    // unchanged.
    const std::vector<TVec2> nodesBefore = [&] {
        std::vector<TVec2> v;
        for (const TRollixVertex& n : c->Vertices)
            v.push_back(n.Pos);
        return v;
    }();
    DrawFrame();

    const TVec2 centre = c->Centre;
    const TRgb middle = PixelAt(int32_t(centre.X), int32_t(centre.Y));
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(middle[k], Coat[k], 24) << "the coat at the centre";

    // Every pixel well inside the skin shows the coat, every pixel well
    // outside shows the background.
    int32_t inside = 0, outside = 0;
    // Samples every third pixel, keeping 4 from the edges. A pixel counts as inside only if it and
    // its four neighbours 2 units away all lie in the skin, and as outside only if none do. Mixed
    // pixels are within 2 units of the outline, where anti-aliasing blends colours, and are
    // skipped.
    for (int32_t y = 4; y < H - 4; y += 3)
        for (int32_t x = 4; x < W - 4; x += 3) {
            const TVec2 p{x + 0.5f, y + 0.5f};
            bool all = true, none = true;
            for (const TVec2 d : {TVec2{0, 0}, TVec2{2, 0}, TVec2{-2, 0}, TVec2{0, 2}, TVec2{0, -2}}) {
                const bool in = skin->ContainsPoint({p.X + d.X, p.Y + d.Y});
                all = all && in;
                none = none && !in;
            }
            if (!all && !none) continue;
            const TRgb want = all ? Coat : Background;
            const TRgb got = PixelAt(x, y);
            (all ? inside : outside) += 1;
            for (size_t k = 0; k < 3; ++k)
                ASSERT_NEAR(got[k], want[k], 24)
                    << (all ? "inside" : "outside") << " the body at (" << x << ", " << y << "): got "
                    << got[0] << ", " << got[1] << ", " << got[2];
        }
    // Both counts must be large enough to show that real sampling took place; a skin that was
    // missing or tiny would leave inside near 0.
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 1000);

    // Drawing moved no node.
    for (size_t i = 0; i < nodesBefore.size(); ++i)
        EXPECT_EQ(c->Vertices[i].Pos, nodesBefore[i]);

    // An absent body leaves the background.
    c->Present = false;
    // With Present cleared, the same centre must show only the background.
    DrawFrame();
    const TRgb gone = PixelAt(int32_t(centre.X), int32_t(centre.Y));
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(gone[k], Background[k], 24) << "nothing where the body was";
}

// Pixels that differ from the background outside the body's own skin: what
// ghosts and strands add around it.
int32_t LitOutside(const TMultiMesh& skin, TBox2 area, int32_t height) {
    // Counts pixels in the area that lie more than the 2-unit margin from the skin and whose
    // channel differences from Background sum past 30. For example, (45, 30, 30) sums to 15 and is
    // not counted, while (60, 40, 30) sums to 40 and is counted.
    int32_t lit = 0;
    for (int32_t y = int32_t(area.Top); y < int32_t(area.Bottom); ++y)
        for (int32_t x = int32_t(area.Left); x < int32_t(area.Right); ++x) {
            bool near = false;
            for (const TVec2 d : {TVec2{0, 0}, TVec2{2, 0}, TVec2{-2, 0}, TVec2{0, 2}, TVec2{0, -2}})
                near = near || skin.ContainsPoint({x + 0.5f + d.X, y + 0.5f + d.Y});
            if (near) continue;
            const TRgb got = scene_pixels::PixelAt(x, y, height);
            if (std::abs(got[0] - Background[0]) + std::abs(got[1] - Background[1]) +
                    std::abs(got[2] - Background[2]) >
                30)
                ++lit;
        }
    return lit;
}

// Writes the current frame into the build directory for a person to inspect. A failed save is
// reported without stopping the test.
void SaveFrame(const std::string& name) {
    std::vector<uint8_t> rgba;
    Renderer().ReadPixels(0, 0, W, H, rgba);
    EXPECT_TRUE(SaveScreenshot(std::string(ROLLIX_BUILD_DIR) + "/" + name, W, H, rgba)) << name;
}

TEST_F(RollixGlTest, SpinGhostsTrailTheSpinningPlayerOnly) {
    TRollix* c = Man.AddListed();
    c->StartFigure = 1;
    c->StartX = 160;
    c->StartY = 120;
    Man.Restart();
    c->IsPlayer = true;
    c->Figure->Material->Lit = 0;
    Looks.RebuildSkin(*c);
    const TMultiMesh& skin = *Looks.Skin(*c);
    // Looks 20 units beyond the body's bounds on every side, where any turned copies would show.
    const TBox2 around{c->Bounds.Left - 20, c->Bounds.Top - 20, c->Bounds.Right + 20, c->Bounds.Bottom + 20};
    struct TCase {
        const char* What;
        float TurnVel;
        bool Player;
        bool Ghosts;
    } cases[] = {
        {"resting: no ghosts", 0.0f, true, false},
        {"just below one ghost", 0.099f, true, false},
        {"one ghost at 0.1", 0.1f, true, true},
        {"fast, the other way", -0.3f, true, true},
        {"another character spinning fast", 0.3f, false, false},
    };
    // The cases place the threshold between 0.099 and 0.1, check both turning directions, and
    // check that a fast non-player shows nothing. The limits above 30 and below 5 leave a gap
    // between the two outcomes.
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.What);
        c->TurnVel = k.TurnVel;
        c->IsPlayer = k.Player;
        DrawFrame();
        const int32_t lit = LitOutside(skin, around, H);
        if (k.Ghosts)
            EXPECT_GT(lit, 30) << "turned copies show beside the body";
        else
            EXPECT_LT(lit, 5);
        // The exact comparison holds because the same literal was stored; it saves only the fast
        // player frame.
        if (k.TurnVel == -0.3f && k.Player) SaveFrame("rollix-spin-ghosts.png");
    }
}

TEST_F(RollixGlTest, GlueStrandsReachFromTheNodesToWhereTheyStick) {
    TRollix* c = Man.AddListed();
    c->StartFigure = 1;
    c->StartX = 160;
    // Starts higher than in the other tests, leaving room for the floor 40 below.
    c->StartY = 100;
    Man.Restart();
    c->Figure->Material->Lit = 0;
    Looks.RebuildSkin(*c);
    // Needs the library's glue texture, which comes from the picture in the archive.
    ASSERT_NE(TexLib.Glue, nullptr);
    // The lowest few nodes stick to a floor 40 below the body.
    const float floorY = c->Bounds.Bottom + 40.0f;
    int32_t glued = 0;
    // Only nodes more than 10 below the centre are glued, each anchored straight below itself on
    // the floor.
    for (TRollixVertex& v : c->Vertices)
        if (v.Pos.Y > c->Centre.Y + 10.0f) {
            v.Glued = true;
            v.GlueAnchor = {v.Pos.X, floorY};
            v.GlueNormalX = 0.0f;
            v.GlueNormalY = 6.0f;
            ++glued;
        }
    ASSERT_GE(glued, 2);
    // GluedCount is set to the number of nodes marked, which here is at least two.
    c->GluedCount = glued;
    DrawFrame();
    SaveFrame("rollix-glue-strands.png");
    // Between the body and the floor, under the glued nodes, the glue shows.
    const TRgb mid = PixelAt(int32_t(c->Centre.X), int32_t((c->Bounds.Bottom + floorY) / 2.0f));
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(mid[k], GlueColour[k], 30) << "a strand under the body";
    // No glue: nothing there.
    for (TRollixVertex& v : c->Vertices)
        v.Glued = false;
    c->GluedCount = 0;
    DrawFrame();
    const TRgb none = PixelAt(int32_t(c->Centre.X), int32_t((c->Bounds.Bottom + floorY) / 2.0f));
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(none[k], Background[k], 24);
}

TEST_F(RollixGlTest, AnOverlayDiscCoversTheBodyInItsLayer) {
    TRollix* c = Man.AddListed();
    c->StartFigure = 1;
    c->StartX = 160;
    c->StartY = 120;
    Man.Restart();
    c->Figure->Material->Lit = 0;
    Looks.RebuildSkin(*c);
    TMubFigure& f = *c->Figure;
    // The overlay texture is looked up by the name that was written into the library index.
    f.OverlayTexture = TexLib.TextureByName("Rollixs\\Overlay.png")->Index;
    f.OverlayEnabled = true;
    struct TCase {
        const char* What;
        int32_t Layer;
        bool Present;
        TRgb Want;
    } cases[] = {
        {"in the playing layer: over the body", 0, true, OverlayColour},
        {"assigned to another layer: not here", 3, true, Coat},
        {"an absent body has none", 0, false, Background},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.What);
        f.OverlayLayer = k.Layer;
        c->Present = k.Present;
        DrawFrame();
        if (k.Layer == 0 && k.Present) SaveFrame("rollix-overlay.png");
        const TRgb got = PixelAt(int32_t(c->Centre.X), int32_t(c->Centre.Y));
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], k.Want[i], 30);
    }
}

} // namespace
