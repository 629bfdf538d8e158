// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameplay/Quest.h"

#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "physics/Rollix.h"
#include "world/SplineObj.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

const char* const LoadingQuestName = "just loading now, ok? so don't ask me about new quest name";

namespace {
// A speech block is read only when this byte precedes it, a boost list only when the int16 below
// does; any other value means the part is absent.
constexpr uint8_t SpeechMarker = 0x9B;
constexpr int16_t ListMarker = 10101;
// Empty name, giver, empty type block, the flags, no prerequisites, no lists.
constexpr int32_t MinQuestRecordBytes = 44;

// memcpy reads the four bytes in the machine's own order without needing alignment.
float BlockFloat(const std::array<uint8_t, QuestTypeBlockSize>& b, size_t offset) {
    float v;
    std::memcpy(&v, &b[offset], 4);
    return v;
}

int32_t BlockInt(const std::array<uint8_t, QuestTypeBlockSize>& b, size_t offset) {
    int32_t v;
    std::memcpy(&v, &b[offset], 4);
    return v;
}

// Stores Left, Top, Right, Bottom as 16 bytes; GetZone reads them back in the same order.
void PutZone(std::array<uint8_t, QuestTypeBlockSize>& b, size_t offset, const TBox2& z) {
    const float v[4] = {z.Left, z.Top, z.Right, z.Bottom};
    std::memcpy(&b[offset], v, 16);
}

TBox2 GetZone(const std::array<uint8_t, QuestTypeBlockSize>& b, size_t offset) {
    return TBox2{BlockFloat(b, offset), BlockFloat(b, offset + 4), BlockFloat(b, offset + 8),
                 BlockFloat(b, offset + 12)};
}

// A show or hide list: the indices within the boost list, each once.
bool ReadBoostList(TByteReader& in, int32_t boostCount, std::vector<int32_t>& list) {
    // Every entry is consumed, but indices outside 0..boostCount-1 and repeats are dropped: with
    // boostCount 5, entries 2, 7, 2, -1, 4 become 2, 4.
    list.clear();
    int32_t m = in.ReadInt32();
    // Each entry takes four bytes, so a count larger than the bytes left is refused before
    // looping.
    if (in.ShortRead || m < 0 || m > in.Remaining() / 4) return false;
    for (int32_t i = 0; i < m; ++i) {
        int32_t index = in.ReadInt32();
        if (index < 0 || index >= boostCount) continue;
        if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
    }
    return !in.ShortRead;
}

void WriteBoostList(TByteWriter& out, const std::vector<int32_t>& list) {
    // The marker is written even for an empty list, so Read then finds a count of 0 rather than no
    // list.
    out.WriteInt16(ListMarker);
    out.WriteInt32(int32_t(list.size()));
    for (int32_t index : list)
        out.WriteInt32(index);
}
} // namespace

void TQuest::SetQuestType(uint8_t type) {
    RecordSite(52001);
    QuestType = type;
    // Only types 0 and 1 get defaults; other types keep their zone and target.
    if (type == 0) Zone = TBox2{0.0f, 0.0f, 100.0f, 100.0f};
    if (type == 1) TargetBoost = 0;
}

