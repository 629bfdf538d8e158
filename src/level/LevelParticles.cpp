// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/LevelParticles.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "effects/DropEmitter.h"
#include "gameplay/FrmAnim.h"
#include "gameplay/LevelBoosts.h"
#include "gameplay/Quest.h"
#include "gameplay/Water.h"
#include "gameplay/Wind.h"
#include "level/Level.h"
#include "physics/PhysicsSettings.h"
#include "physics/SoundSink.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace {

// Narrows RandomFloat's value to float for the dent factors below.
float Rnd() {
    return float(RandomFloat());
}

// The system makes the particle as its own, then the shot's values replace
// the system's.
void Shoot(TParticleSystem* s, const TParticleShot& shot) {
    // If there is no system, no emitter, or the emitter hands back no particle, the shot is
    // dropped without effect.
    if (!s || !s->Emitter) return;
    TParticle* p = s->Emitter->Emit(1);
    if (!p) return;
    p->Position = shot.Pos;
    p->Velocity = shot.Vel;
    p->Size = shot.Size;
    p->Colour = {shot.Colour[0], shot.Colour[1], shot.Colour[2], shot.Colour[3]};
    // Each value is clamped into its field's range. For example, a HitGuard of 300 becomes 127 and
    // a ContactsLeft of −5 becomes 0.
    p->HitGuard = int8_t(std::clamp(shot.HitGuard, -128, 127));
    p->ContactsLeft = uint8_t(std::clamp(shot.ContactsLeft, 0, 255));
    p->FadeOutStep = uint8_t(std::clamp(shot.FadeOutStep, 0, 255));
    p->HitsCharacters = shot.HitsCharacters;
    p->PushFactor = shot.PushFactor;
    p->CarryFactor = shot.CarryFactor;
}

// A component of the push goes beyond the node's in its own direction.
bool Beyond(float push, float velocity) {
    // With push −3 and velocity −1 this is true; with push −0.5 and velocity −1 it is false. A
    // push of exactly 0 is compared with the greater-than branch.
    return push < 0.0f ? push < velocity : push > velocity;
}

} // namespace

// Tests the segment from the particle to two velocity steps ahead against each edge of the
// character's vertex ring. It reacts to the first edge crossed, the one with the lowest index. It
// returns false with fewer than 2 vertices, when neither end of the segment is inside the bounds,
// or when no edge is crossed.
bool HitCharacterWithParticle(TRollix& c, TParticle& p) {
    const int32_t count = c.VertexCount();
    if (count < 2) return false;
    const TVec2 from = p.Position, to = p.Position + p.Velocity * 2.0f;
    if (!PointInBox(from, c.Bounds) && !PointInBox(to, c.Bounds)) return false;
    int32_t n = -1;
    for (int32_t i = 0; i < count && n < 0; ++i)
        if (SegmentsCross(from, to, c.Vertices[size_t(i)].Pos, c.Vertices[size_t((i + 1) % count)].Pos))
            n = i;
    if (n < 0) return false;
    // The edge's second node wraps around the ring; with 8 vertices, n = 7 gives m = 0.
    const int32_t m = (n + 1) % count;

    // 1. Dents: the hit edge, then further edges along the ring while
    //    strength is left.
    const float d = p.DentStrength;
    if (d > 0.0f) {
        // The first edge always takes one unit of strength, and each further edge takes another.
        // For example, d = 2.5 dents the hit edge, then leaves 1.5, dents one more edge (leaving
        // 0.5), dents another (leaving −0.5) and stops: three edges in all.
        const float f = 1.0f - Rnd() * 0.04f * std::min(1.0f, d);
        c.DamageNode(n, f);
        c.DamageNode(m, f);
        float left = d - 1.0f;
        int32_t last = m;
        // Caps the extra dented edges at 101, however large the strength is.
        for (int32_t round = 0; left > 0.0f && round < 101; ++round) {
            // Each further edge starts a random offset past the node dented last, so the dents
            // wander around the ring.
            const int32_t k = (last + Random(count) + 1) % count;
            const float g = 1.0f - Rnd() * 0.04f * std::min(3.0f, left);
            last = (k + 1) % count;
            c.DamageNode(k, g);
            c.DamageNode(last, g);
            left -= 1.0f;
        }
    }
    // 2. Push.
    TVec2 push = p.Velocity * p.PushFactor;
    // A water-material character takes only 30% of the push.
    if (c.MaterialKind == mkWater) push = push * 0.3f;
    TVec2& nv = c.Vertices[size_t(n)].Vel;
    // The push is shared only when both of its components exceed the hit node's velocity in their
    // own direction. Then a third goes to the hit node, its previous neighbour and m.
    if (Beyond(push.X, nv.X) && Beyond(push.Y, nv.Y)) {
        const TVec2 share = push * 0.333f;
        c.Vertices[size_t(n)].Vel += share;
        c.Vertices[size_t((n + count - 1) % count)].Vel += share;
        c.Vertices[size_t(m)].Vel += share;
    }
    // The hit node is damped whether or not it was pushed.
    c.Vertices[size_t(n)].Vel = c.Vertices[size_t(n)].Vel * 0.96f;
    // 3. Bounce off the edge.
    p.Velocity = p.Velocity * -p.BounceBack;
    const TVec2 a = c.Vertices[size_t(n)].Pos, b = c.Vertices[size_t(m)].Pos;
    Rotate(p.Velocity, BounceTurn(p.Velocity, std::atan2(b.Y - a.Y, -(b.X - a.X))));
    // 4. Carry.
    if (p.CarryFactor > 0.0f) p.Velocity += c.Vertices[size_t(n)].Vel * p.CarryFactor;
    return true;
}

