// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a drop system does in play: emission, movement with its contacts,
// bursts, and drawing. The record is in DropEmitter.cpp.
#include "effects/DropEmitter.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/TexLib.h"
#include "effects/ParticleTracks.h"
#include "world/EdgeGrid.h"
#include "world/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rnd is RandomFloat as a float; the other code uses it wherever a fraction is drawn.
float Rnd() {
    return float(RandomFloat());
}

// base + floor(diff × k / 256), kept to a byte as the channel wraps.
uint8_t Channel(uint8_t base, int32_t diff, int32_t k) {
    // A negative product is rounded down, not toward 0. With diff −100 and k 3, v is −300 and step
    // is −2, so base 10 gives 8. With base 250, diff 20 and k 255, step is 19, and 269 & 0xFF
    // gives 13.
    const int32_t v = diff * k;
    const int32_t step = v >= 0 ? v / 256 : -((-v + 255) / 256);
    return uint8_t((int32_t(base) + step) & 0xFF);
}

// The setting, or one more at random. A full byte stays full.
uint8_t FadeStep(uint8_t setting) {
    // The random part is capped at one by min(1, …). For example, a setting of 10 gives 10 or 11,
    // and 255 stays at 255 through the outer min.
    if (setting == 0) return 0;
    return uint8_t(std::min(255, int32_t(setting) + std::min(1, Random(setting / 2))));
}

// Tracks are numbered from 1; 0 and numbers past the last follow none.
const TSteerTrack* SteerTrackOf(uint8_t n) {
    // SteerTrackOf and SpeedTrackOf turn a stored track number into its table entry, or null.
    // Callers test for null to mean "no track".
    return n >= 1 && n <= SteerTrackCount ? &ParticleTracks().Steer[size_t(n - 1)] : nullptr;
}

const TSpeedTrack* SpeedTrackOf(uint8_t n) {
    return n >= 1 && n <= SpeedTrackCount ? &ParticleTracks().Speed[size_t(n - 1)] : nullptr;
}

// With no marks, a particle starts at cursor 0.
int32_t RandomMark(const std::vector<int32_t>& marks) {
    return marks.empty() ? 0 : marks[size_t(Random(int32_t(marks.size())))];
}

// The cursor advances by one and wraps, so TrackLength − 1 goes back to 0.
int32_t NextCursor(int32_t cursor) {
    return int32_t(uint32_t(cursor + 1) % uint32_t(TrackLength));
}

// This is a linear blend with k from 0 (a) to 255 (b). For example, a = 100, b = 200 and k = 51
// give 120.
uint8_t Between(uint8_t a, uint8_t b, int32_t k) {
    return uint8_t(int32_t(a) + (int32_t(b) - a) * k / 255);
}

// The result is null when the grid has no edge array or the hit's index is outside it; HitTerrain
// then counts the particle as spent.
const TCollisionEdge* EdgeOf(const TFragments& grid, const TCastResult& hit) {
    const std::vector<TCollisionEdge>* edges = grid.EdgeArray();
    if (!edges || hit.Edge < 0 || size_t(hit.Edge) >= edges->size()) return nullptr;
    return &(*edges)[size_t(hit.Edge)];
}

// The cast assumes the system carries a drop emitter, as every system made by CreateDropSystem
// does.
TDrops_Emiter& DropsOf(const TParticleSystem& s) {
    return static_cast<TDrops_Emiter&>(*s.Emitter);
}

} // namespace

// ---- Creation ----

std::unique_ptr<TParticleSystem> CreateDropSystem(const TParticleSystem* templ) {
    RecordSite(65001);
    auto system = std::make_unique<TParticleSystem>(1024);
    system->Texture = TexLib.Drop;
    auto emitter = std::make_unique<TDrops_Emiter>(system.get());
    // Settings are copied only from a template whose emitter really is a drop emitter; any other
    // template leaves the constructor's defaults.
    if (templ && dynamic_cast<const TDrops_Emiter*>(templ->Emitter.get())) emitter->CopySettings(*templ);
    system->Emitter = std::move(emitter);
    system->Player = std::make_unique<TDrops_Player>(system.get());
    system->Renderer = std::make_unique<TDrops_Renderer>(system.get());
    return system;
}

