// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The player's settings and their file "RollixSettings.ini": display mode,
// full screen, texture compression, monitor, volume, language, sound device
// and the key and joystick bindings. Read once at start, kept in memory,
// written whole on every save (atomically, so a crash never leaves half a
// file). Keys the game does not know, and other sections, are kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One display mode as the options list shows it.
struct TDisplayModeInfo {
    int32_t Width = 0, Height = 0, Bits = 0, Refresh = 0;
    int32_t Number = 0; // the platform's own number for the mode

    bool operator==(const TDisplayModeInfo&) const = default;
};

struct TSettings {
    int32_t ResolutionX = 800, ResolutionY = 600, ResolutionBits = 32, ResolutionFrequency = 0;
    bool PlayFullscreen = false;    // windowed unless the player asks
    int32_t TextureCompression = 0; // 0 none, 1 S3TC, 2 the driver's own
    int32_t SelectedMonitor = -1;   // −1: the primary monitor
    int32_t MasterVolume = 100;     // percent
    std::string Language = "english";
    std::string SoundDevice;
    int32_t KeybLeft = 0, KeybRight = 1, KeybTurbo = 4, KeybJump = 2; // key-list indices
    int32_t JoyLeft = 0, JoyRight = 1, JoyTurbo = 4, JoyJump = 6, JoyMenu = 7;
    std::string Languages = "ecpr"; // "lv": the letters of the languages offered
    // The file named a language: without one the first start takes the locale's.
    bool LanguageStored = false;
    int32_t MusicVolume = 70; // percent of the master volume the music plays at
    // "Upload_Replays": the player agrees that the replays of the records
    // sent to the records site go there too, to be checked.
    bool UploadReplays = false;
    // "Records_Server": the address of the records site ("" none is set).
    std::string RecordsServer;
    // The file as it was read: what the game does not know of it is written back.
    std::string Original;
    // What the player is to be told about a damaged file (kept aside when
    // it was read); "" when there is nothing to tell. Never written.
    std::string Notice;
};

constexpr const char* SettingsFileName = "RollixSettings.ini";
constexpr const char* SettingsSection = "Rollix Settings";
constexpr int32_t MaxKeyIndex = 52, MaxJoyIndex = 35, MaxCompression = 2, MaxVolume = 100;

// The settings in memory and the file they come from and go to ("": none).
extern TSettings Settings;
extern std::string SettingsPath;

// The defaults, with the display's current mode as the chosen one.
TSettings DefaultSettings(const TDisplayModeInfo& desktop);
// Why the text is no settings file the game wrote (bytes no text file has,
// lines the reader cannot take, or no "Rollix Settings" section at all);
// "" when it is sound. A value out of its range is no damage: it alone
// takes its default.
std::string SettingsDamage(const std::string& text);
// Every key read from the text; a missing key, or a number out of its range,
// takes its default. Damaged text gives what can be read of it.
TSettings ParseSettings(const std::string& text, const TDisplayModeInfo& desktop);
// The file's text: every key in its order, then whatever else the original held.
std::string SettingsText(const TSettings& settings);

// Reads SettingsPath into Settings (defaults when there is no file). A
// damaged file is read as far as it can be and kept aside under another
// name, so that the next save does not overwrite it; Settings.Notice says so.
void LoadSettingsFile(const TDisplayModeInfo& desktop);
// Writes Settings to SettingsPath; false when the file could not be written.
bool SaveSettingsFile();
// Hands the settings to the parts of the game that read them: the bound keys,
// the joystick bindings, the menu's volume, the texture compression, the
// sound device and the language.
void ApplySettings();

// The language list from the "lv" letters: "e" english, "p" polski, "c"
// česky and slovensky, "r" русский, each once; english alone when no letter
// is known.
std::vector<std::string> LanguageList(const std::string& letters);
// The entry for a stored language ("russian" is русский, "cesky" česky); −1 none.
int32_t LanguageIndex(const std::vector<std::string>& list, const std::string& language);
// The name a list entry is stored as.
std::string StoredLanguage(const std::string& entry);
// The language a locale name asks for ("cs_CZ.UTF-8" cesky, "sk…"
// slovensky, "pl…" polski, "ru…" russian); english for any other.
std::string LanguageForLocale(const std::string& locale);
// The locale messages are shown in: $LC_ALL, else $LC_MESSAGES, else $LANG.
std::string MessagesLocale();
// The start window's picture block for a language: 0 english, 8 česky,
// 16 slovensky, 24 русский, 32 polski.
int32_t LanguageOffset(const std::string& language);

// The mode the stored width, height, bits and refresh rate select: the first
// exact match (a stored refresh rate of 0 matches any), else the last mode of
// that size; −1 when none has it.
int32_t SelectDisplayMode(const std::vector<TDisplayModeInfo>& modes, const TSettings& settings);
// The chosen mode: a selection beyond the list is its last mode, no selection
// mode 0; with no modes at all, the fallback (the window's own mode).
TDisplayModeInfo ChosenMode(const std::vector<TDisplayModeInfo>& modes, int32_t selection,
                            const TDisplayModeInfo& fallback);
// The stored device when present, else the first whose name holds
// "SOFTWARE" (any case), else the first non-empty name; "" with none.
std::string ChooseSoundDevice(const std::vector<std::string>& devices, const std::string& stored);
// The monitor to play on: the stored one when it exists, else the primary
// one, else monitor 0.
int32_t SelectedMonitor(int32_t monitorCount, int32_t primary, int32_t stored);

// The key list's names (texts 71 … 87, then the letter or digit).
std::u16string KeyListName(int32_t index);
// The joystick inputs' names ("Joy left" … "Joy down", "Joy button N").
std::u16string JoyInputName(int32_t index);
// The key-list index of a virtual key; −1 when it is not in the list.
int32_t KeyListIndex(int32_t virtualKey);
