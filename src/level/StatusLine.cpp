// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The status line and the hints drawn over a game level, and the little
// state they keep: the low-score warning, the tutorials' key pictures and
// the x-hints of the drop systems. Drawing reads the level; only the steps
// (WarnLowScore, AdvanceWarning, ScoreChanged, StepTutorialHints, AddXHint)
// change it, inside a tick.
#include "level/StatusLine.h"
#include "app/LevelCatalogue.h"

#include "app/Ease.h"
#include "app/GameState.h"
#include "app/SiteTrace.h"
#include "app/TextFormat.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "effects/DropEmitter.h"
#include "gameplay/LevelBoosts.h"
#include "level/Level.h"
#include "level/MenuGame.h"
#include "render/FrameProfile.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// DrawStatusLine leads one drawing pass: it sets a projection 1024 units wide over the view and
// draws each part in turn. After a helper that draws in other coordinates (menu pages, quest
// stars, a carried boost's object), it sets the status projection, base material and blending
// again. The low-score warning is a pair of counters, WarnTimer and WarnPhase: WarnLowScore starts
// or rearms them, AdvanceWarning moves them on, and the score size and arrow helpers only read
// them. X-hints are kept with serials, so a particle system can add one and later draw or find it
// by the serial it got back. An empty source function reads as a frame time of 0 or an empty name.
bool MenuKeyHints = true;
std::function<int32_t()> AverageFrameTimeSource;
std::function<std::u16string()> PlayerNameSource;

// Each component is clamped before it is narrowed, so Rgba(300, -5, 128, 170) gives 255, 0, 128,
// 170 rather than wrapping round.
TRgba8 Rgba(int32_t r, int32_t g, int32_t b, int32_t a) {
    auto byte = [](int32_t v) { return uint8_t(std::clamp(v, 0, 255)); };
    return {byte(r), byte(g), byte(b), byte(a)};
}

// A picture of its drawn size, scaled, its centre at the point; mirrored
// left to right when asked. Nothing without a picture.
void DrawHudPicture(TMyTexture* texture, TVec2 centre, TRgba8 colour, float scaleX, float scaleY,
                    bool mirrored) {
    if (!texture) return;
    const uint32_t id = uint32_t(texture->TextureId());
    // w and h are half the scaled size: a 64 × 32 picture at scale 1 reaches 32 either side of the
    // centre across and 16 up and down.
    const float w = float(texture->Width) * scaleX * 0.5f, h = float(texture->Height) * scaleY * 0.5f;
    // Mirroring swaps the left and right x while the texture coordinates keep their order, which
    // flips the picture left to right.
    const float left = mirrored ? centre.X + w : centre.X - w, right = mirrored ? centre.X - w : centre.X + w;
    TRenderBackend& r = Renderer();
    r.Enable(Gl::Texture2D);
    BindTexture(id);
    r.Color4ub(colour.R, colour.G, colour.B, colour.A);
    r.Begin(Gl::Quads);
    // The four points are matched by index to the texture's Corners, so both must follow the same
    // order round the quad.
    const TVec2 at[4] = {
        {left, centre.Y - h}, {right, centre.Y - h}, {right, centre.Y + h}, {left, centre.Y + h}};
    for (int32_t i = 0; i < 4; ++i) {
        r.TexCoord2f(texture->Corners[size_t(i)].X, texture->Corners[size_t(i)].Y);
        r.Vertex2f(at[i].X, at[i].Y);
    }
    r.End();
}

