// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "loop/MainWindow.h"
#include "app/LevelCatalogue.h"

#include "app/InputState.h"
#include "app/Paths.h"
#include "app/SiteTrace.h"
#include "assets/Font.h"
#include "assets/MassFile.h"
#include "loop/MainLoop.h"
#include "render/RenderContext.h"

// The game's title followed by nine blanks, as its window caption.
const std::string GameTitle = "Rollix";
std::string WindowTitle = GameTitle + std::string(9, ' ');
int32_t ScreenBits = 32, ScreenFrequency = 60;
bool FocusLost = false;
TShutdownHooks ShutdownHooks;

namespace {
TMouseView CurrentMouseView() {
    return LoopLevel ? LoopLevel->MouseView() : TMouseView{};
}
// Set by MarkGameStarted to whether the game started full screen, so ShutdownGame restores the
// display mode even if FullScreen was cleared since.
bool DisplayModeChanged = false;
} // namespace

void FormKeyDown(int32_t virtualKey) {
    RecordSite(13101);
    // Backspace in an active text field is used up only when EraseCharacter reports an erase;
    // otherwise it falls through and is recorded as a key like any other.
    if (LoopLevel && ActiveTextInput && virtualKey == Vk::Back && EraseCharacter()) return;
    // Pause never reaches SetKey; it flips Paused and raises ResetTiming on both edges.
    if (virtualKey == Vk::Pause) {
        // Leaving a pause turns back on a timer that ApplicationDeactivate may have stopped.
        if (Paused && !TimerEnabled) TimerEnabled = true;
        Paused = !Paused;
        ResetTiming = true;
        return;
    }
    // With no level to open a menu in, Escape is the way out.
    if (virtualKey == Vk::Escape && !LoopLevel && !StartPhase) QuitRequested = true;
    // Every other key, Escape included, is recorded as held.
    SetKey(virtualKey, true);
}

void FormKeyUp(int32_t virtualKey) {
    RecordSite(13102);
    SetKey(virtualKey, false);
}

void FormKeyPress(uint32_t character) {
    RecordSite(13103);
    // Typed characters go only to a level; before one exists they are dropped.
    if (!LoopLevel) return;
    TypeCharacter(character);
}

void FormMouseDown(int32_t button, int32_t x, int32_t y, uint32_t shift) {
    RecordSite(13104);
    // The first click after focus was lost only clears FocusLost: it is neither recorded as a key
    // nor passed to the level.
    if (FocusLost) {
        FocusLost = false;
        return;
    }
    // Buttons 0 to 2 map to consecutive key codes, e.g. middle (2) is KeyMouseLeft + 2; other
    // button numbers still reach the level's mouse event.
    if (button >= MouseButtonLeft && button <= MouseButtonMiddle) SetKey(KeyMouseLeft + button, true);
    if (LoopLevel) MouseEvent(x, y, shift, CurrentMouseView());
}

void FormMouseUp(int32_t button, int32_t x, int32_t y, uint32_t shift) {
    RecordSite(13105);
    // Release is not gated by FocusLost, so the release of a swallowed click still clears its key.
    if (button >= MouseButtonLeft && button <= MouseButtonMiddle) SetKey(KeyMouseLeft + button, false);
    if (LoopLevel) MouseEvent(x, y, shift, CurrentMouseView());
}

void FormMouseMove(int32_t x, int32_t y, uint32_t shift) {
    RecordSite(13106);
    // Movement is noted even when no level exists to receive it.
    NoteMouseMove(x, y);
    if (LoopLevel) MouseEvent(x, y, shift, CurrentMouseView());
}

void FormMouseWheelUp() {
    RecordSite(13107);
    // The wheel handlers only ever set their keys; nothing here releases them.
    SetKey(KeyWheelUp, true);
}

void FormMouseWheelDown() {
    RecordSite(13108);
    SetKey(KeyWheelDown, true);
}

void FormResize(int32_t width, int32_t height) {
    RecordSite(13109);
    // A size such as 0 × 600 leaves ScreenWidth and ScreenHeight as they were.
    if (width < 1 || height < 1) return;
    ScreenWidth = width;
    ScreenHeight = height;
    ForceViewport = true;
    // The viewport is forced either way; the level hears of the new size only once a render
    // context exists.
    if (LoopLevel && RenderContextReady()) LoopLevel->ScreenResized(width, height);
}

void ApplicationActivate() {
    RecordSite(13110);
    // Keys held when focus left are dropped so none stays stuck, the joystick resets when its hook
    // is installed, and the timer runs again.
    ClearKeys();
    if (LoopHooks.ResetJoystick) LoopHooks.ResetJoystick();
    TimerEnabled = true;
}

