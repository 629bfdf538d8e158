// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: the golden text of the defaults, every key read back,
// values out of range reset alone, keys and sections the game does not know
// kept, damaged files survived; and the choices the options make from it.
#include "game/Settings.h"
#include "app/FileSave.h"
#include "app/InputState.h"
#include "assets/Texts.h"

#include <functional>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

// Every parse, default and load in this file takes this one desktop mode; its 1280, 1024, 24 and
// 75 are the numbers the resolution lines of DefaultsText carry, and "Resolution X=-640" later
// falls back to 1280.
const TDisplayModeInfo Desktop{1280, 1024, 24, 75, 0};

// The exact text SettingsText must give for the defaults, byte for byte: the section header, the
// keys in this order and an empty value written as the key and "=" alone; later tests edit copies
// of it to build their expected text.
const char* const DefaultsText = "[Rollix Settings]\n"
                                 "Resolution X=1280\n"
                                 "Resolution Y=1024\n"
                                 "Resolution BPP=24\n"
                                 "Resolution Frequency=75\n"
                                 "Play Fullscreen=0\n"
                                 "Texture compression=0\n"
                                 "Selected_Monitor=-1\n"
                                 "Master_Volume=100\n"
                                 "Language=english\n"
                                 "Sound_Device=\n"
                                 "Keyb_Left=0\n"
                                 "Keyb_Right=1\n"
                                 "Keyb_Turbo=4\n"
                                 "Keyb_Jump=2\n"
                                 "Joy_Left=0\n"
                                 "Joy_Right=1\n"
                                 "Joy_Turbo=4\n"
                                 "Joy_Jump=6\n"
                                 "Joy_Menu=7\n"
                                 "lv=ecpr\n"
                                 "Music_Volume=70\n"
                                 "Upload_Replays=0\n"
                                 "Records_Server=\n";

// Every key away from its default.
const char* const FullText = "[Rollix Settings]\n"
                             "Resolution X=1024\n"
                             "Resolution Y=768\n"
                             "Resolution BPP=32\n"
                             "Resolution Frequency=85\n"
                             "Play Fullscreen=1\n"
                             "Texture compression=2\n"
                             "Selected_Monitor=1\n"
                             "Master_Volume=37\n"
                             "Language=russian\n"
                             "Sound_Device=OpenAL Soft on Speakers\n"
                             "Keyb_Left=17\n"
                             "Keyb_Right=20\n"
                             "Keyb_Turbo=5\n"
                             "Keyb_Jump=36\n"
                             "Joy_Left=2\n"
                             "Joy_Right=3\n"
                             "Joy_Turbo=35\n"
                             "Joy_Jump=4\n"
                             "Joy_Menu=11\n"
                             "lv=ecr\n"
                             "Music_Volume=45\n"
                             "Upload_Replays=1\n"
                             "Records_Server=https://records.example/rollix/\n";

// Writing the defaults must give the golden text, and parsing an empty string must give the same
// text again, so an empty file is read as no file at all.
TEST(SettingsFile, DefaultsAreWrittenInTheirOrder) {
    EXPECT_EQ(SettingsText(DefaultSettings(Desktop)), DefaultsText);
    // No replay leaves the machine until the player agrees.
    EXPECT_FALSE(DefaultSettings(Desktop).UploadReplays);
    // No text at all reads as the defaults.
    EXPECT_EQ(SettingsText(ParseSettings("", Desktop)), DefaultsText);
}

// Each field is read from FullText, where each key differs from its default, and writing the
// result must give FullText back unchanged, so no key is lost, renamed or moved on a read and a
// write.
TEST(SettingsFile, EveryKeyReadsBackAndWritesTheSameText) {
    const TSettings s = ParseSettings(FullText, Desktop);
    EXPECT_EQ(s.ResolutionX, 1024);
    EXPECT_EQ(s.ResolutionY, 768);
    EXPECT_EQ(s.ResolutionBits, 32);
    EXPECT_EQ(s.ResolutionFrequency, 85);
    EXPECT_TRUE(s.PlayFullscreen);
    EXPECT_EQ(s.TextureCompression, 2);
    EXPECT_EQ(s.SelectedMonitor, 1);
    EXPECT_EQ(s.MasterVolume, 37);
    EXPECT_EQ(s.Language, "russian");
    EXPECT_EQ(s.SoundDevice, "OpenAL Soft on Speakers");
    EXPECT_EQ(s.KeybLeft, 17);
    EXPECT_EQ(s.KeybRight, 20);
    EXPECT_EQ(s.KeybTurbo, 5);
    EXPECT_EQ(s.KeybJump, 36);
    EXPECT_EQ(s.JoyLeft, 2);
    EXPECT_EQ(s.JoyRight, 3);
    EXPECT_EQ(s.JoyTurbo, 35);
    EXPECT_EQ(s.JoyJump, 4);
    EXPECT_EQ(s.JoyMenu, 11);
    EXPECT_EQ(s.Languages, "ecr");
    EXPECT_EQ(s.MusicVolume, 45);
    EXPECT_TRUE(s.UploadReplays);
    EXPECT_EQ(s.RecordsServer, "https://records.example/rollix/");
    EXPECT_EQ(SettingsText(s), FullText);
}