namespace {
// Index given to Text for the bonus label.
constexpr int32_t TextBonus = 2;
// The carried effects' icons: the object drawn this many units across, its
// bar and its value under it.
constexpr float IconSize = 40.0f;
// The distance below an icon's centre at which its bar, shard count or points value is drawn.
constexpr float IconBarDrop = 28.0f;

// Each char becomes one UTF-16 unit, which keeps its meaning only for ASCII text such as the
// digits and fixed labels here.
std::u16string Widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Only ASCII capitals are lowered, which is all the case-insensitive check of the menu's file name
// needs.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The height of the status line's view, 1024 wide.
float StatusHeight(const TLevel& level) {
    // Example: a 1280 × 720 view gives 1024 × 720 / 1280 = 576. A width below 1 counts as 1, so a
    // view with no width does not divide by zero.
    return 1024.0f * float(level.ViewHeight) / float(std::max(level.ViewWidth, 1));
}

// The bar of a timed effect (and of the oxygen): the back at opacity 100,
// the front cut to the fraction left from its left edge, in the bar colour.
void DrawBar(TVec2 centre, float scaleX, float scaleY, float f) {
    TMyTexture* back = TexLib.TextureByName(BoostBarBackPicture);
    TMyTexture* front = TexLib.TextureByName(BoostBarPicture);
    if (!back || !front) return;
    // A fraction that is not finite, such as 0/0, draws an empty bar.
    f = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
    DrawHudPicture(back, centre, {255, 255, 255, 100}, scaleX, scaleY);
    (void)front->TextureId();
    const float full = float(front->Width) * scaleX;
    const float left = centre.X - full * 0.5f;
    // The front is squeezed by f and its centre moved to left + full × f / 2, so its left edge
    // stays on the back's: at f = 0.5 it covers the left half.
    DrawHudPicture(front, {left + full * f * 0.5f, centre.Y}, BoostBarColour(f), scaleX * f, scaleY);
}

// The object of a carried effect's boost, drawn IconSize units across with
// its centre at the point: the world is projected so that the object's box
// lands there. False when there is no object to draw.
bool DrawCarriedObject(TLevel& level, const TBoost& effect, TVec2 at, float size, float h) {
    const TBoost* source = effect.Source;
    TSplineObj* o = source ? source->Shape : nullptr;
    // With no source, no shape or no body mesh the caller draws the icon picture instead.
    if (!o || o->Body.Meshes.empty()) return false;
    TBox2 b = o->Body.Bounds;
    // The border's bounds are merged only when it has meshes, so an empty border cannot stretch
    // the box.
    if (!o->Border.Meshes.empty())
        b = {std::min(b.Left, o->Border.Bounds.Left), std::min(b.Top, o->Border.Bounds.Top),
             std::max(b.Right, o->Border.Bounds.Right), std::max(b.Bottom, o->Border.Bounds.Bottom)};
    // The longer side is fitted to size, which keeps the object's proportions.
    const float extent = std::max(b.Right - b.Left, b.Bottom - b.Top);
    // A zero, negative or non-finite extent would make k unusable, so the caller falls back to the
    // icon picture.
    if (!(extent > 0.0f) || !std::isfinite(extent)) return false;
    const float k = size / extent; // status units per world unit
    // A world point w lands at (w − left) × k, which puts the box's centre on at. Example: size 40
    // and extent 80 give k = 0.5, so the view spans 2048 world units across.
    const float left = (b.Left + b.Right) * 0.5f - at.X / k, top = (b.Top + b.Bottom) * 0.5f - at.Y / k;
    SetProjection(left, top, left + 1024.0f / k, top + h / k, 0.0f);
    level.Materials.SplineObjects.Apply();
    SetLighting(false);
    o->Body.Draw(0);
    o->Border.Draw(0);
    // The status projection and base material are put back, since the caller goes on drawing in
    // status units.
    SetProjection(0.0f, 0.0f, 1024.0f, h, 0.0f);
    level.Materials.Base.Apply();
    SetLighting(false);
    return true;
}

// The score against the target, as the status line writes it.
std::u16string ScoreText(const TLevel& level) {
    const TRollix* p = level.Player();
    // No player counts as 0 points, both here and in BelowTarget.
    return Widen(std::to_string(p ? p->Points : 0) + " / " + std::to_string(level.Header.TargetScore));
}

bool BelowTarget(const TLevel& level) {
    const TRollix* p = level.Player();
    return (p ? p->Points : 0) < level.Header.TargetScore;
}

// The tutorial and menu keys show only for a player who exists, is alive and is present.
bool InPlay(const TRollix* p) {
    return p && !p->Dead && p->Present;
}
} // namespace

