// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/FrameProfile.h"

#include "render/RenderContext.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

// The constructor of TFrameProfiler sets this and its destructor clears it; ProfilePass tests it
// before marking.
TFrameProfiler* FrameProfiler = nullptr;

namespace {
// The steady clock never steps back, so pass times are not disturbed by wall-clock changes.
double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

using TPoint = std::array<double, 2>;

// The area of a triangle's part inside the rectangle (Sutherland–Hodgman
// against the four sides, then the shoelace formula).
double ClippedArea(const TPoint& a, const TPoint& b, const TPoint& c, double x0, double y0, double x1,
                   double y1) {
    // The polygon starts as the triangle, and each clip keeps the part on the inside of one
    // rectangle side. It can grow to seven corners or become empty, and an empty polygon gives
    // area 0.
    std::vector<TPoint> poly{a, b, c}, next;
    auto clip = [&](auto inside, auto cross) {
        next.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const TPoint& p = poly[i];
            const TPoint& q = poly[(i + 1) % poly.size()];
            const bool pin = inside(p), qin = inside(q);
            if (pin) next.push_back(p);
            // An edge whose ends lie on different sides adds its crossing point. Because the ends
            // differ in that coordinate, atX and atY never divide by zero.
            if (pin != qin) next.push_back(cross(p, q));
        }
        poly.swap(next);
    };
    auto atX = [](const TPoint& p, const TPoint& q, double x) {
        const double t = (x - p[0]) / (q[0] - p[0]);
        return TPoint{x, p[1] + (q[1] - p[1]) * t};
    };
    auto atY = [](const TPoint& p, const TPoint& q, double y) {
        const double t = (y - p[1]) / (q[1] - p[1]);
        return TPoint{p[0] + (q[0] - p[0]) * t, y};
    };
    // For example, the triangle (0,0), (10,0), (0,10) against the rectangle 0..5 × 0..5 leaves the
    // whole 5 × 5 square, so the area is 25 of the triangle's 50.
    clip([&](const TPoint& p) { return p[0] >= x0; },
         [&](const TPoint& p, const TPoint& q) { return atX(p, q, x0); });
    clip([&](const TPoint& p) { return p[0] <= x1; },
         [&](const TPoint& p, const TPoint& q) { return atX(p, q, x1); });
    clip([&](const TPoint& p) { return p[1] >= y0; },
         [&](const TPoint& p, const TPoint& q) { return atY(p, q, y0); });
    clip([&](const TPoint& p) { return p[1] <= y1; },
         [&](const TPoint& p, const TPoint& q) { return atY(p, q, y1); });
    double area = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const TPoint& p = poly[i];
        const TPoint& q = poly[(i + 1) % poly.size()];
        area += p[0] * q[1] - q[0] * p[1];
    }
    // The shoelace sum is twice the signed area; taking fabs makes the winding order irrelevant.
    return std::fabs(area) * 0.5;
}
} // namespace

// The max with 1 keeps the viewport rectangle non-empty even when the cache holds zero.
TProfilingBackend::TProfilingBackend(std::unique_ptr<TRenderBackend> inner) : Inner(std::move(inner)) {
    // The viewport and blending as the caches know them; the matrices are
    // set again by every frame.
    ViewportRect = {0, 0, std::max(CachedViewportWidth, 1), std::max(CachedViewportHeight, 1)};
    BlendOn = CachedBlendOn;
}

