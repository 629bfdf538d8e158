// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Joystick.h"

#include "app/SiteTrace.h"
#include "level/GameMenu.h"
#include "physics/CharacterLevel.h"

TJoystick Joystick;
TJoyBindings JoyBindings;

namespace {
// (min + max) / 2 and max − min without overflow, kept in int32.
int32_t Centre(int32_t lo, int32_t hi) {
    // Both ends are widened before adding, so that the sum cannot overflow. For lo −32768 and hi
    // 32767 the sum is −1, and −1 / 2 truncates to 0.
    return int32_t((int64_t(lo) + int64_t(hi)) / 2);
}
int32_t Range(int32_t lo, int32_t hi) {
    int64_t r = int64_t(hi) - int64_t(lo);
    // A reversed range gives 0, and a span over INT32_MAX is capped: 0 … 4294967295 cannot occur
    // in int32, but −2147483648 … 2147483647 gives INT32_MAX.
    return r > INT32_MAX ? INT32_MAX : r < 0 ? 0 : int32_t(r);
}
int64_t Offset(int32_t v, int32_t centre) {
    return int64_t(v) - int64_t(centre);
}

bool BeyondLow(int64_t d) {
    // The threshold is inclusive: with centre 0, X −5000 counts as left, while −4999 does not.
    return d < -(JoyThreshold - 1);
}
bool BeyondHigh(int64_t d) {
    return d > JoyThreshold - 1;
}

bool ButtonBit(uint32_t mask, int32_t input) {
    // Input 4 reads bit 0 (button 1) and input 35 reads bit 31; callers keep input within range,
    // so the shift stays below 32.
    return (mask >> uint32_t(input - JoyInput::FirstButton)) & 1u;
}
} // namespace

void TJoystick::Create(std::unique_ptr<TJoystickDevice> device) {
    RecordSite(96001);
    // Emptied first, so any failure below leaves the joystick absent, and a rejected device is
    // freed on return.
    Destroy();
    if (!device) return;
    device->Update();
    int32_t x = 0;
    if (!device->ReadX(x)) return;
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    if (!device->ReadCaps(xMin, xMax, yMin, yMax)) return;
    Device = std::move(device);
    Present = true;
    CentreX = Centre(xMin, xMax);
    CentreY = Centre(yMin, yMax);
    RangeX = Range(xMin, xMax);
    RangeY = Range(yMin, yMax);
    // The previous values start equal to the current ones, so the first poll reports no press or
    // release.
    Reset();
}

void TJoystick::Destroy() {
    Device.reset();
    *this = TJoystick{};
}

void TJoystick::Poll() {
    RecordSite(96002);
    // Saved before reading, so Pressed and Released compare the last two polls; polling twice in a
    // tick would lose an edge.
    PrevX = X;
    PrevY = Y;
    PrevButtons = Buttons;
    if (!Present || !Device) return;
    Device->Update();
    // A read that fails (the device went away) leaves the stick centred and the buttons up.
    if (!Device->ReadX(X)) X = CentreX;
    if (!Device->ReadY(Y)) Y = CentreY;
    if (!Device->ReadButtons(Buttons)) Buttons = 0;
}

void TJoystick::Reset() {
    RecordSite(96003);
    Buttons = PrevButtons = 0;
    X = PrevX = CentreX;
    Y = PrevY = CentreY;
}

bool TJoystick::Held(int32_t input) const {
    if (!Present) return false;
    switch (input) {
    case JoyInput::Left:
        return BeyondLow(Offset(X, CentreX));
    case JoyInput::Right:
        return BeyondHigh(Offset(X, CentreX));
    case JoyInput::Up:
        return BeyondLow(Offset(Y, CentreY));
    case JoyInput::Down:
        return BeyondHigh(Offset(Y, CentreY));
    default:
        // Anything outside 0 … 35 is never held.
        if (input < JoyInput::FirstButton || input >= JoyInput::Count) return false;
        return ButtonBit(Buttons, input);
    }
}

