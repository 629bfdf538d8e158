// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/RenderContext.h"

#include "app/SiteTrace.h"
#include "render/NullRenderBackend.h"

#include <algorithm>
#include <cmath>

TFrameView FrameView;
bool PlainFrames = false;
TBox2 ViewRect;

// The cached values mirror the last state sent through the wrappers below so that repeated
// requests skip the backend; NoCache means not yet known, and ForgetCaches resets them whenever
// the backend changes.
uint32_t CachedTexture = NoCache;
uint32_t CachedBlendSrc = NoCache, CachedBlendDst = NoCache;
uint32_t CachedTexEnv = NoCache;
bool CachedLighting = false;
bool CachedBlendOn = true;
int32_t CachedViewportWidth = -1, CachedViewportHeight = -1;
// While true, the next SetViewport reaches the backend even if its size matches the cache.
bool ForceViewport = true;

namespace {
// Owns the current backend; Renderer falls back to Nowhere while it is null.
std::unique_ptr<TRenderBackend> Backend;

// Calls made while no context exists land here and go nowhere.
TNullRenderBackend& Nowhere() {
    // Built on first use and kept for the program's life, so its counters and state add up over
    // every call made with no context.
    static TNullRenderBackend nowhere;
    return nowhere;
}

// Run after each backend change, since the new backend's state has nothing to do with the cached
// values.
void ForgetCaches() {
    CachedTexture = NoCache;
    CachedBlendSrc = CachedBlendDst = NoCache;
    CachedTexEnv = NoCache;
    CachedLighting = false;
    CachedBlendOn = false; // as a new context starts
    CachedViewportWidth = CachedViewportHeight = -1;
    ForceViewport = true;
}

bool Finite(float v) {
    return std::isfinite(v);
}
} // namespace

// Callers always get a backend to call; draws with no context are counted by Nowhere and otherwise
// lost.
TRenderBackend& Renderer() {
    return Backend ? *Backend : Nowhere();
}

// Swaps the backend in with no setup, no generation bump and no cache reset, returning the
// previous one, which may be null; the caches keep what was sent to the previous backend.
std::unique_ptr<TRenderBackend> ExchangeRenderBackend(std::unique_ptr<TRenderBackend> backend) {
    std::swap(Backend, backend);
    return backend;
}

bool RenderContextReady() {
    return Backend != nullptr;
}

namespace {
// Rises on every init and every release that drops a backend, so a generation stored earlier that
// differs from this one shows the context was replaced or released since.
uint32_t ContextGeneration = 1;
} // namespace

uint32_t RenderContextGeneration() {
    return ContextGeneration;
}

// Releases any live backend first, which bumps the generation, then bumps it again for the new
// one, so an init over a live context advances it by two; a null backend leaves no context.
void InitRenderContext(std::unique_ptr<TRenderBackend> backend) {
    RecordSite(61001);
    ReleaseRenderContext();
    if (!backend) return;
    Backend = std::move(backend);
    ++ContextGeneration;
    TRenderBackend& gl = *Backend;
    gl.Disable(Gl::AlphaTest);
    gl.Disable(Gl::DepthTest);
    gl.Disable(Gl::CullFace);
    gl.Disable(Gl::Lighting);
    gl.Enable(Gl::Dither);
    gl.Disable(Gl::Normalize);
    gl.Disable(Gl::LineSmooth);
    gl.Disable(Gl::PolygonSmooth);
    gl.Enable(Gl::ColorMaterial);
    gl.Hint(Gl::PerspectiveCorrectionHint, Gl::Fastest);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(Gl::ColorBufferBit | Gl::DepthBufferBit);
    // Reset after the setup calls, which went straight to the backend and not through the cached
    // wrappers.
    ForgetCaches();
    // The two capture textures of level switching belong to the texture
    // library; the game start creates them right after this.
}

// With no context this does nothing and the generation stays the same.
void ReleaseRenderContext() {
    RecordSite(61002);
    if (!Backend) return;
    Backend.reset();
    ++ContextGeneration;
    ForgetCaches();
}

void ResetRenderState() {
    RecordSite(61003);
    ReleaseRenderContext();
    FrameView = TFrameView{};
    ViewRect = TBox2{};
    // Repeated because ReleaseRenderContext returns before its own reset when no backend exists.
    ForgetCaches();
}

// Each side is raised to at least 1; if either exceeds 1024, both shrink by one factor and keep
// their ratio. Example: 2048 × 1536 gives scale min(0.5, 0.667) = 0.5, so 1024 × 768.
void FitCaptureSize(int32_t viewWidth, int32_t viewHeight, int32_t& width, int32_t& height) {
    RecordSite(61004);
    width = std::max(viewWidth, 1);
    height = std::max(viewHeight, 1);
    if (width > 1024 || height > 1024) {
        double scale = std::min(1024.0 / width, 1024.0 / height);
        width = std::clamp(int32_t(width * scale), 1, 1024);
        height = std::clamp(int32_t(height * scale), 1, 1024);
    }
}

