// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The character: life cycle, the tick around the body physics, controls,
// timed effects, oxygen, damage and the level record.
#include "physics/Rollix.h"

#include "physics/ReplayTrack.h"

#include "app/Ease.h"
#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "assets/TextureResolver.h"
#include "physics/Appearance.h"
#include "physics/BoostHooks.h"
#include "physics/CharacterLevel.h"
#include "physics/FigureFile.h"
#include "physics/ParticleSink.h"
#include "physics/PhysicsSettings.h"
#include "physics/ReplayTrack.h"
#include "physics/RollixsMan.h"
#include "physics/SoundSink.h"
#include "physics/WaterHooks.h"
#include "world/CollisionEdges.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Boost kinds checked through Boosts->Carries. 8 keeps oxygen full under water and 9 stops node
// damage.
constexpr int32_t KindDiver = 8;
constexpr int32_t KindCoat = 9;
// The int16 that marks roll-sound settings in a record. Any other value means none follow.
constexpr int16_t RollSoundMarker = 2222;

// Values from a level file may be anything: sums stop at the ends of the range.
int32_t Saturated(int64_t v) {
    // Clamping in 64 bits keeps a sum from wrapping: INT32_MAX + 5 stays INT32_MAX.
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

float Clamp01(float v) {
    // Every comparison with NaN is false, so NaN and negatives both land here.
    if (!(v >= 0.0f)) return 0.0f; // also NaN
    return v > 1.0f ? 1.0f : v;
}
} // namespace

// With add, the target moves by x from the old target, not from the current value. The ramp always
// restarts from the current Value, so restarting mid-way does not jump.
void TAnimValue::Start(bool add, int32_t ticks, float x) {
    To = add ? To + x : x;
    From = Value;
    Left = Total = ticks;
}

// Left stops at 0. A negative Total freezes Value, a zero Total jumps straight to To, and
// otherwise the passed fraction goes through EaseInOut. Example: Total 4 and Left 3 after the
// decrement give the fraction 0.25 before easing.
void TAnimValue::Advance() {
    Left = std::max(Left - 1, 0);
    if (Total < 0) return;
    if (Total > 0)
        Value = From + (To - From) * EaseInOut(1.0f - float(Left) / float(Total));
    else
        Value = To;
}

// RollFactor starts at 1 so the rolling push is unscaled. SetMaterial gets kind 0, which
// TMaterialKind names rubber.
TRollix::TRollix(TCharacterLevel* level, int32_t id, int32_t figureNumber, TRollixsMan* manager)
    : Figure(std::make_unique<TMubFigure>(level)), Id(id), Level(level), Manager(manager) {
    RecordSite(44001);
    StartFigure = FigureNumber = figureNumber;
    SizeFactor = 1.0f;
    RollFactor.Value = RollFactor.From = RollFactor.To = 1.0f;
    SetMaterial(0);
}

void TRollix::Voice(const char* name) {
    Level->Appearance->Voice(*this, name);
}

// If the file is missing the figure stays as it was, but FigureNumber and Damage are still set.
void TRollix::LoadFigure(int32_t n) {
    RecordSite(44002);
    FigureNumber = n;
    LoadFigureFile(n, *Figure, Level->Textures);
    Damage = 0.0f;
}