// ---- The sink ----

void TLevelParticles::EmitSpark(const TParticleShot& shot) {
    // Sparks use the level's second own drop system and drops use its first. That first system is
    // the one SplashDrops returns, and both are drawn on layer 0.
    Shoot(Level.OwnDropSystems[1].get(), shot);
}

void TLevelParticles::EmitDrop(const TParticleShot& shot) {
    Shoot(Level.OwnDropSystems[0].get(), shot);
}

// Without rain there is no weather: density 0 and a default-constructed colour.
float TLevelParticles::WeatherDensity() const {
    return Level.Rain ? Level.Rain->Intensity : 0.0f;
}

void TLevelParticles::WeatherColour(uint8_t colour[4]) const {
    const TColor4 c = Level.Rain ? Level.Rain->Colour : TColor4{};
    colour[0] = c.R;
    colour[1] = c.G;
    colour[2] = c.B;
    colour[3] = c.A;
}

// The particle manager counts characters by position, so the id is turned into the current index
// first. An unknown id is ignored.
void TLevelParticles::CharacterDied(int32_t id) {
    const auto& items = Level.Characters.Items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->Id == id) {
            Level.ParticleMan.CharacterDied(int32_t(i));
            return;
        }
}

// ---- The world ----

const TFragments* TLevelParticles::Grid() const {
    return &Level.Fragments;
}

// Falls back to the camera position when there is no player.
TVec2 TLevelParticles::ViewCentre() const {
    if (const TRollix* p = Level.Player()) return p->Centre;
    return {Level.CameraX, Level.CameraY};
}

// With no layers, every layer counts as parallax 1, which RefreshLayers treats as the play layer.
float TLevelParticles::LayerParallax(int32_t layer) const {
    if (Level.Layers.Layers.empty()) return 1.0f;
    return Level.Layers.LayerOf(layer).Parallax;
}

int32_t TLevelParticles::CharacterCount() const {
    return Level.Characters.Count();
}

bool TLevelParticles::CharacterCentre(int32_t index, TVec2& centre) const {
    if (index < 0 || index >= Level.Characters.Count()) return false;
    centre = Level.Characters.Items[size_t(index)]->Centre;
    return true;
}

bool TLevelParticles::CharacterDead(int32_t index) const {
    return index >= 0 && index < Level.Characters.Count() && Level.Characters.Items[size_t(index)]->Dead;
}

int32_t TLevelParticles::PlayerPoints() const {
    const TRollix* p = Level.Player();
    return p ? p->Points : 0;
}

// Stops at the first character hit, so one particle affects at most one character per call.
bool TLevelParticles::HitCharacters(TParticle& p) {
    for (auto& c : Level.Characters.Items)
        if (HitCharacterWithParticle(*c, p)) return true;
    return false;
}