void TProfilingBackend::Viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    ViewportRect = {x, y, width, height};
    Inner->Viewport(x, y, width, height);
}
void TProfilingBackend::Clear(uint32_t mask) {
    // A clear fills the whole viewport once.
    if (Counts && (mask & Gl::ColorBufferBit)) Counts->Covered += double(ViewportRect[2]) * ViewportRect[3];
    Inner->Clear(mask);
}
void TProfilingBackend::Enable(uint32_t cap) {
    if (cap == Gl::Blend) {
        // Only real on/off transitions count here, whereas every BlendFunc call counts, changed or
        // not.
        if (!BlendOn && Counts) ++Counts->BlendChanges;
        BlendOn = true;
    }
    Inner->Enable(cap);
}
void TProfilingBackend::Disable(uint32_t cap) {
    if (cap == Gl::Blend) {
        if (BlendOn && Counts) ++Counts->BlendChanges;
        BlendOn = false;
    }
    Inner->Disable(cap);
}
void TProfilingBackend::BlendFunc(uint32_t src, uint32_t dst) {
    if (Counts) ++Counts->BlendChanges;
    Inner->BlendFunc(src, dst);
}
void TProfilingBackend::BindTexture(uint32_t name) {
    if (Counts) ++Counts->Binds;
    Inner->BindTexture(name);
}
void TProfilingBackend::MatrixMode(uint32_t mode) {
    Mode = mode;
    Inner->MatrixMode(mode);
}
void TProfilingBackend::LoadIdentity() {
    // Stack() follows the matrix mode last set, so these copies track the inner backend's
    // matrices, which FlushBatch needs to place vertices in the window.
    Stack().back() = IdentityMatrix();
    Inner->LoadIdentity();
}
void TProfilingBackend::Ortho(double left, double right, double bottom, double top, double zNear,
                              double zFar) {
    Stack().back() = MultiplyMatrix(Stack().back(), OrthoMatrix(left, right, bottom, top, zNear, zFar));
    Inner->Ortho(left, right, bottom, top, zNear, zFar);
}
void TProfilingBackend::Translate(float x, float y, float z) {
    Stack().back() = MultiplyMatrix(Stack().back(), TranslateMatrix(x, y, z));
    Inner->Translate(x, y, z);
}
void TProfilingBackend::Rotate(float degrees, float x, float y, float z) {
    Stack().back() = MultiplyMatrix(Stack().back(), RotateMatrix(degrees, x, y, z));
    Inner->Rotate(degrees, x, y, z);
}
void TProfilingBackend::PushMatrix() {
    Stack().push_back(Stack().back());
    Inner->PushMatrix();
}
void TProfilingBackend::PopMatrix() {
    // At least one matrix stays, so back() remains valid; the pop is still passed on.
    if (Stack().size() > 1) Stack().pop_back();
    Inner->PopMatrix();
}
void TProfilingBackend::Begin(uint32_t mode) {
    BatchMode = int32_t(mode);
    Batch.clear();
    Inner->Begin(mode);
}
void TProfilingBackend::End() {
    FlushBatch();
    BatchMode = -1;
    Inner->End();
}
void TProfilingBackend::Vertex2f(float x, float y) {
    // Vertices are kept only inside Begin/End and while a pass is counted; otherwise they just
    // pass through.
    if (BatchMode >= 0 && Counts) Batch.push_back({x, y});
    Inner->Vertex2f(x, y);
}
void TProfilingBackend::PointSize(float size) {
    PointSide = size;
    Inner->PointSize(size);
}
void TProfilingBackend::VertexPointer(const float* xy) {
    ArrayXY = xy;
    Inner->VertexPointer(xy);
}
void TProfilingBackend::DrawArrays(uint32_t mode, int32_t first, int32_t count) {
    // The vertex pointer set by VertexPointer is read as x,y pairs and sent through the same batch
    // path as Begin/End. A negative first or an empty count is passed on uncounted.
    if (Counts && ArrayXY && count > 0 && first >= 0) {
        BatchMode = int32_t(mode);
        Batch.clear();
        for (int32_t i = first; i < first + count; ++i)
            Batch.push_back({ArrayXY[2 * i], ArrayXY[2 * i + 1]});
        FlushBatch();
        BatchMode = -1;
    }
    Inner->DrawArrays(mode, first, count);
}

void TProfilingBackend::CountTriangle(const TPoint& a, const TPoint& b, const TPoint& c) {
    // Every triangle counts, even one wholly off screen; only its clipped area adds to coverage.
    ++Counts->Triangles;
    const double area = ClippedArea(a, b, c, ViewportRect[0], ViewportRect[1],
                                    ViewportRect[0] + ViewportRect[2], ViewportRect[1] + ViewportRect[3]);
    Counts->Covered += area;
    if (BlendOn) Counts->Blended += area;
}

