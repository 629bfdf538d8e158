// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A body's contacts: each node is swept along its velocity and stops, slides
// or sticks at the first collision edge or outline of another body it
// crosses; touching nodes push their whole body back off the ground.
#include "app/Random.h"
#include "app/SiteTrace.h"
#include "physics/Appearance.h"
#include "physics/BoostHooks.h"
#include "physics/CharacterLevel.h"
#include "physics/ParticleSink.h"
#include "physics/PhysicsSettings.h"
#include "physics/Rollix.h"
#include "physics/RollixsMan.h"
#include "world/EdgeGrid.h"

#include <algorithm>
#include <cmath>

// Turns on the −0 shortcut in GroundReaction; when false, every reaction force is added to every
// velocity in full.
bool GroundReactionShortcut = true;

namespace {
// Compares each axis on its own rather than by distance, and either axis is enough: with from
// (0,0) and held (1,1), p (5,0.5) wins on Y although it lies much farther away.
bool CloserToFrom(TVec2 p, TVec2 held, TVec2 from) {
    return std::fabs(p.X - from.X) < std::fabs(held.X - from.X) ||
           std::fabs(p.Y - from.Y) < std::fabs(held.Y - from.Y);
}

// A coarse test on the segment's bounding box, used to skip a body before any per-edge crossing
// test.
bool SegmentMeetsBox(TVec2 a, TVec2 b, const TBox2& box) {
    TBox2 s{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    return BoxesOverlap(s, box);
}

// Steps 1 and 2 of the ground reaction on a force vector.
void ReactForce(TVec2& f) {
    // Clamps the force to length 10, e.g. (30,40) of length 50 scales by 10/50 to (6,8). Each
    // component is then at most 10, so the EaseIn argument stays within 0..1. The sign of every
    // positive component flips; zero and negative ones come out non-negative.
    if (f.X * f.X + f.Y * f.Y > 100.0f) f = f * (10.0f / Length(f));
    auto react = [](float c) {
        float e = 0.75f * EaseIn(std::fabs(c) / 10.0f);
        return c > 0.0f ? -e : e;
    };
    f.X = react(f.X);
    f.Y = react(f.Y);
}

// Without a grid the cast reports a default result, so callers see no edge hit.
TCastResult CastEdges(const TCharacterLevel* level, TVec2 from, TVec2 to) {
    if (!level->Grid) return {};
    return level->Grid->CastSegment(from, to, false, true);
}

// Turns the cast's edge index into a pointer into the grid's edge array; null when nothing was hit
// or there is no grid or edge array.
const TCollisionEdge* EdgeOf(const TCharacterLevel* level, const TCastResult& r) {
    if (!r.Hit || !level->Grid || !level->Grid->EdgeArray()) return nullptr;
    return &(*level->Grid->EdgeArray())[size_t(r.Edge)];
}
} // namespace

// Tests the segment against every outline edge of this body, edge i running from vertex i to
// vertex i−1. Each crossing point is moved 0.1 off the edge along its normal, and the one nearest
// from (by CloserToFrom) is kept. Only at the first crossing are the four vertices i−1..i+2 of
// this body pushed by a quarter of the motion: from (0,0) to (8,4) adds (2,1) to each velocity.
bool TRollix::CrossesOutline(TVec2 from, TVec2 to, TVec2& point) {
    RecordSite(48001);
    if (!SegmentMeetsBox(from, to, Bounds)) return false;
    const int32_t n = VertexCount();
    bool found = false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t prev = Wrap(i - 1);
        const TVec2 a = Vertices[size_t(i)].Pos, b = Vertices[size_t(prev)].Pos;
        TVec2 p;
        if (!SegmentCrossPoint(from, to, a, b, p)) continue;
        if (!found) {
            const TVec2 push = (to - from) * 0.25f;
            for (int32_t k = -1; k <= 2; ++k)
                Vertices[size_t(Wrap(i + k))].Vel += push;
        }
        TVec2 normal = Normalized({a.Y - b.Y, -(a.X - b.X)});
        p += normal * 0.1f;
        if (!found || CloserToFrom(p, point, from)) point = p;
        found = true;
    }
    return found;
}