TParticleSystem* TLevelParticles::SplashDrops() {
    return Level.OwnDropSystems[0].get();
}

// ShapeIndex counts from 1, with 0 meaning no shape; ShapeIndex 3 is SplineObjects[2]. A shape
// without meshes emits at the emitter's own position, and one with meshes emits at its bounds'
// centre.
bool TLevelParticles::ShapeCentre(const TDrops_Emiter& e, TVec2& centre) const {
    // A copy that went with its carrier emits where the carrier is.
    if (e.CarrierCopy && CharacterCentre(e.CharacterSlot(CharacterCount()), centre)) return true;
    if (e.ShapeIndex < 1 || size_t(e.ShapeIndex) > Level.SplineObjects.size()) return false;
    const TMultiMesh& body = Level.SplineObjects[size_t(e.ShapeIndex - 1)]->Body;
    if (body.Meshes.empty()) {
        centre = e.Position;
    } else {
        centre = {(body.Bounds.Left + body.Bounds.Right) * 0.5f,
                  (body.Bounds.Top + body.Bounds.Bottom) * 0.5f};
    }
    return true;
}

// Returns whether to emit and from which mesh. It starts from the shape's first mesh, switches to
// the body mesh of a bound character, and stops entirely when that character is dead. The boost on
// the shape then narrows the choice by its type.
TEmissionSource TLevelParticles::EmissionMesh(const TDrops_Emiter& e) const {
    const int32_t character = e.CharacterSlot(CharacterCount());
    const TSplineObj* shape = ShapeOf(e);
    const TMesh* own = shape && !shape->Body.Meshes.empty() ? shape->Body.Meshes.front().get() : nullptr;
    const TMesh* m = own;
    if (character >= 0) {
        if (CharacterDead(character)) return {false, nullptr};
        m = BodyMesh(character);
    }
    if (const TBoost* b = shape ? shape->Boost : nullptr) {
        const TMesh* player = BodyMesh(0);
        const bool lit = b->Switch('B'), open = b->Switch('A');
        const bool carried = e.CarriedOff || e.CarriedOn, state = e.StateOff || e.StateOn;
        // For a star, any carried or state flag first clears the mesh. A visible star, or a
        // carrier copy, then uses its own mesh when the state flag matches the lit switch (for
        // example StateOn while lit). Otherwise a key-item star shows on the player.
        if (b->Type == BoostType::Star) {
            if (carried || state) m = nullptr;
            if (!m && (b->Visible || e.CarrierCopy)) {
                if (state)
                    m = (e.StateOff && !lit) || (e.StateOn && lit) ? own : nullptr;
                else
                    m = carried ? nullptr : own;
            } else if (!m) {
                // A star carried away shows its particles on the player.
                m = !state && b->IsKeyItem && ((lit && e.CarriedOn) || (!lit && e.CarriedOff)) ? player
                                                                                               : nullptr;
            }
        } else if (b->Type == BoostType::Gate) {
            // A gate emits only when its state flag matches the open switch. A gate emitter with
            // neither StateOff nor StateOn therefore always ends up without a mesh and keeps back.
            if (!((e.StateOff && !open) || (e.StateOn && open))) m = nullptr;
        } else if (b->IsKeyItem) {
            // A carried key item emits from the player's body when there is one. The mesh is then
            // cleared unless the emitter is a copy or fires on show, hide or start, whenever
            // visibility agrees with being carried.
            m = carried ? (player ? player : m) : own;
            if (!e.CarrierCopy && !e.FireOnShow && !e.FireOnHide && !e.FireAtStart &&
                ((b->Visible && carried) || (!b->Visible && !carried)))
                m = nullptr;
        }
    }
    // A shape with nothing to emit from keeps its particles back.
    if (shape && !m) return {false, nullptr};
    // Without a shape, emission goes ahead even with no mesh.
    return {true, m};
}

