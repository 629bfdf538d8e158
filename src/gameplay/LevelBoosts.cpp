// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameplay/LevelBoosts.h"
#include "app/LevelCatalogue.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "physics/Appearance.h"
#include "physics/CharacterLevel.h"
#include "physics/FigureFile.h"
#include "physics/Rollix.h"
#include "physics/RollixsMan.h"
#include "physics/SoundSink.h"
#include "world/SplineObj.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace {
// Shared default objects that UseDefaultLinks points World and Quests at; their base-class methods
// answer as a level without quests and leave the level as it is.
TBoostWorld NoWorld;
TBoostQuests NoQuests;

// Used for the main-light flash when a placed key item is taken and for restoring the main light
// when a key item shows again.
constexpr int32_t KeyFlashTicks = 250;
// Used by every BlendMainLight call here, both the tint applied on any take and the RollixLight
// effect.
constexpr int32_t LightFadeTicks = 200;
// A boost's own light fades in when it is shown and out when it is taken.
constexpr int32_t BoostLightFadeTicks = 250;
// An auto-use key item that was just dropped cannot be picked up again until it has been shown
// this many ticks. Reaching this count also clears its JustDropped mark.
constexpr int32_t DropGuardTicks = 200;
// Shards and secrets carry this as both Duration and TimeLeft, and TickEffects writes it back
// every tick, so their countdown never reaches zero.
constexpr int32_t TreasureTime = 1000;
// The delay that gates pass to RequestLevelSwitch; teleports pass 0.
constexpr int32_t GateSwitchDelay = 100;
// TakeSound is compared with these texts exactly, leading space included. NoSample means silence;
// DefaultSound sends TakeSoundOf on to the type table and then to the built-in choices.
constexpr const char* NoSample = " no sample";
constexpr const char* DefaultSound = "default";

