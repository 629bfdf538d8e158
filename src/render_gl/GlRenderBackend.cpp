// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "render_gl/GlRenderBackend.h"

#include <GL/gl.h>

#include <algorithm>

// These asserts tie each Gl constant that callers pass through the backend interface to the OpenGL
// enum of the same meaning. Every method below can then hand its uint32_t argument straight to GL
// with no translation, and a mismatch stops the build instead of drawing wrongly.
static_assert(Gl::LineLoop == GL_LINE_LOOP && Gl::Triangles == GL_TRIANGLES && Gl::Quads == GL_QUADS);
static_assert(Gl::Greater == GL_GREATER && Gl::Always == GL_ALWAYS);
static_assert(Gl::SrcAlpha == GL_SRC_ALPHA && Gl::OneMinusSrcAlpha == GL_ONE_MINUS_SRC_ALPHA &&
              Gl::DstColor == GL_DST_COLOR && Gl::SrcColor == GL_SRC_COLOR);
static_assert(Gl::CullFace == GL_CULL_FACE && Gl::Lighting == GL_LIGHTING &&
              Gl::ColorMaterial == GL_COLOR_MATERIAL && Gl::DepthTest == GL_DEPTH_TEST &&
              Gl::Normalize == GL_NORMALIZE && Gl::AlphaTest == GL_ALPHA_TEST && Gl::Dither == GL_DITHER &&
              Gl::Blend == GL_BLEND && Gl::LineSmooth == GL_LINE_SMOOTH &&
              Gl::PolygonSmooth == GL_POLYGON_SMOOTH && Gl::Texture2D == GL_TEXTURE_2D);
static_assert(Gl::PerspectiveCorrectionHint == GL_PERSPECTIVE_CORRECTION_HINT && Gl::Fastest == GL_FASTEST);
static_assert(Gl::ModelView == GL_MODELVIEW && Gl::Projection == GL_PROJECTION);
static_assert(Gl::Modulate == GL_MODULATE && Gl::Decal == GL_DECAL && Gl::Replace == GL_REPLACE &&
              Gl::Add == GL_ADD);
static_assert(Gl::VertexArray == GL_VERTEX_ARRAY && Gl::NormalArray == GL_NORMAL_ARRAY &&
              Gl::IndexArray == GL_INDEX_ARRAY && Gl::EdgeFlagArray == GL_EDGE_FLAG_ARRAY);
static_assert(Gl::DepthBufferBit == GL_DEPTH_BUFFER_BIT && Gl::ColorBufferBit == GL_COLOR_BUFFER_BIT);

void TGlRenderBackend::Viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    glViewport(x, y, width, height);
}
void TGlRenderBackend::ClearColor(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
}
void TGlRenderBackend::Clear(uint32_t mask) {
    glClear(mask);
}
void TGlRenderBackend::Enable(uint32_t cap) {
    glEnable(cap);
}
void TGlRenderBackend::Disable(uint32_t cap) {
    glDisable(cap);
}
void TGlRenderBackend::EnableClientState(uint32_t array) {
    glEnableClientState(array);
}
void TGlRenderBackend::DisableClientState(uint32_t array) {
    glDisableClientState(array);
}
void TGlRenderBackend::BlendFunc(uint32_t src, uint32_t dst) {
    glBlendFunc(src, dst);
}
void TGlRenderBackend::TexEnvMode(uint32_t mode) {
    // The mode goes to the single texture environment; glTexEnvi takes a GLint, hence the cast.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode));
}
void TGlRenderBackend::BindTexture(uint32_t name) {
    // Binding always targets GL_TEXTURE_2D, the only texture target this backend uses.
    glBindTexture(GL_TEXTURE_2D, name);
}
void TGlRenderBackend::AlphaFunc(uint32_t func, float ref) {
    glAlphaFunc(func, ref);
}
void TGlRenderBackend::DepthFunc(uint32_t func) {
    glDepthFunc(func);
}
void TGlRenderBackend::ColorMask(bool r, bool g, bool b, bool a) {
    glColorMask(r, g, b, a);
}
void TGlRenderBackend::Hint(uint32_t target, uint32_t mode) {
    glHint(target, mode);
}
void TGlRenderBackend::MatrixMode(uint32_t mode) {
    glMatrixMode(mode);
}
void TGlRenderBackend::LoadIdentity() {
    glLoadIdentity();
}
void TGlRenderBackend::Ortho(double left, double right, double bottom, double top, double zNear,
                             double zFar) {
    glOrtho(left, right, bottom, top, zNear, zFar);
}
void TGlRenderBackend::Translate(float x, float y, float z) {
    glTranslatef(x, y, z);
}
void TGlRenderBackend::Rotate(float degrees, float x, float y, float z) {
    glRotatef(degrees, x, y, z);
}
void TGlRenderBackend::PushMatrix() {
    glPushMatrix();
}
void TGlRenderBackend::PopMatrix() {
    glPopMatrix();
}
void TGlRenderBackend::Begin(uint32_t mode) {
    glBegin(mode);
}
void TGlRenderBackend::End() {
    glEnd();
}
void TGlRenderBackend::Vertex2f(float x, float y) {
    glVertex2f(x, y);
}
void TGlRenderBackend::TexCoord2f(float s, float t) {
    glTexCoord2f(s, t);
}
void TGlRenderBackend::Color3ub(uint8_t r, uint8_t g, uint8_t b) {
    glColor3ub(r, g, b);
}
void TGlRenderBackend::Color4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    glColor4ub(r, g, b, a);
}
void TGlRenderBackend::Normal3f(float x, float y, float z) {
    glNormal3f(x, y, z);
}
void TGlRenderBackend::PointSize(float size) {
    glPointSize(size);
}
static_assert(Gl::TriangleFan == GL_TRIANGLE_FAN && Gl::ColorArray == GL_COLOR_ARRAY &&
              Gl::TextureCoordArray == GL_TEXTURE_COORD_ARRAY);
