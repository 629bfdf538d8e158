// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The frame profile: what each pass of a frame costs the driver. While a
// profiler is installed it stands between the game and the real backend,
// passing every call on and counting per pass: time (with a Finish before
// and after), triangles, vertices, texture binds, blend changes and the
// pixels the pass's triangles cover in the viewport. With no profiler the
// pass marks cost one test of a null pointer.
#pragma once

#include "render/RenderBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFrameProfiler;
// Set while a profile runs; null otherwise.
extern TFrameProfiler* FrameProfiler;

// What one pass did in one frame.
struct TPassCounts {
    double Ms = 0.0;
    int64_t Triangles = 0;
    int64_t Vertices = 0;
    int64_t Binds = 0;
    int64_t BlendChanges = 0;
    double Covered = 0.0; // pixels, counted once per triangle that covers them
    double Blended = 0.0; // of those, the ones drawn with blending on
};

struct TPassFigures {
    std::string Name;
    std::vector<TPassCounts> Frames; // one per profiled frame, zero where the pass did not run
};

// Forwards every call to the backend it wraps and counts what it sees.
class TProfilingBackend : public TRenderBackend {
  public:
    explicit TProfilingBackend(std::unique_ptr<TRenderBackend> inner);
    std::unique_ptr<TRenderBackend> Inner;
    TPassCounts* Counts = nullptr; // where calls are counted now; null counts nothing

    void Viewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void ClearColor(float r, float g, float b, float a) override { Inner->ClearColor(r, g, b, a); }
    void Clear(uint32_t mask) override;
    void Enable(uint32_t cap) override;
    void Disable(uint32_t cap) override;
    void EnableClientState(uint32_t array) override { Inner->EnableClientState(array); }
    void DisableClientState(uint32_t array) override { Inner->DisableClientState(array); }
    void BlendFunc(uint32_t src, uint32_t dst) override;
    void TexEnvMode(uint32_t mode) override { Inner->TexEnvMode(mode); }
    void BindTexture(uint32_t name) override;
    void AlphaFunc(uint32_t func, float ref) override { Inner->AlphaFunc(func, ref); }
    void DepthFunc(uint32_t func) override { Inner->DepthFunc(func); }
    void ColorMask(bool r, bool g, bool b, bool a) override { Inner->ColorMask(r, g, b, a); }
    void Hint(uint32_t target, uint32_t mode) override { Inner->Hint(target, mode); }
    void MatrixMode(uint32_t mode) override;
    void LoadIdentity() override;
    void Ortho(double left, double right, double bottom, double top, double zNear, double zFar) override;
    void Translate(float x, float y, float z) override;
    void Rotate(float degrees, float x, float y, float z) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void Begin(uint32_t mode) override;
    void End() override;
    void Vertex2f(float x, float y) override;
    void TexCoord2f(float s, float t) override { Inner->TexCoord2f(s, t); }
    void Color3ub(uint8_t r, uint8_t g, uint8_t b) override { Inner->Color3ub(r, g, b); }
    void Color4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override { Inner->Color4ub(r, g, b, a); }
    void Normal3f(float x, float y, float z) override { Inner->Normal3f(x, y, z); }
    void PointSize(float size) override;
    void VertexPointer(const float* xy) override;
    void TexCoordPointer(const float* st) override { Inner->TexCoordPointer(st); }
    void ColorPointer(const uint8_t* rgba) override { Inner->ColorPointer(rgba); }
    void DrawArrays(uint32_t mode, int32_t first, int32_t count) override;
    uint32_t GenTexture() override { return Inner->GenTexture(); }
    void DeleteTexture(uint32_t name) override { Inner->DeleteTexture(name); }
    bool TexImage2D(uint32_t internalFormat, int32_t width, int32_t height, uint32_t format,
                    const uint8_t* pixels) override {
        return Inner->TexImage2D(internalFormat, width, height, format, pixels);
    }
    void TexParameter(uint32_t pname, uint32_t value) override { Inner->TexParameter(pname, value); }
    void Lightfv(uint32_t light, uint32_t pname, const std::array<float, 4>& values) override {
        Inner->Lightfv(light, pname, values);
    }
    void Lightf(uint32_t light, uint32_t pname, float value) override { Inner->Lightf(light, pname, value); }
    void Materialfv(uint32_t face, uint32_t pname, const std::array<float, 4>& values) override {
        Inner->Materialfv(face, pname, values);
    }
    void Materialf(uint32_t face, uint32_t pname, float value) override {
        Inner->Materialf(face, pname, value);
    }
    void ColorMaterial(uint32_t face, uint32_t mode) override { Inner->ColorMaterial(face, mode); }
    void Finish() override { Inner->Finish(); }
    void Flush() override { Inner->Flush(); }
    TRenderBackend& Driver() override { return Inner->Driver(); }
    void SetSendMarks(std::function<void(const char*)> marks) override {
        Inner->SetSendMarks(std::move(marks));
    }
    void CopyFrameToTexture(int32_t width, int32_t height) override {
        Inner->CopyFrameToTexture(width, height);
    }
    void ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                    std::vector<uint8_t>& rgba) override {
        Inner->ReadPixels(x, y, width, height, rgba);
    }

  private:
    void CountTriangle(const std::array<double, 2>& a, const std::array<double, 2>& b,
                       const std::array<double, 2>& c);
    void FlushBatch();
    std::vector<TMatrix4>& Stack() { return Mode == Gl::Projection ? ProjectionStack : ModelViewStack; }
    std::vector<TMatrix4> ProjectionStack{IdentityMatrix()};
    std::vector<TMatrix4> ModelViewStack{IdentityMatrix()};
    uint32_t Mode = Gl::ModelView;
    std::array<int32_t, 4> ViewportRect{0, 0, 1, 1};
    bool BlendOn = false;
    float PointSide = 1.0f;
    int32_t BatchMode = -1;
    std::vector<std::array<float, 2>> Batch; // object coordinates of the open batch
    const float* ArrayXY = nullptr;
};