// The grid edge is found first. A crossed outline of another live body on the same layer replaces
// it when CloserToFrom prefers it, and edge is then null, which tells the caller the contact is a
// body. hit is left as it was when nothing is held.
bool TRollix::FindContact(TVec2 from, TVec2 to, TVec2& hit, const TCollisionEdge*& edge) {
    RecordSite(48002);
    TCastResult r = CastEdges(Level, from, to);
    bool held = r.Hit;
    edge = EdgeOf(Level, r);
    if (held) hit = r.Point;
    if (!Manager) return held;
    for (const std::unique_ptr<TRollix>& other : Manager->Items) {
        TRollix* c = other.get();
        if (c == this || c->Layer != Layer || c->Dead) continue;
        TVec2 p;
        if (!c->CrossesOutline(from, to, p)) continue;
        if (!held || CloserToFrom(p, hit, from)) {
            hit = p;
            edge = nullptr;
            held = true;
        }
    }
    return held;
}

// Unlike CrossesOutline, this version does not push and does not compute a point: it stops at the
// first crossed edge and reports its index i, the edge running from vertex i to i−1.
bool TRollix::SegmentCrossesOutline(TVec2 from, TVec2 to, int32_t& edgeIndex) const {
    if (!SegmentMeetsBox(from, to, Bounds)) return false;
    const int32_t n = VertexCount();
    for (int32_t i = 0; i < n; ++i) {
        if (SegmentsCross(from, to, Vertices[size_t(i)].Pos, Vertices[size_t(Wrap(i - 1))].Pos)) {
            edgeIndex = i;
            return true;
        }
    }
    return false;
}

// Because ReactForce flips the sign of each positive component, the push of −0.5·node.Vel from
// NeighbourCrossesBody ends up along the node's own motion. For example, Vel (0,−40) gives a push
// of (0,20), which clamps to (0,10) and becomes (0,−0.75·EaseIn(1)).
void TRollix::PushBody(TVec2 push) {
    ReactForce(push);
    for (TRollixVertex& v : Vertices)
        v.Vel += push;
}

// Checks whether the outline segment from a neighbour to the node's new position would cut a solid
// body on the same layer. It returns the first such body.
TRollix* TRollix::NeighbourCrossesBody(const TRollixVertex& neighbour, TVec2 newPos,
                                       const TRollixVertex& node, bool pushFlag) {
    RecordSite(48003);
    if (!Manager) return nullptr;
    for (const std::unique_ptr<TRollix>& other : Manager->Items) {
        TRollix* c = other.get();
        if (c == this || c->Layer != Layer || !c->SolidForOthers()) continue;
        int32_t i = 0;
        if (!c->SegmentCrossesOutline(neighbour.Pos, newPos, i)) continue;
        // With pushFlag, up to seven vertices of the other body (i−3..i+3 around the crossed edge)
        // are tested against the triangle swept by the neighbour, the new position and the node.
        // The body is pushed at most once.
        if (pushFlag) {
            for (int32_t k = -3; k <= 3; ++k) {
                const TRollixVertex& cand = c->Vertices[size_t(c->Wrap(i + k))];
                if (PointInTriangle(neighbour.Pos, newPos, node.Pos, cand.Pos, true)) {
                    c->PushBody(node.Vel * -0.5f);
                    break;
                }
            }
        }
        return c;
    }
    return nullptr;
}

