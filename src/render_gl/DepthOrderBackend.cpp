// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "render_gl/DepthOrderBackend.h"

#include "render/RenderContext.h"

#include <algorithm>
#include <cstdint>

// Wraps the driver backend and decides once, from what the driver reports, whether depth-ordered
// frames are possible; Usable reads both values on every draw.
TDepthOrderBackend::TDepthOrderBackend(std::unique_ptr<TGlRenderBackend> gl) : Gl(std::move(gl)) {
    // 16 bits hold the depth steps two units apart.
    DepthUsable = Gl->DepthBits() >= 16;
    // Flush saves one driver state for the frame start and one per group after the first, so a
    // limit of 16 allows at most 15 groups; with fewer than 2 slots Usable is false and every call
    // goes straight through.
    GroupLimit = std::min(Gl->StateSlots(), 16);
}

// The depth-order backend is always put in front; whether it holds anything is decided draw by
// draw in StartDraw.
std::unique_ptr<TRenderBackend> MakeGlRenderBackend() {
    return std::make_unique<TDepthOrderBackend>(std::make_unique<TGlRenderBackend>());
}

// Only a held draw starts a frame's holding, since Calls being non-empty is what Holding means;
// from then on state calls come here instead of reaching the driver.
void TDepthOrderBackend::Hold(TOp op, uint32_t a, uint32_t b, std::array<float, 4> f) {
    TCall c{op};
    c.A = a;
    c.B = b;
    c.F = f;
    Calls.push_back(c);
}

// Reads the flags that Enable, Disable and ColorMask keep up to date whether or not a frame is
// held, so a draw's kind follows the state in force when it is issued.
bool TDepthOrderBackend::OpaqueNow() const {
    return !BlendOn && !AlphaTestOn && ColourWritten;
}

// Later places get smaller depths, which are nearer under the Lequal test: place 0 gives 1 -
// 1/32001, about 0.99997, and place 31999 gives 1/32001.
double TDepthOrderBackend::DepthOf(uint32_t place) const {
    return 1.0 - double(place + 1) / double(DepthSteps + 1);
}

void TDepthOrderBackend::DirectDraw() {
    // A draw with the depth test on writes the depth buffer behind the order's back.
    if (DepthTestOn) DepthDirty = true;
}

bool TDepthOrderBackend::StartDraw() {
    // A draw that tests depth itself cannot be given a depth of its own.
    const bool holdable = !PlainFrames && Usable() && !(DepthTestOn && DepthFn != Gl::Always);
    if (!holdable) {
        Flush();
        DirectDraw();
        return false;
    }
    // Begin and DrawArrays count one place per held draw, so a frame that has used 32000 places is
    // sent before the next draw is held and numbering can start again.
    if (Holding() && NextPlace >= uint32_t(DepthSteps)) Flush();
    if (!Holding()) {
        // A new held segment begins: the depth buffer needs a clear when something outside the
        // order wrote it or the places are used up, and numbering then restarts at 0; Flush does
        // the clear.
        ClearDepthFirst = DepthDirty || NextPlace >= uint32_t(DepthSteps);
        if (ClearDepthFirst) NextPlace = 0;
        // Flush numbers the held draws from here, and a frame sent straight gives its places back
        // by returning NextPlace to this value.
        SegmentBase = NextPlace;
    }
    return true;
}

