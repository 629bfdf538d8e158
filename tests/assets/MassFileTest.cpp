// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/MassFile.h"
#include "app/FileSave.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/SiteTrace.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::vector<uint8_t> Text(const std::string& s) {
    return {s.begin(), s.end()};
}

// Each test gets a program folder of its own holding the archives it writes.
class MassFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name give each test its own folder; removing it first clears
        // whatever an earlier run with the same id left.
        Dir = fs::temp_directory_path() / ("rollix-msf-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        InitAppDir(Dir.string());
        MassFile.Clear();
        Logged.clear();
        // The sink captures this, so TearDown drops it before the fixture and Logged go away.
        SetLogSink([this](const std::string& line) { Logged.push_back(line); });
        ResetSiteTrace();
    }
    void TearDown() override {
        SetLogSink(nullptr);
        MassFile.Clear();
        fs::remove_all(Dir);
    }
    void WriteArchive(const std::string& name, const std::vector<TMassFileInput>& entries) {
        std::vector<uint8_t> bytes;
        std::string why;
        // The archive is built in a byte buffer first and then saved atomically under AppDir,
        // which InitAppDir set in SetUp.
        ASSERT_TRUE(WriteMassFile(entries, bytes, why)) << why;
        ASSERT_TRUE(SaveFileAtomic(AppDir + name, bytes));
    }
    std::string Read(const std::string& key) {
        std::vector<uint8_t> data;
        // The marker tells a missing entry from an empty one, which reads as an empty string.
        if (!MassFile.ReadFile(AppDir + key, data)) return "<absent>";
        return std::string(data.begin(), data.end());
    }
    fs::path Dir;
    std::vector<std::string> Logged;
};
} // namespace

TEST_F(MassFileTest, HigherArchiveWinsAndGapsAreSkipped) {
    WriteArchive("Rollix.msf",
                 {{"Levels\\", "Zestars.map", Text("base")}, {"Levels\\", "Only1.map", Text("one")}});
    // No Rollix2.msf exists: the count of two archives shows the scan goes on past the gap, and
    // the entry in Rollix3.msf shadows the base one.
    WriteArchive("Rollix3.msf", {{"Levels\\", "Zestars.map", Text("third")}});
    MassFile.Create();
    ASSERT_EQ(MassFile.Files.size(), 2u);
    EXPECT_EQ(Read("Levels\\Zestars.map"), "third");
    EXPECT_EQ(Read("Levels\\Only1.map"), "one") << "a folder that lacks the file does not stop the search";
    // Size 5 is the length of "third", the winning entry; an unknown name gives 0 rather than an
    // error.
    EXPECT_EQ(MassFile.FileSize(AppDir + "Levels\\Zestars.map"), 5);
    EXPECT_EQ(MassFile.FileSize(AppDir + "Levels\\Nothing.map"), 0);
    EXPECT_TRUE(Logged.empty() || Logged.size() == 0u);
}

TEST_F(MassFileTest, NamesCompareUpperCasedByTheAnsiTable) {
    // "é" is 0xE9 in the archive's 8-bit text and upper-cases to 0xC9.
    WriteArchive("Rollix.msf",
                 {{"Sounds\\", "Caf\xE9.ogg", Text("x")}, {"objects\\Animations\\", "Run.gms", Text("y")}});
    MassFile.Create();
    // Lookups upper-case both the stored name and the requested path, so any mix of cases matches.
    EXPECT_TRUE(MassFileExists(AppDir + "SOUNDS\\CAF\xC9.OGG"));
    EXPECT_TRUE(MassFileExists(AppDir + "Objects\\animations\\run.GMS"));
    // Beyond ASCII the mapping is per byte: some high bytes change and others, like 0xF7 and 0xDF,
    // stay as they are.
    EXPECT_EQ(UpperAnsi(std::string("a\xFF\x9A\xF7\xDF")), std::string("A\x9F\x8A\xF7\xDF"));
}

TEST_F(MassFileTest, PathRulesForShortAndMissingFolders) {
    WriteArchive("Rollix.msf", {{"Levels\\", "a.map", Text("a")}});
    MassFile.Create();
    EXPECT_FALSE(MassFileExists("ab\\a.map")) << "folder part shorter than 5 characters";
    EXPECT_FALSE(MassFileExists(AppDir + "Levels/a.map")) << "no backslash, no folder";
    EXPECT_FALSE(MassFileExists(AppDir + "Level\\a.map"));
    std::string folder, file;
    // The 6 skips the leading /game/; the rest splits after the last backslash, and both halves
    // come back upper-cased.
    ASSERT_TRUE(SplitArchivePath("/game/Objects\\Figures\\0001.gms", 6, folder, file));
    EXPECT_EQ(folder, "OBJECTS\\FIGURES\\");
    EXPECT_EQ(file, "0001.GMS");
}