void TProfilingBackend::FlushBatch() {
    // Vertices count even when too few to make a primitive.
    if (!Counts || BatchMode < 0) return;
    const size_t n = Batch.size();
    Counts->Vertices += int64_t(n);
    if (n == 0) return;
    std::vector<TPoint> w(n);
    {
        // Projection × modelview maps each vertex to normalized coordinates, −1..1, which are then
        // scaled into the viewport: with x 0 and width 800, nx 0 lands at 400.
        const TMatrix4 m = MultiplyMatrix(ProjectionStack.back(), ModelViewStack.back());
        for (size_t i = 0; i < n; ++i) {
            double nx = 0.0, ny = 0.0;
            TransformPoint(m, Batch[i][0], Batch[i][1], nx, ny);
            w[i] = {ViewportRect[0] + (nx + 1.0) * 0.5 * ViewportRect[2],
                    ViewportRect[1] + (ny + 1.0) * 0.5 * ViewportRect[3]};
        }
    }
    // Triangles take n/3 with leftovers dropped, strips and fans take n − 2, and each quad becomes
    // two triangles.
    switch (uint32_t(BatchMode)) {
    case Gl::Triangles:
        for (size_t i = 0; i + 2 < n; i += 3)
            CountTriangle(w[i], w[i + 1], w[i + 2]);
        break;
    case Gl::TriangleStrip:
        for (size_t i = 0; i + 2 < n; ++i)
            CountTriangle(w[i], w[i + 1], w[i + 2]);
        break;
    case Gl::TriangleFan:
        for (size_t i = 1; i + 1 < n; ++i)
            CountTriangle(w[0], w[i], w[i + 1]);
        break;
    case Gl::Quads:
        for (size_t i = 0; i + 3 < n; i += 4) {
            CountTriangle(w[i], w[i + 1], w[i + 2]);
            CountTriangle(w[i], w[i + 2], w[i + 3]);
        }
        break;
    case Gl::Points: {
        // Points are squares of the point size, at least 1, unclipped, and add no triangles.
        const double side = std::max(1.0f, PointSide);
        Counts->Covered += double(n) * side * side;
        if (BlendOn) Counts->Blended += double(n) * side * side;
        break;
    }
    default: // lines cover next to nothing
        break;
    }
    Batch.clear();
}

TFrameProfiler::TFrameProfiler() {
    // The counting backend is made with no inner backend, and its raw pointer is kept before
    // ownership moves. The exchange installs it and hands back the previous backend, which becomes
    // its Inner.
    auto counting = std::make_unique<TProfilingBackend>(nullptr);
    Counting = counting.get();
    Counting->Inner = ExchangeRenderBackend(std::move(counting));
    FrameProfiler = this;
    // A backend that holds the frame back sends it in parts at its end: each is a pass of its own.
    Counting->Inner->SetSendMarks([this](const char* name) { Mark(name); });
}

TFrameProfiler::~TFrameProfiler() {
    FrameProfiler = nullptr;
    // Cleared first, so the real backend no longer calls Mark on this profiler once it is gone.
    Counting->Inner->SetSendMarks(nullptr);
    // The counting backend goes; the real one is back in its place.
    std::unique_ptr<TRenderBackend> real = std::move(Counting->Inner);
    // The exchange returns the counting backend; this local owns it and destroys it on return.
    std::unique_ptr<TRenderBackend> counting = ExchangeRenderBackend(std::move(real));
}

void TFrameProfiler::BeginFrame() {
    // Frame starts at −1, so the first frame is 0. Every known pass grows to Frame + 1 entries,
    // leaving zeros where it does not run.
    ++Frame;
    for (auto& p : Figures)
        p.Frames.resize(size_t(Frame) + 1);
    // Draining earlier work here keeps it from being charged to this frame.
    Counting->Inner->Finish();
    FrameStart = PassStart = NowMs();
    // With no current pass, the mark's EndPass charges time to nobody.
    Current = -1;
    Mark("frame setup");
}

