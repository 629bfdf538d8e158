// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GameLoop.h"

#include "app/InputState.h"
#include "app/Log.h"
#include "app/SiteTrace.h"
#include "assets/Texts.h"
#include "audio/MusicMan.h"
#include "game/Settings.h"
#include "level/MenuGame.h"
#include "loop/GameHooks.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "platform/FrontEndWindow.h"
#include "platform/GlDrivers.h"
#include "platform/KeyMap.h"
#include "platform/OpenUrl.h"
#include "platform/SdlJoystick.h"
#include "render/RenderContext.h"
#include "render_gl/DepthOrderBackend.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {
// Cleared by minimize or hide and set again by restore, show or expose; while it is false the main
// loop neither calls the timer nor picks a short wait.
bool WindowActive = true; // shown and not minimized

// Reads the buttons held at the moment of the call, not those recorded in the event, and turns
// left and right into the game's shift flags; the middle button sets no flag.
uint32_t ShiftState() {
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    uint32_t shift = 0;
    if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) shift |= ShiftLeftButton;
    if (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) shift |= ShiftRightButton;
    return shift;
}

int32_t GameButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return MouseButtonLeft;
    case SDL_BUTTON_RIGHT:
        return MouseButtonRight;
    case SDL_BUTTON_MIDDLE:
        return MouseButtonMiddle;
    default:
        return -1;
    }
}

// The drawable size is in pixels, so on a high-DPI display it can be larger than the window size;
// ForceViewport is raised together with the new size.
void UpdateScreenSize(TGameWindow& window) {
    int32_t w, h;
    window.DrawableSize(w, h);
    FormResize(w, h);
    ForceViewport = true;
}

// With no level yet the window still shows a cleared frame now and then.
void DrawEmptyFrame(TGameWindow& window) {
    if (!RenderContextReady()) return;
    FrameView.ViewWidth = ScreenWidth;
    FrameView.ViewHeight = ScreenHeight;
    SetViewport(ScreenWidth, ScreenHeight);
    Renderer().ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    Renderer().Clear(Gl::ColorBufferBit | Gl::DepthBufferBit);
    window.Present();
}
} // namespace