bool TQuest::Read(TByteReader& in, int32_t boostCount) {
    // Fields are read in the order Write puts them out; a short read or a refused count returns
    // false with the quest partly filled.
    RecordSite(52002);
    Name = in.ReadString();
    Giver = in.ReadInt32();

    int32_t n = in.ReadInt32();
    if (in.ShortRead || n < 0 || n > in.Remaining()) return false;
    TypeBlock.fill(0);
    // A longer block has its tail skipped; a shorter one leaves the rest zeroed by the fill.
    int32_t kept = std::min(n, QuestTypeBlockSize);
    in.Read(TypeBlock.data(), kept);
    in.Skip(n - kept);
    QuestType = TypeBlock[0];
    // Block layout: byte 0 is the type; type 0 keeps its zone at 4; types 1 and 3 keep the target
    // boost at 4; type 3 keeps its zone at 8.
    if (QuestType == 0) Zone = GetZone(TypeBlock, 4);
    if (QuestType == 1 || QuestType == 3) TargetBoost = BlockInt(TypeBlock, 4);
    if (QuestType == 3) Zone = GetZone(TypeBlock, 8);

    AutoStart = in.ReadBool();
    StartAfterPrerequisites = in.ReadBool();
    int32_t k = in.ReadInt32();
    if (in.ShortRead || k < 0 || k > in.Remaining() / 4) return false;
    Prerequisites.clear();
    for (int32_t i = 0; i < k; ++i)
        Prerequisites.push_back(in.ReadString());
    if (in.ShortRead) return false;

    // The byte is consumed whatever its value.
    if (in.ReadByte() == SpeechMarker && !Speeches.Read(in)) return false;
    KeepChecking = in.ReadBool();
    if (in.ReadInt16() == ListMarker && !ReadBoostList(in, boostCount, ShowOnDone)) return false;
    BrightArrows = in.ReadBool();
    NotForGate = in.ReadBool();
    NoArrows = in.ReadBool();
    int32_t system = in.ReadInt32();
    // Stored one higher so that 0 means none: a stored 3 gives system 2, a stored 0 gives -1.
    ParticleSystem = system > 0 ? system - 1 : -1;
    GateHint = in.ReadBool();
    if (in.ReadInt16() == ListMarker && !ReadBoostList(in, boostCount, HideOnDone)) return false;
    Reward = in.ReadInt32();
    GiverAcidProof = in.ReadBool();
    RestartShownAnimations = in.ReadBool();
    StartOnGiverDeath = in.ReadBool();
    // Five trailing bytes, matching the padding Write puts out.
    in.Skip(5);
    return !in.ShortRead;
}

void TQuest::Write(TByteWriter& out) const {
    RecordSite(52003);
    out.WriteString(Name);
    out.WriteInt32(Giver);
    // Starting from the block as read keeps the bytes this code does not interpret; the type
    // fields are written over it.
    std::array<uint8_t, QuestTypeBlockSize> block = TypeBlock;
    block[0] = QuestType;
    if (QuestType == 0) PutZone(block, 4, Zone);
    if (QuestType == 1 || QuestType == 3) std::memcpy(&block[4], &TargetBoost, 4);
    if (QuestType == 3) PutZone(block, 8, Zone);
    out.WriteInt32(QuestTypeBlockSize);
    out.WriteBlock(block.data(), block.size());
    out.WriteBool(AutoStart);
    out.WriteBool(StartAfterPrerequisites);
    out.WriteInt32(int32_t(Prerequisites.size()));
    for (const std::string& p : Prerequisites)
        out.WriteString(p);
    if (Speeches.Items.empty()) {
        out.WriteByte(0);
    } else {
        out.WriteByte(SpeechMarker);
        Speeches.Write(out);
    }
    out.WriteBool(KeepChecking);
    WriteBoostList(out, ShowOnDone);
    out.WriteBool(BrightArrows);
    out.WriteBool(NotForGate);
    out.WriteBool(NoArrows);
    // The inverse of Read's shift, saturating at INT32_MAX instead of wrapping.
    out.WriteInt32(ParticleSystem < 0 ? 0
                                      : int32_t(std::min<int64_t>(int64_t(ParticleSystem) + 1, INT32_MAX)));
    out.WriteBool(GateHint);
    WriteBoostList(out, HideOnDone);
    out.WriteInt32(Reward);
    out.WriteBool(GiverAcidProof);
    out.WriteBool(RestartShownAnimations);
    out.WriteBool(StartOnGiverDeath);
    out.Pad(5);
}

