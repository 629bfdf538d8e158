// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/NullRenderBackend.h"

#include "app/SiteTrace.h"
#include "vecmath/VecMath.h"

#include <cmath>

// Column-major identity: element (row, col) sits at col * 4 + row, so indices 0, 5, 10 and 15 are
// the diagonal.
TMatrix4 IdentityMatrix() {
    TMatrix4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

// Returns a · b in column-major order, so b acts on a column vector first and a second;
// MultiplyTop passes the stack top as a, which makes each new matrix act on vertices before the
// ones already on the stack.
TMatrix4 MultiplyMatrix(const TMatrix4& a, const TMatrix4& b) {
    TMatrix4 r{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = s;
        }
    return r;
}

// Maps left … right and bottom … top onto -1 … 1, and zNear … zFar onto 1 … -1 with depth negated.
// Example: left 0, right 800 gives m[0] = 2 / 800 = 0.0025 and m[12] = -800 / 800 = -1, so x 0
// lands on -1 and x 800 on 1.
TMatrix4 OrthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar) {
    TMatrix4 m = IdentityMatrix();
    // A flat rectangle has no projection; GL refuses it too and keeps the stack.
    if (right == left || top == bottom || zFar == zNear) return m;
    m[0] = 2.0 / (right - left);
    m[5] = 2.0 / (top - bottom);
    m[10] = -2.0 / (zFar - zNear);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(zFar + zNear) / (zFar - zNear);
    return m;
}

// The translation goes in the fourth column, indices 12 to 14, so it is applied after the 3 × 3
// part.
TMatrix4 TranslateMatrix(double x, double y, double z) {
    TMatrix4 m = IdentityMatrix();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Axis-angle rotation about the axis scaled to unit length; a zero axis gives the identity instead
// of dividing by zero. Example: 90 degrees about (0, 0, 1) gives c 0, s 1, t 1, so m[0] = 0, m[1]
// = 1, m[4] = -1, m[5] = 0, which turns the x axis onto the y axis.
TMatrix4 RotateMatrix(double degrees, double x, double y, double z) {
    double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0) return IdentityMatrix();
    x /= len;
    y /= len;
    z /= len;
    // Degrees to radians for std::cos and std::sin.
    double a = degrees * Pi / 180.0;
    double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    TMatrix4 m = IdentityMatrix();
    m[0] = x * x * t + c;
    m[1] = y * x * t + z * s;
    m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s;
    m[5] = y * y * t + c;
    m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s;
    m[9] = y * z * t - x * s;
    m[10] = z * z * t + c;
    return m;
}

// The point is (x, y, 0, 1), so the third column (indices 8 to 11) never contributes and w comes
// from the bottom row. Ortho, Translate and Rotate matrices and their products keep that row at
// (0, 0, 0, 1), so w is 1 for them; a w of exactly zero is treated as 1 rather than divided by.
void TransformPoint(const TMatrix4& m, double x, double y, double& outX, double& outY) {
    double w = m[3] * x + m[7] * y + m[15];
    if (w == 0.0) w = 1.0;
    outX = (m[0] * x + m[4] * y + m[12]) / w;
    outY = (m[1] * x + m[5] * y + m[13]) / w;
}

// Each matrix stack starts with one identity, and PopMatrix never removes the last entry, so
// ProjectionMatrix and ModelViewMatrix always have an element to return.
TNullRenderBackend::TNullRenderBackend() {
    RecordSite(61101);
    ProjectionStack.push_back(IdentityMatrix());
    ModelViewStack.push_back(IdentityMatrix());
    Enabled.insert(Gl::Dither); // on in a fresh GL context
    LightStates[0].Diffuse = LightStates[0].Specular = {1.0f, 1.0f, 1.0f, 1.0f};
}

