// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/Rain.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/TexLib.h"
#include "world/EdgeGrid.h"

#include <algorithm>
#include <cmath>

namespace {

float Rnd() {
    return float(RandomFloat());
}

// A particle from a system, as its emitter makes new ones.
TParticle* EmitOne(TParticleSystem& s) {
    // Goes through the system's emitter when it has one, so that emitter's own setup runs;
    // otherwise takes a bare particle from the pool. Callers treat null as no particle to give and
    // skip the splash.
    return s.Emitter ? s.Emitter->Emit(1) : s.Take();
}

} // namespace

TBox2 RainBox(TVec2 centre) {
    return {centre.X - 1000.0f, centre.Y - 800.0f, centre.X + 1000.0f, centre.Y};
}

// Holds StartCount until FadeStart, then eases toward EndCount along 1 − cos of a quarter turn,
// slow at first and fastest at the end. Example: StartCount 0, EndCount 200, FadeLength 100, 50
// ticks in gives 1 − cos(π/4) ≈ 0.293, so 58 after truncation. The 64-bit difference keeps Clock −
// FadeStart from overflowing.
int32_t TRain_Emiter::WantedCount() const {
    const TParticleSystem& s = *System;
    if (s.Clock < s.FadeStart) return s.StartCount;
    const int64_t elapsed = int64_t(s.Clock) - s.FadeStart;
    // A transition of no length is over as soon as it starts.
    if (elapsed >= s.FadeLength) return s.EndCount;
    const double quarter = Pi / 2.0 * double(elapsed) / double(s.FadeLength);
    return s.StartCount + int32_t(double(s.EndCount - s.StartCount) * (1.0 - std::cos(quarter)));
}

// Only tops the count up to WantedCount. When the wanted count falls, the surplus drops leave only
// as they fall out of the box in Move.
void TRain_Emiter::Tick(int32_t /*ticks*/) {
    TParticleSystem& s = *System;
    const int32_t wanted = WantedCount();
    if (wanted > s.AliveCount) Emit(wanted - s.AliveCount);
    // Intensity is zero below 20 live drops, then jumps: 20 drops give 0.19, 100 give 0.55, and
    // 200 or more give 1.
    const float share = std::min(float(s.AliveCount) / 200.0f, 1.0f);
    s.Intensity = share < 0.1f ? 0.0f : 0.1f + 0.9f * share;
}

// EmittedThisTick grows by the whole request even if the pool runs dry partway, and by nothing for
// a negative n. Drops start 100 above the box and spread over three box widths, starting one width
// left of it. With Rnd from 0 to 1 and a 2000-wide box, that runs from Left − 2000 to Left + 4000.
// Returns the first drop placed, or null if none was.
TParticle* TRain_Emiter::Emit(int32_t n) {
    TParticleSystem& s = *System;
    s.EmittedThisTick += std::max(n, 0);
    const TBox2 box = RainBox(s.World->ViewCentre());
    const float width = box.Right - box.Left;
    TParticle* first = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        TParticle* p = s.Take();
        if (!p) break;
        if (!first) first = p;
        p->Position.X = box.Left - width + Rnd() * 3.0f * width;
        p->Position.Y = box.Top - 100.0f;
        p->Velocity.X = 0.1f * Rnd() + s.RainWind;
        p->Velocity.Y = (0.5f * Rnd() + 1.0f) * 1.5f;
        p->CanSplash = Random(3) < 2 ? 1 : 0;
        p->Size = 4.0f * Rnd() + 5.0f;
    }
    return first;
}