bool TQuests::Read(TByteReader& in, int32_t boostCount) {
    RecordSite(52004);
    ClearQuests();
    int32_t count = in.ReadInt32();
    in.ReadInt32();
    in.Skip(32);
    // Header: the count, an ignored int and 32 padding bytes; the count is capped by how many
    // 44-byte minimal records the remaining bytes could hold.
    if (in.ShortRead || count < 0 || count > in.Remaining() / MinQuestRecordBytes) return false;
    for (int32_t i = 0; i < count; ++i) {
        auto q = std::make_unique<TQuest>();
        // Hooks are set before reading so the speeches can call back into the list; a quest that
        // fails to read is discarded, while earlier ones stay in Items.
        q->Speeches.Hooks = this;
        if (!q->Read(in, boostCount)) return false;
        Items.push_back(std::move(q));
        if (QuestAdded) QuestAdded(*Items.back());
    }
    return true;
}

void TQuests::Write(TByteWriter& out) const {
    RecordSite(52005);
    out.WriteInt32(Count());
    out.WriteInt32(0);
    out.Pad(32);
    for (const auto& q : Items)
        q->Write(out);
}

TQuest* TQuests::FindQuest(const std::string& name) const {
    RecordSite(52006);
    for (const auto& q : Items)
        if (q->Name == name) return q.get();
    return nullptr;
}

// ---- Arrows ----

TArrowPlace PlaceArrow(TVec2 a, TVec2 b, bool brightArrows, bool noArrows, bool hideClose) {
    TArrowPlace p;
    if (noArrows) return p;
    const TVec2 diff = b - a;
    const TVec2 u = Normalized(diff);
    // The rotation turns the arrow toward b: the atan2 angle with its sign flipped, less a quarter
    // turn.
    p.Rotation = -std::atan2(u.Y, u.X) - float(Pi * 0.5);
    const float d = Length(diff);
    // The share of the way the arrow stands out from the player.
    float e = 0.0f;
    // e is 1 up to 300, falls from 1 to 0.3 by 600 and to 0 by 1200: at 450 it is 0.65, at 900 it
    // is 0.15.
    if (d < 300.0f)
        e = 1.0f;
    else if (d < 600.0f)
        e = 0.3f + 0.7f * (600.0f - d) / 300.0f;
    else if (d <= 1200.0f)
        e = 0.3f * (1200.0f - d) / 600.0f;
    // Opacity f is full up to 600, then goes from 255 to 100 by 1200 and from 100 to 0 by 3000: at
    // 900 it is 177, at 2100 it is 50.
    int32_t f = 255;
    if (d > 3000.0f)
        f = 0;
    else if (d > 1200.0f)
        f = int32_t(100.0f * (1.0f - (d - 1200.0f) / 1800.0f));
    else if (d > 600.0f)
        f = int32_t(155.0f * (1.0f - (d - 600.0f) / 600.0f)) + 100;
    // The bright floor of 150 is applied before the close-range fade below, which can still lower
    // it.
    if (brightArrows) f = std::max(f, 150);
    p.Placed = true;
    // A hidden arrow still counts as placed, at a with no opacity; a non-finite distance ends here
    // too.
    if (f <= 0 || !std::isfinite(d)) {
        p.Position = a;
        p.Opacity = 0;
        p.Colour[3] = 0;
        return p;
    }
    // Fading out as the player arrives.
    if (d < 200.0f) f = int32_t(std::max(d - 100.0f, 0.0f) * 255.0f / 100.0f);
    // The arrow stands d*e along, kept at least 80 from a and, where room allows, 80 short of b: d
    // 450 gives 292.5, d 50 gives 80.
    const float l = std::max(80.0f, std::min(d * e, d - 80.0f));
    p.Position = a + u * l;
    float c = d;
    // Within 90 the arrow is drawn back by 90-d, or dropped when hideClose asks: at d 50 it ends
    // at 80-40, so 40 along u.
    if (d < 90.0f) {
        if (hideClose) {
            p.Placed = false;
            return p;
        }
        c = 90.0f - d;
        p.Position = p.Position - u * c;
    }
    // Size shrinks with distance between 0.21 and 0.56: c 300 gives 1.2, clamped to 0.4, so 0.56;
    // c 2000 gives 0.35, so 0.49.
    p.Size = std::clamp(300.0f / std::max(c, 1.0f) + 0.2f, 0.15f, 0.4f) * 1.4f;
    p.Opacity = std::clamp(f, 0, 255);
    // The blue channel rises from 155 near by to 255 beyond 1900: c 950 gives 205; alpha follows
    // the opacity.
    p.Colour = {255, 255, uint8_t(c > 1900.0f ? 255 : std::lround(c / 1900.0f * 100.0f + 155.0f)),
                uint8_t(p.Opacity)};
    return p;
}