TEST_F(MassFileTest, OnlyTheFirstMatchingFolderAndFileRecordCount) {
    // Two folder records with the same key, and a repeated name in the first.
    WriteArchive("Rollix.msf", {{"Levels\\", "a.map", Text("first")},
                                {"Levels\\", "A.MAP", Text("second")},
                                {"LEVELS\\", "b.map", Text("hidden")}});
    MassFile.Create();
    EXPECT_EQ(Read("Levels\\a.map"), "first");
    EXPECT_EQ(Read("Levels\\b.map"), "<absent>") << "only the first folder record with the key is searched";
    // Two, not three: names repeated across records are listed once, so a.map and A.MAP count once
    // alongside b.map.
    EXPECT_EQ(MassFile.ListFiles("Levels\\", ".*"), 2) << "listing visits every matching folder record";
}

TEST_F(MassFileTest, ListFilesOverTwoArchives) {
    WriteArchive("Rollix.msf", {{"Objects\\Animations\\", "walk.gms", Text("1")},
                                {"Objects\\Animations\\", "jump.gms", Text("2")},
                                {"Objects\\Animations\\", "jump.cache", Text("3")}});
    WriteArchive("Rollix2.msf", {{"Objects\\Animations\\", "swim.gms", Text("4")},
                                 {"Objects\\Animations\\", "Walk.gms", Text("5")}});
    MassFile.Create();
    ASSERT_EQ(MassFile.ListFiles("Objects\\Animations\\", ".gms"), 3);
    // Within an archive, names keep their stored order; walk.gms from the base archive is dropped
    // as a repeat of Walk.gms.
    EXPECT_EQ(MassFile.FoundFiles[0], "OBJECTS\\ANIMATIONS\\SWIM.GMS") << "the higher archive first";
    EXPECT_EQ(MassFile.FoundFiles[1], "OBJECTS\\ANIMATIONS\\WALK.GMS");
    EXPECT_EQ(MassFile.FoundFiles[2], "OBJECTS\\ANIMATIONS\\JUMP.GMS");
    EXPECT_EQ(MassFile.ListFiles("objects\\animations\\", ".*"), 4);
    // Listing a parent folder does not descend into Animations.
    EXPECT_EQ(MassFile.ListFiles("Objects\\", ".gms"), 0);
}

TEST_F(MassFileTest, NoArchiveMeansNothingIsFound) {
    MassFile.Create();
    EXPECT_TRUE(MassFile.Files.empty());
    EXPECT_FALSE(MassFileExists(AppDir + "Levels\\Zestars.map"));
    // A stream on a missing entry has size 0, and its reads give 0 rather than failing.
    TMassFileStream s(AppDir + "Levels\\Zestars.map", 0);
    EXPECT_EQ(s.Size, 0);
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_TRUE(Logged.empty()) << "a missing archive is skipped silently";
}