// Counts from a file may be anything: sums stop at the ends of the range.
int32_t Saturated(int64_t v) {
    // The sum is made in 64 bits and then clamped, so it cannot wrap. For example, INT32_MAX + 5
    // gives INT32_MAX and INT32_MIN - 1 gives INT32_MIN.
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// For these types, taking a boost while one of the same type is carried lengthens the carried
// entry and adds no second one (see AddCarried).
bool Extends(int32_t type) {
    using namespace BoostType;
    return type == Diver || type == AcidCoat || type == Magnetizer || type == SkidStick || type == Hiccup;
}

// Taking it acts once; nothing stays with the character.
bool Instant(int32_t type) {
    using namespace BoostType;
    // The range covers types 1 to 4 (Morpher, MagicPower, Scaler, RollixLight). AddCarried makes
    // no carried entry for these types unless the boost is a key item.
    return (type >= Morpher && type <= RollixLight) || type == Regenerator || type == Graviter ||
           type == Buck || type == Diamond || type == Stopper || type == RainWind || type == CheckPoint;
}

// Types at or beyond BoostTypeCount also give points.
bool GivesPoints(int32_t type) {
    using namespace BoostType;
    return type == CatWalk || type == Graviter || type == Diamond || type == Shard || type == Secret ||
           type == Hiccup || type == CheckPoint || type >= BoostTypeCount;
}

bool Treasure(const TBoost& b) {
    return b.Type == BoostType::Shard || b.Type == BoostType::Secret;
}

// An effect whose icon sits in the row of timed effects.
bool InHudRow(const TBoost& b) {
    // Key items and treasures have fixed slots of their own. Every other carried effect is counted
    // when a row position is worked out.
    return !b.IsKeyItem && !Treasure(b);
}

// Only the first mesh's outline is used for touching, so a boost with no meshes or an empty first
// outline can never be touched.
bool HasBody(const TBoost& b) {
    return b.Shape && !b.Shape->Body.Meshes.empty() && !b.Shape->Body.Meshes.front()->Outline.empty();
}

// Inclusive comparisons, so boxes that only share an edge count as meeting.
bool BoxesMeet(const TBox2& a, const TBox2& b) {
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

// An edge of the character's outline crosses the outline of the boost's body.
bool OutlineCrosses(const TRollix& c, const TBoost& b) {
    // At least two vertices are needed to make one edge. The box test rejects far-away boosts
    // before the edge-by-edge work.
    if (!HasBody(b) || c.VertexCount() < 2) return false;
    const TSplineObj& shape = *b.Shape;
    if (!BoxesMeet(c.Bounds, shape.Body.Bounds)) return false;
    const std::vector<TVec2>& poly = shape.Body.Meshes.front()->Outline;
    const int32_t n = c.VertexCount(), m = int32_t(poly.size());
    // Each edge of the closed character outline, where WrapIndex joins the last vertex to the
    // first, is tested against each edge of the boost outline, costing n times m tests at worst. A
    // character lying wholly inside the outline crosses nothing, which is why activation 0 also
    // tries CentreInShape.
    for (int32_t i = 0; i < n; ++i) {
        const TVec2 a = c.Vertices[size_t(i)].Pos, a1 = c.Vertices[size_t(WrapIndex(i + 1, n))].Pos;
        for (int32_t k = 0; k < m; ++k) {
            TVec2 hit;
            if (SegmentCrossPoint(a, a1, poly[size_t(k)], poly[size_t(WrapIndex(k + 1, m))], hit))
                return true;
        }
    }
    return false;
}

// Tests against the body's bounding box, not the outline, so a centre in a corner of the box
// outside the polygon still counts.
bool CentreInShape(const TRollix& c, const TBoost& b) {
    return b.Shape && PointInBox(c.Centre, b.Shape->Body.Bounds);
}

std::string Upper(std::string s) {
    for (char& ch : s)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}
} // namespace

// Returns the first match in list order. Ownership stays with the list.
TBoost* FindByType(const TBoosts& list, int32_t type) {
    for (const auto& b : list.Items)
        if (b->Type == type) return b.get();
    return nullptr;
}

// The centre of the bounds box. For example, Left 10, Right 30, Top 0 and Bottom 20 give (20, 10).
TVec2 ShapeCentre(const TBoost& b) {
    if (!b.Shape) return {};
    const TBox2& r = b.Shape->Body.Bounds;
    return {(r.Left + r.Right) * 0.5f, (r.Top + r.Bottom) * 0.5f};
}

// -1 marks "none found yet". Real distances are never negative, so the first shaped match always
// replaces it.
float NearestDistance(const TBoosts& list, TVec2 p, int32_t type) {
    float best = -1.0f;
    for (const auto& b : list.Items) {
        if (b->Type != type || !b->Shape) continue;
        const float d = Length(ShapeCentre(*b) - p);
        if (best < 0.0f || d < best) best = d;
    }
    return best;
}

// From a level titled exactly "GAMEMENU" an empty target stays empty; from any other level it
// becomes the level-choice level. Only the file name after the last slash or backslash is
// compared, ignoring case, with the main menu's name. For example, "x\\mainmenu" matching it
// yields MainLevel, while any other target comes back unchanged, path and all.
std::string GateTarget(const std::string& target, const std::string& levelTitle) {
    if (target.empty())
        return levelTitle == "GAMEMENU" ? std::string() : std::string(SpecialLevels.LevelChoice);
    const size_t cut = target.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
    if (Upper(name) == Upper(SpecialLevels.MainMenu)) return SpecialLevels.MainLevel;
    return target;
}

// Placed and Level are held by reference, so both must outlive this object.
TLevelBoosts::TLevelBoosts(TBoosts& placed, TCharacterLevel& level) : Placed(placed), Level(level) {
    UseDefaultLinks();
}

void TLevelBoosts::UseDefaultLinks() {
    World = &NoWorld;
    Quests = &NoQuests;
}

// ---- Carried lists ----

TBoosts& TLevelBoosts::CarriedOf(TRollix& c) {
    // The list is made on first use. The static_cast does no check and relies on Carried holding
    // the TCarriedBoosts made here.
    if (!c.Carried) c.Carried = std::make_unique<TCarriedBoosts>();
    return static_cast<TCarriedBoosts&>(*c.Carried).List;
}

// Never creates a list. Null means the character has carried nothing yet, and every caller treats
// that as an empty list.
const TBoosts* TLevelBoosts::CarriedOf(const TRollix& c) const {
    return c.Carried ? &static_cast<const TCarriedBoosts&>(*c.Carried).List : nullptr;
}

// The first key item in carried order. Take, PickUp and KeyFits only ever look at this one.
TBoost* TLevelBoosts::FirstKeyItem(const TRollix& c) const {
    if (const TBoosts* list = CarriedOf(c))
        for (const auto& b : list->Items)
            if (b->IsKeyItem) return b.get();
    return nullptr;
}

// Matches by pointer identity with the source boost, not by type.
bool TLevelBoosts::CarriesEffectOf(const TRollix& c, const TBoost& source) const {
    if (const TBoosts* list = CarriedOf(c))
        for (const auto& b : list->Items)
            if (b->Source == &source) return true;
    return false;
}

bool TLevelBoosts::Carries(const TRollix& c, int32_t kind) const {
    const TBoosts* list = CarriedOf(c);
    return list && FindByType(*list, kind);
}

// AddCarried merges hiccups into one entry, so the first hiccup found is the one that counts.
bool TLevelBoosts::ControlledHiccup(const TRollix& c) const {
    const TBoosts* list = CarriedOf(c);
    const TBoost* h = list ? FindByType(*list, BoostType::Hiccup) : nullptr;
    return h && h->Switch('A');
}

// The largest Param1 among SkidSticks with switch 'A'. The result is 0 when there are none, and a
// negative value never beats 0.
float TLevelBoosts::StrongestGrip(const TRollix& c) const {
    float best = 0.0f;
    if (const TBoosts* list = CarriedOf(c))
        for (const auto& b : list->Items)
            if (b->Type == BoostType::SkidStick && b->Switch('A')) best = std::max(best, b->Param1Float());
    return best;
}

// The same as StrongestGrip, but over switch 'B' and Param2.
float TLevelBoosts::StrongestGlue(const TRollix& c) const {
    float best = 0.0f;
    if (const TBoosts* list = CarriedOf(c))
        for (const auto& b : list->Items)
            if (b->Type == BoostType::SkidStick && b->Switch('B')) best = std::max(best, b->Param2Float());
    return best;
}

// The sum is made in 64 bits and then saturated. For example, two secrets worth 2000000000 each
// give INT32_MAX.
int32_t TLevelBoosts::TreasureValue(const TRollix& c) const {
    int64_t sum = 0;
    if (const TBoosts* list = CarriedOf(c))
        for (const auto& b : list->Items)
            if (b->Type == BoostType::Secret) sum += b->PointsValue;
    return Saturated(sum);
}

float TLevelBoosts::NearestGateDistance(TVec2 p) const {
    return NearestDistance(Placed, p, BoostType::Gate);
}

// Followers are detached before the entries are destroyed. Unlike RemoveCarried, this does not
// release glue or slide any icons.
void TLevelBoosts::ClearEffects(TRollix& c) {
    if (!c.Carried) return;
    TBoosts& list = CarriedOf(c);
    for (const auto& e : list.Items)
        World->DetachFollowers(*e);
    list.Items.clear();
}

// Reset sets Param1 to -1 (unreached) and the CheckPoint effect stores the tick it was reached, so
// the largest tick wins. The strict > keeps the earlier list entry when two ticks are equal.
TBoost* TLevelBoosts::NewestCheckpoint() const {
    TBoost* best = nullptr;
    for (const auto& b : Placed.Items)
        if (b->Type == BoostType::CheckPoint && b->Param1Int() >= 0 &&
            (!best || b->Param1Int() > best->Param1Int()))
            best = b.get();
    return best;
}

// An index out of range, such as -1 from IndexOf, is ignored. Row membership is read before the
// erase because the entry is destroyed by it.
void TLevelBoosts::RemoveCarried(TRollix& c, TBoosts& list, int32_t index) {
    if (index < 0 || index >= list.Count()) return;
    const bool row = InHudRow(*list.Items[size_t(index)]);
    if (list.Items[size_t(index)]->Type == BoostType::SkidStick) c.ReleaseGlue();
    World->DetachFollowers(*list.Items[size_t(index)]);
    list.Items.erase(list.Items.begin() + index);
    if (!row) return;
    // The icons after it close the gap.
    for (size_t i = size_t(index); i < list.Items.size(); ++i) {
        TBoost& e = *list.Items[i];
        if (!InHudRow(e)) continue;
        e.HudSlot.X -= HudRowStep;
        e.HudSlideLeft = e.HudSlideTotal = HudSlideTicks;
    }
}

// ---- Carried effects over time ----

void TLevelBoosts::TickEffects(TRollix& c) {
    RecordSite(51101);
    // With no carried list there is no magnetizer, so the magnet value is cleared rather than left
    // stale.
    if (!c.Carried) {
        c.MagnetValue.Clear();
        return;
    }
    TBoosts& list = CarriedOf(c);
    for (auto& item : list.Items) {
        TBoost& e = *item;
        if (e.HudFlash > 0) e.HudFlash -= 1;
        // Each tick the icon covers a fraction f of its remaining gap to the slot, and f grows as
        // the slide goes on. With a total of 50, the first tick gives f = 0.2 * 1 / 50 = 0.004.
        // The icon snaps onto its slot when the count reaches 0.
        if (e.HudSlideLeft > 0) {
            e.HudSlideLeft -= 1;
            if (e.HudSlideLeft == 0 || e.HudSlideTotal <= 0) {
                e.HudPos = e.HudSlot;
            } else {
                const float f = 0.2f * float(e.HudSlideTotal - e.HudSlideLeft) / float(e.HudSlideTotal);
                e.HudPos = e.HudPos + (e.HudSlot - e.HudPos) * f;
            }
        }
        // -1 means untimed. Key items and entries already at 0 or below are not counted down.
        if (e.TimeLeft == -1 || e.IsKeyItem || e.TimeLeft < 1) continue;
        if (Treasure(e)) {
            e.TimeLeft = TreasureTime;
        } else {
            // EffectRanOut fires only on the tick the count reaches 0, and only when there is a
            // source. The entry itself is removed later, in EndTickEffects.
            e.TimeLeft = std::max(e.TimeLeft - 1, 0);
            if (e.TimeLeft == 0 && e.Source) World->EffectRanOut(*e.Source);
        }
    }
    // The first Magnetizer sets value, start and end to the same number, so there is no ramp.
    if (const TBoost* magnet = FindByType(list, BoostType::Magnetizer)) {
        const float v = magnet->Param1Float();
        c.MagnetValue.Value = c.MagnetValue.From = c.MagnetValue.To = v;
    } else {
        c.MagnetValue.Clear();
    }
}

// TimeLeft 0 lets EndTickEffects sweep the gate after its loop. Param1 is the switch kind. The
// swallow aims at the source's shape centre, which is the origin when that source has no shape.
void TLevelBoosts::GateEffect(TBoost& e, TRollix& c) {
    e.TimeLeft = 0;
    World->FinishRound();
    if (e.TypeBlock[8] != 0) c.Swallow(e.Source ? ShapeCentre(*e.Source) : c.Centre);
    World->RequestLevelSwitch(e.Param1Int(), c.Centre, GateTarget(e.TargetLevel, World->LevelTitle()),
                              GateSwitchDelay);
}

// The list is walked backwards. A menu gate returns at once after removing itself, so any entries
// below it and the sweep of spent effects wait for the next tick.
void TLevelBoosts::EndTickEffects(TRollix& c) {
    RecordSite(51102);
    if (!c.Carried) return;
    TBoosts& list = CarriedOf(c);
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
        TBoost& e = *list.Items[size_t(i)];
        if (e.Type == BoostType::Teleport) {
            e.TimeLeft = 0;
            // Teleport: kind 1, moving to (Param1, Param2), with no target level and no delay.
            World->RequestLevelSwitch(1, {e.Param1Float(), e.Param2Float()}, std::string(), 0);
        } else if (e.Type == BoostType::Gate) {
            if (const int32_t page = e.BlockInt(12); page != 0) {
                // A menu gate opens its page and is done.
                Level.PageGate = e.Source;
                World->OpenMenuPage(page);
                RemoveCarried(c, list, i);
                return;
            }
            GateEffect(e, c);
        }
    }
    // Walking backwards keeps the indexes not yet visited valid while entries are erased.
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (list.Items[size_t(i)]->TimeLeft == 0) RemoveCarried(c, list, i);
}

