// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/ParticleSystem.h"

#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "world/EdgeGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The four bytes are read in R, G, B, A order, the same order WriteColour uses, so a colour
// survives a read and a write.
void ReadColour(TByteReader& in, TColor4& c) {
    c.R = in.ReadByte();
    c.G = in.ReadByte();
    c.B = in.ReadByte();
    c.A = in.ReadByte();
}

void WriteColour(TByteWriter& out, TColor4 c) {
    out.WriteByte(c.R);
    out.WriteByte(c.G);
    out.WriteByte(c.B);
    out.WriteByte(c.A);
}

// For normalAngle 0 and reversed (0, 1), atan2 gives ±π and the turn is ±2π. The velocity stays
// (0, 1), so the particle goes straight back out along the normal.
float BounceTurn(TVec2 reversed, float normalAngle) {
    // Rotate adds its angle to atan2(x, y); the incoming direction is
    // −reversed, so this lands on twice the normal's angle minus the
    // incoming one, turned half round.
    return 2.0f * (normalAngle - std::atan2(-reversed.X, -reversed.Y));
}

// ---- The pool ----

TParticles::TParticles(int32_t capacity) : Capacity(std::max(capacity, 0)), Pool(size_t(Capacity)) {
    // A negative capacity is clamped to 0 before Pool is sized. The particles' addresses serve as
    // list links, so Pool must keep its size after this.
    FreeAll();
}

// Each particle is reset to TParticle{}, which wipes what earlier use left. Linking in array order
// makes Take hand out Pool[0], Pool[1] and so on after a reset.
void TParticles::FreeAll() {
    // Every particle back on the free list, in array order.
    for (size_t i = 0; i < Pool.size(); ++i) {
        Pool[i] = TParticle{};
        Pool[i].Next = i + 1 < Pool.size() ? &Pool[i + 1] : nullptr;
    }
    FreeHead = Pool.empty() ? nullptr : &Pool[0];
    Alive = nullptr;
    AliveCount = 0;
}

TParticle* TParticles::Take() {
    // On this path AliveCount and both lists stay unchanged.
    if (!FreeHead) return Alive; // full: the newest particle serves again
    TParticle* p = FreeHead;
    FreeHead = p->Next;
    p->Prev = nullptr;
    p->Next = Alive;
    if (Alive) Alive->Prev = p;
    Alive = p;
    ++AliveCount;
    // Only the sound flags are cleared; the position, velocity and other fields keep what the last
    // user left, so the caller sets them.
    p->BounceSoundDone = p->WaterSoundDone = p->ContactSoundDone = 0;
    return p;
}

// p must be an alive particle of this pool, as its Prev and Next links are used to unlink it.
TParticle* TParticles::Free(TParticle* p) {
    TParticle* next = p->Next;
    if (p->Prev)
        p->Prev->Next = next;
    else
        Alive = next;
    if (next) next->Prev = p->Prev;
    p->Prev = nullptr;
    p->Next = FreeHead;
    FreeHead = p;
    --AliveCount;
    return next;
}

// ---- The empty world ----

TWaterArea* TParticleWorld::WaterAt(TVec2 p) const {
    // Without a grid there is no water anywhere.
    const TFragments* grid = Grid();
    return grid ? grid->WaterAt(p) : nullptr;
}

TParticleWorld& EmptyParticleWorld() {
    // A function-local static, built on first use and shared by every system and manager given no
    // level, so World is never null.
    static TParticleWorld world;
    return world;
}

// ---- The emitter base ----

TParticleSystem_Emiter::TParticleSystem_Emiter(TParticleSystem* system) : System(system) {}

void TParticleSystem_Emiter::SetColours(TColor4 start, TColor4 end) {
    RecordSite(64001);
    StartColour = start;
    EndColour = end;
    ColourBase = start;
    // The differences are signed ints because end − start can be negative. A start R of 200 and an
    // end R of 50 give −150, which a byte channel cannot hold.
    ColourDiff = {int32_t(end.R) - start.R, int32_t(end.G) - start.G, int32_t(end.B) - start.B,
                  int32_t(end.A) - start.A};
}

// Only StartsOff picks the first cycle state here (0 off, 1 on); InitialPhase is not used.
void TParticleSystem_Emiter::Restart(bool /*flag*/) {
    NextEmission = 0;
    CycleTimer = 0;
    PhaseLength = 0;
    CycleState = StartsOff ? 0 : 1;
}

