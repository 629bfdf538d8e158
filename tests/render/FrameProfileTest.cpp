// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The frame profile's counting, over the null backend: the passes a frame
// marks, the triangles and vertices of every primitive, the binds and blend
// changes that reach the driver, and the pixels the triangles cover in the
// viewport (clipped to it, counted again where they overlap). The profiler
// stands in front of the backend only while it lives.
#include "render/FrameProfile.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t W = 200, H = 100;

class FrameProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetRenderState();
        auto null = std::make_unique<TNullRenderBackend>();
        Null = null.get();
        InitRenderContext(std::move(null));
        FrameView.ViewWidth = W;
        FrameView.ViewHeight = H;
        FrameView.View = {0, 0, float(W), float(H)};
        BeginFrame();
    }
    void TearDown() override { ResetRenderState(); }

    const TPassFigures* Pass(const TFrameProfiler& p, const std::string& name) const {
        for (const auto& f : p.Passes())
            if (f.Name == name) return &f;
        return nullptr;
    }
    // A screen-aligned rectangle in world units (the view maps one unit to a pixel).
    static void Rect(uint32_t mode, float x0, float y0, float x1, float y1) {
        TRenderBackend& r = Renderer();
        r.Begin(mode);
        if (mode == Gl::Quads) {
            r.Vertex2f(x0, y0);
            r.Vertex2f(x1, y0);
            r.Vertex2f(x1, y1);
            r.Vertex2f(x0, y1);
        } else { // a strip of the same four corners
            r.Vertex2f(x0, y0);
            r.Vertex2f(x0, y1);
            r.Vertex2f(x1, y0);
            r.Vertex2f(x1, y1);
        }
        r.End();
    }

    TNullRenderBackend* Null = nullptr;
};

TEST_F(FrameProfileTest, CountsEachPassOfEachFrame) {
    {
        TFrameProfiler profiler;
        EXPECT_NE(&Renderer(), Null) << "the counting backend stands in front";
        for (int32_t frame = 0; frame < 2; ++frame) {
            profiler.BeginFrame();
            BeginFrame(); // the frame sets its viewport and projection, as every frame does
            ProfilePass("back");
            BindTexture(7);
            SetBlend(Gl::One, Gl::One);
            SetBlending(false);
            // The whole view, then half of it beyond the right edge.
            Rect(Gl::Quads, 0, 0, W, H);
            Rect(Gl::TriangleStrip, W / 2, 0, W * 3 / 2, H);
            ProfilePass("front", 3);
            SetBlending(true);
            Renderer().Begin(Gl::TriangleFan); // a fan of two triangles, a quarter of the view
            Renderer().Vertex2f(0, 0);
            Renderer().Vertex2f(W / 2, 0);
            Renderer().Vertex2f(W / 2, H / 2);
            Renderer().Vertex2f(0, H / 2);
            Renderer().End();
            if (frame == 1) ProfilePass("back");           // the same name adds up within a frame
            if (frame == 1) Rect(Gl::Quads, -W, -H, 0, 0); // wholly outside: counted, covers nothing
            profiler.EndFrame();
        }
        const TPassFigures* back = Pass(profiler, "back");
        const TPassFigures* front = Pass(profiler, "front 3");
        ASSERT_NE(back, nullptr);
        ASSERT_NE(front, nullptr);
        ASSERT_EQ(back->Frames.size(), 2u);
        ASSERT_EQ(front->Frames.size(), 2u);
        const TPassCounts& b = back->Frames[0];
        EXPECT_EQ(b.Triangles, 4);
        EXPECT_EQ(b.Vertices, 8);
        EXPECT_EQ(b.Binds, 1);
        EXPECT_EQ(b.BlendChanges, 2) << "the pair and blending off";
        EXPECT_NEAR(b.Covered, W * H * 1.5, 1.0);
        EXPECT_NEAR(b.Blended, 0.0, 1e-9);
        const TPassCounts& f = front->Frames[0];
        EXPECT_EQ(f.Triangles, 2);
        EXPECT_EQ(f.Vertices, 4);
        EXPECT_EQ(f.Binds, 0);
        EXPECT_EQ(f.BlendChanges, 1);
        EXPECT_NEAR(f.Covered, W * H * 0.25, 1.0);
        EXPECT_NEAR(f.Blended, W * H * 0.25, 1.0);
        // The second frame: the caches already hold texture 7 and the pair,
        // and the off-screen quad adds its triangles but no pixels.
        const TPassCounts& b2 = back->Frames[1];
        EXPECT_EQ(b2.Binds, 0);
        EXPECT_EQ(b2.Triangles, 6);
        EXPECT_NEAR(b2.Covered, W * H * 1.5, 1.0);
        EXPECT_EQ(profiler.FrameTotals().size(), 2u);
        const std::string table = FormatFrameProfile(profiler, 1.0, W, H);
        EXPECT_NE(table.find("front 3"), std::string::npos) << table;
        EXPECT_EQ(table.rfind("total ", std::string::npos), table.rfind('\n', table.size() - 2) + 1)
            << "the total is the last line:\n"
            << table;
    }
    EXPECT_EQ(&Renderer(), Null) << "the real backend is back";
    EXPECT_EQ(FrameProfiler, nullptr);
    // With no profiler the marks do nothing.
    ProfilePass("nothing");
}

TEST_F(FrameProfileTest, CoverageFollowsTheProjectionAndTheViewport) {
    TFrameProfiler profiler;
    profiler.BeginFrame();
    BeginFrame();
    ProfilePass("scaled");
    // Twice the world in the same viewport: the view's full rectangle is now a quarter of it.
    SetProjection(0, 0, 2.0f * W, 2.0f * H, 0.0f);
    Rect(Gl::Quads, 0, 0, W, H);
    ProfilePass("pushed");
    SetProjection(0, 0, W, H, 0.0f);
    Renderer().PushMatrix();
    Renderer().Translate(W / 2, 0, 0); // half of it slides out on the right
    Rect(Gl::Quads, 0, 0, W, H);
    Renderer().PopMatrix();
    Rect(Gl::Quads, 0, 0, W / 4, H); // the pop restored the matrix
    profiler.EndFrame();
    EXPECT_NEAR(Pass(profiler, "scaled")->Frames[0].Covered, W * H * 0.25, 1.0);
    EXPECT_NEAR(Pass(profiler, "pushed")->Frames[0].Covered, W * H * 0.75, 1.0);
}

TEST(FrameProfileMedian, MiddleValueOrMeanOfTheTwoMiddleOnes) {
    EXPECT_EQ(Median({}), 0.0);
    EXPECT_EQ(Median({3.0}), 3.0);
    EXPECT_EQ(Median({5.0, 1.0, 3.0}), 3.0);
    EXPECT_EQ(Median({4.0, 1.0, 3.0, 2.0}), 2.5);
}

} // namespace
