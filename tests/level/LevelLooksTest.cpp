// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The characters' looks in a played level: the skin mesh over the nodes after
// ticks, the rest-shape skin, which texture a body wears, and that drawing the
// bodies leaves the simulation as it was.
#include "LevelWorld.h"

#include "app/InputState.h"
#include "level/LevelTools.h"
#include "level/RollixLooks.h"
#include "physics/BoostHooks.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <cmath>
#include <string>
#include <vector>

using namespace level_world;

namespace {

// Returns a 32 × 32 RGBA picture filled with one opaque colour, PNG-encoded, so each archive entry
// decodes to its own solid colour.
std::vector<uint8_t> PlainPng(uint8_t r, uint8_t g, uint8_t b) {
    constexpr int32_t side = 32;
    std::vector<uint8_t> px(size_t(side) * side * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    std::vector<uint8_t> out;
    EncodePng(px.data(), side, side, 4, out);
    return out;
}

// Carries the one boost kind it is given.
class TCarrying : public TBoostHooks {
  public:
    // Carries answers true only for the kind stored here. Tests change what a character carries by
    // assigning this field before each query.
    int32_t Kind = 0;
    bool Carries(const TRollix&, int32_t kind) const override { return kind == Kind; }
};

class LevelLooks : public ::testing::Test {
  protected:
    // Globals are reset before the archive is filled, so no textures or state from an earlier test
    // remain. The texture library index lists three pictures, ground, body and coat, which are the
    // names the tests look up.
    void SetUp() override {
        ResetLevelGlobals();
        Archive.Add(
            {{"Textures\\Rollixs\\", "MubStar.png", PlainPng(200, 40, 40)},
             {"Textures\\Rollixs\\", "Coat MubStar.png", PlainPng(40, 200, 40)},
             {"Textures\\", "Rollix.TexLib",
              WriteTexLibIndex(
                  {{"Levels\\ground.png"}, {"Rollixs\\MubStar.png"}, {"Rollixs\\Coat MubStar.png"}})}});
    }
    // Destroys the level first, then clears the shared globals and the render context that several
    // tests create, so the next test starts from nothing.
    void TearDown() override {
        Level.reset();
        ResetLevelGlobals();
        ReleaseRenderContext();
    }
    // The default plan holds a single character at (0, 150). A failed load is reported with EXPECT
    // rather than ASSERT, so the test still receives the level object.
    TLevel& Load(TLevelPlan plan = {{{0.0f, 150.0f}}}) {
        Level = std::make_unique<TLevel>();
        EXPECT_TRUE(Level->LoadFromBytes(WritePlannedLevel(plan)));
        return *Level;
    }
    // A tick is always one StepPlay(1) followed by EndTick. The hash comparison further down
    // depends on every run stepping the same way.
    void Tick(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            Level->StepPlay(1);
            EndTick();
        }
    }
    // Gives -1 for a name the library lacks. That is also the value FaceTexture returns for "no
    // texture", so expected indices compare directly, and ASSERT_GE(…, 0) checks that a picture is
    // present.
    static int32_t Index(const char* name) {
        const TMyTexture* t = TexLib.TextureByName(name);
        return t ? t->Index : -1;
    }

    TArchive Archive{"looks"};
    std::unique_ptr<TLevel> Level;
};

// Two characters are ticked 40 times, so the skin is checked after the bodies have moved away from
// their loaded state.
TEST_F(LevelLooks, SkinLiesOverTheNodesAndTheCentreAfterTicks) {
    Load({{{0.0f, 150.0f}, {300.0f, 100.0f}}});
    Tick(40);
    for (const auto& c : Level->Characters.Items) {
        ASSERT_EQ(c->BodyTexture, Index("Rollixs\\MubStar.png"))
            << "the figure's picture comes from the library";
        const TMultiMesh* skin = Level->Looks.Skin(*c);
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->Meshes.size(), 1u);
        const TMesh& m = *skin->Meshes.front();
        const size_t n = c->Vertices.size();
        // The warped points hold one entry past the nodes. Index n carries the centre, so a body
        // with 8 nodes gives 9 points.
        ASSERT_EQ(m.Warped.size(), n + 1);
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(m.Warped[i], c->Vertices[i].Pos) << "node " << i;
        EXPECT_EQ(m.Warped[n], c->Centre);
        EXPECT_EQ(m.Triangles.size(), c->Figure->Triangles.size());
        ASSERT_EQ(m.TexCoords.size(), n + 1);
        EXPECT_EQ(m.TexCoords[0], c->Vertices[0].TexCoord);
        EXPECT_EQ(m.TexCoords[n], c->TexCentre) << "the body texture keeps the figure's centre coordinate";
        EXPECT_EQ(m.Texture, TexLib.TextureByIndex(c->BodyTexture));
        EXPECT_TRUE(skin->ContainsPoint(c->Centre));
        // A point 5 units right of the body's bounds must lie outside, so ContainsPoint cannot
        // simply accept everything.
        EXPECT_FALSE(skin->ContainsPoint({c->Bounds.Right + 5.0f, c->Centre.Y}));
        EXPECT_EQ(skin->Bounds.Left, m.Bounds.Left);
    }
}

