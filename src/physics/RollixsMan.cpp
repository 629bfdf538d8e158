// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/RollixsMan.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "physics/Appearance.h"
#include "physics/CharacterLevel.h"
#include "physics/ParticleSink.h"
#include "physics/PhysicsSettings.h"
#include "physics/QuestSink.h"
#include "physics/SoundSink.h"
#include "physics/WaterHooks.h"
#include "world/EdgeGrid.h"

#include <algorithm>
#include <cmath>

namespace {
// The smallest character record of the level file: a stored count larger
// than the bytes left can hold is cut down to what fits.
constexpr int32_t MinCharacterRecordBytes = 87;

float BurstThreshold(int32_t kind) {
    switch (kind) {
    case mkRubber:
        return 5.0f;
    case mkBalloon:
        return 1.0f;
    case mkWater:
        return 2.5f;
    case mkBubble:
        return 0.1f;
    default:
        return 15.0f;
    }
}

// Turns a length into a point count for SplitPiece. NaN and negative values fail the first test
// and give 0, and large values are capped at 10000, so the piece-building loops stay bounded.
int32_t RoundCount(float v) {
    if (!(v >= 0.0f)) return 0;
    if (v > 10000.0f) return 10000;
    return int32_t(std::lround(v));
}
} // namespace

TRollixsMan::TRollixsMan(TCharacterLevel* level) : Level(level) {
    RecordSite(45001);
}

// Counts by flag, not by position. The listed characters still always come first, because
// AddListed inserts before the pieces and AddPiece appends after them.
int32_t TRollixsMan::ListedCount() const {
    int32_t n = 0;
    for (const auto& c : Items)
        n += c->Listed ? 1 : 0;
    return n;
}

TRollix* TRollixsMan::AddListed() {
    RecordSite(45002);
    // The id is the whole list size before the insert, pieces included, so it can differ from the
    // character's listed position.
    const int32_t id = Count();
    auto c = std::make_unique<TRollix>(Level, id, 1, this);
    c->Listed = true;
    TRollix* raw = c.get();
    // Inserting at ListedCount() keeps the listed characters in one block ahead of every piece,
    // which Restart and Write depend on. Each item is a unique_ptr, so raw stays valid after the
    // insert.
    Items.insert(Items.begin() + ListedCount(), std::move(c));
    // The first character added becomes the selection when nothing is selected yet.
    if (!Selected) Selected = raw;
    return raw;
}

TRollix* TRollixsMan::AddPiece() {
    RecordSite(45003);
    auto c = std::make_unique<TRollix>(Level, Count(), 1, this);
    c->Listed = false;
    Items.push_back(std::move(c));
    return Items.back().get();
}

void TRollixsMan::Remove(int32_t index) {
    RecordSite(45004);
    // Index 0, the player slot, and out-of-range indexes are ignored.
    if (index <= 0 || index >= Count()) return;
    if (Selected == Items[size_t(index)].get()) Selected = nullptr;
    Items.erase(Items.begin() + index);
}

void TRollixsMan::Clear() {
    RecordSite(45005);
    Items.clear();
    Selected = nullptr;
    SelectedIndex = -1;
}

// n counts listed characters only, from zero. If there are fewer than n + 1 listed characters, the
// result is nullptr.
TRollix* TRollixsMan::ListedAt(int32_t n) {
    for (const auto& c : Items) {
        if (!c->Listed) continue;
        if (n-- == 0) return c.get();
    }
    return nullptr;
}

void TRollixsMan::Load(TByteReader& s) {
    RecordSite(45006);
    Clear();
    int32_t count = s.ReadInt32();
    // A corrupt count cannot make the loop run past the data. For example, 870 bytes left allow at
    // most 870 / 87 = 10 records, and a negative count becomes 0.
    count = std::clamp(count, 0, s.Remaining() / MinCharacterRecordBytes);
    for (int32_t k = 0; k < count; ++k) {
        TRollix* c = AddListed();
        c->LoadRecord(s);
        c->LoadFigure(c->StartFigure);
        c->ApplyFigure(true, 1.0f, true);
        // The argument order is y, then x. With setStart true, the start position read from the
        // record is stored again and the body is built at that spot.
        c->PlaceAt(true, c->StartY, c->StartX);
    }
}