// ---- The placed boosts ----

void TLevelBoosts::Reset() {
    // Partners, uses, timers, star light, gate state, checkpoint marks and quest counts all go
    // back to their start values. Show then takes one from UsesLeft, so, for example, Uses 3
    // leaves UsesLeft at 2.
    RecordSite(51103);
    for (auto& item : Placed.Items) {
        TBoost& b = *item;
        b.Partner = nullptr;
        b.UsesLeft = b.Uses;
        b.ShownTicks = 0;
        b.JustDropped = false;
        b.HudFlash = 0;
        if (b.Type == BoostType::Star) b.TypeBlock[2] = b.TypeBlock[1]; // lit as placed
        if (b.Type == BoostType::Gate) b.TypeBlock[1] = 0;              // closed
        if (b.Type == BoostType::CheckPoint) b.SetParam1(int32_t(-1));
        b.QuestLeft = b.QuestCount;
        Show(b, true, nullptr);
    }
}

// Does nothing for an empty name or when the world refuses the slot. Fixed sounds pass slot -1.
void TLevelBoosts::PlaySound(const std::string& name, TVec2 at, float pitch, int32_t slot) {
    if (name.empty() || !World->SoundSlotAllows(slot)) return;
    // The boost's sound slot, a placed level sound, lends its volume and range.
    TSoundPlay how;
    how.Pitch = pitch;
    how.PlacedId = slot;
    Level.Sound->Play(name, at, how);
}

