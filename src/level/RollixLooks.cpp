// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/RollixLooks.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/TexLib.h"
#include "gameplay/FrmAnim.h"
#include "gameplay/Water.h"
#include "physics/BoostHooks.h"
#include "physics/CharacterLevel.h"
#include "physics/Rollix.h"
#include "physics/RollixsMan.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Boost kinds passed to Boosts->Carries. FaceTexture asks about the acid coat first, so a player
// carrying both wears the coat.
constexpr int32_t DivingSuitKind = 8;
constexpr int32_t AcidCoatKind = 9;
// Depth function value set by DrawAll for the character pass; DrawAll puts Gl::Always back
// afterwards.
constexpr uint32_t GlNotEqual = 0x0205;

// Bounds-checked: a negative or too large index gives null. Callers use it both to fetch a texture
// and to test an index.
TMyTexture* LibraryTexture(int32_t index) {
    if (index < 0 || size_t(index) >= TexLib.Textures.size()) return nullptr;
    return TexLib.Textures[size_t(index)].get();
}

// −1 when the library holds no texture of that name.
int32_t IndexByName(const std::string& name) {
    const TMyTexture* t = TexLib.TextureByName(name);
    return t ? t->Index : -1;
}

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The pitch a voice is said with: a little different each time.
float VoicePitch() {
    return 0.97f + 0.08f * NextRandom();
}

// The count N comes from the array's type, so adding a name to one of the lists below needs no
// other change.
template <size_t N> const char* OneOf(const char* const (&names)[N]) {
    return names[size_t(Random(int32_t(N)))];
}

// Name lists for Ouch, BeanVoices and BumpVoices. SayVoice looks each one up as an animation's
// sound first and otherwise plays it as a plain sound.
const char* const OuchVoices[] = {"xRollix\\jau.ogg", "xRollix\\au.ogg", "xRollix\\jach.ogg",
                                  "xRollix\\ja !.ogg"};
const char* const BeanFlyVoices[] = {"Fazulky\\Fazulka hwuii.ogg", "Fazulky\\Fazulka uiiiiiiii.ogg",
                                     "Fazulky\\Fazulka yeah.ogg", "Fazulky\\Fazulka tip top.ogg"};
const char* const BeanLandVoices[] = {"Fazulky\\Fazulka bum.ogg", "Fazulky\\Fazulka pink.ogg",
                                      "Fazulky\\Fazulka uf.ogg", "Fazulky\\Fazulka yep.ogg"};
const char* const BeanBumpedVoices[] = {"Fazulky\\Fazulka tuk.ogg", "Fazulky\\Fazulka wini wini.ogg",
                                        "Fazulky\\Fazulka wini.ogg", "Fazulky\\Fazulka yep.ogg"};
const char* const PlayerAnswers[] = {"xRollix\\chi je je.ogg", "xRollix\\tuk tuk.ogg",
                                     "xRollix\\ihiihihi.ogg",  "xRollix\\sibi sibi sibi.ogg",
                                     "xRollix\\tuki tuki.ogg", "xRollix\\bmmmm.ogg"};
const char* const BeanChatVoices[] = {"Fazulky\\Fazulka ahoj.ogg",  "Fazulky\\Fazulka bum.ogg",
                                      "Fazulky\\Fazulka hwuii.ogg", "Fazulky\\Fazulka tuk.ogg",
                                      "Fazulky\\Fazulka wini.ogg",  "Fazulky\\Fazulka tip top.ogg"};

