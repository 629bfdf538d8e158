// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/Texts.h"
#include "app/FileSave.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "assets/MassFile.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {
std::vector<uint8_t> Utf16File(const std::u16string& text) {
    // The FF FE byte-order mark comes first, then each UTF-16 code unit low byte first.
    std::vector<uint8_t> out = {0xFF, 0xFE};
    for (char16_t c : text) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}
} // namespace

TEST(Texts, BuiltInEntriesAndReferences) {
    // ResetTexts restores the built-in table. Negative or too-large numbers give an empty string.
    ResetTexts();
    EXPECT_EQ(Text(0), u"loading...");
    EXPECT_EQ(Text(731), u"magic gate");
    EXPECT_EQ(Text(904), u"");
    EXPECT_EQ(Text(1000), u"");
    EXPECT_EQ(Text(-1), u"");
    // Only a whole string of "~" plus a number resolves, to that entry or to empty when out of
    // range. Other text, including a lone "~", comes back unchanged.
    EXPECT_EQ(ResolveReference(u"~9"), u"YES");
    EXPECT_EQ(ResolveReference(u"~1200"), u"");
    EXPECT_EQ(ResolveReference(u"plain ~9"), u"plain ~9");
    EXPECT_EQ(ResolveReference(u"~"), u"~");
    EXPECT_EQ(LevelTask("Tutorial 08.map"), Text(306));
    TextTable[306] = u"task six";
    EXPECT_EQ(LevelTask("Tutorial 08.map"), u"task six") << "position 7 reads entry 306";
    EXPECT_EQ(LevelTask("Tutorial 01.map"), u"Take the hiccup boost and the jewels.");
    EXPECT_EQ(LevelHint("ZESTARS.MAP"), Text(211));
    EXPECT_EQ(LevelTask("tutorial 01.map"), u"") << "level names match exactly";
}

TEST(Texts, LanguageFilesReplaceEntriesByNumber) {
    ResetTexts();
    // Lines before the first "~N" are dropped. An entry's lines are joined with "~", and "~12a"
    // counts as entry 12.
    ParseLanguageFile(Utf16File(u"ignored before the first "
                                u"number\r\n~5\r\nHello\r\nWorld\r\n~12a\r\nTwelve\r\n~\r\n~1200\r\n~9\r\n"));
    EXPECT_EQ(Text(5), u"Hello~World");
    // The lines "Twelve", "~" and "~1200" are joined by "~" to give "Twelve~~~~1200".
    EXPECT_EQ(Text(12), u"Twelve~~~~1200") << "a lone ~ and ~1200 are ordinary lines";
    EXPECT_EQ(Text(9), u"") << "an identifier with no lines empties its entry";
    EXPECT_EQ(Text(10), u"NO");

    ResetTexts();
    // With no byte-order mark, 0xE9 reads as é and 0x80 as €.
    ParseLanguageFile({'~', '7', '\n', 'C', 'a', 'f', 0xE9, ' ', 0x80});
    EXPECT_EQ(Text(7), u"Caf\u00e9 \u20ac") << "8-bit files read as Windows-1252";
}

TEST(Texts, LanguageChoiceFallsBackToRussian) {
    // The directory name includes the process id so concurrent runs stay apart.
    const auto dir = std::filesystem::temp_directory_path() / ("rollix-texts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    InitAppDir(dir.string());
    SetLogSink([](const std::string&) {});
    std::vector<uint8_t> archive;
    std::string why;
    ASSERT_TRUE(WriteMassFile(
        {{"Languages\\", "RollixRU.txt", Utf16File(u"~6\n\u041d\u0430\u0437\u0430\u0434\n~999\nверсия\n")},
         {"Languages\\", "RollixCZ.txt", Utf16File(u"~6\nZPĚT\n")}},
        archive, why));
    ASSERT_TRUE(SaveFileAtomic(AppDir + "Rollix.msf", archive));
    MassFile.Create();
    SetLanguage("english");
    EXPECT_EQ(Text(6), u"\u041d\u0430\u0437\u0430\u0434") << "no English file: the Russian one";
    // VersionLine is built from entry 999 of the loaded file followed by " 1.14".
    EXPECT_EQ(VersionLine, u"версия 1.14");
    SetLanguage("Cesky");
    EXPECT_EQ(Text(6), u"ZPĚT");
    EXPECT_EQ(Text(999), u"") << "every switch starts from the built-in texts";
    MassFile.Clear();
    SetLogSink(nullptr);
    std::filesystem::remove_all(dir);
}

TEST(Texts, Utf8RoundTrip) {
    // The string includes a character outside the 16-bit range, which must survive as a surrogate
    // pair.
    const std::u16string s = u"Žluťoučký kůň \U0001F600 ok";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
    // A lead byte with no continuation becomes U+FFFD instead of being dropped.
    EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD") << "a cut sequence is replaced";
}
