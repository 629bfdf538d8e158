// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Settings.h"

#include "app/FileSave.h"
#include "app/InputState.h"
#include "app/Log.h"
#include "app/SiteTrace.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "audio/MusicMan.h"
#include "game/Joystick.h"
#include "game/ReplayUpload.h"
#include "game/WebRecords.h"
#include "level/MenuGame.h"

// Plain 8-bit text: the file's UTF-8 passes through as it is.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Reads and writes the game's INI settings file with SimpleIni and turns its values into the
// running game's state. LoadSettingsFile starts from defaults built from the desktop's display
// mode, parses the file with ParseSettings, where each key falls back to its default when missing,
// malformed or out of range, and checks it with SettingsDamage. SaveSettingsFile writes
// SettingsText, which sets the known keys and then carries over every other section and key of the
// text last read or written, kept in TSettings::Original. ApplySettings copies the values into the
// input, audio, texture, upload and records globals, and the remaining functions map languages,
// locales, display modes, sound devices, monitors and key names for the menus.
TSettings Settings;
// Empty means no settings file: loading keeps the defaults and saving returns false.
std::string SettingsPath;

namespace {
// The keys in the order they are written.
const char* const KeyOrder[] = {"Resolution X",     "Resolution Y",
                                "Resolution BPP",   "Resolution Frequency",
                                "Play Fullscreen",  "Texture compression",
                                "Selected_Monitor", "Master_Volume",
                                "Language",         "Sound_Device",
                                "Keyb_Left",        "Keyb_Right",
                                "Keyb_Turbo",       "Keyb_Jump",
                                "Joy_Left",         "Joy_Right",
                                "Joy_Turbo",        "Joy_Jump",
                                "Joy_Menu",         "lv",
                                "Music_Volume",     UploadReplaysKey,
                                RecordsServerKey};

// The cast keeps bytes above 127, as in UTF-8 names, from reaching tolower as negative values.
std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Case-insensitive, matching CSimpleIniA's own key lookup, so a known key spelled "master_volume"
// in the file is treated as known and not copied over a second time.
bool KnownKey(const char* key) {
    const std::string k = Lower(key);
    for (const char* known : KeyOrder)
        if (Lower(known) == k) return true;
    return false;
}

// A whole decimal number within lo … hi, or the default.
int32_t ReadInt(const CSimpleIniA& ini, const char* key, int32_t fallback, int32_t lo, int32_t hi) {
    const char* text = ini.GetValue(SettingsSection, key, nullptr);
    if (!text) return fallback;
    while (*text == ' ' || *text == '\t')
        ++text;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // No digits at all, or a value beyond long long, gives the default.
    if (end == text || errno == ERANGE) return fallback;
    while (*end == ' ' || *end == '\t' || *end == '\r')
        ++end;
    // Trailing spaces, tabs and a carriage return are allowed; anything else, as in "800x", gives
    // the default.
    if (*end != '\0') return fallback;
    // Checked on the long long before narrowing: "70000" for Resolution X, whose limit is 65535,
    // gives the default.
    if (v < lo || v > hi) return fallback;
    return int32_t(v);
}

// 0 is false and any other number true, as the game has always written
// them; the words true/false, yes/no and on/off count too.
bool ReadBool(const CSimpleIniA& ini, const char* key, bool fallback) {
    const char* text = ini.GetValue(SettingsSection, key, nullptr);
    if (!text) return fallback;
    const std::string v = Lower(text);
    if (v == "true" || v == "yes" || v == "on") return true;
    if (v == "false" || v == "no" || v == "off") return false;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    // "Yes" reads as true and "2" as true, but "0x1" stops after the "0" and gives the default.
    if (end == v.c_str() || *end != '\0' || errno == ERANGE) return fallback;
    return n != 0;
}

std::string ReadString(const CSimpleIniA& ini, const char* key, const std::string& fallback) {
    const char* text = ini.GetValue(SettingsSection, key, nullptr);
    // A key present with an empty value gives "", not the default.
    return text ? std::string(text) : fallback;
}

bool LoadIni(CSimpleIniA& ini, const std::string& text) {
    ini.SetMultiKey(false);
    // With multiple keys off a repeated key keeps one value, and with spaces off values are
    // written as "key=value". LoadData reports failure with a negative code.
    ini.SetSpaces(false);
    return ini.LoadData(text.data(), text.size()) >= 0;
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}
} // namespace