// A face made for the rubber ball shown by another shape, or a bean
// creature's frame in its own colour, when the library has that picture.
int32_t ShapeVariant(int32_t texture, int32_t figure) {
    // A texture outside the library is returned unchanged.
    const TMyTexture* t = LibraryTexture(texture);
    if (!t) return texture;
    const std::string& file = t->UpperFileName;
    // Only figures 25 and 26 give a bean creature frame a variant. The variant is named by
    // changing the character seven places from the end of the name to '3' for 25 or '2' for 26.
    if (file.size() > 17 && StartsWith(file, "SKRITEK_FAZOLE")) {
        if (figure != 25 && figure != 26) return texture;
        std::string name = t->Name;
        const size_t at = name.size() - 7;
        if (name.size() < 7) return texture;
        name[at] = figure == 25 ? '3' : '2';
        const int32_t v = IndexByName(name);
        // Falls back to the given texture when no such name is in the library.
        return v >= 0 ? v : texture;
    }
    // Figure 4 already is the MubBall coat. The listed figures map the file to the same name under
    // that figure's CoatName, and 51 falls to the default.
    if (file.size() > 6 && StartsWith(file, "MUBBALL") && figure != 4) {
        switch (figure) {
        case 1:
        case 2:
        case 50:
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            break;
        default:
            return texture;
        }
        // The tail of the display name as long as the upper-case file name is the file name in its
        // own case. Dropping its first seven characters (the length of "MUBBALL") lets the coat
        // name take their place. With figure 6, "MubBall2.png" becomes
        // "Rollixs\MubAnims\WaterBall2.png".
        const std::string fileName = t->Name.substr(t->Name.size() - file.size());
        const int32_t v = IndexByName("Rollixs\\MubAnims\\" + CoatName(figure) + fileName.substr(7));
        return v >= 0 ? v : texture;
    }
    return texture;
}
} // namespace

// This is an exact match on the upper-cased file name, so only these three files count.
// ShapeVariant's prefix test is wider.
bool IsBeanTexture(int32_t texture) {
    const TMyTexture* t = LibraryTexture(texture);
    if (!t) return false;
    const std::string& f = t->UpperFileName;
    return f == "SKRITEK_FAZOLE1.PNG" || f == "SKRITEK_FAZOLE2.PNG" || f == "SKRITEK_FAZOLE3.PNG";
}

// An empty name gives −1 without a library search. A name is only looked up here, never loaded.
int32_t TLibraryTextures::FindOrLoad(const std::string& name) {
    return name.empty() ? -1 : IndexByName(name);
}

int32_t TLibraryTextures::Resolve(int32_t index) {
    return LibraryTexture(index) ? index : -1;
}

// Figures 2 and 50 share AirStar, and 4 and 51 share MubBall. Any other number gives the empty
// string, which FaceTexture turns into −1.
std::string CoatName(int32_t figureNumber) {
    switch (figureNumber) {
    case 1:
        return "MubStar";
    case 2:
    case 50:
        return "AirStar";
    case 3:
        return "WaterStar";
    case 4:
    case 51:
        return "MubBall";
    case 5:
        return "AirBall";
    case 6:
        return "WaterBall";
    case 7:
        return "MubCube";
    case 8:
        return "AirCube";
    case 9:
        return "WaterCube";
    default:
        return {};
    }
}

// A player with the acid coat or diving suit wears the suit folder's picture for its coat: figure
// 3 in the coat gives "Rollixs\Coat WaterStar.png", and ShapeVariant is skipped. Otherwise a
// playing face animation's current frame overrides the body texture, and the result goes through
// ShapeVariant.
int32_t TRollixLooks::FaceTexture(const TRollix& c) const {
    if (c.IsPlayer && c.Level && c.Level->Boosts) {
        const char* suit = nullptr;
        if (c.Level->Boosts->Carries(c, AcidCoatKind))
            suit = "Rollixs\\Coat ";
        else if (c.Level->Boosts->Carries(c, DivingSuitKind))
            suit = "Rollixs\\Diver ";
        if (suit) {
            const std::string coat = CoatName(c.FigureNumber);
            // A suited figure with no coat name wears nothing (−1) instead of falling back to its
            // body.
            return coat.empty() ? -1 : IndexByName(suit + coat + ".png");
        }
    }
    int32_t texture = c.BodyTexture;
    if (c.CurrentFace && c.CurrentFace->Playing && c.CurrentFace->CurrentTexture)
        texture = c.CurrentFace->CurrentTexture->Index;
    if (!LibraryTexture(texture)) return -1;
    return ShapeVariant(texture, c.FigureNumber);
}