// From a full pool every Take returns the same newest particle. Emit(5) on a pool of capacity 3
// with 2 free takes two fresh particles, then hands back the second one three more times.
TParticle* TParticleSystem_Emiter::Emit(int32_t n) {
    TParticle* first = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        TParticle* p = System->Take();
        if (!first) first = p;
    }
    return first;
}

// For example, an index of 4 in a list of 3 characters gives 2.
int32_t TParticleSystem_Emiter::CharacterSlot(int32_t count) const {
    if (CharacterIndex < 0 || count <= 0) return -1;
    return std::min(CharacterIndex, count - 1);
}

// The tests run in order. A zero WindFactor is never pushed. OwnWindOnly ignores other winds
// unless they follow the player. A wind that does not follow the player pushes all particles. A
// player-following wind pushes only with PlayerWinds set, and gives OutsideGoalBox when WindBox is
// set.
TWindPush TParticleSystem_Emiter::WindPush(int32_t windIndex, bool followsPlayer) const {
    if (System->WindFactor == 0.0f) return TWindPush::None;
    if (OwnWindOnly && windIndex != WindIndex && !followsPlayer) return TWindPush::None;
    if (!followsPlayer) return TWindPush::All;
    if (!PlayerWinds) return TWindPush::None;
    return System->WindBox ? TWindPush::OutsideGoalBox : TWindPush::All;
}

// Source is only cleared; the system it named is left untouched.
void TParticleSystem_Emiter::Unbind() {
    ShapeIndex = 0;
    BoostIndex = -1;
    WindIndex = -1;
    CharacterIndex = -1;
    Source = nullptr;
}

// ---- The system ----

TParticleSystem::TParticleSystem(int32_t capacity) : TParticles(capacity), Limit(Capacity) {}

TParticleSystem::~TParticleSystem() = default;

// EmittedThisTick is zeroed before the emitter and the player run in this step.
void TParticleSystem::Tick(int32_t ticks) {
    EmittedThisTick = 0;
    Clock += ticks;
    if (Emitter) Emitter->Tick(ticks);
    if (Player) Player->Move(ticks);
    // A caption whose hint has run its time out is forgotten.
    if (CaptionSerial != 0 && !(World && World->HasXHint(CaptionSerial))) CaptionSerial = 0;
}

int32_t TParticleSystem::Draw(const TBox2& view) const {
    return Renderer ? Renderer->Draw(view) : 0;
}

// Clock goes back to 0, so a restored FadeStart counts from the restart again.
void TParticleSystem::Restart(bool flag) {
    RecordSite(64004);
    Clock = 0;
    FadeStart = StoredFadeStart;
    FadeLength = StoredFadeLength;
    StartCount = 0;
    // A stored count beyond the pool would ask for more than it can ever
    // hold, and a full pool only recycles its newest particle.
    EndCount = std::min(TargetCount, Limit);
    CaptionSerial = 0;
    // The pool is emptied before the emitter restarts, so the emitter starts with no alive
    // particles.
    FreeAll();
    if (Emitter) Emitter->Restart(flag);
}

// For example, Limit 100 and n 250 make both TargetCount and EndCount 100. TargetCount is also
// what Write stores and what Restart returns to.
void TParticleSystem::SetCount(int32_t n) {
    TargetCount = std::min(n, Limit);
    EndCount = TargetCount;
}

// The fade starts from the live count at this moment. With 40 alive, Fade(100, 500) at Clock 2000
// records 40 → 100, starting at 2000 and lasting 500.
void TParticleSystem::Fade(int32_t target, int32_t length) {
    StartCount = AliveCount;
    EndCount = std::min(target, Limit);
    FadeStart = Clock;
    FadeLength = length;
}

