// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The start and options windows drawn in the game's own window with Dear
// ImGui over SDL and OpenGL: a night meadow under the moon behind four big
// buttons, the options as a panel over it, and the message window. Keys,
// mouse and joystick reach TFrontEnd, which keeps the state.
#pragma once

#include "game/FrontEnd.h"
#include "platform/GameWindow.h"

#include <SDL2/SDL.h>

struct ImFont;

class TFrontEndWindow {
  public:
    explicit TFrontEndWindow(TFrontEnd& logic) : Logic(logic) {}
    ~TFrontEndWindow();
    TFrontEndWindow(const TFrontEndWindow&) = delete;
    TFrontEndWindow& operator=(const TFrontEndWindow&) = delete;

    // Sets up ImGui on the window's GL context. False when it cannot.
    bool Open(TGameWindow& window);
    void Close();
    bool IsOpen() const { return Ready; }

    // An SDL event while the front end is in charge; the action it asks for.
    TFrontAction Event(const SDL_Event& e);
    // The joystick's new presses (menu moves, binding); after a poll.
    TFrontAction JoystickInputs();
    // Draws one frame into the back buffer; a button clicked gives its action.
    TFrontAction Draw();

  private:
    TFrontAction DrawStart(float w, float h);
    void DrawOptions(float w, float h);
    void DrawMessage(float w, float h);

    TFrontEnd& Logic;
    TGameWindow* Window = nullptr;
    bool Ready = false;
    TFrontAction Pending = TFrontAction::None;
    ImFont* TitleFont = nullptr;
    ImFont* ButtonFont = nullptr;
    ImFont* TextFont = nullptr;
};

// The display modes of the first monitor at 16, 24 or 32 bits, the monitors
// and the current mode, as the options list them.
TFrontEndMachine DescribeMachine();