// ---- Helpers ----

std::u16string StatusTimeText(int32_t ticks) {
    // Negative ticks show as zero time.
    return Widen(FormatTime(std::max(ticks, 0)));
}

float StatusTimeSize(int32_t left) {
    float s = 0.8f;
    // Outside the last 1000 ticks, or with −1 in a free game, the size stays at 0.8.
    if (left < 0 || left > 1000) return s;
    // The size grows 0.05 for each whole second gone of the last ten: left = 350 gives 0.8 + 0.05
    // × 7 = 1.15.
    s = 0.8f + 0.05f * float(10 - left / 100);
    const int32_t r = left % 100;
    // Within 10 ticks either side of a whole second up to 0.3 more is added, eased, which makes
    // the pulse: left = 305 adds 0.3 × EaseInOut(0.5).
    if (r < 10) s += 0.3f * EaseInOut(float(10 - r) / 10.0f);
    if (r > 90) s += 0.3f * EaseInOut(float(r - 90) / 10.0f);
    return s;
}

int32_t WarnSwing(int32_t phase) {
    // Phases 0 to 49 fold into a rise and a fall: 10 gives 10, 25 gives 25, 30 gives 20.
    return phase <= 24 ? phase : 50 - phase;
}

float WarnScoreSize(int32_t timer, int32_t phase) {
    if (timer <= 0) return 1.0f;
    // 0.04 × 25 = 1 at the top of the swing, so EaseIn gets its full range of 0 to 1.
    return 1.0f + 0.15f * EaseIn(0.04f * float(WarnSwing(phase)));
}

int32_t WarnArrowOpacity(int32_t timer) {
    if (timer <= 0) return 0;
    int32_t a = 255;
    // Example: timer 10 gives 10 × 255 / 25 = 102 while fading in, and timer 240 gives (250 − 240)
    // × 255 / 25 = 102 while fading out. Between those it is 255.
    if (timer <= 24)
        a = timer * 255 / 25;
    else if (timer > 225)
        a = (WarnLength - timer) * 255 / 25;
    return std::clamp(a, 0, 255);
}

TRgba8 BoostBarColour(float f) {
    // The fraction run out, sped up by 1.3, picks the colour; both are kept
    // within 0 … 1 so that no channel leaves its range.
    f = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
    // f = 1 gives g = 0, which is (50, 255, 50). f = 0.5 gives g = 0.65, about (183, 122, 50).
    // From f of about 0.23 downwards g is clamped to 1, which is (255, 50, 50).
    const float g = std::clamp((1.0f - f) * 1.3f, 0.0f, 1.0f);
    auto mix = [g](float a, float b) { return uint8_t(std::lround(a + (b - a) * g)); };
    return {mix(50, 255), mix(255, 50), 50, 255};
}

std::u16string FpsText(int32_t averageFrameMs) {
    if (averageFrameMs <= 0) return u"FPS: --";
    // Integer division: 16 ms gives 62.
    return Widen("FPS: " + std::to_string(1000 / averageFrameMs));
}

int32_t KeyPulse(int32_t tick) {
    // The second modulo keeps the value within 0 to 255 for negative ticks too. It rises by 3 each
    // tick.
    int32_t e = int32_t((int64_t(tick) * 3 % 256 + 256) % 256);
    // Folding makes a triangle wave 0 → 127 → 0 about every 85 ticks: tick 50 gives 150, which
    // folds to 105.
    if (e > 127) e = 255 - e;
    return e;
}

// ---- The steps ----

void TLevel::WarnLowScore() {
    // A warning starts only while the score is below the target, and where quests exist only once
    // all of them are done.
    if (!BelowTarget(*this)) return;
    if (BoostHooks.Quests && !BoostHooks.Quests->AllQuestsDone()) return;
    // A stopped warning starts at timer 1, phase 0. A running one past its fade-in is set back
    // into 25 to 74, and its phase still fits (timer 180 becomes 30, and phase 29 = 179 mod 50
    // stays), so it keeps pulsing instead of fading out. One still fading in is left alone.
    if (WarnTimer <= 0) {
        WarnPhase = 0;
        WarnTimer = 1;
    } else if (WarnTimer > 25) {
        // Back into the pulsing part, at the same point of the swing.
        WarnTimer = (WarnTimer - 25) % 50 + 25;
    }
}