void TLevelParticles::PlaySound(const std::string& name, int32_t placedId, TVec2 at, bool wobble,
                                int32_t followCharacter) {
    // Without a name or a sound sink, nothing plays.
    if (name.empty() || !Level.Physics.Sound) return;
    TSoundPlay how;
    // The character's index is turned into its Id for following. An index out of range gives −1,
    // meaning no follow.
    how.FollowId = followCharacter >= 0 && followCharacter < Level.Characters.Count()
                       ? Level.Characters.Items[size_t(followCharacter)]->Id
                       : -1;
    // A placed sound of the level may govern it (its settings, its pauses);
    // without one the sound gets a pitch of its own.
    how.PlacedId = placedId > 0 && Level.SoundLink.FindPlaced(placedId) ? placedId : -1;
    if (how.PlacedId < 0) {
        // The pitch is 0.8 plus a fifth of NextRandom().
        how.Pitch = 0.8f + 0.2f * NextRandom();
        how.Wobble = wobble;
    }
    Level.Physics.Sound->Play(name, at, how);
}

// ---- Water ----

namespace {
TWater* WaterOf(TWaterArea* area) {
    return dynamic_cast<TWater*>(area);
}
TColor4 Colour4(TRgba c) {
    return {c.R, c.G, c.B, c.A};
}
} // namespace

// First drops splash systems whose water is no longer in the level, removing each from the
// manager. Then it creates one system for each water still lacking one, on the water's layer and
// in its splash colours. Repeated calls keep at most one system per water.
void TLevelParticles::PrepareWaterSplashes() {
    TParticleSystem_Manager& man = Level.ParticleMan;
    std::erase_if(Splashes, [&](const auto& s) {
        const bool gone = std::none_of(Level.Waters.begin(), Level.Waters.end(),
                                       [&](const auto& w) { return w.get() == s.first; });
        if (gone) man.Remove(s.second);
        return gone;
    });
    for (const auto& w : Level.Waters)
        if (!SplashesOf(w.get())) {
            TParticleSystem* s = man.CreateDrops(nullptr);
            s->Layer = w->Layer;
            s->Emitter->SetColours(Colour4(w->SplashColourStart), Colour4(w->SplashColourEnd));
            Splashes.emplace_back(w.get(), s);
        }
}

// Returns null when the water has no splash system, including when the water is null.
TParticleSystem* TLevelParticles::SplashesOf(const TWater* water) const {
    for (const auto& s : Splashes)
        if (s.first == water) return s.second;
    return nullptr;
}

// An area that is not a TWater casts to null and so has no splashes.
TParticleSystem* TLevelParticles::WaterSplashes(TWaterArea* water) {
    return SplashesOf(WaterOf(water));
}

// TWater::EmitBubble takes the y coordinate before the x.
void TLevelParticles::EmitBubble(TWaterArea* water, TVec2 at, TVec2 velocity) {
    if (TWater* w = WaterOf(water)) w->EmitBubble(false, 0.0f, velocity.X, velocity.Y, at.Y, at.X);
}

void TLevelParticles::DisturbWater(TWaterArea* water, float strength, float x) {
    if (TWater* w = WaterOf(water)) w->Disturb(strength, x);
}

// A non-water area leaves start and end as the caller passed them.
void TLevelParticles::WaterSplashColours(TWaterArea* water, TColor4& start, TColor4& end) const {
    if (const TWater* w = WaterOf(water)) {
        start = Colour4(w->SplashColourStart);
        end = Colour4(w->SplashColourEnd);
    }
}

// Recolours the system from the water each time, so a changed splash colour applies at once. It
// stops at the first drop the emitter refuses, and later drops are lost.
void TLevelWaterEffects::EmitSplashDrops(TWater& water, const std::vector<TSplashDrop>& drops) {
    TParticleSystem* s = Level.ParticleLink.SplashesOf(&water);
    if (!s || !s->Emitter) return;
    s->Emitter->SetColours(Colour4(water.SplashColourStart), Colour4(water.SplashColourEnd));
    for (const TSplashDrop& d : drops) {
        TParticle* p = s->Emitter->Emit(1);
        if (!p) return;
        p->Position = d.Pos;
        p->Velocity = d.Vel;
        p->Size = d.Size;
    }
}

void TLevelWaterEffects::PlaySplashSound(const std::string& name, TVec2 at, float volume, float pitch) {
    // Heard within 100 … 1000, lower in pitch the farther it is.
    if (!Level.Physics.Sound) return;
    TSoundPlay how;
    how.Pitch = pitch;
    how.Volume = volume;
    // Distances at Near and closer get NearPitch, those at Far get FarPitch.
    how.Near = 100.0f;
    how.Far = 1000.0f;
    how.NearPitch = 100.0f;
    how.FarPitch = 50.0f;
    Level.Physics.Sound->Play(name, at, how);
}

