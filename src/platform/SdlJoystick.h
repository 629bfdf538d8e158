// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The first controller as the game's joystick device. A device SDL knows as a
// game controller (its own mapping database, or the player's mapping file in
// the settings folder) is read through the GameController API: the left
// stick (or the d-pad) as the axes and its buttons in a fixed order, so the
// same "Joy_*" bindings work on every pad. Any other joystick gives its raw
// axes 0 and 1 and up to 32 buttons. Positions are SDL's units, −32768 … 32767.
#pragma once

#include "game/Joystick.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>

// SDL's joystick and game-controller subsystems for as long as it lives.
class TSdlJoystickSystem {
  public:
    TSdlJoystickSystem();
    ~TSdlJoystickSystem();
    TSdlJoystickSystem(const TSdlJoystickSystem&) = delete;
    TSdlJoystickSystem& operator=(const TSdlJoystickSystem&) = delete;
    bool Ready() const { return Ok; }

  private:
    bool Ok = false;
};

// Adds the mappings of a file in SDL's game-controller database format
// (gamecontrollerdb.txt). The number added; 0 when the file is absent.
int LoadControllerMappings(const std::string& path);

// The game-controller buttons in the order of the joystick's buttons 1, 2, …:
// button 1 (turbo by default) is X, 3 (jump) is A, 4 (menu) is Start.
extern const SDL_GameControllerButton ControllerButtonOrder[15];

class TSdlJoystickDevice : public TJoystickDevice {
  public:
    // Opens joystick `index` (as a game controller when SDL knows it as one);
    // null when there is none.
    static std::unique_ptr<TSdlJoystickDevice> Open(int index = 0);
    // Takes an open SDL joystick and closes it when done.
    explicit TSdlJoystickDevice(SDL_Joystick* stick) : Stick(stick) {}
    explicit TSdlJoystickDevice(SDL_GameController* pad) : Pad(pad) {}

    bool ReadCaps(int32_t& xMin, int32_t& xMax, int32_t& yMin, int32_t& yMax) override;
    void Update() override;
    bool ReadX(int32_t& x) override;
    bool ReadY(int32_t& y) override;
    bool ReadButtons(uint32_t& buttons) override;
    bool Attached() const override;
    bool IsController() const { return Pad != nullptr; }
    SDL_JoystickID InstanceId() const;

  private:
    struct TCloser {
        void operator()(SDL_Joystick* stick) const { SDL_JoystickClose(stick); }
    };
    struct TPadCloser {
        void operator()(SDL_GameController* pad) const { SDL_GameControllerClose(pad); }
    };
    SDL_Joystick* Raw() const;
    std::unique_ptr<SDL_Joystick, TCloser> Stick;
    std::unique_ptr<SDL_GameController, TPadCloser> Pad;
};

// A controller plugged in or out: the game's joystick takes the first one
// there is. True when the event was about controllers.
bool HandleJoystickHotPlug(const SDL_Event& event);