// Sets the frame's state in order: viewport (the capture size while capturing), projection (which
// leaves modelview mode current), blending, depth, alpha test, texturing and client arrays.
void BeginFrame() {
    RecordSite(61005);
    TRenderBackend& gl = Renderer();
    if (FrameView.Capturing)
        SetViewport(FrameView.CaptureWidth, FrameView.CaptureHeight);
    else
        SetViewport(FrameView.ViewWidth, FrameView.ViewHeight);
    const TBox2& v = FrameView.View;
    SetProjection(v.Left, v.Top, v.Right, v.Bottom, FrameView.CameraRoll);
    ResetBlending();
    gl.Disable(Gl::DepthTest);
    gl.DepthFunc(Gl::Always);
    gl.Enable(Gl::AlphaTest);
    gl.AlphaFunc(Gl::Greater, 0.0f);
    gl.Enable(Gl::Texture2D);
    gl.EnableClientState(Gl::VertexArray);
    gl.DisableClientState(Gl::IndexArray);
    gl.DisableClientState(Gl::NormalArray);
    gl.DisableClientState(Gl::EdgeFlagArray);
    // The current colour and normal only take inside a batch on some drivers.
    gl.Begin(Gl::Triangles);
    gl.Color3ub(255, 255, 255);
    gl.Normal3f(0.0f, 0.0f, -1.0f);
    gl.End();
}

// Returns the axis-aligned box around the rect turned about its centre; a zero or non-finite roll
// returns rect as it is. Example: a 10 × 10 square rolled 45 degrees gives a box about 14.14 wide.
TBox2 RolledViewRect(const TBox2& rect, float rollDegrees) {
    RecordSite(61006);
    if (rollDegrees == 0.0f || !Finite(rollDegrees)) return rect;
    TVec2 centre{(rect.Left + rect.Right) * 0.5f, (rect.Top + rect.Bottom) * 0.5f};
    TVec2 corners[4] = {
        {rect.Left, rect.Top}, {rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left, rect.Bottom}};
    float a = float(rollDegrees * DegToRad);
    // The box starts as the centre point and grows to take in each turned corner.
    TBox2 box{centre.X, centre.Y, centre.X, centre.Y};
    for (TVec2 c : corners) {
        TVec2 d = c - centre;
        ::Rotate(d, a);
        TVec2 p = centre + d;
        box.Left = std::min(box.Left, p.X);
        box.Right = std::max(box.Right, p.X);
        box.Top = std::min(box.Top, p.Y);
        box.Bottom = std::max(box.Bottom, p.Y);
    }
    return box;
}

// ViewRect gets the rolled box whenever a level exists and the roll is finite, but the matrix
// turns only when RollOn is also set and the roll is not zero. The translate, rotate,
// translate-back sequence spins the view about the rect's centre; the call always ends in
// modelview mode.
void SetProjection(float left, float top, float right, float bottom, float rollDegrees) {
    RecordSite(61007);
    TBox2 rect{left, top, right, bottom};
    bool rolled = FrameView.HasLevel && Finite(rollDegrees);
    ViewRect = rolled ? RolledViewRect(rect, rollDegrees) : rect;
    TRenderBackend& gl = Renderer();
    gl.MatrixMode(Gl::Projection);
    gl.LoadIdentity();
    // A flat or broken rectangle keeps the identity rather than a matrix of infinities.
    bool usable =
        Finite(left) && Finite(top) && Finite(right) && Finite(bottom) && left != right && top != bottom;
    if (usable) {
        gl.Ortho(left, right, bottom, top, 0.0, 1000.0);
        if (rolled && FrameView.RollOn && rollDegrees != 0.0f) {
            float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
            gl.Translate(cx, cy, 0.0f);
            gl.Rotate(rollDegrees, 0.0f, 0.0f, 1.0f);
            gl.Translate(-cx, -cy, 0.0f);
        }
    }
    gl.MatrixMode(Gl::ModelView);
}

// Acts on whichever stack is current: moving the point to the origin, turning and moving back
// makes point the centre of the turn.
void RotateAbout(TVec2 point, float degrees) {
    RecordSite(61008);
    TRenderBackend& gl = Renderer();
    gl.Translate(point.X, point.Y, 0.0f);
    gl.Rotate(degrees, 0.0f, 0.0f, 1.0f);
    gl.Translate(-point.X, -point.Y, 0.0f);
}