// State calls: held while a frame is held, else straight to the driver.
void TDepthOrderBackend::Viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Each state call follows this pattern: with nothing held it reaches the driver at once,
    // otherwise it is recorded with its arguments packed into A, B and F for SendCall to unpack.
    if (!Holding()) return Gl->Viewport(x, y, width, height);
    Hold(TOp::Viewport, 0, 0, {float(x), float(y), float(width), float(height)});
}
void TDepthOrderBackend::ClearColor(float r, float g, float b, float a) {
    if (!Holding()) return Gl->ClearColor(r, g, b, a);
    Hold(TOp::ClearColor, 0, 0, {r, g, b, a});
}
void TDepthOrderBackend::Enable(uint32_t cap) {
    // Blend and alpha-test flags are tracked even while holding, since OpaqueNow reads them for
    // the next draw.
    if (cap == Gl::Blend) BlendOn = true;
    if (cap == Gl::AlphaTest) AlphaTestOn = true;
    if (cap == Gl::DepthTest) {
        // The depth test belongs to the order while a frame is held.
        DepthTestOn = true;
        // Only the flag is kept while holding; RestoreAfterSend gives the driver its last value
        // once the frame is sent, and StartDraw refuses to hold draws that test depth with
        // anything but Always.
        if (!Holding()) Gl->Enable(cap);
        return;
    }
    if (!Holding()) return Gl->Enable(cap);
    Hold(TOp::Enable, cap);
}
void TDepthOrderBackend::Disable(uint32_t cap) {
    if (cap == Gl::Blend) BlendOn = false;
    if (cap == Gl::AlphaTest) AlphaTestOn = false;
    if (cap == Gl::DepthTest) {
        DepthTestOn = false;
        if (!Holding()) Gl->Disable(cap);
        return;
    }
    if (!Holding()) return Gl->Disable(cap);
    Hold(TOp::Disable, cap);
}
namespace {
// The three known arrays get bits 1, 2 and 4; every other array shares bit 8, which makes
// DrawArrays send directly.
uint32_t ArrayBit(uint32_t array) {
    switch (array) {
    case Gl::VertexArray:
        return 1;
    case Gl::TextureCoordArray:
        return 2;
    case Gl::ColorArray:
        return 4;
    default:
        return 8;
    }
}
} // namespace
void TDepthOrderBackend::EnableClientState(uint32_t array) {
    // Arrays other than the three are counted once on: a draw with any of them is sent as it comes.
    ArraysOn |= ArrayBit(array);
    if (!Holding()) return Gl->EnableClientState(array);
    Hold(TOp::EnableClientState, array);
}
void TDepthOrderBackend::DisableClientState(uint32_t array) {
    if (ArrayBit(array) != 8) ArraysOn &= ~ArrayBit(array);
    if (!Holding()) return Gl->DisableClientState(array);
    Hold(TOp::DisableClientState, array);
}
void TDepthOrderBackend::BlendFunc(uint32_t src, uint32_t dst) {
    if (!Holding()) return Gl->BlendFunc(src, dst);
    Hold(TOp::BlendFunc, src, dst);
}
void TDepthOrderBackend::TexEnvMode(uint32_t mode) {
    if (!Holding()) return Gl->TexEnvMode(mode);
    Hold(TOp::TexEnvMode, mode);
}
void TDepthOrderBackend::BindTexture(uint32_t name) {
    if (!Holding()) return Gl->BindTexture(name);
    Hold(TOp::BindTexture, name);
}
void TDepthOrderBackend::AlphaFunc(uint32_t func, float ref) {
    if (!Holding()) return Gl->AlphaFunc(func, ref);
    Hold(TOp::AlphaFunc, func, 0, {ref, 0.0f, 0.0f, 0.0f});
}
void TDepthOrderBackend::DepthFunc(uint32_t func) {
    // Kept rather than held: StartDraw reads it to decide holding, and RestoreAfterSend sends it
    // again after DepthFor has set Lequal for the replay.
    DepthFn = func;
    if (!Holding()) Gl->DepthFunc(func);
}
void TDepthOrderBackend::ColorMask(bool r, bool g, bool b, bool a) {
    ColourWritten = r && g && b && a;
    if (!Holding()) return Gl->ColorMask(r, g, b, a);
    // The four flags travel as bits 1, 2, 4 and 8 of A: red, green and alpha written without blue
    // gives 11.
    Hold(TOp::ColorMask, (r ? 1u : 0u) | (g ? 2u : 0u) | (b ? 4u : 0u) | (a ? 8u : 0u));
}
void TDepthOrderBackend::Hint(uint32_t target, uint32_t mode) {
    if (!Holding()) return Gl->Hint(target, mode);
    Hold(TOp::Hint, target, mode);
}
void TDepthOrderBackend::MatrixMode(uint32_t mode) {
    if (!Holding()) return Gl->MatrixMode(mode);
    Hold(TOp::MatrixMode, mode);
}
void TDepthOrderBackend::LoadIdentity() {
    if (!Holding()) return Gl->LoadIdentity();
    Hold(TOp::LoadIdentity);
}
void TDepthOrderBackend::Ortho(double left, double right, double bottom, double top, double zNear,
                               double zFar) {
    if (!Holding()) return Gl->Ortho(left, right, bottom, top, zNear, zFar);
    // Six doubles do not fit in F, so A is where this call's arguments start in Doubles: the
    // second Ortho held in a frame gets 6.
    Hold(TOp::Ortho, uint32_t(Doubles.size()));
    Doubles.insert(Doubles.end(), {left, right, bottom, top, zNear, zFar});
}
void TDepthOrderBackend::Translate(float x, float y, float z) {
    if (!Holding()) return Gl->Translate(x, y, z);
    Hold(TOp::Translate, 0, 0, {x, y, z, 0.0f});
}
void TDepthOrderBackend::Rotate(float degrees, float x, float y, float z) {
    if (!Holding()) return Gl->Rotate(degrees, x, y, z);
    Hold(TOp::Rotate, 0, 0, {degrees, x, y, z});
}
void TDepthOrderBackend::PushMatrix() {
    if (!Holding()) return Gl->PushMatrix();
    Hold(TOp::PushMatrix);
}
void TDepthOrderBackend::PopMatrix() {
    if (!Holding()) return Gl->PopMatrix();
    Hold(TOp::PopMatrix);
}