// Restores the level-file values from their Base copies and clears all timers and ramps.
// Rebuilding the body from StartFigure and placing it at the start come last.
void TRollix::Reset() {
    RecordSite(44003);
    Dead = false;
    Present = true;
    Impaled = false;
    DeadTicks = 0;
    HiccupLeft = 0;
    HiccupTimer = 300;
    HiccupMax = 0;
    SizeFactor = 1.0f;
    FinishTick = 0;
    Layer = LayerBase;
    AltLayer = AltLayerBase;
    OverlapCheck = false;
    SwallowLeft = SwallowTotal = 0;
    Teleporting = false;
    TeleportLeft = TeleportHalf = 0;
    TeleportAlpha = 255;
    IdleCounter = IdleLimit = 0;
    StuckTicks = 0;
    Points = 0;
    Items.clear();
    AcidProof = AcidProofBase;
    Damage = 0.0f;
    BurstPending = false;
    CameraAngle.Clear();
    GravityAngle.Clear();
    DisplayValues[0].Clear();
    DisplayValues[1].Clear();
    MagnetValue.Clear();
    BrakeRamp.Clear();
    FreezeRamp.Clear();
    RollFactor.Clear();
    // Clear zeroes RollFactor, so 1 must be set again. Otherwise RollingPush would multiply the X
    // part of every push by 0.
    RollFactor.Value = RollFactor.From = RollFactor.To = 1.0f;
    ReverseControls = false;
    Level->Appearance->StopFace(*this);
    // A restart says nothing that was asked for before it.
    VoiceCooldown = OuchCooldown = RollSoundTicks = 0;
    PendingDelay = 0;
    PendingSound.clear();
    PendingFace = -1;
    Buttons.Clear();
    ActionUsed = false;
    InWaterCount = 0;
    AllInWater = HalfInWater = WasHalfInWater = AnyInWater = InAcid = false;
    Water = nullptr;
    DepthBelowSurface = 0.0f;
    SplashParticles = 0;
    SplashSoundTimer = 0;
    GlueTorn = 0;
    GlueTearTimer = 0;
    // The same full value that OxygenStep refills to out of water.
    Oxygen = 6000;
    GurgleTimer = BubbleTicks = 0;
    Level->Boosts->ClearEffects(*this);
    Turn = TurnVel = PrevTurn = 0.0f;
    MorphLeft = 0;
    LoadFigure(StartFigure);
    ApplyFigure(true, 1.0f, true);
    PlaceAt(false, StartY, StartX);
    TouchCount = PrevTouchCount = 0;
}

// Acid-proof or coat-carrying bodies take no damage and make no sound. A player says ouch even
// with a burst pending, but then no damage is added. Damage grows by 1 − factor: factor 0.8 adds
// 0.2.
void TRollix::DamageNode(int32_t i, float factor) {
    RecordSite(44004);
    if (AcidProof || Level->Boosts->Carries(*this, KindCoat)) return;
    if (IsPlayer && !Dead) Level->Appearance->Ouch(*this);
    if (BurstPending) return;
    Damage += 1.0f - factor;
    DeformPoint(i, factor);
}

// Only a live, unimpaled player scores. Zero or negative amounts are ignored, and the sum
// saturates instead of wrapping.
void TRollix::AddPoints(int32_t n) {
    RecordSite(44005);
    if (!IsPlayer || Dead || Impaled || n <= 0) return;
    Points = Saturated(int64_t(Points) + n);
}

int32_t TRollix::TotalScore() const {
    // Time bonus: 10 per allowed second minus 1 per ten finish ticks, never below 0. Example: 60
    // seconds and FinishTick 3000 give 600 − 300 = 300. Points and treasure are added in 64 bits
    // and then saturated.
    const int64_t bonus = std::max<int64_t>(0, int64_t(Level->BonusSeconds) * 10 - FinishTick / 10);
    return Saturated(bonus + Points + Level->Boosts->TreasureValue(*this));
}

// Unless adding to hiccups still running, the timer is reset (0 for controlled, 300 otherwise) and
// so is HiccupMax. Adding extends what is left: 100 left plus 50 gives 150, and HiccupMax rises to
// 150. A negative remainder counts as 0.
void TRollix::StartHiccups(int32_t ticks, bool add, bool controlled) {
    RecordSite(44006);
    if (!(add && HiccupLeft > 0)) {
        HiccupTimer = controlled ? 0 : 300;
        HiccupMax = 0;
    }
    HiccupLeft = Saturated(int64_t(ticks) + (add ? std::max(HiccupLeft, 0) : 0));
    HiccupMax = std::max(HiccupMax, HiccupLeft);
}