void TLevelBoosts::Show(TBoost& b, bool resetting, const TVec2* at) {
    b.Visible = true;
    b.HiddenTicks = -1;
    b.ShownTicks = 0;
    // Saturated keeps the decrement from wrapping below INT32_MIN.
    b.UsesLeft = Saturated(int64_t(b.UsesLeft) - 1);
    if (TSplineObj* shape = b.Shape) {
        if (at) {
            // The shape is moved so that its box centre lands on *at. For example, a centre of
            // (20, 10) and at (50, 40) give a move of (30, 30). Without at, a shape that was moved
            // goes back to its base shape.
            const TVec2 d = *at - ShapeCentre(b);
            shape->MoveBy(d.X, d.Y, true);
            b.ShapeMoved = true;
        } else if (b.ShapeMoved) {
            shape->RestoreBaseShape();
            b.ShapeMoved = false;
        }
        // A reset takes visibility from StartsHidden; an ordinary show always makes the boost
        // visible.
        if (resetting) {
            b.Visible = b.StartsHidden == 0;
            shape->SetVisible(b.Visible, true);
        } else {
            shape->SetVisible(true, false);
        }
    } else if (resetting) {
        b.Visible = b.StartsHidden == 0;
    }
    // A reset is silent: no sound, no light fade and no main-light restore.
    if (resetting) return;
    PlaySound(ShowSoundOf(b), ShapeCentre(b), 1.0f, b.ShowSoundSlot);
    World->FadeBoostLight(b, true, BoostLightFadeTicks);
    if (b.IsKeyItem) World->RestoreMainLight(KeyFlashTicks);
}

void TLevelBoosts::Hide(TBoost& b) {
    b.Visible = false;
    if (!b.Shape) return;
    // Activation 0, 2, 3 and 4 hide the shape and fade its light. Any other value besides 1 only
    // clears the Visible flag.
    switch (b.Activation) {
    case 0:
    case 2:
    case 3:
    case 4:
        b.Shape->SetVisible(false, false);
        World->FadeBoostLight(b, false, BoostLightFadeTicks);
        break;
    case 1:
        // Taken by touch: the object stays solid and in sight.
        b.Shape->SetVisible(false, false);
        b.Shape->SetVisible(true, false);
        break;
    default:
        break;
    }
}