// ---- The list at play ----

namespace {
// World starts here, so every call through World has a target before a real world is set.
TQuestWorld NoQuestWorld;
constexpr float BurstDistance = 1200.0f;
constexpr int32_t ZoneTicksToComplete = 100;
constexpr int32_t ScoreReminderTicks = 500;
// A completed type 0 giver searches layers -1 down to -20.
constexpr int32_t QuestLayers = 20;

bool InZone(TVec2 p, const TBox2& z) {
    return p.X >= z.Left && p.X <= z.Right && p.Y >= z.Top && p.Y <= z.Bottom;
}

TVec2 ZoneCentre(const TBox2& z) {
    return {(z.Left + z.Right) * 0.5f, (z.Top + z.Bottom) * 0.5f};
}

bool IsStar(const TBoost& b) {
    return b.Type == BoostType::Star;
}

// Lit stars have switch B.
bool Lit(const TBoost& b) {
    return b.Switch('B');
}

bool IsSlot(const TBoost& b) {
    return b.Switch('F');
}

TVec2 BoxCentre(const TBox2& r) {
    return {(r.Left + r.Right) * 0.5f, (r.Top + r.Bottom) * 0.5f};
}
} // namespace

TQuests::TQuests() : World(&NoQuestWorld) {}

// Any index outside the boost list, -1 included, gives null, so a target reset to -1 simply finds
// nothing.
TBoost* TQuests::BoostAt(int32_t index) const {
    TBoosts* boosts = World->Boosts();
    if (!boosts || index < 0 || index >= boosts->Count()) return nullptr;
    return boosts->Items[size_t(index)].get();
}

TQuest* TQuests::AddQuest(const std::string& name) {
    RecordSite(52007);
    // An empty or already used name adds nothing and returns null.
    if (name.empty() || FindQuest(name)) return nullptr;
    auto q = std::make_unique<TQuest>();
    q->Name = name;
    q->Speeches.Hooks = this;
    Items.push_back(std::move(q));
    if (QuestAdded) QuestAdded(*Items.back());
    return Items.back().get();
}

void TQuests::RemoveQuest(const std::string& name) {
    RecordSite(52008);
    // Only the first quest of that name goes; the current index is reset because positions shift.
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i]->Name == name) {
            if (QuestRemoving) QuestRemoving(*Items[i]);
            Items.erase(Items.begin() + std::ptrdiff_t(i));
            CurrentIndex = -1;
            return;
        }
}

void TQuests::ClearQuests() {
    RecordSite(52009);
    for (auto& q : Items)
        if (QuestRemoving) QuestRemoving(*q);
    Items.clear();
    CurrentIndex = -1;
}

void TQuests::ArrowBurst(TQuest& q) {
    // A burst needs shown pointers and a listed giver; it fires once per pointer, all in the
    // colour the first pointer's arrow would take.
    const TQuestPointers ptrs = Pointers(q);
    if (!ptrs.Shown || ptrs.Items.empty() || !World->ListedAt(q.Giver)) return;
    const TArrowPlace first =
        PlaceArrow(ptrs.Items[0].From, ptrs.Items[0].To, q.BrightArrows, q.NoArrows, false);
    if (!first.Placed) return;
    for (size_t i = 0; i < ptrs.Items.size(); ++i)
        World->ArrowBurst(q, first.Colour);
}

void TQuests::Start(TQuest& q) {
    RecordSite(52010);
    q.Started = true;
    q.Done = false;
    q.Speeches.SayOnStart();
    TRollix* giver = World->ListedAt(q.Giver);
    TRollix* player = World->Player();
    // For a type 0 quest, a giver other than the player joins the player's alternate layer.
    if (q.QuestType == 0 && giver && player && giver != player) giver->AltLayer = player->AltLayer;
    ArrowBurst(q);
}