void TRollix::Swallow(TVec2 target) {
    // Tick runs SwallowStep for 130 ticks, and each of those ticks ends there.
    SwallowLeft = SwallowTotal = 130;
    SwallowTarget = target;
}

// True when another solid body in this layer has its centre in our bounds or ours in its bounds,
// or when any of its edges crosses any of ours. Without a manager nothing overlaps. A dead, absent
// self or one with no nodes gets only the box test.
bool TRollix::Overlaps(int32_t layer) {
    RecordSite(44007);
    if (!Manager) return false;
    const bool selfAbsent = Dead && !Present;
    const int32_t n = VertexCount();
    for (const std::unique_ptr<TRollix>& item : Manager->Items) {
        const TRollix& o = *item;
        if (&o == this || o.Layer != layer || !o.SolidForOthers()) continue;
        if (PointInBox(o.Centre, Bounds) || PointInBox(Centre, o.Bounds)) return true;
        if (selfAbsent || n == 0) continue;
        const int32_t m = o.VertexCount();
        for (int32_t i = 0; i < m; ++i) {
            // The other body's edge i runs from node i to node i + 1, wrapping to 0. Our edge k
            // joins node k to node Wrap(k − 1).
            TVec2 a = o.Vertices[size_t(i)].Pos, b = o.Vertices[size_t(WrapIndex(i + 1, m))].Pos;
            for (int32_t k = 0; k < n; ++k) {
                TVec2 p;
                if (SegmentCrossPoint(a, b, Vertices[size_t(k)].Pos, Vertices[size_t(Wrap(k - 1))].Pos, p))
                    return true;
            }
        }
    }
    return false;
}

// Nodes keep their Glued flag; only their glue stiffness drops to 0.001.
void TRollix::ReleaseGlue() {
    RecordSite(44008);
    for (TRollixVertex& v : Vertices)
        if (v.Glued) v.GlueStiffness = 0.001f;
}

// Every node is pushed along its radius by 0.7k; a negative k, as hiccups use, pulls inward. s
// sums the directions from touching nodes toward the centre. Scaled to length 7 and turned by −3 ×
// TurnVel, s is added as velocity.
void TRollix::Impulse(float k) {
    RecordSite(44009);
    TVec2 s;
    for (const TRollixVertex& v : Vertices)
        if (v.Touching) s += Centre - v.Pos;
    for (TRollixVertex& v : Vertices)
        v.Force += (v.Pos - Centre) * (0.7f * k);
    // No touching node leaves s at zero and skips the velocity; the test needs both components
    // non-zero.
    if (s.X != 0.0f && s.Y != 0.0f) {
        s = Normalized(s) * 7.0f;
        Rotate(s, -3.0f * TurnVel);
        AddVelocity(s);
    }
}

void TRollix::TouchEdge(const TCollisionEdge& edge) {
    if (IsPlayer) Level->Boosts->EdgeTouched(*this, edge.Owner);
}

// Each node's radius turned by 90° points along the ring, so the push spins the body. Right and
// reversed controls each flip the sense, so both together cancel. Turbo triples the push unless
// the level forbids it. Only X is scaled by RollFactor, and each node uses its air or water roll
// value.
void TRollix::RollingPush() {
    RecordSite(44010);
    if (!Buttons.Left.Held && !Buttons.Right.Held) return;
    float a = float(90.0 * DegToRad);
    if (Buttons.Right.Held) a = -a;
    if (ReverseControls) a = -a;
    const bool turbo = Buttons.Turbo.Held && !Level->NoTurbo;
    for (TRollixVertex& v : Vertices) {
        TVec2 r = Normalized(v.Pos - Centre);
        Rotate(r, a);
        if (turbo) r = r * 3.0f;
        r.X = r.X * RollFactor.Value;
        v.Vel += r * (v.InWater ? v.WaterRoll : v.AirRoll);
    }
}

