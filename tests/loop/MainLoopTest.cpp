// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "loop/MainLoop.h"
#include "app/Random.h"
#include "app/SiteTrace.h"
#include "loop/MainWindow.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A level that records what the loop asks of it, in order.
struct TFakeLevel : TLoopLevel {
    std::string Name = "Level 1.map";
    bool IsRunning = true, MenuOpen = false, Help = false, Over = false, Listed = true;
    bool Due = false, CloseMenuInStep = false, ThrowInStep = false;
    int32_t Page = 0, Score = 0, Ticks = 0;
    std::vector<std::string> Log;

    std::string FileName() const override { return Name; }
    bool Running() const override { return IsRunning; }
    int32_t TickCounter() const override { return Ticks; }
    bool GameMenuOpen() const override { return MenuOpen; }
    bool HelpOpen() const override { return Help; }
    bool RoundOver() const override { return Over; }
    bool SwitchDue() const override { return Due; }
    bool ListedGameLevel() const override { return Listed; }
    int32_t MenuPage() const override { return Page; }
    int32_t FirstScore() const override { return Score; }

    void StepGameMenu() override {
        Log.push_back("menu");
        if (CloseMenuInStep) MenuOpen = false;
    }
    void StepPlay() override {
        if (ThrowInStep) throw std::runtime_error("broken tick");
        ++Ticks;
        Log.push_back("play");
    }
    void AddFirstScore(int32_t n) override { Score += n; }
    void RequestLevelSwitch(const std::string& name) override { Log.push_back("switch " + name); }
    void ClearRoundOver() override {
        Over = false;
        Log.push_back("clear round");
    }
    void RestartLevel() override { Log.push_back("restart"); }
    void StoreRoundRecord() override { Log.push_back("store record"); }
    void OpenGameMenu() override {
        MenuOpen = true;
        Log.push_back("open menu");
    }
    void GameMenuBack() override { Log.push_back("menu back"); }
    void CloseHelp() override {
        Help = false;
        Log.push_back("close help");
    }
    void ShowHelp() override {
        Help = true;
        Log.push_back("show help");
    }
    void DrawLevel() override { Log.push_back("draw"); }
    void PrepareFrame() override {
        FrameView.ViewWidth = 640;
        FrameView.ViewHeight = 480;
    }
    void ScreenResized(int32_t w, int32_t h) override {
        Log.push_back("resized " + std::to_string(w) + "x" + std::to_string(h));
    }
    void CarryOutSwitch() override { Log.push_back("carry out switch"); }

    int32_t Count(const std::string& what) const { return int32_t(std::count(Log.begin(), Log.end(), what)); }
};

// Each TEST_F starts from fresh globals here, because the loop, window, input and render state are
// globals that outlive a test; SetMilliClock makes time move only when EventAfter adds to Now, and
// StartTickClock comes after it so the clock it starts reads the fake time.
class MainLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetMainLoop();
        ResetMainWindow();
        ResetInputState();
        ResetRenderState();
        // Events reach the level only outside the start phase, as
        // NothingRunsWithoutALevelOrInTheStartPhase shows.
        StartPhase = false;
        SetMilliClock([this] { return Now; });
        StartTickClock();
        LoopLevel = &Level;
        // Frames counts the frames the loop presents, so a test can tell a drawn event from one
        // that only ticked or did nothing.
        PresentFrame = [this] { ++Frames; };
    }
    void TearDown() override {
        ResetMainLoop();
        ResetMainWindow();
        ResetInputState();
        ResetSiteTrace();
    }
    // Now and the elapsed time passed to Timer1Timer must move together, or the loop would see a
    // clock at odds with the event it is given.
    void EventAfter(uint32_t ms) {
        Now += ms;
        Timer1Timer(int32_t(ms));
    }
    // One event that runs exactly one tick with the key newly pressed.
    void TickWithKey(int32_t vk) {
        SetKey(vk, true);
        EventAfter(10);
    }

    // The loop reaches Level only through LoopLevel, so tests that reset it assign into this
    // member in place and the pointer stays valid.
    TFakeLevel Level;
    uint32_t Now = 1000;
    int32_t Frames = 0;
};