// The extra last entry is the centre's coordinate. It is the stored TexCentre when the body
// texture is worn, else the mean of the node coordinates: (0,0) and (1,0.5) give (0.5,0.25). With
// no nodes and another texture it stays at zero.
std::vector<TVec2> TRollixLooks::SkinTexCoords(const TRollix& c, int32_t texture) const {
    const size_t n = c.Vertices.size();
    std::vector<TVec2> out(n + 1);
    TVec2 sum;
    for (size_t i = 0; i < n; ++i) {
        out[i] = c.Vertices[i].TexCoord;
        sum = {sum.X + out[i].X, sum.Y + out[i].Y};
    }
    if (texture == c.BodyTexture)
        out[n] = c.TexCentre;
    else if (n > 0)
        out[n] = {sum.X / float(n), sum.Y / float(n)};
    return out;
}

void TRollixLooks::RebuildSkin(TRollix& c) {
    RecordSite(49001);
    // operator[] inserts an empty entry the first time a character is seen, keyed by its address.
    // The next line fills that entry.
    std::unique_ptr<TMultiMesh>& group = Skins[&c];
    if (!group) group = std::make_unique<TMultiMesh>(&c, Materials);
    if (group->Meshes.empty()) group->Add();
    TMesh& mesh = *group->Meshes.front();
    // The skin takes the texture FaceTexture picks at this moment; an index of −1 leaves
    // skin.Texture null.
    const int32_t texture = FaceTexture(c);
    TSkinSource skin;
    skin.Texture = LibraryTexture(texture);
    skin.Material = c.Figure ? c.Figure->Material.get() : nullptr;
    skin.Points.reserve(c.Vertices.size());
    for (const TRollixVertex& v : c.Vertices)
        skin.Points.push_back(v.Pos);
    skin.Centre = c.Centre;
    skin.TexCoords = SkinTexCoords(c, texture);
    skin.Colour = {c.Colour[0], c.Colour[1], c.Colour[2], c.Colour[3]};
    if (c.Figure) {
        for (const TFigureTriangle& t : c.Figure->Triangles)
            skin.Triangles.push_back({{t.A, t.B, t.C}});
        for (const TFigurePoint& p : c.Figure->Points)
            skin.RestPoints.push_back(p.Pos);
    }
    skin.Angle = c.Turn;
    skin.Position = c.Centre;
    // A rest-shape skin needs a rest point under every node.
    if (c.MeshStyle && skin.RestPoints.size() == skin.Points.size())
        mesh.BuildFromFigureRest(skin);
    else
        mesh.BuildFromFigure(skin);
    // Bounds and triangle groups are redone after every rebuild because the mesh was just
    // replaced.
    group->UpdateBounds();
    group->BuildGroups(false);
}

const TMultiMesh* TRollixLooks::Skin(const TRollix& c) const {
    const auto it = Skins.find(&c);
    return it == Skins.end() ? nullptr : it->second.get();
}

TVec2 TRollixLooks::MouthPoint(const TRollix& c) const {
    return c.MouthPoint();
}

// The pass is pushed back by 2 in depth with depth testing on. The matrix and depth state are
// restored at the end, and null list entries are skipped.
int32_t TRollixLooks::DrawAll(const TRollixsMan& characters) {
    RecordSite(49002);
    TRenderBackend& r = Renderer();
    r.PushMatrix();
    r.Translate(0.0f, 0.0f, -2.0f);
    r.Enable(Gl::DepthTest);
    r.DepthFunc(GlNotEqual);
    int32_t drawn = 0;
    for (const auto& c : characters.Items)
        if (c) drawn += DrawCharacter(*c);
    r.DepthFunc(Gl::Always);
    r.Disable(Gl::DepthTest);
    r.PopMatrix();
    return drawn;
}