void TRollix::ReadInput() {
    RecordSite(44011);
    TCharacterLevel& lv = *Level;
    // While the player has no control or a page is open the controls are
    // clear, in play and in playback alike. The keys held meanwhile are
    // still recorded, so that a replay sees the same presses and releases
    // when the page closes as the run it came from.
    const bool blocked = lv.NoPlayerControl || lv.MenuPageOpen;
    if (lv.Replay && lv.Replay->ReplayPlaying) {
        // Edges come from comparing this tick's recorded bits with the previous tick's. Bits 0 at
        // tick 99 and cbJump at tick 100 make Jump pressed at tick 100.
        const int32_t bits = lv.Replay->BitsAt(lv.TickCounter);
        const int32_t before = lv.Replay->BitsAt(lv.TickCounter - 1);
        if (blocked) {
            Buttons.Clear();
            ActionUsed = false;
            return;
        }
        auto set = [&](TButton& b, int32_t bit) {
            b.Held = (bits & bit) != 0;
            b.Pressed = b.Held && (before & bit) == 0;
            b.Released = !b.Held && (before & bit) != 0;
        };
        set(Buttons.Left, cbLeft);
        set(Buttons.Right, cbRight);
        set(Buttons.Turbo, cbTurbo);
        set(Buttons.Jump, cbJump);
        return;
    }
    const TInputSource& in = *lv.Input;
    // Key code 0 means unbound and never counts as down.
    auto now = [&](uint16_t key) { return key != 0 && in.KeyDown(key); };
    auto before = [&](uint16_t key) { return key != 0 && in.KeyWasDown(key); };
    const uint8_t jh = lv.JoystickHeld, jp = lv.JoystickPressed, jr = lv.JoystickReleased;
    // Mouse buttons count only outside the editor, and Return acts as jump only on the menu level.
    const bool mouse = !lv.EditorActive;
    const bool enter = lv.OnMenuLevel;

    // Held states mix keys, joystick bits and the mouse. Only Left, Right, Turbo and Jump are
    // recorded, so a replay never holds Action.
    Buttons.Left.Held = now(KeyLeft) || (jh & cbLeft) || (mouse && in.MouseLeftDown());
    Buttons.Right.Held = now(KeyRight) || (jh & cbRight) || (mouse && in.MouseRightDown());
    Buttons.Turbo.Held = now(KeyTurbo) || (jh & cbTurbo);
    Buttons.Action.Held = now(KeyAction);
    Buttons.Jump.Held = now(KeyJump) || in.WheelDown() || (jh & cbJump) || (enter && in.KeyDown(VkReturn));
    // Called every tick, but RecordControls keeps only changes.
    if (lv.Replay)
        lv.Replay->RecordControls(lv.TickCounter,
                                  (Buttons.Left.Held ? cbLeft : 0) | (Buttons.Right.Held ? cbRight : 0) |
                                      (Buttons.Turbo.Held ? cbTurbo : 0) | (Buttons.Jump.Held ? cbJump : 0));
    if (blocked) {
        Buttons.Clear();
        ActionUsed = false;
        return;
    }

    // An edge is a change in the key since the last tick or the joystick's edge bit. Action passes
    // bit 0, so joystick edges never reach it.
    auto edges = [&](uint16_t key, TButton& b, uint8_t bit) {
        b.Pressed = (now(key) && !before(key)) || (jp & bit);
        b.Released = (!now(key) && before(key)) || (jr & bit);
    };
    edges(KeyLeft, Buttons.Left, cbLeft);
    edges(KeyRight, Buttons.Right, cbRight);
    edges(KeyTurbo, Buttons.Turbo, cbTurbo);
    edges(KeyAction, Buttons.Action, 0);
    edges(KeyJump, Buttons.Jump, cbJump);
    // A wheel turn counts as a jump press but makes no release edge.
    if (in.WheelWentDown()) Buttons.Jump.Pressed = true;
    if (enter) {
        if (in.KeyDown(VkReturn) && !in.KeyWasDown(VkReturn)) Buttons.Jump.Pressed = true;
        if (!in.KeyDown(VkReturn) && in.KeyWasDown(VkReturn)) Buttons.Jump.Released = true;
    }
    // ActionUsed is cleared again only when Action is released.
    if (Buttons.Action.Released) ActionUsed = false;
}

