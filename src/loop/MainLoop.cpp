// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "loop/MainLoop.h"
#include "app/LevelCatalogue.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/MassFile.h"
#include "loop/MainWindow.h"
#include "render/FrameProfile.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <chrono>

// Milliseconds measured but not yet spent on a whole tick, carried between ScheduleTicks calls.
int32_t TickRemainder = 0;
uint32_t LastTickTime = 0;
bool TimerEnabled = false;

// FrameTimeMin at -1 means no frame time has been sampled since the last reset.
int32_t FrameTimeLast = 0, FrameTimeMin = -1, FrameTimeSum = 0, FrameTimeCount = 0;
// A FrameStamp of 0 means no earlier frame, so the next RecordFrameTime only stamps.
uint32_t FrameStamp = 0;

TLoopHooks LoopHooks;

// How many ticks run for each scheduled tick; TimerBody treats values below 1 as 1.
int32_t TickSpeed = 1;

namespace {
TMilliClock Clock;

// Milliseconds since the first call, because start is set on first use. The uint32_t cast wraps
// after about 49.7 days, and ScheduleTicks turns that backward jump into 0.
uint32_t SteadyMillis() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return uint32_t(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

// A hook that is not set counts as false.
bool Hook(const std::function<bool()>& f) {
    return f && f();
}
void Call(const std::function<void()>& f) {
    if (f) f();
}
} // namespace

void SetMilliClock(TMilliClock clock) {
    Clock = std::move(clock);
}

uint32_t MilliClock() {
    // An empty clock, as set by ResetMainLoop or an empty SetMilliClock, falls back to the steady
    // clock.
    return Clock ? Clock() : SteadyMillis();
}

void StartTickClock() {
    RecordSite(12001);
    LastTickTime = MilliClock();
    TickRemainder = 0;
}

// Elapsed time is added to the remainder and split into whole ticks. For example, with a 10 ms
// tick, a 3 ms remainder and 25 ms elapsed, the total of 28 gives TickCount 2 and a new remainder
// of 8.
void ScheduleTicks(bool levelCurrent) {
    RecordSite(12002);
    uint32_t now = MilliClock();
    // A clock that wrapped or went backwards gives 0.
    int64_t elapsed = int64_t(now) - int64_t(LastTickTime);
    if (elapsed < 0) elapsed = 0;
    // The clamp keeps a long stall from producing a burst of ticks.
    if (elapsed > MaxElapsedMs) elapsed = MaxElapsedMs;
    TickMs = int32_t(elapsed);
    LastTickTime = now;
    TickRemainder += TickMs;
    if (TickRemainder < 0) TickRemainder = 0;
    TickCount = TickRemainder / TickLengthMs;
    TickRemainder -= TickLengthMs * TickCount;
    // After loads and switches exactly one tick of standard length runs, whatever time passed; the
    // remainder computed above is kept.
    if (ResetTiming) {
        ResetTiming = false;
        TickCount = 1;
        TickMs = TickLengthMs;
    }
    // With a level current, a backlog above CatchUpLimit is dropped and only one tick runs.
    if (levelCurrent && TickCount > CatchUpLimit) TickCount = 1;
}

void RecordFrameTime() {
    RecordSite(12003);
    uint32_t now = MilliClock();
    // The sample is -1 on the first frame or when the clock went back; then the call only stamps
    // the time.
    int64_t sample = (FrameStamp != 0 && FrameStamp <= now) ? int64_t(now) - int64_t(FrameStamp) : -1;
    FrameStamp = now;
    if (sample < 0) return;
    if (sample > INT32_MAX / 4) sample = INT32_MAX / 4;
    FrameTimeLast = int32_t(sample);
    // The first valid sample sets only the minimum and is left out of the average.
    if (FrameTimeMin < 0) {
        FrameTimeMin = FrameTimeLast;
        return;
    }
    if (FrameTimeLast < FrameTimeMin) FrameTimeMin = FrameTimeLast;
    // Once the sum would overflow, further samples stop counting toward the average, while the
    // last and minimum values still update.
    if (FrameTimeSum <= INT32_MAX - FrameTimeLast) {
        FrameTimeSum += FrameTimeLast;
        FrameTimeCount += 1;
    }
}

void ResetFrameStats() {
    RecordSite(12004);
    FrameTimeLast = 0;
    FrameTimeMin = -1;
    FrameTimeSum = 0;
    FrameTimeCount = 0;
}

int32_t AverageFrameTime() {
    // The sum grows only together with the count, so with no counted samples the result is 0.
    return FrameTimeCount > 0 ? FrameTimeSum / FrameTimeCount : FrameTimeSum;
}

void ApplySkipKeys(TLoopLevel& level) {
    RecordSite(12005);
    const std::string name = level.FileName();
    const bool joystick = Hook(LoopHooks.JoystickEnabled);
    const bool menuButton = joystick && Hook(LoopHooks.JoystickMenuPressed);
    // Mouse buttons count while they are held, but keys count only as new presses.
    bool anyKey = menuButton || IsKeyDown(KeyMouseLeft) || IsKeyDown(KeyMouseRight);
    for (int32_t vk : {Vk::Escape, Vk::Space, Vk::Return, Vk::F1, Vk::Control, Vk::Up, Vk::Left, Vk::Right})
        anyKey = anyKey || IsNewPress(vk);
    const bool escape = IsNewPress(Vk::Escape) || menuButton;
    // A skip out of a logo level.
    if (anyKey) {
        if (name == SpecialLevels.PublisherLogo) {
            // Raising the first score to 100 reaches the FirstScore threshold that TimerBody waits
            // for before it starts the game again.
            level.AddFirstScore(100);
            return;
        }
        if (name == SpecialLevels.MakerLogo) {
            level.RequestLevelSwitch(SpecialLevels.MainLevel);
            return;
        }
        if (name == SpecialLevels.Intro) {
            level.RequestLevelSwitch(SpecialLevels.MainMenu);
            return;
        }
    }
    // Escape does nothing further in a test run.
    if (!escape || TestRun) return;
    if (name == SpecialLevels.MainMenu || name == "testing.map" || name == "Testing.map") return;
    if (name == SpecialLevels.Outro) {
        level.RequestLevelSwitch(SpecialLevels.LevelChoice);
    } else if (name == SpecialLevels.LevelChoice) {
        // The level choice goes back to the main menu only from its first page.
        if (level.MenuPage() == 0) level.RequestLevelSwitch(SpecialLevels.MainMenu);
    } else if (level.RoundOver()) {
        level.ClearRoundOver();
        level.StoreRoundRecord();
        level.RestartLevel();
        level.OpenGameMenu();
    } else if (level.GameMenuOpen()) {
        level.GameMenuBack();
    } else {
        level.OpenGameMenu();
    }
}

// TickCount and TickMs are forced to one standard tick so that hooks and steps see a single tick.
// The result is false when a menu or round-over screen just closed or a level switch is due, and
// TimerBody then stops its batch.
bool RunOneTick(TLoopLevel& level) {
    RecordSite(12006);
    TickCount = 1;
    TickMs = TickLengthMs;
    if (LoopHooks.BeforeTick) LoopHooks.BeforeTick(level);
    if (level.GameMenuOpen() && !level.HelpOpen()) {
        level.StepGameMenu();
        level.UpdateLevelSounds();
        // The key that closed the menu stays a new press for the next tick.
        if (!level.GameMenuOpen()) return false;
    } else if (level.HelpOpen()) {
        level.UpdateLevelSounds();
    } else if (level.RoundOver()) {
        level.StepRoundOver();
        // When the round-over screen closes, the rest of the batch waits, as with the menu above.
        if (!level.RoundOver()) return false;
    } else {
        level.StepPlay();
        level.UpdateLevelSounds();
        level.CheckRestartTimer();
        // The round's result is kept as its clock runs out, before any key.
        if (level.RoundOver()) level.StoreRoundRecord();
    }
    const bool joystick = Hook(LoopHooks.JoystickEnabled);
    if (joystick) Call(LoopHooks.PollJoystick);

    // Skip keys are not read during a cross-fade, after a step consumed the key, or while help is
    // open.
    if (!level.CrossFadeRunning() && !level.KeyConsumed() && !level.HelpOpen()) ApplySkipKeys(level);
    level.ClearKeyConsumed();

    // Any new press closes help, and the keys are cleared so that the closing press is not acted
    // on again.
    if (level.HelpOpen() && (AnyNewPress() || (joystick && Hook(LoopHooks.JoystickAnyPressed)))) {
        level.CloseHelp();
        ClearKeys();
        Call(LoopHooks.ResetJoystick);
    } else if (level.ListedGameLevel() && !level.CrossFadeRunning() && !level.HelpOpen() &&
               IsNewPress(Vk::F1)) {
        level.ShowHelp();
    }
    // EndTick comes after every key read of the tick.
    EndTick();
    return !(level.SwitchDue() || level.CapturePending());
}

void DrawFrame(TLoopLevel& level) {
    level.PrepareFrame();
    BeginFrame();
    ProfilePass("clear");
    Renderer().Clear(Gl::ColorBufferBit | Gl::DepthBufferBit);
    level.DrawLevel();
    Renderer().Finish();
}

// When a switch is due, the drawn frame is not presented; the switch is carried out instead, and
// the next schedule runs exactly one tick.
void RenderFrame(TLoopLevel& level) {
    RecordSite(12007);
    DrawFrame(level);
    if (!level.SwitchDue() && !level.CapturePending()) {
        Call(PresentFrame);
        return;
    }
    level.CarryOutSwitch();
    ResetTiming = true;
}

namespace {
void TimerBody(int32_t lagMs) {
    if (StartPhase) {
        Call(LoopHooks.StartPhaseEvent);
        return;
    }
    if (!LoopLevel) return;
    Renderer().ColorMask(true, true, true, true);
    if (LoopHooks.IdleHook) LoopHooks.IdleHook(lagMs);
    if (Paused) return;
    ScheduleTicks(true);
    // With no ticks due, a running level draws nothing; a level that is not running still draws a
    // frame.
    if (TickCount <= 0 && LoopLevel->Running()) return;
    if (TestRun) RecordFrameTime();

    // Scheduled ticks are multiplied by the speed: TickCount 2 with TickSpeed 4 runs up to 8
    // ticks. TickCount then holds this total even when a switch ends the batch early.
    const int32_t n = TickCount * std::max(TickSpeed, 1);
    for (int32_t i = 0; i < n && LoopLevel; ++i)
        if (!RunOneTick(*LoopLevel)) break;
    TickCount = n;
    if (!LoopLevel) return;

    Call(LoopHooks.MusicFrame);
    // The same fixed seed that RunScriptedTicks sets after each tick, so windowed and headless
    // runs keep the generator in step.
    Seed(100);
    RenderFrame(*LoopLevel);
    // A switch carried out in RenderFrame may leave no current level.
    if (!LoopLevel) return;
    TLoopLevel& level = *LoopLevel;
    // Frame statistics are reset through a level's first 100 ticks, so its start-up frames are
    // kept out of them.
    if (level.TickCounter() < 100) ResetFrameStats();
    UpdateGameMouse(n, level.MouseView());

    if (TestRun && level.TickCounter() > 1000) {
        Call(LoopHooks.ReturnToStartForm);
        return;
    }
    if (QuitRequested) {
        TimerEnabled = false;
        Call(LoopHooks.CloseWindow);
        return;
    }
    // PublisherLogoDone makes this handover to StartGame happen only once.
    if (ShowPublisherLogo && !PublisherLogoDone && !TestRun && UpperAnsi(level.FileName()) == "ULMARA.MAP" &&
        level.FirstScore() >= 100) {
        PublisherLogoDone = true;
        Call(LoopHooks.StartGame);
    }
}
} // namespace

void Timer1Timer(int32_t lagMs) {
    RecordSite(12008);
    GuardErrors([&] { TimerBody(lagMs); });
}

void ResetMainLoop() {
    TickCount = 0;
    TickSpeed = 1;
    TickMs = 0;
    TickRemainder = 0;
    LastTickTime = 0;
    ResetTiming = false;
    Paused = false;
    TimerEnabled = false;
    ResetFrameStats();
    // ResetFrameStats leaves FrameStamp alone, so it is cleared here to make the next frame only
    // stamp.
    FrameStamp = 0;
    LoopLevel = nullptr;
    LoopHooks = TLoopHooks{};
    PresentFrame = nullptr;
    GetSwapInterval = nullptr;
    SetSwapInterval = nullptr;
    Clock = nullptr;
}
