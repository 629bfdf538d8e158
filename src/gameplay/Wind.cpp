// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameplay/Wind.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "gameplay/Boost.h"
#include "gameplay/Water.h"
#include "gameplay/WaterEffects.h"
#include "physics/Rollix.h"
#include "world/SplineObj.h"

#include <algorithm>
#include <cmath>

namespace {
// Read accepts the stored shape index only when the byte before it equals this marker, and Write
// emits it only when a shape index is set (0 otherwise), so a record without a link round-trips as
// -1.
constexpr uint8_t LinkMarker = 'o';
// The byte that announces a brake value. Read reads the float only after it; otherwise Brake
// becomes 0 and no float is consumed. Write always emits the marker with the brake.
constexpr uint8_t BrakeMarker = 0xDE;
// Boost types compared against TBoost::Type in PushCharacter and UpdateActive.
constexpr int32_t TeleportBoost = 18;
constexpr int32_t MagicGateBoost = 19;

// Grows box to hold p, with Top kept as the smallest Y and Bottom as the largest. The box must
// already be valid, which is why Recompute seeds it with the origin.
void Include(TBox2& box, TVec2 p) {
    box.Left = std::min(box.Left, p.X);
    box.Right = std::max(box.Right, p.X);
    box.Top = std::min(box.Top, p.Y);
    box.Bottom = std::max(box.Bottom, p.Y);
}
} // namespace

// Non-finite input gives 0. Otherwise the loops move a by whole turns into (−π, π]: 3π/2 becomes
// −π/2, π stays π, and −π becomes π because the lower bound is exclusive.
float WrapAngle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    // Far-off angles come near first, so the steps below are few.
    if (std::fabs(a) > 8.0f * PiF) a = float(std::remainder(double(a), 2.0 * Pi));
    while (a > PiF)
        a -= 2.0f * PiF;
    while (a <= -PiF)
        a += 2.0f * PiF;
    return a;
}

// Derives range, angles and box from the default origin and target, so a fresh wind can be pushed
// or tested before any Read.
TWind::TWind() {
    Recompute();
}

// Range and Direction are the length and angle of origin→target, and the cone spans Direction ±
// ConeAngle/2. With the defaults (350,700)→(590,440): d = (240,−260), Range ≈ 353.8, Direction ≈
// −47.3°, so the cone runs from about −82.3° to −12.3°. The box is then widened to enclose the
// sector.
void TWind::Recompute() {
    RecordSite(54001);
    const TVec2 d = Target - Origin;
    Range = Length(d);
    Direction = std::atan2(d.Y, d.X);
    HalfAngle = ConeAngle / 2.0f;
    StartAngle = WrapAngle(Direction - HalfAngle);
    EndAngle = WrapAngle(Direction + HalfAngle);
    // Restarts the jitter sequence. Move calls Recompute, so a wind that follows the player
    // restarts it on every tick it moves.
    JitterIndex = 0;
    Box = {Origin.X, Origin.Y, Origin.X, Origin.Y};
    auto reach = [&](float a) { Include(Box, Origin + TVec2{std::cos(a), std::sin(a)} * Range); };
    reach(StartAngle);
    reach(EndAngle);
    // A sector's extreme X and Y lie at the origin, its two edge tips, or where the arc crosses
    // one of the four axis directions. Those crossings are added here, all four for a disc.
    for (float a : {-PiF, -PiF / 2.0f, 0.0f, PiF / 2.0f})
        if (Omni || AngleInArc(EndAngle, StartAngle, a)) reach(a);
}