// Opacity p fades a body being swallowed by SwallowLeft/SwallowTotal, so 30 of 60 left gives 0.5.
// Teleporting overrides it with TeleportAlpha/255. Nothing is drawn without a rebuilt skin that
// has triangles, or without a face texture.
int32_t TRollixLooks::DrawCharacter(const TRollix& c) {
    if (!c.Present) return 0;
    float p = 1.0f;
    if (c.SwallowLeft > 0 && c.SwallowTotal > 0) p = float(c.SwallowLeft) / float(c.SwallowTotal);
    if (c.Teleporting) p = float(c.TeleportAlpha) / 255.0f;
    p = std::clamp(p, 0.0f, 1.0f);
    const auto it = Skins.find(&c);
    if (it == Skins.end() || it->second->Meshes.empty()) return 0;
    const int32_t face = FaceTexture(c);
    if (face < 0) return 0;
    TMesh& mesh = *it->second->Meshes.front();
    if (mesh.Triangles.empty()) return 0;
    Renderer().DepthFunc(Gl::Always);
    if (AssignLights) AssignLights(mesh);
    // The mesh material's own Parent is saved before copying the figure's material and put back
    // afterwards.
    if (c.Figure && c.Figure->Material && mesh.Material) {
        TMaterial* parent = mesh.Material->Parent;
        mesh.Material->CopyFrom(c.Figure->Material.get());
        mesh.Material->Parent = parent;
    }
    // Only the alpha channel is scaled by p.
    TRgba colour{c.Colour[0], c.Colour[1], c.Colour[2], uint8_t(float(c.Colour[3]) * p)};
    int32_t drawn = DrawSkin(mesh, face, colour);
    // While a morph runs, the old look is drawn at full colour and the new face over it with alpha
    // rising as MorphLeft falls: 10 left of 40 gives a fade of 0.75. A zero MorphLength draws the
    // new face fully.
    if (c.MorphLeft >= 1 && LibraryTexture(c.ShownTexture)) {
        // The old look fades into the new one.
        drawn += DrawSkin(mesh, c.ShownTexture, colour);
        const float fade = c.MorphLength > 0 ? 1.0f - float(c.MorphLeft) / float(c.MorphLength) : 1.0f;
        TRgba faded = colour;
        faded.A = uint8_t(std::clamp(fade * float(colour.A), 0.0f, 255.0f));
        drawn += DrawSkin(mesh, face, faded);
    } else {
        drawn += DrawSkin(mesh, face, colour);
    }
    // Only the player gets spin ghosts, but glue is drawn for every character.
    if (c.IsPlayer) drawn += DrawGhosts(c, mesh, face, p);
    drawn += DrawGlue(c);
    return drawn;
}

int32_t TRollixLooks::DrawGhosts(const TRollix& c, TMesh& mesh, int32_t texture, float opacity) {
    // There are k = fabs(TurnVel)·40 − 3 ghosts, so spins below 0.1 give none and 0.2 gives 5.
    // Ghost e is turned e steps against the spin with alpha (1 − e/(k+1))·0.3 of the body's, then
    // scaled by opacity. Ghost 1 of 5 gets 5/6·0.3.
    const float step = c.TurnVel < 0.0f ? -7.1619725f : 7.1619725f; // 0.125 radian
    const int32_t k = int32_t(std::fabs(c.TurnVel) * 40.0f) - 3;
    int32_t drawn = 0;
    TRenderBackend& r = Renderer();
    for (int32_t e = 1; e <= k; ++e) {
        const float a =
            std::clamp((1.0f - float(e) / float(k + 1)) * 0.3f * float(c.Colour[3]), 0.0f, 255.0f);
        r.PushMatrix();
        RotateAbout(c.Centre, -float(e) * step);
        drawn += DrawSkin(mesh, texture, {c.Colour[0], c.Colour[1], c.Colour[2], uint8_t(opacity * a)});
        r.PopMatrix();
    }
    return drawn;
}

