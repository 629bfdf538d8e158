// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/LevelQuestLink.h"

#include "app/SiteTrace.h"
#include "assets/TexLib.h"
#include "effects/DropEmitter.h"
#include "level/Level.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// Centre of a box as the mean of its opposite edges; Left 0, Right 10, Top 4, Bottom 8 gives (5,
// 6).
TVec2 BoxCentre(const TBox2& r) {
    return {(r.Left + r.Right) * 0.5f, (r.Top + r.Bottom) * 0.5f};
}

// Copies the quest colour's four channels, in order, into a TColor4.
TColor4 ToColour(const TQuestColour& c) {
    return {c[0], c[1], c[2], c[3]};
}
} // namespace

// A negative index gives none without asking the character list; every other index is left to its
// own ListedAt.
TRollix* TLevelQuestWorld::ListedAt(int32_t index) const {
    return index < 0 ? nullptr : Level.Characters.ListedAt(index);
}

TRollix* TLevelQuestWorld::Player() const {
    return Level.Player();
}

// Bounds-checked access to the character list: an index below zero or at or past Count gives none.
TRollix* TLevelQuestWorld::CharacterAt(int32_t index) const {
    if (index < 0 || index >= Level.Characters.Count()) return nullptr;
    return Level.Characters.Items[size_t(index)].get();
}

TBoosts* TLevelQuestWorld::Boosts() const {
    return &Level.Boosts;
}

TBoost* TLevelQuestWorld::FirstKeyItem(const TRollix& c) const {
    return Level.BoostHooks.FirstKeyItem(c);
}

int32_t TLevelQuestWorld::TargetScore() const {
    return Level.Header.TargetScore;
}

int32_t TLevelQuestWorld::TickCounter() const {
    return Level.TickCounter;
}

// The sky's moon position, carried from the sky's parallax into playing-layer coordinates.
TVec2 TLevelQuestWorld::SkyLightPoint() const {
    return Level.MapToPlayingLayer(Level.Sky.MoonPos, Level.Sky.SkyParallax);
}

// The level's placed drop systems by zero-based index; an index out of range gives none. The other
// index-taking queries here all go through it, so they share this bounds rule.
TParticleSystem* TLevelQuestWorld::DropSystem(int32_t index) const {
    if (index < 0 || size_t(index) >= Level.DropSystems.size()) return nullptr;
    return Level.DropSystems[size_t(index)].get();
}

bool TLevelQuestWorld::DropSystemExists(int32_t index) const {
    return DropSystem(index) != nullptr;
}

// The goal counts as reached once the goal box count meets or passes GoalCount, so a GoalCount of
// 0 is reached at once; a missing system never is.
bool TLevelQuestWorld::GoalReached(int32_t index) const {
    const TParticleSystem* s = DropSystem(index);
    return s && s->GoalBoxCount() >= s->GoalCount;
}

// The head of the alive list stands for the last particle; false with at untouched when the system
// is missing or has no living particle.
bool TLevelQuestWorld::LastParticle(int32_t index, TVec2& at) const {
    const TParticleSystem* s = DropSystem(index);
    if (!s || !s->AliveHead()) return false;
    at = s->AliveHead()->Position;
    return true;
}

// The return value says whether a placed system is bound to the boost's shape; found carries what
// that system's NearestParticle reports. A boost without a shape, or whose shape is not in the
// level's list, gives false.
bool TLevelQuestWorld::BoostParticle(const TBoost& b, TVec2 near, TVec2& at, bool& found) const {
    if (!b.Shape) return false;
    // Emitters name shapes by one-based index, so 0 here means not found, and the loop stops at
    // the first match.
    int32_t shapeIndex = 0;
    for (size_t i = 0; i < Level.SplineObjects.size() && shapeIndex == 0; ++i)
        if (Level.SplineObjects[i].get() == b.Shape) shapeIndex = int32_t(i) + 1;
    if (shapeIndex == 0) return false;
    for (const auto& d : Level.DropSystems) {
        const TParticleSystem_Emiter* e = d->Emitter.get();
        if (!e || e->CarrierCopy || e->ShapeIndex != shapeIndex) continue;
        // Only the first matching system is asked; further systems bound to the same shape are not
        // looked at. Carrier copies are skipped so a character's copy never answers for the placed
        // one.
        found = d->NearestParticle(near, at);
        return true;
    }
    return false;
}