void TRollixsMan::Write(TByteWriter& w) const {
    RecordSite(45007);
    w.WriteInt32(ListedCount());
    // Pieces have no Listed flag, so they are never saved. The written count matches the records
    // that follow.
    for (const auto& c : Items)
        if (c->Listed) c->WriteRecord(w);
}

TRollix* TRollixsMan::AddDefaultCharacter() {
    RecordSite(45008);
    TRollix* c = AddListed();
    c->LoadFigure(1);
    c->ApplyFigure(true, 1.0f, true);
    // The body stands at the level's camera start only when the file supplied one; otherwise it
    // stands at the origin.
    const TVec2 at = Level->CameraFromFile ? Level->CameraStart : TVec2{};
    c->PlaceAt(true, at.Y, at.X);
    return c;
}

void TRollixsMan::Restart() {
    RecordSite(45009);
    const int32_t listed = ListedCount();
    // Pops from the back until only the listed block is left. This removes every piece and relies
    // on the pieces being after all listed characters.
    while (Count() > listed) {
        if (Selected == Items.back().get()) Selected = nullptr;
        Items.pop_back();
    }
    for (const auto& c : Items)
        c->Reset();
}

void TRollixsMan::TickAll() {
    RecordSite(45010);
    // Only index 0 is marked as the player on each tick.
    for (int32_t i = 0; i < Count(); ++i)
        Items[size_t(i)]->IsPlayer = i == 0;
    // n is taken before ticking, so characters added during a tick wait until the next one. The i
    // < Count() test stops the loop if the list has shrunk.
    const int32_t n = Count();
    for (int32_t i = 0; i < n && i < Count(); ++i)
        Items[size_t(i)]->Tick();
}

void TRollixsMan::Kill(TRollix& c, const char* sound) {
    RecordSite(45011);
    // The early return means the particle, face and quest notifications happen once per death.
    // Calls made after the body is already dead do nothing.
    if (c.Dead) return;
    Level->Particles->CharacterDied(c.Id);
    c.DeadTicks = 0;
    c.Dead = true;
    // The body stays visible after death. Burst is what later sets Present to false.
    c.Present = true;
    Level->Appearance->StopFace(c);
    Level->Quests->CharacterDied(c.Id);
    if (sound) Level->Sound->PlayAt(sound, c.Centre, 1.0f, c.Id);
}