void TLevel::AdvanceWarning(int32_t ticks) {
    if (WarnTimer <= 0) return;
    WarnTimer += ticks;
    // The phase wraps at 50 alongside the timer. Past WarnLength the timer drops to 0, which stops
    // the warning and hides the arrows.
    if (WarnTimer <= WarnLength)
        WarnPhase = (WarnPhase + ticks) % 50;
    else
        WarnTimer = 0;
}

void TLevel::ScoreChanged() {
    RecordSite(21701);
    ScoreFadeStep = 1;
    if (!ScoreParticles) return;
    // The emitter is taken to be a drops emitter. Its span is laid across the score text, centred
    // on 512 like the score.
    auto& e = static_cast<TDrops_Emiter&>(*ScoreParticles->Emitter);
    // Without a font the width is 0, so the drops come from the centre point.
    const float width = MubFont ? MubFont->TextWidth(ScoreText(*this)) : 0.0f;
    e.Position.X = 512.0f - width * 0.5f;
    e.Span.X = width;
    // The drops are red while the score is below the target and blue once it is reached, matching
    // the score's own colour.
    if (BelowTarget(*this))
        e.SetColours({255, 120, 120, 255}, {255, 140, 140, 100});
    else
        e.SetColours({117, 123, 238, 255}, {130, 140, 238, 100});
    // Only 100 drops are emitted while more than 400 are alive.
    e.Emit(ScoreParticles->AliveCount > 400 ? 100 : 200);
}

int32_t TLevel::AddXHint(const std::u16string& text, TVec2 position, bool hidden, int32_t holdTime,
                         TColor4 colour) {
    TXHint h;
    h.Text = text;
    h.Position = position;
    h.HoldTime = holdTime;
    h.Colour = colour;
    h.Hidden = hidden;
    // Serials come from a counter that only goes up, so every hint added gets its own serial.
    h.Serial = NextXHintSerial++;
    XHints.push_back(h);
    return h.Serial;
}

void TLevel::StepTutorialHints() {
    const TRollix* p = Player();
    if (!p) return;
    // These flags are only ever set, never cleared, so the matching tutorial keys stay hidden once
    // the player has used them.
    if (p->Buttons.Left.Held || p->Buttons.Right.Held) UsedLeftRight = true;
    if (p->Buttons.Turbo.Held) UsedTurbo = true;
    // Going past FirstStepsX counts only in the main level file.
    if (p->Centre.X > FirstStepsX && IsMainLevelFile(ShortFileName())) FirstStepsDone = true;
}

int32_t TLevelParticles::AddXHint(const std::u16string& text, TVec2 at, int32_t hold, TColor4 colour) {
    // Hints added this way are hidden: DrawXHints skips them, and they show only when DrawXHint is
    // called with the returned serial.
    return Level.AddXHint(ResolveReference(text), at, true, hold, colour);
}

void TLevelParticles::DrawXHint(int32_t serial) {
    Level.Materials.Base.Apply();
    SetLighting(false);
    Level.DrawXHint(serial);
}

bool TLevelParticles::HasXHint(int32_t serial) const {
    // False when no hint in XHints has this serial.
    return std::any_of(Level.XHints.begin(), Level.XHints.end(),
                       [serial](const TXHint& h) { return h.Serial == serial; });
}

// ---- Drawing ----