// With no particles, the result is a 20 by 20 box round the emitter, or round the origin without
// one. Otherwise each axis is widened, centred, to at least 30. For example, x 100…110 with a
// margin of 2 gives 98…112, which is 14 wide and becomes 90…120.
TBox2 TParticleSystem::Bounds() const {
    TBox2 b;
    const TParticle* p = AliveHead();
    if (!p) {
        const TVec2 at = Emitter ? Emitter->Position : TVec2{};
        return {at.X - 10.0f, at.Y - 10.0f, at.X + 10.0f, at.Y + 10.0f};
    }
    b = {p->Position.X, p->Position.Y, p->Position.X, p->Position.Y};
    for (; p; p = p->Next) {
        b.Left = std::min(b.Left, p->Position.X);
        b.Top = std::min(b.Top, p->Position.Y);
        b.Right = std::max(b.Right, p->Position.X);
        b.Bottom = std::max(b.Bottom, p->Position.Y);
    }
    const float m = Emitter ? Emitter->BoundsMargin() : 0.0f;
    b = {b.Left - m, b.Top - m, b.Right + m, b.Bottom + m};
    if (b.Right - b.Left < 30.0f) {
        const float c = (b.Left + b.Right) * 0.5f;
        b.Left = c - 15.0f;
        b.Right = c + 15.0f;
    }
    if (b.Bottom - b.Top < 30.0f) {
        const float c = (b.Top + b.Bottom) * 0.5f;
        b.Top = c - 15.0f;
        b.Bottom = c + 15.0f;
    }
    return b;
}

// Squared distances are enough for the comparison. When no particle is alive, position is left
// untouched.
bool TParticleSystem::NearestParticle(TVec2 point, TVec2& position) const {
    float best = std::numeric_limits<float>::infinity();
    bool found = false;
    for (const TParticle* p = AliveHead(); p; p = p->Next) {
        const float dx = p->Position.X - point.X, dy = p->Position.Y - point.Y;
        const float d = dx * dx + dy * dy;
        if (!found || d < best) {
            best = d;
            position = p->Position;
            found = true;
        }
    }
    return found;
}

int32_t TParticleSystem::GoalBoxCount() const {
    int32_t n = 0;
    for (const TParticle* p = AliveHead(); p; p = p->Next)
        if (p->Position.X > GoalBox.Left && p->Position.X < GoalBox.Right && p->Position.Y > GoalBox.Top &&
            p->Position.Y < GoalBox.Bottom)
            ++n;
    return n;
}

// The leading int32 is read and dropped, so the pool keeps its Capacity and Limit; Write stores
// Limit there.
bool TParticleSystem::Load(TByteReader& in) {
    RecordSite(64002);
    in.ReadInt32();
    // The pool is emptied before the counts are set, so a reload starts with no alive particles.
    FreeAll();
    TargetCount = in.ReadInt32();
    // As SetCount: the pool holds no more than its limit.
    EndCount = std::min(TargetCount, Limit);
    StartCount = 0;
    RainKept[0] = in.ReadFloat32();
    RainKept[1] = in.ReadFloat32();
    StoredFadeStart = in.ReadInt32();
    StoredFadeLength = in.ReadInt32();
    FadeStart = StoredFadeStart;
    FadeLength = StoredFadeLength;
    ReadColour(in, Colour);
    // Any nonzero int marks a stored material; Write puts back 1 or 0.
    MaterialStored = in.ReadInt32() != 0;
    if (MaterialStored) Material.Read(in);
    // The skipped bytes are not kept. Write pads the same 16 and 20 bytes, so the record keeps its
    // length.
    in.Skip(16);
    RainWind = in.ReadFloat32();
    RainWindKept = in.ReadFloat32();
    ReadColour(in, SplashColour);
    in.Skip(20);
    // ShortRead is checked only once, at the end, so fields read past the end of the bytes are
    // still assigned before false is returned.
    return !in.ShortRead;
}

// The stored fade values are written, not FadeStart and FadeLength, so a Fade running in play is
// not saved.
void TParticleSystem::Write(TByteWriter& out) const {
    RecordSite(64003);
    out.WriteInt32(Limit);
    out.WriteInt32(TargetCount);
    out.WriteFloat32(RainKept[0]);
    out.WriteFloat32(RainKept[1]);
    out.WriteInt32(StoredFadeStart);
    out.WriteInt32(StoredFadeLength);
    WriteColour(out, Colour);
    out.WriteInt32(MaterialStored ? 1 : 0);
    if (MaterialStored) Material.Write(out);
    out.Pad(16);
    out.WriteFloat32(RainWind);
    out.WriteFloat32(RainWindKept);
    WriteColour(out, SplashColour);
    out.Pad(20);
}
