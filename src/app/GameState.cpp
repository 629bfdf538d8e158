// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GameState.h"

#include "app/LoopLevel.h"

#include <cstdio>

// Defines the program-wide state with its starting values, plus TPresentAtOnce, which sets the
// swap interval to 0 while it lives and restores it afterwards. Nesting works because an inner
// instance finds the interval already 0 and changes nothing.
bool StartPhase = true;
bool GameStarted = false;
bool FullScreen = false;
bool TestRun = false;
bool QuitRequested = false;
bool ShowPublisherLogo = false;
bool PublisherLogoDone = false;
int32_t ScreenWidth = DefaultWindowWidth, ScreenHeight = DefaultWindowHeight;

int32_t TickCount = 0;
int32_t TickMs = 0;
bool ResetTiming = false;
bool Paused = false;

std::function<void()> PresentFrame;
std::function<int32_t()> GetSwapInterval;
std::function<void(int32_t)> SetSwapInterval;

TPresentAtOnce::TPresentAtOnce() {
    // With no window the hooks are empty and the instance does nothing.
    if (!GetSwapInterval || !SetSwapInterval) return;
    Saved = GetSwapInterval();
    if (Saved == 0) return;
    SetSwapInterval(0);
    Changed = true;
}

TPresentAtOnce::~TPresentAtOnce() {
    // Only an instance that changed the interval puts the saved one back.
    if (Changed && SetSwapInterval) SetSwapInterval(Saved);
}

TLoopLevel* LoopLevel = nullptr;
TGameHooks GameHooks;

std::string TStateHash::Hex() const {
    char buf[17];
    // Always 16 lowercase hex digits, zero-padded; for example, 255 gives "00000000000000ff".
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(Value));
    return buf;
}