namespace {
// A hint's opacity once it has grown: it fades as u goes to 1.
uint8_t Faded(uint8_t alpha, float u) {
    // At u = 0 the alpha is kept; at u = 1 EaseIn(1) × alpha is taken off. The clamp keeps the
    // result within a byte.
    return uint8_t(std::clamp(int32_t(alpha) - int32_t(EaseIn(u) * float(alpha)), 0, 255));
}

void DrawOneXHint(const TXHint& h) {
    // t is the part of the lifetime spent. A lifetime below 1 counts as 1.
    const float t = float(h.Age) / float(std::max(h.Lifetime, 1));
    const TRgba8 c{h.Colour.R, h.Colour.G, h.Colour.B, h.Colour.A};
    // For the first quarter the text grows from size 0.1 to 1.0 (t = 0.125 gives 0.55) and neither
    // waves nor fades.
    if (t < 0.25f) {
        MubFont->DrawTextCentred(h.Text, c, true, 0.9f * 4.0f * t + 0.1f, h.Position.Y, h.Position.X);
        return;
    }
    // Over the other three quarters u goes from 0 to 1: the wave's amplitude grows to 0.3 and the
    // text fades. The serial shifts the wave's phase, so hints shown together do not move alike.
    const float u = std::min((t - 0.25f) / 0.75f, 1.0f);
    MubFont->DrawWavyText(h.Text, {c.R, c.G, c.B, Faded(c.A, u)}, 0, false, true,
                          float(h.Serial) * 2000.0f + u * 700.0f, 0.3f * u, 1.0f, h.Position.Y, h.Position.X);
}
} // namespace

void TLevel::DrawScoreHints() {
    if (!MubFont) return;
    ResetBlending();
    for (const TScoreHint& h : ScoreHints) {
        const float t = float(h.Age) / float(std::max(h.Lifetime, 1));
        const TRgba8 c{h.Colour.R, h.Colour.G, h.Colour.B, h.Colour.A};
        if (t < 0.25f) {
            // While growing, a score hint is lifted by rise, taken from three nested EaseDown
            // calls. After that it sits a fixed 100 above its position, waving with amplitude u as
            // it fades.
            const float rise = 100.0f - 100.0f * EaseDown(EaseDown(EaseDown(4.0f * t)));
            MubFont->DrawTextCentred(h.Text, c, true, 0.9f * 4.0f * t + 0.1f, h.Position.Y - rise,
                                     h.Position.X);
            continue;
        }
        const float u = std::min((t - 0.25f) / 0.75f, 1.0f);
        MubFont->DrawWavyText(h.Text, {c.R, c.G, c.B, Faded(c.A, u)}, 0, false, true, u * 700.0f, u, 1.0f,
                              h.Position.Y - 100.0f, h.Position.X);
    }
}

void TLevel::DrawXHints() {
    if (!MubFont) return;
    ResetBlending();
    // Hidden hints are left to DrawXHint.
    for (const TXHint& h : XHints)
        if (!h.Hidden) DrawOneXHint(h);
}

// True whenever the serial is found, even when there is no font to draw with.
bool TLevel::DrawXHint(int32_t serial) {
    for (const TXHint& h : XHints)
        if (h.Serial == serial) {
            if (MubFont) DrawOneXHint(h);
            return true;
        }
    return false;
}

namespace {
void DrawKey(const char* picture, TVec2 at, int32_t opacity) {
    DrawHudPicture(TexLib.TextureByName(picture), at, Rgba(255, 255, 255, opacity), 1.0f, 1.0f);
}
} // namespace