// Every override first bumps its counter in Calls through Count, so a call is counted even when it
// changes nothing else.
void TNullRenderBackend::Viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    Count(TRenderCall::Viewport);
    ViewportRect = {x, y, width, height};
}
void TNullRenderBackend::ClearColor(float r, float g, float b, float a) {
    Count(TRenderCall::ClearColor);
    ClearRgba = {r, g, b, a};
}
// Only a colour clear drops the recorded picture, and it empties all three lists together so they
// stay index-aligned; a depth-only clear keeps them.
void TNullRenderBackend::Clear(uint32_t mask) {
    Count(TRenderCall::Clear);
    if (mask & Gl::ColorBufferBit) {
        Vertices.clear();
        VertexColours.clear();
        VertexTextures.clear();
    }
}
// Enabled is a set: enabling twice leaves one entry, and disabling something never enabled does
// nothing.
void TNullRenderBackend::Enable(uint32_t cap) {
    Count(TRenderCall::Enable);
    Enabled.insert(cap);
}
void TNullRenderBackend::Disable(uint32_t cap) {
    Count(TRenderCall::Disable);
    Enabled.erase(cap);
}
// Enable and disable share one ClientState counter.
void TNullRenderBackend::EnableClientState(uint32_t array) {
    Count(TRenderCall::ClientState);
    ClientArrays.insert(array);
}
void TNullRenderBackend::DisableClientState(uint32_t array) {
    Count(TRenderCall::ClientState);
    ClientArrays.erase(array);
}
void TNullRenderBackend::BlendFunc(uint32_t src, uint32_t dst) {
    Count(TRenderCall::BlendFunc);
    BlendSrc = src;
    BlendDst = dst;
}
void TNullRenderBackend::TexEnvMode(uint32_t mode) {
    Count(TRenderCall::TexEnvMode);
    EnvMode = mode;
}
// The name is stored without checking that it exists in Textures; TexImage2D, TexParameter and
// CopyFrameToTexture look it up and do nothing with an unknown name.
void TNullRenderBackend::BindTexture(uint32_t name) {
    Count(TRenderCall::BindTexture);
    Bound = name;
}
void TNullRenderBackend::AlphaFunc(uint32_t func, float ref) {
    Count(TRenderCall::AlphaFunc);
    AlphaFn = func;
    AlphaRef = ref;
}
void TNullRenderBackend::DepthFunc(uint32_t func) {
    Count(TRenderCall::DepthFunc);
    DepthFn = func;
}
void TNullRenderBackend::ColorMask(bool r, bool g, bool b, bool a) {
    Count(TRenderCall::ColorMask);
    Mask = {r, g, b, a};
}
// Hints are counted but not stored.
void TNullRenderBackend::Hint(uint32_t, uint32_t) {
    Count(TRenderCall::Hint);
}
// Any mode other than Gl::Projection makes Stack() pick the modelview stack.
void TNullRenderBackend::MatrixMode(uint32_t mode) {
    Count(TRenderCall::MatrixMode);
    Mode = mode;
}
// Replaces only the top of the stack Mode selects.
void TNullRenderBackend::LoadIdentity() {
    Count(TRenderCall::LoadIdentity);
    Stack().back() = IdentityMatrix();
}
// Right-multiplies, so the new matrix acts on vertices before the existing top. Example: Translate
// then Rotate rotates a vertex first and translates it second.
void TNullRenderBackend::MultiplyTop(const TMatrix4& m) {
    Stack().back() = MultiplyMatrix(Stack().back(), m);
}
void TNullRenderBackend::Ortho(double left, double right, double bottom, double top, double zNear,
                               double zFar) {
    Count(TRenderCall::Ortho);
    MultiplyTop(OrthoMatrix(left, right, bottom, top, zNear, zFar));
}
void TNullRenderBackend::Translate(float x, float y, float z) {
    Count(TRenderCall::Translate);
    MultiplyTop(TranslateMatrix(x, y, z));
}
void TNullRenderBackend::Rotate(float degrees, float x, float y, float z) {
    Count(TRenderCall::Rotate);
    MultiplyTop(RotateMatrix(degrees, x, y, z));
}
// Copies the top so that later changes can be undone by PopMatrix; the stack has no depth limit.
void TNullRenderBackend::PushMatrix() {
    Count(TRenderCall::PushMatrix);
    Stack().push_back(Stack().back());
}
void TNullRenderBackend::PopMatrix() {
    Count(TRenderCall::PopMatrix);
    // Popping the last matrix is a stack underflow in GL: it is refused.
    if (Stack().size() > 1) Stack().pop_back();
}
// A Begin inside an open batch counts an error but still takes the new mode; OpenBatch of zero or
// more means open, since every mode value is at least zero.
void TNullRenderBackend::Begin(uint32_t mode) {
    Count(TRenderCall::Begin);
    if (OpenBatch >= 0) ++BatchErrors;
    OpenBatch = int32_t(mode);
}
// End always leaves the batch closed, whether or not one was open.
void TNullRenderBackend::End() {
    Count(TRenderCall::End);
    if (OpenBatch < 0) ++BatchErrors;
    OpenBatch = -1;
}
// Records the vertex untransformed and whether or not a batch is open, with the current colour and
// bound texture beside it, which keeps the three lists index-aligned.
void TNullRenderBackend::Vertex2f(float x, float y) {
    Count(TRenderCall::Vertex);
    Vertices.push_back({x, y});
    VertexColours.push_back(CurrentColor);
    VertexTextures.push_back(Bound);
}
// Texture coordinates are counted only; nothing records them.
void TNullRenderBackend::TexCoord2f(float, float) {
    Count(TRenderCall::TexCoord);
}
// Color3ub stores alpha 255.
void TNullRenderBackend::Color3ub(uint8_t r, uint8_t g, uint8_t b) {
    Count(TRenderCall::Color);
    CurrentColor = {r, g, b, 255};
}
void TNullRenderBackend::Color4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Count(TRenderCall::Color);
    CurrentColor = {r, g, b, a};
}
void TNullRenderBackend::Normal3f(float x, float y, float z) {
    Count(TRenderCall::Normal);
    CurrentNormal = {x, y, z};
}
void TNullRenderBackend::PointSize(float size) {
    Count(TRenderCall::PointSize);
    CurrentPointSize = size;
}
// Only the pointer is kept; DrawArrays reads through it later.
void TNullRenderBackend::VertexPointer(const float* xy) {
    Count(TRenderCall::ArrayPointer);
    VertexArrayData = xy;
}
void TNullRenderBackend::TexCoordPointer(const float* st) {
    Count(TRenderCall::ArrayPointer);
    TexCoordArrayData = st;
}
void TNullRenderBackend::ColorPointer(const uint8_t* rgba) {
    Count(TRenderCall::ArrayPointer);
    ColorArrayData = rgba;
}
// Refuses with one ArrayErrors count when a Begin batch is open, the vertex array is off, no
// pointer was set or first is negative; the mode is ignored and a count of zero or less appends
// nothing. Example: first 2, count 3 reads floats 4 to 9 and, with colours on, bytes 8 to 19.
void TNullRenderBackend::DrawArrays(uint32_t, int32_t first, int32_t count) {
    Count(TRenderCall::DrawArrays);
    if (OpenBatch >= 0 || !ClientArrays.count(Gl::VertexArray) || !VertexArrayData || first < 0) {
        ++ArrayErrors;
        return;
    }
    // Colours come from the array only when it is both enabled and set; otherwise each vertex
    // takes CurrentColor. The texture coordinate array is never read.
    const bool colours = ClientArrays.count(Gl::ColorArray) && ColorArrayData;
    for (int32_t i = first; i < first + count; ++i) {
        Vertices.push_back({VertexArrayData[size_t(i) * 2], VertexArrayData[size_t(i) * 2 + 1]});
        const uint8_t* c = colours ? ColorArrayData + size_t(i) * 4 : CurrentColor.data();
        VertexColours.push_back({c[0], c[1], c[2], c[3]});
        VertexTextures.push_back(Bound);
    }
}
// Names start at 1 and only grow, so a deleted name is not handed out again and 0 stays free as
// "no texture"; Textures[name] creates the empty object.
uint32_t TNullRenderBackend::GenTexture() {
    Count(TRenderCall::GenTexture);
    uint32_t name = NextTexture++;
    Textures[name];
    return name;
}
// Deleting the bound texture unbinds it to 0; an unknown name is only counted.
void TNullRenderBackend::DeleteTexture(uint32_t name) {
    Count(TRenderCall::DeleteTexture);
    Textures.erase(name);
    if (Bound == name) Bound = 0;
}
// Returns false without touching anything when the bound name has no object, a side is not
// positive or the internal format is refused. Any format but Rgba counts 3 bytes a pixel: a 4 × 2
// Rgb picture copies 24 bytes.
bool TNullRenderBackend::TexImage2D(uint32_t internalFormat, int32_t width, int32_t height, uint32_t format,
                                    const uint8_t* pixels) {
    Count(TRenderCall::TexImage);
    auto it = Textures.find(Bound);
    if (it == Textures.end() || width <= 0 || height <= 0) return false;
    if (RefusedFormats.count(internalFormat)) return false;
    TTextureObject& t = it->second;
    t.InternalFormat = internalFormat;
    t.Width = width;
    t.Height = height;
    t.Format = format;
    size_t size = size_t(width) * size_t(height) * (format == Gl::Rgba ? 4u : 3u);
    t.Pixels.assign(pixels, pixels + size);
    return true;
}
// Stored on the bound texture; with no valid binding the value is dropped.
void TNullRenderBackend::TexParameter(uint32_t pname, uint32_t value) {
    Count(TRenderCall::TexParameter);
    auto it = Textures.find(Bound);
    if (it != Textures.end()) it->second.Parameters[pname] = value;
}
// A light outside Light0 … Light0 + 7 counts an error. A position goes through the whole modelview
// including w, a spot direction through the upper-left 3 × 3 only. Example: with a translation of
// (5, 0, 0), position (0, 0, 1, 1) becomes (5, 0, 1, 1) while (0, 0, 1, 0) stays put.
void TNullRenderBackend::Lightfv(uint32_t light, uint32_t pname, const std::array<float, 4>& v) {
    Count(TRenderCall::Light);
    if (light < Gl::Light0 || light >= Gl::Light0 + uint32_t(Gl::MaxLights)) {
        ++LightErrors;
        return;
    }
    TLightState& l = LightStates[light - Gl::Light0];
    const TMatrix4& m = ModelViewMatrix();
    switch (pname) {
    case Gl::Ambient:
        l.Ambient = v;
        break;
    case Gl::Diffuse:
        l.Diffuse = v;
        break;
    case Gl::Specular:
        l.Specular = v;
        break;
    case Gl::Position:
        for (int row = 0; row < 4; ++row)
            l.Position[size_t(row)] =
                float(m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3]);
        break;
    case Gl::SpotDirection:
        for (int row = 0; row < 3; ++row)
            l.SpotDirection[size_t(row)] = float(m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2]);
        break;
    default:
        ++LightErrors;
        break;
    }
}
// Out-of-range values and any other parameter count an error and leave the light as it was.
void TNullRenderBackend::Lightf(uint32_t light, uint32_t pname, float value) {
    Count(TRenderCall::Light);
    if (light < Gl::Light0 || light >= Gl::Light0 + uint32_t(Gl::MaxLights)) {
        ++LightErrors;
        return;
    }
    TLightState& l = LightStates[light - Gl::Light0];
    if (pname == Gl::SpotExponent && value >= 0.0f && value <= 128.0f)
        l.SpotExponent = value;
    else if (pname == Gl::SpotCutoff && ((value >= 0.0f && value <= 90.0f) || value == 180.0f))
        l.SpotCutoff = value;
    else
        ++LightErrors;
}
// Any parameter is stored without checks.
void TNullRenderBackend::Materialfv(uint32_t, uint32_t pname, const std::array<float, 4>& values) {
    Count(TRenderCall::Material);
    MaterialVectors[pname] = values;
}
// Only a shininess of 0 … 128 is kept; anything else counts as a light error.
void TNullRenderBackend::Materialf(uint32_t, uint32_t pname, float value) {
    Count(TRenderCall::Material);
    if (pname == Gl::Shininess && value >= 0.0f && value <= 128.0f)
        MaterialShininess = value;
    else
        ++LightErrors;
}
void TNullRenderBackend::ColorMaterial(uint32_t face, uint32_t mode) {
    Count(TRenderCall::ColorMaterial);
    ColorMaterialFace = face;
    ColorMaterialMode = mode;
}
void TNullRenderBackend::Finish() {
    Count(TRenderCall::Finish);
}
// No pixels are copied; only the size and the count are recorded, and nothing happens with no
// valid binding or a size that is not positive.
void TNullRenderBackend::CopyFrameToTexture(int32_t width, int32_t height) {
    Count(TRenderCall::CopyTexture);
    auto t = Textures.find(Bound);
    if (t == Textures.end() || width <= 0 || height <= 0) return;
    t->second.CopiedWidth = width;
    t->second.CopiedHeight = height;
    ++t->second.Copies;
}
// Gives width × height pixels of ClearRgba, each channel clamped to 0 … 1 and rounded: 0.5 becomes
// lround(127.5) = 128. x and y are ignored, and a size that is not positive gives an empty result.
void TNullRenderBackend::ReadPixels(int32_t, int32_t, int32_t width, int32_t height,
                                    std::vector<uint8_t>& rgba) {
    Count(TRenderCall::ReadPixels);
    rgba.clear();
    if (width <= 0 || height <= 0) return;
    auto byte = [](float v) { return uint8_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
    rgba.reserve(size_t(width) * size_t(height) * 4);
    // The count is taken in 64 bits so that width × height cannot overflow int32.
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
        for (float v : ClearRgba)
            rgba.push_back(byte(v));
}
