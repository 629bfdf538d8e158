// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records service over real HTTP on 127.0.0.1 with a real SQLite file and
// a real PostgreSQL server:
// what it answers the game, what it keeps, what it refuses, and how it shows
// names that try to break the query, the SQL or the page.
#include "RecordsPages.h"
#include "RecordsServerFixture.h"

#include <algorithm>

using namespace records_test;

namespace {

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool HasDigit(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST_P(RecordsServerTest, AnswersTheRecordIdAndShowsThePlayersRecords) {
    const std::string id = Submit(u"Al", 1000, {{12000, 350}, {60000, 900}});
    ASSERT_TRUE(AllDigits(id)) << id;
    int status = 0;
    const std::string page =
        Get("/submit.asp?level=Zestars.map&name=Al&score1=350&score2=0&score3=900&id=" + id, &status);
    EXPECT_EQ(status, 200);
    EXPECT_NE(page.find("<span class=\"player\">Al</span>"), std::string::npos);
    EXPECT_NE(page.find("<td>2 minutes round</td><td class=\"score\">350</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>5 minutes round</td><td class=\"score\">-</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>10 minutes round</td><td class=\"score\">900</td>"), std::string::npos) << page;
    // A second submission gets the next id.
    EXPECT_EQ(Submit(u"Bo", 2000, {{30000, 10}}), std::to_string(std::stoll(id) + 1));
    // Unknown and missing ids.
    Get("/submit.asp?id=999", &status);
    EXPECT_EQ(status, 404);
    Get("/submit.asp?level=Zestars.map&name=Al", &status);
    EXPECT_EQ(status, 400);
}

TEST_P(RecordsServerTest, KeepsTheBestScorePerPlayerIdNameAndRoundLength) {
    Submit(u"Al", 1000, {{12000, 350}, {60000, 900}});
    Submit(u"Al", 1000, {{12000, 300}, {60000, 950}}); // worse at 2 minutes, better at 10
    Submit(u"Al", 1001, {{12000, 100}});               // another player of the same name
    Submit(u"Ali", 1000, {{12000, 200}});              // a renamed profile counts apart
    const auto two = Store->Ladder(12000, 10);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].Name, "Al");
    EXPECT_EQ(two[0].Score, 350);
    EXPECT_EQ(two[1].Name, "Ali");
    EXPECT_EQ(two[2].PlayerId, 1001);
    const auto ten = Store->Ladder(60000, 10);
    ASSERT_EQ(ten.size(), 1u);
    EXPECT_EQ(ten[0].Score, 950);
    // The stored records outlive the service and are read again by a new one.
    StopService();
    StartService();
    EXPECT_EQ(Store->Ladder(60000, 10).size(), 1u);
    EXPECT_EQ(Store->UserVersion(), TRecordsStore::SchemaVersion);
}