// At 10 ms a tick, 35 ms gives three ticks with 5 ms carried; adding 4 makes 9, still under a
// tick, so neither a tick nor a frame runs; the next 1 ms reaches 10 and brings one tick and one
// frame.
TEST_F(MainLoopTest, EventRunsTheDueTicksThenOneFrame) {
    EventAfter(35);
    EXPECT_EQ(Level.Count("play"), 3);
    EXPECT_EQ(Frames, 1);
    EXPECT_EQ(TickCount, 3);
    EXPECT_EQ(RandSeed, 100u); // the frame starts from the fixed seed
    EventAfter(4);             // 9 ms carried: no tick, no frame
    EXPECT_EQ(Level.Count("play"), 3);
    EXPECT_EQ(Frames, 1);
    EventAfter(1);
    EXPECT_EQ(Level.Count("play"), 4);
    EXPECT_EQ(Frames, 2);
}

// After the move the render context owns the backend; gl is only a borrowed pointer, valid until
// ReleaseRenderContext at the end.
TEST_F(MainLoopTest, FrameUsesTheViewTheLevelPrepared) {
    auto backend = std::make_unique<TNullRenderBackend>();
    TNullRenderBackend* gl = backend.get();
    InitRenderContext(std::move(backend));
    gl->ColorMask(false, false, false, false); // left off by a capture, say
    EventAfter(10);
    // The viewport comes from the 640x480 that TFakeLevel::PrepareFrame sets, and the frame turns
    // every colour channel back on even though the mask was left off.
    EXPECT_EQ(gl->ViewportRect, (std::array<int32_t, 4>{0, 0, 640, 480}));
    EXPECT_EQ(gl->Mask, (std::array<bool, 4>{true, true, true, true}));
    // A resize reaches the level only with a real size.
    FormResize(0, 300);
    FormResize(800, 600);
    EXPECT_EQ(Level.Count("resized 800x600"), 1);
    EXPECT_EQ(Level.Count("resized 0x300"), 0);
    // Only the real size reaches ScreenWidth; the 0x300 call changed nothing the test can see.
    EXPECT_EQ(ScreenWidth, 800);
    ReleaseRenderContext();
}

// A stopped level runs no ticks, yet each event draws a frame even after only 1 ms, far less than
// a tick.
TEST_F(MainLoopTest, StoppedLevelDrawsInEveryEvent) {
    Level.IsRunning = false;
    EventAfter(1);
    EventAfter(1);
    EXPECT_EQ(Frames, 2);
    EXPECT_EQ(Level.Count("play"), 0);
}

// Once paused, 3100 ms pass with no tick and no frame. After the second Pause, 400 ms brings only
// one tick rather than forty, so time spent paused or pending is not made up in a burst.
TEST_F(MainLoopTest, PauseStopsTicksAndFramesAndResumesWithOneTick) {
    FormKeyDown(Vk::Pause);
    EventAfter(100);
    EventAfter(3000);
    EXPECT_EQ(Frames, 0);
    EXPECT_EQ(Level.Count("play"), 0);
    FormKeyDown(Vk::Pause);
    EventAfter(400);
    EXPECT_EQ(Level.Count("play"), 1);
    EXPECT_EQ(Frames, 1);
}

// 30 ms would be three ticks, but closing the menu inside StepGameMenu ends the tick loop after
// one menu tick. Return is still a new press because the tick never ended; the next event plays
// one tick and ends it, which clears the press.
TEST_F(MainLoopTest, ClosingTheMenuFromInsideEndsTheTickLoop) {
    Level.MenuOpen = true;
    Level.CloseMenuInStep = true;
    SetKey(Vk::Return, true);
    EventAfter(30);
    EXPECT_EQ(Level.Count("menu"), 1);
    EXPECT_EQ(Level.Count("play"), 0);
    EXPECT_TRUE(IsNewPress(Vk::Return)); // EndTick did not run
    EXPECT_EQ(Frames, 1);
    EventAfter(10);
    EXPECT_EQ(Level.Count("play"), 1);
    EXPECT_FALSE(IsNewPress(Vk::Return));
}