// Only the display mode comes from the desktop; every other field keeps TSettings' own defaults.
TSettings DefaultSettings(const TDisplayModeInfo& desktop) {
    TSettings s;
    s.ResolutionX = desktop.Width;
    s.ResolutionY = desktop.Height;
    s.ResolutionBits = desktop.Bits;
    s.ResolutionFrequency = desktop.Refresh;
    return s;
}

std::string SettingsDamage(const std::string& text) {
    // Checked in order: stray control bytes, then whether the text parses at all; an empty or
    // blank file counts as sound; otherwise the settings section must exist. An empty result means
    // no damage.
    for (unsigned char c : text)
        if (c < 32 && c != '\t' && c != '\r' && c != '\n') return "it holds bytes no text file has";
    CSimpleIniA ini;
    if (!LoadIni(ini, text)) return "its lines cannot be read";
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "";
    if (!ini.GetSection(SettingsSection)) return "it has no section [" + std::string(SettingsSection) + "]";
    return "";
}

TSettings ParseSettings(const std::string& text, const TDisplayModeInfo& desktop) {
    RecordSite(95001);
    const TSettings d = DefaultSettings(desktop);
    TSettings s = d;
    // Kept as read, so SettingsText can carry the file's other sections and keys back out.
    s.Original = text;
    CSimpleIniA ini;
    // Text that cannot be parsed leaves every value at its default.
    if (!LoadIni(ini, text)) return s;
    s.ResolutionX = ReadInt(ini, "Resolution X", d.ResolutionX, 0, 65535);
    s.ResolutionY = ReadInt(ini, "Resolution Y", d.ResolutionY, 0, 65535);
    s.ResolutionBits = ReadInt(ini, "Resolution BPP", d.ResolutionBits, 0, 255);
    s.ResolutionFrequency = ReadInt(ini, "Resolution Frequency", d.ResolutionFrequency, 0, 65535);
    s.PlayFullscreen = ReadBool(ini, "Play Fullscreen", d.PlayFullscreen);
    s.TextureCompression = ReadInt(ini, "Texture compression", d.TextureCompression, 0, MaxCompression);
    s.SelectedMonitor = ReadInt(ini, "Selected_Monitor", d.SelectedMonitor, -1, 1023);
    s.MasterVolume = ReadInt(ini, "Master_Volume", d.MasterVolume, 0, MaxVolume);
    s.Language = ReadString(ini, "Language", d.Language);
    // Tells a stored language from the default even when both are equal; LoadSettingsFile uses it
    // to pick the locale's language only on a first start.
    s.LanguageStored = ini.GetValue(SettingsSection, "Language") != nullptr;
    s.SoundDevice = ReadString(ini, "Sound_Device", d.SoundDevice);
    s.KeybLeft = ReadInt(ini, "Keyb_Left", d.KeybLeft, 0, MaxKeyIndex);
    s.KeybRight = ReadInt(ini, "Keyb_Right", d.KeybRight, 0, MaxKeyIndex);
    s.KeybTurbo = ReadInt(ini, "Keyb_Turbo", d.KeybTurbo, 0, MaxKeyIndex);
    s.KeybJump = ReadInt(ini, "Keyb_Jump", d.KeybJump, 0, MaxKeyIndex);
    s.JoyLeft = ReadInt(ini, "Joy_Left", d.JoyLeft, 0, MaxJoyIndex);
    s.JoyRight = ReadInt(ini, "Joy_Right", d.JoyRight, 0, MaxJoyIndex);
    s.JoyTurbo = ReadInt(ini, "Joy_Turbo", d.JoyTurbo, 0, MaxJoyIndex);
    s.JoyJump = ReadInt(ini, "Joy_Jump", d.JoyJump, 0, MaxJoyIndex);
    s.JoyMenu = ReadInt(ini, "Joy_Menu", d.JoyMenu, 0, MaxJoyIndex);
    s.Languages = ReadString(ini, "lv", d.Languages);
    s.MusicVolume = ReadInt(ini, "Music_Volume", d.MusicVolume, 0, MaxVolume);
    s.UploadReplays = ReadBool(ini, UploadReplaysKey, d.UploadReplays);
    s.RecordsServer = ReadString(ini, RecordsServerKey, d.RecordsServer);
    return s;
}