void TQuests::Complete(TQuest& q) {
    RecordSite(52011);
    TRollix* giver = World->ListedAt(q.Giver);
    TRollix* player = World->Player();
    // 1. The reward, once a run.
    if (!q.RewardPaid && q.Reward != 0) {
        // The reward is paid at most once until ResetQuests clears RewardPaid; ScoreChanged fires
        // only if the points actually moved, and the hint shows at the giver for type 0, otherwise
        // at the player.
        q.RewardPaid = true;
        if (player) {
            const int32_t before = player->Points;
            player->AddPoints(q.Reward);
            if (player->Points != before) World->ScoreChanged();
            const TRollix* at = q.QuestType == 0 && giver ? giver : player;
            World->AddScoreHint(q.Reward, at->Centre);
        }
    }
    // 2.
    q.Started = false;
    // Done is set before the steps below, so quests started from here already see this one as
    // done.
    q.Done = true;
    // 3.
    if (q.GiverAcidProof && giver) giver->AcidProof = true;
    // 4. A creature brought home goes to a layer of its own.
    if (q.QuestType == 0 && giver && giver != player)
        for (int32_t n = -1; n >= -QuestLayers; --n)
            if (!giver->Overlaps(n)) {
                // This is the first of the 20 layers where the giver overlaps nothing; if it
                // overlaps on all of them, its layer stays.
                giver->Layer = giver->AltLayer = n;
                break;
            }
    // 5. – 7.
    for (int32_t index : q.ShowOnDone)
        if (TBoost* b = BoostAt(index); b && !b->Visible) World->ShowBoost(*b);
    // The restart applies to every listed boost, including ones that were already visible.
    if (q.RestartShownAnimations)
        for (int32_t index : q.ShowOnDone)
            if (TBoost* b = BoostAt(index)) World->RestartBoost(*b);
    for (int32_t index : q.HideOnDone)
        if (TBoost* b = BoostAt(index)) World->HideBoost(*b);
    // 8.
    if (q.GateHint) World->WarnLowScore();
    // 9. What waits for this quest.
    const std::string name = q.Name;
    World->StopCollisions(name);
    World->ReleaseSystems(name);
    World->SwitchOnWinds(name);
    // A waiting quest starts only if its prerequisites name this quest and all of its named
    // prerequisites are done.
    for (auto& other : Items)
        if (other.get() != &q && other->StartAfterPrerequisites && !other->Started &&
            PrerequisitesMet(*other, &q))
            Start(*other);
    World->StartSplineAnimations(name);
    // 10.
    q.Speeches.SayOnCompletion();
}

bool TQuests::PrerequisitesMet(const TQuest& q, const TQuest* c) const {
    // An empty prerequisite list never counts as met, and names with no matching quest are
    // ignored. With c given, c must be among the names: prerequisites A and B, both done, are met
    // for c A but not for c C.
    if (q.Prerequisites.empty()) return false;
    bool namesC = c == nullptr;
    for (const std::string& name : q.Prerequisites) {
        const TQuest* p = FindQuest(name);
        if (p && !p->Done) return false;
        if (c && name == c->Name) namesC = true;
    }
    return namesC;
}