void TDepthOrderBackend::Begin(uint32_t mode) {
    // What was held has already been sent, so with Holding false this draw and the calls up to its
    // End go straight to the driver.
    if (!StartDraw()) return Gl->Begin(mode);
    TCall c{TOp::Begin};
    c.A = mode;
    ++NextPlace; // at most one depth per draw
    c.Opaque = OpaqueNow();
    // OpenBegin remembers the index this Begin takes, so End can store its own index in the
    // Begin's C and Send knows where the draw stops.
    OpenBegin = Calls.size();
    if (c.Opaque) OpaqueDraws.push_back(OpenBegin);
    Calls.push_back(c);
}
void TDepthOrderBackend::End() {
    if (!Holding()) return Gl->End();
    // The End is not pushed yet, so the size is its index: a Begin at 5 with vertices at 6 to 8
    // gets C = 9.
    if (OpenBegin < Calls.size()) Calls[OpenBegin].C = uint32_t(Calls.size());
    OpenBegin = SIZE_MAX;
    Hold(TOp::End);
}
void TDepthOrderBackend::Vertex2f(float x, float y) {
    if (!Holding()) return Gl->Vertex2f(x, y);
    Hold(TOp::Vertex, 0, 0, {x, y, 0.0f, 0.0f});
}
void TDepthOrderBackend::TexCoord2f(float s, float t) {
    if (!Holding()) return Gl->TexCoord2f(s, t);
    Hold(TOp::TexCoord, 0, 0, {s, t, 0.0f, 0.0f});
}
void TDepthOrderBackend::Color3ub(uint8_t r, uint8_t g, uint8_t b) {
    if (!Holding()) return Gl->Color3ub(r, g, b);
    // Red sits in the low byte, then green and blue (alpha above for Color4ub), the order SendCall
    // takes them back out.
    Hold(TOp::Color3, uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
}
void TDepthOrderBackend::Color4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (!Holding()) return Gl->Color4ub(r, g, b, a);
    Hold(TOp::Color4, uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24);
}
void TDepthOrderBackend::Normal3f(float x, float y, float z) {
    if (!Holding()) return Gl->Normal3f(x, y, z);
    Hold(TOp::Normal, 0, 0, {x, y, z, 0.0f});
}
void TDepthOrderBackend::PointSize(float size) {
    if (!Holding()) return Gl->PointSize(size);
    Hold(TOp::PointSize, 0, 0, {size, 0.0f, 0.0f, 0.0f});
}