// Reads a NUL-terminated string byte by byte; a lead byte gives the count of continuation bytes, 0
// to 3, and a null pointer gives an empty result.
std::u32string DecodeUtf8(const char* text) {
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (p && *p) {
        unsigned char c = *p;
        // The top bits choose the length: 110xxxxx has one extra byte, 1110xxxx two, 11110xxx
        // three; a stray continuation byte or any byte from 0xF8 up gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07. For "é" (0xC3 0xA9)
        // this gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        int i = 1;
        for (; i <= extra; ++i) {
            // A terminating NUL also fails this test, so a sequence cut short by the end of the
            // string never reads past it.
            if ((p[i] & 0xC0) != 0x80) break;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // A short sequence yields one U+FFFD and skips only the bytes already consumed; the byte
        // that broke it is read again as a new lead byte.
        if (i <= extra) {
            out.push_back(0xFFFD);
            p += i;
            continue;
        }
        out.push_back(cp);
        p += extra + 1;
    }
    return out;
}

// Joystick plug and unplug events are taken first; window events for any other window are ignored.
void HandleSdlEvent(const SDL_Event& e, TGameWindow& window) {
    RecordSite(14401);
    if (HandleJoystickHotPlug(e)) return;
    switch (e.type) {
    case SDL_QUIT:
        QuitRequested = true;
        break;
    case SDL_KEYDOWN: {
        int32_t vk = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
        if (vk == 0) break;
        // Held keys repeat only for erasing a name; a repeated Pause would flicker.
        if (e.key.repeat && vk != Vk::Back) break;
        FormKeyDown(vk);
        break;
    }
    case SDL_KEYUP: {
        int32_t vk = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
        if (vk != 0) FormKeyUp(vk);
        break;
    }
    case SDL_TEXTINPUT:
        for (char32_t ch : DecodeUtf8(e.text.text))
            FormKeyPress(uint32_t(ch));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int32_t x = 0, y = 0;
        // Coordinates come in window units and are converted to drawable pixels; when the
        // conversion fails the click is dropped.
        if (!window.ToPixels(e.button.x, e.button.y, x, y)) break;
        int32_t button = GameButton(e.button.button);
        if (button < 0) break;
        if (e.type == SDL_MOUSEBUTTONDOWN)
            FormMouseDown(button, x, y, ShiftState());
        else
            FormMouseUp(button, x, y, ShiftState());
        break;
    }
    case SDL_MOUSEMOTION: {
        int32_t x = 0, y = 0;
        if (window.ToPixels(e.motion.x, e.motion.y, x, y)) FormMouseMove(x, y, ShiftState());
        break;
    }
    case SDL_MOUSEWHEEL: {
        // A flipped direction has its sign inverted so dy keeps one meaning; only the sign counts,
        // giving one wheel call per event however far it turned.
        int32_t dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (dy > 0) FormMouseWheelUp();
        if (dy < 0) FormMouseWheelDown();
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.windowID != window.WindowId()) break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            QuitRequested = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateScreenSize(window);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            ApplicationActivate();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            ApplicationDeactivate();
            if (!FullScreen && !StartPhase) {
                // Windowed: a pointer still over the window brings it back to the front.
                int mx, my, wx, wy, ww, wh;
                SDL_GetGlobalMouseState(&mx, &my);
                SDL_GetWindowPosition(window.Handle(), &wx, &wy);
                SDL_GetWindowSize(window.Handle(), &ww, &wh);
                if (mx >= wx && mx <= wx + ww && my >= wy && my <= wy + wh) SDL_RaiseWindow(window.Handle());
            } else if (FullScreen && !TestRun) {
                SDL_MinimizeWindow(window.Handle());
            }
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            WindowActive = false;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            WindowActive = true;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

int RunWindowedGame(const TGameStartOptions& options) {
    RecordSite(14402);
    TSingleInstance instance;
    // Acquire failing with no error means another instance holds it: that one is woken and this
    // start ends with 0. A failure with an error is only logged and the game starts anyway.
    if (options.SingleInstance) {
        std::string error;
        const std::string dir = RuntimeDir();
        if (!instance.Acquire(dir, error)) {
            if (!error.empty()) {
                LogLine("single instance: " + error);
            } else {
                TSingleInstance::WakeRunning(dir);
                LogLine("Rollix is already running; it was brought to the front");
                return 0;
            }
        }
    }

    TSdlVideo video;
    if (!video.Ready()) {
        ShowMessage("Rollix", "The game window cannot be opened: " + video.Error());
        return 1;
    }
    // The settings, with the display's current mode as the default one.
    if (!SettingsPath.empty()) {
        SDL_DisplayMode desktop{};
        TDisplayModeInfo current{DefaultWindowWidth, DefaultWindowHeight, 32, 0, 0};
        if (SDL_GetNumVideoDisplays() > 0 && SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            current = {desktop.w, desktop.h, int32_t(SDL_BITSPERPIXEL(desktop.format)), desktop.refresh_rate,
                       0};
        LoadSettingsFile(current);
        ApplySettings();
        SetLanguage(Settings.Language);
    }
    TGameWindow window;
    // The handler captures window by reference and is cleared before window goes out of scope.
    SetFatalErrorHandler(
        [&window](const std::string& message) { ShowMessage("Rollix", message, window.Handle()); });
    SetStopTimerHandler([] { TimerEnabled = false; });

    // Checked before any window opens; a non-empty result names what is missing and ends the run
    // with 1.
    const std::string missing = CheckStartLevels();
    if (!missing.empty()) {
        ShowMessage("Rollix", missing);
        return 1;
    }

    TWindowOptions winOptions = options.Window;
    winOptions.Title = WindowTitle;
    std::string error;
    if (!window.Create(winOptions, error)) {
        ShowMessage("Rollix", error);
        return 1;
    }
    // The driver stays loaded to the end, so what it keeps for itself is
    // never mistaken for the game's own leaks.
    KeepGlDriversLoaded();
    FullScreen = window.IsFullScreen();
    UpdateScreenSize(window);

    GameHooks.CreateRenderContext = [] { PrepareRenderContext(MakeGlRenderBackend()); };
    ShutdownHooks.ReleaseTextures = [] { ReleaseGameTextures(); };
    ShutdownHooks.ReleaseContext = [] { ReleaseRenderContext(); };
    ShutdownHooks.RestoreDisplayMode = [&window] { window.RestoreDisplayMode(); };
    TTimedRun run(options.Run);
    if (run.Active()) LoopHooks.BeforeTick = [&run](TLoopLevel&) { run.BeforeTick(MilliClock()); };
    // Without a timed run a frame is only swapped; with one, the run sees each frame before and
    // after presentation and ends the game when it is over.
    PresentFrame = [&window, &run] {
        if (!run.Active()) {
            window.Present();
            return;
        }
        int32_t w = 0, h = 0;
        window.DrawableSize(w, h);
        const uint32_t before = MilliClock();
        run.BeforePresent(before, w, h);
        const uint32_t saving = MilliClock() - before; // a screenshot is not the game's frame time
        window.Present();
        run.AfterPresent(MilliClock(), saving);
        if (run.Over()) QuitRequested = true;
    };
    // The loading pictures present at once and the display's wait comes back after.
    GetSwapInterval = [] { return int32_t(SDL_GL_GetSwapInterval()); };
    // Adaptive sync (-1) that the driver refuses falls back to plain vsync; a refused other
    // interval is left as it is.
    SetSwapInterval = [](int32_t interval) {
        if (SDL_GL_SetSwapInterval(interval) != 0 && interval == -1) SDL_GL_SetSwapInterval(1);
    };
    LoopHooks.CloseWindow = [] { QuitRequested = true; };
    // The music streams between the ticks and the frame of a timer event.
    LoopHooks.MusicFrame = [] { MusicMan.Tick(false); };
    LoopHooks.IdleHook = [&window](int32_t lag) {
        int mx = 0, my = 0, px = 0, py = 0;
        SDL_GetMouseState(&mx, &my);
        // The same pixel units as the mouse messages.
        if (!window.ToPixels(mx, my, px, py)) return;
        // The cursor is hidden while UpdateCursorIdle reports it idle for the pointer's position
        // in drawable pixels.
        window.SetCursorVisible(!UpdateCursorIdle(lag, px, py));
    };
    // The controllers: SDL's mapping database and the player's own file in
    // the settings folder; the first controller there is, and whichever comes
    // when it is unplugged.
    TSdlJoystickSystem joysticks;
    if (joysticks.Ready()) {
        if (!SettingsPath.empty())
            LoadControllerMappings(
                std::filesystem::path(SettingsPath).replace_filename("gamecontrollerdb.txt"));
        for (int i = 0; i < SDL_NumJoysticks() && !Joystick.Present; ++i)
            Joystick.Create(TSdlJoystickDevice::Open(i));
    }
    LoopHooks.JoystickEnabled = [] { return Joystick.Present; };
    LoopHooks.PollJoystick = [] { Joystick.Poll(); };
    LoopHooks.JoystickMenuPressed = [] { return Joystick.Pressed(JoyBindings.Menu); };

    // The start window and the options, in charge until play is chosen.
    TFrontEnd frontEnd;
    TFrontEndWindow frontWindow(frontEnd);
    // The machine description fills the options' lists; when ImGui cannot be set up the front
    // window stays closed, and the first start-phase event hands over at once.
    if (options.StartWindow) {
        TFrontEndMachine machine = DescribeMachine();
        if (options.ListSoundDevices) machine.SoundDevices = options.ListSoundDevices();
        frontEnd.AudioCheck = options.AudioCheck;
        frontEnd.Load(machine);
        if (!frontWindow.Open(window)) LogLine("the start window cannot be drawn; the game starts at once");
    }
    // Leaves the start phase: applies the chosen mode, sizes the window and starts the game. True
    // is passed for the performance test, which takes the chosen mode's size even in a window.
    const auto handOver = [&](bool test) {
        RecordSite(14403);
        TestRun = test;
        if (frontWindow.IsOpen()) {
            // The chosen mode's size in full screen or for the test, else 800 × 600.
            const TDisplayModeInfo mode = frontEnd.Chosen();
            const bool full = Settings.PlayFullscreen;
            // A normal windowed start ignores the chosen mode's size, and a mode with zero width
            // or height falls back to the default size too.
            const bool modeSize = (full || test) && mode.Width > 0 && mode.Height > 0;
            const int32_t w = modeSize ? mode.Width : DefaultWindowWidth;
            const int32_t h = modeSize ? mode.Height : DefaultWindowHeight;
            ScreenBits = mode.Bits > 0 ? mode.Bits : 32;
            ScreenFrequency = mode.Refresh;
            if (full) {
                // On failure StartPhase stays true, so the start window keeps control and shows
                // the options again with a message instead of starting the game.
                if (!window.SetFullScreenMode(frontEnd.MonitorSelection,
                                              {w, h, ScreenBits, ScreenFrequency})) {
                    // Back to the options with the message.
                    TestRun = false;
                    frontEnd.QuitOnClose = true;
                    frontEnd.Confirmed = false;
                    frontEnd.OpenOptions();
                    frontEnd.Message = Text(836);
                    return;
                }
            } else {
                SDL_SetWindowSize(window.Handle(), w, h);
                SDL_SetWindowPosition(window.Handle(),
                                      SDL_WINDOWPOS_CENTERED_DISPLAY(frontEnd.MonitorSelection),
                                      SDL_WINDOWPOS_CENTERED_DISPLAY(frontEnd.MonitorSelection));
            }
            FullScreen = full;
        }
        // StartPhase is cleared before the size is refreshed and the game started, so from here
        // events go to HandleSdlEvent.
        StartPhase = false;
        UpdateScreenSize(window);
        StartGame();
    };
    const auto act = [&](TFrontAction action) {
        switch (action) {
        case TFrontAction::Play:
            handOver(false);
            break;
        case TFrontAction::Test:
            handOver(true);
            break;
        case TFrontAction::WebPage:
            OpenWebAddress(GameWebPageUrl);
            break;
        case TFrontAction::Exit:
            QuitRequested = true;
            break;
        default:
            break;
        }
    };
    uint32_t lastFrontFrame = 0;
    // Runs on each start-phase event of the main loop. lastFrontFrame 0 means no frame drawn yet,
    // and unsigned subtraction keeps the 15 ms limit right when the clock wraps.
    LoopHooks.StartPhaseEvent = [&] {
        if (!frontWindow.IsOpen()) {
            handOver(options.PerfTest);
            return;
        }
        const uint32_t now = MilliClock();
        if (lastFrontFrame != 0 && now - lastFrontFrame < 15) return;
        lastFrontFrame = now;
        TFrontAction action = TFrontAction::None;
        if (Joystick.Present) {
            Joystick.Poll();
            action = frontWindow.JoystickInputs();
        }
        const TFrontAction clicked = frontWindow.Draw();
        window.Present();
        // A joystick action wins over a click in the same frame; the action runs only after the
        // frame is presented.
        act(action != TFrontAction::None ? action : clicked);
    };
    // After the performance test: its figures, and back to the start window
    // with the verdict (or, for --perf-test, the end).
    LoopHooks.ReturnToStartForm = [&] {
        const int32_t frames = FrameTimeCount, sum = FrameTimeSum, least = FrameTimeMin;
        std::string verdict;
        ReturnToStartForm([&](const std::string& text) { verdict = text; });
        TestRun = false;
        std::fputs(PerformanceReport(frames, sum, least).c_str(), stdout);
        std::fflush(stdout);
        // With --perf-test, or with no start window to return to, the run ends after the report.
        if (options.PerfTest || !frontWindow.IsOpen()) {
            QuitRequested = true;
            return;
        }
        // Otherwise FullScreen is cleared, the window returns to the default size, and the options
        // open with a verdict text chosen by the same 39 ms limit as PerformanceReport.
        FullScreen = false;
        SDL_SetWindowSize(window.Handle(), DefaultWindowWidth, DefaultWindowHeight);
        UpdateScreenSize(window);
        frontEnd.Confirmed = false;
        frontEnd.QuitOnClose = true;
        frontEnd.OpenOptions();
        frontEnd.Message = Text(AverageFrameTime() > 39 ? 842 : 843);
        TimerEnabled = true;
    };
    LoopHooks.JoystickAnyPressed = [] { return Joystick.AnyButtonPressed(); };
    LoopHooks.ResetJoystick = [] { Joystick.Reset(); };
    // The menus' web pages open in the browser while the game steps aside.
    OpenWebPageHook = [&window](const std::string& url) {
        if (OpenWebAddress(url) && window.Handle()) SDL_MinimizeWindow(window.Handle());
    };

    TimerEnabled = true;
    StartTickClock();
    uint32_t lastEvent = MilliClock();
    uint32_t lastEmptyFrame = 0;
    SDL_Event e;
    while (!QuitRequested) {
        // Inactive or paused: wait for events (a wake from a second start
        // comes through the poll below). A running level sleeps until its next
        // tick is due; otherwise the event comes about every millisecond.
        int timeout = 100;
        if (TimerEnabled && WindowActive && !Paused) {
            timeout = !StartPhase && !LoopLevel ? TickLengthMs : 1;
            if (!StartPhase && LoopLevel && LoopLevel->Running()) {
                int64_t since = int64_t(MilliClock()) - int64_t(LastTickTime);
                // The wait is what is left of the current tick: with a 20 ms tick, a remainder of
                // 3 and 5 ms since the last tick it is 12 ms; the clamp keeps it between 0 and one
                // tick when the tick is overdue or the clock jumps.
                timeout = int(std::clamp<int64_t>(TickLengthMs - TickRemainder - since, 0, TickLengthMs));
            }
        }
        // The start window gets a 15 ms wait to match its redraw limit, overriding the choice
        // above whenever TimerEnabled is set.
        if (StartPhase && frontWindow.IsOpen() && TimerEnabled) timeout = 15;
        // While the start window is in charge its keys and clicks go there.
        const auto handle = [&](const SDL_Event& ev) {
            if (!StartPhase || !frontWindow.IsOpen()) {
                HandleSdlEvent(ev, window);
                return;
            }
            // Joystick plug events still go to the game's handler, and a quit or close saves the
            // front end before ending.
            if (HandleJoystickHotPlug(ev)) return;
            if (ev.type == SDL_QUIT ||
                (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)) {
                frontEnd.Save();
                QuitRequested = true;
                return;
            }
            act(frontWindow.Event(ev));
        };
        // The first event ends the wait; every queued event after it is drained before the timers
        // run.
        if (SDL_WaitEventTimeout(&e, timeout)) {
            handle(e);
            while (SDL_PollEvent(&e))
                handle(e);
        }
        if (instance.PollWake()) window.ShowAndRaise();
        ReapOpeners();
        if (QuitRequested) break;
        const uint32_t now = MilliClock();
        // Timer1Timer gets the milliseconds since its previous call; the mark is not advanced
        // while the timer is off or the window inactive, so the first call afterwards gets the
        // whole gap. Equal readings skip a zero-length call.
        if (TimerEnabled && WindowActive && now != lastEvent) {
            Timer1Timer(int32_t(now - lastEvent));
            lastEvent = now;
        }
        // Paused or in the background, the game's music pauses with it.
        if (Paused || !WindowActive) MusicMan.Tick(true);
        if (!LoopLevel && !StartPhase && now - lastEmptyFrame >= 100) {
            DrawEmptyFrame(window);
            lastEmptyFrame = now;
        }
    }
    // The game shuts down while the window and its GL context still exist; the hooks whose lambdas
    // refer to this function's locals are cleared before those locals end.
    ShutdownGame();
    frontWindow.Close();
    OpenWebPageHook = nullptr;
    Joystick.Destroy();
    window.Destroy();
    SetFatalErrorHandler(nullptr);
    SetStopTimerHandler(nullptr);
    LoopHooks = TLoopHooks{};
    if (run.Active()) {
        std::fputs(run.Report().c_str(), stdout);
        std::fflush(stdout);
        if (!run.Errors().empty()) return 1;
    }
    // Ended by the tenth caught error: shut down like any end, but failed.
    return TooManyErrors() ? 1 : 0;
}

// Example: 100 frames summing 4050 ms give an average of 40 ms (40.50 exact) and the not-optimal
// verdict; with no frames the sum stands as the average, and a negative minimum prints as 0.
std::string PerformanceReport(int32_t frames, int32_t sumMs, int32_t minMs) {
    // The verdict's average is whole milliseconds; the exact one is beside it.
    const int32_t average = frames > 0 ? sumMs / frames : sumMs;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "performance test: %d frames measured, average frame time %d ms (%.2f ms), minimum %d ms: %s\n",
        frames, average, frames > 0 ? double(sumMs) / frames : double(sumMs), minMs < 0 ? 0 : minMs,
        average > 39 ? "not optimal (over 39 ms)" : "optimal (39 ms or less)");
    return line;
}