void TLevelQuestWorld::AddScoreHint(int32_t points, TVec2 at) {
    Level.BoostWorld.AddScoreHint(points, at);
}

void TLevelQuestWorld::ScoreChanged() {
    Level.ScoreChanged();
}

void TLevelQuestWorld::WarnLowScore() {
    Level.WarnLowScore();
}

void TLevelQuestWorld::ShowBoost(TBoost& b) {
    Level.BoostHooks.Show(b, false, nullptr);
}

void TLevelQuestWorld::HideBoost(TBoost& b) {
    Level.BoostHooks.Hide(b);
}

// The shape's frame animation is stopped and rewound, its spline animation reset and the particles
// of the placed systems bound to it freed, before the boost's own counters go back to their start
// values.
void TLevelQuestWorld::RestartBoost(TBoost& b) {
    if (TSplineObj* shape = b.Shape) {
        if (auto* anim = dynamic_cast<TFrmAnim*>(shape->FrameAnim)) {
            // The finish callback is dropped first, so the rewound animation carries none into its
            // next run.
            anim->OnFinish = nullptr;
            anim->Stop(true);
            anim->Rewind();
        }
        if (shape->Animation) shape->Animation->Reset();
        int32_t shapeIndex = 0;
        for (size_t i = 0; i < Level.SplineObjects.size() && shapeIndex == 0; ++i)
            if (Level.SplineObjects[i].get() == shape) shapeIndex = int32_t(i) + 1;
        // Same one-based index as in BoostParticle; a shape missing from the list (index 0) frees
        // nothing, and carrier copies keep their particles.
        for (const auto& d : Level.DropSystems)
            if (d->Emitter && !d->Emitter->CarrierCopy && shapeIndex != 0 &&
                d->Emitter->ShapeIndex == shapeIndex)
                d->FreeAll();
    }
    // The boost as at the level's start, then shown.
    b.Partner = nullptr;
    b.UsesLeft = b.Uses;
    b.ShownTicks = 0;
    b.JustDropped = false;
    b.HudFlash = 0;
    // Per type: a star's third block entry takes its second's value, a gate's second entry is
    // cleared, a checkpoint's first parameter becomes -1.
    if (b.Type == BoostType::Star) b.TypeBlock[2] = b.TypeBlock[1];
    if (b.Type == BoostType::Gate) b.TypeBlock[1] = 0;
    if (b.Type == BoostType::CheckPoint) b.SetParam1(int32_t(-1));
    b.QuestLeft = b.QuestCount;
    // Show runs twice, with the flag true and then false; keep both calls and their order.
    Level.BoostHooks.Show(b, true, nullptr);
    Level.BoostHooks.Show(b, false, nullptr);
}

void TLevelQuestWorld::StopCollisions(const std::string& quest) {
    Level.ParticleLink.StopCollisions(quest);
}

void TLevelQuestWorld::ReleaseSystems(const std::string& quest) {
    Level.ParticleLink.ReleaseSystems(quest);
}

void TLevelQuestWorld::SwitchOnWinds(const std::string& quest) {
    Level.SwitchOnWinds(quest);
}

void TLevelQuestWorld::StartSplineAnimations(const std::string& quest) {
    Level.SplineAnims.StartByName(quest);
}

// Nothing happens when the quest has no star system or its system has no emitter. The cast takes
// the emitter as a drop emitter, which holds for systems made by AddStarSystem; both colours get
// the quest colour, then 50 particles go out at once.
void TLevelQuestWorld::ArrowBurst(TQuest& q, const TQuestColour& colour) {
    TParticleSystem* s = q.StarSystem;
    if (!s || !s->Emitter) return;
    auto& e = static_cast<TDrops_Emiter&>(*s->Emitter);
    e.Position = {0.0f, -3.0f};
    e.Span = {0.0f, 12.0f};
    e.SetColours(ToColour(colour), ToColour(colour));
    e.Emit(50);
}