TQuestPointers TQuests::Pointers(const TQuest& q) const {
    TQuestPointers out;
    TRollix* g = World->ListedAt(q.Giver);
    TRollix* player = World->Player();
    if (!g) return out;
    auto add = [&](TVec2 from, TVec2 to) {
        // Pointers beyond MaxQuestPointers are dropped.
        if (int32_t(out.Items.size()) < MaxQuestPointers) out.Items.push_back({from, to});
    };
    const TVec2 from = g->Centre;
    TBoosts* boosts = World->Boosts();
    // A target boost: its emitter's nearest particle, or its object while visible.
    auto toBoost = [&](const TBoost& b) {
        // When BoostParticle handles the boost, the pointer needs a found particle; only otherwise
        // does a visible object count.
        TVec2 at;
        bool found = false;
        if (World->BoostParticle(b, from, at, found)) {
            if (found) add(from, at);
        } else if (b.Visible) {
            add(from, BoxCentre(b.Shape->Body.Bounds));
        }
    };
    switch (q.QuestType) {
    case 0:
        // Points from the player to the giver, or to the zone's centre when the giver id is 0; a
        // dead giver shows nothing.
        if (!g->Dead && player) add(player->Centre, q.Giver != 0 ? g->Centre : ZoneCentre(q.Zone));
        break;
    case 1: {
        const TBoost* b = BoostAt(q.TargetBoost);
        if (!b || !b->Shape) break;
        // A gate target while the player is short of the target score warns instead of pointing.
        if (b->Type == BoostType::Gate && player && player->Points < World->TargetScore()) {
            out.WarnScore = true;
            break;
        }
        toBoost(*b);
        break;
    }
    case 2: {
        if (!boosts) break;
        const TBoost* key = World->FirstKeyItem(*g);
        // A lit star carried by the giver points to every slot star of its group.
        if (key && IsStar(*key) && Lit(*key)) {
            for (const auto& b : boosts->Items)
                if (IsStar(*b) && b->Shape && IsSlot(*b) && b->Group() == key->Group())
                    add(from, BoxCentre(b->Shape->Body.Bounds));
        } else if (key && IsStar(*key) && (key->Switch('D') || key->Switch('E'))) {
            if (key->Switch('D')) {
                const TVec2 sky = World->SkyLightPoint();
                add(from, sky);
                // Only this branch sets Shown, and it is true once the sky light point is more
                // than 44 away.
                out.Shown = Length(sky - from) > 44.0f;
            }
            if (key->Switch('E')) add(from, {0.0f, 0.0f});
        } else {
            // Otherwise every visible star switched D or E that is unlit or has no partner is a
            // target.
            for (const auto& b : boosts->Items)
                if (IsStar(*b) && b->Shape && b->Visible && (!Lit(*b) || !b->Partner) &&
                    (b->Switch('D') || b->Switch('E')))
                    add(from, BoxCentre(b->Shape->Body.Bounds));
        }
        break;
    }
    case 3: {
        const TBoost* b = BoostAt(q.TargetBoost);
        if (!b || !b->Shape) break;
        const TBoost* carried = player ? World->FirstKeyItem(*player) : nullptr;
        // With the target's item carried by the player, point to the zone; if the giver carries a
        // key item instead, show nothing.
        if (carried && carried->Source == b) {
            add(from, ZoneCentre(q.Zone));
        } else if (!World->FirstKeyItem(*g)) {
            toBoost(*b);
        }
        break;
    }
    case 4: {
        TVec2 at;
        // Points to the system's last particle while the system exists.
        if (World->DropSystemExists(q.ParticleSystem) && World->LastParticle(q.ParticleSystem, at))
            add(from, at);
        break;
    }
    default:
        break;
    }
    return out;
}

std::vector<TArrowPlace> TQuests::ArrowPlaces() const {
    std::vector<TArrowPlace> out;
    for (const auto& q : Items) {
        // Only started quests with shown pointers draw arrows, and unplaced arrows are skipped.
        if (!q->Started) continue;
        const TQuestPointers ptrs = Pointers(*q);
        if (!ptrs.Shown) continue;
        for (const TQuestPointer& p : ptrs.Items) {
            const TArrowPlace a = PlaceArrow(p.From, p.To, q->BrightArrows, q->NoArrows, false);
            if (a.Placed) out.push_back(a);
        }
    }
    return out;
}