void TFrameProfiler::EndPass() {
    // Only what reached the driver: a held frame is not sent pass by pass.
    Counting->Inner->Driver().Finish();
    const double now = NowMs();
    if (Current >= 0) Figures[size_t(Current)].Frames[size_t(Frame)].Ms += now - PassStart;
    PassStart = now;
    // Between passes nothing is counted until Mark points Counts at the new entry.
    Counting->Counts = nullptr;
    Current = -1;
}

void TFrameProfiler::Mark(const std::string& name) {
    // Marks before the first BeginFrame are ignored.
    if (Frame < 0) return;
    EndPass();
    auto it =
        std::find_if(Figures.begin(), Figures.end(), [&](const TPassFigures& p) { return p.Name == name; });
    if (it == Figures.end()) {
        // A name first seen in frame 5 gets six zeroed entries, so earlier frames read as zero for
        // it.
        Figures.push_back({name, std::vector<TPassCounts>(size_t(Frame) + 1)});
        it = Figures.end() - 1;
    }
    Current = int32_t(it - Figures.begin());
    // This pointer stays valid until the next BeginFrame resizes Frames; by then EndFrame's
    // EndPass has cleared it.
    Counting->Counts = &it->Frames[size_t(Frame)];
    // The mark itself is not the pass's time.
    PassStart = NowMs();
}

void TFrameProfiler::EndFrame() {
    if (Frame < 0) return;
    // Flushing first sends a held frame, so its parts are marked and timed before the last pass
    // closes.
    Counting->Inner->Flush();
    EndPass();
    // The total covers the whole frame, including setup and any gaps between passes.
    Totals.push_back(NowMs() - FrameStart);
}

double TimeFullScreenPass(bool blended, bool textured) {
    TRenderBackend& r = Renderer();
    // The unit is the driver's plain pass, whatever order frames are drawn in.
    r.Flush();
    // This sets PlainFrames for the timing and restores its previous value however the function
    // returns.
    struct TPlain {
        bool Was = PlainFrames;
        TPlain() { PlainFrames = true; }
        ~TPlain() { PlainFrames = Was; }
    } plain;
    static uint32_t QuadTexture = 0, QuadGeneration = 0;
    // The texture is remembered per context generation; a new context forgets the old name, so it
    // is made again.
    if (QuadGeneration != RenderContextGeneration()) QuadTexture = 0;
    if (textured && !QuadTexture) {
        QuadGeneration = RenderContextGeneration();
        // A 1024 × 1024 picture of noise, fully opaque: every texel differs.
        constexpr int32_t Side = 1024;
        std::vector<uint8_t> pixels(size_t(Side) * Side * 4);
        // The fixed seed gives the same pixels on every run; every fourth byte is the alpha, set
        // to 255.
        uint32_t seed = 12345;
        for (size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 134775813u + 1u;
            pixels[i] = (i % 4 == 3) ? 255 : uint8_t(seed >> 24);
        }
        QuadTexture = r.GenTexture();
        r.BindTexture(QuadTexture);
        r.TexParameter(Gl::TextureMinFilter, Gl::Linear);
        r.TexParameter(Gl::TextureMagFilter, Gl::Linear);
        r.TexImage2D(Gl::Rgba8, Side, Side, Gl::Rgba, pixels.data());
    }
    // Ortho(0, w, h, 0) puts the origin top left with y going down, so the quad covers exactly the
    // viewport.
    const int32_t w = std::max(CachedViewportWidth, 1), h = std::max(CachedViewportHeight, 1);
    r.MatrixMode(Gl::Projection);
    r.LoadIdentity();
    r.Ortho(0.0, double(w), double(h), 0.0, 0.0, 1000.0);
    r.MatrixMode(Gl::ModelView);
    r.LoadIdentity();
    r.Disable(Gl::Lighting);
    r.Disable(Gl::AlphaTest);
    if (blended) {
        r.Enable(Gl::Blend);
        r.BlendFunc(Gl::SrcAlpha, Gl::OneMinusSrcAlpha);
    } else {
        r.Disable(Gl::Blend);
    }
    if (textured) {
        r.Enable(Gl::Texture2D);
        r.BindTexture(QuadTexture);
        r.TexEnvMode(Gl::Modulate);
    } else {
        r.Disable(Gl::Texture2D);
    }
    // With blending on, an alpha of 250 makes each pixel mix with the one beneath it.
    r.Color4ub(255, 255, 255, 250);
    // This Finish keeps queued work out of the timing, and the one after End waits for the quad
    // itself.
    r.Finish();
    const double start = NowMs();
    r.Begin(Gl::Quads);
    r.TexCoord2f(0.0f, 0.0f);
    r.Vertex2f(0.0f, 0.0f);
    r.TexCoord2f(1.0f, 0.0f);
    r.Vertex2f(float(w), 0.0f);
    r.TexCoord2f(1.0f, 1.0f);
    r.Vertex2f(float(w), float(h));
    r.TexCoord2f(0.0f, 1.0f);
    r.Vertex2f(0.0f, float(h));
    r.End();
    r.Finish();
    const double ms = NowMs() - start;
    // Back to the state every frame starts from; the caches forget what was bound.
    r.Enable(Gl::Blend);
    r.BlendFunc(Gl::SrcAlpha, Gl::OneMinusSrcAlpha);
    r.Enable(Gl::Texture2D);
    r.Enable(Gl::AlphaTest);
    r.Color4ub(255, 255, 255, 255);
    // Resetting to NoCache keeps the next state call from being skipped on a stale cached value.
    CachedTexture = NoCache;
    CachedBlendSrc = CachedBlendDst = NoCache;
    CachedTexEnv = NoCache;
    CachedLighting = false;
    return ms;
}

