// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Frames drawn in depth order give the pixels of frames drawn as they come.
// Small scenes made of the calls the game makes — opaque and see-through
// pieces overlapping in turn, an opaque piece over itself, more opaque pieces
// than the driver saves states for under moving matrices, a colour one piece
// leaves current for the next, a texture uploaded between pieces, client
// arrays, the game's own depth test — are drawn once straight through and
// once held back and sent in depth order, in the same window; every pixel
// must match.
#include "XvfbEnvironment.h"

#include "platform/GlWindow.h"
#include "platform/Screenshot.h"
#include "render/RenderContext.h"
#include "render_gl/DepthOrderBackend.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// One world unit is one pixel at this size, because Frame's Ortho spans exactly FrameW by FrameH.
// Each read-back therefore holds 256 × 192 × 4 = 196608 bytes.
constexpr int32_t FrameW = 256, FrameH = 192;

// Each test gets its own window and a fresh render state. The test is skipped, not failed, when
// there is no X server or the backend cannot order by depth.
class DepthOrderGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skip comes first, so no render state is touched when there is no X server.
        if (!TXvfbEnvironment::Available()) GTEST_SKIP() << "no X server: " << TXvfbEnvironment::Why();
        ResetRenderState();
        Gl = std::make_unique<TGlWindow>("Rollix depth order test", FrameW, FrameH);
        ASSERT_TRUE(Gl->Ready()) << Gl->Why();
        // The held path only exists on the depth-order backend. If the renderer is any other
        // backend, the cast yields null and the test stops here.
        auto* order = dynamic_cast<TDepthOrderBackend*>(&Renderer());
        ASSERT_NE(order, nullptr);
        // Usable() decides between running and skipping. The skip message gives the case: the
        // context has no 16-bit depth buffer.
        if (!order->Usable()) GTEST_SKIP() << "the context has no depth buffer of 16 bits";
    }
    void TearDown() override {
        // PlainFrames is put back to false, so a later test does not start on the plain path left
        // by the last Frame call.
        PlainFrames = false;
        Gl.reset();
        ResetRenderState();
    }

    // Each call sets the same viewport, matrices, enables, blend function and clear before the
    // scene. This way the plain and held passes differ only in PlainFrames. Ortho with top 0 and
    // bottom FrameH puts (0, 0) at the top-left corner.
    std::vector<uint8_t> Frame(bool plain, const std::function<void(TRenderBackend&)>& scene) {
        PlainFrames = plain;
        TRenderBackend& r = Renderer();
        r.Viewport(0, 0, FrameW, FrameH);
        r.MatrixMode(Gl::Projection);
        r.LoadIdentity();
        r.Ortho(0.0, FrameW, FrameH, 0.0, 0.0, 1000.0);
        r.MatrixMode(Gl::ModelView);
        r.LoadIdentity();
        r.Disable(Gl::Texture2D);
        r.Disable(Gl::AlphaTest);
        r.Disable(Gl::Lighting);
        r.Enable(Gl::Blend);
        r.BlendFunc(Gl::SrcAlpha, Gl::OneMinusSrcAlpha);
        r.ClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        // Depth is cleared along with colour, so neither pass starts with depth values left by the
        // one before.
        r.Clear(Gl::ColorBufferBit | Gl::DepthBufferBit);
        scene(r);
        // Finish comes before ReadPixels, so the read-back covers every draw the scene made.
        r.Finish();
        std::vector<uint8_t> rgba;
        r.ReadPixels(0, 0, FrameW, FrameH, rgba);
        return rgba;
    }

    std::unique_ptr<TGlWindow> Gl;
};

// Quad sets no colour, so each quad takes whatever colour is current. The colour scene depends on
// this. The texture coordinates span 0…1, so a bound texture covers the whole quad once.
void Quad(TRenderBackend& r, float x0, float y0, float x1, float y1) {
    r.Begin(Gl::Quads);
    r.TexCoord2f(0.0f, 0.0f);
    r.Vertex2f(x0, y0);
    r.TexCoord2f(1.0f, 0.0f);
    r.Vertex2f(x1, y0);
    r.TexCoord2f(1.0f, 1.0f);
    r.Vertex2f(x1, y1);
    r.TexCoord2f(0.0f, 1.0f);
    r.Vertex2f(x0, y1);
    r.End();
}

// Opaque and SeeThrough only switch blending. How see-through a piece looks still comes from the
// alpha of its colour.
void Opaque(TRenderBackend& r) {
    r.Disable(Gl::Blend);
}
void SeeThrough(TRenderBackend& r) {
    r.Enable(Gl::Blend);
}

