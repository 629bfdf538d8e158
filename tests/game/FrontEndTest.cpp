// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The start and options windows by their keys: the highlight stops at the
// ends, a key is bound by pressing it and lands in the settings file and the
// player's bound keys, the audio check speaks once, an empty mode list keeps
// the window's mode, and the rows skip what cannot be chosen.
#include "game/FrontEnd.h"
#include "app/InputState.h"
#include "assets/Texts.h"
#include "game/Joystick.h"
#include "game/ReplayUpload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

class FrontEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetTexts();
        Dir = ::testing::TempDir() + "rollix-frontend-" + std::to_string(::getpid()) + "/";
        std::filesystem::remove_all(Dir);
        SettingsPath = Dir + "RollixSettings.ini";
        LoadSettingsFile(Desktop);
        // The rows as they stand in full screen (the mode list counts).
        Settings.PlayFullscreen = true;
        KeyBindings = DefaultKeyBindings;
        Machine.Modes = {{800, 600, 32, 60, 0}, {1024, 768, 32, 60, 1}, {1280, 1024, 24, 75, 2}};
        Machine.WindowMode = Desktop;
        Machine.MonitorCount = 2;
        Machine.SoundDevices = {"Speakers", "OpenAL Soft Software"};
        Front.Load(Machine);
    }
    void TearDown() override {
        std::filesystem::remove_all(Dir);
        SettingsPath.clear();
        Settings = TSettings{};
        KeyBindings = DefaultKeyBindings;
        JoyBindings = TJoyBindings{};
    }
    TFrontAction Keys(std::initializer_list<int32_t> keys) {
        TFrontAction last = TFrontAction::None;
        for (int32_t vk : keys)
            last = Front.KeyDown(vk);
        return last;
    }
    std::string FileText() const {
        std::ifstream in(SettingsPath);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    const TDisplayModeInfo Desktop{1280, 1024, 24, 75, -1};
    std::string Dir;
    TFrontEndMachine Machine;
    TFrontEnd Front;
};

TEST_F(FrontEndTest, TheHighlightStopsAtBothEnds) {
    EXPECT_EQ(Front.Highlighted, StartButton::Play);
    Keys({Vk::Up});
    EXPECT_EQ(Front.Highlighted, StartButton::Play);
    Keys({Vk::Down, Vk::Down, Vk::Down, Vk::Down, Vk::Down});
    EXPECT_EQ(Front.Highlighted, StartButton::Exit);
    EXPECT_EQ(Keys({Vk::Return}), TFrontAction::Exit);
    EXPECT_FALSE(FileText().empty()) << "leaving saves the settings";
}

TEST_F(FrontEndTest, AKeyIsBoundByPressingItAndKeptInTheFile) {
    // Options, down to "Jump:" (the resolution row counts in full screen), bind T.
    Keys({Vk::Down, Vk::Return});
    ASSERT_TRUE(Front.OptionsOpen);
    for (int i = 0; i < 10; ++i)
        Keys({Vk::Down});
    ASSERT_EQ(Front.Row, OptionRow::KeyJump);
    Keys({Vk::Return});
    EXPECT_TRUE(Front.CapturingKey);
    Keys({Vk::F1}); // not in the key list: still waiting
    EXPECT_TRUE(Front.CapturingKey);
    Keys({'T'});
    EXPECT_FALSE(Front.CapturingKey);
    EXPECT_EQ(Settings.KeybJump, 36);
    EXPECT_EQ(BoundKey(KeyBindings.Jump, DefaultKeyBindings.Jump), 'T');
    // Escape while waiting gives up and keeps the old key.
    Keys({Vk::Up, Vk::Return, Vk::Escape});
    EXPECT_EQ(Settings.KeybTurbo, 4);
    EXPECT_TRUE(Front.OptionsOpen);
    Keys({Vk::Escape});
    EXPECT_FALSE(Front.OptionsOpen);
    EXPECT_NE(FileText().find("Keyb_Jump=36\n"), std::string::npos) << FileText();
    // And the game is played with it.
    Keys({Vk::Up, Vk::Return});
    EXPECT_TRUE(Front.Confirmed);
    EXPECT_FALSE(Front.TestSwitch);
}

TEST_F(FrontEndTest, RowsSkipTheMenuKeyAndTheModeListInAWindow) {
    Front.OpenOptions();
    Keys({Vk::Down, Vk::Down}); // language → resolution → full screen
    ASSERT_EQ(Front.Row, OptionRow::FullScreen);
    Keys({Vk::Return});
    EXPECT_FALSE(Settings.PlayFullscreen);
    Keys({Vk::Up});
    EXPECT_EQ(Front.Row, OptionRow::Language) << "the mode list is off in a window";
    Front.Row = OptionRow::KeyJump;
    Keys({Vk::Down});
    EXPECT_EQ(Front.Row, OptionRow::JoyLeft) << "Escape stays the menu key";
    // Right walks the joystick list; it wraps at its end.
    Front.Row = OptionRow::JoyMenu;
    Keys({Vk::Right});
    EXPECT_EQ(Settings.JoyMenu, 8);
    EXPECT_EQ(JoyBindings.Menu, 8);
    Front.Bind(OptionRow::JoyMenu, 35);
    Keys({Vk::Right});
    EXPECT_EQ(Settings.JoyMenu, 0);
    // A joystick input is bound by pressing it.
    Keys({Vk::Return});
    ASSERT_TRUE(Front.CapturingJoy);
    Front.JoystickPressed(9);
    EXPECT_EQ(Settings.JoyMenu, 9);
    EXPECT_FALSE(Front.CapturingJoy);
}

