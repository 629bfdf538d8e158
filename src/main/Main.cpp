// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Program start: reads the options, fixes the folders, opens the archive set
// and then plays in a window, runs a level headless, or takes a screenshot.
#include "app/Ease.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/SiteTrace.h"
#include "app/TextFormat.h"
#include "app/Version.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "audio/MusicMan.h"
#include "audio_al/AlAudio.h"
#include "game/GameMan.h"
#include "game/LevelPreview.h"
#include "game/Settings.h"
#include "game/WebRecords.h"
#include "level/Mechanics.h"
#include "level/MenuGame.h"
#include "level/StatusLine.h"
#include "loop/CommandLine.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "loop/MainLoop.h"
#include "loop/MainWindow.h"
#include "main/ReplayValidate.h"
#include "platform/FrameProfileRun.h"
#include "platform/GameLoop.h"
#include "platform/Screenshot.h"
#include "render/RenderContext.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {
void LogArchives() {
    size_t entries = 0;
    for (const auto& archive : MassFile.Files)
        for (const auto& dir : archive->Dirs)
            entries += dir.Files.size();
    LogLine("opened " + std::to_string(MassFile.Files.size()) + " archive(s) with " +
            std::to_string(entries) + " entries");
}
} // namespace

int main(int argc, char** argv) {
    RecordSite(11301);
    const uint32_t startedAt = MilliClock();
    TCommandLine options;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "rollix: %s\n%s", PrintableText(error).c_str(), UsageText().c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("rollix %s\n", ProductVersion);
        return 0;
    }

    FillEaseTables();
    InitAppDir(options.DataDir);
    LogFolders();
    MassFile.Create();
    LogArchives();
    // The game's own pages are its manual, installed beside its data, until
    // a public site exists; the maker's page is the manual's word on who
    // made the game and its licence.
    GameWebPageUrl = FileAddress(AppDir + "manual/index.html");
    MakerWebPageUrl = GameWebPageUrl + "#licence";
    TexLib.LoadLibrary();
    // English until the settings choose a language.
    SetLanguage("English");
    CreateMechanics();
    InstallGameHooks();
    // The performance test's line shows the loop's average frame time.
    AverageFrameTimeSource = [] { return FrameTimeCount > 0 ? AverageFrameTime() : 0; };
    // The status line names the current player.
    PlayerNameSource = [] { return GameMan ? GameMan->PlayerName() : std::u16string(); };
    // A level source plays as the level it compiles to, compiled again
    // whenever the file changes.
    std::unique_ptr<TLevelPreview> preview;
    std::unique_ptr<TLevelPreviewLoop> previewLoop;
    if (!options.LevelSource.empty()) {
        preview = std::make_unique<TLevelPreview>(options.LevelSource);
        if (!preview->Compile()) {
            std::fprintf(stderr, "rollix: %s\n", PrintableText(preview->Error()).c_str());
            return 1;
        }
        previewLoop = std::make_unique<TLevelPreviewLoop>(*preview, MilliClock);
        InstallLevelPreview(*preview, *previewLoop);
        options.Level = preview->LevelName();
    }
    StartLevelOverride = options.Level;
    // The game's sound goes out through OpenAL; a machine without a device
    // plays silently. At the end the game goes first, then the sound manager
    // with its buffers, then the device.
    AudioDeviceOpener = [](const std::string& device) -> std::unique_ptr<TAudioBackend> {
        return OpenAudioDevice(device);
    };
    GameHooks.StartAudio = StartGameAudio;
    // The play time counted since the last stored result is kept at the end.
    ShutdownHooks.FreeGameMan = [] {
        if (GameMan && !GameMan->Players.empty()) GameMan->SaveGameData();
        GameMan.reset();
    };
    ShutdownHooks.FreeSoundMan = FreeSoundMan;
    ShutdownHooks.FreeMusicMan = FreeMusicMan;

    if (options.Headless || !options.ValidatePath.empty()) {
        // A headless run makes its sounds without a device: the same game,
        // no noise.
        AudioDeviceOpener = nullptr;
        StartGameAudio();
        const int result = options.Headless ? RunHeadless(options, std::cout, std::cerr)
                                            : ValidateReplay(options.ValidatePath, std::cout, std::cerr);
        GameMan.reset();
        FreeSoundMan();
        FreeMusicMan();
        return TooManyErrors() ? 1 : result;
    }
    // A level asked for by name must be there before any window opens: a
    // black window that closes at once tells the player nothing.
    if (!options.Level.empty() && !preview && !MassFileExists(options.Level) &&
        !MassFileExists(AppDir + "Levels\\" + options.Level)) {
        std::fprintf(stderr, "rollix: level \"%s\" is not in the game's data in %s (Levels\\%s)\n",
                     PrintableText(options.Level).c_str(), PrintableText(AppDir).c_str(),
                     PrintableText(options.Level).c_str());
        return 1;
    }
    PlainFrames = options.PlainFrames;
    if (!options.ScreenshotPath.empty()) return RunScreenshot(options, std::cout, std::cerr);
    if (options.ProfileFrame) return RunFrameProfile(options, std::cout, std::cerr);
    // Played in a window, the game keeps the player profiles and its settings.
    GameDataFile = UserDataDir() + "MubDat.ini";
    SettingsPath = UserConfigDir() + SettingsFileName;
    StartReplayOverride = options.ReplayPath;
    GhostShown = !options.NoGhost;
    if (!options.RecordsServer.empty()) SetRecordsServer(options.RecordsServer);
    TickSpeed = options.Speed;

    // The game opens a window of 800 × 600 (or the --size given), or goes
    // full screen when asked; the start window comes first unless a level, a
    // replay, the performance test or a timed run was named.
    TGameStartOptions start;
    start.PerfTest = options.PerfTest;
    start.StartWindow = options.Level.empty() && options.ReplayPath.empty() && !options.PerfTest &&
                        options.RunForSeconds == 0 && options.ShotsDir.empty() && options.InputPath.empty();
    start.ListSoundDevices = [] { return ListAudioDevices(100); };
    // The start window's check: can a sound device be opened at all?
    start.AudioCheck = [] { return OpenAudioDevice("") != nullptr; };
    start.Window.FullScreen = options.FullScreen;
    if (options.Width > 0) {
        start.Window.Width = options.Width;
        start.Window.Height = options.Height;
        start.Window.Mode.Width = options.Width;
        start.Window.Mode.Height = options.Height;
    }
    start.Window.VSync = options.VSync;
    if (!options.InputPath.empty() && !LoadInputScript(options.InputPath, start.Run.Script, error)) {
        std::fprintf(stderr, "rollix: %s\n", PrintableText(error).c_str());
        return 2;
    }
    start.Run.ProgramStartMs = startedAt;
    start.Run.RunForMs = options.RunForSeconds * 1000;
    start.Run.ShotEveryMs = options.ShotEverySeconds * 1000;
    if (!options.ShotsDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.ShotsDir, ec);
        if (ec || !std::filesystem::is_directory(options.ShotsDir)) {
            std::fprintf(stderr, "rollix: cannot make the screenshot folder %s: %s\n",
                         PrintableText(options.ShotsDir).c_str(), ec ? ec.message().c_str() : "not a folder");
            return 1;
        }
        start.Run.ShotsDir = options.ShotsDir;
    }
    // A timed run stands on its own: it neither waits for nor wakes a running game.
    if (start.Run.RunForMs > 0 || !start.Run.ShotsDir.empty()) start.SingleInstance = false;
    return RunWindowedGame(start);
}