void TRollixsMan::Burst(TRollix& c, int32_t pieces, int32_t kind) {
    RecordSite(45012);
    if (c.Dead) return;
    // 1. A water body throws its water about.
    if (kind == mkWater) {
        // This emits 301 drops in a disc of radius 10 around the centre. Each drop flies outward
        // by its radius, carries half of the body's last horizontal movement, and gets an extra -5
        // in Y.
        for (int k = 0; k < 301; ++k) {
            const float theta = float(RandomFloat()) * 2.0f * PiF;
            const float rho = float(RandomFloat());
            TParticleShot p;
            p.Pos = c.Centre + TVec2{10.0f * rho * std::cos(theta), 10.0f * rho * std::sin(theta)};
            p.Vel = {2.5f * rho * std::cos(theta) + (c.Centre.X - c.PrevCentre.X) * 0.5f,
                     -5.0f * rho * std::sin(theta) - 5.0f};
            p.Size = 10.0f + 6.0f * float(RandomFloat());
            p.Colour[0] = uint8_t(Random(55));
            p.Colour[1] = uint8_t(Random(55));
            p.Colour[2] = uint8_t(100 + Random(100));
            p.Colour[3] = uint8_t(100 + Random(75));
            p.FadeOutStep = 2 + Random(2);
            p.ContactsLeft = 10 + Random(26);
            Level->Particles->EmitDrop(p);
        }
    }
    // 2. The sound of the burst.
    TWater* water = Level->Waters->WaterAt(c.Centre);
    const char* sound = nullptr;
    // A rubber body bursts silently. A bubble has its own sound, and every other kind shares the
    // second sound.
    if (kind == mkBubble)
        sound = "FX\\woda prask.ogg";
    else if (kind != mkRubber)
        sound = "FX\\Baloon blast.ogg";
    if (sound) {
        float pitch = 0.8f + 0.2f * NextRandom();
        if (water) pitch *= 0.5f;
        Level->Sound->PlayAt(sound, c.Centre, pitch, -1);
    }
    // A bubble the player's wind pushed about makes the player remark on it.
    if (kind == mkBubble && c.WindTouched && Count() > 0) {
        static const char* const remarks[] = {"xRollix\\brrrrr.ogg", "xRollix\\jam o.ogg", "xRollix\\mmm.ogg",
                                              "xRollix\\o !.ogg", "xRollix\\o.ogg"};
        const char* remark = remarks[Random(5)];
        const int32_t delay = 40 + Random(40);
        // The remark always plays on the player, Items.front(), even when another character's
        // bubble burst.
        Level->Appearance->SayVoice(*Items.front(), remark, false, delay, true);
    }
    // 3. Bubbles when it burst under water.
    if (water) {
        // These 51 bubbles get position offsets centred on the body and scaled by 30, and
        // velocities centred on zero and scaled by 16.
        for (int k = 0; k < 51; ++k) {
            float x = float(RandomFloat()), y = float(RandomFloat());
            float vx = float(RandomFloat()), vy = float(RandomFloat());
            Level->Waters->EmitBubble(water, c.Centre + TVec2{(x - 0.5f) * 30.0f, (y - 0.5f) * 30.0f},
                                      {(vx - 0.5f) * 16.0f, (vy - 0.5f) * 16.0f});
        }
    }
    // 4. The pieces.
    if (kind == mkBubble) {
        Kill(c, nullptr);
    } else {
        // Pieces of a water body fly at speed 1 and other pieces at 5. A rubber source overrides
        // this inside the loop with 0.5 under water or 2.5 in air, and its pieces stay rubber
        // instead of cloth.
        float v = kind == mkWater ? 1.0f : 5.0f;
        for (int32_t i = 0; i < pieces; ++i) {
            TRollix* piece = AddPiece();
            Kill(c, nullptr);
            TVec2 dir;
            int32_t material = mkCloth;
            if (c.MaterialKind == mkRubber) {
                material = mkRubber;
                v = water ? 0.5f : 2.5f;
            }
            // SplitPiece gives back the piece's unit outward direction in dir. That direction is
            // then scaled by the speed and turned by a random angle of at least one radian.
            SplitPiece(*piece, c, i, dir, material, pieces);
            dir = dir * v;
            Rotate(dir, 1.0f + float(RandomFloat()));
            piece->AddRandomVelocity(1.0f, dir.X, dir.Y);
            // The layer is the list size after the piece was added, so each later piece is drawn
            // on a higher layer.
            const int32_t layer = Count();
            piece->Layer = piece->AltLayer = piece->LayerBase = piece->AltLayerBase = layer;
        }
    }
    // 5.
    c.Dead = true;
    // The burst body is hidden for good; its pieces now stand in for it.
    c.Present = false;
}