// A value changed after the file was read is the one saved, for every key: the
// file's old line must not come back over it.
TEST(SettingsFile, AChangeToAnyKeyIsWhatTheNextSaveWrites) {
    // Each pair is a change to one field and the line the saved text must then hold; each new
    // value differs from FullText's, so a stale line carried over from the file would fail the
    // search.
    const std::vector<std::pair<std::function<void(TSettings&)>, std::string>> changes = {
        {[](TSettings& s) { s.ResolutionX = 800; }, "Resolution X=800\n"},
        {[](TSettings& s) { s.PlayFullscreen = false; }, "Play Fullscreen=0\n"},
        {[](TSettings& s) { s.RecordsServer = "http://10.0.0.2:8080/"; },
         "Records_Server=http://10.0.0.2:8080/\n"},
        {[](TSettings& s) { s.MasterVolume = 12; }, "Master_Volume=12\n"},
        {[](TSettings& s) { s.Language = "polski"; }, "Language=polski\n"},
        {[](TSettings& s) { s.KeybLeft = 3; }, "Keyb_Left=3\n"},
        {[](TSettings& s) { s.JoyMenu = 5; }, "Joy_Menu=5\n"},
        {[](TSettings& s) { s.Languages = "e"; }, "lv=e\n"},
        {[](TSettings& s) { s.MusicVolume = 20; }, "Music_Volume=20\n"},
        {[](TSettings& s) { s.UploadReplays = false; }, "Upload_Replays=0\n"},
    };
    for (const auto& [change, line] : changes) {
        TSettings s = ParseSettings(FullText, Desktop); // keeps the text it was read from
        change(s);
        const std::string text = SettingsText(s);
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
        // Parsing the written text and writing it again must give the same text, so a change also
        // survives the next read.
        EXPECT_EQ(SettingsText(ParseSettings(text, Desktop)), text) << line;
    }
}