// The pointers reach the driver at once only while nothing is held; a held
// draw takes copies of what they point at.
void TDepthOrderBackend::VertexPointer(const float* xy) {
    ArrayXY = xy;
    // While holding only the pointer is kept; held draws use their own copies, and
    // RestoreAfterSend points the driver at the last pointers after the frame is sent.
    if (!Holding()) Gl->VertexPointer(xy);
}
void TDepthOrderBackend::TexCoordPointer(const float* st) {
    ArraySt = st;
    if (!Holding()) Gl->TexCoordPointer(st);
}
void TDepthOrderBackend::ColorPointer(const uint8_t* rgba) {
    ArrayRgba = rgba;
    if (!Holding()) Gl->ColorPointer(rgba);
}
void TDepthOrderBackend::DrawArrays(uint32_t mode, int32_t first, int32_t count) {
    // Returns before any flush or recording, so a non-positive count changes nothing.
    if (count <= 0) return;
    // A draw can be held only when every enabled array can be copied: positions on with a pointer,
    // texture coordinates and colours with pointers if on, no other array on, and first not
    // negative.
    const bool copyable = first >= 0 && (ArraysOn & 8) == 0 && (ArraysOn & 1) && ArrayXY &&
                          (!(ArraysOn & 2) || ArraySt) && (!(ArraysOn & 4) || ArrayRgba);
    if (!copyable) {
        // Flush ends with RestoreAfterSend, which points the driver back at the game's arrays
        // before this direct draw reads them.
        Flush();
        DirectDraw();
        return Gl->DrawArrays(mode, first, count);
    }
    if (!StartDraw()) return Gl->DrawArrays(mode, first, count);
    TCall c{TOp::DrawArrays};
    c.A = mode;
    ++NextPlace; // at most one depth per draw
    c.Opaque = OpaqueNow();
    c.Arrays = uint8_t(ArraysOn & 7);
    // Offsets into the shared copy buffers taken before the insertions; E is the vertex count
    // SendArrays needs to find the texture coordinates.
    c.C = uint32_t(Floats.size());
    c.D = uint32_t(Bytes.size());
    c.E = uint32_t(count);
    const size_t n = size_t(count), at = size_t(first);
    // Only the vertices drawn are copied, two floats each: first 4 and count 3 copy floats 8 to
    // 13; texture coordinates follow at C + 2 × count.
    Floats.insert(Floats.end(), ArrayXY + 2 * at, ArrayXY + 2 * (at + n));
    if (ArraysOn & 2) Floats.insert(Floats.end(), ArraySt + 2 * at, ArraySt + 2 * (at + n));
    if (ArraysOn & 4) Bytes.insert(Bytes.end(), ArrayRgba + 4 * at, ArrayRgba + 4 * (at + n));
    if (c.Opaque) OpaqueDraws.push_back(Calls.size());
    Calls.push_back(c);
}

// Calls that read or change what was drawn, or texture objects: what is held goes first.
void TDepthOrderBackend::Clear(uint32_t mask) {
    Flush();
    Gl->Clear(mask);
    // After a depth clear the buffer holds nothing, so the next segment needs no clear of its own
    // and places start at 0.
    if (mask & Gl::DepthBufferBit) {
        DepthDirty = false;
        NextPlace = 0;
    }
}
uint32_t TDepthOrderBackend::GenTexture() {
    return Gl->GenTexture();
}
void TDepthOrderBackend::DeleteTexture(uint32_t name) {
    // Held draws may still bind this texture, so they are sent while it exists.
    Flush();
    Gl->DeleteTexture(name);
}
bool TDepthOrderBackend::TexImage2D(uint32_t internalFormat, int32_t width, int32_t height, uint32_t format,
                                    const uint8_t* pixels) {
    Flush();
    // Sent first so held draws sample the texture as it was when they were issued.
    return Gl->TexImage2D(internalFormat, width, height, format, pixels);
}
void TDepthOrderBackend::TexParameter(uint32_t pname, uint32_t value) {
    Flush();
    Gl->TexParameter(pname, value);
}
void TDepthOrderBackend::Finish() {
    // Finishing, frame copies and pixel reads see the frame only once the held draws have reached
    // the driver.
    Flush();
    Gl->Finish();
}
void TDepthOrderBackend::CopyFrameToTexture(int32_t width, int32_t height) {
    Flush();
    Gl->CopyFrameToTexture(width, height);
}
void TDepthOrderBackend::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                    std::vector<uint8_t>& rgba) {
    Flush();
    Gl->ReadPixels(x, y, width, height, rgba);
}