// A 4 × 4 picture of stripes, opaque or with see-through texels.
uint32_t StripedTexture(TRenderBackend& r, uint32_t name, uint8_t shade, bool holes) {
    // Four bytes per texel for 4 × 4 texels, indexed i = row × 4 + column. Red alternates 0 and
    // shade by column, green is 255 − shade, and blue steps 0, 40, 80, 120 by row. For example,
    // with shade 200 the texel at i = 5 is (200, 55, 40, 255).
    std::vector<uint8_t> px(4 * 4 * 4);
    for (size_t i = 0; i < 16; ++i) {
        px[i * 4] = uint8_t(shade * (i % 2));
        px[i * 4 + 1] = uint8_t(255 - shade);
        px[i * 4 + 2] = uint8_t(40 * (i / 4));
        // With holes, texels 0, 3, 6, 9, 12 and 15 get alpha 0, which is 6 of the 16.
        px[i * 4 + 3] = holes && i % 3 == 0 ? 0 : 255;
    }
    // A zero name makes a new texture. A non-zero name uploads a new picture into the same
    // texture, which is how the texture scene replaces the image between two draws.
    if (!name) name = r.GenTexture();
    r.BindTexture(name);
    r.TexParameter(Gl::TextureMinFilter, Gl::Linear);
    r.TexParameter(Gl::TextureMagFilter, Gl::Linear);
    r.TexImage2D(Gl::Rgba8, 4, 4, Gl::Rgba, px.data());
    return name;
}