// With MeshStyle set, the skin is checked against the figure's rest points rather than the moving
// nodes. Only distances from the centre are compared, so the check holds whatever angle the body
// has turned to, while still requiring the rest shape at its original size.
TEST_F(LevelLooks, RestShapeSkinKeepsTheFigureWhereTheBodyStands) {
    Load();
    TRollix& p = *Level->Player();
    p.MeshStyle = true;
    Tick(5);
    const TMesh& m = *Level->Looks.Skin(p)->Meshes.front();
    const auto& rest = p.Figure->Points;
    ASSERT_EQ(m.Warped.size(), rest.size() + 1);
    EXPECT_EQ(m.Warped.back(), p.Centre);
    for (size_t i = 0; i < rest.size(); ++i) {
        // Worked case: a rest point at (3, 4) wants 5. A warped point at the centre plus (0, 5) or
        // plus (−5, 0) both pass.
        const float want = std::hypot(rest[i].Pos.X, rest[i].Pos.Y);
        const float got = std::hypot(m.Warped[i].X - p.Centre.X, m.Warped[i].Y - p.Centre.Y);
        EXPECT_NEAR(got, want, 1e-3f) << "point " << i;
    }
}

TEST_F(LevelLooks, WornTextureByCoatSuitAndFigure) {
    Load({{{0.0f, 150.0f}, {300.0f, 100.0f}}});
    Tick(1); // the first of the list becomes the player in the tick
    TCarrying carrying;
    // The level's own hooks are kept, so they can be put back once the cases are done.
    TBoostHooks* const kept = Level->Physics.Boosts;
    Level->Physics.Boosts = &carrying;
    TRollix& player = *Level->Player();
    TRollix& other = *Level->Characters.Items[1];
    const int32_t body = Index("Rollixs\\MubStar.png"), coat = Index("Rollixs\\Coat MubStar.png");
    ASSERT_GE(body, 0);
    ASSERT_GE(coat, 0);
    // Each case names the character, the carried kind and the figure number, plus the index
    // FaceTexture must return, where -1 means no texture.
    struct TCase {
        const char* What;
        bool Player;
        int32_t Kind;
        int32_t Figure;
        int32_t Want;
    } cases[] = {
        {"nothing carried: the body", true, 0, 1, body},
        {"acid coat: the coat of the figure", true, 9, 1, coat},
        {"diving suit whose picture is missing", true, 8, 1, -1},
        {"acid coat on a figure without a coat name", true, 9, 12, -1},
        {"others never wear the coat", false, 9, 1, body},
    };
    // The figure number is changed on the character itself, so each case overwrites the one
    // before. The player is left on figure 12 until it is reset below.
    for (const TCase& k : cases) {
        carrying.Kind = k.Kind;
        TRollix& c = k.Player ? player : other;
        c.FigureNumber = k.Figure;
        EXPECT_EQ(Level->Looks.FaceTexture(c), k.Want) << k.What;
    }
    // Puts the player back on figure 1 while carrying kind 9, so the next tick builds the skin
    // with the coat picture.
    player.FigureNumber = 1;
    carrying.Kind = 9;
    Tick(1);
    const TMesh& m = *Level->Looks.Skin(player)->Meshes.front();
    EXPECT_EQ(m.Texture, TexLib.TextureByIndex(coat));
    const size_t n = player.Vertices.size();
    // Sums the node texture coordinates. For nodes at (0,0), (1,0), (1,1) and (0,1), the coat's
    // centre coordinate must be (0.5, 0.5), whereas the body texture uses the figure's own
    // TexCentre.
    TVec2 mean;
    for (size_t i = 0; i < n; ++i)
        mean = {mean.X + m.TexCoords[i].X, mean.Y + m.TexCoords[i].Y};
    EXPECT_NEAR(m.TexCoords[n].X, mean.X / float(n), 1e-5f) << "a coat is centred on the mean coordinate";
    EXPECT_NEAR(m.TexCoords[n].Y, mean.Y / float(n), 1e-5f);

    carrying.Kind = 0;
    // 9999 lies far past the three pictures in the library.
    player.BodyTexture = 9999;
    EXPECT_EQ(Level->Looks.FaceTexture(player), -1) << "an index outside the library is no texture";
    Level->Physics.Boosts = kept;
}