void TDepthOrderBackend::Lightfv(uint32_t light, uint32_t pname, const std::array<float, 4>& values) {
    // Lights and materials are held like other state calls; the vector forms carry all four values
    // in F.
    if (!Holding()) return Gl->Lightfv(light, pname, values);
    Hold(TOp::Lightfv, light, pname, values);
}
void TDepthOrderBackend::Lightf(uint32_t light, uint32_t pname, float value) {
    if (!Holding()) return Gl->Lightf(light, pname, value);
    Hold(TOp::Lightf, light, pname, {value, 0.0f, 0.0f, 0.0f});
}
void TDepthOrderBackend::Materialfv(uint32_t face, uint32_t pname, const std::array<float, 4>& values) {
    if (!Holding()) return Gl->Materialfv(face, pname, values);
    Hold(TOp::Materialfv, face, pname, values);
}
void TDepthOrderBackend::Materialf(uint32_t face, uint32_t pname, float value) {
    if (!Holding()) return Gl->Materialf(face, pname, value);
    Hold(TOp::Materialf, face, pname, {value, 0.0f, 0.0f, 0.0f});
}
void TDepthOrderBackend::ColorMaterial(uint32_t face, uint32_t mode) {
    if (!Holding()) return Gl->ColorMaterial(face, mode);
    Hold(TOp::ColorMaterial, face, mode);
}

// Replays one held call on the driver, unpacking what its recording method packed; a DrawArrays
// goes through SendArrays and its copies.
void TDepthOrderBackend::SendCall(const TCall& c) {
    TGlRenderBackend& gl = *Gl;
    const auto& f = c.F;
    switch (c.Op) {
    case TOp::Viewport:
        return gl.Viewport(int32_t(f[0]), int32_t(f[1]), int32_t(f[2]), int32_t(f[3]));
    case TOp::ClearColor:
        return gl.ClearColor(f[0], f[1], f[2], f[3]);
    case TOp::Enable:
        return gl.Enable(c.A);
    case TOp::Disable:
        return gl.Disable(c.A);
    case TOp::EnableClientState:
        return gl.EnableClientState(c.A);
    case TOp::DisableClientState:
        return gl.DisableClientState(c.A);
    case TOp::BlendFunc:
        return gl.BlendFunc(c.A, c.B);
    case TOp::TexEnvMode:
        return gl.TexEnvMode(c.A);
    case TOp::BindTexture:
        return gl.BindTexture(c.A);
    case TOp::AlphaFunc:
        return gl.AlphaFunc(c.A, f[0]);
    case TOp::ColorMask:
        return gl.ColorMask(c.A & 1, c.A & 2, c.A & 4, c.A & 8);
    case TOp::Hint:
        return gl.Hint(c.A, c.B);
    case TOp::MatrixMode:
        return gl.MatrixMode(c.A);
    case TOp::LoadIdentity:
        return gl.LoadIdentity();
    case TOp::Ortho: {
        const double* d = Doubles.data() + c.A;
        return gl.Ortho(d[0], d[1], d[2], d[3], d[4], d[5]);
    }
    case TOp::Translate:
        return gl.Translate(f[0], f[1], f[2]);
    case TOp::Rotate:
        return gl.Rotate(f[0], f[1], f[2], f[3]);
    case TOp::PushMatrix:
        return gl.PushMatrix();
    case TOp::PopMatrix:
        return gl.PopMatrix();
    case TOp::Begin:
        return gl.Begin(c.A);
    case TOp::End:
        return gl.End();
    case TOp::Vertex:
        return gl.Vertex2f(f[0], f[1]);
    case TOp::TexCoord:
        return gl.TexCoord2f(f[0], f[1]);
    case TOp::Color3:
        return gl.Color3ub(uint8_t(c.A), uint8_t(c.A >> 8), uint8_t(c.A >> 16));
    case TOp::Color4:
        return gl.Color4ub(uint8_t(c.A), uint8_t(c.A >> 8), uint8_t(c.A >> 16), uint8_t(c.A >> 24));
    case TOp::Normal:
        return gl.Normal3f(f[0], f[1], f[2]);
    case TOp::PointSize:
        return gl.PointSize(f[0]);
    case TOp::DrawArrays:
        return SendArrays(c);
    case TOp::Lightfv:
        return gl.Lightfv(c.A, c.B, f);
    case TOp::Lightf:
        return gl.Lightf(c.A, c.B, f[0]);
    case TOp::Materialfv:
        return gl.Materialfv(c.A, c.B, f);
    case TOp::Materialf:
        return gl.Materialf(c.A, c.B, f[0]);
    case TOp::ColorMaterial:
        return gl.ColorMaterial(c.A, c.B);
    }
}

