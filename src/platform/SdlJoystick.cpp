// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SdlJoystick.h"

#include "app/SiteTrace.h"

#include <filesystem>

// Entry i becomes bit i of ReadButtons' mask for a controller: X is bit 0, B is bit 1, A is bit 2,
// Start is bit 3. The 15 entries fill bits 0 to 14.
const SDL_GameControllerButton ControllerButtonOrder[15] = {SDL_CONTROLLER_BUTTON_X,
                                                            SDL_CONTROLLER_BUTTON_B,
                                                            SDL_CONTROLLER_BUTTON_A,
                                                            SDL_CONTROLLER_BUTTON_START,
                                                            SDL_CONTROLLER_BUTTON_Y,
                                                            SDL_CONTROLLER_BUTTON_BACK,
                                                            SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                            SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                            SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                            SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                                                            SDL_CONTROLLER_BUTTON_GUIDE,
                                                            SDL_CONTROLLER_BUTTON_DPAD_UP,
                                                            SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                            SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                            SDL_CONTROLLER_BUTTON_DPAD_RIGHT};

TSdlJoystickSystem::TSdlJoystickSystem() {
    RecordSite(14501);
    // Ok is recorded so that the destructor quits the subsystems only when this init succeeded.
    // SDL counts subsystem inits.
    Ok = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
}

TSdlJoystickSystem::~TSdlJoystickSystem() {
    if (Ok) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

int LoadControllerMappings(const std::string& path) {
    RecordSite(14503);
    std::error_code ec;
    // The error_code overload does not throw. An empty, missing or non-regular path gives 0
    // without SDL being called.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return 0;
    const int added = SDL_GameControllerAddMappingsFromFile(path.c_str());
    // SDL returns −1 on failure, which becomes 0 here.
    return added > 0 ? added : 0;
}

std::unique_ptr<TSdlJoystickDevice> TSdlJoystickDevice::Open(int index) {
    RecordSite(14502);
    if (index < 0 || index >= SDL_NumJoysticks()) return nullptr;
    // The controller API is tried first. If SDL_GameControllerOpen fails, the same index is opened
    // as a raw joystick.
    if (SDL_IsGameController(index))
        if (SDL_GameController* pad = SDL_GameControllerOpen(index))
            return std::make_unique<TSdlJoystickDevice>(pad);
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    if (!stick) return nullptr;
    return std::make_unique<TSdlJoystickDevice>(stick);
}

SDL_Joystick* TSdlJoystickDevice::Raw() const {
    // An open controller owns its joystick; Stick is null in that case.
    return Pad ? SDL_GameControllerGetJoystick(Pad.get()) : Stick.get();
}

SDL_JoystickID TSdlJoystickDevice::InstanceId() const {
    SDL_Joystick* raw = Raw();
    // −1 when there is no open device.
    return raw ? SDL_JoystickInstanceID(raw) : -1;
}

bool TSdlJoystickDevice::ReadCaps(int32_t& xMin, int32_t& xMax, int32_t& yMin, int32_t& yMax) {
    // A controller always reports. A raw stick reports only with at least two axes. The range is
    // SDL's full axis range, −32768 to 32767.
    if (!Pad && (!Stick || SDL_JoystickNumAxes(Stick.get()) < 2)) return false;
    xMin = yMin = SDL_JOYSTICK_AXIS_MIN;
    xMax = yMax = SDL_JOYSTICK_AXIS_MAX;
    return true;
}

bool TSdlJoystickDevice::Attached() const {
    SDL_Joystick* raw = Raw();
    return raw && SDL_JoystickGetAttached(raw);
}

void TSdlJoystickDevice::Update() {
    // SDL_JoystickUpdate refreshes the state of every opened joystick, and controllers read
    // through theirs.
    SDL_JoystickUpdate();
}

namespace {
// The stick, or the d-pad pushed fully when the stick rests inside it.
int32_t PadAxis(SDL_GameController* pad, SDL_GameControllerAxis axis, SDL_GameControllerButton low,
                SDL_GameControllerButton high) {
    // A held d-pad direction overrides the stick, and high wins when both are held because it is
    // tested last. For example, a stick at 1200 with DPAD_LEFT held gives −32768.
    int32_t v = SDL_GameControllerGetAxis(pad, axis);
    if (SDL_GameControllerGetButton(pad, low)) v = SDL_JOYSTICK_AXIS_MIN;
    if (SDL_GameControllerGetButton(pad, high)) v = SDL_JOYSTICK_AXIS_MAX;
    return v;
}
} // namespace

bool TSdlJoystickDevice::ReadX(int32_t& x) {
    if (Pad) {
        if (!SDL_GameControllerGetAttached(Pad.get())) return false;
        x = PadAxis(Pad.get(), SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                    SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        return true;
    }
    // A raw stick's X is axis 0. It fails when the stick is unplugged or has no axes.
    if (!Stick || !SDL_JoystickGetAttached(Stick.get()) || SDL_JoystickNumAxes(Stick.get()) < 1) return false;
    x = SDL_JoystickGetAxis(Stick.get(), 0);
    return true;
}

bool TSdlJoystickDevice::ReadY(int32_t& y) {
    if (Pad) {
        if (!SDL_GameControllerGetAttached(Pad.get())) return false;
        y = PadAxis(Pad.get(), SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_BUTTON_DPAD_UP,
                    SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        return true;
    }
    // Y needs axis 1, so a one-axis stick gives no Y.
    if (!Stick || !SDL_JoystickGetAttached(Stick.get()) || SDL_JoystickNumAxes(Stick.get()) < 2) return false;
    y = SDL_JoystickGetAxis(Stick.get(), 1);
    return true;
}

bool TSdlJoystickDevice::ReadButtons(uint32_t& buttons) {
    // The mask is cleared first, so a false return leaves it at 0.
    buttons = 0;
    if (Pad) {
        if (!SDL_GameControllerGetAttached(Pad.get())) return false;
        for (uint32_t i = 0; i < 15; ++i)
            if (SDL_GameControllerGetButton(Pad.get(), ControllerButtonOrder[i])) buttons |= 1u << i;
        return true;
    }
    if (!Stick || !SDL_JoystickGetAttached(Stick.get())) return false;
    int count = SDL_JoystickNumButtons(Stick.get());
    // The mask has 32 bits. Clamping keeps the shift below 32, where 1u << 32 would be undefined.
    if (count > 32) count = 32;
    for (int i = 0; i < count; ++i)
        if (SDL_JoystickGetButton(Stick.get(), i)) buttons |= 1u << uint32_t(i);
    return true;
}

bool HandleJoystickHotPlug(const SDL_Event& e) {
    if (e.type != SDL_JOYDEVICEADDED && e.type != SDL_JOYDEVICEREMOVED) return false;
    RecordSite(14504);
    // The device in use went away, or there was none: take the first one there is.
    if (e.type == SDL_JOYDEVICEREMOVED && Joystick.Present && !Joystick.Attached()) Joystick.Destroy();
    if (!Joystick.Present) {
        // Indices are tried in order until Create leaves a device present. An index that cannot be
        // opened passes a null device.
        for (int i = 0; i < SDL_NumJoysticks() && !Joystick.Present; ++i)
            Joystick.Create(TSdlJoystickDevice::Open(i));
    }
    // True for both event kinds, even when the joystick did not change.
    return true;
}