bool TJoystick::Pressed(int32_t input) const {
    if (!Present) return false;
    switch (input) {
    case JoyInput::Left:
        // An edge: beyond the threshold now but not at the previous poll.
        return BeyondLow(Offset(X, CentreX)) && !BeyondLow(Offset(PrevX, CentreX));
    case JoyInput::Right:
        return BeyondHigh(Offset(X, CentreX)) && !BeyondHigh(Offset(PrevX, CentreX));
    case JoyInput::Up:
        return BeyondLow(Offset(Y, CentreY)) && !BeyondLow(Offset(PrevY, CentreY));
    case JoyInput::Down:
        return BeyondHigh(Offset(Y, CentreY)) && !BeyondHigh(Offset(PrevY, CentreY));
    default:
        if (input < JoyInput::FirstButton || input >= JoyInput::Count) return false;
        return ButtonBit(Buttons, input) && !ButtonBit(PrevButtons, input);
    }
}

bool TJoystick::Released(int32_t input) const {
    if (!Present) return false;
    switch (input) {
    case JoyInput::Left:
        return !BeyondLow(Offset(X, CentreX)) && BeyondLow(Offset(PrevX, CentreX));
    case JoyInput::Right:
        return !BeyondHigh(Offset(X, CentreX)) && BeyondHigh(Offset(PrevX, CentreX));
    case JoyInput::Up:
        return !BeyondLow(Offset(Y, CentreY)) && BeyondLow(Offset(PrevY, CentreY));
    case JoyInput::Down:
        return !BeyondHigh(Offset(Y, CentreY)) && BeyondHigh(Offset(PrevY, CentreY));
    default:
        if (input < JoyInput::FirstButton || input >= JoyInput::Count) return false;
        return !ButtonBit(Buttons, input) && ButtonBit(PrevButtons, input);
    }
}

bool TJoystick::AnyButtonPressed() const {
    if (!Present) return false;
    // Any of the 32 buttons that went down since the last poll.
    return (Buttons & ~PrevButtons) != 0;
}

TPlayerJoystick PlayerJoystickBits(const TJoystick& stick, const TJoyBindings& b) {
    TPlayerJoystick bits;
    if (!stick.Present) return bits;
    const std::pair<int32_t, uint8_t> controls[] = {
        {b.Left, cbLeft}, {b.Right, cbRight}, {b.Turbo, cbTurbo}, {b.Jump, cbJump}};
    // Controls bound to the same input all set their bits.
    for (const auto& [input, bit] : controls) {
        if (stick.Held(input)) bits.Held |= bit;
        if (stick.Pressed(input)) bits.Pressed |= bit;
        if (stick.Released(input)) bits.Released |= bit;
    }
    return bits;
}

void FillMenuJoystick(const TJoystick& stick, const TJoyBindings& b, TMenuJoystick& menu) {
    // Cleared first, so an absent stick leaves Enabled false and every answer false.
    menu = TMenuJoystick{};
    if (!stick.Present) return;
    menu.Enabled = true;
    // Up and down are the stick's own directions, and only the other entries follow the bindings.
    menu.UpPressed = stick.Pressed(JoyInput::Up);
    menu.DownPressed = stick.Pressed(JoyInput::Down);
    menu.UpHeld = stick.Held(JoyInput::Up);
    menu.DownHeld = stick.Held(JoyInput::Down);
    menu.LeftPressed = stick.Pressed(b.Left);
    menu.RightPressed = stick.Pressed(b.Right);
    menu.LeftHeld = stick.Held(b.Left);
    menu.RightHeld = stick.Held(b.Right);
    menu.JumpPressed = stick.Pressed(b.Jump);
    menu.JumpHeld = stick.Held(b.Jump);
    menu.MenuPressed = stick.Pressed(b.Menu);
}

void InstallJoystickHooks() {
    // The lambdas read the globals when they are called, so later changes to JoyBindings apply
    // without installing the hooks again.
    PlayerJoystickHook = [] { return PlayerJoystickBits(Joystick, JoyBindings); };
    MenuJoystickHook = [](TMenuJoystick& menu) { FillMenuJoystick(Joystick, JoyBindings, menu); };
}