void TLevelBoosts::AdvancePlaced(int32_t ticks) {
    RecordSite(51104);
    // The first character in the level's list is treated as the player.
    TRollix* player =
        Level.Characters && !Level.Characters->Items.empty() ? Level.Characters->Items[0].get() : nullptr;
    for (auto& item : Placed.Items) {
        TBoost& b = *item;
        b.ShownTicks = Saturated(int64_t(b.ShownTicks) + ticks);
        // Respawning needs the boost to be hidden, not a key item, to have a positive RespawnTime,
        // and to have uses left or Uses below 1. The wait is at least 100 ticks; for example, a
        // RespawnTime of 50 still shows the boost only once HiddenTicks passes 100.
        if (!b.Visible && !b.IsKeyItem && b.RespawnTime > 0 && (b.UsesLeft > 0 || b.Uses < 1)) {
            b.HiddenTicks = Saturated(int64_t(b.HiddenTicks) + ticks);
            if (b.HiddenTicks > std::max(100, b.RespawnTime)) Show(b, false, nullptr);
        }
        // A visible star with switch 'D' that is not yet lit (StarSlot reads 'B' as lit) lights up
        // near the sky's light.
        if (b.Type == BoostType::Star && b.Visible && b.Shape && !b.Switch('B') && b.Switch('D') &&
            World->NearSkyLight(ShapeCentre(b)))
            LightStar(b);
        // A lit non-slot star whose group is complete, and whose own light has finished fading,
        // lights the visible unlit stars with switch 'C' within 200 units. Those stars can in turn
        // spread the light on later ticks.
        if (b.Type == BoostType::Star && b.Shape && b.Switch('B') && !b.Switch('F') &&
            GroupComplete(b.Group()) && !World->BoostLightFading(b))
            for (auto& other : Placed.Items) {
                TBoost& o = *other;
                if (&o == &b || o.Type != BoostType::Star || !o.Visible || !o.Shape || o.Switch('B') ||
                    !o.Switch('C') || o.Switch('F') || Length(ShapeCentre(o) - ShapeCentre(b)) > 200.0f)
                    continue;
                LightStar(o);
            }
        // The check is made each tick for as long as switch 'A' stays unset. It needs both the
        // target score and every quest done.
        if (b.Type == BoostType::Gate && !b.Switch('A') && player && player->Points >= World->TargetScore() &&
            Quests->AllQuestsDone()) {
            b.TypeBlock[1] = 1;
            Show(b, false, nullptr);
        }
        // Only characters other than the player are sent. Each one is marked once, and the
        // Teleporting flag keeps it from being marked again.
        if (b.Type == BoostType::Teleport && b.Visible && b.Switch('E') && b.Shape && Level.Characters) {
            for (auto& other : Level.Characters->Items) {
                TRollix& c = *other;
                if (&c == player || c.Dead || c.Teleporting || !PointInBox(c.Centre, b.Shape->Body.Bounds))
                    continue;
                c.Teleporting = true;
                c.TeleportLeft = 100;
                c.TeleportHalf = 50;
                c.TeleportAlpha = 255;
                c.TeleportTargetX = b.Param1Float();
                c.TeleportTargetY = b.Param2Float();
            }
        }
    }
}

bool TLevelBoosts::KeyFits(const TBoost& b, const TRollix& c) const {
    // RequiredKey 0 means no key is needed. Otherwise only the first carried key item is checked.
    if (b.RequiredKey == 0) return true;
    const TBoost* key = FirstKeyItem(c);
    return key && key->Type == b.RequiredKey;
}

bool TLevelBoosts::Candidate(const TBoost& b, const TRollix& player) const {
    if (!b.Visible || !HasBody(b) || b.Partner || player.Points < b.MinPoints) return false;
    // A reached checkpoint holds its tick in Param1 and is not taken again until Reset.
    if (b.Type == BoostType::CheckPoint && b.Param1Int() != -1) return false;
    // A gate the player stays in would ask for its switch again every tick
    // and so put it off for ever.
    if (b.Type == BoostType::Gate && (!b.Switch('A') || World->SwitchPending())) return false;
    return true;
}

void TLevelBoosts::PickUp(TRollix& player) {
    RecordSite(51105);
    // Nothing is picked up while the player is being swallowed.
    if (player.SwallowLeft > 0) return;
    for (int32_t i = 0; i < Placed.Count(); ++i) {
        TBoost& b = *Placed.Items[size_t(i)];
        // Activation 4 marks star slots, which StarSlot handles. Activation 1 is handled by
        // EdgeTouched, on the character's own edge contacts.
        if (b.Activation == 4) {
            if (b.Visible && HasBody(b) && player.Points >= b.MinPoints) StarSlot(i, b, player);
            continue;
        }
        if (!Candidate(b, player) || b.Activation == 1) continue;
        bool overlap = false;
        switch (b.Activation) {
        case 0:
            overlap = OutlineCrosses(player, b) || CentreInShape(player, b);
            break;
        case 2:
            overlap = CentreInShape(player, b);
            break;
        case 3:
            overlap = OutlineCrosses(player, b);
            break;
        default:
            break;
        }
        // This check comes before the overlap test so that leaving the gate is noticed.
        if (&b == Level.PageGate) {
            // Still in the gate whose page was just closed: it waits until the player leaves it.
            if (!overlap) Level.PageGate = nullptr;
            continue;
        }
        if (!overlap) continue;
        // Ordinary boosts are taken on touch once the key fits.
        if (!b.IsKeyItem) {
            if (KeyFits(b, player)) Take(b, player);
            continue;
        }
        if (b.AutoUse && b.JustDropped && b.ShownTicks < DropGuardTicks) continue;
        if (b.ShownTicks >= DropGuardTicks) b.JustDropped = false;
        const TBoost* key = FirstKeyItem(player);
        // It fits if the player holds no key item, or holds exactly the key this item requires. So
        // an item with RequiredKey 0 cannot be picked up while another key item is carried.
        const bool fits = !key || (b.RequiredKey != 0 && key->Type == b.RequiredKey);
        if (fits && (player.Buttons.Action.Held || b.AutoUse) && Quests->KeyItemAllowed(i) &&
            (b.Type != BoostType::Star || Quests->StarQuestRunning()) && (!player.ActionUsed || b.AutoUse)) {
            Take(b, player);
            // A key item that was sitting in a slot is unpaired from it on both sides.
            if (b.Partner) b.Partner->Partner = nullptr;
            b.Partner = nullptr;
            player.ActionUsed = true;
        }
    }
}

// Slots (switch 'F') are skipped. A group with no stars counts as complete.
bool TLevelBoosts::GroupComplete(uint8_t group) const {
    for (const auto& item : Placed.Items) {
        const TBoost& b = *item;
        if (b.Type != BoostType::Star || b.Switch('F') || b.Group() != group) continue;
        if (!b.Partner || !b.Partner->Switch('F')) return false;
    }
    return true;
}