// A pair of glued nodes gives a quad of two triangles from the nodes to their anchors. A glued
// node followed by an unglued one gives one triangle to two points beside its anchor. u runs from
// 0 to 5 around the body, so the glue picture repeats five times. Without a glue texture,
// texturing is switched off and back on at the end.
int32_t TRollixLooks::DrawGlue(const TRollix& c) {
    const int32_t n = c.VertexCount();
    if (n == 0 || c.GluedCount == 0) return 0;
    TMyTexture* glue = TexLib.Glue;
    const float us = glue ? glue->URange : 1.0f, vs = glue ? glue->VRange : 1.0f;
    TRenderBackend& r = Renderer();
    if (glue) {
        r.Enable(Gl::Texture2D);
        BindTexture(uint32_t(glue->TextureId()));
    } else {
        r.Disable(Gl::Texture2D);
    }
    SetBlend(Gl::SrcAlpha, Gl::OneMinusSrcAlpha);
    int32_t drawn = 0;
    r.Begin(Gl::Triangles);
    r.Color4ub(255, 255, 255, 255);
    auto put = [&](TVec2 p, float u, float v) {
        r.TexCoord2f(u * us, v * vs);
        r.Vertex2f(p.X, p.Y);
    };
    for (int32_t i = 0; i < n; ++i) {
        // Wraps so that node 0 pairs with the last node, closing the ring.
        const int32_t prev = i == 0 ? n - 1 : i - 1;
        const TRollixVertex& a = c.Vertices[size_t(i)];
        const TRollixVertex& b = c.Vertices[size_t(prev)];
        const TRollixVertex& next = c.Vertices[size_t(i + 1 == n ? 0 : i + 1)];
        const float u = 5.0f * float(i) / float(n), uc = 5.0f * float(prev) / float(n);
        if (a.Glued && b.Glued) {
            put(a.Pos, u, 0.0f);
            put(b.Pos, uc, 0.0f);
            put(a.GlueAnchor, u, 1.0f);
            put(b.Pos, uc, 0.0f);
            put(a.GlueAnchor, u, 1.0f);
            put(b.GlueAnchor, uc, 1.0f);
            drawn += 2;
        } else if (a.Glued && !next.Glued) {
            const TVec2 side{a.GlueNormalY, a.GlueNormalX};
            put(a.Pos, u, 0.0f);
            put({a.GlueAnchor.X + side.X, a.GlueAnchor.Y + side.Y}, u, 1.0f);
            put({a.GlueAnchor.X - side.X, a.GlueAnchor.Y - side.Y}, u, 1.0f);
            drawn += 1;
        }
    }
    r.End();
    if (!glue) r.Enable(Gl::Texture2D);
    return drawn;
}

// An overlay is drawn only when it is enabled, has a library texture and sits on the asked layer.
// ApplyPlayingView runs once, just before the first one.
bool TRollixLooks::DrawOverlays(const TRollixsMan& characters, int32_t layer) {
    RecordSite(49003);
    bool any = false;
    for (const auto& c : characters.Items) {
        if (!c || !c->Figure) continue;
        const TMubFigure& f = *c->Figure;
        if (!f.OverlayEnabled || !LibraryTexture(f.OverlayTexture) || f.OverlayLayer != layer) continue;
        if (!any && ApplyPlayingView) ApplyPlayingView();
        any = true;
        DrawOverlay(*c);
    }
    return any;
}

// Draws a triangle fan with the texture's Centre at the body centre, then each node, repeating the
// first to close the fan. A node's coordinate comes from its direction from the centre, kept
// within 0.01–0.99 of the texture: a node straight to the right gets u = 0.99·URange and v =
// 0.5·VRange.
void TRollixLooks::DrawOverlay(const TRollix& c) {
    if (!c.Present || !c.Figure) return;
    const TMubFigure& f = *c.Figure;
    TMyTexture* t = LibraryTexture(f.OverlayTexture);
    if (!t) return;
    if (f.OverlayMaterial) f.OverlayMaterial->Apply();
    TRenderBackend& r = Renderer();
    r.Enable(Gl::Texture2D);
    BindTexture(uint32_t(t->TextureId()));
    SetBlend(Gl::SrcAlpha, Gl::OneMinusSrcAlpha);
    float p = c.Teleporting ? float(c.TeleportAlpha) / 255.0f : 1.0f;
    p = std::clamp(p, 0.0f, 1.0f);
    r.Begin(Gl::TriangleFan);
    r.Color4ub(f.OverlayColour[0], f.OverlayColour[1], f.OverlayColour[2],
               uint8_t(float(f.OverlayColour[3]) * p));
    r.TexCoord2f(t->Centre.X, t->Centre.Y);
    r.Vertex2f(c.Centre.X, c.Centre.Y);
    const int32_t n = c.VertexCount();
    for (int32_t k = 0; k <= n; ++k) {
        const TVec2 pos = c.Vertices[size_t(k == n ? 0 : k)].Pos;
        const TVec2 d = Normalized({pos.X - c.Centre.X, pos.Y - c.Centre.Y});
        r.TexCoord2f((0.5f + 0.49f * d.X) * t->URange, (0.5f + 0.49f * d.Y) * t->VRange);
        r.Vertex2f(pos.X, pos.Y);
    }
    r.End();
}

