// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The start window and the options window, as the keys and the mouse work
// them: which button is highlighted, which options row has the focus, what
// each list holds and selects, and the binding of a key or a joystick input
// by pressing it. The platform draws them and hands over to the game; every
// choice lands in the settings (game/Settings.h).
#pragma once

#include "game/Settings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the platform must do after an input.
enum class TFrontAction { None, Play, Test, WebPage, Exit };

// The start window's buttons.
namespace StartButton {
constexpr int32_t Play = 0, Options = 1, WebPage = 2, Exit = 3;
}

// Our own texts of the front end.
namespace FrontText {
constexpr int32_t Play = 960, Options = 961, WebPage = 962, Exit = 963, PressKey = 964, PressJoy = 965,
                  Keyboard = 966, Joystick = 967, Title = 968, UploadReplays = 969, RecordsSite = 970,
                  NoRecordsSite = 971;
}

// The options rows, top to bottom.
namespace OptionRow {
constexpr int32_t Language = 0, Resolution = 1, FullScreen = 2, Monitor = 3, Compression = 4, SoundDevice = 5,
                  UploadReplays = 6, KeyLeft = 7, KeyRight = 8, KeyTurbo = 9, KeyJump = 10, KeyMenu = 11,
                  JoyLeft = 12, JoyRight = 13, JoyTurbo = 14, JoyJump = 15, JoyMenu = 16, Test = 17,
                  Close = 18, Count = 19;
}

// What the platform knows of the machine.
struct TFrontEndMachine {
    std::vector<TDisplayModeInfo> Modes; // 16, 24 and 32 bits only, in the order reported
    TDisplayModeInfo WindowMode;         // the display's current mode, for a list that is empty
    int32_t MonitorCount = 1, PrimaryMonitor = 0;
    std::vector<std::string> SoundDevices;
};

class TFrontEnd {
  public:
    // Start window.
    int32_t Highlighted = StartButton::Play;
    int32_t LanguageOffset = 0;
    bool AudioChecked = false;
    bool QuitOnClose = true;
    bool Confirmed = false;
    bool TestSwitch = false;
    // Options window.
    bool OptionsOpen = false;
    int32_t Row = OptionRow::Language;
    bool CapturingKey = false, CapturingJoy = false;
    std::vector<std::string> Languages;
    int32_t LanguageSelection = 0, ModeSelection = -1, MonitorSelection = 0, DeviceSelection = -1;
    TFrontEndMachine Machine;
    // The message window: its text (empty when closed).
    std::u16string Message;

    // The audio check of the first play: true when a sound device opens.
    std::function<bool()> AudioCheck;
    // A new language was chosen (the texts are already switched).
    std::function<void()> LanguageChanged;

    // Fills the lists from the settings and the machine (LoadSettings' half
    // that follows reading the file).
    void Load(const TFrontEndMachine& machine);
    // Writes the selections into the settings and saves them.
    void Save();

    void Highlight(int32_t button);
    // A key while the front end is in charge (virtual key codes).
    TFrontAction KeyDown(int32_t virtualKey);
    // A joystick input (0 … 35) newly pressed, for binding.
    void JoystickPressed(int32_t input);
    // A click on a start button.
    TFrontAction Activate(int32_t button);
    // The first play checks the audio once; a failure leaves a message and
    // the next attempt plays (without sound). Play and Test when it goes on.
    TFrontAction ConfirmPlay(bool test);
    void OpenOptions();
    void CloseOptions();
    // The language's picture block, and the lists whose texts follow it.
    void ApplyLanguage();

    // Options changes, as a list or the keys make them.
    void SelectLanguage(int32_t index);
    void SelectMode(int32_t index);
    void SetFullScreen(bool on);
    // The player's consent to send the replays of their records with them.
    void SetUploadReplays(bool on);
    void SelectMonitor(int32_t index);
    void SelectCompression(int32_t index);
    void SelectDevice(int32_t index);
    // A key or joystick row's binding (rows KeyLeft … KeyJump, JoyLeft … JoyMenu).
    void Bind(int32_t row, int32_t index);
    int32_t Binding(int32_t row) const;
    bool RowEnabled(int32_t row) const;
    // The chosen display mode (the window's own with an empty list).
    TDisplayModeInfo Chosen() const;
    // A display mode's line in the list.
    static std::u16string ModeText(const TDisplayModeInfo& mode);
    std::u16string MonitorText(int32_t index) const;

  private:
    void MoveRow(int32_t step);
    void StepRow(int32_t step);
};