void TLevelBoosts::StarSlot(int32_t index, TBoost& slot, TRollix& player) {
    RecordSite(51109);
    // Nothing happens unless the player touches the slot, by outline or by centre-in-box.
    if (!OutlineCrosses(player, slot) && !CentreInShape(player, slot)) return;
    TBoost* key = FirstKeyItem(player);
    const bool pressed = player.Buttons.Action.Pressed;
    if (key && key->Type == BoostType::Star && key->Source && !slot.Partner) {
        // To be put in, a star needs AutoUse or a press this tick. An auto-use star must be lit,
        // and a lit star only goes into a slot of its own group.
        const bool lit = key->Switch('B');
        // A lit star fits the slots of its own group; an unlit one any slot.
        if (!(key->AutoUse || pressed) || (key->AutoUse && !lit) || (lit && key->Group() != slot.Group()))
            return;
        // The star's level boost reappears at the slot's centre, the two are paired both ways, and
        // the carried key entry is removed.
        TBoost& star = *key->Source;
        const TVec2 at = ShapeCentre(slot);
        Show(star, false, &at);
        star.Partner = &slot;
        slot.Partner = &star;
        TBoosts& list = CarriedOf(player);
        RemoveCarried(player, list, list.IndexOf(key));
        player.ActionUsed = true;
        Quests->BoostTaken(index);
        if (GroupComplete(star.Group()) && Quests->StarQuestRunning()) Quests->CompleteStarQuest();
        PlaySound("Boosts\\StarPut.ogg", at, 1.0f, -1);
        return;
    }
    // Taking a star back needs an empty key hand, a filled slot and a running star quest. An
    // auto-use star is taken back only while it is unlit.
    if (key || !slot.Partner || !Quests->StarQuestRunning()) return;
    TBoost& star = *slot.Partner;
    if (!(star.AutoUse || pressed) || (star.AutoUse && star.Switch('B'))) return;
    Take(star, player);
    star.Partner = nullptr;
    slot.Partner = nullptr;
    player.ActionUsed = true;
}

void TLevelBoosts::LightStar(TBoost& star) {
    // Marks the star lit, the same field that Reset copies back from the placed setting.
    star.TypeBlock[2] = 1;
    PlaySound("Untitled\\Zvoncoky.ogg", ShapeCentre(star), 1.0f, -1);
    World->StarLitUp(star);
}

void TLevelBoosts::EdgeTouched(TRollix& c, TSplineObj* owner) {
    if (!owner || !owner->Boost) return;
    TBoost& b = *owner->Boost;
    // Only placed boosts with activation 1 qualify. IndexOf < 0 rules out carried entries.
    if (b.Activation != 1 || Placed.IndexOf(&b) < 0 || !Candidate(b, c) || !KeyFits(b, c)) return;
    Take(b, c);
}

void TLevelBoosts::DropKey(TRollix& player) {
    RecordSite(51106);
    TBoost* key = FirstKeyItem(player);
    if (!key || !key->Source) return;
    // An auto-use key leaves when the quests allow it; any other key needs a fresh press not yet
    // used this tick.
    const bool allowed =
        key->AutoUse ? Quests->DropAllowed() : player.Buttons.Action.Pressed && !player.ActionUsed;
    if (!allowed) return;
    TBoost& source = *key->Source;
    // The item's level boost reappears at the player's centre, and JustDropped starts the guard
    // against picking it up again at once.
    Show(source, false, &player.Centre);
    source.JustDropped = true;
    source.ShownTicks = 0;
    Quests->KeyDropped(Placed.IndexOf(&source));
    TBoosts& list = CarriedOf(player);
    RemoveCarried(player, list, list.IndexOf(key));
    player.ActionUsed = true;
    PlaySound("FX\\Crep.ogg", player.Centre, 1.0f, -1);
}

// ---- Taking a boost ----

void TLevelBoosts::Take(TBoost& b, TRollix& c) {
    // The order matters: Hide comes before Apply, and the key is consumed before the effect runs.
    RecordSite(51107);
    // Gates are refused while a menu page is open.
    if (b.Type == BoostType::Gate && Level.MenuPageOpen) return;
    TBoost* key = FirstKeyItem(c);
    // A key item is refused while a key other than the one it requires is carried.
    if (b.IsKeyItem && key && !(b.RequiredKey != 0 && key->Type == b.RequiredKey)) return;
    // Gates with any activation other than 1 stay visible when taken.
    if (b.Type != BoostType::Gate || b.Activation == 1) Hide(b);
    // A teleport with switch 'D' shows again at once and stays usable.
    if (b.Type == BoostType::Teleport && b.Switch('D')) Show(b, false, nullptr);
    // Any boost that requires a key consumes the carried one. The key's level boost is shown again
    // only if it has uses left.
    if (b.RequiredKey != 0 && key) {
        // The key is used up; its own boost comes back to its place.
        if (TBoost* source = key->Source; source && source->UsesLeft > 0) {
            source->HiddenTicks = 0;
            Show(*source, false, nullptr);
        }
        TBoosts& list = CarriedOf(c);
        RemoveCarried(c, list, list.IndexOf(key));
    }
    const bool placed = Placed.IndexOf(&b) >= 0;
    if (b.IsKeyItem && placed) World->FlashMainLight(b.FlashColour, KeyFlashTicks);
    // A negative RespawnTime leaves HiddenTicks at -1. AdvancePlaced does not respawn such a boost
    // anyway, since it needs a positive RespawnTime.
    b.HiddenTicks = b.RespawnTime < 0 ? -1 : 0;
    Apply(b, c);
    // Links are indexes into Placed. Out-of-range ones are skipped, and only hidden linked boosts
    // are shown.
    for (int32_t link : b.Links) {
        if (link < 0 || link >= Placed.Count()) continue;
        TBoost& other = *Placed.Items[size_t(link)];
        if (!other.Visible) Show(other, false, nullptr);
    }
}