void TRollixsMan::SplitPiece(TRollix& piece, TRollix& source, int32_t i, TVec2& dir, int32_t material,
                             int32_t pieces) {
    RecordSite(45013);
    const int32_t n = source.VertexCount();
    // The cut needs figure points, texture coordinates and live nodes that all match in count.
    if (pieces <= 0 || n <= 0 || source.Figure->PointCount() != n ||
        source.Figure->TexCoords.size() != size_t(n))
        return;
    // Each piece takes the arc of nodes s to e, and neighbouring pieces share their end node. For
    // example, with n = 20 and 3 pieces, the arcs are 0-6, 6-13 and 13-20, and 20 % n wraps the
    // last arc back to node 0. The int64 products keep i * n from overflowing.
    const int32_t s = int32_t(int64_t(i) * n / pieces);
    const int32_t e = int32_t(int64_t(n) * (i + 1) / pieces);
    if (!(s < e)) return;
    piece.Damage = source.Damage;
    piece.BurstPending = source.BurstPending;
    for (int k = 0; k < 4; ++k)
        piece.Colour[k] = source.Colour[k];

    const TMubFigure& sf = *source.Figure;
    const TVec2 ps = sf.Points[size_t(s % n)].Pos;
    const TVec2 pe = sf.Points[size_t(e % n)].Pos;
    // This sets how many points fill each straight cut edge, about one every 7 units of distance
    // from the figure origin. An end point 35 units out gives 5.
    const int32_t k1 = RoundCount(Length(pe) / 7.0f);
    const int32_t k2 = RoundCount(Length(ps) / 7.0f);
    const TVec2 texS = sf.TexCoords[size_t(s % n)], texE = sf.TexCoords[size_t(e % n)];
    const TVec2 nodeS = source.Vertices[size_t(s % n)].Pos, nodeE = source.Vertices[size_t(e % n)].Pos;
    const TVec2 centre = source.Centre, texCentre = source.TexCentre;

    TMubFigure& pf = *piece.Figure;
    pf.MaterialKind = mkCloth;
    pf.TextureIndex = sf.TextureIndex;
    pf.TextureName = sf.TextureName;
    std::vector<TVec2> figurePoints, texCoords, nodes;
    for (int32_t k = s; k <= e; ++k) {
        figurePoints.push_back(sf.Points[size_t(k % n)].Pos);
        texCoords.push_back(sf.TexCoords[size_t(k % n)]);
        nodes.push_back(source.Vertices[size_t(k % n)].Pos);
    }
    // The first cut edge runs from the arc's end to the origin, and t = 1 puts its last point
    // exactly at the centre. The live nodes head for the body centre, and the texture heads for
    // TexCentre.
    for (int32_t m = 1; m <= k1; ++m) {
        const float t = float(m) / float(k1);
        figurePoints.push_back(pe + (TVec2{} - pe) * t);
        texCoords.push_back(texE + (texCentre - texE) * t);
        nodes.push_back(nodeE + (centre - nodeE) * t);
    }
    // The return edge runs from the centre toward the arc's start. m stops below k2, so neither
    // the centre added above nor the arc's first point is repeated. With k2 = 5, it adds points at
    // t = 0.2, 0.4, 0.6 and 0.8.
    for (int32_t m = 1; m < k2; ++m) {
        const float t = float(m) / float(k2);
        figurePoints.push_back(ps * t);
        texCoords.push_back(texCentre + (texS - texCentre) * t);
        nodes.push_back(centre + (nodeS - centre) * t);
    }
    pf.SetPointCount(int32_t(figurePoints.size()));
    for (size_t k = 0; k < figurePoints.size(); ++k) {
        pf.Points[k].Pos = figurePoints[k];
        pf.TexCoords[k] = texCoords[k];
    }
    pf.BuildPairs();
    pf.BuildFan();

    // The nodes are resized before ApplyFigure, so the counts already match and ApplyFigure does
    // not resize again.
    piece.ResizeVertices(int32_t(nodes.size()));
    TVec2 sum;
    for (size_t k = 0; k < nodes.size(); ++k) {
        TRollixVertex& v = piece.Vertices[k];
        v.Pos = v.PrevPos = nodes[k];
        v.Force = v.Vel = {};
    }
    for (int32_t k = s; k <= e; ++k)
        sum += source.Vertices[size_t(k % n)].Pos - centre;
    // The direction is the sum of the arc nodes' offsets from the source centre, normalized.
    dir = Normalized(sum);
    piece.ApplyFigure(true, 1.0f, true);
    // ApplyFigure has just applied the cloth kind set on the figure; this call replaces it with
    // the kind chosen by Burst.
    piece.SetMaterial(material);
    // Rest lengths come from the copied node positions, so the piece rests in the shape it was cut
    // in.
    piece.ResetPairs(false);
    piece.ComputeCentre();
    // Setting PrevCentre to Centre keeps the piece's first tick from seeing a jump from its old
    // centre.
    piece.PrevCentre = piece.Centre;
    piece.ComputeBounds();
}