TEST_F(LevelLooks, DrawingTheBodiesLeavesThePlayAsItWas) {
    // Each run loads a fresh level, holds the same key and plays 120 ticks. After every tick it
    // hashes all node positions and velocities. The drawing run also prepares the view, draws the
    // characters and draws the level, so equal hashes show that drawing never feeds back into the
    // play.
    auto run = [&](bool draw, int32_t& drawnVertices) {
        Load({{{0.0f, 150.0f}, {300.0f, 100.0f}}});
        auto backend = std::make_unique<TNullRenderBackend>();
        TNullRenderBackend* null = backend.get();
        InitRenderContext(std::move(backend));
        SetKey(KeyTable[size_t(DefaultKeyBindings.Right)], true);
        TStateHash h;
        drawnVertices = 0;
        for (int32_t t = 0; t < 120; ++t) {
            Tick(1);
            if (draw) {
                Level->PrepareFrameView();
                BeginFrame();
                // Recorded vertices are cleared before DrawAll, so the count covers only the
                // characters and not the level drawn after them.
                null->Vertices.clear();
                const int32_t triangles = Level->Looks.DrawAll(Level->Characters);
                drawnVertices += int32_t(null->Vertices.size());
                EXPECT_EQ(size_t(triangles) * 3, null->Vertices.size()) << "every counted triangle is sent";
                Level->DrawLevel();
            }
            for (const auto& c : Level->Characters.Items)
                for (const TRollixVertex& v : c->Vertices) {
                    h.AddFloat(v.Pos.X);
                    h.AddFloat(v.Pos.Y);
                    h.AddFloat(v.Vel.X);
                    h.AddFloat(v.Vel.Y);
                }
        }
        // The key and the render context are released, so the second run starts with the same
        // input and no leftover context.
        SetKey(KeyTable[size_t(DefaultKeyBindings.Right)], false);
        ReleaseRenderContext();
        return h.Value;
    };
    int32_t quiet = 0, drawn = 0;
    const uint64_t a = run(false, quiet);
    // Globals are cleared between the runs, so the drawing run starts from the same global state
    // as the quiet one.
    ResetLevelGlobals();
    const uint64_t b = run(true, drawn);
    EXPECT_EQ(a, b);
    EXPECT_GT(drawn, 0) << "the bodies were drawn";
}

// The level is built by hand, with a floor, one character and two point lights of radius 200. It
// is written out and loaded again, so the lights pass through loading.
TEST_F(LevelLooks, SkinTakesThePointLightsAroundTheBodyWhenDrawn) {
    std::vector<uint8_t> bytes;
    {
        TLevel level;
        level.Layers.Create(-1, {0.5f, 1.0f});
        level.SplineObjects.push_back(MakeFloor(level, -2000.0f, 2000.0f, 300.0f));
        TRollix* c = level.Characters.AddListed();
        c->StartFigure = 1;
        c->StartY = 150.0f;
        // One light over the body, one far away.
        for (float x : {0.0f, 1500.0f}) {
            auto light = std::make_unique<TLight>(&level.Lights);
            light->Position = {x, 200.0f, 0.0f, 1.0f};
            light->SetRadius(200.0f);
            level.Lights.PointLights.push_back(std::move(light));
        }
        bytes = WriteLevelBytes(level);
    }
    Level = std::make_unique<TLevel>();
    ASSERT_TRUE(Level->LoadFromBytes(bytes));
    InitRenderContext(std::make_unique<TNullRenderBackend>());
    Tick(3);
    Level->PrepareFrameView();
    BeginFrame();
    Level->DrawLevel();
    const TMesh& m = *Level->Looks.Skin(*Level->Player())->Meshes.front();
    ASSERT_FALSE(m.Groups.empty());
    for (const TFragment_Of_Triangles& g : m.Groups) {
        // Every triangle group must list exactly one light, index 0. The light at x = 0 sits 50
        // above the character's start height of 150, well inside radius 200, while the one at x =
        // 1500 is far outside.
        ASSERT_EQ(g.LightCount, 1);
        EXPECT_EQ(g.Lights[0], 0) << "the near light";
    }
}