std::string TLevelBoosts::ShowSoundOf(const TBoost& b) {
    if (b.ShowSound.empty() && b.Type == BoostType::Gate) return "FX\\openGate.ogg";
    return b.ShowSound;
}

// The order is: NoSample gives silence; an explicit name is used as given; then the type's own
// entry in Placed.TypeSounds unless it is empty or "default"; and last a built-in choice by type.
std::string TLevelBoosts::TakeSoundOf(const TBoost& b) const {
    if (b.TakeSound == NoSample) return {};
    if (b.TakeSound != DefaultSound) return b.TakeSound;
    if (b.Type >= 0 && b.Type < BoostTypeCount) {
        const std::string& own = Placed.TypeSounds[size_t(b.Type)];
        if (!own.empty() && own != DefaultSound) return own;
    }
    switch (b.Type) {
    case BoostType::Morpher:
        // A Morpher picks its sound by the material kind of the figure in Param1, and any kind
        // other than 1 or 2 takes the last choice.
        switch (FigureMaterialKind(b.Param1Int())) {
        case 1:
            return "Boosts\\Morpher to wind.ogg";
        case 2:
            return "Boosts\\Morpher to water.ogg";
        default:
            return "Boosts\\Morpher to mub.ogg";
        }
    case BoostType::Scaler:
        // Only shrinking (Param1 below 1) has its own sound.
        return b.Param1Float() < 1.0f ? "Boosts\\Scaler_down.ogg" : DefaultTakeSound(b.Type);
    case BoostType::Graviter:
        return "Boosts\\Rotator.ogg";
    case BoostType::Hiccup:
        return "FX\\ticks.ogg";
    default:
        return DefaultTakeSound(b.Type);
    }
}

void TLevelBoosts::Points(TBoost& b, TRollix& c) {
    // Secrets go into the living, unimpaled player's Items, and only when positive; they do not
    // add to Points. Other types add points, and ScoreChanged fires only if the total actually
    // moved.
    if (b.IsKeyItem || !GivesPoints(b.Type)) return;
    const int32_t n = b.PointsValue;
    if (b.Type == BoostType::Secret) {
        if (c.IsPlayer && !c.Dead && !c.Impaled && n > 0) c.Items.push_back(n);
    } else {
        const int32_t before = c.Points;
        c.AddPoints(n);
        if (c.Points != before) World->ScoreChanged();
    }
    // A score hint appears only for a positive value from a placed boost with a shape.
    if (n > 0 && b.Shape && Placed.IndexOf(&b) >= 0) World->AddScoreHint(n, ShapeCentre(b));
}

void TLevelBoosts::AddCarried(TBoost& b, TRollix& c) {
    TBoosts& list = CarriedOf(c);
    if (Extends(b.Type))
        if (TBoost* carried = FindByType(list, b.Type)) {
            // For example, a carried entry with Duration 300 and TimeLeft 120, on a new take of
            // 300, becomes Duration 600 and TimeLeft 420.
            carried->Duration = Saturated(int64_t(carried->Duration) + b.Duration);
            carried->TimeLeft = Saturated(int64_t(carried->TimeLeft) + b.Duration);
            // Keeping the old source would leave its followers on the character after b has been
            // taken.
            if (carried->Source != &b) {
                // The effect now comes from b: the emitters of b's object go along instead.
                World->DetachFollowers(*carried);
                carried->Source = &b;
                World->AttachFollowers(b, c, *carried);
            }
            return;
        }
    // Instant types that are not key items leave no carried entry; key items of those types are
    // still carried.
    if (Instant(b.Type) && !b.IsKeyItem) return;
    auto e = std::make_unique<TBoost>();
    e->Source = &b;
    e->HudFlash = 50;
    e->PointsValue = b.PointsValue;
    e->Type = b.Type;
    e->TypeName = b.TypeName;
    e->Duration = e->TimeLeft = b.Duration;
    e->TargetLevel = b.TargetLevel;
    e->AutoUse = b.AutoUse;
    e->TypeBlock = b.TypeBlock;
    e->IsKeyItem = b.IsKeyItem;
    if (Treasure(*e)) e->Duration = e->TimeLeft = TreasureTime;
    if (e->IsKeyItem) {
        e->HudSlot = HudKeySlot;
    } else if (Treasure(*e)) {
        e->HudSlot = HudShardSlot;
    } else {
        // The row position is the number of row icons already carried. For example, two row icons
        // put the new one at X = 60 + 2 * 60 = 180.
        const auto row = std::count_if(list.Items.begin(), list.Items.end(),
                                       [](const std::unique_ptr<TBoost>& o) { return InHudRow(*o); });
        e->HudSlot = {HudRowStart.X + HudRowStep * float(row), HudRowStart.Y};
    }
    const TVec2 screen = World->ScreenPosition(c.Centre);
    // The icon starts a tenth of the way from the character's screen position to its slot, then
    // slides the rest.
    e->HudPos = screen + (e->HudSlot - screen) * 0.1f;
    e->HudSlideLeft = e->HudSlideTotal = HudSlideTicks;
    list.Items.push_back(std::move(e));
    World->AttachFollowers(b, c, *list.Items.back());
}