// The returned count is the geometry's whole triangle list for each call.
int32_t TRollixLooks::DrawSkin(TMesh& mesh, int32_t texture, TRgba colour) {
    // The skin keeps its own texture and colour: they are put back after drawing.
    TMyTexture* const kept = mesh.Texture;
    const TRgba keptColour = mesh.Color;
    mesh.Texture = LibraryTexture(texture);
    mesh.Color = colour;
    mesh.Draw(0);
    mesh.Texture = kept;
    mesh.Color = keptColour;
    return int32_t(mesh.Geometry().Triangles.size());
}

// ---- Voice ----

bool TRollixLooks::VoiceBusy(TRollix& c) const {
    if (c.IsPlayer) return false;
    if (c.VoiceCooldown > 0) return true;
    // Asking arms the silence even when the caller then says nothing, as SayVoice does for an
    // empty name checked after this.
    c.VoiceCooldown = 300 + Random(300);
    return false;
}

// With no face, or one that has finished, the new face may go ahead. A playing face gives way only
// when it is interruptible and the new one interrupts; it is stopped first.
bool TRollixLooks::MayReplaceFace(TRollix& c, bool interrupting) {
    TFrmAnim* face = c.CurrentFace;
    if (!face || !face->Playing) return true;
    if (!(face->Interruptible && interrupting)) return false;
    face->Stop(true);
    return true;
}

// The animation plays once, its sound placed at the body and following the character's id. A pitch
// is drawn only when it has a sound.
void TRollixLooks::StartFace(TRollix& c, TFrmAnim* anim, bool interrupting, bool interruptible) {
    c.CurrentFace = anim;
    anim->Looping = false;
    anim->SoundPlaced = true;
    anim->SoundAt = c.Centre;
    anim->SoundFollowId = c.Id;
    if (!anim->SoundName.empty()) anim->SoundPitch = VoicePitch();
    anim->Play(interrupting, interruptible);
}

// A positive delay only stores the request in the pending fields, replacing any earlier one, and
// VoiceTick later repeats it with no delay. An animation found for the sound becomes the face and
// gives true. Otherwise the sound plays plainly and the result is still false.
bool TRollixLooks::SayVoice(TRollix& c, const std::string& name, bool interrupting, int32_t delay,
                            bool interruptible) {
    RecordSite(49010);
    if (c.Dead || Silenced()) return false;
    if (delay >= 1) {
        c.PendingDelay = delay;
        c.PendingSound = name;
        c.PendingFace = -1;
        c.PendingInterrupting = interrupting;
        c.PendingInterruptible = interruptible;
        return false;
    }
    c.PendingDelay = 0;
    if (!interrupting && VoiceBusy(c)) return false;
    // " no sound" is treated like an empty name.
    if (name.empty() || name == " no sound") return false;
    if (!MayReplaceFace(c, interrupting)) return false;
    TFrmAnim* anim = Anims ? Anims->AcquireBySound(c.Id, name) : nullptr;
    if (anim) {
        StartFace(c, anim, interrupting, interruptible);
        return true;
    }
    TSoundPlay how;
    how.Pitch = VoicePitch();
    how.FollowId = c.Id;
    if (c.Level && c.Level->Sound) c.Level->Sound->Play(name, c.Centre, how);
    return false;
}

// Pending requests work as in SayVoice, with PendingSound cleared so that VoiceTick picks the
// face. The name is the number padded to four digits, so 7 gives "Animations\0007.gms". Without
// that animation nothing is heard.
bool TRollixLooks::SayFace(TRollix& c, int32_t number, bool interrupting, int32_t delay, bool interruptible) {
    RecordSite(49011);
    if (c.Dead || Silenced()) return false;
    if (delay >= 1) {
        c.PendingDelay = delay;
        c.PendingSound.clear();
        c.PendingFace = number;
        c.PendingInterrupting = interrupting;
        c.PendingInterruptible = interruptible;
        return false;
    }
    c.PendingDelay = 0;
    if (!interrupting && VoiceBusy(c)) return false;
    if (!MayReplaceFace(c, interrupting)) return false;
    char name[40];
    std::snprintf(name, sizeof name, "Animations\\%04d.gms", int(number));
    TFrmAnim* anim = Anims ? Anims->Acquire(name, c.Id) : nullptr;
    if (!anim) return false;
    StartFace(c, anim, interrupting, interruptible);
    return true;
}