void TQuests::StepQuests(int32_t n) {
    RecordSite(52012);
    for (size_t i = 0; i < Items.size(); ++i) {
        TQuest& q = *Items[i];
        // Saturating add: RunTicks stops at INT32_MAX.
        if (q.Started && !q.Done) q.RunTicks = int32_t(std::min<int64_t>(int64_t(q.RunTicks) + n, INT32_MAX));
        const TQuestPointers ptrs = Pointers(q);
        if (ptrs.WarnScore && q.Started) World->WarnLowScore();
        if (ptrs.Items.empty()) continue;
        const float d = Length(ptrs.Items[0].To - ptrs.Items[0].From);
        // The player has just come within reach.
        if (d < BurstDistance && q.PointerDistance >= BurstDistance) ArrowBurst(q);
        // A burst comes on crossing inside 1200, for example 1250 then 1100; after ResetQuests
        // sets 0, the distance must first rise past 1200.
        q.PointerDistance = d;
    }
    const TRollix* player = World->Player();
    // Once AllQuestsDone holds but the score is short, ScoreChanged repeats on every 500th tick.
    if (AllQuestsDone() && player && player->Points < World->TargetScore() &&
        World->TickCounter() % ScoreReminderTicks == 0)
        World->ScoreChanged();
}

void TQuests::FirstTickStart() {
    RecordSite(52013);
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i]->AutoStart && !Items[i]->Started) Start(*Items[i]);
}

void TQuests::UpdateQuests() {
    RecordSite(52014);
    for (size_t i = 0; i < Items.size(); ++i) {
        TQuest& q = *Items[i];
        // KeepChecking quests are tested even before they start or after they complete, so
        // Complete can run again; RewardPaid keeps the reward to one payment.
        if (!((q.Started && !q.Done) || q.KeepChecking)) continue;
        TRollix* g = World->ListedAt(q.Giver);
        if (!g) continue;
        switch (q.QuestType) {
        case 0:
            if (g->Dead || !InZone(g->Centre, q.Zone)) {
                q.ZoneTicks = 0;
                break;
            }
            // A named giver must stay in the zone 100 ticks in a row, and leaving resets the
            // count; giver id 0 completes on its first tick in the zone.
            if (q.Giver != 0)
                q.ZoneTicks = std::min(q.ZoneTicks + 1, ZoneTicksToComplete);
            else
                q.ZoneTicks = ZoneTicksToComplete;
            if (q.ZoneTicks >= ZoneTicksToComplete) Complete(q);
            break;
        case 4:
            if (World->DropSystemExists(q.ParticleSystem) && World->GoalReached(q.ParticleSystem))
                Complete(q);
            break;
        case 5:
            // Type 5 completes on the first update that reaches it.
            Complete(q);
            break;
        default:
            break;
        }
    }
}

void TQuests::ResetQuests() {
    RecordSite(52015);
    // Definitions and lists stay; only the run state is cleared.
    for (auto& q : Items) {
        q->Started = q->Done = false;
        q->RewardPaid = false;
        q->PointerDistance = 0.0f;
        q->RunTicks = q->ZoneTicks = 0;
    }
}

void TQuests::ReleaseQuests() {
    RecordSite(52016);
    for (auto& q : Items) {
        q->ShowOnDone.clear();
        q->HideOnDone.clear();
        q->Speeches.ForgetSpeakers();
    }
}

// ---- Index upkeep ----

void TQuests::BoostRemoved(int32_t index) {
    // Indices above the removed one shift down: lists 2, 5, 7 lose boost 5 and become 2, 6; a
    // target of 5 becomes -1, a target of 7 becomes 6.
    for (auto& q : Items) {
        for (auto* list : {&q->ShowOnDone, &q->HideOnDone}) {
            std::erase(*list, index);
            for (int32_t& i : *list)
                if (i > index) --i;
        }
        if (q->TargetBoost == index)
            q->TargetBoost = -1;
        else if (q->TargetBoost > index)
            --q->TargetBoost;
    }
}

void TQuests::ParticleSystemRemoved(int32_t index) {
    // The same shift applies to particle systems; a quest on the removed system gets -1, meaning
    // none.
    for (auto& q : Items)
        if (q->ParticleSystem == index)
            q->ParticleSystem = -1;
        else if (q->ParticleSystem > index)
            --q->ParticleSystem;
}