void TRollixsMan::CheckDeaths() {
    RecordSite(45014);
    int32_t delay = 0;
    // The count is taken before the loop, so pieces that Burst adds are not checked on this pass.
    // References stay valid because each item is heap-owned.
    const int32_t count = Count();
    for (int32_t idx = 0; idx < count; ++idx) {
        TRollix& c = *Items[size_t(idx)];
        if (c.Dead || c.SwallowLeft >= 1) continue;
        const bool player = idx == 0;
        // 1. Drowning.
        if (player && c.Oxygen <= 0) {
            Kill(c, "FX\\Alarm.ogg");
            // The drowning face plays on the body that has just died.
            c.Dead = false;
            Level->Appearance->SayFace(c, 76, true, 0, false);
            c.Dead = true;
            delay = 400;
            continue;
        }
        // A body without nodes (its figure was missing) has nothing to test.
        if (c.VertexCount() == 0) continue;
        // 2. Squeeze.
        const bool squeezable = c.MaterialKind == mkWater || c.MaterialKind == mkBubble;
        if (squeezable && c.MorphLeft == 0 &&
            c.SqueezeMeasure() < 0.85f * (c.Figure->MeanAbsX + c.Figure->MeanAbsY)) {
            Burst(c, 3 + Random(2), c.MaterialKind);
            Kill(c, nullptr);
            if (player) delay = 400;
            continue;
        }
        // 3.1 Spikes.
        if (c.Impaled) {
            c.Impaled = false;
            if (c.MaterialKind == mkRubber) {
                Level->Appearance->Ouch(c);
            } else if (c.MaterialKind == mkBalloon || c.MaterialKind == mkWater) {
                Burst(c, 3 + Random(2), c.MaterialKind);
                Kill(c, nullptr);
                if (player) delay = 400;
            }
            continue;
        }
        // 3.2 Damage.
        if (c.Damage >= BurstThreshold(c.MaterialKind) && !c.BurstPending) {
            c.BurstPending = true;
            Burst(c, 3 + Random(2), c.MaterialKind);
            Kill(c, nullptr);
            if (player) delay = 400;
            continue;
        }
        // 3.3 Fallen out of the level.
        if (Level->Restarting || !Level->Grid) continue;
        const TFragments& g = *Level->Grid;
        // The side counted as falling is taken from the sign of node 0's gravity, with a margin of
        // 1000 beyond the grid. For example, with gravity toward +Y and a grid bottom of 2000, the
        // body is out once its centre Y passes 3000.
        const TVec2 grav = c.Vertices[0].AirGravity;
        const bool out = (grav.Y > 0.0f && c.Centre.Y > g.Bottom + 1000.0f) ||
                         (grav.Y < 0.0f && c.Centre.Y < g.Top - 1000.0f) ||
                         (grav.X > 0.0f && c.Centre.X > g.Right + 1000.0f) ||
                         (grav.X < 0.0f && c.Centre.X < g.Left - 1000.0f);
        if (!out) continue;
        if (player) {
            Kill(c, "FX\\Pad 4.ogg");
            delay = std::max(delay, 300);
        } else {
            Kill(c, nullptr);
            // A character that is not the player is placed back at its stored start, which stays
            // unchanged, and brought back to life. Kill has already sent its notifications by
            // then.
            c.PlaceAt(false, c.StartY, c.StartX);
            c.Dead = false;
            c.Present = true;
            c.Impaled = false;
        }
    }
    // The delay is only ever set here and never cleared. Deaths that are not the player's leave it
    // as it was.
    if (delay > 0) Level->RestartDelay = delay;
}