std::string SettingsText(const TSettings& s) {
    RecordSite(95002);
    CSimpleIniA out;
    out.SetMultiKey(false);
    out.SetSpaces(false);
    auto put = [&](const char* key, const std::string& value) {
        out.SetValue(SettingsSection, key, value.c_str());
    };
    auto num = [&](const char* key, int32_t v) { put(key, std::to_string(v)); };
    num("Resolution X", s.ResolutionX);
    num("Resolution Y", s.ResolutionY);
    num("Resolution BPP", s.ResolutionBits);
    num("Resolution Frequency", s.ResolutionFrequency);
    // Booleans are written as 1 and 0, which ReadBool reads back.
    num("Play Fullscreen", s.PlayFullscreen ? 1 : 0);
    num("Texture compression", s.TextureCompression);
    num("Selected_Monitor", s.SelectedMonitor);
    num("Master_Volume", s.MasterVolume);
    put("Language", s.Language);
    put("Sound_Device", s.SoundDevice);
    num("Keyb_Left", s.KeybLeft);
    num("Keyb_Right", s.KeybRight);
    num("Keyb_Turbo", s.KeybTurbo);
    num("Keyb_Jump", s.KeybJump);
    num("Joy_Left", s.JoyLeft);
    num("Joy_Right", s.JoyRight);
    num("Joy_Turbo", s.JoyTurbo);
    num("Joy_Jump", s.JoyJump);
    num("Joy_Menu", s.JoyMenu);
    put("lv", s.Languages);
    num("Music_Volume", s.MusicVolume);
    num(UploadReplaysKey, s.UploadReplays ? 1 : 0);
    put(RecordsServerKey, s.RecordsServer);

    // What else the file held stays, in its own order.
    CSimpleIniA old;
    // Only when there is earlier text and it parses; otherwise just the known keys are written.
    if (!s.Original.empty() && LoadIni(old, s.Original)) {
        CSimpleIniA::TNamesDepend sections;
        old.GetAllSections(sections);
        // Sorted by load order so the sections come out in the order the file had them.
        sections.sort(CSimpleIniA::Entry::LoadOrder());
        // A damaged header can run a section name over a line break; such a
        // name would be written back as other lines, and is left out.
        auto oneLine = [](const char* text) { return std::strpbrk(text, "\r\n") == nullptr; };
        for (const auto& section : sections) {
            if (!oneLine(section.pItem)) continue;
            // The file's header may differ in case from SettingsSection and still count as ours.
            const bool ours = Lower(section.pItem) == Lower(SettingsSection);
            CSimpleIniA::TNamesDepend keys;
            old.GetAllKeys(section.pItem, keys);
            keys.sort(CSimpleIniA::Entry::LoadOrder());
            // An empty section keeps its header; the lines before the first
            // header ("[]" too) have none to keep.
            if (keys.empty() && *section.pItem) out.SetValue(section.pItem, nullptr, nullptr);
            for (const auto& key : keys) {
                // Known keys of our section were already set from the settings above; copying the
                // old ones would bring back stale values.
                if ((ours && KnownKey(key.pItem)) || !oneLine(key.pItem)) continue;
                const char* value = old.GetValue(section.pItem, key.pItem, "");
                if (!oneLine(value)) continue;
                // Keys of our section go under SettingsSection's own spelling, so only one
                // settings section is written.
                out.SetValue(ours ? SettingsSection : section.pItem, key.pItem, value);
            }
        }
    }
    std::string text;
    out.Save(text);
    return text;
}