// Sends all four states unconditionally and then records them, so the caches agree with the
// backend afterwards whatever they held before.
void ResetBlending() {
    RecordSite(61009);
    TRenderBackend& gl = Renderer();
    gl.Enable(Gl::Blend);
    gl.BlendFunc(Gl::SrcAlpha, Gl::OneMinusSrcAlpha);
    gl.TexEnvMode(Gl::Modulate);
    gl.Disable(Gl::Lighting);
    CachedBlendSrc = Gl::SrcAlpha;
    CachedBlendDst = Gl::OneMinusSrcAlpha;
    CachedTexEnv = Gl::Modulate;
    CachedLighting = false;
    CachedBlendOn = true;
}

// The edit view forces blending on; nothing is sent when the cache already matches.
void SetBlending(bool on) {
    if (FrameView.EditView) on = true;
    if (on == CachedBlendOn) return;
    if (on)
        Renderer().Enable(Gl::Blend);
    else
        Renderer().Disable(Gl::Blend);
    CachedBlendOn = on;
}

// True when a source pixel of alpha 1 replaces the destination: every allowed pair (SrcAlpha or
// One with OneMinusSrcAlpha or Zero) gives the source colour at alpha 1. A NoCache pair and the
// edit view give false.
bool BlendKeepsOpaque() {
    if (FrameView.EditView) return false;
    return (CachedBlendSrc == Gl::SrcAlpha || CachedBlendSrc == Gl::One) &&
           (CachedBlendDst == Gl::OneMinusSrcAlpha || CachedBlendDst == Gl::Zero);
}

void BindTexture(uint32_t name) {
    RecordSite(61010);
    if (name == CachedTexture) return;
    Renderer().BindTexture(name);
    CachedTexture = name;
}

void SetBlend(uint32_t src, uint32_t dst) {
    RecordSite(61011);
    // The edit view forces plain alpha blending whatever the caller asks.
    if (FrameView.EditView) {
        src = Gl::SrcAlpha;
        dst = Gl::OneMinusSrcAlpha;
    }
    if (src == CachedBlendSrc && dst == CachedBlendDst) return;
    Renderer().BlendFunc(src, dst);
    CachedBlendSrc = src;
    CachedBlendDst = dst;
}

void SetTexEnv(uint32_t mode) {
    RecordSite(61012);
    if (FrameView.EditView) mode = Gl::Modulate;
    if (mode == CachedTexEnv) return;
    Renderer().TexEnvMode(mode);
    CachedTexEnv = mode;
}

void SetLighting(bool on) {
    RecordSite(61013);
    // Lighting stays off in the edit view and while the frame has no active lights.
    if (FrameView.EditView || !FrameView.LightsActive) on = false;
    if (on == CachedLighting) return;
    if (on)
        Renderer().Enable(Gl::Lighting);
    else
        Renderer().Disable(Gl::Lighting);
    CachedLighting = on;
}

void SetViewport(int32_t width, int32_t height) {
    RecordSite(61014);
    // A minimized or flattened window has no area to draw into.
    if (width < 1 || height < 1) return;
    // A same-size repeat is skipped unless ForceViewport demands one send; the origin is always 0,
    // 0.
    if (!ForceViewport && width == CachedViewportWidth && height == CachedViewportHeight) return;
    Renderer().Viewport(0, 0, width, height);
    CachedViewportWidth = width;
    CachedViewportHeight = height;
    ForceViewport = false;
}

// Texturing is switched off for the lines and back on afterwards, so Texture2D is enabled after
// this whatever it was before; the colour stays current.
void DrawRectOutline(const TBox2& box, TColor4 colour) {
    RecordSite(61015);
    TRenderBackend& gl = Renderer();
    gl.Disable(Gl::Texture2D);
    gl.Color4ub(colour.R, colour.G, colour.B, colour.A);
    gl.Begin(Gl::LineLoop);
    gl.Vertex2f(box.Left, box.Top);
    gl.Vertex2f(box.Right, box.Top);
    gl.Vertex2f(box.Right, box.Bottom);
    gl.Vertex2f(box.Left, box.Bottom);
    gl.End();
    gl.Enable(Gl::Texture2D);
}

// Four triangles, one per quadrant, each from the point out to (size, 0.65 size) and (0.65 size,
// size) with that quadrant's signs. Example: size 10 gives (0, 0), (10, 6.5), (6.5, 10) relative
// to the point, twelve vertices in all.
void DrawMarker(TVec2 point, TColor4 colour, float size) {
    RecordSite(61016);
    TRenderBackend& gl = Renderer();
    gl.Disable(Gl::Texture2D);
    gl.Color4ub(colour.R, colour.G, colour.B, colour.A);
    gl.Begin(Gl::Triangles);
    const float near = 0.65f * size;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            gl.Vertex2f(point.X, point.Y);
            gl.Vertex2f(point.X + sx * size, point.Y + sy * near);
            gl.Vertex2f(point.X + sx * near, point.Y + sy * size);
        }
    gl.End();
    gl.Enable(Gl::Texture2D);
}