// The field order must match Write exactly. The derived fields, base points and Active are set
// from the record at the end, so a wind read mid-level starts as a restarted one.
bool TWind::Read(TByteReader& in) {
    RecordSite(54002);
    Origin.X = in.ReadFiniteFloat32(0.0f);
    Origin.Y = in.ReadFiniteFloat32(0.0f);
    Target.X = in.ReadFiniteFloat32(0.0f);
    Target.Y = in.ReadFiniteFloat32(0.0f);
    ConeAngle = in.ReadFiniteFloat32(0.0f);
    Strength = in.ReadFiniteFloat32(0.0f);
    InnerRadius = in.ReadFiniteFloat32(0.0f);
    Omni = in.ReadBool();
    EditorId = in.ReadInt32();
    PlayerTriggered = in.ReadBool();
    WholeBody = in.ReadBool();
    OnDelay = in.ReadInt32();
    OffDelay = in.ReadInt32();
    // The index is stored whatever the marker says.
    const uint8_t marker = in.ReadByte();
    const int32_t index = in.ReadInt32();
    // A marker other than LinkMarker, or a negative index, leaves the wind unlinked (-1).
    LinkedShapeIndex = marker == LinkMarker && index >= 0 ? index : -1;
    AnimationName = in.ReadString();
    UsesAnimation = in.ReadBool();
    AnimFrameFrom = in.ReadInt32();
    AnimFrameTo = in.ReadInt32();
    FollowsBoost = in.ReadBool();
    // Stored inverted on disk, as is the flag read for PushesBodies below; Write inverts both
    // back.
    StartsActive = !in.ReadBool();
    AffectsParticles = in.ReadBool();
    FollowsPlayer = in.ReadBool();
    NeedsCarriedBoost = in.ReadBool();
    PushesBodies = !in.ReadBool();
    Name = in.ReadString();
    // Without the marker no float is read, so such a record is four bytes shorter before the three
    // padding bytes.
    Brake = in.ReadByte() == BrakeMarker ? in.ReadFiniteFloat32(0.0f) : 0.0f;
    in.Skip(3);
    // Reset returns to these points, and Write saves them rather than the live ones.
    BaseOrigin = Origin;
    BaseTarget = Target;
    Active = StartsActive;
    Recompute();
    // False when any read ran past the end of the data. The fields read up to that point are still
    // kept.
    return !in.ShortRead;
}

void TWind::Write(TByteWriter& out) const {
    RecordSite(54003);
    // The base points are what a restart returns to.
    out.WriteFloat32(BaseOrigin.X);
    out.WriteFloat32(BaseOrigin.Y);
    out.WriteFloat32(BaseTarget.X);
    out.WriteFloat32(BaseTarget.Y);
    out.WriteFloat32(ConeAngle);
    out.WriteFloat32(Strength);
    out.WriteFloat32(InnerRadius);
    out.WriteBool(Omni);
    out.WriteInt32(EditorId);
    out.WriteBool(PlayerTriggered);
    out.WriteBool(WholeBody);
    out.WriteInt32(OnDelay);
    out.WriteInt32(OffDelay);
    out.WriteByte(LinkedShapeIndex >= 0 ? LinkMarker : 0);
    out.WriteInt32(LinkedShapeIndex >= 0 ? LinkedShapeIndex : -1);
    out.WriteString(AnimationName);
    out.WriteBool(UsesAnimation);
    out.WriteInt32(AnimFrameFrom);
    out.WriteInt32(AnimFrameTo);
    out.WriteBool(FollowsBoost);
    out.WriteBool(!StartsActive);
    out.WriteBool(AffectsParticles);
    out.WriteBool(FollowsPlayer);
    out.WriteBool(NeedsCarriedBoost);
    out.WriteBool(!PushesBodies);
    out.WriteString(Name);
    out.WriteByte(BrakeMarker);
    out.WriteFloat32(Brake);
    out.Pad(3);
}

// Built on first call only. The seed is saved and restored around filling the table, so building
// it leaves the game's random sequence where it was.
const std::array<float, 64>& WindJitter() {
    static const std::array<float, 64> table = [] {
        std::array<float, 64> t{};
        const uint32_t saved = RandSeed;
        Seed(100);
        for (float& v : t)
            v = float(Random(3000)) * 0.015f;
        RandSeed = saved;
        return t;
    }();
    return table;
}