void LoadSettingsFile(const TDisplayModeInfo& desktop) {
    RecordSite(95003);
    Settings = DefaultSettings(desktop);
    if (SettingsPath.empty()) return;
    RemoveStaleTemporaries(SettingsPath);
    const auto bytes = LoadPlainFile(SettingsPath);
    if (bytes) {
        const std::string text(bytes->begin(), bytes->end());
        // Parsed even when damaged, so whatever values could be read are used.
        Settings = ParseSettings(text, desktop);
        if (const std::string why = SettingsDamage(text); !why.empty()) {
            LogLine(SettingsPath + " is damaged: " + why);
            const std::string aside = KeepAsideDamaged(SettingsPath);
            // When keeping the file aside fails and gives no name, the notice names the settings
            // file itself.
            Settings.Notice = "The settings file was damaged and is kept as " +
                              (aside.empty() ? SettingsPath : aside) +
                              "; the game goes on with what could be read of it.";
            // Nothing of the damaged text is written back.
            Settings.Original.clear();
        }
    }
    // A first start speaks the desktop's language.
    if (!Settings.LanguageStored) Settings.Language = LanguageForLocale(MessagesLocale());
}

bool SaveSettingsFile() {
    RecordSite(95004);
    if (SettingsPath.empty()) return false;
    const std::string text = SettingsText(Settings);
    if (!SaveFileAtomic(SettingsPath, text.data(), text.size())) {
        LogLine("the settings could not be saved to " + SettingsPath);
        return false;
    }
    // The saved text becomes the base for the next save's carried-over keys.
    Settings.Original = text;
    return true;
}

void ApplySettings() {
    RecordSite(95005);
    KeyBindings = {Settings.KeybLeft, Settings.KeybRight, Settings.KeybTurbo, Settings.KeybJump};
    JoyBindings = {Settings.JoyLeft, Settings.JoyRight, Settings.JoyTurbo, Settings.JoyJump,
                   Settings.JoyMenu};
    MasterVolumeSetting = Settings.MasterVolume;
    TextureCompression = Settings.TextureCompression;
    MusicMan.DeviceName = Settings.SoundDevice;
    MusicMan.VolumeSetting = Settings.MusicVolume;
    UploadReplays = Settings.UploadReplays;
    // What a records submission tells of the machine and the settings.
    RecordsSettings.ScreenBits = Settings.ResolutionBits > 0 ? Settings.ResolutionBits : 32;
    RecordsSettings.TextureQuality = Settings.TextureCompression;
    RecordsSettings.Monitor = std::max(Settings.SelectedMonitor, 0);
    RecordsSettings.Language = Utf8ToUtf16(Settings.Language);
}

std::vector<std::string> LanguageList(const std::string& letters) {
    std::vector<std::string> list;
    // Duplicate letters add nothing twice: "cce" gives česky, slovensky, english in that order.
    auto add = [&](const char* name) {
        if (!Contains(list, name)) list.push_back(name);
    };
    for (char c : letters) {
        if (c == 'e') add("english");
        if (c == 'p') add("polski");
        if (c == 'c') {
            add("česky");
            add("slovensky");
        }
        if (c == 'r') add("русский");
    }
    // No known letter, or no letters, still gives a list of one entry.
    if (list.empty()) list.push_back("english");
    return list;
}

// Accepts the stored spellings "russian" and "cesky" as the list's names; -1 when the language is
// not in the list.
int32_t LanguageIndex(const std::vector<std::string>& list, const std::string& language) {
    std::string name = language;
    if (name == "russian") name = "русский";
    if (name == "cesky") name = "česky";
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return int32_t(i);
    return -1;
}

// The inverse of the mapping above: the two non-ASCII list entries are stored by their ASCII
// names.
std::string StoredLanguage(const std::string& entry) {
    if (entry == "русский") return "russian";
    if (entry == "česky") return "cesky";
    return entry;
}