void TLevelBoosts::Apply(TBoost& b, TRollix& c) {
    RecordSite(51108);
    // The order is: points, voice, quest count, take sound, carried entry, tint, then the effect
    // itself.
    const int32_t index = Placed.IndexOf(&b);
    const bool placed = index >= 0;
    Points(b, c);
    // A boost's voice cuts in on whatever face the character makes.
    if (placed && !b.VoiceName.empty()) c.Level->Appearance->SayVoice(c, b.VoiceName, true, 0, true);
    // QuestLeft never goes below 0. Once it is 0, every further take of a placed boost reports
    // BoostTaken again.
    b.QuestLeft = Saturated(std::max<int64_t>(int64_t(b.QuestLeft) - 1, 0));
    if (b.QuestLeft == 0 && placed) Quests->BoostTaken(index);
    // Morpher plays its sound in Effect, after the figure has loaded. Teleport and Gate play no
    // take sound here.
    if (c.IsPlayer && b.Type != BoostType::Morpher && b.Type != BoostType::Teleport &&
        b.Type != BoostType::Gate) {
        const std::string sound = TakeSoundOf(b);
        if (!sound.empty() && World->SoundSlotAllows(b.TakeSoundSlot)) {
            // Graviter and Hiccup get a slightly varied pitch; all other types play at 1.
            const bool varied = b.Type == BoostType::Graviter || b.Type == BoostType::Hiccup;
            PlaySound(sound, c.Centre, varied ? 0.87f + 0.13f * NextRandom() : 1.0f, b.TakeSoundSlot);
        }
    }
    AddCarried(b, c);
    if (b.TintBlend > 0.0f && placed) World->BlendMainLight(b.TintColour, b.TintBlend, LightFadeTicks);
    Effect(b, c);
}

void TLevelBoosts::Effect(TBoost& b, TRollix& c) {
    using namespace BoostType;
    switch (b.Type) {
    case Morpher:
        // Param1 selects the figure. MorphStep(true) follows the load in Morpher, Scaler and
        // Regenerator alike.
        c.LoadFigure(b.Param1Int());
        c.MorphStep(true);
        if (c.IsPlayer) PlaySound(TakeSoundOf(b), c.Centre, 1.0f, b.TakeSoundSlot);
        break;
    case Scaler: {
        // A size that is no positive number would fold or break the body.
        const float p = b.Param1Float();
        // The test fails for NaN as well, because any comparison with NaN is false.
        if (!(p > 0.0f) || !std::isfinite(p)) break;
        c.ScaleBody(true, p, p);
        c.MorphStep(true);
        break;
    }
    case RollixLight:
        // The colour comes from TypeBlock entries 1 to 4 and the blend factor from Param2.
        World->BlendMainLight({b.TypeBlock[1], b.TypeBlock[2], b.TypeBlock[3], b.TypeBlock[4]},
                              b.Param2Float(), LightFadeTicks);
        break;
    case CatWalk:
        c.DisplayValues[0].Start(false, b.Duration, b.Param1Float());
        c.DisplayValues[1].Start(false, b.Duration, b.Param2Float());
        break;
    case Regenerator:
        // With switch 'A' every timed effect goes, while key items and treasures stay; hiccups
        // stop and the controls return to normal. Size, damage and the current figure are reset in
        // every case.
        if (b.Switch('A')) {
            TBoosts& list = CarriedOf(c);
            for (int32_t i = list.Count() - 1; i >= 0; --i) {
                const TBoost& e = *list.Items[size_t(i)];
                if (!e.IsKeyItem && !Treasure(e)) RemoveCarried(c, list, i);
            }
            c.StartHiccups(0, false, false);
            c.ReverseControls = false;
        }
        c.SizeFactor = 1.0f;
        c.Damage = 0.0f;
        c.LoadFigure(c.FigureNumber);
        c.MorphStep(true);
        break;
    case Graviter:
        // Switch 'F' drives gravity and 'E' the camera. Each gets the same 'D' flag, Param2 length
        // and Param1 angle.
        if (b.Switch('F')) c.GravityAngle.Start(b.Switch('D'), b.Param2Int(), b.Param1Float());
        if (b.Switch('E')) c.CameraAngle.Start(b.Switch('D'), b.Param2Int(), b.Param1Float());
        break;
    case SlowerFaster:
        c.RollFactor.Start(b.TypeBlock[8] != 0, b.BlockInt(12), b.Param1Float());
        break;
    case Buck:
        c.ReverseControls = !c.ReverseControls;
        break;
    case Stopper:
        c.BrakeRamp.Start(false, b.Param1Int(), 0.0f);
        c.FreezeCancelable = b.Switch('D');
        // A Param2 of 0 gives the default freeze of 100 ticks.
        c.FreezeTicks = b.Param2Int() != 0 ? b.Param2Int() : 100;
        break;
    case RainWind:
        World->SetWeather(b.Param1Int(), b.Param2Int());
        break;
    case Hiccup:
        c.StartHiccups(b.Duration, true, b.Switch('A'));
        break;
    case CheckPoint:
        // Param1 becomes the current tick, which makes Candidate refuse this checkpoint and
        // NewestCheckpoint rank it. Param2 keeps the figure number the character had.
        b.SetParam1(Level.TickCounter);
        b.SetParam2(c.FigureNumber);
        break;
    default:
        break;
    }
}