TVec2 TRollix::MouthPoint() const {
    // Node 12 exists only with 13 or more nodes. The mouth lies 45% of the way to it: centre (0,
    // 0) and node (20, 10) give (9, 4.5).
    if (Vertices.size() <= 12) return Centre;
    const TVec2 p = Vertices[12].Pos;
    return {Centre.X + 0.45f * (p.X - Centre.X), Centre.Y + 0.45f * (p.Y - Centre.Y)};
}

// Only players breathe. Half under water, oxygen falls by 1 per tick, not below 0, unless a diver
// boost keeps it full. Out of water it refills to 6000 at once.
void TRollix::OxygenStep() {
    RecordSite(44012);
    if (!IsPlayer) return;
    if (HalfInWater) {
        if (Level->Boosts->Carries(*this, KindDiver))
            Oxygen = 6000;
        else
            Oxygen = std::max(Oxygen - 1, 0);
        // The first tick under water arms the gurgle timer with 180 + Random(50). Later each time
        // it runs out it is re-armed, and a burst of BubbleTicks starts.
        if (!WasHalfInWater) {
            GurgleTimer = 180 + Random(50);
        } else if (--GurgleTimer < 1) {
            GurgleTimer = 280 + Random(350);
            BubbleTicks = 50 + Random(50);
            // Above 1000 oxygen the first sample plays; at 1000 or below the second.
            Voice(Oxygen > 1000 ? "xRollix\\glo glo.ogg" : "xRollix\\glo glo - topenie sa.ogg");
            Level->Sound->PlayAt("Water\\Rollix bubbles.ogg", Centre, 1.0f, Id);
        }
        if (!Dead && BubbleTicks > 0) {
            // A bubble leaves the mouth on every other tick, with velocity (r − 0.5) × 7 on each
            // axis.
            if (BubbleTicks % 2 == 1) {
                float r1 = float(RandomFloat()), r2 = float(RandomFloat());
                Level->Waters->EmitBubble(Water, MouthPoint(), {(r1 - 0.5f) * 7.0f, (r2 - 0.5f) * 7.0f});
            }
            BubbleTicks -= 1;
        }
        return;
    }
    // Back in the air: below 500 one breath sound, 500 … 5599 the other, and none at 0 or at 5600
    // and above.
    if (Oxygen > 0) {
        if (Oxygen < 500)
            Voice("xRollix\\nadych 2.ogg");
        else if (Oxygen < 5600)
            Voice("xRollix\\nadych.ogg");
    }
    Oxygen = 6000;
    BubbleTicks = 0;
}

// Order matters. A dead, absent body stops after the respawn check, and a running teleport fade or
// swallow ends the tick before any body physics. TouchCount moves to PrevTouchCount before
// BodyTick. Controls and the rolling push come only after the body step, in AfterBody.
void TRollix::Tick() {
    RecordSite(44013);
    if (Dead) WaitForRespawn();
    if (Dead && !Present) return;
    TickVoiceAndSounds();
    OverlapWait();
    if (Teleporting && TeleportFade()) return;
    MorphTick();
    if (IsPlayer) IdleFaces();
    if (SwallowLeft >= 1) {
        SwallowStep();
        return;
    }
    StuckCry();
    Hiccups();
    PrevTouchCount = TouchCount;
    TouchCount = 0;
    SetGripAndGlue();
    Level->Boosts->TickEffects(*this);
    AdvanceAnimValues();
    if (Present || !Dead) Stopper();
    BodyTick();
    AfterBody();
}