void TQuests::SplineObjectRemoved(const TSplineObj* object) {
    for (auto& q : Items)
        q->Speeches.ForgetObject(object);
}

// ---- Notifications ----

void TQuests::BoostTaken(int32_t index) {
    RecordSite(52017);
    // Only a started, unfinished type 1 quest on exactly this boost completes.
    for (size_t i = 0; i < Items.size(); ++i) {
        TQuest& q = *Items[i];
        if (q.Started && !q.Done && q.QuestType == 1 && q.TargetBoost == index) Complete(q);
    }
}

void TQuests::KeyDropped(int32_t index) {
    RecordSite(52018);
    const TBoost* b = BoostAt(index);
    if (!b || !b->Shape) return;
    // The dropped key's bounds centre must lie in the zone of a started, unfinished type 3 quest
    // that targets it.
    const TVec2 centre = BoxCentre(b->Shape->Body.Bounds);
    for (size_t i = 0; i < Items.size(); ++i) {
        TQuest& q = *Items[i];
        if (q.Started && !q.Done && q.QuestType == 3 && q.TargetBoost == index && InZone(centre, q.Zone))
            Complete(q);
    }
}

bool TQuests::StarQuestRunning() const {
    for (const auto& q : Items)
        if (q->QuestType == 2 && q->Started && !q->Done) return true;
    return false;
}

void TQuests::CompleteStarQuest() {
    RecordSite(52019);
    // Completes only the first started type 2 quest, even one already done.
    for (auto& q : Items)
        if (q->QuestType == 2 && q->Started) {
            Complete(*q);
            return;
        }
}

bool TQuests::AllQuestsDone() const {
    // NotForGate quests, done ones and type 1 quests aimed at a gate are not needed; an empty list
    // counts as all done.
    for (const auto& q : Items) {
        if (q->NotForGate || q->Done) continue;
        if (q->QuestType == 1)
            if (const TBoost* b = BoostAt(q->TargetBoost); b && b->Type == BoostType::Gate) continue;
        return false;
    }
    return true;
}

bool TQuests::KeyItemAllowed(int32_t index) const {
    // An item that no type 3 quest targets is always allowed; an item some do target needs one of
    // those quests started.
    bool some = false;
    for (const auto& q : Items) {
        if (q->QuestType != 3 || q->TargetBoost != index) continue;
        if (q->Started) return true;
        some = true;
    }
    return !some;
}

bool TQuests::DropAllowed() const {
    const TRollix* player = World->Player();
    const TBoost* key = player ? World->FirstKeyItem(*player) : nullptr;
    if (!key) return false;
    TBoosts* boosts = World->Boosts();
    // The carried item's source is turned back into a boost index, or -1 when it cannot be.
    const int32_t source = boosts && key->Source ? boosts->IndexOf(key->Source) : -1;
    // A drop is allowed inside the zone of a matching started type 3 quest, or for an unlit D star
    // within 20 of the sky light point while any type 2 quest is started.
    for (const auto& q : Items) {
        if (!q->Started) continue;
        if (q->QuestType == 3 && source >= 0 && q->TargetBoost == source && InZone(player->Centre, q->Zone))
            return true;
        if (q->QuestType == 2 && IsStar(*key) && !Lit(*key) && key->Switch('D') &&
            Length(player->Centre - World->SkyLightPoint()) <= 20.0f)
            return true;
    }
    return false;
}

void TQuests::StartQuestByName(const std::string& name) {
    if (TQuest* q = FindQuest(name)) Start(*q);
}

void TQuests::GiverDied(int32_t id) {
    RecordSite(52020);
    for (size_t i = 0; i < Items.size(); ++i) {
        TQuest& q = *Items[i];
        // Only unstarted quests flagged for it start when the character with their giver's id
        // dies.
        if (q.StartOnGiverDeath && !q.Started && q.Giver == id) Start(q);
    }
}

void TQuests::CharacterDied(int32_t id) {
    // Every character death is checked as a possible giver death.
    GiverDied(id);
}
