// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/FrontEnd.h"

#include "app/InputState.h"
#include "app/SiteTrace.h"
#include "assets/Texts.h"
#include "game/Joystick.h"

#include <algorithm>

namespace {
// Widens each byte of the decimal text into one UTF-16 unit; the text holds only digits and a
// minus sign, so each character keeps its value, e.g. -12 gives u"-12".
std::u16string Number(int32_t v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

// Key rows are KeyLeft to KeyJump only; KeyMenu sits just after them and is left out, so it can
// never be captured, stepped or bound.
bool IsKeyRow(int32_t row) {
    return row >= OptionRow::KeyLeft && row <= OptionRow::KeyJump;
}
bool IsJoyRow(int32_t row) {
    return row >= OptionRow::JoyLeft && row <= OptionRow::JoyMenu;
}
} // namespace

// The language list is filled before its selection is looked up, and ApplyLanguage runs last, so
// LanguageOffset follows the language as it stands after the english fallback.
void TFrontEnd::Load(const TFrontEndMachine& machine) {
    RecordSite(95101);
    Machine = machine;
    Languages = LanguageList(Settings.Languages);
    LanguageSelection = LanguageIndex(Languages, Settings.Language);
    // When the stored language is not in a list of several, LanguageSelection stays negative;
    // StepRow's clamp then moves it to 0 on the first step either way.
    if (LanguageSelection < 0 && Languages.size() == 1 && Languages[0] == "english") {
        // No language of the list is known: english it is.
        Settings.Language = "english";
        LanguageSelection = 0;
    }
    ModeSelection = SelectDisplayMode(Machine.Modes, Settings);
    MonitorSelection =
        SelectedMonitor(Machine.MonitorCount, Machine.PrimaryMonitor, Settings.SelectedMonitor);
    // DeviceSelection stays -1 when there are no devices or when the device the settings end up
    // with is not in the machine's list.
    DeviceSelection = -1;
    if (!Machine.SoundDevices.empty()) {
        Settings.SoundDevice = ChooseSoundDevice(Machine.SoundDevices, Settings.SoundDevice);
        const auto at =
            std::find(Machine.SoundDevices.begin(), Machine.SoundDevices.end(), Settings.SoundDevice);
        if (at != Machine.SoundDevices.end()) DeviceSelection = int32_t(at - Machine.SoundDevices.begin());
    }
    ApplyLanguage();
}

// The file is written before ApplySettings, so what is applied is what was saved.
void TFrontEnd::Save() {
    RecordSite(95102);
    // An empty mode list (a nested or virtual display) leaves the stored mode alone.
    if (!Machine.Modes.empty()) {
        // Chosen falls back to the window's mode only for an empty list, which this branch
        // excludes, so m is always one of Machine.Modes.
        const TDisplayModeInfo m = Chosen();
        Settings.ResolutionX = m.Width;
        Settings.ResolutionY = m.Height;
        Settings.ResolutionBits = m.Bits;
        Settings.ResolutionFrequency = m.Refresh;
    }
    SaveSettingsFile();
    ApplySettings();
}

// Clamps rather than wraps: Up on Play gives Highlight(-1), which stays on Play, and Down on Exit
// stays on Exit.
void TFrontEnd::Highlight(int32_t button) {
    Highlighted = std::clamp(button, int32_t(StartButton::Play), int32_t(StartButton::Exit));
}

// Handled in this order: an open message takes every key, then the start window, then a pending
// capture, then the options rows; only Return on the start window or on the Test row returns an
// action other than None.
TFrontAction TFrontEnd::KeyDown(int32_t vk) {
    RecordSite(95103);
    if (!Message.empty()) {
        if (vk == Vk::Return || vk == Vk::Escape || vk == Vk::Space) Message.clear();
        return TFrontAction::None;
    }
    if (!OptionsOpen) {
        if (vk == Vk::Up) Highlight(Highlighted - 1);
        if (vk == Vk::Down) Highlight(Highlighted + 1);
        if (vk == Vk::Return) return Activate(Highlighted);
        return TFrontAction::None;
    }
    // While a joystick input is being captured, every key but Escape is ignored, because the
    // binding arrives through JoystickPressed.
    if (CapturingKey || CapturingJoy) {
        if (vk == Vk::Escape) {
            CapturingKey = CapturingJoy = false;
            return TFrontAction::None;
        }
        if (CapturingKey) {
            const int32_t index = KeyListIndex(vk);
            // A key outside the key list leaves the capture open, waiting for another key.
            if (index >= 0) {
                Bind(Row, index);
                CapturingKey = false;
            }
        }
        return TFrontAction::None;
    }
    switch (vk) {
    case Vk::Up:
        MoveRow(-1);
        break;
    case Vk::Down:
        MoveRow(1);
        break;
    case Vk::Left:
        StepRow(-1);
        break;
    case Vk::Right:
        StepRow(1);
        break;
    case Vk::Escape:
        CloseOptions();
        break;
    case Vk::Return:
    case Vk::Space:
        // Return and Space act on the focused row: key and joystick rows start a capture, the two
        // switches toggle, Close saves, and Test saves and starts a test play.
        if (IsKeyRow(Row)) CapturingKey = true;
        if (IsJoyRow(Row)) CapturingJoy = true;
        if (Row == OptionRow::FullScreen) SetFullScreen(!Settings.PlayFullscreen);
        if (Row == OptionRow::UploadReplays) SetUploadReplays(!Settings.UploadReplays);
        if (Row == OptionRow::Close) CloseOptions();
        if (Row == OptionRow::Test) {
            CloseOptions();
            return ConfirmPlay(true);
        }
        break;
    default:
        break;
    }
    return TFrontAction::None;
}

// Only a capture in progress takes the input; an out-of-range input is ignored and the capture
// stays open.
void TFrontEnd::JoystickPressed(int32_t input) {
    if (!OptionsOpen || !CapturingJoy || input < 0 || input > MaxJoyIndex) return;
    Bind(Row, input);
    CapturingJoy = false;
}

// Highlight clamps first, so any number above WebPage, such as 7, lands on Exit, which saves
// before exiting.
TFrontAction TFrontEnd::Activate(int32_t button) {
    RecordSite(95104);
    Highlight(button);
    switch (Highlighted) {
    case StartButton::Play:
        return ConfirmPlay(false);
    case StartButton::Options:
        OpenOptions();
        return TFrontAction::None;
    case StartButton::WebPage:
        return TFrontAction::WebPage;
    default:
        Save();
        return TFrontAction::Exit;
    }
}

TFrontAction TFrontEnd::ConfirmPlay(bool test) {
    RecordSite(95105);
    // AudioChecked is set before the check runs, so a failure shows its message once and the next
    // attempt skips the check; with no AudioCheck set, the check counts as passed.
    if (!AudioChecked) {
        AudioChecked = true;
        if (AudioCheck && !AudioCheck()) {
            // No installer to offer here: the message says the game plays on silently.
            Message = Text(904);
            return TFrontAction::None;
        }
    }
    // Save runs before Confirmed is set, so the settings file holds the chosen mode before the
    // platform starts the game.
    QuitOnClose = false;
    Save();
    TestSwitch = test;
    Confirmed = true;
    return test ? TFrontAction::Test : TFrontAction::Play;
}

void TFrontEnd::OpenOptions() {
    OptionsOpen = true;
    CapturingKey = CapturingJoy = false;
    // Focus left on a disabled row, such as Resolution after switching to windowed play, goes back
    // to Language.
    if (!RowEnabled(Row)) Row = OptionRow::Language;
}

void TFrontEnd::CloseOptions() {
    OptionsOpen = false;
    CapturingKey = CapturingJoy = false;
    Save();
}

void TFrontEnd::ApplyLanguage() {
    // The global function of the same name is named with :: because the member field hides it.
    LanguageOffset = ::LanguageOffset(Settings.Language);
}

// The texts are switched before LanguageChanged is called, so the callback already sees the new
// language.
void TFrontEnd::SelectLanguage(int32_t index) {
    if (index < 0 || size_t(index) >= Languages.size()) return;
    LanguageSelection = index;
    Settings.Language = StoredLanguage(Languages[size_t(index)]);
    SetLanguage(Settings.Language);
    ApplyLanguage();
    if (LanguageChanged) LanguageChanged();
}

void TFrontEnd::SelectMode(int32_t index) {
    if (index < 0 || size_t(index) >= Machine.Modes.size()) return;
    ModeSelection = index;
}

// Only the setting changes; the display takes it when Save applies the settings, unlike
// SetUploadReplays, which applies at once.
void TFrontEnd::SetFullScreen(bool on) {
    Settings.PlayFullscreen = on;
}

void TFrontEnd::SetUploadReplays(bool on) {
    Settings.UploadReplays = on;
    ApplySettings();
}

// The monitor goes into the settings at once, while the display mode reaches them only in Save.
void TFrontEnd::SelectMonitor(int32_t index) {
    if (index < 0 || index >= Machine.MonitorCount) return;
    MonitorSelection = index;
    Settings.SelectedMonitor = index;
}

void TFrontEnd::SelectCompression(int32_t index) {
    if (index < 0 || index > MaxCompression) return;
    Settings.TextureCompression = index;
}

void TFrontEnd::SelectDevice(int32_t index) {
    if (index < 0 || size_t(index) >= Machine.SoundDevices.size()) return;
    DeviceSelection = index;
    Settings.SoundDevice = Machine.SoundDevices[size_t(index)];
}

namespace {
// One input steers one control: a control that had the input takes the
// other's old one in exchange.
template <size_t N> void BindSwapping(int32_t* (&bindings)[N], int32_t which, int32_t input) {
    // Example: Left is 0 and Right is 1; binding Left to 1 gives Right Left's old 0, then Left
    // takes 1, so no input is bound twice within the list.
    int32_t& bound = *bindings[size_t(which)];
    for (int32_t* other : bindings)
        if (other != &bound && *other == input) *other = bound;
    bound = input;
}
} // namespace

// An index out of range or a row without a binding returns before ApplySettings, so nothing
// changes.
void TFrontEnd::Bind(int32_t row, int32_t index) {
    RecordSite(95106);
    if (IsKeyRow(row)) {
        if (index < 0 || index > MaxKeyIndex) return;
        int32_t* keys[] = {&Settings.KeybLeft, &Settings.KeybRight, &Settings.KeybTurbo, &Settings.KeybJump};
        BindSwapping(keys, row - OptionRow::KeyLeft, index);
    } else if (IsJoyRow(row)) {
        if (index < 0 || index > MaxJoyIndex) return;
        int32_t* inputs[] = {&Settings.JoyLeft, &Settings.JoyRight, &Settings.JoyTurbo, &Settings.JoyJump,
                             &Settings.JoyMenu};
        BindSwapping(inputs, row - OptionRow::JoyLeft, index);
    } else {
        return;
    }
    // All nine bindings go to the game at once.
    ApplySettings();
}

int32_t TFrontEnd::Binding(int32_t row) const {
    // The -1 fills KeyMenu's place, so row - KeyLeft indexes straight in: row 13 (JoyRight) reads
    // slot 6, which is JoyRight.
    const int32_t values[] = {
        Settings.KeybLeft, Settings.KeybRight, Settings.KeybTurbo, Settings.KeybJump, -1,
        Settings.JoyLeft,  Settings.JoyRight,  Settings.JoyTurbo,  Settings.JoyJump,  Settings.JoyMenu};
    if (row < OptionRow::KeyLeft || row > OptionRow::JoyMenu) return -1;
    return values[row - OptionRow::KeyLeft];
}

bool TFrontEnd::RowEnabled(int32_t row) const {
    if (row < 0 || row >= OptionRow::Count) return false;
    if (row == OptionRow::KeyMenu) return false; // always Escape
    // The resolution list only matters to fullscreen play, so windowed play skips that row.
    if (row == OptionRow::Resolution) return Settings.PlayFullscreen;
    return true;
}

TDisplayModeInfo TFrontEnd::Chosen() const {
    return ChosenMode(Machine.Modes, ModeSelection, Machine.WindowMode);
}

std::u16string TFrontEnd::ModeText(const TDisplayModeInfo& m) {
    return Number(m.Width) + u"x" + Number(m.Height) + u" " + Number(m.Bits) + Text(837) + u" " +
           Number(m.Refresh) + Text(838);
}

std::u16string TFrontEnd::MonitorText(int32_t index) const {
    std::u16string s = Text(839) + u" " + Number(index + 1);
    // Monitors are shown counting from 1, and the primary one gets Text(840) appended.
    if (index == Machine.PrimaryMonitor) s += Text(840);
    return s;
}

// Skips disabled rows without wrapping: from FullScreen (2) in windowed play, Up passes Resolution
// (1) and lands on Language (0); Down on Close runs past Count and leaves Row where it was.
void TFrontEnd::MoveRow(int32_t step) {
    int32_t row = Row + step;
    while (row >= 0 && row < OptionRow::Count && !RowEnabled(row))
        row += step;
    if (row >= 0 && row < OptionRow::Count) Row = row;
}

void TFrontEnd::StepRow(int32_t step) {
    // wrap keeps negative values in range: with n = 36, -1 becomes ((-1 % 36) + 36) % 36 = 35.
    auto wrap = [](int32_t v, int32_t n) { return n <= 0 ? 0 : ((v % n) + n) % n; };
    switch (Row) {
    // The lists clamp at their ends, the switches toggle whichever way is pressed, and the
    // bindings wrap around.
    case OptionRow::Language:
        SelectLanguage(std::clamp(LanguageSelection + step, 0, int32_t(Languages.size()) - 1));
        break;
    case OptionRow::Resolution:
        SelectMode(std::clamp(ModeSelection + step, 0, int32_t(Machine.Modes.size()) - 1));
        break;
    case OptionRow::FullScreen:
        SetFullScreen(!Settings.PlayFullscreen);
        break;
    case OptionRow::Monitor:
        SelectMonitor(std::clamp(MonitorSelection + step, 0, Machine.MonitorCount - 1));
        break;
    case OptionRow::Compression:
        SelectCompression(std::clamp(Settings.TextureCompression + step, 0, MaxCompression));
        break;
    case OptionRow::SoundDevice:
        SelectDevice(std::clamp(DeviceSelection + step, 0, int32_t(Machine.SoundDevices.size()) - 1));
        break;
    case OptionRow::UploadReplays:
        SetUploadReplays(!Settings.UploadReplays);
        break;
    default:
        if (IsKeyRow(Row)) Bind(Row, wrap(Binding(Row) + step, MaxKeyIndex + 1));
        if (IsJoyRow(Row)) Bind(Row, wrap(Binding(Row) + step, MaxJoyIndex + 1));
        break;
    }
}