TFrmAnimMan* TLevelQuestWorld::FrameAnims() const {
    return &Level.FrameAnims;
}

TFrmAnim* TLevelQuestWorld::SayAnimation(TRollix& c, const std::string& name) {
    return Level.Looks.SayAnimation(c, name, true, false);
}

TVec2 TLevelQuestWorld::BodyCentre(const TSplineObj& object) const {
    return BoxCentre(object.Body.Bounds);
}

// A quest keeps at most one star system: a second call leaves the first in place. The particle
// manager owns the system and steps it; the quest holds only the pointer, which RemoveStarSystem
// hands back.
void TLevelQuestWorld::AddStarSystem(TQuest& q) {
    if (q.StarSystem) return;
    // The score's stars, smaller, slower and longer lived, with no emission
    // of their own.
    TParticleSystem* s = Level.ParticleMan.CreateDrops(Level.ScoreParticles.get());
    auto& e = static_cast<TDrops_Emiter&>(*s->Emitter);
    e.Position = {450.0f, 41.0f};
    e.SpeedSpread = -0.1f;
    e.SizeMin = 10.0f;
    e.SizeMax = 20.0f;
    e.SizeChange = 0.0f;
    e.StartVelocity = {0.6f, 0.0f};
    e.VelocityFactor = 0.997f;
    e.FadeOutStep = 3;
    q.StarSystem = s;
}

// The pointer is cleared even when there was no system, so a later AddStarSystem makes a fresh
// one.
void TLevelQuestWorld::RemoveStarSystem(TQuest& q) {
    if (q.StarSystem) Level.ParticleMan.Remove(q.StarSystem);
    q.StarSystem = nullptr;
}

// ---- Drawing ----

namespace {
// The blend pairs the level tools offer, in their order.
constexpr uint32_t BlendPresets[][2] = {{770, 771}, {770, 1}, {1, 1}, {770, 769}, {770, 770}, {1, 769},
                                        {1, 771},   {775, 1}, {1, 1}, {774, 1},   {771, 769}, {775, 769}};
// The status display is 1024 wide; world units shrink by this much into it.
constexpr float IndicatorSpread = 0.69970703125f;
constexpr float WorldToStatus = 0.71458478716f;
} // namespace

// The texture's corners, centred on the origin, are scaled, turned by angle in radians and moved
// to at. A lit picture gets the lights for the box round the placed corners on the layer being
// drawn; an unlit one is drawn in a screen projection of the view's size, at least 1 by 1.
void TLevel::DrawPictureBlended(TMyTexture* texture, TVec2 at, bool lit, uint32_t texEnv, int32_t preset,
                                TColor4 colour, float angle, float scaleX, float scaleY) {
    if (!texture || !RenderContextReady()) return;
    TRenderBackend& r = Renderer();
    const uint32_t id = uint32_t(texture->TextureId());
    const float w = float(texture->Width), h = float(texture->Height);
    // A 64 by 32 texture spans (-32, -16) to (32, 16) before scaling.
    const TVec2 corners[4] = {
        {-w * 0.5f, -h * 0.5f}, {w * 0.5f, -h * 0.5f}, {w * 0.5f, h * 0.5f}, {-w * 0.5f, h * 0.5f}};
    const float c = std::cos(angle), s = std::sin(angle);
    TVec2 placed[4];
    // The box starts as the point at and grows to hold each turned corner.
    TBox2 box{at.X, at.Y, at.X, at.Y};
    for (int32_t i = 0; i < 4; ++i) {
        const float px = corners[i].X * scaleX, py = corners[i].Y * scaleY;
        placed[i] = {at.X + px * c - py * s, at.Y + px * s + py * c};
        box = {std::min(box.Left, placed[i].X), std::min(box.Top, placed[i].Y),
               std::max(box.Right, placed[i].X), std::max(box.Bottom, placed[i].Y)};
    }
    Materials.Base.Apply();
    if (lit)
        Lights.ApplyForBox(box, Layers.DrawnNumber);
    else
        SetProjection(0.0f, 0.0f, float(std::max(ViewWidth, 1)), float(std::max(ViewHeight, 1)), 0.0f);
    const int32_t n = int32_t(std::size(BlendPresets));
    // A preset outside the table falls back to the first pair.
    const int32_t k = preset >= 0 && preset < n ? preset : 0;
    SetBlend(BlendPresets[k][0], BlendPresets[k][1]);
    SetTexEnv(texEnv);
    BindTexture(id);
    r.Color4ub(colour.R, colour.G, colour.B, colour.A);
    r.Begin(Gl::Quads);
    for (int32_t i = 0; i < 4; ++i) {
        // Each vertex takes the texture's own corner coordinates, so the corner order here must
        // match the texture's.
        r.TexCoord2f(texture->Corners[size_t(i)].X, texture->Corners[size_t(i)].Y);
        r.Vertex2f(placed[i].X, placed[i].Y);
    }
    r.End();
}

