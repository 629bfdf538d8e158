// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/CurrentLevelLoop.h"

#include "app/GameState.h"
#include "app/InputState.h"
#include "app/SiteTrace.h"
#include "game/GameMan.h"
#include "game/ReplayRun.h"
#include "level/Level.h"

#include <optional>

// The one loop object the main loop drives; each member goes through the global CurrentLevel.
TCurrentLevelLoop CurrentLevelLoop;

// This query and the ones below give an empty name, false or zero while no level is current, so
// the loop may call them before any level exists.
std::string TCurrentLevelLoop::FileName() const {
    return CurrentLevel ? CurrentLevel->ShortFileName() : "";
}
bool TCurrentLevelLoop::Running() const {
    return CurrentLevel && CurrentLevel->Running;
}
int32_t TCurrentLevelLoop::TickCounter() const {
    return CurrentLevel ? CurrentLevel->TickCounter : 0;
}
bool TCurrentLevelLoop::GameMenuOpen() const {
    return CurrentLevel && CurrentLevel->GameMenuOpen;
}
bool TCurrentLevelLoop::HelpOpen() const {
    return CurrentLevel && CurrentLevel->HelpOpen;
}
bool TCurrentLevelLoop::RoundOver() const {
    return CurrentLevel && CurrentLevel->RoundOver;
}
bool TCurrentLevelLoop::CrossFadeRunning() const {
    return CurrentLevel && CurrentLevel->CrossFadeRunning();
}
bool TCurrentLevelLoop::SwitchDue() const {
    return CurrentLevel && CurrentLevel->SwitchDue;
}
bool TCurrentLevelLoop::CapturePending() const {
    return CurrentLevel && CurrentLevel->CapturePending;
}
bool TCurrentLevelLoop::KeyConsumed() const {
    return CurrentLevel && CurrentLevel->KeyConsumed;
}
int32_t TCurrentLevelLoop::MenuPage() const {
    return CurrentLevel ? CurrentLevel->MenuPage : 0;
}
// Also zero when the level has no player.
int32_t TCurrentLevelLoop::FirstScore() const {
    const TRollix* p = CurrentLevel ? CurrentLevel->Player() : nullptr;
    return p ? p->Points : 0;
}
// True only with both a level and a game manager, and when the manager lists the level by its
// short file name.
bool TCurrentLevelLoop::ListedGameLevel() const {
    return CurrentLevel && GameMan && GameMan->IsListed(CurrentLevel->ShortFileName());
}
// These commands do nothing while no level is current.
void TCurrentLevelLoop::StepGameMenu() {
    if (CurrentLevel) CurrentLevel->StepGameMenu();
}
void TCurrentLevelLoop::StepRoundOver() {
    if (CurrentLevel) CurrentLevel->StepRoundOver();
}
void TCurrentLevelLoop::OpenGameMenu() {
    if (CurrentLevel) CurrentLevel->OpenGameMenu();
}
void TCurrentLevelLoop::GameMenuBack() {
    if (CurrentLevel) CurrentLevel->GameMenuBack();
}
void TCurrentLevelLoop::ShowHelp() {
    if (CurrentLevel) CurrentLevel->ShowHelp();
}
void TCurrentLevelLoop::CloseHelp() {
    if (CurrentLevel) CurrentLevel->CloseHelp();
}
void TCurrentLevelLoop::StoreRoundRecord() {
    if (CurrentLevel && GameMan) GameMan->StoreRoundRecord(*CurrentLevel);
}
void TCurrentLevelLoop::StepPlay() {
    // G shows or hides the ghost; only the drawing sees it.
    // A name being typed takes its letters, G among them.
    if (IsNewPress(GhostKey) && !(CurrentLevel && CurrentLevel->TextInputActive)) GhostShown = !GhostShown;
    // The ghost key is read even with no level; the level then steps with the loop's tick count.
    if (CurrentLevel) CurrentLevel->StepPlay(TickCount);
}
void TCurrentLevelLoop::UpdateLevelSounds() {
    if (CurrentLevel) CurrentLevel->UpdateLevelSounds(true);
}
void TCurrentLevelLoop::CheckRestartTimer() {
    // The last step of a play tick: a run that finished in it is saved as
    // it stands at the tick's end, where a replay of it can be checked.
    SaveFinishedRun();
    if (CurrentLevel) CurrentLevel->CheckRestartTimer();
}
void TCurrentLevelLoop::RestartLevel() {
    if (CurrentLevel) CurrentLevel->RestartLevel(false, false);
}
// With no level, nothing is requested. The gate stands at the player's centre, or at the origin
// when the level has no player.
void TCurrentLevelLoop::RequestLevelSwitch(const std::string& name) {
    if (!CurrentLevel) return;
    const TRollix* p = CurrentLevel->Player();
    CurrentLevel->RequestLevelSwitch(SwitchGate, p ? p->Centre : TVec2{}, name, 0);
}
void TCurrentLevelLoop::CarryOutSwitch() {
    RecordSite(91401);
    TLevel* old = CurrentLevel;
    if (!old) return;
    // ResetTiming is set on entry, so timing resets even when the capture is not ready or the
    // switch is a teleport. Both of those return at once, and a teleport stays in the same level.
    // It is set again at the end, after a switch that may have loaded a level.
    ResetTiming = true;
    if (!old->CaptureSwitchFrame() || old->SwitchKind == SwitchTeleport) return;
    TLevel* now = nullptr;
    {
        const bool loading = GameMan && GameMan->SwitchNeedsLoading();
        // While a level loads, a TPresentAtOnce lives until this block ends, spanning the loading
        // picture and the switch.
        std::optional<TPresentAtOnce> atOnce;
        if (loading) {
            atOnce.emplace();
            old->DrawSwitchLoadingPicture();
        }
        now = GameMan ? GameMan->SwitchLevels() : nullptr;
    }
    if (!now) {
        // No game to switch in: the level plays again.
        old->RestartLevel(old->PlaysAutoReplay(), false);
        now = old;
    }
    // The new level captures its first picture in the next frame, then fades in.
    const TRollix* p = now->Player();
    // The arriving level takes the old level's switch kind, at its player's centre or, with no
    // player, at its camera.
    now->Arrive(old->SwitchKind, p ? p->Centre : TVec2{now->CameraX, now->CameraY});
    // Only a level that was left behind has its transition cleared.
    if (now != old) old->ClearTransition();
    ResetTiming = true;
}
void TCurrentLevelLoop::ClearKeyConsumed() {
    if (CurrentLevel) CurrentLevel->KeyConsumed = false;
}
void TCurrentLevelLoop::ClearRoundOver() {
    if (CurrentLevel) CurrentLevel->RoundOver = false;
}
void TCurrentLevelLoop::StartRound(int32_t length) {
    if (!CurrentLevel) return;
    CurrentLevel->StartRound(length);
    // Help left open is closed once the round starts.
    if (CurrentLevel->HelpOpen) CurrentLevel->CloseHelp();
}
void TCurrentLevelLoop::PrepareFrame() {
    if (CurrentLevel) CurrentLevel->PrepareFrameView();
}
void TCurrentLevelLoop::DrawLevel() {
    if (CurrentLevel) CurrentLevel->DrawLevel();
}
void TCurrentLevelLoop::ScreenResized(int32_t width, int32_t height) {
    if (CurrentLevel) CurrentLevel->SetScreenSize(width, height);
}
TMouseView TCurrentLevelLoop::MouseView() const {
    TMouseView v;
    // A default view while no level is current.
    if (!CurrentLevel) return v;
    v.ViewLeft = CurrentLevel->ViewLeft;
    v.ViewTop = CurrentLevel->ViewTop;
    v.ViewWidth = CurrentLevel->ViewWidth;
    v.ViewHeight = CurrentLevel->ViewHeight;
    v.PlayRect = CurrentLevel->View;
    return v;
}