TEST_F(MainLoopTest, SkipAndEscapeRulesByLevel) {
    struct Case {
        std::string name;
        int32_t key;
        int32_t page;
        bool testRun;
        std::vector<std::string> want; // the level's log after "play" and before "draw"
    } cases[] = {
        {"intro.map", Vk::Space, 0, false, {"switch _MainMenu_.map"}},
        {"intro.map", KeyMouseLeft, 0, false, {"switch _MainMenu_.map"}},
        {"Vortan 1.map", Vk::Left, 0, false, {"switch Zestars.map"}},
        {"Vortan 1.map", Vk::Escape, 0, false, {"switch Zestars.map"}}, // handled: no menu as well
        {"outro.map", Vk::Space, 0, false, {}},
        {"outro.map", Vk::Escape, 0, false, {"switch _Menu_.map"}},
        {"_Menu_.map", Vk::Escape, 0, false, {"switch _MainMenu_.map"}},
        {"_Menu_.map", Vk::Escape, 2, false, {}},
        {"_MainMenu_.map", Vk::Escape, 0, false, {}},
        {"testing.map", Vk::Escape, 0, false, {}},
        {"Testing.map", Vk::Escape, 0, false, {}},
        {"Level 1.map", Vk::Escape, 0, false, {"open menu"}},
        {"Level 1.map", Vk::Escape, 0, true, {}},
        {"Level 1.map", Vk::Space, 0, false, {}},
    };
    // Each case resets the keys, the level, TestRun and QuitRequested, since these globals would
    // otherwise carry over from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " key " + std::to_string(c.key));
        ClearKeys();
        // Assigning a fresh TFakeLevel clears its log and flags while LoopLevel keeps pointing at
        // the same object.
        Level = TFakeLevel{};
        Level.Name = c.name;
        Level.Page = c.page;
        TestRun = c.testRun;
        QuitRequested = false;
        TickWithKey(c.key);
        EXPECT_FALSE(QuitRequested) << "a level is left through its menus, never by a key";
        std::vector<std::string> got;
        // Play ticks and draws happen in every case, so only the entries a key caused are left to
        // compare.
        for (const std::string& s : Level.Log)
            if (s != "play" && s != "draw") got.push_back(s);
        EXPECT_EQ(got, c.want);
    }
}

// On the publisher logo, Return adds 100 to the first score, marks the logo done and starts the
// game through LoopHooks.StartGame. A later Space starts nothing more.
TEST_F(MainLoopTest, AnyKeyEndsThePublisherLogo) {
    int32_t starts = 0;
    LoopHooks.StartGame = [&] { ++starts; };
    ShowPublisherLogo = true;
    Level.Name = "Ulmara.map";
    TickWithKey(Vk::Return);
    EXPECT_EQ(Level.Score, 100);
    EXPECT_TRUE(PublisherLogoDone);
    EXPECT_EQ(starts, 1);
    TickWithKey(Vk::Space);
    EXPECT_EQ(starts, 1); // once
}

// While the round is over no play tick runs. Escape clears the round, stores the record, restarts
// and opens the menu, in that order, before the frame is drawn.
TEST_F(MainLoopTest, EscapeAfterTheRoundStoresRestartsAndOpensTheMenu) {
    Level.Over = true;
    TickWithKey(Vk::Escape);
    EXPECT_EQ(Level.Log,
              (std::vector<std::string>{"clear round", "store record", "restart", "open menu", "draw"}));
    // In the menu Escape goes back one screen.
    Level.Log.clear();
    // Clearing the keys lets the second Escape count as newly pressed; the menu that OpenGameMenu
    // opened now takes the tick and goes back one screen.
    ClearKeys();
    TickWithKey(Vk::Escape);
    EXPECT_EQ(Level.Log, (std::vector<std::string>{"menu", "menu back", "draw"}));
}

