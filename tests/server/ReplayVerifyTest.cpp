// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Replays sent for records and checked by the service with the game's own
// simulation, over real HTTP and both databases: a true claim is verified;
// a claim of more points, a run with one input changed, a run on an edited
// level and an unfinished round are refused; damaged uploads get a 4xx and
// are never queued. The run is recorded live by the game, as a player's is.
#include "RecordsPages.h"
#include "RecordsServerFixture.h"
#include "ReplayCheck.h"

#include "app/GameState.h"
#include "app/SiteTrace.h"
#include "game/ReplayRun.h"
#include "level/Level.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"
#include "physics/Rollix.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

using namespace records_test;

namespace {

// The game opened on the shipped archive once for this process, and a run
// of the main level recorded from scripted keys with the score the game
// gave it; none when the content is not built.
struct TRecordedRun {
    TReplayFile Replay;
    int32_t Score = 0;
};
// The checker readies the game once for the whole process; it must free the
// game (its level before its sound manager) while the game's own globals are
// still there, so it goes when the tests end, not among the statics at exit.
TReplayChecker* OpenedChecker = nullptr;

class TCheckerTeardown : public ::testing::Environment {
  public:
    void TearDown() override {
        delete OpenedChecker;
        OpenedChecker = nullptr;
    }
};
[[maybe_unused]] ::testing::Environment* const CheckerTeardown =
    ::testing::AddGlobalTestEnvironment(new TCheckerTeardown);

TReplayChecker* SharedChecker(const TRecordedRun** run) {
    static TReplayChecker& checker = *(OpenedChecker = new TReplayChecker);
    static TRecordedRun recorded;
    static bool ready = [] {
        std::string error;
        const std::string archive = std::string(ROLLIX_BUILD_DIR) + "/Rollix.msf";
        if (!std::filesystem::exists(archive)) return false;
        EXPECT_TRUE(checker.Open(archive, error)) << error;
        std::lock_guard<std::mutex> hold(TReplayChecker::Lock);
        TInputScript script;
        EXPECT_TRUE(ParseInputScript("1 down Right\n61 down Control\n101 up Control\n250 up Right\n"
                                     "251 down Left\n300 down Space\n310 up Space\n500 up Left\n",
                                     "keys", script, error))
            << error;
        EXPECT_TRUE(LoadRunLevel("Zestars.map", error)) << error;
        EXPECT_EQ(RunScriptedTicks(600, script, nullptr), 600);
        EXPECT_TRUE(CurrentLevel && CurrentLevel->Player());
        if (!CurrentLevel || !CurrentLevel->Player()) return false;
        recorded.Replay = CurrentLevel->RecordedReplay();
        recorded.Replay.SetTag(ReplayTagOf(*CurrentLevel));
        recorded.Score = CurrentLevel->Player()->TotalScore();
        EXPECT_GE(recorded.Replay.Events.size(), 4u);
        return error.empty() && recorded.Replay.Events.size() >= 4;
    }();
    *run = &recorded;
    return ready ? &checker : nullptr;
}

class ReplayVerifyTest : public RecordsServerTest {
  protected:
    void SetUp() override {
        Options.Checker = SharedChecker(&Run);
        if (!Options.Checker && HasFailure()) FAIL() << "the game could not record its run";
        if (!Options.Checker) GTEST_SKIP() << "the content (Rollix.msf) has not been built";
        Options.Workers = 2;
        RecordsServerTest::SetUp();
    }
    httplib::Result Upload(const std::string& query, const std::vector<uint8_t>& bytes) {
        return Client->Post(("/replay.asp?" + query).c_str(), std::string(bytes.begin(), bytes.end()),
                            "application/octet-stream");
    }
    // The replay's state once a worker has judged it.
    std::string Verdict(const std::string& replayId) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        std::string state;
        do {
            state = Get("/replay.asp?id=" + replayId);
            if (state.rfind("waiting", 0) != 0 && state.rfind("checking", 0) != 0) return state;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < until);
        return state;
    }
    const TRecordedRun* Run = nullptr;
};