// Restores what Read set up: base points, the starting switch state, no pending switch-on, and
// zeroed trigger counters.
void TWind::Reset() {
    RecordSite(54004);
    Active = StartsActive;
    Origin = BaseOrigin;
    Target = BaseTarget;
    SwitchOnRequested = false;
    // A restart starts the delays afresh, so every restart plays the same.
    OnCounter = OffCounter = 0;
    Recompute();
}

// Origin and target move together, so range and direction stay the same and only the box and the
// arc's position change.
void TWind::Move(float dx, float dy) {
    Origin += TVec2{dx, dy};
    Target += TVec2{dx, dy};
    Recompute();
}

// t is the angular distance from the start edge as a fraction of the cone, folded into a triangle
// that peaks at 0.5. With start −82.3° and a 70° cone, a = −47.3° gives t = 0.5 → 0.5, and a =
// −12.3° gives t = 1 → 0. Callers keep ConeAngle non-zero.
float TWind::ConeProfile(float a) const {
    const float t = std::fabs((std::fabs(a) - std::fabs(StartAngle)) / ConeAngle);
    return t <= 0.5f ? t : 1.0f - t;
}

// Walks the 64-entry table in a cycle; the mask keeps both the lookup and the stored index in
// 0…63.
float TWind::NextJitter() {
    const float v = WindJitter()[size_t(JitterIndex & 63)];
    JitterIndex = (JitterIndex + 1) & 63;
    return v;
}

// Null when the wind is bound to no shape or the shape has no boost.
const TBoost* TWind::LinkedBoost() const {
    return LinkedShape ? LinkedShape->Boost : nullptr;
}

// The box test is a cheap first reject. Points inside InnerRadius, beyond Range or closer than one
// unit are outside, and a disc skips the angle test.
bool TWind::InZone(TVec2 p) const {
    if (!PointInBox(p, Box)) return false;
    const TVec2 d = p - Origin;
    const float l = Length(d);
    if (l < InnerRadius || l > Range || l < 1.0f) return false;
    return Omni || AngleInArc(EndAngle, StartAngle, std::atan2(d.Y, d.X));
}

// Unlike InZone, a point within one unit of the origin is not refused but treated as one unit
// away. The push runs along the unit vector from the origin, so a negative Strength pulls. The
// `!(>=)` tests also refuse NaN.
bool TWind::ForceAt(TVec2 p, TVec2& force) const {
    if (!PointInBox(p, Box)) return false;
    const TVec2 d = p - Origin;
    float l = Length(d);
    if (l < InnerRadius) return false;
    // Keeps u and the divisions below from using a distance near zero.
    l = std::max(l, 1.0f);
    if (l > Range) return false;
    const TVec2 u{d.X / l, d.Y / l};
    if (Omni) {
        // Strength 0.3 at distance 100 gives 0.003. Strength 10 at distance 1 gives 10, clamped to
        // 5.
        const float h = Strength / l;
        if (!(std::fabs(h) >= 0.001f)) return false;
        force = u * std::clamp(h, -5.0f, 5.0f);
        return true;
    }
    // A cone without an opening has no profile to push with (and would
    // otherwise take every direction and divide by its zero width).
    if (ConeAngle == 0.0f) return false;
    const float a = std::atan2(d.Y, d.X);
    if (!AngleInArc(EndAngle, StartAngle, a)) return false;
    // Strength 0.3 at distance 97 gives 0.003, and the profile halves that at most, to 0.0015 on
    // the cone's axis.
    const float e = Strength / (l + 3.0f);
    if (!(std::fabs(e) >= 0.001f)) return false;
    force = u * (e * ConeProfile(a));
    return true;
}

