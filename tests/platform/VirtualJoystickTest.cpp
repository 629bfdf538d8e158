// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick over SDL's joystick API, driven by an SDL virtual joystick
// with the dummy video driver: no device and no display needed.
#include "platform/SdlJoystick.h"

#include <gtest/gtest.h>

namespace {

class VirtualJoystickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        // Real controllers on the test machine must not get in the way.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        System = std::make_unique<TSdlJoystickSystem>();
        ASSERT_TRUE(System->Ready()) << SDL_GetError();
        // SDL_JoystickAttachVirtual takes the axis, button and hat counts (2, 32, 0). It returns a
        // device index, or a negative value on failure. Set relies on axes 0 and 1 and on buttons
        // 0 to 31 existing.
        Index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 32, 0);
        ASSERT_GE(Index, 0) << SDL_GetError();
        // Handle is a second open of the same device. The test keeps it only to feed values in
        // through the SDL_JoystickSetVirtual calls, and Stick never sees it.
        Handle = SDL_JoystickOpen(Index);
        ASSERT_NE(Handle, nullptr) << SDL_GetError();
        // The raw joystick path: a device SDL does not know as a game
        // controller (ours would otherwise be opened as one).
        Stick.Create(std::make_unique<TSdlJoystickDevice>(SDL_JoystickOpen(Index)));
        // Stick owns its own open of the device, separate from Handle, so closing Handle in a test
        // does not take the joystick away from Stick.
        ASSERT_TRUE(Stick.Present);
    }
    // Stick is destroyed first, so its device is released before the virtual device is detached
    // and SDL is shut down with the system. The guards skip Handle and Index when a test has
    // already closed or detached them and set them to nullptr and -1.
    void TearDown() override {
        Stick.Destroy();
        if (Handle) SDL_JoystickClose(Handle);
        if (Index >= 0) SDL_JoystickDetachVirtual(Index);
        System.reset();
    }
    // Bit i of the buttons mask drives virtual button i. For example, (1u << 3) | (1u << 31) holds
    // buttons 3 and 31 and releases the other thirty.
    void Set(int16_t x, int16_t y, uint32_t buttons) {
        SDL_JoystickSetVirtualAxis(Handle, 0, x);
        SDL_JoystickSetVirtualAxis(Handle, 1, y);
        for (int i = 0; i < 32; ++i)
            SDL_JoystickSetVirtualButton(Handle, i, (buttons >> i) & 1u);
    }

    std::unique_ptr<TSdlJoystickSystem> System;
    int Index = -1;
    SDL_Joystick* Handle = nullptr;
    TJoystick Stick;
};

// The centre is 0 and the range is 65535, the whole int16 span from -32768 to 32767. An axis
// counts as a direction from a magnitude of 5000: -4999 stays centred and -5000 is left. Negative
// Y reads as up.
TEST_F(VirtualJoystickTest, RawSdlAxesUseTheFiveThousandThreshold) {
    EXPECT_EQ(Stick.CentreX, 0);
    EXPECT_EQ(Stick.RangeX, 65535);
    struct Case {
        int16_t x, y;
        bool left, right, up, down;
    } cases[] = {
        {0, 0, false, false, false, false},        {-4999, 4999, false, false, false, false},
        {-5000, 0, true, false, false, false},     {5000, 0, false, true, false, false},
        {0, -5000, false, false, true, false},     {0, 5000, false, false, false, true},
        {-32768, 32767, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Every case starts from a Reset, so one case's directions cannot carry into the next.
        Stick.Reset();
        Set(c.x, c.y, 0);
        Stick.Poll();
        // X is reported as the raw SDL value, not scaled.
        EXPECT_EQ(Stick.X, c.x);
        EXPECT_EQ(Stick.Held(JoyInput::Left), c.left);
        EXPECT_EQ(Stick.Held(JoyInput::Right), c.right);
        EXPECT_EQ(Stick.Held(JoyInput::Up), c.up);
        EXPECT_EQ(Stick.Held(JoyInput::Down), c.down);
    }
}

TEST_F(VirtualJoystickTest, ButtonsAndPressesThroughSdl) {
    // Bits 3 and 31 are read as inputs 7 and 35, so bit i of the mask is input i + 4. The next
    // test relies on the same rule: bit 0 is input 4.
    Set(-32768, 0, (1u << 3) | (1u << 31));
    Stick.Poll();
    EXPECT_TRUE(Stick.Pressed(JoyInput::Left));
    EXPECT_TRUE(Stick.Pressed(7));  // button 4
    EXPECT_TRUE(Stick.Pressed(35)); // button 32
    // A second Poll with nothing changed keeps the direction held but no longer pressed. Pressed
    // is only true on the Poll where the input went down.
    Stick.Poll();
    EXPECT_TRUE(Stick.Held(JoyInput::Left));
    EXPECT_FALSE(Stick.Pressed(JoyInput::Left));
    EXPECT_FALSE(Stick.AnyButtonPressed());
    // Releasing everything makes both the direction and the button report Released on the
    // following Poll.
    Set(0, 0, 0);
    Stick.Poll();
    EXPECT_TRUE(Stick.Released(JoyInput::Left));
    EXPECT_TRUE(Stick.Released(7));
}

TEST_F(VirtualJoystickTest, UnpluggedStickReadsAsCentred) {
    Set(-32768, 0, 1);
    Stick.Poll();
    // Handle and Index are cleared so TearDown does not close or detach them a second time.
    SDL_JoystickClose(Handle);
    Handle = nullptr;
    SDL_JoystickDetachVirtual(Index);
    Index = -1;
    // Stick still holds its own open of the detached device. This Poll must drop the last seen
    // left and button-0 state (input 4) rather than keep reporting them.
    Stick.Poll();
    EXPECT_FALSE(Stick.Held(JoyInput::Left));
    EXPECT_FALSE(Stick.Held(4));
}

// SDL_NumJoysticks() is one past the last valid index and -1 is below the first, so both are out
// of range. Open must return nullptr for each, not a device.
TEST(SdlJoystickAbsent, NoDeviceMeansNoJoystick) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    TSdlJoystickSystem system;
    ASSERT_TRUE(system.Ready());
    EXPECT_EQ(TSdlJoystickDevice::Open(SDL_NumJoysticks()), nullptr);
    EXPECT_EQ(TSdlJoystickDevice::Open(-1), nullptr);
}

} // namespace