// Finds the wind's index in the level, or −1 when it is not there, and lets each emitter decide
// how this wind acts on it. All pushes every live particle. Any other answer except None pushes
// only particles outside the system's GoalBox; a particle exactly on an edge counts as outside.
void TLevelWaterEffects::PushParticles(TWind& wind) {
    int32_t index = -1;
    for (size_t i = 0; i < Level.Winds.size(); ++i)
        if (Level.Winds[i].get() == &wind) index = int32_t(i);
    for (TParticleSystem* s : Level.ParticleMan.Systems) {
        if (!s->Emitter) continue;
        const TWindPush push = s->Emitter->WindPush(index, wind.FollowsPlayer);
        if (push == TWindPush::None) continue;
        const TBox2& g = s->GoalBox;
        for (TParticle* p = s->AliveHead(); p; p = p->Next) {
            if (push == TWindPush::All) {
                wind.PushParticle(p->Position, p->Velocity, s->WindFactor);
                continue;
            }
            const bool inside = p->Position.X > g.Left && p->Position.X < g.Right && p->Position.Y > g.Top &&
                                p->Position.Y < g.Bottom;
            if (!inside) wind.PushStrayParticle(p->Position, p->Velocity, s->WindFactor);
        }
    }
}

// Only systems on a layer of parallax exactly 1 count as in the play layer.
void TLevelParticles::RefreshLayers() {
    for (TParticleSystem* s : Level.ParticleMan.Systems)
        s->InPlayLayer = LayerParallax(s->Layer) == 1.0f ? 1 : 0;
}

// Draws the layer's systems except carrier copies, which DrawCarrierCopies draws, and systems
// whose object sits on the same layer. It then draws the splashes of the layer's waters. Layer 0
// also draws the rain and both of the level's own drop systems, skipping null ones.
void TLevelParticles::DrawLayer(TLayer& layer) {
    RecordSite(21401);
    // The frame's view rectangle of this layer, grown to cover a rolled view.
    const TBox2 view = ViewRect;
    // A system attached to an object of its own layer is drawn by the object.
    auto drawnByShape = [&](const TParticleSystem* s) {
        for (const auto& a : Attached)
            if (&a->System == s && a->Shape && a->Shape->Layer == s->Layer) return true;
        return false;
    };
    auto draw = [&](TParticleSystem* s, int32_t number) {
        ApplyLights(number, s->Bounds());
        s->Draw(view);
    };
    for (TParticleSystem* s : layer.ParticleSystems)
        if (!(s->Emitter && s->Emitter->CarrierCopy) && !drawnByShape(s)) draw(s, layer.Number);
    for (const TWater* w : layer.Waters)
        if (TParticleSystem* s = SplashesOf(w)) draw(s, layer.Number);
    if (layer.Number == 0)
        for (TParticleSystem* s :
             {Level.Rain.get(), Level.OwnDropSystems[0].get(), Level.OwnDropSystems[1].get()})
            if (s) draw(s, 0);
}

// ---- Emitters that follow their carrier ----

void TLevelParticles::AttachCarrierCopies(const TBoost& source, int32_t character, const TBoost& effect) {
    // The shape index is found as a 1-based position to match ShapeIndex. A shape not in the level
    // gives 0 and no copies.
    if (!source.Shape) return;
    int32_t shapeIndex = 0;
    for (size_t i = 0; i < Level.SplineObjects.size(); ++i)
        if (Level.SplineObjects[i].get() == source.Shape) shapeIndex = int32_t(i) + 1;
    if (shapeIndex == 0) return;
    for (const auto& d : Level.DropSystems) {
        const TParticleSystem_Emiter* e = d->Emitter.get();
        // Copies are skipped, so a copy never spawns further copies.
        if (!e || !e->FollowCarrier || e->CarrierCopy || e->ShapeIndex != shapeIndex) continue;
        TParticleSystem* copy = Level.ParticleMan.CreateDrops(d.get());
        copy->Emitter->CarrierCopy = 1;
        copy->Emitter->ShapeIndex = shapeIndex;
        copy->Emitter->CharacterIndex = character;
        copy->InPlayLayer = LayerParallax(copy->Layer) == 1.0f ? 1 : 0;
        // Each copy is bound to the character and recorded under the effect, so
        // DetachCarrierCopies can remove all copies of that effect together.
        copy->Restart(true);
        CarrierCopies.push_back({&effect, copy});
    }
}