// One key steers one control: binding a key another control has gives that
// control the old key in exchange.
TEST_F(FrontEndTest, AKeyTakenFromAnotherControlIsSwapped) {
    const int32_t left = Settings.KeybLeft, jump = Settings.KeybJump;
    Front.Bind(OptionRow::KeyJump, left);
    EXPECT_EQ(Settings.KeybJump, left);
    EXPECT_EQ(Settings.KeybLeft, jump);
    const int32_t menu = Settings.JoyMenu, turbo = Settings.JoyTurbo;
    Front.Bind(OptionRow::JoyTurbo, menu);
    EXPECT_EQ(Settings.JoyTurbo, menu);
    EXPECT_EQ(Settings.JoyMenu, turbo);
    // The game steers with the exchanged keys at once.
    EXPECT_EQ(KeyBindings.Left, jump);
}

// Sending replays is the player's choice: off until they tick it, taken by the
// game at once and kept in the file.
TEST_F(FrontEndTest, TheReplayConsentIsTheirsToGiveAndIsKept) {
    EXPECT_FALSE(Settings.UploadReplays);
    Front.OpenOptions();
    Front.Row = OptionRow::SoundDevice;
    Keys({Vk::Down});
    ASSERT_EQ(Front.Row, OptionRow::UploadReplays);
    Keys({Vk::Return});
    EXPECT_TRUE(Settings.UploadReplays);
    EXPECT_TRUE(UploadReplays) << "the game sends from now on";
    Keys({Vk::Left, Vk::Right});
    EXPECT_TRUE(Settings.UploadReplays);
    Keys({Vk::Escape});
    EXPECT_NE(FileText().find("Upload_Replays=1\n"), std::string::npos) << FileText();
    Front.OpenOptions();
    Front.Row = OptionRow::UploadReplays;
    Keys({Vk::Space, Vk::Escape});
    EXPECT_FALSE(UploadReplays);
    EXPECT_EQ(FileText().find("Upload_Replays=1"), std::string::npos) << FileText();
}

TEST_F(FrontEndTest, TheAudioCheckSpeaksOnceAndTheGamePlaysOnSilently) {
    int checks = 0;
    Front.AudioCheck = [&] {
        ++checks;
        return false;
    };
    TextTable[904] = u"No sound here.";
    EXPECT_EQ(Keys({Vk::Return}), TFrontAction::None);
    EXPECT_EQ(Front.Message, u"No sound here.");
    EXPECT_FALSE(Front.Confirmed);
    Keys({Vk::Return}); // closes the message
    EXPECT_TRUE(Front.Message.empty());
    EXPECT_EQ(Keys({Vk::Return}), TFrontAction::Play);
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(Front.QuitOnClose);
}

TEST_F(FrontEndTest, TestFromTheOptionsStartsTheTestRun) {
    Front.OpenOptions();
    Front.Row = OptionRow::Test;
    EXPECT_EQ(Keys({Vk::Return}), TFrontAction::Test);
    EXPECT_TRUE(Front.TestSwitch);
    EXPECT_FALSE(Front.OptionsOpen);
}

TEST_F(FrontEndTest, TheChosenModeIsSavedAndAnEmptyListKeepsTheWindowsMode) {
    EXPECT_EQ(Front.ModeSelection, 2) << "the stored mode is the desktop's";
    Front.OpenOptions();
    Front.Row = OptionRow::Resolution;
    Keys({Vk::Left, Vk::Escape});
    EXPECT_EQ(Settings.ResolutionX, 1024);
    EXPECT_NE(
        FileText().find("Resolution X=1024\nResolution Y=768\nResolution BPP=32\nResolution Frequency=60\n"),
        std::string::npos);

    TFrontEndMachine bare = Machine;
    bare.Modes.clear();
    TFrontEnd nested;
    nested.Load(bare);
    EXPECT_EQ(nested.ModeSelection, -1);
    EXPECT_EQ(nested.Chosen(), Desktop);
    nested.Save();
    EXPECT_EQ(Settings.ResolutionX, 1024) << "the stored mode stays as it was";
}

TEST_F(FrontEndTest, LanguageAndSoundDeviceChoices) {
    Settings.Languages = "ecr";
    Settings.Language = "russian";
    Front.Load(Machine);
    EXPECT_EQ(Front.LanguageSelection, 3);
    EXPECT_EQ(Front.LanguageOffset, 24);
    int changes = 0;
    Front.LanguageChanged = [&] { ++changes; };
    Front.SelectLanguage(1);
    EXPECT_EQ(Settings.Language, "cesky");
    EXPECT_EQ(Front.LanguageOffset, 8);
    EXPECT_EQ(changes, 1);
    // No stored device: the software one becomes the setting.
    EXPECT_EQ(Settings.SoundDevice, "OpenAL Soft Software");
    EXPECT_EQ(Front.DeviceSelection, 1);
    EXPECT_EQ(Front.MonitorText(0), u"Monitor no. 1 - Primary");
    EXPECT_EQ(Front.MonitorText(1), u"Monitor no. 2");
    EXPECT_EQ(TFrontEnd::ModeText({1024, 768, 32, 85, 0}), u"1024x768 32-bit, frequency: 85 Hz");
}

} // namespace
