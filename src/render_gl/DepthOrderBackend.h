// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Frames drawn in depth order on the GL backend. Software GL pays for every
// fragment it textures and blends, and a frame drawn back to front shades the
// sky and the far layers under terrain that later covers them. This backend
// holds a frame's calls back and sends them in two runs when the frame is
// finished (or before anything that reads or changes what was drawn):
//   first the draws that are opaque whatever lies below (blending and the
//   alpha test off, every colour written), the groups nearest to the viewer
//   first, with depth writes, each draw at a depth from its place in the
//   frame (a later draw is nearer; draws of one kind in a row share one);
//   then every other draw in the frame's order, depth-tested at its own
//   depth, with no depth writes.
// An opaque draw thus hides exactly what it hid before, the earlier pieces of
// its own group included, and the driver drops hidden fragments before
// texturing and blending them. Every draw sees the state it was given: the
// state at the start of each group is saved by the driver and put back.
// With PlainFrames set, no usable depth buffer or too few saved states,
// calls go straight through.
#pragma once

#include "render_gl/GlRenderBackend.h"

#include <cstdint>
#include <memory>

class TDepthOrderBackend : public TRenderBackend {
  public:
    explicit TDepthOrderBackend(std::unique_ptr<TGlRenderBackend> gl);

    // At most this many draws between two depth clears.
    static constexpr int32_t DepthSteps = 32000;

    void Viewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void ClearColor(float r, float g, float b, float a) override;
    void Clear(uint32_t mask) override;
    void Enable(uint32_t cap) override;
    void Disable(uint32_t cap) override;
    void EnableClientState(uint32_t array) override;
    void DisableClientState(uint32_t array) override;
    void BlendFunc(uint32_t src, uint32_t dst) override;
    void TexEnvMode(uint32_t mode) override;
    void BindTexture(uint32_t name) override;
    void AlphaFunc(uint32_t func, float ref) override;
    void DepthFunc(uint32_t func) override;
    void ColorMask(bool r, bool g, bool b, bool a) override;
    void Hint(uint32_t target, uint32_t mode) override;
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
    void TexCoord2f(float s, float t) override;
    void Color3ub(uint8_t r, uint8_t g, uint8_t b) override;
    void Color4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void Normal3f(float x, float y, float z) override;
    void PointSize(float size) override;
    void VertexPointer(const float* xy) override;
    void TexCoordPointer(const float* st) override;
    void ColorPointer(const uint8_t* rgba) override;
    void DrawArrays(uint32_t mode, int32_t first, int32_t count) override;
    uint32_t GenTexture() override;
    void DeleteTexture(uint32_t name) override;
    bool TexImage2D(uint32_t internalFormat, int32_t width, int32_t height, uint32_t format,
                    const uint8_t* pixels) override;
    void TexParameter(uint32_t pname, uint32_t value) override;
    void Lightfv(uint32_t light, uint32_t pname, const std::array<float, 4>& values) override;
    void Lightf(uint32_t light, uint32_t pname, float value) override;
    void Materialfv(uint32_t face, uint32_t pname, const std::array<float, 4>& values) override;
    void Materialf(uint32_t face, uint32_t pname, float value) override;
    void ColorMaterial(uint32_t face, uint32_t mode) override;
    void Finish() override;
    void CopyFrameToTexture(int32_t width, int32_t height) override;
    void ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, std::vector<uint8_t>& rgba) override;

    void Flush() override;
    TRenderBackend& Driver() override { return *Gl; }
    void SetSendMarks(std::function<void(const char*)> marks) override { Marks = std::move(marks); }

    // Whether frames can be drawn in depth order on this context at all.
    bool Usable() const { return DepthUsable && GroupLimit >= 2; }

  private:
    enum class TOp : uint8_t {
        Viewport,
        ClearColor,
        Enable,
        Disable,
        EnableClientState,
        DisableClientState,
        BlendFunc,
        TexEnvMode,
        BindTexture,
        AlphaFunc,
        ColorMask,
        Hint,
        MatrixMode,
        LoadIdentity,
        Ortho,
        Translate,
        Rotate,
        PushMatrix,
        PopMatrix,
        Begin,
        End,
        Vertex,
        TexCoord,
        Color3,
        Color4,
        Normal,
        PointSize,
        DrawArrays,
        Lightfv,
        Lightf,
        Materialfv,
        Materialf,
        ColorMaterial,
    };
    // One held-back call. A Begin or DrawArrays is a draw: A its mode,
    // Opaque its kind, B its depth step (given when the frame is sent). A Begin's C is its End's
    // index (0 while open); a DrawArrays' C and D are where its copied
    // positions (then texture coordinates) and colours start, E its count
    // and Arrays which of the three it has (1, 2, 4).
    struct TCall {
        TOp Op;
        bool Opaque = false;
        uint8_t Arrays = 0;
        uint32_t A = 0, B = 0, C = 0, D = 0, E = 0;
        std::array<float, 4> F{};
    };
    enum class TRun { Straight, OpaqueDraws, OtherDraws, StateOnly };

    bool Holding() const { return !Calls.empty(); }
    void Hold(TOp op, uint32_t a = 0, uint32_t b = 0, std::array<float, 4> f = {});
    // Whether the next draw may be held back; sends what is held first if it
    // may not, or if the depth order is used up.
    bool StartDraw();
    bool OpaqueNow() const;
    double DepthOf(uint32_t place) const;
    void DirectDraw();
    void Send(size_t from, size_t to, TRun run);
    void SendCall(const TCall& c);
    void SendArrays(const TCall& c);
    void DepthFor(TRun run);
    void RestoreAfterSend();

    std::unique_ptr<TGlRenderBackend> Gl;
    std::function<void(const char*)> Marks;
    bool DepthUsable = false;
    int32_t GroupLimit = 0;

    std::vector<TCall> Calls;
    std::vector<double> Doubles; // the Ortho calls' arguments
    std::vector<float> Floats;   // copied client arrays
    std::vector<uint8_t> Bytes;
    std::vector<size_t> OpaqueDraws; // indices of the held opaque draws

    // The state the game has set, as far as the depth order needs it.
    bool BlendOn = false, AlphaTestOn = false, DepthTestOn = false;
    bool ColourWritten = true;
    uint32_t DepthFn = 0x0201; // GL_LESS
    uint32_t ArraysOn = 0;     // 1 positions, 2 texture coordinates, 4 colours, 8 any other
    const float* ArrayXY = nullptr;
    const float* ArraySt = nullptr;
    const uint8_t* ArrayRgba = nullptr;
    size_t OpenBegin = SIZE_MAX; // the held Begin without its End yet

    // The depth buffer: the next free depth step, and whether anything but the
    // depth order wrote it since its last clear.
    uint32_t NextPlace = 0;
    uint32_t SegmentBase = 0; // the first depth of what is held
    uint32_t SentDepth = UINT32_MAX;
    bool DepthDirty = true;
    bool ClearDepthFirst = false;
};

// The game's GL backend for a context made current just now: depth-ordered
// frames in front of the driver when the context allows them.
std::unique_ptr<TRenderBackend> MakeGlRenderBackend();