TEST(SettingsFile, AValueOutOfItsRangeTakesItsDefaultAndTheRestIsKept) {
    // One bad line and the value its field must hold after parsing; the cases mark the edges:
    // Keyb_Turbo=52 stays while Keyb_Left=53 resets, volumes of 0 stay while 101 and -1 reset, and
    // text or a number too large for the field resets too.
    struct Case {
        const char* line;
        // Pointer to the int32_t member the case checks, read through s.*c.field.
        int32_t TSettings::*field;
        int32_t expected;
    } cases[] = {
        {"Keyb_Left=53", &TSettings::KeybLeft, 0},
        {"Keyb_Jump=-1", &TSettings::KeybJump, 2},
        {"Keyb_Turbo=52", &TSettings::KeybTurbo, 52},
        {"Joy_Menu=36", &TSettings::JoyMenu, 7},
        {"Joy_Jump=-3", &TSettings::JoyJump, 6},
        {"Texture compression=3", &TSettings::TextureCompression, 0},
        {"Master_Volume=101", &TSettings::MasterVolume, 100},
        {"Master_Volume=-1", &TSettings::MasterVolume, 100},
        {"Master_Volume=0", &TSettings::MasterVolume, 0},
        {"Music_Volume=101", &TSettings::MusicVolume, 70},
        {"Music_Volume=0", &TSettings::MusicVolume, 0},
        {"Master_Volume=loud", &TSettings::MasterVolume, 100},
        {"Master_Volume=99999999999999999999", &TSettings::MasterVolume, 100},
        {"Resolution X=-640", &TSettings::ResolutionX, 1280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line sits between a good key before it and a good key after it, so the checks
        // show a bad value resets only its own key and the lines around it are still read.
        const std::string text = std::string("[Rollix Settings]\nKeyb_Right=9\n") + c.line + "\nlv=p\n";
        const TSettings s = ParseSettings(text, Desktop);
        EXPECT_EQ(s.*c.field, c.expected);
        EXPECT_EQ(s.KeybRight, 9);
        EXPECT_EQ(s.Languages, "p");
    }
}

TEST(SettingsFile, KeysAndSectionsTheGameDoesNotKnowStay) {
    // The comment line before the section and the foreign key and section test what a write keeps
    // and drops.
    TSettings s = ParseSettings("; written by hand\n"
                                "[Rollix Settings]\n"
                                "Master_Volume=50\n"
                                "Window Scale=2\n"
                                "[Editor]\n"
                                "Grid=16\n",
                                Desktop);
    s.KeybJump = 36; // a change made in the options
    std::string expected = DefaultsText;
    // 17 is the length of "Master_Volume=100" and 11 the length of "Keyb_Jump=2", so each replace
    // swaps exactly the default line for the expected one.
    expected.replace(expected.find("Master_Volume=100"), 17, "Master_Volume=50");
    expected.replace(expected.find("Keyb_Jump=2"), 11, "Keyb_Jump=36");
    // Known keys come first in the default order, the unknown key after them, then two blank lines
    // and the other section as it was; the leading comment line is not in the expected text.
    expected += "Window Scale=2\n\n\n[Editor]\nGrid=16\n";
    EXPECT_EQ(SettingsText(s), expected);
}

TEST(SettingsFile, DamagedTextGivesDefaultsWithoutFailing) {
    // A fixed seed makes the 200 random texts the same on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Brackets, "=", line ends, comment signs, letters, digits, a space, two non-ASCII bytes and a
    // minus, the pieces the reader splits lines on.
    static const char Alphabet[] = "[]=\n\r;#ab01 \xd1\x80-";
    // The first sample is built with an explicit length of 12: four leading bytes, "[Rollix" and
    // the literal's closing zero, so its zero bytes reach the parser instead of ending the string.
    const std::string samples[] = {
        std::string("\0\0\xff\xfe[Rollix", 12),
        "[Rollix Settings\nMaster_Volume=5",
        "Master_Volume=5\n",                                 // a key before any section
        "[Rollix Settings]\n=\n==\n[\n]\n[[]]\nKeyb_Left\n", // broken lines
        "[Rollix Settings]\nKeyb_Left=1\nKeyb_Left=3\n",     // the last value wins
    };
    for (const std::string& text : samples) {
        const TSettings s = ParseSettings(text, Desktop);
        EXPECT_GE(s.KeybLeft, 0);
        EXPECT_LE(s.KeybLeft, MaxKeyIndex);
        (void)SettingsText(s);
    }
    // A key before any section is not read: the volume stays at its default 100, not 5.
    EXPECT_EQ(ParseSettings(samples[2], Desktop).MasterVolume, 100);
    for (int i = 0; i < 200; ++i) {
        // Each random text is 0 to 299 characters long.
        std::string text(size_t(random() % 300), '\0');
        for (char& c : text)
            c = Alphabet[random() % (sizeof Alphabet - 1)];
        const TSettings s = ParseSettings(text, Desktop);
        EXPECT_LE(s.MasterVolume, 100);
        EXPECT_GE(s.MasterVolume, 0);
        (void)SettingsText(s);
    }
}

// SettingsDamage gives an empty string for text it accepts; empty or blank text, out-of-range
// values and lines or sections it does not know are not damage, while a binary start or no
// "[Rollix Settings]" section is.
TEST(SettingsFile, OnlyTextNoSettingsFileHasIsDamage) {
    const struct {
        std::string Text;
        bool Damaged;
    } cases[] = {
        {"", false},
        {"\n\n", false},
        {DefaultsText, false},
        {"[Rollix Settings]\nKeyb_Left=99\n", false}, // out of range: that key alone takes its default
        {"[Rollix Settings]\nfoo\n[Other]\nx=1\n", false},
        {std::string("\0\0\xff\xfe[Rollix", 12), true},
        {"Master_Volume=5\n", true},          // no section of ours at all
        {"[Other]\nMaster_Volume=5\n", true}, // the same
    };
    for (const auto& c : cases)
        EXPECT_EQ(!SettingsDamage(c.Text).empty(), c.Damaged) << c.Text;
}

// Sets one variable of the environment for a test's length.
class TEnvGuard {
  public:
    // The old value is saved before the change so the destructor can put it back; a null value
    // unsets the variable for the guard's life.
    TEnvGuard(const char* name, const char* value) : Name(name) {
        // The comma operator stores the old value and marks that one existed in a single
        // statement.
        if (const char* old = std::getenv(name)) Old = old, HadOld = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores the variable as it was, or removes it if it was unset, so later tests see the
    // process environment unchanged.
    ~TEnvGuard() {
        if (HadOld)
            ::setenv(Name, Old.c_str(), 1);
        else
            ::unsetenv(Name);
    }

  private:
    // Holds the caller's pointer, not a copy, so the name must outlive the guard; every guard in
    // this file gets a string literal.
    const char* Name;
    std::string Old;
    bool HadOld = false;
};

TEST(SettingsFile, SavedAtomicallyAndReadAtTheNextStart) {
    // With LC_ALL set to C the first start picks english, which the defaults text expects.
    const TEnvGuard locale("LC_ALL", "C");
    const std::string dir = ::testing::TempDir() + "rollix-settings-" + std::to_string(::getpid()) + "/";
    // Removes any folder left by an earlier run with the same process id, so the first load finds
    // no file.
    std::filesystem::remove_all(dir);
    SettingsPath = dir + "RollixSettings.ini";
    LoadSettingsFile(Desktop); // no file: the defaults
    EXPECT_EQ(SettingsText(Settings), DefaultsText);
    // 'T' is key index 36, which is why the saved file must hold "Keyb_Jump=36".
    Settings.KeybJump = KeyListIndex('T');
    ASSERT_TRUE(SaveSettingsFile());
    {
        std::ifstream in(SettingsPath);
        std::string all((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(all.find("Keyb_Jump=36\n"), std::string::npos);
    }
    // Blank settings first, so only the file can bring 36 back.
    Settings = TSettings{};
    LoadSettingsFile(Desktop);
    EXPECT_EQ(Settings.KeybJump, 36);
    // A save that fails part-way leaves the file as it was.
    Settings.KeybJump = 3;
    // Every write the save makes now fails; the save must report false, and ::write is put back
    // before the next load, since the hook is shared by later saves.
    FileWriteCall = [](int, const void*, size_t) -> ssize_t { return -1; };
    EXPECT_FALSE(SaveSettingsFile());
    FileWriteCall = ::write;
    LoadSettingsFile(Desktop);
    EXPECT_EQ(Settings.KeybJump, 36);
    // Settings and SettingsPath are process globals, so they are reset for the tests after this
    // one.
    std::filesystem::remove_all(dir);
    SettingsPath.clear();
    Settings = TSettings{};
}

TEST(SettingsFile, ADamagedFileIsKeptAsideAndThePlayerTold) {
    const TEnvGuard locale("LC_ALL", "C");
    const std::string dir =
        ::testing::TempDir() + "rollix-damaged-settings-" + std::to_string(::getpid()) + "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SettingsPath = dir + "RollixSettings.ini";
    // The length 26 covers 25 characters and the literal's closing zero; with no section header
    // before its key, the reader treats this text as damaged.
    const std::string damaged("Master_Volume=5\n\0\x01garbage", 26);
    {
        std::ofstream out(SettingsPath, std::ios::binary);
        out << damaged;
    }
    // Loading reports the damage in Notice and moves the file away, which the next check sees
    // before any save runs.
    LoadSettingsFile(Desktop);
    EXPECT_NE(Settings.Notice.find("damaged"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(SettingsPath)) << "moved aside before any save";
    ASSERT_TRUE(SaveSettingsFile());
    std::vector<std::string> aside;
    // A name starting with the aside prefix, found by rfind at position 0; exactly one such file
    // must exist and hold the damaged bytes unchanged.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("RollixSettings.ini.damaged-", 0) == 0)
            aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0], std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), damaged);
    // The file written anew is sound, and reading it tells nothing.
    LoadSettingsFile(Desktop);
    EXPECT_TRUE(Settings.Notice.empty());
    std::filesystem::remove_all(dir);
    SettingsPath.clear();
    Settings = TSettings{};
}

TEST(SettingsFile, AFirstStartTakesTheLanguageOfTheLocale) {
    const struct {
        const char* Locale;
        const char* Language;
    } cases[] = {
        {"cs_CZ.UTF-8", "cesky"}, {"sk_SK.UTF-8", "slovensky"},
        {"pl_PL", "polski"},      {"ru_RU.UTF-8", "russian"},
        {"ru", "russian"},        {"de_DE.UTF-8", "english"},
        {"C", "english"},         {"", "english"},
        {"POSIX", "english"},     {"CS_cz", "cesky"},
        {"sr@latin", "english"},
    };
    // Only the language part counts, in any case ("CS_cz" is cesky); languages with no match, C,
    // POSIX and empty locales give english.
    for (const auto& c : cases)
        EXPECT_EQ(LanguageForLocale(c.Locale), c.Language) << c.Locale;

    // LC_ALL wins over LC_MESSAGES, which wins over LANG; an empty one does not count.
    {
        // LC_ALL is set but empty, so LC_MESSAGES decides over LANG.
        const TEnvGuard all("LC_ALL", ""), messages("LC_MESSAGES", "pl_PL.UTF-8"),
            lang("LANG", "ru_RU.UTF-8");
        EXPECT_EQ(MessagesLocale(), "pl_PL.UTF-8");
    }
    // This guard lasts to the test's end, so each load below sees a Czech locale.
    const TEnvGuard all("LC_ALL", "cs_CZ.UTF-8");
    EXPECT_EQ(MessagesLocale(), "cs_CZ.UTF-8");
    const std::string dir =
        ::testing::TempDir() + "rollix-settings-locale-" + std::to_string(::getpid()) + "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SettingsPath = dir + "RollixSettings.ini";
    // No file, and a file without the key: the locale's language. A stored one stays.
    const struct {
        const char* Text; // nullptr: no file
        const char* Language;
    } files[] = {
        {nullptr, "cesky"},
        {"[Rollix Settings]\nMaster_Volume=40\n", "cesky"},
        {"[Rollix Settings]\nLanguage=english\n", "english"},
        {"[Rollix Settings]\nLanguage=polski\n", "polski"},
    };
    for (const auto& f : files) {
        std::filesystem::remove(SettingsPath);
        // The temporary stream writes the text and closes at the end of the statement, before the
        // load reads it.
        if (f.Text) std::ofstream(SettingsPath) << f.Text;
        LoadSettingsFile(Desktop);
        EXPECT_EQ(Settings.Language, f.Language) << (f.Text ? f.Text : "(no file)");
    }
    // Once saved, the choice is the file's and the locale no longer counts.
    std::filesystem::remove(SettingsPath);
    // With no file the locale gives cesky, and this save writes it into the file.
    LoadSettingsFile(Desktop);
    ASSERT_TRUE(SaveSettingsFile());
    const TEnvGuard russian("LC_ALL", "ru_RU.UTF-8");
    // A Russian locale now changes nothing: the stored language wins.
    LoadSettingsFile(Desktop);
    EXPECT_EQ(Settings.Language, "cesky");
    std::filesystem::remove_all(dir);
    SettingsPath.clear();
    Settings = TSettings{};
}

TEST(SettingsChoices, LanguageList) {
    using L = std::vector<std::string>;
    // Each letter of the code string names one shown language in that order; an unknown letter is
    // skipped, nothing left gives english alone, and "pep" shows polski once.
    EXPECT_EQ(LanguageList("ecr"), (L{"english", "česky", "slovensky", "русский"}));
    EXPECT_EQ(LanguageList("x"), (L{"english"}));
    EXPECT_EQ(LanguageList(""), (L{"english"}));
    EXPECT_EQ(LanguageList("pep"), (L{"polski", "english"}));
    const L list = LanguageList("ecr");
    // The stored name is found in the list of shown names: russian is at 3, and a language not in
    // the list gives -1.
    EXPECT_EQ(LanguageIndex(list, "russian"), 3);
    EXPECT_EQ(LanguageIndex(list, "cesky"), 1);
    EXPECT_EQ(LanguageIndex(list, "polski"), -1);
    EXPECT_EQ(StoredLanguage("русский"), "russian");
    EXPECT_EQ(StoredLanguage("česky"), "cesky");
    EXPECT_EQ(StoredLanguage("slovensky"), "slovensky");
    // The start window's picture block takes the stored and the shown name alike.
    EXPECT_EQ(LanguageOffset("russian"), 24);
    EXPECT_EQ(LanguageOffset("русский"), 24);
    EXPECT_EQ(LanguageOffset("cesky"), 8);
    EXPECT_EQ(LanguageOffset("slovak"), 16);
    EXPECT_EQ(LanguageOffset("polski"), 32);
    EXPECT_EQ(LanguageOffset("klingon"), 0);
}

TEST(SettingsChoices, DisplayModeSelection) {
    const std::vector<TDisplayModeInfo> modes = {
        {800, 600, 32, 60, 0}, {1024, 768, 32, 60, 1}, {1024, 768, 32, 85, 2}, {1024, 768, 16, 60, 3}};
    struct Case {
        int32_t x, y, bits, freq, expected;
    } cases[] = {
        {1024, 768, 32, 0, 1},  // any refresh rate: the first
        {1024, 768, 32, 85, 2}, // the exact one
        {1024, 768, 24, 60, 3}, // no exact match: the last of that size
        {1920, 1080, 32, 60, -1},
    };
    for (const Case& c : cases) {
        TSettings s;
        s.ResolutionX = c.x;
        s.ResolutionY = c.y;
        s.ResolutionBits = c.bits;
        s.ResolutionFrequency = c.freq;
        EXPECT_EQ(SelectDisplayMode(modes, s), c.expected) << c.x << "x" << c.y << " " << c.freq;
    }
    const TDisplayModeInfo window{640, 480, 24, 0, 0};
    // An index of -1 takes the first mode, one past the end the last, an index in range that mode;
    // with no modes the window's own mode is kept.
    EXPECT_EQ(ChosenMode(modes, -1, window), modes[0]);
    EXPECT_EQ(ChosenMode(modes, 9, window), modes[3]);
    EXPECT_EQ(ChosenMode(modes, 2, window), modes[2]);
    // A display that reports no modes keeps the window's own.
    EXPECT_EQ(ChosenMode({}, -1, window), window);
    EXPECT_EQ(ChosenMode({}, 0, window), window);
}

TEST(SettingsChoices, SoundDeviceAndMonitor) {
    const std::vector<std::string> devices = {"", "Built-in Audio", "Generic Software", "USB"};
    // A stored device still present is kept; for a missing one the first list gives "Generic
    // Software", a list with only a blank and one device gives that device, and an empty list
    // gives an empty name.
    EXPECT_EQ(ChooseSoundDevice(devices, "USB"), "USB");
    EXPECT_EQ(ChooseSoundDevice(devices, "Gone"), "Generic Software");
    EXPECT_EQ(ChooseSoundDevice({"", "Built-in Audio"}, ""), "Built-in Audio");
    EXPECT_EQ(ChooseSoundDevice({}, "Gone"), "");
    // With two monitors, a third argument of -1 or out of range gives the second argument, 0 is
    // kept, and with -1 in both the first monitor is taken; with no monitors the result is 0.
    EXPECT_EQ(SelectedMonitor(2, 1, -1), 1);
    EXPECT_EQ(SelectedMonitor(2, 1, 0), 0);
    EXPECT_EQ(SelectedMonitor(2, 1, 5), 1);
    EXPECT_EQ(SelectedMonitor(2, -1, -1), 0);
    EXPECT_EQ(SelectedMonitor(0, -1, 3), 0);
}

TEST(SettingsChoices, KeyListNamesAndIndices) {
    // Resets the texts so the names come back in english.
    ResetTexts();
    EXPECT_EQ(KeyListIndex('T'), 36);
    EXPECT_EQ(KeyListIndex(Vk::Left), 0);
    // Digits run from index 43 for '0' to 52 for '9', the top index the range test keeps; 53 has
    // no name and F1 is not in the list.
    EXPECT_EQ(KeyListIndex('9'), 52);
    EXPECT_EQ(KeyListIndex(Vk::F1), -1);
    EXPECT_EQ(KeyListName(0), u"Arrow left");
    EXPECT_EQ(KeyListName(36), u"T");
    EXPECT_EQ(KeyListName(43), u"0");
    EXPECT_EQ(KeyListName(53), u"");
    EXPECT_EQ(JoyInputName(3), u"Joy down");
    // Joy buttons start at index 4, so index n names button n minus 3: 7 is button 4 and 35, the
    // top index Joy_Menu accepts, is button 32.
    EXPECT_EQ(JoyInputName(7), u"Joy button 4");
    EXPECT_EQ(JoyInputName(35), u"Joy button 32");
}

} // namespace
