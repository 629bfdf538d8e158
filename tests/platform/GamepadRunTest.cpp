// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A gamepad steers the player: the shipped main level played by a scripted
// keyboard and then by an SDL virtual game controller pressing the same
// controls (stick, X for turbo, A for jump, through the default "Joy_*"
// bindings) takes the same state hashes. The game polls the joystick after a
// tick's play, so the pad moves one tick before the key would go down.
#include "app/Paths.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "audio/MusicMan.h"
#include "game/GameMan.h"
#include "level/GameMenu.h"
#include "level/Mechanics.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "physics/CharacterLevel.h"
#include "platform/SdlJoystick.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include "LevelWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace level_world;

namespace {

// Each control's value is also its index into the key array of the first test (Left, Right, Turbo,
// Jump give Vk::Left, Vk::Right, Vk::Control, Vk::Up), so this order must match that array.
enum TControl { Left, Right, Turbo, Jump };
struct TPress {
    int32_t Tick;
    TControl Control;
    bool Down;
};
// Rolls right on turbo, jumps twice, rolls back left.
const TPress Script[] = {
    {5, Right, true},  {40, Turbo, true},  {90, Jump, true},    {104, Jump, false}, {180, Turbo, false},
    {230, Jump, true}, {231, Jump, false}, {300, Right, false}, {310, Left, true},  {420, Left, false},
};
// Play records a hash whenever the tick is a multiple of 50, so a full run yields 500 / 50 = 10
// hashes, which the first test asserts.
constexpr int32_t Ticks = 500;

class GamepadRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        // The hint is set before either test creates its TSdlJoystickSystem.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ResetLevelGlobals();
        ResetMainLoop();
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
        CreateMechanics();
        AudioDeviceOpener = nullptr;
        StartGameAudio();
        PrepareRenderContext(std::make_unique<TNullRenderBackend>());
        StartPhase = false;
    }
    // The game's joystick is destroyed before its SDL handle is closed and the virtual device is
    // detached, and the joystick system goes last. The guards are there because the hot-plug test
    // has already closed and detached its pad and cleared these fields.
    void TearDown() override {
        Joystick.Destroy();
        if (Pad) SDL_JoystickClose(Pad);
        if (PadIndex >= 0) SDL_JoystickDetachVirtual(PadIndex);
        System.reset();
        ResetGame();
        FreeSoundMan();
        FreeMusicMan();
        ReleaseGameTextures();
        ReleaseRenderContext();
        TexLib.Clear();
        MassFile.Clear();
        ResetMechanics();
        ResetMainLoop();
        ResetLevelGlobals();
    }
    // The state hash every 50 ticks, the player's centre at the end.
    std::vector<uint64_t> Play(const TInputScript& keys, float& endX) {
        // Each run resets the game and reloads the level, so the keyboard run and the pad run
        // start from the same state; the two hash lists can only match if they do.
        ResetGame();
        InstallGameHooks();
        EXPECT_TRUE(GameHooks.LoadLevel("Zestars.map"));
        std::vector<uint64_t> hashes;
        // If the level or its player is missing, the list comes back empty, endX is left
        // untouched, and the size assertion in the test fails.
        if (!CurrentLevel || !CurrentLevel->Player()) return hashes;
        StartX = CurrentLevel->Player()->Centre.X;
        RunScriptedTicks(Ticks, keys, [&](int32_t tick) {
            if (tick % 50 == 0) hashes.push_back(StateHashValue(tick));
        });
        // If the player is gone at the end, the start position is used, so the movement reads as
        // zero.
        endX = CurrentLevel && CurrentLevel->Player() ? CurrentLevel->Player()->Centre.X : StartX;
        return hashes;
    }

    std::unique_ptr<TSdlJoystickSystem> System;
    int PadIndex = -1;
    SDL_Joystick* Pad = nullptr;
    float StartX = 0.0f;
};

