// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The data the build packs beside the game: every picture its texture index
// lists is in the archive and decodes, and the font has all its glyphs.
#include "app/Log.h"
#include "app/Paths.h"
#include "assets/Font.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

class ShippedContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf"))
            GTEST_SKIP() << "the content has not been built";
        InitAppDir(ROLLIX_BUILD_DIR);
        SetLogSink([](const std::string&) {});
        MassFile.Create();
        TexLib.Clear();
        TexLib.LoadLibrary();
    }
    void TearDown() override {
        MubFont.reset();
        TexLib.Clear();
        MassFile.Clear();
        SetLogSink(nullptr);
    }
};

TEST_F(ShippedContentTest, EveryListedPictureIsThere) {
    ASSERT_GT(TexLib.Textures.size(), 246u);
    for (const auto& t : TexLib.Textures) {
        EXPECT_TRUE(t->Exists) << t->Name;
        EXPECT_TRUE(t->LoadPicture()) << t->Name;
    }
    EXPECT_EQ(TexLib.TextureByIndex(0)->Name, "Misc\\fallback.png");
    for (TMyTexture* special : {TexLib.Water, TexLib.WaterBubble, TexLib.Drop, TexLib.Glue})
        EXPECT_NE(special, TexLib.TextureByIndex(0)) << "the engine's own pictures are shipped";
}

TEST_F(ShippedContentTest, TheFontHasEveryGlyph) {
    MubFont = std::make_unique<TMubFont>();
    for (const TGlyph& g : MubFont->Glyphs) {
        EXPECT_GT(g.Width, 5.0f) << "glyph for U+" << std::hex << int(g.Code);
        EXPECT_LT(g.Top, g.Bottom);
    }
    // One baseline: letters without descenders end on the same row.
    const float bottomA = MubFont->Glyphs[size_t(MubFont->GlyphOf(u'a'))].Bottom;
    for (char16_t c : std::u16string(u"bcdemnoxzABCMZ0"))
        EXPECT_NEAR(MubFont->Glyphs[size_t(MubFont->GlyphOf(c))].Bottom, bottomA, 2.0f) << char(c);
    EXPECT_GT(MubFont->Glyphs[size_t(MubFont->GlyphOf(u'g'))].Bottom, bottomA + 4)
        << "g reaches below the line";
}

TEST_F(ShippedContentTest, TheEnglishFileIsShipped) {
    SetLanguage("english");
    EXPECT_EQ(Text(999), u"version");
    EXPECT_EQ(VersionLine, u"version 1.14");
    ResetTexts();
}

// The exit screen's farewell picture is a whole 1024 × 768 JPEG, where the
// game looks for it, with the menu levels' signs and page veil beside it.
TEST_F(ShippedContentTest, TheMenuPicturesAreShipped) {
    TMyTexture* end = TexLib.TextureByName("Credits\\zestars_endscreen_1024.jpg");
    ASSERT_TRUE(end && end->Exists);
    ASSERT_TRUE(end->LoadPicture());
    EXPECT_EQ(end->Picture->Width, 1024);
    EXPECT_EQ(end->Picture->Height, 768);
    for (const char* name :
         {"MenuLevels\\sign play.png", "MenuLevels\\sign settings.png", "MenuLevels\\sign exit.png",
          "MenuLevels\\sign web.png", "MenuLevels\\sign levels.png", "MenuLevels\\page veil.png"}) {
        const TMyTexture* t = TexLib.TextureByName(name);
        EXPECT_TRUE(t && t->Exists) << name;
    }
}

// The English file spells every menu, status line and level-title text the
// way the game's own English does: entries 0 … 44, 100 … 139, 201 … 233.
TEST_F(ShippedContentTest, TheEnglishFileHoldsEveryMenuText) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(MassFile.ReadFile(AppDir + "Languages\\RollixEN.txt", bytes));
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(bytes[0], 0xFF);
    ASSERT_EQ(bytes[1], 0xFE);
    std::u16string wide;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        wide.push_back(char16_t(bytes[i] | bytes[i + 1] << 8));
    // The entries as the file writes them: "~N" starts one, its lines join with "~".
    std::map<int32_t, std::u16string> entries;
    int32_t current = -1;
    size_t start = 0;
    while (start <= wide.size()) {
        size_t end = wide.find(u'\n', start);
        if (end == std::u16string::npos) end = wide.size();
        std::u16string line = wide.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        start = end + 1;
        if (line.size() > 1 && line[0] == u'~' &&
            std::all_of(line.begin() + 1, line.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
            current = std::stoi(Utf16ToUtf8(line.substr(1)));
            entries[current].clear();
        } else if (current >= 0 && !(line.empty() && end == wide.size())) {
            std::u16string& e = entries[current];
            e += (e.empty() ? u"" : u"~") + line;
        }
    }
    ResetTexts();
    int32_t checked = 0;
    for (const auto& [first, last] : {std::pair{0, 44}, std::pair{100, 139}, std::pair{201, 233}})
        for (int32_t id = first; id <= last; ++id) {
            const std::u16string builtIn = Text(id);
            if (builtIn.empty()) continue;
            ++checked;
            ASSERT_TRUE(entries.count(id)) << "entry " << id << " is missing";
            EXPECT_EQ(Utf16ToUtf8(entries[id]), Utf16ToUtf8(builtIn)) << "entry " << id;
        }
    EXPECT_GT(checked, 100);
}

// The performance test's replay is packed, where a level looks for replays.
TEST_F(ShippedContentTest, TheMainLevelsReplayIsPacked) {
    const std::string path = AppDir + "Gbvs\\ZestarsTest.gbv";
    ASSERT_TRUE(MassFileExists(path));
    std::vector<uint8_t> packed;
    ASSERT_TRUE(MassFile.ReadFile(path, packed));
    EXPECT_GT(packed.size(), 51u) << "a level name, events and the reserved bytes";
}