void TGlRenderBackend::VertexPointer(const float* xy) {
    // The arrays are tightly packed (stride 0), two floats per vertex. GL reads client arrays when
    // DrawArrays runs, so the caller's buffer must still be alive then.
    glVertexPointer(2, GL_FLOAT, 0, xy);
}
void TGlRenderBackend::TexCoordPointer(const float* st) {
    glTexCoordPointer(2, GL_FLOAT, 0, st);
}
void TGlRenderBackend::ColorPointer(const uint8_t* rgba) {
    // Four bytes per vertex, red, green, blue and alpha, tightly packed.
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba);
}
void TGlRenderBackend::DrawArrays(uint32_t mode, int32_t first, int32_t count) {
    // A count of zero or below draws nothing, so the GL call is skipped.
    if (count > 0) glDrawArrays(mode, first, count);
}
static_assert(Gl::Rgb == GL_RGB && Gl::Rgba == GL_RGBA && Gl::Rgb8 == GL_RGB8 && Gl::Rgba8 == GL_RGBA8);
static_assert(Gl::TextureMagFilter == GL_TEXTURE_MAG_FILTER &&
              Gl::TextureMinFilter == GL_TEXTURE_MIN_FILTER && Gl::TextureWrapS == GL_TEXTURE_WRAP_S &&
              Gl::TextureWrapT == GL_TEXTURE_WRAP_T && Gl::Linear == GL_LINEAR && Gl::Repeat == GL_REPEAT);

uint32_t TGlRenderBackend::GenTexture() {
    // Starts at 0 so a name the call fails to write comes back as 0.
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}
void TGlRenderBackend::DeleteTexture(uint32_t name) {
    GLuint n = name;
    glDeleteTextures(1, &n);
}
bool TGlRenderBackend::TexImage2D(uint32_t internalFormat, int32_t width, int32_t height, uint32_t format,
                                  const uint8_t* pixels) {
    // Drains every error flag left by earlier calls, so the check after the upload reports only
    // this upload's failure.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Rows are read with no padding. For example, a 3-pixel RGB row is 9 bytes; with the default
    // alignment of 4, GL would expect 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Level 0, no border, one unsigned byte per channel.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    return glGetError() == GL_NO_ERROR;
}
void TGlRenderBackend::TexParameter(uint32_t pname, uint32_t value) {
    glTexParameteri(GL_TEXTURE_2D, pname, GLint(value));
}
static_assert(Gl::Light0 == GL_LIGHT0 && Gl::Ambient == GL_AMBIENT && Gl::Diffuse == GL_DIFFUSE &&
              Gl::Specular == GL_SPECULAR && Gl::Position == GL_POSITION &&
              Gl::SpotDirection == GL_SPOT_DIRECTION && Gl::SpotExponent == GL_SPOT_EXPONENT &&
              Gl::SpotCutoff == GL_SPOT_CUTOFF && Gl::Emission == GL_EMISSION &&
              Gl::Shininess == GL_SHININESS && Gl::FrontAndBack == GL_FRONT_AND_BACK);

void TGlRenderBackend::Lightfv(uint32_t light, uint32_t pname, const std::array<float, 4>& values) {
    glLightfv(light, pname, values.data());
}
void TGlRenderBackend::Lightf(uint32_t light, uint32_t pname, float value) {
    glLightf(light, pname, value);
}
void TGlRenderBackend::Materialfv(uint32_t face, uint32_t pname, const std::array<float, 4>& values) {
    glMaterialfv(face, pname, values.data());
}
void TGlRenderBackend::Materialf(uint32_t face, uint32_t pname, float value) {
    glMaterialf(face, pname, value);
}
void TGlRenderBackend::ColorMaterial(uint32_t face, uint32_t mode) {
    glColorMaterial(face, mode);
}
void TGlRenderBackend::Finish() {
    glFinish();
}