// Puts the origin on the player's centre, and Move shifts the target by the same amount, so the
// cone keeps its heading.
void TWind::FollowPlayer(const TRollix* player) {
    if (!Active || !FollowsPlayer || !player || player->Vertices.empty()) return;
    Move(player->Centre.X - Origin.X, player->Centre.Y - Origin.Y);
}

void TWind::PushWater(TWater& water) {
    RecordSite(54005);
    // Only an active cone that blows (not sucks) makes waves. A wind that is
    // off is off for the water and the particles as it is for the bodies: a
    // fan switched off by its quest or its boost must not ripple the pool.
    if (!Active || Omni || Strength < 0.0f || ConeAngle == 0.0f) return;
    // Only wave points with a vertex, at or below the origin in Y, inside the arc and within the
    // radii are pushed.
    if (!BoxesOverlap(water.Bounds, Box)) return;
    for (TWavePoint& w : water.WavePoints) {
        if (!w.Vertex) continue;
        const TVec2 d = *w.Vertex - Origin;
        if (d.Y < 0.0f) continue;
        const float a = std::atan2(d.Y, d.X);
        if (!AngleInArc(EndAngle, StartAngle, a)) continue;
        const float l = Length(d);
        if (l < InnerRadius || l > Range) continue;
        // Falls with distance and reaches zero two units short of Range. With Range 300: l = 98
        // gives 2 and l = 148 gives 1. Below 0.01, or NaN, the point is skipped.
        const float e = Range / (l + 2.0f) - 1.0f;
        if (!(e >= 0.01f)) continue;
        // A point at the origin itself counts as one unit away.
        w.Speed += NextJitter() * (d.Y / std::max(l, 1.0f)) * e * ConeProfile(a);
    }
}

// Checks run in this order and any one can refuse. A cone then pushes each vertex not in water
// with its own force. A disc takes one force at the centre and adds it to every vertex, less a
// share of the centre's velocity when there is a brake or a linked teleport or gate boost.
void TWind::PushCharacter(TRollix& c, const TRollix* player) {
    const bool isPlayer = &c == player;
    if (!PushesBodies) return;
    // Characters that ignore wind are still pushed by a following wind, and the player is pushed
    // regardless.
    if (!FollowsPlayer && !isPlayer && c.IgnoresWind) return;
    if (c.Dead || c.Teleporting) return;
    const TBoost* boost = LinkedBoost();
    // A wind bound to a teleport boost pushes characters other than the player only while that
    // boost is visible and Switch('E') returns true.
    if (boost && boost->Type == TeleportBoost && (!boost->Visible || !boost->Switch('E')) && !isPlayer)
        return;
    // A following wind never pushes the player it follows, pushes nothing when there is no player,
    // and pushes only characters on the player's AltLayer.
    if (FollowsPlayer && (isPlayer || !player || c.AltLayer != player->AltLayer)) return;
    if (!isPlayer && c.MorphLeft > 0) return;
    if (!Active || c.Vertices.empty() || !BoxesOverlap(c.Bounds, Box)) return;
    if (!Omni) {
        for (TRollixVertex& v : c.Vertices) {
            TVec2 f;
            if (!v.InWater && ForceAt(v.Pos, f)) v.Vel += f;
        }
        // A cone marks a following wind's touch whenever it reaches this point, even if no vertex
        // got a force; a disc marks it only when the centre has a force.
        if (FollowsPlayer) c.WindTouched = true;
        return;
    }
    TVec2 f;
    if (!ForceAt(c.Centre, f)) return;
    if (FollowsPlayer) c.WindTouched = true;
    TVec2 push = f;
    // With Brake 0.1, a centre velocity of (10,0) and f = (0.5,0), push is (0.5,0) − (1,0) =
    // (−0.5,0).
    if (Brake != 0.0f)
        push = f - c.CentreVel * Brake;
    else if (boost && (boost->Type == TeleportBoost || boost->Type == MagicGateBoost))
        push = f - c.CentreVel * 0.05f;
    for (TRollixVertex& v : c.Vertices)
        v.Vel += push;
}