// F1 opens help in a tick that still plays once. Help then freezes play, since 50 ms adds no play
// tick. Any key closes help and empties the key tables. On a level that is not listed, F1 does
// nothing.
TEST_F(MainLoopTest, HelpOpensOnF1AndAnyKeyClosesIt) {
    TickWithKey(Vk::F1);
    EXPECT_TRUE(Level.Help);
    EXPECT_EQ(Level.Count("show help"), 1);
    EventAfter(50); // frozen: no play ticks
    EXPECT_EQ(Level.Count("play"), 1);
    SetKey(Vk::Left, true);
    EventAfter(10);
    EXPECT_EQ(Level.Count("close help"), 1);
    EXPECT_FALSE(IsKeyDown(Vk::Left)); // the tables were cleared
    Level.Listed = false;
    ClearKeys();
    TickWithKey(Vk::F1);
    EXPECT_FALSE(Level.Help);
}

// 50 ms would be five ticks, but the due switch stops them after the first. The event carries out
// the switch in place of presenting a frame and sets ResetTiming.
TEST_F(MainLoopTest, DueSwitchEndsTheTicksAndTakesTheFrame) {
    Level.Due = true;
    EventAfter(50);
    EXPECT_EQ(Level.Count("play"), 1);
    EXPECT_EQ(Level.Count("carry out switch"), 1);
    EXPECT_EQ(Frames, 0);
    EXPECT_TRUE(ResetTiming);
}

TEST_F(MainLoopTest, ErrorInAnEventIsCaughtAndTheNextRunsAfresh) {
    LogWritten = true; // no error trace file from a test
    Level.ThrowInStep = true;
    // The throw is caught inside the event, counted in ErrorCount, and no frame follows it.
    EventAfter(10);
    EXPECT_EQ(ErrorCount, 1);
    EXPECT_EQ(Frames, 0);
    Level.ThrowInStep = false;
    // The next 10 ms event runs exactly one play tick and one frame, so nothing from the failed
    // event is carried over.
    EventAfter(10);
    EXPECT_EQ(Level.Count("play"), 1);
    EXPECT_EQ(Frames, 1);
}