TEST_P(ReplayVerifyTest, ATrueClaimIsVerifiedAndEveryFalseOneRefused) {
    const std::string id = Submit(u"Anna", 1000, {{12000, 350}});
    const TReplayFile& run = Run->Replay;
    TReplayFile changed = run;
    // One input event changed: right becomes left from its tick on.
    changed.Events[changed.Events.size() / 2].Bits ^= 3;
    TReplayFile edited = run;
    TReplayTag tag = *run.Tag();
    tag.LevelChecksum ^= 1; // the checksum of an edited Zestars.map
    edited.SetTag(tag);
    const std::string score = std::to_string(Run->Score);
    const struct {
        const char* what;
        const TReplayFile& replay;
        std::string query;
        const char* verdict;
    } cases[] = {
        {"the true claim", run, "id=" + id + "&score=" + score, "verified"},
        {"a higher score", run, "id=" + id + "&score=" + std::to_string(Run->Score + 1),
         "refused: the run scores"},
        {"one event changed", changed, "id=" + id + "&score=" + score, "refused: the run"},
        {"an edited level", edited, "id=" + id + "&score=" + score, "refused: the run was played on another"},
        {"a round not played to its end", run, "id=" + id + "&round=12000&score=" + score, "refused: "},
        {"a finish the run never made", run, "id=" + id + "&score=" + score + "&time=500",
         "refused: the run does not finish"},
    };
    std::vector<std::string> replayIds;
    for (const auto& c : cases) {
        auto res = Upload(c.query, WriteReplayFile(c.replay));
        ASSERT_TRUE(res) << c.what;
        ASSERT_EQ(res->status, 202) << c.what << ": " << res->body;
        replayIds.push_back(res->body);
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Verdict(replayIds[i]).rfind(cases[i].verdict, 0), 0u)
            << cases[i].what << ": " << Verdict(replayIds[i]);
    EXPECT_GE(Service->ReplaysChecked.load(), int64_t(std::size(cases)));

    // The ladder's level table holds the verified run's score alone (it did
    // not finish, so no time), under the record's player.
    const std::string ladder = Get("/");
    EXPECT_NE(ladder.find("<tr><td>Zestars.map</td><td class=\"time\">-</td><td class=\"name\"></td><td "
                          "class=\"score\">" +
                          score + "</td><td class=\"name\">Anna</td></tr>"),
              std::string::npos)
        << ladder;
}

// The errors the game caught while checking earlier runs (ten end play in
// the game) do not stop the next run at its first tick.
TEST_P(ReplayVerifyTest, ErrorsOfEarlierRunsDoNotEndTheNextOne) {
    const std::string id = Submit(u"Anna", 1000, {{12000, 350}});
    ErrorCount = 10;
    QuitRequested = true;
    auto res = Upload("id=" + id + "&score=" + std::to_string(Run->Score), WriteReplayFile(Run->Replay));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 202) << res->body;
    const std::string verdict = Verdict(res->body);
    ErrorCount = 0;
    QuitRequested = false;
    EXPECT_EQ(verdict.rfind("verified", 0), 0u) << verdict;
}

