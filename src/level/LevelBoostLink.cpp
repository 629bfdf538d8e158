// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/LevelBoostLink.h"

#include "level/Level.h"

#include <algorithm>
#include <string>

namespace {
// World units to status-display units: the display is 1024 wide, the
// view 1024 / 1.4 world units per 1024 pixels.
constexpr float WorldToHud = 0.71458477f;

// Each 0–255 channel becomes a 0–1 float, alpha included; for example, 128 gives about 0.502.
TLightColor ToLight(const std::array<uint8_t, 4>& c) {
    return {float(c[0]) / 255.0f, float(c[1]) / 255.0f, float(c[2]) / 255.0f, float(c[3]) / 255.0f};
}

// The first base light of the level stands for the main light; with no base lights this returns
// null and every caller below returns without doing anything.
TLight* MainLight(TLevel& level) {
    return level.Lights.BaseLights.empty() ? nullptr : level.Lights.BaseLights.front().get();
}
} // namespace

int32_t TLevelBoostWorld::TargetScore() const {
    return Level.Header.TargetScore;
}

std::string TLevelBoostWorld::LevelTitle() const {
    return Level.Header.LevelTitle;
}

// Blends part way from the light's current colour towards the given one and fades there over ticks
// * TickLengthMs. With blend 0.25, a current red of 0.8 and a target red of 0 give 0.8 + (0 − 0.8)
// × 0.25 = 0.6. Blend 0 keeps the colour and blend 1 reaches it.
void TLevelBoostWorld::BlendMainLight(const std::array<uint8_t, 4>& colour, float blend, int32_t ticks) {
    TLight* light = MainLight(Level);
    if (!light) return;
    const TLightColor to = ToLight(colour);
    TLightColor target = light->CurrentColor;
    for (size_t i = 0; i < target.size(); ++i)
        target[i] += (to[i] - target[i]) * blend;
    light->FadeToColor(target, ticks * TickLengthMs);
}

// Finds the link by the boost's index in Level.Boosts, so it relies on Level.BoostLights keeping
// one link per boost in that order. A boost not found, one past the links, or a link without a
// light is left alone. When lit, the stored colour goes through LightBoostColour, so an unlit star
// gets a quarter of it; dark is black with full alpha.
void TLevelBoostWorld::FadeBoostLight(const TBoost& b, bool lit, int32_t ticks) {
    const int32_t i = Level.Boosts.IndexOf(&b);
    if (i < 0 || size_t(i) >= Level.BoostLights.size()) return;
    const TLevelBoostLight& link = *Level.BoostLights[size_t(i)];
    TLight* light = link.Light;
    if (!light) return;
    const TLightColor dark{0.0f, 0.0f, 0.0f, 1.0f};
    light->FadeToColor(lit ? link.LightBoostColour(light->StoredColor) : dark, ticks * TickLengthMs);
}

// The colour is set at once and then fades back to the base colour, so the flash is always undone
// over the given ticks.
void TLevelBoostWorld::FlashMainLight(const std::array<uint8_t, 4>& colour, int32_t ticks) {
    TLight* light = MainLight(Level);
    if (!light) return;
    light->CurrentColor = ToLight(colour);
    light->FadeToColor(light->BaseColor, ticks * TickLengthMs);
}

void TLevelBoostWorld::RestoreMainLight(int32_t ticks) {
    if (TLight* light = MainLight(Level)) light->FadeToColor(light->BaseColor, ticks * TickLengthMs);
}

void TLevelBoostWorld::SetWeather(int32_t target, int32_t length) {
    if (Level.Rain) Level.Rain->Fade(target, length);
}

void TLevelBoostWorld::AddScoreHint(int32_t points, TVec2 at) {
    const std::string digits = std::to_string(points);
    Level.AddScoreHint(std::u16string(digits.begin(), digits.end()), at);
}

void TLevelBoostWorld::ScoreChanged() {
    Level.ScoreChanged();
}

// A running round turns every switch except a teleport into a restart. It comes at least one tick
// later, so a delay of 0 becomes 1, and a second gate during a pending restart adds nothing.
void TLevelBoostWorld::RequestLevelSwitch(int32_t kind, TVec2 pos, const std::string& target, int32_t delay) {
    // A gate taken in a timed round leads back to the start with the
    // round's points: the round is one run of this level against its clock.
    if (kind != SwitchTeleport && Level.RoundRunning()) {
        if (!Level.RestartPending) Level.ScheduleRestart(std::max(delay, 1), false);
        return;
    }
    Level.RequestLevelSwitch(kind, pos, target, delay);
}

bool TLevelBoostWorld::SwitchPending() const {
    return Level.TransitionActive;
}

void TLevelBoostWorld::OpenMenuPage(int32_t page) {
    // The characters (and the gates) see the open page from now on.
    Level.OpenMenuPage(page);
}

void TLevelBoostWorld::FinishRound() {
    // A timed round's result is its score when the clock runs out, not a
    // finished run.
    if (Level.RoundRunning()) return;
    // With no player, only the level finishes; otherwise the player's finish tick is the current
    // tick counter.
    if (TRollix* p = Level.Player()) p->FinishTick = Level.TickCounter;
    Level.FinishLevel();
}

TVec2 TLevelBoostWorld::ScreenPosition(TVec2 p) const {
    // The display is 1024 wide and as tall as the view's aspect gives. A 1280×720 view gives h =
    // 576, so the camera point lands at (512, 288), and a point 100 units right of it lands at
    // about 583.5. The max guards a zero width.
    const float h = 1024.0f * float(Level.ViewHeight) / float(std::max(Level.ViewWidth, 1));
    return {512.0f + (p.X - Level.CameraX) * WorldToHud, h * 0.5f + (p.Y - Level.CameraY) * WorldToHud};
}

bool TLevelBoostWorld::SoundSlotAllows(int32_t slot) const {
    // A negative slot, or one with no placed sound, always allows; a placed sound allows only once
    // its pause countdown is down to zero.
    const TLevelSound* placed = slot >= 0 ? Level.SoundLink.FindPlaced(slot) : nullptr;
    return !placed || placed->PauseCountdown <= 0;
}

void TLevelBoostWorld::AttachFollowers(const TBoost& source, const TRollix& c, const TBoost& effect) {
    if (&c == Level.Player()) Level.ParticleLink.AttachCarrierCopies(source, 0, effect);
}

void TLevelBoostWorld::DetachFollowers(const TBoost& effect) {
    Level.ParticleLink.DetachCarrierCopies(effect);
}

void TLevelBoostWorld::EffectRanOut(const TBoost& source) {
    if (source.Shape)
        Level.ParticleLink.FireShapeEmitters(*source.Shape, &TParticleSystem_Emiter::FireOnEffectEnd);
}

bool TLevelBoostWorld::NearSkyLight(TVec2 p) const {
    return Level.IsNearMoon(p);
}

// Uses the same index lookup as FadeBoostLight; no link or no light counts as not fading.
bool TLevelBoostWorld::BoostLightFading(const TBoost& b) const {
    const int32_t i = Level.Boosts.IndexOf(&b);
    if (i < 0 || size_t(i) >= Level.BoostLights.size()) return false;
    const TLight* light = Level.BoostLights[size_t(i)]->Light;
    return light && light->FadeLeft > 0;
}

void TLevelBoostWorld::StarLitUp(const TBoost& star) {
    FadeBoostLight(star, true, 500);
    if (star.Shape)
        Level.ParticleLink.RestartShapeEmitters(*star.Shape, &TParticleSystem_Emiter::FireOnLightUp);
}