// A delay of 0 or less never respawns; with delay 120 the body returns on the 120th dead tick. If
// the start place overlaps another body, it goes dead and absent again with DeadTicks still
// counting, so the next tick tries again.
void TRollix::WaitForRespawn() {
    DeadTicks += 1;
    if (RespawnDelay <= 0 || DeadTicks < RespawnDelay) return;
    Damage = 0.0f;
    BurstPending = false;
    LoadFigure(StartFigure);
    ApplyFigure(true, 1.0f, true);
    PlaceAt(false, StartY, StartX);
    Dead = false;
    Present = true;
    // Scales the body to a quarter and starts a 200-tick morph from there.
    if (PopIn) {
        ScaleBody(false, 0.25f, 0.25f);
        MorphStep(true);
        MorphLeft = MorphLength = 200;
    }
    if (Overlaps(Layer)) {
        Dead = true;
        Present = false;
    } else {
        DeadTicks = 0;
    }
}

void TRollix::TickVoiceAndSounds() {
    Level->Appearance->VoiceTick(*this);
    Level->Appearance->TickSounds(*this);
    // Non-player creatures loosen their glue on every 1000th tick.
    if (!IsPlayer && Level->TickCounter % 1000 == 0) ReleaseGlue();
}

// Every 200th tick a body overlapping another in its layer moves to the private layer Id + 5000.
// Each later tick it tries SavedLayer again and stays there once it is free.
void TRollix::OverlapWait() {
    if (OverlapCheck) {
        Layer = SavedLayer;
        if (Overlaps(Layer))
            Layer = Id + 5000;
        else
            OverlapCheck = false;
    } else if (Level->TickCounter % 200 == 0 && Overlaps(Layer)) {
        Layer = Id + 5000;
        OverlapCheck = true;
    }
}

// The body jumps to the target when TeleportLeft reaches TeleportHalf. Alpha falls to 0 before
// that point and rises back to 255 after. With half 50: left 100 gives 255, left 75 gives 255 −
// 6375/50 = 128, and left 50 gives 0.
bool TRollix::TeleportFade() {
    TeleportLeft -= 1;
    if (TeleportLeft == TeleportHalf) PlaceAt(false, TeleportTargetY, TeleportTargetX);
    if (TeleportHalf > 0) {
        if (TeleportLeft > TeleportHalf)
            TeleportAlpha = 255 - (510 * TeleportHalf - 255 * TeleportLeft) / TeleportHalf;
        else
            TeleportAlpha = 255 - (255 * TeleportLeft) / TeleportHalf;
    }
    Teleporting = TeleportLeft > 0;
    return Teleporting;
}

void TRollix::MorphTick() {
    if (MorphLeft <= 0) return;
    MorphLeft = std::max(MorphLeft - 1, 0);
    MorphStep(false);
}

// IdleLimit starts at 0, so the first call only picks a limit, with no face. After each limit,
// face 53 (when Random(4) is 1) or 52 plays and a new limit of 300 + Random(800) is drawn.
void TRollix::IdleFaces() {
    if (++IdleCounter < IdleLimit) return;
    if (IdleLimit > 0) Level->Appearance->PlayFace(*this, Random(4) == 1 ? 53 : 52);
    IdleLimit = 300 + Random(800);
    IdleCounter = 0;
}

// Each tick the body is recentred on the target, turned 5° and shrunk 2%. After 130 ticks about
// 0.98^130 ≈ 7% of its size is left. The second ComputeCentre makes the turn and shrink use the
// moved centre.
void TRollix::SwallowStep() {
    SwallowLeft -= 1;
    ComputeCentre();
    Translate(SwallowTarget.X - Centre.X, SwallowTarget.Y - Centre.Y);
    ComputeCentre();
    RotateAboutCentre(float(-5.0 * DegToRad));
    ShrinkAboutCentre(0.98f);
    Level->Appearance->RebuildSkin(*this);
}

// Counts ticks while a direction is held and GluedCount equals GluedAtContact and is at least 1.
// At 40 ticks face 85 plays. Past 100 the glue is released, a sound plays and the count restarts.
void TRollix::StuckCry() {
    if (Buttons.Left.Held || Buttons.Right.Held) {
        if (GluedCount == GluedAtContact && GluedCount >= 1) {
            if (++StuckTicks == 40) Level->Appearance->PlayFace(*this, 85);
        } else {
            StuckTicks = 0;
        }
    } else {
        StuckTicks = 0;
    }
    if (StuckTicks > 100) {
        ReleaseGlue();
        Voice("xRollix\\uff.ogg");
        StuckTicks = 0;
    }
}