// Removes each copy from the manager as well as from the list.
void TLevelParticles::DetachCarrierCopies(const TBoost& effect) {
    std::erase_if(CarrierCopies, [&](const TCarrierCopy& c) {
        if (c.Effect != &effect) return false;
        Level.ParticleMan.Remove(c.System);
        return true;
    });
}

std::vector<TParticleSystem*> TLevelParticles::CarrierCopiesOf(const TBoost& effect) const {
    std::vector<TParticleSystem*> out;
    for (const TCarrierCopy& c : CarrierCopies)
        if (c.Effect == &effect) out.push_back(c.System);
    return out;
}

// Copies are lit as on layer 0 whatever layer they were made for.
void TLevelParticles::DrawCarrierCopies() {
    for (const TCarrierCopy& c : CarrierCopies) {
        ApplyLights(0, c.System->Bounds());
        c.System->Draw(ViewRect);
    }
}

// ---- Collectibles ----

void TLevelParticles::CollectParticles() {
    TRollix* player = Level.Player();
    if (!player || player->Dead) return;
    const int32_t boosts = Level.Boosts.Count();
    // Taking a boost may add or remove carried copies in the manager's list:
    // the collecting systems are picked first. Copies carry no boost, and
    // the placed systems stay while the level lives.
    std::vector<TParticleSystem*> collecting;
    for (TParticleSystem* s : Level.ParticleMan.Systems)
        if (s->Emitter && s->Emitter->BoostIndex >= 0 && s->Emitter->BoostIndex < boosts)
            collecting.push_back(s);
    for (TParticleSystem* s : collecting) {
        TBoost& boost = *Level.Boosts.Items[size_t(s->Emitter->BoostIndex)];
        for (TParticle* p = s->AliveHead(); p;) {
            // Free returns the next live particle, so the loop goes on from there. Each enclosed
            // particle applies the boost once: five particles inside the player give five
            // applications.
            if (!player->Encloses(p->Position)) {
                p = p->Next;
                continue;
            }
            p = s->Free(p);
            // Each particle gives the boost's effect; the placed boost
            // itself stays where it is.
            Level.BoostHooks.Apply(boost, *player);
        }
    }
}

// ---- Links to the level's objects ----

bool TShapeEmitter::FireOnShow() const {
    return System.Emitter && System.Emitter->FireOnShow;
}

bool TShapeEmitter::FireOnHide() const {
    return System.Emitter && System.Emitter->FireOnHide;
}

void TShapeEmitter::Restart(bool quiet) {
    if (System.Emitter) System.Emitter->Restart(quiet);
}

bool TShapeEmitter::DrawBehind() const {
    return System.Emitter && System.Emitter->DrawBehind;
}

// Carrier copies are the emitters that count as screen-overlay only.
bool TShapeEmitter::ScreenOverlayOnly() const {
    return System.Emitter && System.Emitter->CarrierCopy;
}

bool TShapeEmitter::WhileFrameAnim() const {
    return System.Emitter && System.Emitter->WhileAnimation;
}

// Lights by the system's own layer and passes on Draw's result.
int32_t TShapeEmitter::DrawSystem() {
    Link.ApplyLights(System.Layer, System.Bounds());
    return System.Draw(ViewRect);
}

TSplineObj* TLevelParticles::ShapeOf(const TParticleSystem_Emiter& e) const {
    if (e.ShapeIndex < 1 || size_t(e.ShapeIndex) > Level.SplineObjects.size()) return nullptr;
    return Level.SplineObjects[size_t(e.ShapeIndex - 1)].get();
}

// Unlike ShapeIndex, the boost and wind indices count from 0.
TBoost* TLevelParticles::BoostOf(const TParticleSystem_Emiter& e) const {
    if (e.BoostIndex < 0 || e.BoostIndex >= Level.Boosts.Count()) return nullptr;
    return Level.Boosts.Items[size_t(e.BoostIndex)].get();
}