void TDepthOrderBackend::SendArrays(const TCall& c) {
    // The copies start at the draw's first vertex, so the driver draws from 0; it is left pointing
    // at the copies until RestoreAfterSend.
    const size_t n = c.E;
    Gl->VertexPointer(Floats.data() + c.C);
    if (c.Arrays & 2) Gl->TexCoordPointer(Floats.data() + c.C + 2 * n);
    if (c.Arrays & 4) Gl->ColorPointer(Bytes.data() + c.D);
    Gl->DrawArrays(c.A, 0, int32_t(n));
}

// State calls in the range are always replayed, so the driver's state follows the frame; draws are
// replayed only when they belong to the run, and StateOnly replays none.
void TDepthOrderBackend::Send(size_t from, size_t to, TRun run) {
    for (size_t i = from; i < to; ++i) {
        const TCall& c = Calls[i];
        if (c.Op != TOp::Begin && c.Op != TOp::DrawArrays) {
            SendCall(c);
            continue;
        }
        const bool drawn = run == TRun::Straight || (run == TRun::OpaqueDraws && c.Opaque) ||
                           (run == TRun::OtherDraws && !c.Opaque);
        // A depth range of one value puts every fragment of the draw at its place's depth; it is
        // sent only when it changes, and a straight run keeps the game's range.
        if (drawn && run != TRun::Straight && c.B != SentDepth) {
            const double depth = DepthOf(c.B);
            Gl->DepthRange(depth, depth);
            SentDepth = c.B;
        }
        if (c.Op == TOp::DrawArrays) {
            if (drawn) SendArrays(c);
            continue;
        }
        // An open Begin has C = 0, not past its own index, so the draw runs to the end of the
        // range without an End; a Begin at 5 with C = 9 and to = 20 sends 6 to 8, then End.
        const bool closed = c.C > i && c.C < to;
        const size_t end = closed ? c.C : to;
        if (drawn) {
            Gl->Begin(c.A);
            for (size_t j = i + 1; j < end; ++j)
                SendCall(Calls[j]);
            if (closed) Gl->End();
        } else {
            // A draw left out still leaves its last colour, normal and
            // texture coordinate current, as it would have.
            for (size_t j = i + 1; j < end; ++j)
                if (Calls[j].Op != TOp::Vertex) SendCall(Calls[j]);
        }
        i = closed ? end : to;
    }
}

void TDepthOrderBackend::DepthFor(TRun run) {
    // Lequal lets a later draw sharing a depth cover an earlier one, as in the frame's order; only
    // the opaque run writes depth, so see-through draws are tested against opaque ones only, and
    // resetting SentDepth makes each run's first draw send its range.
    Gl->Enable(Gl::DepthTest);
    Gl->DepthFunc(Gl::Lequal);
    Gl->DepthMask(run == TRun::OpaqueDraws);
    SentDepth = UINT32_MAX;
}

void TDepthOrderBackend::RestoreAfterSend() {
    // Send and DepthFor changed the driver's depth range, mask, function and test and its array
    // pointers; the game's values go back so the next direct call sees what the game set.
    Gl->DepthRange(0.0, 1.0);
    Gl->DepthMask(true);
    Gl->DepthFunc(DepthFn);
    if (DepthTestOn)
        Gl->Enable(Gl::DepthTest);
    else
        Gl->Disable(Gl::DepthTest);
    if (ArrayXY) Gl->VertexPointer(ArrayXY);
    if (ArraySt) Gl->TexCoordPointer(ArraySt);
    if (ArrayRgba) Gl->ColorPointer(ArrayRgba);
}

