// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed game: SDL events become the main window's handlers, and the
// loop sleeps until the next tick is due (or until an event comes), calling
// the main loop's timer event about every millisecond while the window is
// active and waiting for events while it is minimized.
#pragma once

#include "platform/GameWindow.h"
#include "platform/SingleInstance.h"
#include "platform/TimedRun.h"

#include <functional>
#include <string>
#include <vector>

struct TGameStartOptions {
    TWindowOptions Window;
    bool SingleInstance = true;
    TTimedRunOptions Run; // a scripted, timed run with screenshots
    // The start and options windows come first; otherwise the game starts at once.
    bool StartWindow = false;
    // --perf-test: the performance test straight away; its figures are printed
    // and the game ends with it.
    bool PerfTest = false;
    // The sound devices for the options, and the start window's audio check
    // (true when a device opens); the executable supplies both.
    std::function<std::vector<std::string>()> ListSoundDevices;
    std::function<bool()> AudioCheck;
};

// The figures of a performance test as --perf-test prints them.
std::string PerformanceReport(int32_t frames, int32_t sumMs, int32_t minMs);

// Opens the window and plays until the window closes (or a timed run ends,
// printing its screenshots and frame statistics). The exit code.
int RunWindowedGame(const TGameStartOptions& options);

// One SDL event in game terms.
void HandleSdlEvent(const SDL_Event& event, TGameWindow& window);

// Decodes UTF-8 text into code points; a broken sequence gives U+FFFD.
std::u32string DecodeUtf8(const char* text);