void TDrops_Emiter::CopySettings(const TParticleSystem& source) {
    RecordSite(65006);
    TParticleSystem& s = *System;
    // The cast is unchecked, so the source must hold a drop emitter. CreateDropSystem checks this
    // before calling.
    const auto& t = static_cast<const TDrops_Emiter&>(*source.Emitter);
    s.Gravity = source.Gravity;
    s.TextureName = source.TextureName;
    s.Texture = source.Texture;
    s.Material.CopyFrom(&source.Material);
    s.CollisionQuest = source.CollisionQuest;
    s.ReleaseQuest = source.ReleaseQuest;
    OwnWindOnly = t.OwnWindOnly;
    PlayerWinds = t.PlayerWinds;
    BurstCount = t.BurstCount;
    Interval = t.Interval;
    IntervalRandom = t.IntervalRandom;
    SpeedSpread = t.SpeedSpread;
    StartVelocity = t.StartVelocity;
    Span = t.Span;
    SetColours(t.StartColour, t.EndColour);
    SizeMax = t.SizeMax;
    SizeMin = t.SizeMin;
    SizeChange = t.SizeChange;
    SpreadAngle = t.SpreadAngle;
    PushFactor = t.PushFactor;
    CarryFactor = t.CarryFactor;
    BounceBack = t.BounceBack;
    HitChance = t.HitChance;
    TerrainCollision = t.TerrainCollision;
    Contacts = t.Contacts;
    BounceLoss = t.BounceLoss;
    BounceMin = t.BounceMin;
    BounceMax = t.BounceMax;
    DentStrength = t.DentStrength;
    FadeOutStep = t.FadeOutStep;
    FadeInStep = t.FadeInStep;
    VelocityFactor = t.VelocityFactor;
    RateMode = t.RateMode;
    RateStart = t.RateStart;
    Rate = t.Rate;
    SteerTrack = t.SteerTrack;
    SpeedTrack = t.SpeedTrack;
    RandomSteerStart = t.RandomSteerStart;
    DrawStyle = t.DrawStyle;
    DrawBehind = t.DrawBehind;
    EmissionMode = t.EmissionMode;
    FireOnShow = t.FireOnShow;
    FireOnHide = t.FireOnHide;
    CarriedOff = t.CarriedOff;
    CarriedOn = t.CarriedOn;
    StateOff = t.StateOff;
    StateOn = t.StateOn;
    FireOnLightUp = t.FireOnLightUp;
    s.BounceSound = source.BounceSound;
    s.WaterSound = source.WaterSound;
    s.ContactSound = source.ContactSound;
    WaterImpact = t.WaterImpact;
    s.WindFactor = source.WindFactor;
    FireOnEffectEnd = t.FireOnEffectEnd;
    FireOnDeath = t.FireOnDeath;
    WhileAnimation = t.WhileAnimation;
    ActivationDistance = t.ActivationDistance;
    Cycling = t.Cycling;
    StartsOff = t.StartsOff;
    OnMin = t.OnMin;
    OnRange = t.OnRange;
    OffMin = t.OffMin;
    OffRange = t.OffRange;
    InitialPhase = t.InitialPhase;
    // The cycle's timer and state are copied, but PhaseLength is not.
    CycleTimer = t.CycleTimer;
    CycleState = t.CycleState;
    s.Caption = source.Caption;
    s.CaptionHold = source.CaptionHold;
    s.CaptionColour = source.CaptionColour;
    s.CaptionOnFire = source.CaptionOnFire;
}

// ---- Restart, step and bursts ----

void TDrops_Emiter::Restart(bool flag) {
    RecordSite(65007);
    TParticleSystem_Emiter::Restart(flag);
    // In rate mode, the stored intervals are cleared, and Tick computes them from the player's
    // points instead.
    if (RateMode) Interval = IntervalRandom = 0;
    // CollisionNow is reset from TerrainCollision at every restart.
    CollisionNow = TerrainCollision;
    if (flag) {
        const TParticleWorld& w = *System->World;
        // Bound emitters wait for their character or shape to fire them.
        if (CharacterSlot(w.CharacterCount()) >= 0) return;
        TVec2 centre;
        // A shape-bound emitter fires at restart only when FireAtStart is set.
        if (w.ShapeCentre(*this, centre) && !FireAtStart) return;
    }
    Fire();
}

void TDrops_Emiter::Fire() {
    RecordSite(65008);
    TParticleSystem& s = *System;
    // PhaseLength 0 makes the next stepping Tick start a fresh cycle. Setting NextEmission to the
    // clock means no backlog of emissions is owed.
    CycleState = StartsOff ? 0 : 1;
    CycleTimer = 0;
    PhaseLength = 0;
    NextEmission = s.Clock;
    // Tick(0) refreshes the rate-mode interval and the shape position, then returns before
    // emitting, so the burst starts from the current place.
    Tick(0);
    Emit(BurstCount);
    // The hint is placed at the segment's midpoint, and its serial is kept for the renderer to
    // draw.
    if (s.CaptionOnFire && !s.Caption.empty())
        s.CaptionSerial =
            s.World->AddXHint(s.Caption, Position + Span * 0.5f, s.CaptionHold, s.CaptionColour);
}