void TGlRenderBackend::CopyFrameToTexture(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    // Copies the read buffer's lower-left width × height block into the bound texture's level 0 at
    // offset (0, 0). The texture must already have storage at least that large, for example from
    // TexImage2D.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}

void TGlRenderBackend::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                  std::vector<uint8_t>& rgba) {
    // Cleared first, so a zero or negative size returns an empty buffer.
    rgba.clear();
    if (width <= 0 || height <= 0) return;
    // The product is taken in size_t so large views cannot overflow int. For example, 1920 × 1080
    // × 4 = 8,294,400 bytes.
    rgba.resize(size_t(width) * size_t(height) * 4);
    // Rows are written back to back, matching the size computed above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

TMatrix4 TGlRenderBackend::ReadMatrix(uint32_t mode) const {
    GLfloat m[16];
    // Any mode other than Projection reads the modelview matrix. The 16 values are copied in the
    // order GL returns them.
    glGetFloatv(mode == Gl::Projection ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, m);
    TMatrix4 r{};
    for (int i = 0; i < 16; ++i)
        r[i] = m[i];
    return r;
}

int32_t TGlRenderBackend::DepthBits() const {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return int32_t(bits);
}
void TGlRenderBackend::DepthMask(bool on) {
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}
void TGlRenderBackend::DepthRange(double nearValue, double farValue) {
    glDepthRange(nearValue, farValue);
}

int32_t TGlRenderBackend::StateSlots() const {
    GLint attrib = 0, client = 0;
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &attrib);
    glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &client);
    // PushState pushes once on each attribute stack, so the shallower of the two limits the number
    // of saved states.
    return int32_t(std::min(attrib, client));
}

namespace {
// The whole stack of the current matrix mode, bottom first; the stack is
// left as it was.
std::vector<std::array<float, 16>> ReadStack(GLenum depthName, GLenum matrixName) {
    GLint depth = 1;
    glGetIntegerv(depthName, &depth);
    // A depth reported as 0 or less still reads one matrix, the one always current.
    std::vector<std::array<float, 16>> stack(size_t(std::max(depth, 1)));
    // GL exposes only the top matrix, so this reads the top and pops, walking down to the bottom.
    // For depth 3, it reads into [2], pops, reads into [1], pops, then reads into [0]. The bottom
    // is never popped.
    for (size_t i = stack.size(); i-- > 0;) {
        glGetFloatv(matrixName, stack[i].data());
        if (i > 0) glPopMatrix();
    }
    // The bottom matrix is current again. Pushing and loading each higher entry rebuilds the stack
    // to its old depth and contents.
    for (size_t i = 1; i < stack.size(); ++i) {
        glPushMatrix();
        glLoadMatrixf(stack[i].data());
    }
    return stack;
}

void WriteStack(GLenum depthName, const std::vector<std::array<float, 16>>& stack) {
    GLint depth = 1;
    glGetIntegerv(depthName, &depth);
    // Pops down to the single bottom matrix, whatever depth the stack has now.
    for (GLint i = 1; i < depth; ++i)
        glPopMatrix();
    // Entry 0 overwrites the bottom, and each later entry is pushed on top, so the stack ends
    // exactly as saved.
    for (size_t i = 0; i < stack.size(); ++i) {
        if (i > 0) glPushMatrix();
        glLoadMatrixf(stack[i].data());
    }
}
} // namespace

void TGlRenderBackend::PushState() {
    // Taken before any matrix mode change, so the attribute push records the caller's mode. Each
    // call uses one slot on each attribute stack.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    TSavedStacks saved;
    GLint mode = GL_MODELVIEW;
    // The caller's mode is remembered because ReadStack needs each matrix mode current in turn.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    saved.Projection = ReadStack(GL_PROJECTION_STACK_DEPTH, GL_PROJECTION_MATRIX);
    glMatrixMode(GL_MODELVIEW);
    saved.ModelView = ReadStack(GL_MODELVIEW_STACK_DEPTH, GL_MODELVIEW_MATRIX);
    // The current colour, normal and texture coordinate come back with the
    // attributes, but a driver may keep sending its own copy of the last
    // ones given: they are given again.
    glGetFloatv(GL_CURRENT_COLOR, saved.Colour.data());
    glGetFloatv(GL_CURRENT_NORMAL, saved.Normal.data());
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, saved.TexCoord.data());
    // One Saved entry pairs with each attribute push; PopState consumes both together.
    Saved.push_back(std::move(saved));
    glMatrixMode(GLenum(mode));
}

void TGlRenderBackend::PopState() {
    // With nothing saved, nothing is popped, so the GL attribute stacks are left alone.
    if (Saved.empty()) return;
    // The matrix stacks are written before the attribute pop. glPopAttrib restores the saved
    // matrix mode, and the glMatrixMode calls here would otherwise override it.
    glMatrixMode(GL_PROJECTION);
    WriteStack(GL_PROJECTION_STACK_DEPTH, Saved.back().Projection);
    glMatrixMode(GL_MODELVIEW);
    WriteStack(GL_MODELVIEW_STACK_DEPTH, Saved.back().ModelView);
    glPopClientAttrib();
    glPopAttrib(); // the matrix mode with it
    // The reference stays valid: Saved is not changed until pop_back below.
    const TSavedStacks& saved = Saved.back();
    // The current colour, normal and texture coordinate are sent again after the attribute pop,
    // for the reason given in PushState.
    glColor4fv(saved.Colour.data());
    glNormal3fv(saved.Normal.data());
    glTexCoord4fv(saved.TexCoord.data());
    Saved.pop_back();
}