// d is read and rewritten. On return it is either zero or, after a sliding contact, the slide
// displacement along the edge, while the position itself has already been set here.
void TRollix::MoveNode(int32_t i, TVec2& d) {
    RecordSite(48004);
    const int32_t p = Wrap(i - 1), q = Wrap(i + 1);
    TRollixVertex& n = Vertices[size_t(i)];
    TVec2 h;
    const TCollisionEdge* e = nullptr;
    const bool hit = FindContact(n.Pos, n.Pos + d, h, e);
    // Free path: the node moves to its target unless the outline to a neighbour would cut another
    // body. The previous neighbour p is tried first, then q, and m remembers which one was caught
    // so both nodes can be stopped and marked as touching a body.
    if (!hit) {
        n.Touching = false;
        n.TouchingBody = false;
        const TVec2 target = n.Pos + d;
        int32_t m = p;
        TRollix* c = NeighbourCrossesBody(Vertices[size_t(p)], target, n, true);
        if (!c) {
            m = q;
            c = NeighbourCrossesBody(Vertices[size_t(q)], target, n, true);
        }
        d = {};
        if (c) {
            TRollixVertex& mv = Vertices[size_t(m)];
            n.Vel = {};
            mv.Vel = {};
            n.Touching = n.TouchingBody = true;
            mv.Touching = mv.TouchingBody = true;
            Level->Appearance->BumpVoices(*this, *c);
        } else {
            n.Pos = target;
        }
        // TouchCount counts the nodes left touching after their move.
        if (n.Touching) TouchCount += 1;
        return;
    }

    // raw keeps the unshifted hit point for the edge-value lookups. h is shifted 0.1 off a grid
    // edge; a body hit point was already shifted inside CrossesOutline.
    const TVec2 raw = h;
    if (e) h += e->Normal * 0.1f;
    n.Touching = true;
    if (e) TouchEdge(*e);

    // A push is asked for only on a body contact (no edge) when the previous neighbour started
    // touching this step, i.e. it touches now but did not before.
    const bool pushFlag = !e && Vertices[size_t(p)].Touching && !Vertices[size_t(p)].WasTouching;
    int32_t m = p;
    TRollix* c = NeighbourCrossesBody(Vertices[size_t(p)], h, n, pushFlag);
    if (!c) {
        m = q;
        c = NeighbourCrossesBody(Vertices[size_t(q)], h, n, pushFlag);
    }
    if (c) {
        TRollixVertex& mv = Vertices[size_t(m)];
        d = {};
        n.Vel = {};
        mv.Vel = {};
        n.Touching = n.TouchingBody = true;
        mv.Touching = mv.TouchingBody = true;
        Level->Appearance->BumpVoices(*this, *c);
    } else {
        // A node slides when the edge has slide or the body has grip. rest runs from the intended
        // end point back to the contact point. A near-zero rest stops the node instead, which also
        // keeps the division by restLen at the velocity update away from zero.
        bool slide = e && (e->HasSlide || Grip > 0.0f);
        TVec2 rest;
        float restLen = 0.0f;
        if (slide) {
            rest = h - (n.Pos + d);
            restLen = Length(rest);
            if (restLen <= 0.0001f) slide = false;
        }
        if (!slide) {
            d = {};
            n.Vel = {};
        } else {
            // The edge's slide value is raised by the body's grip: with Grip 0.5 and an edge value
            // of 0.2, u = 0.5 + 0.5·0.2 = 0.6. k projects rest onto the tangent, so −k·u keeps
            // that share of the blocked motion along the edge.
            float u = EdgeValueAt(*e, raw, e->SlideStart, e->SlideEnd);
            u = Grip + (1.0f - Grip) * u;
            const float k = Dot(rest, e->Tangent);
            d = e->Tangent * (-k * u);
            const float speed = (std::fabs(n.Vel.X) + std::fabs(n.Vel.Y)) / 2.0f;
            // speed is the mean of the two absolute velocity components: Vel (8,−4) gives 6,
            // enough for sparks. Sparks and weather drops need an unglued node sliding with u of
            // at least 0.4.
            if (!n.Glued && u >= 0.4f) {
                if (speed > 5.0f) {
                    const TVec2 w = (e->Normal * 5.0f + d) * 0.3f;
                    for (int shot = 0; shot < 2; ++shot) {
                        TParticleShot s;
                        float r1 = float(RandomFloat()), r2 = float(RandomFloat()), r3 = float(RandomFloat());
                        s.Pos = n.Pos;
                        s.Vel = {r1 * w.X * 5.0f, r2 * w.Y * 7.0f};
                        s.Size = 2.0f + 2.2f * r3;
                        s.Colour[0] = s.Colour[1] = s.Colour[2] = 128;
                        s.Colour[3] = 178;
                        s.HitGuard = 120;
                        s.ContactsLeft = 2;
                        Level->Particles->EmitSpark(s);
                    }
                }
                // Weather drops appear with chance equal to the density on each such contact, and
                // only above speed 2; the normal part of their throw is capped at 5.
                const float density = Level->Particles->WeatherDensity();
                if (density > 0.0f && float(RandomFloat()) <= density && speed > 2.0f) {
                    const TVec2 w = (e->Normal * std::min(speed, 5.0f) + d) * 0.3f;
                    for (int shot = 0; shot < 2; ++shot) {
                        TParticleShot s;
                        float r1 = float(RandomFloat()), r2 = float(RandomFloat());
                        s.Pos = n.Pos;
                        s.Vel = {r1 * w.X * 5.0f, r2 * w.Y * 7.0f};
                        s.Size = 7.0f;
                        Level->Particles->WeatherColour(s.Colour);
                        s.HitGuard = 120;
                        s.ContactsLeft = 2;
                        Level->Particles->EmitDrop(s);
                    }
                }
            }
            // −k/restLen is the share of the blocked motion that lay along the edge, so the new
            // velocity keeps that share of the old speed, scaled by u, along the tangent.
            n.Vel = e->Tangent * (Length(n.Vel) * (-k / restLen) * u);
        }
        n.Pos = h;
    }

    // Glue.
    GluedAtContact = GluedCount;
    // Glue needs a grid edge, a node out of water and not yet glued. The stronger of the edge's
    // glue value and the body's Glue must pass 0.15. The anchor sits one normal behind the
    // contact, and stiffness is g·0.05, e.g. 0.6 gives 0.03.
    if (e && (e->HasGlue || Glue > 0.15f) && !n.InWater && !n.Glued) {
        float g = EdgeValueAt(*e, raw, e->GlueStart, e->GlueEnd);
        g = std::max(g, Glue);
        if (g > 0.15f) {
            GluedCount += 1;
            n.Glued = true;
            n.GlueAnchor = n.Pos - e->Normal;
            n.GlueNormalX = e->Normal.X;
            n.GlueNormalY = e->Normal.Y;
            n.GlueMaxLength = 45.0f;
            n.GlueStiffness = g * 0.05f;
            n.GlueEdge = 0;
        }
    }
    if (n.Touching) TouchCount += 1;
}