const TWind* TLevelParticles::WindOf(const TParticleSystem_Emiter& e) const {
    if (e.WindIndex < 0 || size_t(e.WindIndex) >= Level.Winds.size()) return nullptr;
    return Level.Winds[size_t(e.WindIndex)].get();
}

// Each earlier link is first taken out of its shape's emitter list before the links are destroyed,
// so no shape keeps a pointer to a freed TShapeEmitter. Then one link is made for each drop system
// whose ShapeIndex names an existing shape. Calling it again gives the same links.
void TLevelParticles::AttachToShapes() {
    RecordSite(21402);
    for (const auto& a : Attached)
        if (a->Shape) {
            TSplineObj* shape = a->Shape;
            a->Shape = nullptr;
            auto& list = shape->Emitters;
            std::erase(list, static_cast<TObjectEmitter*>(a.get()));
        }
    Attached.clear();
    for (const auto& d : Level.DropSystems) {
        if (!d->Emitter) continue;
        TSplineObj* shape = ShapeOf(*d->Emitter);
        if (!shape) continue;
        auto a = std::make_unique<TShapeEmitter>(*this, *d);
        a->Shape = shape;
        shape->AttachEmitter(a.get());
        Attached.push_back(std::move(a));
    }
}

// The member pointer picks which flag qualifies; for example, passing
// &TParticleSystem_Emiter::FireOnShow restarts the emitters set to fire on show. Restart is done
// non-quietly here, while FireShapeEmitters fires instead.
void TLevelParticles::RestartShapeEmitters(const TSplineObj& shape, uint8_t TParticleSystem_Emiter::*when) {
    for (const auto& a : Attached)
        if (a->Shape == &shape && a->System.Emitter && (*a->System.Emitter).*when)
            a->System.Emitter->Restart(false);
}

void TLevelParticles::FireShapeEmitters(const TSplineObj& shape, uint8_t TParticleSystem_Emiter::*when) {
    for (const auto& a : Attached)
        if (a->Shape == &shape && a->System.Emitter && (*a->System.Emitter).*when) a->System.Emitter->Fire();
}

void TLevelParticles::StopCollisions(const std::string& quest) {
    RecordSite(21403);
    // An empty quest returns at once, so systems with no collision quest are never matched.
    if (quest.empty()) return;
    for (TParticleSystem* s : Level.ParticleMan.Systems)
        if (s->Emitter && s->CollisionQuest == quest) s->Emitter->CollisionNow = 0;
}

void TLevelParticles::ReleaseSystems(const std::string& quest) {
    RecordSite(21404);
    if (quest.empty()) return;
    for (TParticleSystem* s : Level.ParticleMan.Systems)
        if (s->Emitter && s->ReleaseQuest == quest) s->Emitter->Restart(false);
}

// Builds a triangle fan from the character's ring to its centre, which is added as the last
// vertex. With 4 ring vertices, the centre has index 4 and the triangles are (0,1,4), (1,2,4),
// (2,3,4) and (3,0,4). The mesh is cached per character index and refilled on every call.
const TMesh* TLevelParticles::BodyMesh(int32_t character) const {
    if (character < 0 || character >= Level.Characters.Count()) return nullptr;
    const TRollix& c = *Level.Characters.Items[size_t(character)];
    const int32_t n = c.VertexCount();
    // A ring of fewer than 3 vertices gives no mesh.
    if (n < 3) return nullptr;
    if (BodyMeshes.size() <= size_t(character)) BodyMeshes.resize(size_t(character) + 1);
    std::unique_ptr<TMesh>& m = BodyMeshes[size_t(character)];
    if (!m) m = std::make_unique<TMesh>(nullptr, nullptr);
    m->Vertices.clear();
    m->Outline.clear();
    m->Triangles.clear();
    for (const TRollixVertex& v : c.Vertices) {
        m->Vertices.push_back(v.Pos);
        m->Outline.push_back(v.Pos);
    }
    m->Vertices.push_back(c.Centre);
    for (int32_t i = 0; i < n; ++i)
        m->Triangles.push_back({{i, (i + 1) % n, n}});
    m->Warped.clear();
    m->UpdateEdgeNormals();
    m->UpdateBounds();
    m->Center = c.Centre;
    return m.get();
}