void ApplicationDeactivate() {
    RecordSite(13111);
    // During the start phase deactivation changes nothing: FocusLost stays clear and the timer
    // keeps running.
    if (StartPhase) return;
    FocusLost = true;
    // Full screen (not a test) stops until the game is active again.
    if (FullScreen && !TestRun) TimerEnabled = false;
}

std::string CheckStartLevels() {
    RecordSite(13112);
    // The archive set is checked before the main map; an empty result means both passed.
    if (MassFile.Files.empty())
        // Short lines: a message box does not wrap them.
        return "No game data was found in " + AppDir +
               "\nThe game needs its archive Rollix.msf there,\nin ../share/rollix beside the program,\nor "
               "in "
               "rollix/ under a folder of XDG_DATA_DIRS\n(or name the folder with --data DIR).";
    if (!MassFileExists(AppDir + "Levels\\Zestars.map"))
        return "The game data in " + AppDir +
               " has no main level (Levels\\Zestars.map).\nThe game cannot start without it.";
    return "";
}

std::string FirstLevelName() {
    RecordSite(13113);
    // A test run always starts on the main level, skipping both logos.
    if (TestRun) return SpecialLevels.MainLevel;
    // The publisher logo plays only when asked for, not yet shown, and present in the archive;
    // otherwise the maker logo is tried next.
    if (ShowPublisherLogo && !PublisherLogoDone &&
        MassFileExists(AppDir + "Levels\\" + SpecialLevels.PublisherLogo))
        return SpecialLevels.PublisherLogo;
    // A missing logo level just falls back to the main level.
    if (MassFileExists(AppDir + "Levels\\" + SpecialLevels.MakerLogo)) return SpecialLevels.MakerLogo;
    return SpecialLevels.MainLevel;
}

void MarkGameStarted() {
    RecordSite(13114);
    GameStarted = true;
    DisplayModeChanged = FullScreen;
    ResetTiming = true;
}

void ShutdownGame() {
    RecordSite(13115);
    // Each piece goes once, whatever fails on the way.
    auto run = [](std::function<void()>& hook) {
        if (hook) GuardErrors(hook);
    };
    if (GameStarted) {
        GameStarted = false;
        // LoopLevel is cleared before any manager is freed, so the input handlers, which test it,
        // see no level from then on.
        LoopLevel = nullptr;
        run(ShutdownHooks.FreeGameMan);
        run(ShutdownHooks.FreeSoundMan);
        run(ShutdownHooks.FreeMusicMan);
        run(ShutdownHooks.ReleaseTextures);
        run(ShutdownHooks.ReleaseContext);
        MubFont.reset();
    }
    // Both flags are cleared before restoring, so a repeated call does not restore the display
    // mode twice.
    if (DisplayModeChanged || FullScreen) {
        DisplayModeChanged = false;
        FullScreen = false;
        run(ShutdownHooks.RestoreDisplayMode);
    }
}

std::string PerformanceVerdict(int32_t averageFrameMs) {
    // An average of 40 ms or more, under 25 frames a second, gets the warning; 39 ms still counts
    // as optimal.
    if (averageFrameMs > 39)
        return "Settings are not optimal to play game. Select another display mode or lower texture quality.";
    return "These settings are optimal to play game. You may choose higher display mode or better texture "
           "quality.";
}

void ReturnToStartForm(const std::function<void(const std::string&)>& showMessage) {
    RecordSite(13116);
    TimerEnabled = false;
    StartPhase = true;
    ShutdownGame();
    // The average is read after shutdown; with no frames counted AverageFrameTime gives the sum
    // itself instead of dividing by zero.
    const std::string verdict = PerformanceVerdict(AverageFrameTime());
    if (showMessage) showMessage(verdict);
}

void ResetMainWindow() {
    // Restores the window-side flags, sizes and caption to their start values and drops all
    // shutdown hooks.
    WindowTitle = GameTitle + std::string(9, ' ');
    StartPhase = true;
    GameStarted = false;
    FullScreen = false;
    TestRun = false;
    QuitRequested = false;
    ShowPublisherLogo = false;
    PublisherLogoDone = false;
    ScreenWidth = DefaultWindowWidth;
    ScreenHeight = DefaultWindowHeight;
    ScreenBits = 32;
    ScreenFrequency = 60;
    FocusLost = false;
    DisplayModeChanged = false;
    ShutdownHooks = TShutdownHooks{};
}