// f refers to the node's own Force, so the reacted value replaces it. The reaction is then added
// to the velocity of every vertex, moving the whole body.
void TRollix::GroundReaction(int32_t j) {
    RecordSite(48005);
    TVec2& f = Vertices[size_t(j)].Force;
    ReactForce(f);
    // Adding −0 never changes a float, and adding +0 changes only a −0 (to
    // +0); once one full add of +0 has cleared every −0 of a component, and
    // no other add can make a −0, further zero adds in the same pass are
    // skipped.
    bool addX = true, addY = true;
    if (GroundReactionShortcut && InReactionPass) {
        // The clean flag is set only after the decision, so the first +0 of a pass is still added
        // in full and clears any −0 velocities.
        addX = !(f.X == 0.0f && (std::signbit(f.X) || ShortcutClean[0]));
        addY = !(f.Y == 0.0f && (std::signbit(f.Y) || ShortcutClean[1]));
        if (f.X == 0.0f && !std::signbit(f.X)) ShortcutClean[0] = true;
        if (f.Y == 0.0f && !std::signbit(f.Y)) ShortcutClean[1] = true;
    }
    const TVec2 add = f;
    if (addX && addY) {
        for (TRollixVertex& v : Vertices)
            v.Vel += add;
    } else if (addX) {
        for (TRollixVertex& v : Vertices)
            v.Vel.X += add.X;
    } else if (addY) {
        for (TRollixVertex& v : Vertices)
            v.Vel.Y += add.Y;
    }
}

// The flags are reset at the start of each pass so nothing learned leaks between passes. Outside a
// pass InReactionPass is false, so a direct GroundReaction call always adds in full.
void TRollix::ReactTouchingNodes() {
    RecordSite(48007);
    // Within one pass nothing but the reactions themselves changes a
    // velocity, so what the shortcut learns about −0 holds to its end.
    InReactionPass = true;
    ShortcutClean[0] = ShortcutClean[1] = false;
    const int32_t n = VertexCount();
    for (int32_t j = 0; j < n; ++j)
        if (Vertices[size_t(j)].Touching) GroundReaction(j);
    InReactionPass = false;
}

// For each outline edge (vertex i to i−1) that crosses a grid edge, the body may first be impaled.
// The move is then undone as little as possible: b alone if that clears the crossing, else a
// alone, else both. Each restored node's velocity is zeroed.
void TRollix::OutlineCheck() {
    RecordSite(48006);
    const int32_t n = VertexCount();
    for (int32_t i = 0; i < n; ++i) {
        TRollixVertex& a = Vertices[size_t(i)];
        TRollixVertex& b = Vertices[size_t(Wrap(i - 1))];
        TCastResult r = CastEdges(Level, a.Pos, b.Pos);
        if (!r.Hit) continue;
        const TCollisionEdge* e = EdgeOf(Level, r);
        // Only rubber, balloon, water and bubble bodies are impaled on a spiky edge, unless they
        // carry boost kind 9. It happens when the force on either endpoint is longer than 1.
        const bool spikyKind = MaterialKind == mkRubber || MaterialKind == mkBalloon ||
                               MaterialKind == mkWater || MaterialKind == mkBubble;
        if (!Dead && !Impaled && spikyKind && !Level->Boosts->Carries(*this, 9) && e &&
            (e->SpikyStart || e->SpikyEnd)) {
            if (Length(a.Force) > 1.0f || Length(b.Force) > 1.0f) Impaled = true;
        }
        if (!CastEdges(Level, a.Pos, b.PrevPos).Hit) {
            b.Pos = b.PrevPos;
            b.Vel = {};
        } else if (!CastEdges(Level, a.PrevPos, b.Pos).Hit) {
            a.Pos = a.PrevPos;
            a.Vel = {};
        } else {
            a.Pos = a.PrevPos;
            a.Vel = {};
            b.Pos = b.PrevPos;
            b.Vel = {};
        }
    }
}