void TLevel::DrawTutorialHints() {
    const TRollix* p = Player();
    if (!InPlay(p)) return;
    const float h = StatusHeight(*this);
    // The player's centre relative to the camera, turned into status units and placed around the
    // view's centre.
    const TVec2 c{512.0f + (p->Centre.X - CameraX) * WorldToStatus,
                  h * 0.5f + (p->Centre.Y - CameraY) * WorldToStatus};
    const int32_t e = KeyPulse(TickCounter);
    // e runs from 0 to 127, so the left key goes 62 → 189 while the right goes 189 → 62 and the
    // two pulse against each other. Ctrl stays at 189.
    const int32_t leftOpacity = e + 62, rightOpacity = (189 - e) % 256;
    auto arrows = [&] {
        DrawKey(KeyLeftPicture, {c.X - 40.0f, c.Y + 70.0f}, leftOpacity);
        DrawKey(KeyRightPicture, {c.X + 40.0f, c.Y + 70.0f}, rightOpacity);
        DrawKey(KeyCtrlPicture, {c.X - 100.0f, c.Y + 70.0f}, 189);
    };
    auto jump = [&] { DrawKey(KeyUpPicture, {c.X, c.Y + 50.0f}, leftOpacity); };
    const std::string& title = Header.LevelTitle;
    const bool hiccup = BoostHooks.ControlledHiccup(*p);
    // In the main level the keys show until FirstStepsDone, then no tutorial keys at all.
    if (IsMainLevelFile(ShortFileName())) {
        if (!FirstStepsDone) {
            arrows();
            // Up does nothing without a hiccup boost: its key shows only then.
            if (hiccup) jump();
        }
        return;
    }
    // Tutorial 1 shows the keys until left or right is pressed. After that it falls through to the
    // jump rule below.
    if (title == "Tutorial 1" && !UsedLeftRight) {
        arrows();
        if (hiccup) jump();
        return;
    }
    // Tutorial 2 shows the arrows until Turbo is used. Every other level reaches only the jump
    // rule.
    if (title == "Tutorial 2" && !UsedTurbo) arrows();
    // The jump key shows with a hiccup boost while the chosen count is under 7: HintCountA with
    // fewer than 4 glued, HintCountB otherwise.
    const int32_t jumps = p->GluedCount < 4 ? Physics.HintCountA : Physics.HintCountB;
    if (hiccup && jumps < 7) jump();
}

void TLevel::DrawMenuKeyHints() {
    // The keys show only in the main menu's map, matched case-insensitively, with a player in play
    // and MenuKeyHints still on.
    if (!MenuKeyHints || !InPlay(Player()) || Lower(ShortFileName()) != "_mainmenu_.map") return;
    if (ViewWidth < 1 || ViewHeight < 1) return;
    const float h = StatusHeight(*this);
    SetProjection(0.0f, 0.0f, 1024.0f, h, 0.0f);
    Materials.Base.Apply();
    SetLighting(false);
    ResetBlending();
    const TVec2 c{512.0f, h * 0.5f};
    const int32_t e = KeyPulse(TickCounter);
    // Left, right and Ctrl pulse together; Up pulses against them.
    const int32_t pulse = e + 62, other = (189 - e) % 256;
    DrawKey(KeyLeftPicture, {c.X + 264.0f, c.Y - 45.0f}, pulse);
    DrawKey(KeyRightPicture, {c.X + 264.0f, c.Y + 45.0f}, pulse);
    DrawKey(KeyUpPicture, {c.X + 244.0f, c.Y}, other);
    DrawKey(KeyCtrlPicture, {c.X + 264.0f, c.Y - 105.0f}, pulse);
}