namespace {
// Whether the pair (bound character, shape with a boost) keeps the emitter
// back, or else the shape's visibility does.
bool KeptBackByBoost(const TLevelParticles& link, const TDrops_Emiter& e, const TSplineObj& shape,
                     int32_t character, const TLevel& level) {
    // With a bound character and a boost, the emitter is held back unless the character carries
    // the boost's effect and the emitter has a carried flag. Otherwise it is held back only for a
    // hidden shape with a boost that is not a key item, and never for a carrier copy.
    const TBoost* b = shape.Boost;
    const bool carried = e.CarriedOff || e.CarriedOn;
    if (character >= 0 && b) {
        const TRollix& c = *level.Characters.Items[size_t(character)];
        return !level.BoostHooks.CarriesEffectOf(c, *b) || !carried;
    }
    (void)link;
    return !e.CarrierCopy && !shape.Visible && b && !b->IsKeyItem;
}
} // namespace

bool TLevelParticles::CyclingGate(const TDrops_Emiter& e) const {
    const TSplineObj* shape = ShapeOf(e);
    // Without a shape, without a boost, or with a carried flag, the gate cycles. Otherwise it
    // follows the boost's visibility.
    if (!shape || !shape->Boost || e.CarriedOff || e.CarriedOn) return true;
    return shape->Boost->Visible;
}

bool TLevelParticles::EmissionBlocked(const TDrops_Emiter& e) const {
    // Checks in order: an inactive linked wind, a WhileAnimation emitter whose shape's frame
    // animation is absent or not playing, and an unfinished release quest. A quest name that is
    // not found does not block. The boost rule comes last.
    if (const TWind* w = WindOf(e); w && !w->Active) return true;
    const TSplineObj* shape = ShapeOf(e);
    if (e.WhileAnimation && shape) {
        const auto* anim = dynamic_cast<const TFrmAnim*>(shape->FrameAnim);
        if (!anim || !anim->Playing) return true;
    }
    const std::string& release = e.System->ReleaseQuest;
    if (!release.empty())
        if (const TQuest* q = Level.Quests.FindQuest(release); q && !q->Done) return true;
    if (!shape) return false;
    return KeptBackByBoost(*this, e, *shape, e.CharacterSlot(CharacterCount()), Level);
}

bool TLevelParticles::NearWaterSpeed(TDrops_Emiter& e, float& speed) {
    const auto& waters = Level.Waters;
    // A cached pair of indices is reused while it still names a valid point, even if the emitter
    // has moved since.
    const bool known = e.NearWaterIndex >= 0 && size_t(e.NearWaterIndex) < waters.size() &&
                       e.WaterPointIndex >= 0 &&
                       size_t(e.WaterPointIndex) < waters[size_t(e.NearWaterIndex)]->WavePoints.size();
    if (!known) {
        // The first and the last point of a surface never move: they are left out.
        e.NearWaterIndex = e.WaterPointIndex = -1;
        float best = 0.0f;
        // Searches by squared distance over the inner points that have a vertex. On equal
        // distances, the first point found wins.
        for (size_t w = 0; w < waters.size(); ++w) {
            const auto& points = waters[w]->WavePoints;
            for (size_t i = 1; i + 1 < points.size(); ++i) {
                if (!points[i].Vertex) continue;
                const TVec2 d = *points[i].Vertex - e.Position;
                const float d2 = d.X * d.X + d.Y * d.Y;
                if (e.NearWaterIndex < 0 || d2 < best) {
                    best = d2;
                    e.NearWaterIndex = int32_t(w);
                    e.WaterPointIndex = int32_t(i);
                }
            }
        }
        // No water with a usable inner point leaves both indices at −1, and the search runs again
        // on the next call.
        if (e.NearWaterIndex < 0) return false;
    }
    speed = waters[size_t(e.NearWaterIndex)]->WavePoints[size_t(e.WaterPointIndex)].Speed;
    return true;
}

void TLevelParticles::ApplyLights(int32_t layer, const TBox2& box) {
    // Lights apply only while the level's lights are on.
    if (Level.Lights.LightsOn) Level.Lights.ApplyForBox(box, layer);
}