TEST_F(GamepadRunTest, AVirtualGamepadTakesTheKeyboardRunsStateHashes) {
    TInputScript keys;
    const int32_t vk[] = {Vk::Left, Vk::Right, Vk::Control, Vk::Up};
    for (const TPress& p : Script)
        keys.Events.push_back({p.Tick, vk[p.Control], p.Down});
    float keyboardX = 0.0f;
    const std::vector<uint64_t> keyboard = Play(keys, keyboardX);
    // The callback keeps every 50th tick, so the keyboard run should give 10 hashes.
    ASSERT_EQ(keyboard.size(), size_t(Ticks / 50));
    // The run must actually move the player; otherwise equal hashes would prove nothing about the
    // controls.
    EXPECT_GT(std::abs(keyboardX - StartX), 100.0f) << "the scripted run moves the player";

    System = std::make_unique<TSdlJoystickSystem>();
    ASSERT_TRUE(System->Ready()) << SDL_GetError();
    // Attaches a controller-type virtual device with every standard axis and button and no hats.
    PadIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                         SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(PadIndex, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(PadIndex)) << "read through the GameController API";
    Pad = SDL_JoystickOpen(PadIndex);
    ASSERT_NE(Pad, nullptr);
    auto device = TSdlJoystickDevice::Open(PadIndex);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsController());
    // The global Joystick takes ownership of the device; the loop hooks below read only this
    // object.
    Joystick.Create(std::move(device));
    ASSERT_TRUE(Joystick.Present);
    JoyBindings = TJoyBindings{};
    LoopHooks.JoystickEnabled = [] { return Joystick.Present; };
    LoopHooks.PollJoystick = [] { Joystick.Poll(); };
    LoopHooks.JoystickMenuPressed = [] { return Joystick.Pressed(JoyBindings.Menu); };
    LoopHooks.JoystickAnyPressed = [] { return Joystick.AnyButtonPressed(); };
    int32_t tick = 0;
    bool left = false, right = false;
    // tick counts the calls to this hook. Script entries for tick + 1 are applied now, because the
    // poll at the end of this tick feeds the next tick's play. For example, Right goes down in the
    // keyboard script at tick 5, so here the stick is pushed during tick 4.
    LoopHooks.BeforeTick = [&](TLoopLevel&) {
        ++tick;
        // The poll at the end of this tick is what the next tick's play reads.
        for (const TPress& p : Script) {
            if (p.Tick != tick + 1) continue;
            if (p.Control == Left) left = p.Down;
            if (p.Control == Right) right = p.Down;
            if (p.Control == Turbo) SDL_JoystickSetVirtualButton(Pad, SDL_CONTROLLER_BUTTON_X, p.Down);
            if (p.Control == Jump) SDL_JoystickSetVirtualButton(Pad, SDL_CONTROLLER_BUTTON_A, p.Down);
        }
        // Left wins if both are held, though the script never holds both at once. -32768 and 32767
        // are the stick's full deflection, and 0 centres it.
        SDL_JoystickSetVirtualAxis(Pad, SDL_CONTROLLER_AXIS_LEFTX, left ? -32768 : right ? 32767 : 0);
    };
    float padX = 0.0f;
    // An empty key script leaves the pad as the only input.
    const std::vector<uint64_t> pad = Play(TInputScript{}, padX);
    // Both the hashes and the final float position must match exactly, not just approximately.
    EXPECT_EQ(pad, keyboard);
    EXPECT_EQ(padX, keyboardX);
}

TEST_F(GamepadRunTest, ThePadsDpadAndButtonsReachTheBindings) {
    System = std::make_unique<TSdlJoystickSystem>();
    ASSERT_TRUE(System->Ready()) << SDL_GetError();
    PadIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                         SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(PadIndex, 0) << SDL_GetError();
    Pad = SDL_JoystickOpen(PadIndex);
    Joystick.Create(TSdlJoystickDevice::Open(PadIndex));
    ASSERT_TRUE(Joystick.Present);
    // The d-pad counts as the stick pushed fully.
    SDL_JoystickSetVirtualButton(Pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(Pad, SDL_CONTROLLER_BUTTON_START, 1);
    Joystick.Poll();
    EXPECT_TRUE(Joystick.Pressed(JoyInput::Left));
    EXPECT_TRUE(Joystick.Pressed(DefaultJoyMenu)) << "Start is button 4, the menu's default";
    // Only the left bit is held: the Start button does not show up among the player's bits.
    const TPlayerJoystick bits = PlayerJoystickBits(Joystick, TJoyBindings{});
    EXPECT_EQ(bits.Held, cbLeft);
    TMenuJoystick menu;
    FillMenuJoystick(Joystick, TJoyBindings{}, menu);
    EXPECT_TRUE(menu.Enabled);
    EXPECT_TRUE(menu.LeftPressed);
    EXPECT_TRUE(menu.MenuPressed);
    // Unplugged: the game's joystick lets go of it.
    SDL_JoystickClose(Pad);
    Pad = nullptr;
    SDL_JoystickDetachVirtual(PadIndex);
    PadIndex = -1;
    // SDL is updated so it sees that the device is gone before the synthetic removal event is
    // handed to the game.
    SDL_JoystickUpdate();
    SDL_Event e{};
    e.type = SDL_JOYDEVICEREMOVED;
    EXPECT_TRUE(HandleJoystickHotPlug(e));
    EXPECT_FALSE(Joystick.Present);
    EXPECT_FALSE(PlayerJoystickBits(Joystick, TJoyBindings{}).Held);
}

} // namespace