void TLevel::DrawStatusLine() {
    RecordSite(21702);
    // A window with no area (minimised) has nothing to draw on.
    if (ViewWidth < 1 || ViewHeight < 1 || !MubFont) return;
    const TMubFont& font = *MubFont;
    const float h = StatusHeight(*this);
    SetProjection(0.0f, 0.0f, 1024.0f, h, 0.0f);
    Materials.Base.Apply();
    SetLighting(false);
    ResetBlending();
    // A test run shows only its banner and, after 150 ticks, the frame rate; nothing else on the
    // line is drawn.
    if (TestRun) {
        font.DrawTextCentred(u"TESTING...", {255, 100, 100, 255}, true, 1.0f, h - 130.0f, 512.0f);
        if (TickCounter > 150) {
            // With no source the time is 0, which FpsText writes as "FPS: --".
            const int32_t average = AverageFrameTimeSource ? AverageFrameTimeSource() : 0;
            font.DrawTextCentred(FpsText(average), {255, 255, 255, 180}, true, 0.8f, h - 90.0f, 512.0f);
        }
        return;
    }
    // An open page of a menu level; the level choice keeps its scene in view.
    const std::string& title = Header.LevelTitle;
    if (MenuPage != 0) {
        ProfilePass("menu");
        // GAMEMENU's pages are drawn at opacity 200, other menus' at 255. The status projection,
        // material and blending are then set again for what follows.
        DrawMenuPages(title == "GAMEMENU" ? 200 : 255);
        SetProjection(0.0f, 0.0f, 1024.0f, h, 0.0f);
        Materials.Base.Apply();
        SetLighting(false);
        ResetBlending();
        ProfilePass("status line");
    }
    // Menu levels stop after their pages.
    if (title == "GAMEMENU" || title == "MAINMENU") return;
    // A level outside the game's table with nothing to score (the maker's
    // logo) has no status to show.
    if (MenuGame && MenuGame->LevelIndex(ShortFileName()) == -1 && Header.TargetScore <= 0) return;
    const TRollix* p = Player();

    // The running quests' stars; the tutorials' keys.
    DrawQuestIndicators();
    // The status projection and material are set again after the quest stars, before the tutorial
    // keys.
    SetProjection(0.0f, 0.0f, 1024.0f, h, 0.0f);
    Materials.Base.Apply();
    SetLighting(false);
    ResetBlending();
    DrawTutorialHints();

    // Time.
    const int32_t time = p ? p->FinishTick : 0;
    // A timed round shows the time it has left. Otherwise it shows the player's finish tick, or 0
    // with no player.
    const int32_t shown = RoundLength > 0 ? RoundTimeLeft : time;
    const float s = StatusTimeSize(RoundLength > 0 ? RoundTimeLeft : -1);
    // The width comes from a fixed pattern, so the centred text does not shift as its digits
    // change; 60000 ticks (ten minutes) and more take the wider pattern. The text moves up 13
    // units for each unit of size.
    const float timeWidth = font.TextWidth(shown > 59999 ? u"00:00:00" : u"0:00:00") * s;
    font.DrawText(StatusTimeText(shown), {200, 200, 255, 170}, s, h - 50.0f - 13.0f * s,
                  512.0f - timeWidth * 0.5f);

    // Bonus; a timed round earns none (the clock, not a finish, ends it).
    if (title != "bonus" && RoundLength <= 0) {
        // Bonus seconds in tenths, less the time in tenths (ticks / 10): 60 seconds at 1234 ticks
        // gives 600 − 123 = 477. It never goes below 0.
        const int64_t left = std::max<int64_t>(0, int64_t(Header.BonusSeconds) * 10 - time / 10);
        const std::string digits = std::to_string(left);
        const std::u16string label = Text(TextBonus) + u": ";
        // The width is measured with zeros of the same digit count, so the centred text holds
        // still while the digits change.
        const float width = font.TextWidth(label + Widen(std::string(digits.size(), '0'))) * 0.8f;
        font.DrawText(label + Widen(digits), {200, 200, 255, 170}, 0.8f, h - 35.0f, 512.0f - width * 0.5f);
    }

    // Score against the target, pulsing while the warning runs.
    const bool below = BelowTarget(*this);
    const TRgba8 scoreColour = below ? TRgba8{255, 88, 88, 170} : TRgba8{100, 100, 255, 170};
    const float scoreSize = WarnScoreSize(WarnTimer, WarnPhase);
    // While ScoreFade is above 0 the score waves with amplitude ScoreFade / 60.
    if (ScoreFade > 0)
        font.DrawWavyText(ScoreText(*this), scoreColour, 0, false, true, float(TickCounter) * 5.0f,
                          float(ScoreFade) * 0.5f / 30.0f, scoreSize, 30.0f, 512.0f);
    else
        font.DrawTextCentred(ScoreText(*this), scoreColour, true, scoreSize, 30.0f, 512.0f);

    // The warning's arrows either side of the score.
    if (WarnTimer > 0) {
        // b moves both arrows towards the score with the swing, by up to 25 × EaseIn(1).
        const float b = 25.0f * EaseIn(0.04f * float(WarnSwing(WarnPhase)));
        // The arrows' opacity is scaled to a top of 170, the score's own opacity.
        const TRgba8 c = Rgba(255, 88, 88, WarnArrowOpacity(WarnTimer) * 170 / 255);
        TMyTexture* arrow = TexLib.TextureByName(WarnArrowPicture);
        // The right arrow is mirrored, so the two face opposite ways.
        DrawHudPicture(arrow, {512.0f + 150.0f - b, 40.0f}, c, 1.0f, 1.0f, true);
        DrawHudPicture(arrow, {512.0f - 150.0f + b + 3.0f, 40.0f}, c, 1.0f, 1.0f);
    }

    // The player's name.
    const std::u16string name = PlayerNameSource ? PlayerNameSource() : std::u16string();
    if (!name.empty())
        font.DrawWavyText(name, {200, 200, 150, 170}, 0, false, false, float(TickCounter) * 2.0f, 0.15f, 0.8f,
                          30.0f, 30.0f);

    // The carried effects.
    if (const TBoosts* carried = p ? BoostHooks.CarriedOf(*p) : nullptr) {
        int32_t shards = 0;
        for (const auto& item : carried->Items)
            shards += item->Type == BoostType::Shard ? 1 : 0;
        bool shardDrawn = false;
        for (const auto& item : carried->Items) {
            const TBoost& e = *item;
            if (e.Type == BoostType::Shard && shardDrawn) continue;
            // HudFlash enlarges the icon: a HudFlash of 50 gives 1.5 times IconSize.
            const float grow = e.HudFlash > 0 ? 1.0f + 0.5f * float(e.HudFlash) / 50.0f : 1.0f;
            if (!DrawCarriedObject(*this, e, e.HudPos, IconSize * grow, h)) {
                char icon[48];
                // The type, clamped to 0 to 99, picks a two-digit icon name such as
                // BoostIcon07.png.
                std::snprintf(icon, sizeof icon, "BoostIcons\\BoostIcon%02d.png", std::clamp(e.Type, 0, 99));
                TMyTexture* t = TexLib.TextureByName(icon);
                if (t) (void)t->TextureId(); // its size is known once it is read
                const float k =
                    t && t->Width > 0 ? IconSize * grow / float(std::max(t->Width, t->Height)) : 1.0f;
                DrawHudPicture(t, e.HudPos, {255, 255, 255, 255}, k, k);
            }
            ResetBlending();
            const TVec2 under{e.HudPos.X, e.HudPos.Y + IconBarDrop};
            if (e.Type == BoostType::Shard) {
                shardDrawn = true;
                // The count shows only for two or more shards.
                if (shards > 1)
                    font.DrawTextCentred(Widen("x " + std::to_string(shards)), scoreColour, true, 0.6f,
                                         under.Y, under.X);
            } else if (e.Type == BoostType::Secret) {
                font.DrawTextCentred(Widen("+ " + std::to_string(e.PointsValue)), scoreColour, true, 0.6f,
                                     under.Y, under.X);
            } else if (!e.IsKeyItem && e.TimeLeft >= 0 && e.Duration > 0) {
                // Only timed boosts that are not key items and have a positive duration get a bar,
                // so the division never has a zero denominator.
                DrawBar(under, 1.0f, 1.0f, float(e.TimeLeft) / float(e.Duration));
            }
        }
    }

    // Oxygen under water.
    if (p && p->HalfInWater && p->Oxygen <= 5800) {
        // The oxygen shows only half in water, once at least 200 of FullOxygen's 6000 are used.
        const TVec2 at{512.0f, h - 90.0f};
        DrawHudPicture(TexLib.TextureByName(OxygenPicture), at, {220, 230, 255, 255}, 0.8f, 0.8f);
        // The bar is drawn twice as wide as the picture's scale, 12 units to its right.
        DrawBar({at.X + 12.0f, at.Y}, 1.6f, 0.8f, float(p->Oxygen) / float(FullOxygen));
    }

    // The score's stars.
    if (ScoreParticles) ScoreParticles->Draw({0.0f, 0.0f, 1024.0f, h});
}