void TRollix::Hiccups() {
    TCharacterLevel& lv = *Level;
    // Both branches also count hint presses. Uncontrolled hiccups fire whenever the timer runs out
    // and then wait 150 + Random(70) ticks.
    if (lv.Boosts->ControlledHiccup(*this) && HiccupLeft > 0) {
        // Controlled: the jump key arms a jump that fires after 30 ticks, or
        // at once when the body touched something last tick.
        HiccupLeft -= 1;
        if (Buttons.Jump.Pressed) {
            HiccupTimer = 30;
            lv.HintCountA += 1;
            if (GluedCount > 3) lv.HintCountB += 1;
        }
        if (HiccupTimer > 0) {
            HiccupTimer -= 1;
            if (HiccupTimer == 0 || TouchCount > 1) {
                HiccupTimer = 0;
                ReleaseGlue();
                Impulse(-0.5f);
                Voice("xRollix\\hicc.ogg");
            }
        }
    } else if (HiccupLeft > 0) {
        HiccupLeft -= 1;
        HiccupTimer -= 1;
        if (HiccupTimer < 1) {
            Impulse(-0.5f);
            Voice("xRollix\\hicc.ogg");
            HiccupTimer = 150 + Random(70);
        }
    }
}

// Rain raises grip toward the weather's grip in proportion to density, but only when that grip is
// above the base. Base 0.2, weather grip 0.6 and density 0.5 give 0.4. Carried effects can only
// raise grip and glue further.
void TRollix::SetGripAndGlue() {
    TCharacterLevel& lv = *Level;
    Grip = GripBase;
    Glue = GlueBase;
    const float d = lv.Particles->WeatherDensity(), k = lv.Particles->WeatherGrip();
    if (d > 0.0f && k > GripBase) Grip = GripBase + d * (k - GripBase);
    Grip = std::max(Grip, lv.Boosts->StrongestGrip(*this));
    Glue = std::max(Glue, lv.Boosts->StrongestGlue(*this));
}

void TRollix::AdvanceAnimValues() {
    CameraAngle.Advance();
    GravityAngle.Advance();
    RebuildGravity();
    DisplayValues[0].Advance();
    DisplayValues[1].Advance();
    RollFactor.Advance();
    MagnetValue.Advance();
}

// The brake scales velocity by 1 − 1/Left each tick: with Left 4 the factors are 3/4, 2/3, 1/2 and
// then 0, so the body stops. The freeze then holds velocity at zero for FreezeTicks, and a press
// ends it early when it is cancelable.
void TRollix::Stopper() {
    if (BrakeRamp.Left > 0) {
        ScaleVelocity(1.0f - 1.0f / float(BrakeRamp.Left));
        BrakeRamp.Advance();
        if (BrakeRamp.Left == 0) FreezeRamp.Start(false, FreezeTicks, 0.0f);
    }
    if (FreezeRamp.Left > 0) {
        ScaleVelocity(0.0f);
        FreezeRamp.Advance();
        if (FreezeCancelable && (Buttons.Left.Pressed || Buttons.Right.Pressed || Buttons.Jump.Pressed))
            FreezeRamp.Left = 0;
    }
}

void TRollix::AfterBody() {
    TCharacterLevel& lv = *Level;
    lv.Boosts->EndTickEffects(*this);
    if (IsPlayer) {
        const float gate = lv.Boosts->NearestGateDistance(Centre);
        // −1 means there is no gate. The flag is only set here, never cleared.
        if (gate != -1.0f && gate < 300.0f) lv.NearGate = true;
    }
    if (IsPlayer && !Dead) {
        ReadInput();
        RollingPush();
    }
    lv.Appearance->RebuildSkin(*this);
    lv.Appearance->BeanVoices(*this);
}

