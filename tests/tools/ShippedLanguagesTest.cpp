// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The five language files the build packs: each one holds every text the
// game asks for, and every letter they use is a glyph of the font.
//
// "What the game asks for" is gathered from the sources, so a text added
// later shows up here as missing from the files that lack it: the built-in
// English entries, the entries of the English file, the numbers the code
// passes to Text(…) or keeps as constants named …Text…, the "~N" references
// in the level sources, and the task and hint of every shipped level.
#include "app/LevelCatalogue.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "assets/Font.h"
#include "assets/MassFile.h"
#include "assets/Texts.h"
#include "game/Settings.h"
#include "level/GameMenu.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

const char* const LanguageFiles[] = {"RollixEN.txt", "RollixCZ.txt", "RollixSK.txt", "RollixPL.txt",
                                     "RollixRU.txt"};

// Bases of ranges the code indexes from, which are not texts themselves
// (the boost descriptions are 700 + the kind, from 1).
const std::set<int32_t> RangeBases = {700};

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text numbers the code names: Text(N…), and N in a constant whose name,
// or whose namespace's name, holds "Text".
std::map<int32_t, std::string> TextIdsInCode(const std::filesystem::path& src) {
    std::map<int32_t, std::string> ids;
    const std::regex call(R"(\bText\((\d+))");
    const std::regex constant(R"(\bText\w*\s*=\s*(\d+)\b)");
    const std::regex space(R"(namespace\s+\w*Text\s*\{([^}]*)\})");
    const std::regex number(R"(=\s*(\d+)\b)");
    auto add = [&](const std::string& n, const std::filesystem::path& file) {
        const int32_t id = std::stoi(n);
        if (id < TextCount && !RangeBases.count(id)) ids.emplace(id, file.lexically_relative(src).string());
    };
    for (const auto& e : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        // The table's own code handles numbers of every entry.
        if (ext == ".cpp" && e.path().filename().string().rfind("Texts", 0) == 0) continue;
        const std::string code = ReadWhole(e.path());
        for (std::sregex_iterator m(code.begin(), code.end(), call), end; m != end; ++m)
            add((*m)[1], e.path());
        for (std::sregex_iterator m(code.begin(), code.end(), constant), end; m != end; ++m)
            add((*m)[1], e.path());
        for (std::sregex_iterator m(code.begin(), code.end(), space), end; m != end; ++m) {
            const std::string body = (*m)[1];
            for (std::sregex_iterator k(body.begin(), body.end(), number); k != end; ++k)
                add((*k)[1], e.path());
        }
    }
    return ids;
}

// "~N" references in the level sources.
std::map<int32_t, std::string> TextIdsInLevels(const std::filesystem::path& levels) {
    std::map<int32_t, std::string> ids;
    const std::regex reference(R"re("~(\d+))re");
    for (const auto& e : std::filesystem::directory_iterator(levels)) {
        if (e.path().extension() != ".json") continue;
        const std::string text = ReadWhole(e.path());
        for (std::sregex_iterator m(text.begin(), text.end(), reference), end; m != end; ++m) {
            const int32_t id = std::stoi((*m)[1]);
            if (id < TextCount) ids.emplace(id, e.path().filename().string());
        }
    }
    return ids;
}

// Which entries a text for one of the level names is read from: its task and hint.
std::map<int32_t, std::string> TextIdsOfLevelNames(const std::filesystem::path& levels) {
    std::map<int32_t, std::string> ids;
    for (const auto& e : std::filesystem::directory_iterator(levels)) {
        if (e.path().extension() != ".json") continue;
        const std::string map = e.path().stem().string() + ".map";
        // Mark every entry, then see which ones the look-ups return.
        for (int32_t id = 0; id < TextCount; ++id)
            TextTable[id] = u"#" + Utf8ToUtf16(std::to_string(id));
        for (const std::u16string& t : {LevelTask(map), LevelHint(map), LevelTitle(map)})
            if (!t.empty()) ids.emplace(std::stoi(Utf16ToUtf8(t.substr(1))), map);
    }
    ResetTexts();
    return ids;
}

class ShippedLanguagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        InitAppDir(ROLLIX_BUILD_DIR);
        SetLogSink([](const std::string&) {});
        MassFile.Create();
    }
    void TearDown() override {
        ResetTexts();
        MassFile.Clear();
        SetLogSink(nullptr);
    }
    // The entries one file sets, parsed by the game's own reader into an empty table.
    static std::map<int32_t, std::u16string> FileEntries(const std::string& name) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(MassFile.ReadFile(AppDir + "Languages\\" + name, bytes)) << name;
        for (auto& t : TextTable)
            t.clear();
        ParseLanguageFile(bytes);
        std::map<int32_t, std::u16string> entries;
        for (int32_t id = 0; id < TextCount; ++id)
            if (!TextTable[id].empty()) entries[id] = TextTable[id];
        ResetTexts();
        return entries;
    }
};