void TRain_Player::Move(int32_t ticks) {
    TParticleSystem& s = *System;
    TParticleWorld& world = *s.World;
    const TBox2 box = RainBox(world.ViewCentre());
    const TFragments* grid = world.Grid();
    const float t = float(ticks);
    // Free returns the drop that follows, so each branch that frees a drop assigns p from it
    // instead of stepping to p->Next.
    for (TParticle* p = s.AliveHead(); p;) {
        const TVec2 next = p->Position + p->Velocity * t;
        // Drops start 100 above the box top, so none can hit before it has fallen into the box.
        const bool mayHit = p->CanSplash && p->Position.Y > box.Top;
        // Into water: the water's own splash system takes one small drop.
        if (mayHit) {
            TWaterArea* water = world.WaterAt(next);
            TParticleSystem* splashes = water ? world.WaterSplashes(water) : nullptr;
            // Once water with a splash system is found, the drop is freed even when that system
            // gives no particle.
            if (splashes) {
                if (TParticle* d = EmitOne(*splashes)) {
                    d->Position = p->Position;
                    d->Velocity.X = 0.2f * Rnd() - 0.1f;
                    d->Velocity.Y = -0.3f * Rnd() - 0.6f;
                    d->Size = 1.0f;
                    d->ContactsLeft = 1;
                }
                p = s.Free(p);
                continue;
            }
        }
        // On ground that faces up: a few drops bounce off, fewer the heavier the rain.
        if (mayHit && grid) {
            const TCastResult hit = grid->CastSegment(p->Position, next, true, false);
            const auto* edges = grid->EdgeArray();
            // Y grows downward here, since drops fall with positive Y. A hit counts only for a
            // valid edge index whose normal has no positive Y; otherwise the drop keeps falling.
            if (hit.Hit && edges && hit.Edge >= 0 && size_t(hit.Edge) < edges->size() &&
                !((*edges)[size_t(hit.Edge)].Normal.Y > 0.0f)) {
                const TCollisionEdge& e = (*edges)[size_t(hit.Edge)];
                // Splash drops start one normal length off the surface. They fly back at 3 to 4
                // times the drop's velocity, turned by BounceTurn against the edge's angle.
                const TVec2 at = hit.Point + e.Normal;
                TVec2 v = p->Velocity * (-3.0f - Rnd());
                Rotate(v, BounceTurn(v, e.Angle));
                // Up to 39 live drops give 3 splash drops per hit, up to 79 give 2, and more give
                // 1.
                const int32_t n = s.AliveCount <= 39 ? 3 : s.AliveCount <= 79 ? 2 : 1;
                if (TParticleSystem* drops = world.SplashDrops())
                    for (int32_t k = 0; k < n; ++k) {
                        TParticle* d = EmitOne(*drops);
                        if (!d) break;
                        d->Position = at;
                        d->Velocity = v;
                        d->Size = 3.0f * Rnd() + 6.0f;
                        d->Colour = s.SplashColour;
                        d->ContactsLeft = 1;
                        d->HitsCharacters = 1;
                    }
                p = s.Free(p);
                continue;
            }
        }
        if (next.Y <= box.Bottom + 250.0f) {
            p->Position = next;
            p = p->Next;
        } else {
            p = s.Free(p);
        }
    }
}

// Returns two triangles per drop, or zero without a texture or drops. Each quad's top edge lies
// RainStreak velocities behind the drop, and its bottom edge is at the drop plus Size. A velocity
// of (0.1, 2) puts the top edge 5.5 left of and 110 above the drop.
int32_t TRain_Renderer::Draw(const TBox2& /*view*/) const {
    const TParticleSystem& s = *System;
    if (!s.Texture || !s.AliveHead()) return 0;
    TMaterial m = s.Material;
    m.Lit = 1;
    m.Apply();
    s.World->ApplyLights(0, s.Bounds());
    TRenderBackend& r = Renderer();
    r.Enable(Gl::Texture2D);
    BindTexture(uint32_t(s.Texture->TextureId()));
    const float u = s.Texture->URange, v = s.Texture->VRange;
    r.Begin(Gl::Quads);
    r.Color4ub(s.Colour.R, s.Colour.G, s.Colour.B, s.Colour.A);
    int32_t triangles = 0;
    for (const TParticle* p = s.AliveHead(); p; p = p->Next) {
        const float x = p->Position.X, y = p->Position.Y, sz = p->Size;
        const float tx = x - RainStreak * p->Velocity.X, ty = y - RainStreak * p->Velocity.Y;
        r.TexCoord2f(0.0f, 0.0f);
        r.Vertex2f(tx, ty);
        r.TexCoord2f(u, 0.0f);
        r.Vertex2f(tx + sz, ty);
        r.TexCoord2f(u, v);
        r.Vertex2f(x + sz, y + sz);
        r.TexCoord2f(0.0f, v);
        r.Vertex2f(x, y + sz);
        triangles += 2;
    }
    r.End();
    return triangles;
}

// Each part holds the system's raw pointer while the system owns the part. If the lookup gives no
// texture, Draw draws nothing.
std::unique_ptr<TParticleSystem> CreateRainSystem(int32_t capacity) {
    RecordSite(64011);
    auto s = std::make_unique<TParticleSystem>(capacity);
    s->Emitter = std::make_unique<TRain_Emiter>(s.get());
    s->Player = std::make_unique<TRain_Player>(s.get());
    s->Renderer = std::make_unique<TRain_Renderer>(s.get());
    s->Texture = TexLib.TextureByName("Effects\\RainDrop.png");
    return s;
}