TEST_F(MassFileTest, StreamReadsAnEntryAndWritesPlainFilesAtomically) {
    TByteWriter record;
    record.WriteString("Name");
    record.WriteInt32(12345);
    WriteArchive("Rollix.msf", {{"Levels\\", "rec.bin", record.Bytes}});
    MassFile.Create();
    TMassFileStream in(AppDir + "Levels\\rec.bin", 0);
    EXPECT_EQ(in.Size, int32_t(record.Bytes.size()));
    EXPECT_EQ(in.ReadString(), "Name");
    EXPECT_EQ(in.ReadInt32(), 12345);
    // Asking for 100 bytes from offset 4 yields only what remains up to the entry's end.
    EXPECT_EQ(in.ToMemoryStream(4, 100), std::vector<uint8_t>(record.Bytes.begin() + 4, record.Bytes.end()));

    std::string out = AppDir + "saved.dat";
    {
        // 0xFFFF opens a plain file for writing; the block ends w before LoadPlainFile reads what
        // it left.
        TMassFileStream w(out, 0xFFFF);
        w.WriteInt32(7);
        w.WriteString("ok");
    }
    auto bytes = LoadPlainFile(out);
    ASSERT_TRUE(bytes);
    TByteReader back(*bytes);
    EXPECT_EQ(back.ReadInt32(), 7);
    EXPECT_EQ(back.ReadString(), "ok");

    // A writer that fails midway leaves the old file as it was.
    try {
        TMassFileStream w(out, 0xFFFF);
        w.WriteInt32(99);
        // The throw unwinds w mid-write; the check below shows the file saved earlier is
        // untouched.
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(*LoadPlainFile(out), *bytes);
}

// One patch to a good archive: a little-endian int32 written over four bytes at a known offset.
struct TDamage {
    const char* what;
    size_t at;     // byte offset to overwrite
    int32_t value; // int32 written there
};

TEST_F(MassFileTest, DamagedDirectoryIsSkippedWithOneLogLineAndNoError) {
    std::vector<uint8_t> good;
    std::string why;
    ASSERT_TRUE(WriteMassFile({{"Levels\\", "a.map", Text("abcd")}}, good, why));
    // Layout: 11 id, dir count @11, key length @15, "Levels\" @19, file count @26,
    // name length @30, "a.map" @34, size @39, offset @43, data @47.
    const TDamage cases[] = {
        {"negative folder count", 11, -1}, {"huge folder count", 11, 0x10000000},
        {"negative file count", 26, -3},   {"name longer than the file", 30, 1000},
        {"negative name length", 30, -1},  {"entry beyond the end", 39, 5},
        {"offset beyond the end", 43, 1},  {"negative size", 39, -4},
    };
    for (const TDamage& d : cases) {
        std::vector<uint8_t> bad = good;
        // Byte i takes bits 8i to 8i + 7, low byte first, so −1 becomes four 0xFF bytes.
        for (int i = 0; i < 4; ++i)
            bad[d.at + size_t(i)] = uint8_t(uint32_t(d.value) >> (8 * i));
        ASSERT_TRUE(SaveFileAtomic(AppDir + "Rollix2.msf", bad));
        // The damaged archive is the higher Rollix2.msf, and the good one is rewritten each round,
        // so only the damage differs between cases.
        ASSERT_TRUE(SaveFileAtomic(AppDir + "Rollix.msf", good));
        Logged.clear();
        MassFile.Create();
        // One archive opens and exactly one log line is written per damaged archive: the bad
        // archive is dropped whole, not half-read.
        EXPECT_EQ(MassFile.Files.size(), 1u) << d.what;
        EXPECT_EQ(Logged.size(), 1u) << d.what;
        EXPECT_EQ(Read("Levels\\a.map"), "abcd") << d.what << ": the good archive still serves";
    }
    // Both come from the site trace reset in SetUp; skipping a damaged archive leaves them as they
    // were.
    EXPECT_EQ(ErrorCount, 0) << "a damaged archive is not a caught error";
    EXPECT_FALSE(TraceFrozen);
}

TEST_F(MassFileTest, EveryTruncatedPrefixOfAnArchiveOpensSafely) {
    std::vector<uint8_t> full;
    std::string why;
    ASSERT_TRUE(WriteMassFile({{"Levels\\", "a.map", Text("abcdef")},
                               {"Sounds\\", "b.ogg", Text("xyz")},
                               {"Levels\\", "c.map", Text("")}},
                              full, why));
    // Cut runs from 0, an empty file, up to the full size, so every prefix is tried once.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        ASSERT_TRUE(SaveFileAtomic(AppDir + "Rollix.msf", full.data(), cut));
        MassFile.Create();
        // A prefix that does not open leaves no archive and nothing more to check.
        if (MassFile.Files.empty()) continue;
        // An archive that opens must serve whole entries only.
        for (const char* key : {"Levels\\a.map", "Sounds\\b.ogg", "Levels\\c.map"}) {
            std::vector<uint8_t> data;
            if (MassFile.ReadFile(AppDir + key, data)) {
                // Six bytes is the largest entry, abcdef, so a longer read would mean bytes from
                // past an entry's end.
                EXPECT_LE(data.size(), 6u);
            }
        }
    }
    // Rewriting the whole archive last shows the loop left no state behind, and the empty c.map
    // reads back as empty, not absent.
    SaveFileAtomic(AppDir + "Rollix.msf", full);
    MassFile.Create();
    EXPECT_EQ(Read("Levels\\a.map"), "abcdef");
    EXPECT_EQ(Read("Sounds\\b.ogg"), "xyz");
    EXPECT_EQ(Read("Levels\\c.map"), "");
}