class TFrameProfiler {
  public:
    // Installs itself and its counting backend in front of the current one.
    TFrameProfiler();
    // Puts the real backend back.
    ~TFrameProfiler();
    TFrameProfiler(const TFrameProfiler&) = delete;
    TFrameProfiler& operator=(const TFrameProfiler&) = delete;

    // A frame starts: the driver is drained and the clock read.
    void BeginFrame();
    // The pass of this name starts (the one before ends). Passes of the same
    // name in one frame add up.
    void Mark(const std::string& name);
    // The frame's last pass ends.
    void EndFrame();

    const std::vector<TPassFigures>& Passes() const { return Figures; }
    const std::vector<double>& FrameTotals() const { return Totals; }
    TRenderBackend& Real() { return *Counting->Inner; }

  private:
    void EndPass();
    TProfilingBackend* Counting = nullptr;
    std::vector<TPassFigures> Figures;
    std::vector<double> Totals;
    int32_t Frame = -1;
    int32_t Current = -1;
    double PassStart = 0.0, FrameStart = 0.0;
};

inline void ProfilePass(const char* name) {
    if (FrameProfiler) FrameProfiler->Mark(name);
}
// "name N" for the layer numbered N.
inline void ProfilePass(const char* name, int32_t layer) {
    if (FrameProfiler) FrameProfiler->Mark(std::string(name) + " " + std::to_string(layer));
}

// One full-screen quad in the current viewport, timed with a Finish before
// and after: textured (a 1024 × 1024 opaque picture, made once per context)
// or not, blended or not. Milliseconds. Leaves the state a frame starts from.
double TimeFullScreenPass(bool blended, bool textured);

double Median(std::vector<double> values);

// The table: one line per pass (median milliseconds and that in full-screen
// passes, then the counts of the median frame), and the last line
// "total 18.2 ms = 3.4 passes".
std::string FormatFrameProfile(const TFrameProfiler& profiler, double fullScreenMs, int32_t viewWidth,
                               int32_t viewHeight);