// The field order must match WriteRecord byte for byte. Two unused bytes are skipped, and 41
// padding bytes always end the record. Grip and glue are clamped to 0 … 1; the other numbers are
// taken as read.
void TRollix::LoadRecord(TByteReader& s) {
    RecordSite(44014);
    StartFigure = s.ReadInt32();
    // A damaged start that is no number places the character at the origin.
    StartX = s.ReadFiniteFloat32(0.0f);
    StartY = s.ReadFiniteFloat32(0.0f);
    for (uint8_t& c : Colour)
        c = s.ReadByte();
    IsPlayer = s.ReadByte() != 0;
    s.ReadByte();
    s.ReadByte();
    AltLayerBase = AltLayer = s.ReadInt32();
    LayerBase = Layer = s.ReadInt32();
    GripBase = Clamp01(s.ReadFloat32());
    GlueBase = Clamp01(s.ReadFloat32());
    AcidProof = AcidProofBase = s.ReadByte() != 0;
    RespawnDelay = s.ReadInt32();
    PopIn = s.ReadByte() != 0;
    MeshStyle = s.ReadByte() != 0;
    // Stored inverted: a zero byte means the body ignores wind.
    IgnoresWind = s.ReadByte() == 0;
    HasRecordMaterial = s.ReadByte() != 0;
    if (HasRecordMaterial) Figure->Material->Read(s);
    // The two bytes are consumed whatever they hold. The settings and 4 padding bytes follow only
    // after the marker.
    HasRollSounds = s.ReadInt16() == RollSoundMarker;
    if (HasRollSounds) {
        for (TRollSound& r : RollSounds) {
            r.Sound = s.ReadInt32();
            r.SpeedLow = s.ReadFloat32();
            r.SpeedHigh = s.ReadFloat32();
            r.VolumeLow = s.ReadFloat32();
            r.VolumeHigh = s.ReadFloat32();
            r.PitchLow = s.ReadFloat32();
            r.PitchHigh = s.ReadFloat32();
            r.IntervalFast = s.ReadInt32();
            r.IntervalRest = s.ReadInt32();
        }
        s.Skip(4);
    }
    s.Skip(41);
}

// Mirrors LoadRecord. Unused bytes and padding are written as zero, and the wind flag is written
// inverted.
void TRollix::WriteRecord(TByteWriter& w) const {
    RecordSite(44015);
    w.WriteInt32(StartFigure);
    w.WriteFloat32(StartX);
    w.WriteFloat32(StartY);
    for (uint8_t c : Colour)
        w.WriteByte(c);
    w.WriteByte(IsPlayer ? 1 : 0);
    w.WriteByte(0);
    w.WriteByte(0);
    w.WriteInt32(AltLayerBase);
    w.WriteInt32(LayerBase);
    w.WriteFloat32(GripBase);
    w.WriteFloat32(GlueBase);
    w.WriteByte(AcidProofBase ? 1 : 0);
    w.WriteInt32(RespawnDelay);
    w.WriteByte(PopIn ? 1 : 0);
    w.WriteByte(MeshStyle ? 1 : 0);
    w.WriteByte(IgnoresWind ? 0 : 1);
    w.WriteByte(HasRecordMaterial ? 1 : 0);
    if (HasRecordMaterial) Figure->Material->Write(w);
    w.WriteInt16(HasRollSounds ? RollSoundMarker : 0);
    if (HasRollSounds) {
        for (const TRollSound& r : RollSounds) {
            w.WriteInt32(r.Sound);
            w.WriteFloat32(r.SpeedLow);
            w.WriteFloat32(r.SpeedHigh);
            w.WriteFloat32(r.VolumeLow);
            w.WriteFloat32(r.VolumeHigh);
            w.WriteFloat32(r.PitchLow);
            w.WriteFloat32(r.PitchHigh);
            w.WriteInt32(r.IntervalFast);
            w.WriteInt32(r.IntervalRest);
        }
        w.Pad(4);
    }
    w.Pad(41);
}