TEST_F(DepthOrderGlTest, HeldFramesDrawTheSamePixelsAsPlainOnes) {
    // The texture name is captured by reference. The plain pass creates the texture, and the held
    // pass re-uploads into that same name instead of making another.
    uint32_t texture = 0;
    const struct {
        const char* Name;
        std::function<void(TRenderBackend&)> Draw;
    } scenes[] = {
        {"see-through between opaque",
         [](TRenderBackend& r) {
             // The last piece is a yellow quad at alpha 60 over the whole frame. It blends over
             // everything drawn before it.
             Opaque(r);
             r.Color4ub(200, 30, 30, 255);
             Quad(r, 10, 10, 150, 120);
             SeeThrough(r);
             r.Color4ub(30, 200, 30, 128);
             Quad(r, 60, 40, 220, 170);
             Opaque(r);
             r.Color4ub(30, 30, 200, 255);
             Quad(r, 100, 80, 180, 140);
             SeeThrough(r);
             r.Color4ub(250, 250, 0, 60);
             Quad(r, 0, 0, 256, 192);
         }},
        {"an opaque draw over itself",
         [](TRenderBackend& r) {
             SeeThrough(r);
             r.Color4ub(255, 255, 255, 100);
             Quad(r, 0, 0, 256, 100);
             Opaque(r);
             // Two opaque triangles in one Begin/End overlap each other. Where they overlap, the
             // green one, drawn second, must stay on top in both passes.
             r.Begin(Gl::Triangles);
             r.Color4ub(255, 0, 0, 255);
             r.Vertex2f(10, 10);
             r.Vertex2f(200, 20);
             r.Vertex2f(40, 180);
             r.Color4ub(0, 255, 0, 255);
             r.Vertex2f(20, 150);
             r.Vertex2f(220, 30);
             r.Vertex2f(230, 170);
             r.End();
         }},
        {"many opaque draws under moving matrices",
         [](TRenderBackend& r) {
             // At i = 0, 7, …, 56, the Pop and Push return the model-view matrix to the one saved
             // here, which drops the 3, 2 steps that have built up. The inner Push/Pop keeps each
             // rotation of i × 11 degrees to its own quad.
             r.PushMatrix();
             for (int32_t i = 0; i < 60; ++i) {
                 if (i % 7 == 0) r.PopMatrix(), r.PushMatrix();
                 r.Translate(3.0f, 2.0f, 0.0f);
                 r.PushMatrix();
                 r.Rotate(float(i * 11), 0.0f, 0.0f, 1.0f);
                 // Twenty of the 60 quads (those with i % 3 == 0) are see-through, at alpha 90.
                 // The other 40 are opaque.
                 if (i % 3 == 0)
                     SeeThrough(r);
                 else
                     Opaque(r);
                 // The bytes wrap, so at i = 10 blue is uint8_t(370) = 114.
                 r.Color4ub(uint8_t(i * 4), uint8_t(255 - i * 4), uint8_t(i * 37), uint8_t(i % 3 ? 255 : 90));
                 Quad(r, 20, 20, 80, 60);
                 r.PopMatrix();
             }
             r.PopMatrix();
         }},
        {"a colour left current by another draw",
         [](TRenderBackend& r) {
             SeeThrough(r);
             // Per-vertex colours: the first two vertices get (10, 240, 90, 140) and the third
             // gets (240, 120, 10, 255). That last colour stays current after End.
             r.Begin(Gl::Triangles);
             r.Color4ub(10, 240, 90, 140);
             r.Vertex2f(0, 0);
             r.Vertex2f(256, 0);
             r.Color4ub(240, 120, 10, 255);
             r.Vertex2f(0, 192);
             r.End();
             Opaque(r);
             Quad(r, 120, 40, 200, 180); // in the see-through draw's last colour
             r.Color3ub(20, 20, 250);
             Quad(r, 30, 100, 90, 160);
             SeeThrough(r);
             Quad(r, 60, 60, 240, 120); // in the opaque draw's colour, alpha 255 from Color3ub
         }},
        {"a texture uploaded between draws",
         [&texture](TRenderBackend& r) {
             // In the plain pass, the first quad is drawn with the shade-200 picture before the
             // shade-90 picture with holes is uploaded over it. The held pass must give the first
             // quad the same picture.
             texture = StripedTexture(r, texture, 200, false);
             r.Enable(Gl::Texture2D);
             Opaque(r);
             r.Color4ub(255, 255, 255, 255);
             Quad(r, 0, 0, 160, 120);
             SeeThrough(r);
             r.Enable(Gl::AlphaTest);
             // Fragments whose filtered alpha is exactly 0 are dropped, so the holes stay open and
             // do not blend.
             r.AlphaFunc(Gl::Greater, 0.0f);
             StripedTexture(r, texture, 90, true);
             Quad(r, 80, 60, 250, 190);
             r.Disable(Gl::AlphaTest);
             Opaque(r);
             r.Color4ub(200, 200, 255, 255);
             Quad(r, 140, 20, 200, 90);
             r.Disable(Gl::Texture2D);
         }},
        {"client arrays",
         [](TRenderBackend& r) {
             // The first four vertices (0…200 × 0…150) are opaque: red, green, blue and yellow.
             // The last four (50…250 × 40…190) have alpha 80. Colours take 4 bytes per vertex.
             const float xy[] = {0, 0, 200, 0, 200, 150, 0, 150, 50, 40, 250, 40, 250, 190, 50, 190};
             const uint8_t rgba[] = {255, 0,   0,   255, 0,   255, 0,   255, 0,  0,   255,
                                     255, 255, 255, 0,   255, 0,   255, 255, 80, 255, 0,
                                     255, 80,  255, 255, 255, 80,  0,   0,   0,  80};
             r.EnableClientState(Gl::VertexArray);
             r.EnableClientState(Gl::ColorArray);
             r.VertexPointer(xy);
             r.ColorPointer(rgba);
             SeeThrough(r);
             // The second quad, starting at index 4, is drawn see-through both before and after
             // the opaque first quad.
             r.DrawArrays(Gl::Quads, 4, 4);
             Opaque(r);
             r.DrawArrays(Gl::Quads, 0, 4);
             SeeThrough(r);
             r.DrawArrays(Gl::Quads, 4, 4);
             r.DisableClientState(Gl::ColorArray);
             r.Color4ub(255, 255, 255, 255);
         }},
        {"the game's own depth test",
         [](TRenderBackend& r) {
             Opaque(r);
             r.Color4ub(90, 90, 90, 255);
             Quad(r, 0, 0, 256, 192);
             // The game's own depth settings change between pieces: Always, then Lequal for the
             // cyan quad, then Always again with the test off. Both passes must honour each
             // setting as it was when that piece was drawn.
             r.Enable(Gl::DepthTest);
             r.DepthFunc(Gl::Always);
             SeeThrough(r);
             r.Color4ub(255, 0, 255, 128);
             Quad(r, 30, 30, 130, 130);
             r.DepthFunc(Gl::Lequal);
             Opaque(r);
             r.Color4ub(0, 255, 255, 255);
             Quad(r, 100, 100, 200, 180);
             r.DepthFunc(Gl::Always);
             r.Disable(Gl::DepthTest);
             r.Color4ub(255, 128, 0, 255);
             Quad(r, 150, 10, 240, 60);
         }},
    };
    for (const auto& scene : scenes) {
        const std::vector<uint8_t> plain = Frame(true, scene.Draw);
        const std::vector<uint8_t> held = Frame(false, scene.Draw);
        // A short or empty read-back stops the test here, before the pixel loop indexes past its
        // end.
        ASSERT_EQ(plain.size(), size_t(FrameW) * FrameH * 4) << scene.Name;
        ASSERT_EQ(held.size(), plain.size()) << scene.Name;
        size_t differing = 0;
        // Only red, green and blue are compared. Alpha at i + 3 is not checked.
        for (size_t i = 0; i < plain.size(); i += 4)
            if (plain[i] != held[i] || plain[i + 1] != held[i + 1] || plain[i + 2] != held[i + 2])
                ++differing;
        EXPECT_EQ(differing, 0u) << scene.Name;
        if (differing) {
            // The scene's name goes into the file name as it is, spaces included. For example:
            // "depth-order-client arrays-plain.png".
            const std::string at = std::string(ROLLIX_BUILD_DIR) + "/depth-order-" + scene.Name;
            SaveScreenshot(at + "-plain.png", FrameW, FrameH, plain);
            SaveScreenshot(at + "-held.png", FrameW, FrameH, held);
        }
    }
}

} // namespace