// A present, textured body draws a positive count. Clearing Present, or setting the body texture
// to -1, must make DrawCharacter return 0.
TEST_F(LevelLooks, AbsentOrUntexturedBodiesDrawNothing) {
    Load();
    InitRenderContext(std::make_unique<TNullRenderBackend>());
    Tick(2);
    Level->PrepareFrameView();
    BeginFrame();
    TRollix& p = *Level->Player();
    EXPECT_GT(Level->Looks.DrawCharacter(p), 0);
    p.Present = false;
    EXPECT_EQ(Level->Looks.DrawCharacter(p), 0);
    p.Present = true;
    p.BodyTexture = -1;
    EXPECT_EQ(Level->Looks.DrawCharacter(p), 0);
}

// Far layers and small screens draw smaller copies of the textures: loading
// chooses them for every object. The 64 × 64 ground on an object in the
// playing layer (parallax 1) or the far one (0.5), on a screen 1024, 2048 or
// 4096 pixels wide (s = width / 2048): with q = rnd(width / 64 · s · 2 · p · 8)
// for the band and q = rnd(min(1, 2 / texture scale · s · p) · 8) for a body
// mesh, each takes the eighth 1 for q = 1, 2 for 2 or 3, 4 for 4 or 5, and
// the full texture otherwise.
TEST_F(LevelLooks, LoadingChoosesSmallerTexturesForFarLayersAndSmallScreens) {
    // Body and Border are the expected Scale values of the two textures. Worked row one: width
    // 1024 gives s = 0.5, and p = 1. The band gets 16/64 · 0.5 · 2 · 1 · 8 = 2, so q = 2 and the
    // quarter, 0.25. The body gets min(1, 2/1 · 0.5 · 1) · 8 = 8, so the full texture, 1.0.
    struct {
        int32_t Screen, Layer;
        float TexScale, BorderWidth;
        float Body, Border;
    } cases[] = {
        {1024, 0, 1.0f, 16.0f, 1.0f, 0.25f},   // d = 1; q = 2
        {1024, -1, 1.0f, 16.0f, 0.5f, 0.125f}, // d = 0.5; q = 1
        {2048, 0, 1.0f, 16.0f, 1.0f, 0.5f},    // q = 4
        {4096, 0, 1.0f, 16.0f, 1.0f, 1.0f},    // q = 8
        {1024, 0, 4.0f, 4.0f, 0.25f, 1.0f},    // d = 0.25; q = rnd(0.5) = 0: the full band
        {1024, 0, 2.5f, 16.0f, 0.25f, 0.25f},  // d = 0.4, q = rnd(3.2) = 3: the quarter
        {1024, -1, 8.0f, 24.0f, 1.0f, 0.25f},  // d = 0.0625, q = 0: the full body; q = rnd(1.5) = 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("screen " + std::to_string(c.Screen) + ", layer " + std::to_string(c.Layer) +
                     ", texture scale " + std::to_string(c.TexScale));
        ScreenWidth = c.Screen;
        TLevelPlan plan{{{0.0f, 150.0f}}};
        plan.More = [&](TLevel& level) {
            auto o = MakeFloor(level, 3000.0f, 3400.0f, 300.0f);
            o->Layer = c.Layer;
            o->Body.Meshes.front()->TexScale = {c.TexScale, c.TexScale};
            o->BorderWidth = c.BorderWidth;
            // Both the body and the band use the ground picture, so each chosen copy must lead
            // back to it through MainTexture.
            o->SetBorderTexture(TexLib.TextureByIndex(GroundTexture));
            level.SplineObjects.push_back(std::move(o));
        };
        Load(plan);
        const TSplineObj& o = *Level->SplineObjects.back();
        ASSERT_FALSE(o.Body.Meshes.empty() || o.Border.Meshes.empty());
        TMyTexture* body = o.Body.Meshes.front()->Texture;
        TMyTexture* band = o.Border.Meshes.front()->Texture;
        ASSERT_TRUE(body && band);
        EXPECT_EQ(body->Scale, c.Body);
        EXPECT_EQ(band->Scale, c.Border);
        EXPECT_EQ(body->MainTexture(), TexLib.TextureByIndex(GroundTexture));
        EXPECT_EQ(band->MainTexture(), TexLib.TextureByIndex(GroundTexture));
        // A reduced band must also be narrower in pixels: a scale of 0.25 gives lround(64 · 0.25)
        // = 16.
        if (c.Border < 1.0f) EXPECT_EQ(band->Width, int32_t(std::lround(64 * c.Border)));
    }
}