void TDepthOrderBackend::Flush() {
    if (!Holding()) return;
    const size_t n = Calls.size();
    if (OpaqueDraws.empty()) {
        // Nothing hides anything: the frame goes as it came.
        if (Marks) Marks("held draws, straight");
        Send(0, n, TRun::Straight);
        // The order was begun again without a clear.
        if (ClearDepthFirst || DepthTestOn) DepthDirty = true;
        // No depth was written at the held places, so they are free again.
        NextPlace = SegmentBase;
    } else {
        // The clear StartDraw asked for is done only here, before any held draw writes depth.
        if (ClearDepthFirst) Gl->Clear(Gl::DepthBufferBit);
        // The opaque draws in groups, the nearest group first; each group
        // starts from the state saved where it starts in the frame.
        if (Marks) Marks("opaque draws, near first");
        const size_t opaque = OpaqueDraws.size();
        // One saved state is reserved for the frame start, so at most GroupLimit - 1 groups, and
        // never more groups than opaque draws.
        const size_t groups = std::min(opaque, size_t(GroupLimit - 1));
        std::vector<size_t> starts(groups + 1);
        starts[0] = 0;
        for (size_t g = 1; g < groups; ++g)
            starts[g] = OpaqueDraws[opaque * g / groups];
        starts[groups] = n;
        // Draws share a depth while they are of one kind in one group: a
        // run of see-through draws lies between the opaque draws around it,
        // a run of opaque ones is drawn in its order.
        uint32_t depth = SegmentBase;
        size_t group = 0;
        int32_t lastKind = -1;
        for (size_t i = 0; i < n; ++i) {
            TCall& c = Calls[i];
            if (c.Op != TOp::Begin && c.Op != TOp::DrawArrays) continue;
            bool newGroup = false;
            while (group + 1 < groups && i >= starts[group + 1]) {
                ++group;
                newGroup = true;
            }
            const int32_t kind = c.Opaque ? 1 : 0;
            // From SegmentBase 0, opaque, opaque, see-through, opaque in one group get depths 0,
            // 0, 1, 2; a draw opening a new group always takes the next depth.
            if (lastKind >= 0 && (kind != lastKind || newGroup)) ++depth;
            lastKind = kind;
            c.B = depth;
        }
        // The true count replaces the one Begin and DrawArrays kept, which gave each draw its own
        // place.
        NextPlace = depth + 1;
        Gl->PushState(); // the frame's start, for the second run
        // Each group but the last saves the state at its start and has only its state calls
        // replayed, so the driver ends at the last group's start with the earlier starts stacked
        // above the frame start.
        for (size_t g = 0; g + 1 < groups; ++g) {
            Gl->PushState();
            Send(starts[g], starts[g + 1], TRun::StateOnly);
        }
        // The last group draws from the state the state-only replay left; each earlier group pops
        // its own saved start, nearest to farthest, and after group 0 only the frame-start save
        // remains.
        for (size_t g = groups; g-- > 0;) {
            if (g + 1 < groups) Gl->PopState();
            DepthFor(TRun::OpaqueDraws);
            Send(starts[g], starts[g + 1], TRun::OpaqueDraws);
        }
        // Everything else in the frame's order, behind the opaque draws that follow it.
        if (Marks) Marks("other draws, depth-tested");
        // Pops the frame start so the full replay sees every state call from the beginning.
        Gl->PopState();
        DepthFor(TRun::OtherDraws);
        Send(0, n, TRun::OtherDraws);
        // The depth buffer now holds only the order's own depths.
        DepthDirty = false;
    }
    RestoreAfterSend();
    // Emptying Calls ends holding, so calls go straight to the driver until a draw is held again.
    Calls.clear();
    Doubles.clear();
    Floats.clear();
    Bytes.clear();
    OpaqueDraws.clear();
    OpenBegin = SIZE_MAX;
    ClearDepthFirst = false;
}