// The tenth caught error ends the game the way the exit screen does, so a
// full-screen game gives the display its mode back. It runs in a process of
// its own, as the platform's loop runs it: events until the game is to end,
// then the shutdown.
TEST_F(MainLoopTest, TenthErrorEndsThroughTheShutdownThatRestoresTheDisplay) {
    // EXPECT_EXIT runs the block in a child process. The exit code is 3 only if exactly ten errors
    // were counted by the time the loop stopped within its 100 events, and stderr must show an
    // error line followed by the restore hook's message.
    EXPECT_EXIT(
        {
            ShutdownHooks.RestoreDisplayMode = [] { std::fputs("display mode restored\n", stderr); };
            FullScreen = true;
            MarkGameStarted();
            Level.ThrowInStep = true;
            for (int i = 0; i < 100 && !QuitRequested; ++i)
                EventAfter(10);
            ShutdownGame();
            std::exit(ErrorCount == 10 ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "Error [0-9]+.*display mode restored");
}

// Starting at tick 500, the first sample only takes a time stamp, and the 20 ms to the next sample
// becomes the minimum frame time. When the tick counter reads 1000, the next event returns to the
// start form once.
TEST_F(MainLoopTest, PerformanceTestEndsAfterItsThousandthTick) {
    int32_t returns = 0;
    LoopHooks.ReturnToStartForm = [&] { ++returns; };
    TestRun = true;
    Level.Ticks = 500;
    EventAfter(10); // the first sample only sets the stamp
    EventAfter(20);
    EXPECT_EQ(FrameTimeMin, 20); // ticks past 100 are measured
    EXPECT_EQ(returns, 0);
    Level.Ticks = 1000;
    EventAfter(10);
    EXPECT_EQ(returns, 1);
}

// With no level, an event draws nothing. In the start phase, each event goes to
// LoopHooks.StartPhaseEvent and the level gets no tick even after 100 ms.
TEST_F(MainLoopTest, NothingRunsWithoutALevelOrInTheStartPhase) {
    int32_t startEvents = 0;
    LoopHooks.StartPhaseEvent = [&] { ++startEvents; };
    LoopLevel = nullptr;
    EventAfter(100);
    EXPECT_EQ(Frames, 0);
    StartPhase = true;
    LoopLevel = &Level;
    EventAfter(100);
    EXPECT_EQ(startEvents, 1);
    EXPECT_EQ(Level.Count("play"), 0);
}

// Shutdown runs the hooks in a fixed order, ending with the display mode because the game is full
// screen. The second ShutdownGame adds nothing, since GameStarted is already false.
TEST(Shutdown, FreesEachPieceOnceInOrder) {
    ResetMainWindow();
    std::vector<std::string> order;
    ShutdownHooks.FreeGameMan = [&] { order.push_back("game"); };
    ShutdownHooks.FreeSoundMan = [&] { order.push_back("sound"); };
    ShutdownHooks.FreeMusicMan = [&] { order.push_back("music"); };
    ShutdownHooks.ReleaseTextures = [&] { order.push_back("textures"); };
    ShutdownHooks.ReleaseContext = [&] { order.push_back("context"); };
    ShutdownHooks.RestoreDisplayMode = [&] { order.push_back("display"); };
    FullScreen = true;
    MarkGameStarted();
    ShutdownGame();
    ShutdownGame();
    EXPECT_EQ(order, (std::vector<std::string>{"game", "sound", "music", "textures", "context", "display"}));
    EXPECT_FALSE(GameStarted);
    ResetMainWindow();
}

// The cases place the verdict at an average of 40 ms a frame: 390/10 and 399/10 are under it, and
// 400/10 is not. With a count of 0, the sums 39 and 40 fall on the same sides, as a count of 1
// would.
TEST(Shutdown, PerformanceTestEndsWithItsVerdict) {
    ResetMainWindow();
    ResetMainLoop();
    std::vector<std::string> order;
    ShutdownHooks.FreeGameMan = [&] { order.push_back("game"); };
    ShutdownHooks.RestoreDisplayMode = [&] { order.push_back("display"); };
    struct Case {
        int32_t sum, count;
        bool optimal;
    } cases[] = {{390, 10, true}, {399, 10, true}, {400, 10, false}, {39, 0, true}, {40, 0, false}};
    for (const Case& c : cases) {
        order.clear();
        FullScreen = true;
        TestRun = true;
        TimerEnabled = true;
        StartPhase = false;
        MarkGameStarted();
        FrameTimeSum = c.sum;
        FrameTimeCount = c.count;
        std::string shown;
        ReturnToStartForm([&](const std::string& text) { shown = text; });
        EXPECT_EQ(shown.rfind(c.optimal ? "These settings are optimal" : "Settings are not optimal", 0), 0u)
            << c.sum << "/" << c.count;
        // Only these two hooks are set here; game memory is freed before the display mode goes
        // back.
        EXPECT_EQ(order, (std::vector<std::string>{"game", "display"}));
        // Returning to the start form also stops the timer and puts the loop back into the start
        // phase.
        EXPECT_TRUE(StartPhase);
        EXPECT_FALSE(GameStarted);
        EXPECT_FALSE(TimerEnabled);
    }
    ResetMainWindow();
    ResetMainLoop();
}

// ShutdownGame frees nothing before MarkGameStarted. A windowed game releases the context but
// never restores the display mode.
TEST(Shutdown, WindowedGameKeepsTheDisplayMode) {
    ResetMainWindow();
    std::vector<std::string> order;
    ShutdownHooks.ReleaseContext = [&] { order.push_back("context"); };
    ShutdownHooks.RestoreDisplayMode = [&] { order.push_back("display"); };
    ShutdownGame(); // nothing started: nothing to free
    MarkGameStarted();
    ShutdownGame();
    EXPECT_EQ(order, (std::vector<std::string>{"context"}));
    ResetMainWindow();
}

} // namespace
