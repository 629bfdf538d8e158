// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The start and options windows drawn in a real window (a private Xvfb when
// no X server runs): both frames are saved beside the build, the highlighted
// button and the options panel are where they belong, and a scripted key
// sequence rebinds "Rolling right" to D, plays, and the main level's player
// then rolls right with D while the settings file holds the new key.
#include "XvfbEnvironment.h"

#include "LevelWorld.h"

#include "app/InputState.h"
#include "app/Paths.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "audio/MusicMan.h"
#include "game/GameMan.h"
#include "level/Mechanics.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "physics/Rollix.h"
#include "platform/FrontEndWindow.h"
#include "platform/GlDrivers.h"
#include "platform/KeyMap.h"
#include "platform/Screenshot.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace level_world;

namespace {

struct TPixel {
    int R, G, B;
};

TPixel PixelAt(int32_t x, int32_t y, int32_t height) {
    uint8_t p[4] = {};
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

class FrontEndGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        if (!TXvfbEnvironment::Available()) GTEST_SKIP() << "no X server: " << TXvfbEnvironment::Why();
        ResetLevelGlobals();
        ResetMainLoop();
        ResetMainWindow();
        ResetInputState();
        InitAppDir(ROLLIX_BUILD_DIR);
        MassFile.Create();
        SetLanguage("english");
        Dir = ::testing::TempDir() + "rollix-frontend-gl-" + std::to_string(::getpid()) + "/";
        std::filesystem::remove_all(Dir);
        SettingsPath = Dir + "RollixSettings.ini";
        Video = std::make_unique<TSdlVideo>("x11");
        if (!Video->Ready()) GTEST_SKIP() << "no X video: " << Video->Error();
        TWindowOptions options;
        options.Title = "Rollix start window test";
        options.VSync = false;
        std::string error;
        ASSERT_TRUE(Window.Create(options, error)) << error;
        KeepGlDriversLoaded();
        Window.DrawableSize(Width, Height);
        const TFrontEndMachine machine = DescribeMachine();
        LoadSettingsFile(machine.WindowMode);
        Front.Load(machine);
        ASSERT_TRUE(Screen.Open(Window));
    }
    void TearDown() override {
        Screen.Close();
        Window.Destroy();
        Video.reset();
        ResetGame();
        FreeSoundMan();
        FreeMusicMan();
        ReleaseGameTextures();
        ReleaseRenderContext();
        TexLib.Clear();
        MassFile.Clear();
        ResetMechanics();
        ResetMainLoop();
        ResetMainWindow();
        ResetInputState();
        ResetLevelGlobals();
        std::filesystem::remove_all(Dir);
        SettingsPath.clear();
        Settings = TSettings{};
        KeyBindings = DefaultKeyBindings;
    }
    TFrontAction Press(int32_t vk) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SdlKeyFromVirtualKey(vk);
        e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
        const TFrontAction action = Screen.Event(e);
        e.type = SDL_KEYUP;
        Screen.Event(e);
        return action;
    }
    void DrawAndSave(const std::string& name) {
        // ImGui settles its layout over the first frames.
        for (int i = 0; i < 3; ++i)
            Screen.Draw();
        // No game renderer yet: the pixels straight from GL.
        std::vector<uint8_t> rgba(size_t(Width) * size_t(Height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        EXPECT_TRUE(SaveScreenshot(std::string(ROLLIX_BUILD_DIR) + "/" + name, Width, Height, rgba));
    }

    std::string Dir;
    std::unique_ptr<TSdlVideo> Video;
    TGameWindow Window;
    int32_t Width = 0, Height = 0;
    TFrontEnd Front;
    TFrontEndWindow Screen{Front};
};

TEST_F(FrontEndGlTest, StartAndOptionsWindowsAndAKeyRebindingThatPlays) {
    DrawAndSave("front-start.png");
    // The play button is lit gold in the middle; the exit button below is meadow green.
    const TPixel play = PixelAt(Width / 2 - 100, int32_t(Height * 0.08f + 100 + 0.06f * Height + 10), Height);
    EXPECT_GT(play.R, 200);
    EXPECT_GT(play.G, 140);
    EXPECT_LT(play.B, 150);
    const TPixel sky = PixelAt(20, 20, Height);
    EXPECT_LT(sky.R, 60);
    EXPECT_GT(sky.B, sky.R);

    // Down to OPTIONS, open them.
    EXPECT_EQ(Press(Vk::Down), TFrontAction::None);
    EXPECT_EQ(Press(Vk::Return), TFrontAction::None);
    ASSERT_TRUE(Front.OptionsOpen);
    DrawAndSave("front-options.png");
    const TPixel panel = PixelAt(Width / 2, Height / 2, Height);
    EXPECT_LT(panel.R, 90);
    EXPECT_GT(panel.B, panel.R);

    // Down to "Rolling right:" and bind D.
    while (Front.Row != OptionRow::KeyRight)
        ASSERT_EQ(Press(Vk::Down), TFrontAction::None);
    Press(Vk::Return);
    ASSERT_TRUE(Front.CapturingKey);
    Screen.Draw(); // the row asks for the key
    Press('D');
    EXPECT_EQ(Settings.KeybRight, 20);
    Press(Vk::Escape);
    EXPECT_FALSE(Front.OptionsOpen);
    Press(Vk::Up);
    ASSERT_EQ(Press(Vk::Return), TFrontAction::Play);
    {
        std::ifstream in(SettingsPath);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("Keyb_Right=20\n"), std::string::npos) << text;
    }

    // The game starts and the player rolls right with D (and no longer with the arrow).
    Screen.Close();
    TexLib.Clear();
    TexLib.LoadLibrary();
    CreateMechanics();
    AudioDeviceOpener = nullptr;
    StartGameAudio();
    PrepareRenderContext(std::make_unique<TNullRenderBackend>());
    StartPhase = false;
    InstallGameHooks();
    auto rolled = [&](int32_t vk) {
        EXPECT_TRUE(GameHooks.LoadLevel("Zestars.map"));
        if (!CurrentLevel || !CurrentLevel->Player()) return 0.0f;
        const float x0 = CurrentLevel->Player()->Centre.X;
        TInputScript keys;
        if (vk != 0) keys.Events = {{1, vk, true}, {200, vk, false}};
        RunScriptedTicks(200, keys, nullptr);
        ClearKeys();
        return CurrentLevel->Player()->Centre.X - x0;
    };
    // Left alone the player drifts down the start's slope; D rolls it much further.
    const float still = rolled(0);
    const float withD = rolled('D');
    const float withArrow = rolled(Vk::Right);
    EXPECT_GT(withD, still + 100.0f) << still;
    EXPECT_EQ(withArrow, still);
}