TFrmAnim* TRollixLooks::SayAnimation(TRollix& c, const std::string& name, bool interrupting,
                                     bool interruptible) {
    RecordSite(49012);
    // There is no delay and no pending request here; a dead, busy or silenced character gets null.
    if (c.Dead || (!interrupting && VoiceBusy(c)) || Silenced()) return nullptr;
    if (!MayReplaceFace(c, interrupting)) return nullptr;
    TFrmAnim* anim = Anims ? Anims->Acquire(name, c.Id) : nullptr;
    if (anim) StartFace(c, anim, interrupting, interruptible);
    return anim;
}

// A playing face is stopped together with its sound. A finished one may still hold a kept sound,
// which is stopped here and its id cleared.
void TRollixLooks::StopFace(TRollix& c) {
    TFrmAnim* face = c.CurrentFace;
    if (!face) return;
    if (face->Playing)
        face->Stop(true);
    else if (face->SoundId != 0 && c.Level && c.Level->Sound) {
        c.Level->Sound->StopKept(face->SoundId);
        face->SoundId = 0;
    }
}

// Once per tick both cooldowns count down, OuchCooldown never going below 0. A pending request
// whose delay reaches zero is said now; an empty PendingSound selects the face.
void TRollixLooks::VoiceTick(TRollix& c) {
    if (c.VoiceCooldown > 0) c.VoiceCooldown -= 1;
    c.OuchCooldown = std::max(c.OuchCooldown - 1, 0);
    if (c.PendingDelay > 0 && --c.PendingDelay == 0) {
        if (!c.PendingSound.empty())
            SayVoice(c, c.PendingSound, c.PendingInterrupting, 0, c.PendingInterruptible);
        else
            SayFace(c, c.PendingFace, c.PendingInterrupting, 0, c.PendingInterruptible);
    }
}

void TRollixLooks::Ouch(TRollix& c) {
    // The cooldown is armed before speaking, so a delayed or blocked cry still counts.
    if (!c.IsPlayer || c.OuchCooldown >= 1) return;
    c.OuchCooldown = 70 + Random(100);
    const char* name = OneOf(OuchVoices);
    SayVoice(c, name, false, Random(30), true);
}

void TRollixLooks::BeanVoices(TRollix& c) {
    // Both calls use a 10-tick delay, so a landing request in the same call replaces the pending
    // fly one. Landing means moving faster than 14 and touching more than 4 nodes after touching
    // none the tick before.
    if (!IsBeanTexture(c.BodyTextureIndex)) return;
    const float v = Length(c.CentreVel);
    if (v > 16.0f) SayVoice(c, OneOf(BeanFlyVoices), false, 10, true);
    if (v > 14.0f && c.TouchCount > 4 && c.PrevTouchCount == 0)
        SayVoice(c, OneOf(BeanLandVoices), false, 10, true);
}

// When the player bumps a bean, the bean speaks at once, and if its animation started the player
// answers 75 or more ticks later when Random(6) < 5. When a non-player bumps a non-player bean on
// the layer of the list's first character, the bean chats after Random(70) ticks.
void TRollixLooks::BumpVoices(TRollix& c, TRollix& other) {
    if (!IsBeanTexture(other.BodyTextureIndex)) return;
    if (c.IsPlayer) {
        if (SayVoice(other, OneOf(BeanBumpedVoices), false, 0, true) && Random(6) < 5) {
            const int32_t delay = 75 + Random(20);
            SayVoice(c, OneOf(PlayerAnswers), false, delay, true);
        }
    } else if (!other.IsPlayer && c.Manager && c.Manager->Count() > 0 &&
               c.Layer == c.Manager->Items.front()->Layer) {
        const char* name = OneOf(BeanChatVoices);
        SayVoice(other, name, false, Random(70), true);
    }
}