TEST_F(ShippedLanguagesTest, EveryFileHoldsEveryTextTheGameAsksFor) {
    const std::filesystem::path source = ROLLIX_SOURCE_DIR;
    // id → where it is asked for.
    std::map<int32_t, std::string> wanted;
    ResetTexts();
    for (int32_t id = 0; id < TextCount; ++id)
        if (!Text(id).empty()) wanted.emplace(id, "the built-in English texts");
    for (const auto& [id, text] : FileEntries("RollixEN.txt"))
        wanted.emplace(id, "RollixEN.txt");
    const auto inCode = TextIdsInCode(source / "src");
    wanted.insert(inCode.begin(), inCode.end());
    const auto inLevels = TextIdsInLevels(source / "content" / "levels");
    wanted.insert(inLevels.begin(), inLevels.end());
    const auto ofLevels = TextIdsOfLevelNames(source / "content" / "levels");
    wanted.insert(ofLevels.begin(), ofLevels.end());
    // The level choice shows every level of the catalogue by its title, under its world's heading.
    for (const TCatalogueLevel& level : CatalogueLevels)
        wanted.emplace(MenuText::LevelTitles + level.Text, std::string("the catalogue: ") + level.File);
    for (const TCatalogueWorld& world : CatalogueWorlds)
        wanted.emplace(world.Heading, "the catalogue's world headings");
    // The code is seen to ask for texts of every kind it shows.
    for (int32_t id : {0, 1, 2, 26, 66, 71, 88, 825, 836, 841, 904, 950, 952, 960, 968})
        EXPECT_TRUE(inCode.count(id)) << "the code's use of text " << id << " was not found";
    EXPECT_TRUE(ofLevels.count(210) && ofLevels.count(211)) << "the main level's task and hint";

    std::ostringstream list;
    for (const auto& [id, where] : wanted)
        list << id << ' ';
    std::cout << wanted.size() << " texts asked for: " << list.str() << "\n";

    for (const char* file : LanguageFiles) {
        const auto entries = FileEntries(file);
        std::ostringstream missing;
        for (const auto& [id, where] : wanted)
            if (!entries.count(id)) missing << "\n  " << id << " (asked for in " << where << ")";
        EXPECT_TRUE(missing.str().empty()) << file << " lacks" << missing.str();
        // And nothing beyond what the game asks for, which would be a typo'd number.
        for (const auto& [id, text] : entries)
            EXPECT_TRUE(wanted.count(id)) << file << " holds " << id << ", which nothing asks for";
    }
}

TEST_F(ShippedLanguagesTest, EveryLetterIsAGlyphOfTheFont) {
    std::set<char16_t> glyphs(FontGlyphChars, FontGlyphChars + FontGlyphTotal);
    for (const char* file : LanguageFiles) {
        for (const auto& [id, text] : FileEntries(file)) {
            for (char16_t c : text) {
                if (c == u' ' || c == u'~') continue; // the space and the line break draw no glyph
                EXPECT_TRUE(glyphs.count(c)) << file << " entry " << id << ": U+" << std::hex << int(c)
                                             << " has no glyph and would draw as '?'";
            }
        }
    }
}

// Each name the options list offers loads its own file: the version word
// tells them apart, and a translated menu text is not the English one.
TEST_F(ShippedLanguagesTest, EachListedLanguageLoadsItsFile) {
    const struct {
        const char* Entry;
        const char16_t* Version;
        const char16_t* Back; // entry 6
    } languages[] = {
        {"english", u"version", u"BACK"}, {"česky", u"verze", u"ZPĚT"},     {"slovensky", u"verzia", u"SPÄŤ"},
        {"polski", u"wersja", u"WSTECZ"}, {"русский", u"версия", u"НАЗАД"},
    };
    const std::vector<std::string> offered = LanguageList(DefaultSettings({}).Languages);
    ASSERT_EQ(offered.size(), std::size(languages)) << "a first start offers all five";
    for (const auto& l : languages) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), l.Entry), offered.end()) << l.Entry;
        SetLanguage(StoredLanguage(l.Entry));
        EXPECT_EQ(Utf16ToUtf8(Text(999)), Utf16ToUtf8(l.Version)) << l.Entry;
        EXPECT_EQ(Utf16ToUtf8(Text(6)), Utf16ToUtf8(l.Back)) << l.Entry;
        EXPECT_EQ(Utf16ToUtf8(VersionLine), Utf16ToUtf8(std::u16string(l.Version) + u" 1.14")) << l.Entry;
    }
}

} // namespace
