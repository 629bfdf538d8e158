// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SiteTrace.h"
#include "app/FileSave.h"
#include "app/GameState.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// Each test gets its own user folder and a fresh trail.
class SiteTraceTest : public ::testing::Test {
  protected:
    // Each test gets a folder named after the process id and the test name, and ROLLIX_HOME points
    // the user folders there.
    void SetUp() override {
        Home = std::filesystem::temp_directory_path() /
               ("rollix-trace-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Home);
        ::setenv("ROLLIX_HOME", Home.c_str(), 1);
        // The trail, the error counters and the quit flag are global, so each test resets them.
        ResetSiteTrace();
        Fatal.clear();
        FatalShown = 0;
        QuitRequested = false;
        // The handler records the message instead of showing it, and counts how often it was
        // called.
        SetFatalErrorHandler([this](const std::string& m) {
            Fatal = m;
            ++FatalShown;
        });
    }
    void TearDown() override {
        // The handler captures this fixture, so it is cleared before the fixture goes away.
        SetFatalErrorHandler(nullptr);
        ResetSiteTrace();
        QuitRequested = false;
        ::unsetenv("ROLLIX_HOME");
        std::filesystem::remove_all(Home);
    }
    std::string ReadLog() {
        auto bytes = LoadPlainFile(ErrorLogPath());
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
    std::filesystem::path Home;
    std::string Fatal;
    int FatalShown = 0;
};
} // namespace

TEST_F(SiteTraceTest, LogListsTheLast101SitesOldestFirst) {
    for (int n = 1; n <= 150; ++n)
        RecordSite(n);
    HandleError();
    // The log starts with the last site and an empty plusstring line, each ended by CR LF, and
    // then lists the sites.
    std::string expected = "Last Err_Site: 150\r\nplusstring: \r\n";
    // 150 sites recorded, 101 kept: 50 through 150, oldest first, each followed by a comma.
    for (int n = 50; n <= 150; ++n)
        expected += std::to_string(n) + ",";
    EXPECT_EQ(ReadLog(), expected);
    // The log is written in the user folder that ROLLIX_HOME set.
    EXPECT_EQ(ErrorLogPath(), Home.string() + "/Rollix_Error.txt");
}

TEST_F(SiteTraceTest, FirstErrorFreezesTheTrailAndOnlyItIsWritten) {
    RecordSite(11);
    RecordSite(12);
    HandleError();
    std::string first = ReadLog();
    // The first error froze the trail, so this site is dropped and LastSite stays 12.
    RecordSite(99);
    EXPECT_EQ(LastSite, 12) << "a frozen trail records nothing";
    // GuardErrors catches the exception and counts it as the second error, but the log from the
    // first error stays as it was.
    GuardErrors([] { throw std::runtime_error("second"); });
    EXPECT_EQ(ErrorCount, 2);
    EXPECT_EQ(ReadLog(), first);
    // Two errors stay below the limit: no fatal message and no quit request.
    EXPECT_TRUE(Fatal.empty());
    EXPECT_FALSE(QuitRequested);
}

TEST_F(SiteTraceTest, TenthErrorShowsTheLastSiteOnceAndEndsTheGame) {
    RecordSite(4711);
    for (int i = 0; i < 9; ++i) {
        // GuardErrors returns false when the call threw.
        EXPECT_FALSE(GuardErrors([] { throw 1; }));
        EXPECT_FALSE(QuitRequested) << "error " << i + 1;
    }
    EXPECT_FALSE(TooManyErrors());
    // The tenth error reaches the limit: the message names the last site recorded, and a quit is
    // requested instead of ending the process.
    HandleError();
    EXPECT_EQ(Fatal, "Error 4711");
    // The game ends through its normal shutdown; the handler returned.
    EXPECT_TRUE(QuitRequested);
    EXPECT_TRUE(TooManyErrors());
    // Errors raised on the way out do not show the message again.
    EXPECT_FALSE(GuardErrors([] { throw 2; }));
    EXPECT_EQ(FatalShown, 1);
}

TEST_F(SiteTraceTest, UnwritableFolderDoesNotThrow) {
    // A file where the folder should be: the trace cannot be written, and the
    // handler still returns normally.
    std::filesystem::create_directories(Home.parent_path());
    {
        // A file at the home path leaves no folder to write the log into.
        std::string blocker = Home.string();
        ASSERT_TRUE(SaveFileAtomic(blocker, "x", 1));
    }
    RecordSite(5);
    EXPECT_NO_THROW(HandleError());
    EXPECT_EQ(ErrorCount, 1);
    std::filesystem::remove(Home);
}

// A number in the error trace must lead to one place: every operation of the
// game records a constant of its own.
TEST(SiteNumbers, EachNumberIsRecordedAtOnePlace) {
    namespace fs = std::filesystem;
    // ROLLIX_SOURCE_DIR comes from the build and points at the source tree.
    const fs::path root = fs::path(ROLLIX_SOURCE_DIR) / "src";
    // The capture is everything between the parentheses of a RecordSite call.
    const std::regex call(R"(RecordSite\(([^)]*)\))");
    std::map<std::string, std::vector<std::string>> places;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".cpp" && path.extension() != ".h") continue;
        const std::string where = fs::relative(path, root).string();
        if (where == "app/SiteTrace.h") continue; // the recorder itself
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            for (auto m = std::sregex_iterator(line.begin(), line.end(), call); m != std::sregex_iterator();
                 ++m) {
                const std::string site = (*m)[1];
                // A site must be a plain decimal literal; a name or an expression could not be
                // checked for uniqueness by this scan.
                EXPECT_TRUE(!site.empty() && site.find_first_not_of("0123456789") == std::string::npos)
                    << where << ":" << number << " records \"" << site << "\", not a constant";
                // Each place is kept as a relative path and line number, so a duplicate names
                // every place it occurs.
                places[site].push_back(where + ":" + std::to_string(number));
            }
    }
    // Finding no site at all would mean the scan looked in the wrong folder.
    ASSERT_FALSE(places.empty()) << "no site found under " << root;
    for (const auto& [site, where] : places) {
        std::string list;
        for (const std::string& w : where)
            list += " " + w;
        // Every site number must appear at exactly one place.
        EXPECT_EQ(where.size(), 1u) << "site " << site << " is recorded at" << list;
    }
}