// ---- Body sounds ----

void TRollixLooks::TickSounds(TRollix& c) {
    RecordSite(49013);
    // Nothing runs, timers included, without the level's sound sink.
    if (!c.Level || !c.Level->Sound) return;
    TSoundSink& sink = *c.Level->Sound;
    // 1. The acid water hums around a body it eats.
    const bool coat = c.Level->Boosts && c.Level->Boosts->Carries(c, AcidCoatKind);
    if (!coat && !c.AcidProof && c.Water && c.Water->Acid) {
        // The hum volume is the share of nodes in the water: 6 of 24 gives 0.25. A hum that
        // stopped or never started is restarted, and a playing one only gets its volume updated.
        // Leaving the acid or gaining protection stops it and clears the id.
        const float volume = c.VertexCount() > 0 ? float(c.InWaterCount) / float(c.VertexCount()) : 0.0f;
        if (c.HumSoundId == 0 || !sink.KeptPlaying(c.HumSoundId)) {
            TSoundPlay how;
            how.FollowId = c.Id;
            how.Volume = volume;
            c.HumSoundId = sink.StartKept("Acid\\Acid Hukot vody.ogg", c.Centre, how);
        } else {
            sink.SetKeptVolume(c.HumSoundId, volume);
        }
    } else if (c.HumSoundId != 0) {
        if (sink.KeptPlaying(c.HumSoundId)) sink.StopKept(c.HumSoundId);
        c.HumSoundId = 0;
    }
    // 2. Glue that let go tears audibly.
    c.GlueTearTimer += 1;
    // A tear needs more than one torn point and more than 7 ticks since the timer was last reset.
    // Resetting both after the sound merges the tears in between into this one.
    if (c.GlueTorn > 1 && c.GlueTearTimer > 7) {
        const int32_t t = NextRandomInt(4);
        TSoundPlay how;
        how.Pitch = 0.95f + 0.05f * NextRandom();
        c.TearSoundId = sink.StartKept("FX\\Lep " + std::to_string(1 + t) + ".ogg", c.Centre, how);
        c.GlueTearTimer = 0;
        c.GlueTorn = 0;
    }
    // 3. The rolling sound.
    c.RollSoundTicks += 1;
    const float spin = std::fabs(c.TurnVel);
    // Near stillness restarts the count, so a roll starting from rest waits a full interval.
    if (spin < 0.01f) c.RollSoundTicks = 0;
    // Material kinds 1 and 2 pick their own sound set, and any other kind uses set 0.
    const TRollSound& r = c.RollSounds[c.MaterialKind == 1 ? 1 : c.MaterialKind == 2 ? 2 : 0];
    // The spin times 300 is placed between SpeedLow and SpeedHigh as q, so low 30, high 90 and x
    // 60 give q 0.5. q moves the interval from IntervalRest towards IntervalFast and volume and
    // pitch from their low ends to their high ends. Volume and pitch are in hundredths.
    const float x = spin * 300.0f;
    // Equal speed ends make a step: below it quiet, from it on full.
    const float q = r.SpeedHigh == r.SpeedLow
                        ? (x > r.SpeedHigh ? 1.0f : 0.0f)
                        : std::clamp((x - r.SpeedLow) / (r.SpeedHigh - r.SpeedLow), 0.0f, 1.0f);
    const int32_t interval =
        int32_t(float(r.IntervalFast) + (1.0f - q) * float(r.IntervalRest - r.IntervalFast));
    const float volume = r.VolumeLow + q * (r.VolumeHigh - r.VolumeLow);
    const float pitch = r.PitchLow + q * (r.PitchHigh - r.PitchLow);
    if (c.RollSoundTicks > interval) {
        c.RollSoundTicks = 0;
        // Without a hook or a sample for the id, the counter has still been reset, so nothing
        // plays until the next interval.
        const std::string sample = PlacedSample ? PlacedSample(r.Sound) : std::string();
        if (!sample.empty()) {
            TSoundPlay how;
            how.FollowId = c.Id;
            how.PlacedId = r.Sound;
            how.Volume = volume / 100.0f;
            how.Pitch = pitch / 100.0f;
            sink.Play(sample, c.Centre, how);
        }
    }
}