std::string LanguageForLocale(const std::string& locale) {
    // "ll_CC.charset@modifier": the language is the letters before the first '_', '.' or '@'.
    const std::string language = Lower(locale.substr(0, locale.find_first_of("_.@")));
    if (language == "cs") return "cesky";
    if (language == "sk") return "slovensky";
    if (language == "pl") return "polski";
    if (language == "ru") return "russian";
    return "english";
}

std::string MessagesLocale() {
    // The first variable that is set and not empty wins, in this order.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

// Lower leaves non-ASCII bytes as they are, so the Cyrillic and accented names are matched exactly
// on the original text; anything unknown gives 0.
int32_t LanguageOffset(const std::string& language) {
    const std::string name = Lower(language);
    if (name == "slovak" || name == "slovensky") return 16;
    if (name == "czech" || name == "cesky" || language == "česky") return 8;
    if (name == "polski") return 32;
    // The list shows "русский", the file stores "russian": both are Russian.
    if (name == "russian" || language == "русский") return 24;
    return 0;
}

// Prefers a mode matching size, depth and refresh, where a stored refresh of 0 matches any;
// otherwise the last mode of the right size, and -1 when no mode has it. Modes 800x600 at 16 and
// 32 bits with 32 bits stored give 1.
int32_t SelectDisplayMode(const std::vector<TDisplayModeInfo>& modes, const TSettings& s) {
    int32_t candidate = -1;
    for (size_t i = 0; i < modes.size(); ++i) {
        const TDisplayModeInfo& m = modes[i];
        if (m.Width != s.ResolutionX || m.Height != s.ResolutionY) continue;
        candidate = int32_t(i);
        if (m.Bits == s.ResolutionBits && (s.ResolutionFrequency == 0 || m.Refresh == s.ResolutionFrequency))
            return candidate;
    }
    return candidate;
}

// Clamps the selection: below 0 gives the first mode, past the end the last, and an empty list the
// fallback.
TDisplayModeInfo ChosenMode(const std::vector<TDisplayModeInfo>& modes, int32_t selection,
                            const TDisplayModeInfo& fallback) {
    if (modes.empty()) return fallback;
    if (selection < 0) return modes.front();
    if (size_t(selection) >= modes.size()) return modes.back();
    return modes[size_t(selection)];
}

// The stored device wins if still present; otherwise the first whose name holds "SOFTWARE" in any
// case, then the first non-empty name, then "".
std::string ChooseSoundDevice(const std::vector<std::string>& devices, const std::string& stored) {
    if (!stored.empty() && Contains(devices, stored)) return stored;
    for (const std::string& d : devices) {
        std::string upper = d;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find("SOFTWARE") != std::string::npos) return d;
    }
    for (const std::string& d : devices)
        if (!d.empty()) return d;
    return "";
}

// The stored monitor if in range, else the primary if in range, else 0; no monitors also gives 0.
int32_t SelectedMonitor(int32_t monitorCount, int32_t primary, int32_t stored) {
    if (monitorCount <= 0) return 0;
    if (stored >= 0 && stored < monitorCount) return stored;
    if (primary >= 0 && primary < monitorCount) return primary;
    return 0;
}

std::u16string KeyListName(int32_t index) {
    if (index < 0 || index >= KeyTableCount) return u"";
    // The first 17 indices take their names from the game's texts; the rest show the single
    // character the key table holds.
    if (index < 17) return Text(71 + index);
    return std::u16string(1, char16_t(KeyTable[size_t(index)]));
}

std::u16string JoyInputName(int32_t index) {
    if (index < 0 || index > MaxJoyIndex) return u"";
    if (index < JoyInput::FirstButton) return Text(67 + index);
    // A button at index i is shown as the button text followed by the number i − 3.
    const std::string n = std::to_string(index - 3);
    return Text(66) + u" " + std::u16string(n.begin(), n.end());
}

// Linear search of the key table; -1 when the key is not in it.
int32_t KeyListIndex(int32_t virtualKey) {
    for (int32_t i = 0; i < KeyTableCount; ++i)
        if (KeyTable[size_t(i)] == virtualKey) return i;
    return -1;
}