void TWind::PushParticle(TVec2 pos, TVec2& vel, float f) const {
    TVec2 force;
    // Needs both tests: InZone also refuses the spot within one unit of the origin, which ForceAt
    // would accept. With f = 0.5 the particle gains twice the force.
    if (f == 0.0f || !InZone(pos) || !ForceAt(pos, force)) return;
    vel += force * (4.0f * f);
}

// Skips InZone, so the box and radii in ForceAt alone decide. k is 2.8f when the jitter is 0 and
// 4f when it is 45, and every call advances the jitter.
void TWind::PushStrayParticle(TVec2 pos, TVec2& vel, float f) {
    TVec2 force;
    if (f == 0.0f || !ForceAt(pos, force)) return;
    const float k = 4.0f * f * 0.7f + (4.0f * f / 45.0f) * 0.3f * NextJitter();
    vel += force * k;
}

// A pending switch-on is applied first, then the player trigger, then the boost, animation and
// carried-effect bindings. Each later rule that applies overwrites Active, so the last one wins.
void TWind::UpdateActive(const TRollix* player, const TWindLinks& links) {
    RecordSite(54006);
    if (SwitchOnRequested) {
        Active = true;
        SwitchOnRequested = false;
    }
    if (PlayerTriggered) {
        // With WholeBody, present means every vertex is in the zone; without it, any one vertex is
        // enough. A missing or empty player is never present.
        bool present = false;
        if (player && !player->Vertices.empty()) {
            present = WholeBody;
            for (const TRollixVertex& v : player->Vertices) {
                const bool in = InZone(v.Pos);
                if (WholeBody && !in) {
                    present = false;
                    break;
                }
                if (!WholeBody && in) {
                    present = true;
                    break;
                }
            }
        }
        bool on = Active;
        if (present) {
            OffCounter = 0;
            // With OnDelay 3 the wind is off on the first two ticks of presence, even if it was
            // on, and turns on on the third.
            OnCounter += 1;
            on = OnCounter >= OnDelay;
            // Pins the counter so it stops growing. With OnDelay 0 or less it becomes 0, so the
            // wind goes off on the first tick the player is gone, skipping the off delay.
            if (on) OnCounter = std::max(OnDelay, 0);
        } else if (OnCounter <= 0) {
            on = false;
        } else {
            // With OffDelay 2 the wind keeps its state on the first tick of absence and goes off
            // on the second. OffCounter is cleared only by presence.
            OffCounter += 1;
            if (OffCounter >= OffDelay) {
                on = false;
                OnCounter = 0;
            }
        }
        Active = on;
    }
    const TBoost* boost = LinkedBoost();
    if (FollowsBoost && boost)
        Active = boost->Visible && (boost->Type != MagicGateBoost || links.GateOpen(*boost));
    if (UsesAnimation && LinkedShape) {
        int32_t frame = 0;
        // On only while the named animation reports a frame within [AnimFrameFrom, AnimFrameTo].
        Active = links.AnimationFrame(*LinkedShape, AnimationName, frame) && frame >= AnimFrameFrom &&
                 frame <= AnimFrameTo;
    }
    if (NeedsCarriedBoost && boost) Active = player && links.CarriesEffectOf(*player, *boost);
}

// The wind follows the player before pushing, so this tick's pushes use the new position.
// Switching comes last and only takes effect next tick. Without links, the defaults stand in.
void TWind::Tick(const TWindTick& t) {
    RecordSite(54007);
    static const TWindLinks noLinks;
    FollowPlayer(t.Player);
    if (!Omni)
        for (const auto& w : t.Waters)
            if (w) PushWater(*w);
    for (const auto& c : t.Characters)
        if (c) PushCharacter(*c, t.Player);
    if (AffectsParticles && t.PushParticles && Active && t.Effects) t.Effects->PushParticles(*this);
    UpdateActive(t.Player, t.Links ? *t.Links : noLinks);
}