void TDrops_Emiter::PlayEmitSound() {
    TParticleWorld& w = *System->World;
    // When the emitter is bound to a character, the sound comes from that character's centre;
    // otherwise it comes from the emitter's position.
    const int32_t character = CharacterSlot(w.CharacterCount());
    TVec2 at = Position;
    if (character >= 0) w.CharacterCentre(character, at);
    w.PlaySound(System->EmitSound, System->EmitSoundId, at, true, character);
}

namespace {
// Stored phase lengths and intervals may be anything; a time beyond what the
// clock can count waits for good instead of wrapping round.
int32_t ClockTime(int64_t t) {
    // For example, an OnMin of 300,000,000 times 10 gives 3e9, which is held at 2147483647.
    return int32_t(
        std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

void TDrops_Emiter::StartPhase(bool on) {
    CycleState = on ? 1 : 0;
    CycleTimer = 0;
    if (on) {
        // Phase times are in tens of clock units. For example, OnMin 5 with a draw of 2 gives a
        // PhaseLength of 70. The emission sound plays only when an on-phase begins.
        PhaseLength = ClockTime((int64_t(OnMin) + Random(OnRange)) * 10);
        PlayEmitSound();
    } else {
        PhaseLength = ClockTime((int64_t(OffMin) + Random(OffRange)) * 10);
    }
}

void TDrops_Emiter::Tick(int32_t ticks) {
    TParticleSystem& s = *System;
    TParticleWorld& w = *s.World;
    // An interval that follows the player's score: Rate points per emission
    // per second. No score beyond RateStart gives no emission rather than
    // an endless interval.
    if (RateMode) {
        if (Rate != 0.0f) {
            // With 1500 points, RateStart 500 and Rate 250, there are 4 emissions a second, so the
            // interval is 250. fabs makes 0 points give the same 250 as 1000 points. Points equal
            // to RateStart give an infinite interval, which becomes 0.
            const double perSecond = (double(w.PlayerPoints()) - double(RateStart)) / double(Rate);
            const double interval = std::fabs(1000.0 / perSecond);
            Interval = interval < 2147483647.0 ? int32_t(interval) : 0;
            IntervalRandom = 0;
            // While the interval is 0, the emission time is held at the clock, so no backlog
            // builds up for later.
            if (Interval == 0) NextEmission = s.Clock;
        } else {
            Interval = IntervalRandom = 0;
            NextEmission = s.Clock;
        }
    }
    TVec2 centre;
    // A shape-bound emitter follows the shape's centre on every call, including Fire's Tick(0).
    if (w.ShapeCentre(*this, centre)) Position = centre;
    if (ticks <= 0) return;

    if (Cycling && w.CyclingGate(*this)) {
        // PhaseLength 0 means no cycle has run since Fire. A StartsOff emitter first waits
        // InitialPhase × 10 units, with no sound.
        if (PhaseLength == 0) {
            if (StartsOff) {
                CycleState = 0;
                CycleTimer = 0;
                PhaseLength = ClockTime(int64_t(InitialPhase) * 10);
            } else {
                StartPhase(true);
            }
        }
        CycleTimer = ClockTime(int64_t(CycleTimer) + ticks);
        // An OnMin or OffMin of −1 makes that phase last for good.
        const bool forever = CycleState ? OnMin == -1 : OffMin == -1;
        if (!forever && CycleTimer >= PhaseLength) StartPhase(!CycleState);
        // While off, the emission time is held at the clock, so switching on does not emit a
        // backlog.
        if (!CycleState) {
            NextEmission = s.Clock;
            return;
        }
    }
    if (w.EmissionBlocked(*this)) {
        NextEmission = s.Clock;
        return;
    }
    if (Interval <= 0) return;

    int32_t interval = Interval, random = IntervalRandom;
    float surfaceSpeed = 0.0f;
    // With a surface speed of 1, e is −0.5, so an Interval of 40 becomes 20 and the bonus is 0.3.
    // With −4, e is 2, so 40 becomes 120 and the bonus is clamped to −0.9. The result stays within
    // 1–1000.
    if (NearWater && w.NearWaterSpeed(*this, surfaceSpeed)) {
        // Faster when the surface falls, slower when it rises.
        SpeedBonus = std::clamp(0.3f * surfaceSpeed, -0.9f, 2.0f);
        const double e = std::max(-0.5 * double(surfaceSpeed), -1.0);
        interval = int32_t(std::clamp(std::nearbyint(double(Interval) * (1.0 + e)), 1.0, 1000.0));
        random = interval;
    }
    CurrentInterval = interval;
    CurrentIntervalRandom = random;
    // One particle is emitted per interval that has passed since NextEmission. The step is at
    // least 1, so the loop always moves forward.
    while (NextEmission < s.Clock) {
        Emit(1);
        NextEmission = ClockTime(int64_t(NextEmission) + std::max(interval, 1) + Random(std::max(random, 1)));
    }
}

// ---- Emission ----

TParticle* TDrops_Emiter::Emit(int32_t n) {
    TParticleSystem& s = *System;
    TParticleWorld& w = *s.World;
    if (n <= 0) return nullptr;
    // The full n is counted before the distance check, even when that check then emits nothing.
    s.EmittedThisTick += n;
    // A square test against the player, character 0, on each axis. The position is divided by the
    // layer's parallax first; at 0.5, it doubles. Carried copies skip the test.
    if (ActivationDistance != 0.0f && !CarrierCopy) {
        TVec2 p = Position;
        const float parallax = w.LayerParallax(s.Layer);
        if (parallax != 1.0f && parallax != 0.0f) p = p * (1.0f / parallax);
        TVec2 player;
        if (w.CharacterCentre(0, player) && (std::fabs(player.X - p.X) > ActivationDistance ||
                                             std::fabs(player.Y - p.Y) > ActivationDistance)) {
            NextEmission = s.Clock;
            return nullptr;
        }
    }
    TParticle* last = nullptr;
    // Positions are collected before taking particles. Each of the n rounds emits one particle per
    // alive source particle, so 3 sources with n = 2 give 6. When capacity runs out, the newest
    // particle so far is returned.
    if (Source) {
        SourcePoints.clear();
        for (const TParticle* q = Source->AliveHead(); q; q = q->Next)
            SourcePoints.push_back(q->Position);
        for (int32_t round = 0; round < n; ++round)
            for (TVec2 at : SourcePoints) {
                TParticle* p = s.Take();
                if (!p) return last;
                InitParticle(*p, at, nullptr, 0);
                last = p;
            }
        return last;
    }
    const TEmissionSource from = w.EmissionMesh(*this);
    if (!from.Emit) return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        TParticle* p = s.Take();
        if (!p) break;
        // Mesh particles start with a HitGuard of 40. HitCharacters needs it below 1, so they
        // cannot hit a character straight away.
        InitParticle(*p, {}, from.Mesh, from.Mesh ? 40 : 0);
        last = p;
    }
    return last;
}

// The draws come in a fixed order (replays depend on it): colour, alpha,
// the place with its speed factor, the spread, the first step, the fades,
// the track starts, the size and the hit chance.
void TDrops_Emiter::InitParticle(TParticle& p, TVec2 position, const TMesh* mesh, int32_t hitGuard) {
    // One draw for R, G and B keeps the colour on the blend between the start and end colours;
    // alpha draws its own value.
    const int32_t k = Random(255);
    p.Colour.R = Channel(ColourBase.R, ColourDiff[0], k);
    p.Colour.G = Channel(ColourBase.G, ColourDiff[1], k);
    p.Colour.B = Channel(ColourBase.B, ColourDiff[2], k);
    p.Colour.A = Channel(ColourBase.A, ColourDiff[3], Random(255));

    // For example, SpeedSpread 0.5 with a draw of 0.4 gives a factor of 1.2, plus SpeedBonus for
    // NearWater emitters.
    auto factor = [&] { return 1.0f + Rnd() * SpeedSpread + (NearWater ? SpeedBonus : 0.0f); };
    float f = 1.0f;
    TVec2 velocity;
    bool placed = false;
    if (Source) {
        p.Position = position;
        f = factor();
        velocity = StartVelocity * f;
        placed = true;
    } else if (mesh) {
        const std::vector<TVec2>& at = mesh->Positions();
        // Mode 0 picks a random outline edge from point i to the next one, wrapping at the end.
        // The particle is pushed along that edge's normal by −f × StartVelocity.Y, or by the plain
        // velocity when the edge has no normal.
        if (EmissionMode == 0 && !mesh->Outline.empty()) {
            const std::vector<TVec2>& outline = mesh->Outline;
            const int32_t count = int32_t(outline.size());
            const int32_t i = Random(count);
            const float t = Rnd();
            const TVec2 a = outline[size_t(i)], b = outline[size_t((i + 1) % count)];
            p.Position = a + (b - a) * t;
            f = factor();
            velocity = size_t(i) < mesh->EdgeNormals.size()
                           ? mesh->EdgeNormals[size_t(i)] * (-f * StartVelocity.Y)
                           : StartVelocity * f;
            placed = true;
        } else if (EmissionMode == 1 && !mesh->Triangles.empty()) {
            const TTriangle& tri = mesh->Triangles[size_t(Random(int32_t(mesh->Triangles.size())))];
            const float r1 = Rnd(), r2 = Rnd();
            auto corner = [&](int32_t v) {
                return v >= 0 && size_t(v) < at.size() ? at[size_t(v)] : mesh->Center;
            };
            const TVec2 a = corner(tri.V[0]), b = corner(tri.V[1]), c = corner(tri.V[2]);
            const TVec2 ab = a + (b - a) * r1;
            p.Position = ab + (c - ab) * r2;
            f = factor();
            velocity = StartVelocity * f;
            placed = true;
        } else if (EmissionMode == 2) {
            p.Position = mesh->Center;
            f = factor();
            velocity = StartVelocity * f;
            placed = true;
        }
    }
    // The segment is used when there is no source and no mesh, or when the mesh lacks what its
    // mode needs, such as an empty outline or a mode above 2.
    if (!placed) {
        // Along the segment: one draw for both axes keeps it on the line.
        const float r = Rnd();
        p.Position = Position + Span * r;
        f = factor();
        velocity = StartVelocity * f;
    }
    p.HitGuard = int8_t(hitGuard);
    // The velocity is turned by a uniform draw between −SpreadAngle and +SpreadAngle.
    Rotate(velocity, Rnd() * 2.0f * SpreadAngle - SpreadAngle);
    p.Velocity = velocity;
    // FirstStep comes from Random(30) − 20. NextPosition uses it once to make up for the
    // particle's first move; a draw of 0 skips that.
    p.FirstStep = Random(30) - 20;
    p.FadeOutStep = FadeStep(FadeOutStep);
    p.FadeInStep = FadeStep(FadeInStep);
    if (const TSteerTrack* steer = SteerTrackOf(SteerTrack))
        p.SteerCursor = RandomSteerStart ? Random(TrackLength) : RandomMark(steer->Marks);
    if (const TSpeedTrack* speed = SpeedTrackOf(SpeedTrack)) p.SpeedCursor = RandomMark(speed->Marks);
    p.Size = SizeMin + Rnd() * (SizeMax - SizeMin);
    // Only the low byte counts, so Contacts 256 gives 0, and the particle is spent at its first
    // contact.
    p.ContactsLeft = uint8_t(Contacts & 0xFF);
    p.PushFactor = PushFactor;
    p.CarryFactor = CarryFactor;
    p.BounceBack = BounceBack;
    p.DentStrength = DentStrength;
    // A HitChance of 1 or more always hits. Smaller chances are drawn once per particle at
    // emission.
    p.HitsCharacters = HitChance >= 1.0f ? 1 : (Rnd() <= HitChance ? 1 : 0);
}

// ---- Movement ----

namespace {

// What every particle of one move shares.
struct TDropMove {
    TParticleSystem& System;
    TParticleWorld& World;
    const TDrops_Emiter& Emitter;
    int32_t Ticks;
    // The speed a bounce keeps (drawn once per move, not per particle).
    float Keep;
    // The fall speed the gravity adds over the move.
    float Fall;
    const TSteerTrack* Steer;
    const TSpeedTrack* Speed;
    const TFragments* Grid;
    // Particles that sit on their character stay at its centre.
    bool OnCarrier;
    TVec2 CarrierCentre;
};

// What a contact did to a particle.
enum class TContact { None, Kept, Spent };

// Fading in, else out; false when the particle has faded away.
bool Fade(TParticle& p) {
    // With FadeInStep 30 and alpha 240, 225 < 240, so alpha is set to 255 and the fade-in ends;
    // fading out can start on the next move. With fade-out step 30 and alpha 20, the particle
    // dies.
    if (p.FadeInStep != 0) {
        if (255 - p.FadeInStep < p.Colour.A) {
            p.Colour.A = 255;
            p.FadeInStep = 0;
        } else {
            p.Colour.A = uint8_t(p.Colour.A + p.FadeInStep);
        }
    } else if (p.FadeOutStep != 0) {
        if (p.FadeOutStep >= p.Colour.A) return false;
        p.Colour.A = uint8_t(p.Colour.A - p.FadeOutStep);
    }
    return true;
}

// Growing or shrinking; false when the particle has shrunk to nothing.
bool Resize(const TDropMove& m, TParticle& p) {
    // SizeChange is added once per move, whatever the tick count.
    if (m.Emitter.SizeChange == 0.0f) return true;
    p.Size += m.Emitter.SizeChange;
    return p.Size > 0.0f;
}

void Steer(const TDropMove& m, TParticle& p) {
    if (!m.Steer) return;
    // The cursor advances before the lookup, then the velocity is turned by that step's stored
    // cosine and sine.
    p.SteerCursor = NextCursor(p.SteerCursor);
    RotateCS(p.Velocity, m.Steer->Cos[size_t(p.SteerCursor)], m.Steer->Sin[size_t(p.SteerCursor)]);
}

// Where the particle goes this move, after gravity and its speed track. The
// first move makes up for the time since emission.
TVec2 NextPosition(const TDropMove& m, TParticle& p) {
    const TDrops_Emiter& e = m.Emitter;
    if (p.FirstStep != 0) {
        // g is clamped to at least 1. FirstStep −15 with 5 ticks gives g = 1, one step of gravity.
        // FirstStep 8 with 2 ticks gives g = 10, so 55 × gravity is added.
        const int32_t g = std::max(p.FirstStep + m.Ticks, 1);
        p.FirstStep = 0;
        p.Velocity.Y += float(g) * float(g + 1) / 2.0f * m.System.Gravity;
        if (e.VelocityFactor != 1.0f) p.Velocity = p.Velocity * e.VelocityFactor;
        // Only a random fraction of the first step's velocity is applied, which spreads new
        // particles along their path.
        return p.Position + p.Velocity * Rnd();
    }
    if (e.VelocityFactor != 1.0f) p.Velocity = p.Velocity * e.VelocityFactor;
    if (m.Speed) {
        p.SpeedCursor = NextCursor(p.SpeedCursor);
        // The track's factor scales both this move's gravity and the step taken.
        const float q = m.Speed->Factor[size_t(p.SpeedCursor)];
        p.Velocity.Y += q * m.Fall;
        return p.Position + p.Velocity * q;
    }
    p.Velocity.Y += m.Fall;
    return p.Position + p.Velocity;
}

// Far above or below the level a particle is lost (a carried copy never is).
bool OutOfLevel(const TDropMove& m, TVec2 next) {
    // The margin is 2000 units beyond the grid's top or bottom.
    return !m.Emitter.CarrierCopy && m.Grid &&
           (next.Y > m.Grid->Bottom + 2000.0f || next.Y < m.Grid->Top - 2000.0f);
}

// A particle that hits a character pushes it, then may not hit again for a while.
TContact HitCharacters(const TDropMove& m, TParticle& p) {
    if (!(p.PushFactor > 0.0f && p.HitsCharacters && p.HitGuard < 1 && m.World.HitCharacters(p)))
        return TContact::None;
    // A particle with no contacts left is freed on touching a character.
    if (p.ContactsLeft == 0) return TContact::Spent;
    // HitGuard 21 blocks further hits until moves have taken it below 1. Each move subtracts its
    // ticks.
    p.HitGuard = 21;
    if (!p.ContactSoundDone) {
        p.ContactSoundDone = 1;
        m.World.PlaySound(m.System.ContactSound, m.System.ContactSoundId, p.Position, false, -1);
    }
    // The unlimited value is never used up.
    if (p.ContactsLeft != UnlimitedContacts) --p.ContactsLeft;
    return TContact::Kept;
}

// A particle that hits the terrain bounces off it, turned by the surface.
TContact HitTerrain(const TDropMove& m, TParticle& p, TVec2 next) {
    const TDrops_Emiter& e = m.Emitter;
    if (!(e.TerrainCollision && e.CollisionNow && m.Grid)) return TContact::None;
    const TCastResult hit = m.Grid->CastSegment(p.Position, next, true, false);
    if (!hit.Hit) return TContact::None;
    const TCollisionEdge* edge = EdgeOf(*m.Grid, hit);
    // A hit with no contacts left, or with no matching edge, frees the particle.
    if (p.ContactsLeft == 0 || !edge) return TContact::Spent;
    const float was = Length(p.Velocity);
    if (was > 3.0f) m.World.PlaySound(m.System.BounceSound, m.System.BounceSoundId, p.Position, false, -1);
    // The particle is put one normal away from the hit point, so the next cast starts off the
    // surface.
    p.Position = hit.Point + edge->Normal;
    float now = was * m.Keep;
    // For example, a speed of 10 with Keep 0.35 gives 3.5, which is kept when it lies within
    // BounceMin–BounceMax. A speed outside that range is redrawn inside it.
    if (now < e.BounceMin || now > e.BounceMax) now = e.BounceMin + Rnd() * (e.BounceMax - e.BounceMin);
    // The velocity is reversed at the new speed, then turned by the edge's bounce angle plus up to
    // ±0.25.
    p.Velocity = was > 0.0f ? p.Velocity * (-now / was) : TVec2{};
    Rotate(p.Velocity, BounceTurn(p.Velocity, edge->Angle) + Rnd() * 0.5f - 0.25f);
    if (p.ContactsLeft != UnlimitedContacts) --p.ContactsLeft;
    return TContact::Kept;
}

// A particle that falls into water leaves a bubble and stirs the surface; a
// small, slow or spent one sinks, the others splash back up in the water's
// colours.
TContact HitWater(const TDropMove& m, TParticle& p, TVec2 next) {
    const TDrops_Emiter& e = m.Emitter;
    TParticleWorld& w = m.World;
    if (e.WaterImpact == 0.0f) return TContact::None;
    TWaterArea* water = w.WaterAt(next);
    if (!water) return TContact::None;
    const TVec2 v = p.Velocity;
    // The particle sinks when it has no contacts left, is 1.6 or smaller, or has a Y speed of 4 or
    // less; it leaves only a bubble. A negative WaterImpact gives bubbles but never stirs the
    // surface.
    if (p.ContactsLeft == 0 || p.Size <= 1.6f || v.Y <= 4.0f) {
        w.EmitBubble(water, next, {0.2f * v.X, 0.3f * v.Y});
        if (e.WaterImpact > 0.0f) w.DisturbWater(water, Rnd() * e.WaterImpact, next.X);
        return TContact::Spent;
    }
    if (!p.WaterSoundDone) {
        p.WaterSoundDone = 1;
        w.PlaySound(m.System.WaterSound, m.System.WaterSoundId, p.Position, false, -1);
    }
    w.EmitBubble(water, next, {0.2f * v.X, 0.4f * v.Y});
    TColor4 from = p.Colour, to = p.Colour;
    w.WaterSplashColours(water, from, to);
    const int32_t k = NextRandomInt(255), ka = NextRandomInt(255);
    // The splash colour is a blend between the water's two splash colours, with RGB from one draw
    // and alpha from another.
    p.Colour = {Between(from.R, to.R, k), Between(from.G, to.G, k), Between(from.B, to.B, k),
                Between(from.A, to.A, ka)};
    if (e.WaterImpact > 0.0f) w.DisturbWater(water, Rnd() * e.WaterImpact, next.X);
    // The splash keeps 30% of the X speed with up to ±1 added, and turns Y back at 20–40% of its
    // speed. The size shrinks by 10%.
    p.Velocity.X = 0.3f * v.X + 2.0f * (Rnd() - 0.5f);
    p.Velocity.Y *= -(0.2f + 0.2f * Rnd());
    p.Size *= 0.9f;
    --p.ContactsLeft;
    return TContact::Kept;
}

// One particle's move; the particle to move next (a lost particle is freed).
TParticle* MoveParticle(const TDropMove& m, TParticle& p) {
    // Free returns the particle that followed, so the walk in Move goes on from there.
    if (!Fade(p) || !Resize(m, p)) return m.System.Free(&p);
    Steer(m, p);
    const TVec2 next = NextPosition(m, p);
    // The guard is counted down and held at −128 so it fits in int8.
    if (p.HitGuard > 0) p.HitGuard = int8_t(std::max(int32_t(p.HitGuard) - m.Ticks, -128));
    if (OutOfLevel(m, next)) return m.System.Free(&p);
    // Outside the play layer, particles move but touch nothing.
    if (!m.System.InPlayLayer) {
        p.Position = next;
        return p.Next;
    }
    if (m.OnCarrier) {
        p.Position = m.CarrierCentre;
        return p.Next;
    }
    // Characters are tested first, then terrain, then water, and the first contact wins. A kept
    // contact leaves the position where the contact put it, not at next.
    TContact contact = HitCharacters(m, p);
    if (contact == TContact::None) contact = HitTerrain(m, p, next);
    if (contact == TContact::None) contact = HitWater(m, p, next);
    if (contact == TContact::Spent) return m.System.Free(&p);
    if (contact == TContact::None) p.Position = next;
    return p.Next;
}

} // namespace

void TDrops_Player::Move(int32_t ticks) {
    TParticleSystem& s = *System;
    TParticleWorld& w = *s.World;
    const TDrops_Emiter& e = DropsOf(s);
    // A move covers at most 100 ticks.
    ticks = std::min(ticks, 100);
    // The bounce keep is drawn once per move: 1 − BounceLoss times a factor of 0.8–1.0.
    const float keep = (1.0f - e.BounceLoss) * (0.8f + 0.2f * Rnd());
    // This is gravity summed over 1…ticks. For example, 3 ticks add 6 × Gravity.
    const float fall = float(ticks) * float(ticks + 1) / 2.0f * s.Gravity;
    TDropMove m{s,        w,     e, ticks, keep, fall, SteerTrackOf(e.SteerTrack), SpeedTrackOf(e.SpeedTrack),
                w.Grid(), false, {}};
    // Only mode 2 emitters bound to a character that has a centre pin their particles to that
    // centre.
    const int32_t carrier = e.EmissionMode == 2 ? e.CharacterSlot(w.CharacterCount()) : -1;
    m.OnCarrier = carrier >= 0 && w.CharacterCentre(carrier, m.CarrierCentre);
    for (TParticle* p = s.AliveHead(); p;)
        p = MoveParticle(m, *p);
}

// ---- Drawing ----

int32_t TDrops_Renderer::Draw(const TBox2& view) const {
    const TParticleSystem& s = *System;
    const TDrops_Emiter& e = DropsOf(s);
    // The caption hint is drawn even when no particles are alive.
    if (s.CaptionSerial != 0) s.World->DrawXHint(s.CaptionSerial);
    const TMyTexture* tex = s.Texture;
    if (!tex || !s.AliveHead()) return 0;
    TRenderBackend& r = Renderer();
    r.Enable(Gl::Texture2D);
    BindTexture(uint32_t(s.Texture->TextureId()));
    s.Material.Apply();
    r.Begin(Gl::Quads);
    // The view is widened by 50 on each side, so quads overlapping its edge still draw.
    const TBox2 box{view.Left - 50.0f, view.Top - 50.0f, view.Right + 50.0f, view.Bottom + 50.0f};
    const auto& t = tex->Corners;
    // Style numbers above 4 draw as style 0. Only style 0 draws particles at the carrier's centre.
    const int32_t style = e.DrawStyle <= 4 ? e.DrawStyle : 0;
    TVec2 carrierCentre;
    const int32_t carrier = e.EmissionMode == 2 ? e.CharacterSlot(s.World->CharacterCount()) : -1;
    const bool onCarrier = style == 0 && carrier >= 0 && s.World->CharacterCentre(carrier, carrierCentre);
    auto corner = [&](TVec2 at, int32_t tc) {
        r.TexCoord2f(t[size_t(tc)].X, t[size_t(tc)].Y);
        r.Vertex2f(at.X, at.Y);
    };
    int32_t triangles = 0;
    for (const TParticle* p = s.AliveHead(); p; p = p->Next) {
        const TVec2 P = onCarrier ? carrierCentre : p->Position;
        if (!PointInBox(P, box)) continue;
        r.Color4ub(p->Colour.R, p->Colour.G, p->Colour.B, p->Colour.A);
        const float sz = p->Size, vx = p->Velocity.X, vy = p->Velocity.Y;
        if (style == 0) {
            // Style 0 draws a diamond with its long axis along the velocity and both
            // half-diagonals of length Size; the texture corners go 0, 3, 2, 1.
            const TVec2 U = Normalized({vx, vy}) * sz;
            corner(P + U, 0);
            corner(P + TVec2{-U.Y, U.X}, 3);
            corner(P - U, 2);
            corner(P + TVec2{U.Y, -U.X}, 1);
        } else if (style == 1) {
            // Style 1 biases X by ±10 so the quad leans with its direction of travel, mirrors the
            // texture corners when moving left, and draws the quad 0.35 × Size above the particle.
            const TVec2 U = Normalized({vx > 0.0f ? vx + 10.0f : vx - 10.0f, -vy}) * sz;
            const TVec2 E = vx >= 0.0f ? TVec2{-U.Y, U.X} : U;
            TVec2 F = E;
            RotateCS(F, tex->CosAngle, tex->SinAngle);
            const TVec2 C{P.X, P.Y - 0.35f * sz};
            const bool mirrored = vx < 0.0f;
            corner(C + F, mirrored ? 1 : 0);
            corner(C + E, mirrored ? 0 : 1);
            corner(C - F, mirrored ? 3 : 2);
            corner(C - E, mirrored ? 2 : 3);
        } else {
            TVec2 E;
            // Styles 2 and 3 aim along the velocity, or along a mostly upward variant of it,
            // turned by the texture's half angle. Style 4 spins with the particle's X position and
            // size.
            if (style == 2) {
                E = Normalized({vx, vy}) * sz;
                RotateCS(E, tex->CosHalf, tex->SinHalf);
            } else if (style == 3) {
                E = Normalized({-0.3f * vx, std::fabs(vy) + 1.0f}) * sz;
                RotateCS(E, tex->CosHalf, tex->SinHalf);
            } else {
                E = {sz, 0.0f};
                Rotate(E, -0.1f * P.X + sz);
            }
            TVec2 F = E;
            RotateCS(F, tex->CosAngle, tex->SinAngle);
            corner(P + F, 0);
            corner(P + E, 1);
            corner(P - F, 2);
            corner(P - E, 3);
        }
        // Each quad counts as two triangles, and the total is returned.
        triangles += 2;
    }
    r.End();
    return triangles;
}