TEST_P(RecordsServerTest, RefusesABadSubmissionWithA4xxStatusNoDigitsAndNothingStored) {
    const std::string good = SubmissionQuery(u"Al", 1000, {{12000, 350}});
    struct Case {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        {"empty", "", 400},
        {"cut short", good.substr(0, good.size() / 2), 400},
        {"wrong check value",
         good.substr(0, good.find("&crt=")) + "&crt=0" + good.substr(good.find("&info=")), 403},
        {"unknown round length", SubmissionQuery(u"Al", 1000, {{12345, 350}}), 400},
        {"bad escape", good + "%", 400},
        {"too large", good + "&x=" + std::string(MaxRequestBody, 'a'), 413},
    };
    for (const Case& c : cases) {
        auto res = Client->Post("/submit.asp", c.body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        EXPECT_FALSE(HasDigit(res->body)) << c.what << ": " << res->body;
    }
    EXPECT_TRUE(Store->Ladder(12000, 10).empty());
    // Without a body the address's query is read.
    auto res = Client->Post(("/submit.asp?" + good).c_str(), "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_TRUE(AllDigits(res->body));
}

// Names that carry the query's separators, escapes, blanks, letters beyond
// Latin-1, and SQL and HTML meant to run.
const std::u16string HostileNames[] = {
    u"a&b=c#d%e+f g",
    u"Андрей Ёж",
    u"Zoë Ωmega",
    u"'); DROP TABLE round_bests;--",
    u"\" OR 1=1 --",
    u"<script>alert(1)</script>",
    u"<img src=x onerror=alert(1)>",
    u"a&amp;b&lt;",
};

TEST_P(RecordsServerTest, HostileNamesArriveUnchangedAndAreShownEscaped) {
    int32_t playerId = 500;
    for (const std::u16string& name : HostileNames) {
        const std::string id = Submit(name, ++playerId, {{30000, playerId}});
        ASSERT_TRUE(AllDigits(id));
        TPlayerRecords stored;
        ASSERT_TRUE(Store->PlayerRecords(std::stoll(id), stored));
        const std::string utf8 = Utf16ToUtf8(name);
        EXPECT_EQ(stored.Name, utf8);
        ASSERT_EQ(stored.Bests.size(), 1u);
        const std::string page = Get("/submit.asp?id=" + id);
        EXPECT_NE(page.find("<span class=\"player\">" + HtmlEscape(utf8) + "</span>"), std::string::npos)
            << utf8;
        EXPECT_EQ(page.find("<script"), std::string::npos);
        EXPECT_EQ(page.find("<img"), std::string::npos);
    }
    const std::string ladder = Get("/");
    for (const std::u16string& name : HostileNames)
        EXPECT_NE(ladder.find("<td class=\"name\">" + HtmlEscape(Utf16ToUtf8(name)) + "</td>"),
                  std::string::npos);
    EXPECT_EQ(ladder.find("<script"), std::string::npos);
    EXPECT_EQ(Store->Ladder(30000, 100).size(), std::size(HostileNames)); // the table is still there
}

TEST_P(RecordsServerTest, HostileValuesInTheOtherFieldsAreRefusedOrStoredAsText) {
    // Version and info pass as text when they fit their rules, and are
    // refused otherwise; nothing they hold reaches the SQL or a page.
    const std::string good = SubmissionQuery(u"Al", 1000, {{12000, 350}});
    auto replaced = [&](const std::string& key, const std::string& value) {
        const size_t at = good.find(key + "=");
        const size_t end = good.find('&', at);
        return good.substr(0, at) + key + "=" + value + (end == std::string::npos ? "" : good.substr(end));
    };
    struct Case {
        std::string body;
        bool accepted;
    } cases[] = {
        {replaced("ver", "'%3BDROP"), true},
        {replaced("ver", "%3Cscript%3E"), true},
        {replaced("info", "1~2%27%3B--"), false},
        {replaced("playerid", "1%27%20OR%201%3D1"), false},
        {replaced("lang", "60%2C115%2C99%2C62%2C"), true}, // "<sc>" as code units
    };
    for (const Case& c : cases) {
        auto res = Client->Post("/submit.asp", c.body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status == 200, c.accepted) << c.body << " → " << res->status;
    }
    // The stored texts, read straight from the database.
    std::vector<std::string> texts;
    for (const auto& row : Sql("SELECT version, language FROM submissions ORDER BY id"))
        texts.push_back(row[0] + "|" + row[1]);
    EXPECT_EQ(texts, (std::vector<std::string>{"';DROP|english", "<script>|english", "L1.14|<sc>"}));
}

TEST_P(RecordsServerTest, MigratesAnOlderFileAndRefusesANewerOne) {
    Submit(u"Al", 1000, {{12000, 350}});
    StopService();
    // A database of the first schema: no ladder index, replays or verified marks yet.
    Sql("DROP TABLE level_bests; DROP TABLE replays; ALTER TABLE round_bests DROP COLUMN verified; "
        "DROP INDEX round_bests_ladder;");
    SetSchemaVersion(1);
    StartService();
    EXPECT_EQ(Store->UserVersion(), TRecordsStore::SchemaVersion);
    EXPECT_EQ(Store->Ladder(12000, 10).size(), 1u);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM replays"), (std::vector<std::vector<std::string>>{{"0"}}));
    StopService();
    SetSchemaVersion(99);
    TRecordsStore newer;
    std::string error;
    EXPECT_FALSE(newer.Open(Where, error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Databases, RecordsServerTest, ::testing::ValuesIn(Backends));

} // namespace