TEST_F(LevelLooks, TheCharactersTexturesStayWhenTheLibraryDropsUnusedOnes) {
    Load();
    TRollix& p = *Level->Player();
    // The figure's overlay is pointed at the ground picture, so the ground is needed through the
    // character as well as through any level object.
    p.Figure->OverlayTexture = Index("Levels\\ground.png");
    TLevelTextureNeeds needs;
    Level->CollectTextureNeeds(needs);
    TexLib.PrepareForLevels({&needs});
    for (const char* name : {"Rollixs\\MubStar.png", "Rollixs\\Coat MubStar.png", "Levels\\ground.png"})
        EXPECT_TRUE(TexLib.TextureByName(name)->Needed) << name;
    // Overlay and body indices are cleared, and figure 12 has no coat name, so nothing about the
    // character can still need the body or coat pictures.
    p.Figure->OverlayTexture = -1;
    p.BodyTexture = p.BodyTextureIndex = -1;
    p.StartFigure = p.FigureNumber = 12; // no coat name
    TLevelTextureNeeds none;
    Level->CollectTextureNeeds(none);
    TexLib.PrepareForLevels({&none});
    EXPECT_FALSE(TexLib.TextureByName("Rollixs\\MubStar.png")->Needed);
    EXPECT_FALSE(TexLib.TextureByName("Rollixs\\Coat MubStar.png")->Needed);
}

// The tools' brush: a ring in the playing layer when the outline is asked
// for, and a disc fading from its centre to its rim, nothing in other layers.
TEST(LevelTools, BrushDrawsItsRingAndDiscInThePlayingLayerOnly) {
    // The null backend records every vertex and colour sent, so the brush's output can be counted
    // and read back.
    auto backend = std::make_unique<TNullRenderBackend>();
    TNullRenderBackend* null = backend.get();
    InitRenderContext(std::move(backend));
    TMyBrush brush;
    brush.Pos = {100.0f, 50.0f};
    struct TCase {
        const char* What;
        int32_t Layer;
        bool Hidden;
        size_t Vertices; // ring 33, disc 34
    } cases[] = {
        {"a new brush: ring and disc", 0, false, 33 + 34},
        {"hidden: the ring only", 0, true, 33},
        {"another layer: nothing", 2, false, 0},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.What);
        brush.Hidden = k.Hidden;
        null->Vertices.clear();
        null->VertexColours.clear();
        // The second argument asks for the outline, which is what the ring depends on in the
        // unhidden case.
        brush.Draw(k.Layer, true, nullptr);
        ASSERT_EQ(null->Vertices.size(), k.Vertices);
        if (k.Vertices == 0) continue;
        // The ring: black, opaque, radius 70, closed.
        for (size_t i = 0; i < 33; ++i) {
            EXPECT_NEAR(std::hypot(null->Vertices[i][0] - 100.0f, null->Vertices[i][1] - 50.0f), 70.0f,
                        1e-3f);
            EXPECT_EQ(null->VertexColours[i], (std::array<uint8_t, 4>{0, 0, 0, 255}));
        }
        // The last ring vertex repeats the first, closing the ring.
        EXPECT_NEAR(null->Vertices[32][0], null->Vertices[0][0], 1e-3f);
        if (k.Vertices == 33) continue;
        // The disc: 10 % at the centre, clear at the rim.
        EXPECT_EQ(null->Vertices[33], (std::array<float, 2>{100.0f, 50.0f}));
        // An alpha of 25 out of 255 is the 10 % at the disc centre, and the first rim vertex has
        // alpha 0.
        EXPECT_EQ(null->VertexColours[33][3], 25);
        EXPECT_EQ(null->VertexColours[34][3], 0);
    }
    // No batch errors are allowed across all three cases, including the one that draws nothing.
    EXPECT_EQ(null->BatchErrors, 0);
    ReleaseRenderContext();
}

} // namespace