TEST_P(ReplayVerifyTest, DamagedOrMisaddressedUploadsAreRefusedWithA4xxAndNeverQueued) {
    const std::string id = Submit(u"Anna", 1000, {{12000, 350}});
    const std::vector<uint8_t> good = WriteReplayFile(Run->Replay);
    TReplayFile untagged = Run->Replay;
    untagged.Reserved.fill(0);
    std::vector<uint8_t> backwards = good;
    // The second event's tick (after the name, the count and one event) goes
    // before the first's.
    const size_t second = 4 + Run->Replay.LevelFile.size() + 4 + 8;
    backwards[second] = 0, backwards[second + 1] = 0, backwards[second + 2] = 0, backwards[second + 3] = 0x80;
    TReplayFile endless = Run->Replay;
    TReplayTag far = *endless.Tag();
    far.EndTick = MaxCheckedTicks + 1;
    endless.SetTag(far);
    std::vector<uint8_t> countTooLarge = good;
    countTooLarge[4 + Run->Replay.LevelFile.size() + 3] = 0x7f;
    const std::string claim = "id=" + id + "&score=1";
    const struct {
        const char* what;
        std::string query;
        std::vector<uint8_t> body;
        int status;
    } cases[] = {
        {"empty", claim, {}, 400},
        {"cut short", claim, std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), 400},
        {"cut before the reserved bytes", claim, std::vector<uint8_t>(good.begin(), good.end() - 1), 400},
        {"an event count beyond the bytes", claim, countTooLarge, 400},
        {"ticks going backwards", claim, backwards, 400},
        {"no tag of this game", claim, WriteReplayFile(untagged), 400},
        {"an end tick beyond an hour of play", claim, WriteReplayFile(endless), 400},
        {"not a replay", claim, std::vector<uint8_t>(64, 0xff), 400},
        {"no record id", "score=1", good, 400},
        {"no score", "id=" + id, good, 400},
        {"a negative time", claim + "&time=-5", good, 400},
        {"a round the site does not keep", claim + "&round=500", good, 400},
        {"an unknown key", claim + "&admin=1", good, 400},
        {"an unknown record", "id=99999&score=1", good, 404},
        {"too large", claim, std::vector<uint8_t>(MaxReplayBody + 1, 0), 413},
    };
    for (const auto& c : cases) {
        auto res = Upload(c.query, c.body);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM replays"), (std::vector<std::vector<std::string>>{{"0"}}));
    int status = 0;
    Get("/replay.asp?id=12345", &status);
    EXPECT_EQ(status, 404);
}

// What a client sends reaches the log escaped, or not at all, so that a level
// name, a path or an address with line breaks and terminal escapes cannot
// forge a log line or drive the terminal that shows the log: a replay whose
// level name is no file name of the game is refused before anything reads
// it, and a forwarded address and a raw path are logged escaped.
TEST_P(ReplayVerifyTest, WhatClientsSendIsRefusedOrLoggedEscapedOnItsOwnLine) {
    std::vector<std::string> lines;
    std::mutex lock;
    StopService();
    Options.Log = [&](const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(line);
    };
    StartService();
    const std::string id = Submit(u"Anna", 1000, {{12000, 350}});
    for (const char* name : {"Nowhere.map\n2026-12-01T00:00:00Z 10.0.0.1 GET /admin 200 0 0",
                             "Zestars.map\x1b[2J", "Zestars\x7f.map",
                             "Zest\xc2\x9b"
                             "2J.map",
                             ""}) {
        TReplayFile forged = Run->Replay;
        forged.LevelFile = name;
        auto res = Upload("id=" + id + "&score=1", WriteReplayFile(forged));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << res->body;
        EXPECT_EQ(res->body, "the replay names no level file of the game\n");
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM replays"), (std::vector<std::vector<std::string>>{{"0"}}));
    const struct {
        std::string request, logged;
    } cases[] = {
        // The address a local proxy names.
        {"GET /health HTTP/1.1\r\nHost: records\r\nX-Forwarded-For: 10.0.0.9\x1b[31m\r\nConnection: "
         "close\r\n\r\n",
         " 10.0.0.9\\x1b[31m GET /health 200 "},
        // A path with an escape sequence and a backslash, as it came.
        {"GET /\x1b]0;owned\x07\\x HTTP/1.1\r\nHost: records\r\nConnection: close\r\n\r\n",
         " 127.0.0.1 GET /\\x1b]0;owned\\x07\\x5cx 404 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exchange("127.0.0.1", Port, c.request).rfind("HTTP/1.1 ", 0), 0u) << c.logged;
    StopService();
    std::lock_guard<std::mutex> hold(lock);
    for (const std::string& line : lines)
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        })) << line;
    for (const auto& c : cases)
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(c.logged) != std::string::npos; }),
            1)
            << "logged once: " << c.logged;
}

INSTANTIATE_TEST_SUITE_P(Databases, ReplayVerifyTest, ::testing::ValuesIn(Backends));

} // namespace