// Each arrow place is drawn lit with blend preset 0, tinted by its colour, turned by its rotation
// and scaled to 2.5 times its size; a missing picture makes every call return at once.
void TLevel::DrawQuestArrows() {
    RecordSite(21303);
    const std::vector<TArrowPlace> arrows = Quests.ArrowPlaces();
    if (arrows.empty()) return;
    TMyTexture* picture = TexLib.TextureByName(QuestArrowPicture);
    for (const TArrowPlace& a : arrows)
        DrawPictureBlended(picture, a.Position, true, Gl::Modulate, 0, ToColour(a.Colour), a.Rotation,
                           2.5f * a.Size, 2.5f * a.Size);
}

// The status display is 1024 wide and h tall by the view's aspect: a 1600 by 900 view gives h =
// 576, with its centre at (512, 288). Only started quests with a star system and shown pointers
// are drawn, placed by the arrow of their first pointer, and arrows at opacity 60 or less are
// skipped.
void TLevel::DrawQuestIndicators() {
    RecordSite(21304);
    const TRollix* player = Player();
    if (!player || !RenderContextReady()) return;
    TRenderBackend& r = Renderer();
    const float h = 1024.0f * float(ViewHeight) / float(std::max(ViewWidth, 1));
    for (const auto& q : Quests.Items) {
        if (!q->Started || !q->StarSystem) continue;
        const TQuestPointers ptrs = Quests.Pointers(*q);
        if (!ptrs.Shown || ptrs.Items.empty()) continue;
        const TQuestPointer& first = ptrs.Items.front();
        const TArrowPlace a = PlaceArrow(first.From, first.To, q->BrightArrows, q->NoArrows, false);
        if (!a.Placed || a.Opacity <= 60) continue;
        // The arrow's offset from the pointer's start, shrunk into status units and added to the
        // display's centre below.
        const TVec2 off = (a.Position - first.From) * IndicatorSpread;
        // The camera's offset from the player in status units, turned against the arrow's
        // rotation; translating by its negative inside the rotated frame shifts the stars back by
        // it.
        TVec2 back = (TVec2{CameraX, CameraY} - player->Centre) * WorldToStatus;
        Rotate(back, -a.Rotation);
        r.MatrixMode(Gl::ModelView);
        r.PushMatrix();
        r.Translate(512.0f + off.X, h * 0.5f + off.Y, 0.0f);
        // The backend takes degrees, so the radians are divided by DegToRad.
        r.Rotate(float(-a.Rotation / DegToRad), 0.0f, 0.0f, 1.0f);
        r.Translate(-back.X, -back.Y, 0.0f);
        // The box is wide enough that no star is culled.
        q->StarSystem->Draw({-4096.0f, -4096.0f, 4096.0f, 4096.0f});
        // Push and pop pair up per quest, so each quest starts from the same model-view matrix.
        r.PopMatrix();
    }
}