double Median(std::vector<double> values) {
    // For an even count the two middle values are averaged: {4, 1, 3, 2} gives 2.5.
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::string FormatFrameProfile(const TFrameProfiler& profiler, double fullScreenMs, int32_t viewWidth,
                               int32_t viewHeight) {
    // Without a full-screen timing the unit is 1, so the passes column repeats the milliseconds.
    const double unit = fullScreenMs > 0.0 ? fullScreenMs : 1.0;
    // Coverage is shown in screens: 2.0 means every viewport pixel was drawn twice.
    const double screen = std::max(1.0, double(viewWidth) * double(viewHeight));
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%-22s %8s %7s %7s %7s %6s %6s %8s %8s\n", "pass", "ms", "passes",
                  "tris", "verts", "binds", "blends", "covered", "blended");
    out += line;
    const std::vector<double>& totals = profiler.FrameTotals();
    // The counts come from the frame whose total is the median one.
    size_t medianFrame = 0;
    // The median frame is the one whose total lies closest to the median, with ties kept at the
    // earliest. Totals 10, 12, 30 pick frame 1.
    if (!totals.empty()) {
        const double m = Median(totals);
        for (size_t f = 0; f < totals.size(); ++f)
            if (std::fabs(totals[f] - m) < std::fabs(totals[medianFrame] - m)) medianFrame = f;
    }
    for (const TPassFigures& p : profiler.Passes()) {
        std::vector<double> ms;
        for (const TPassCounts& c : p.Frames)
            ms.push_back(c.Ms);
        const double med = Median(ms);
        // A pass with no entry for that frame shows zeros.
        const TPassCounts c = medianFrame < p.Frames.size() ? p.Frames[medianFrame] : TPassCounts{};
        // A pass that drew nothing and took no time is left out.
        if (med < 0.005 && c.Vertices == 0 && c.Covered == 0.0 && c.Binds == 0 && c.BlendChanges == 0)
            continue;
        std::snprintf(line, sizeof line, "%-22s %8.2f %7.2f %7lld %7lld %6lld %6lld %8.2f %8.2f\n",
                      p.Name.c_str(), med, med / unit, (long long)c.Triangles, (long long)c.Vertices,
                      (long long)c.Binds, (long long)c.BlendChanges, c.Covered / screen, c.Blended / screen);
        out += line;
    }
    // The total line uses the same median and the same unit as the pass lines.
    const double total = Median(totals);
    std::snprintf(line, sizeof line, "total %.1f ms = %.1f passes\n", total, total / unit);
    out += line;
    return out;
}