// The start window in Czech and in Russian: its buttons carry their words,
// drawn with the letters of each (saved as "front-start-<language>.png").
TEST_F(FrontEndGlTest, TheStartWindowSpeaksCzechAndRussian) {
    DrawAndSave("front-start.png");
    std::vector<uint8_t> english(size_t(Width) * size_t(Height) * 4);
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, english.data());
    const struct {
        const char* Stored;
        const char* Entry;
        const char16_t* Play;
    } languages[] = {{"cesky", "česky", u"HRÁT"}, {"russian", "русский", u"ИГРАТЬ"}};
    for (const auto& l : languages) {
        // Chosen in the options' list, as a player does.
        const auto entry = std::find(Front.Languages.begin(), Front.Languages.end(), l.Entry);
        ASSERT_NE(entry, Front.Languages.end()) << l.Entry;
        Front.SelectLanguage(int32_t(entry - Front.Languages.begin()));
        EXPECT_EQ(Settings.Language, l.Stored);
        EXPECT_EQ(Utf16ToUtf8(Text(FrontText::Play)), Utf16ToUtf8(l.Play));
        DrawAndSave(std::string("front-start-") + l.Stored + ".png");
        std::vector<uint8_t> frame(english.size());
        glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        // The buttons' words differ; the meadow behind them does not.
        size_t changed = 0;
        for (size_t i = 0; i < frame.size(); i += 4)
            changed += std::abs(int(frame[i]) - int(english[i])) +
                           std::abs(int(frame[i + 1]) - int(english[i + 1])) >
                       80;
        EXPECT_GT(changed, 2000u) << l.Stored;
        EXPECT_LT(changed, frame.size() / 4 / 4) << l.Stored;
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TXvfbEnvironment);
    return RUN_ALL_TESTS();
}
