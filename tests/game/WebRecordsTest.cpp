// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sending round records: the query and display address the game builds,
// the answer it takes as a record id, and real submissions over libcurl to
// the records service started by the test (a real SQLite file), including
// names that try to break the query and the failures the player is told.
#include "game/WebRecords.h"
#include "app/FileSave.h"
#include "game/HttpPost.h"
#include "game/ReplayUpload.h"
#include "level/ReplayFile.h"

#include "RecordsService.h"
#include "assets/Texts.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A player with round bests of the main level in this order.
std::unique_ptr<TMubPlayer> PlayerWith(const std::u16string& name, int32_t id,
                                       const std::vector<TRoundBest>& bests) {
    auto p = std::make_unique<TMubPlayer>();
    p->PlayerName = name;
    p->PlayerId = id;
    for (const TRoundBest& b : bests)
        p->StoreRoundRecord("Zestars.map", 100, b.RoundLength, nullptr, b.BestScore, nullptr);
    return p;
}

const TRecordsInfo Info{1024, 768, 32, 1, 0, u"english"};

TEST(WebRecordsQuery, BuildsTheQueryAndTheDisplayAddress) {
    // Round bests (12000, 350) and (60000, 900) of player 1000.
    const auto p = PlayerWith(u"Al", 1000, {{12000, 350}, {60000, 900}});
    const TFinishedLevel& z = *p->Finished("Zestars.map");
    EXPECT_EQ(RecordsCheckValue(1000, z.RoundBests), 1000 - 12000 - 350 - 60000 - 900);
    EXPECT_EQ(RecordsQuery(*p, z, Info),
              "ver=L1.14&name=65%2C108%2C&playerid=1000&records=Zestars.map~12000%3E350~60000%3E900~"
              "&crt=-72250&info=1024~768~32~1~0&lang=101%2C110%2C103%2C108%2C105%2C115%2C104%2C");
    // No best of five minutes: its score is 0.
    EXPECT_EQ(DisplayQuery(*p, z), "level=Zestars.map&name=Al&score1=350&score2=0&score3=900");
    // Names with the query's own characters and beyond Latin-1 are escaped:
    // the code units in the query, UTF-8 in the display address.
    const auto q = PlayerWith(u"a&b=c#d%e+f gЖ", 7, {{30000, 1}});
    const std::string query = RecordsQuery(*q, *q->Finished("Zestars.map"), Info);
    EXPECT_EQ(std::count(query.begin(), query.end(), '&'), 6);
    EXPECT_NE(
        query.find("&name=97%2C38%2C98%2C61%2C99%2C35%2C100%2C37%2C101%2C43%2C102%2C32%2C103%2C1046%2C&"),
        std::string::npos);
    EXPECT_EQ(DisplayQuery(*q, *q->Finished("Zestars.map")),
              "level=Zestars.map&name=a%26b%3Dc%23d%25e%2Bf%20g%D0%96&score1=0&score2=1&score3=0");
}

TEST(WebRecordsQuery, TheCheckValueWrapsIn32Bits) {
    const std::vector<TRoundBest> bests = {{60000, 2147483000}, {30000, 2147483000}};
    EXPECT_EQ(RecordsCheckValue(5, bests),
              int32_t(uint32_t(5) - 60000u - 2147483000u - 30000u - 2147483000u));
    EXPECT_EQ(RecordsCheckValue(5, {}), 5);
}

TEST(WebRecordsQuery, TakesOnlyARecordIdAsTheAnswer) {
    const struct {
        const char* answer;
        const char* id;
    } cases[] = {
        {"123", "123"}, {" 42\r\n", "42"}, {"\t7\n", "7"}, {"", ""},
        {"  \n", ""},   {"12a", ""},       {"1 2", ""},    {"-5", ""},
        {"+5", ""},     {"0x10", ""},      {"<html>", ""}, {"123456789012345678901", ""},
        {"00", "00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordIdOf(c.answer), c.id) << '"' << c.answer << '"';
}

// The records service of a test on 127.0.0.1 at a free port.
class WebRecordsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetTexts();
        Dir = fs::temp_directory_path() / ("rollix-web-records-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        std::string error;
        ASSERT_TRUE(Store.Open((Dir / "records.sqlite").string(), error)) << error;
        Service = std::make_unique<TRecordsService>(Store);
        Port = Service->Start("127.0.0.1", 0);
        ASSERT_GT(Port, 0);
        SetRecordsServer("http://127.0.0.1:" + std::to_string(Port));
    }
    void TearDown() override {
        Service.reset();
        SetRecordsServer("");
        fs::remove_all(Dir);
    }
    std::string Send(const TMubPlayer& p, std::string& error) {
        return SubmitRecords(p, Info, error, [](const std::string& url, const std::string& body) {
            return HttpPost(url, body);
        });
    }
    fs::path Dir;
    TRecordsStore Store;
    std::unique_ptr<TRecordsService> Service;
    int Port = 0;
};

TEST_F(WebRecordsTest, SendsTheBestsAndAnswersTheAddressWithTheRecordId) {
    const auto p = PlayerWith(u"Al", 1000, {{12000, 350}, {60000, 900}});
    std::string error;
    const std::string address = Send(*p, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(address, "http://127.0.0.1:" + std::to_string(Port) +
                           "/submit.asp?level=Zestars.map&name=Al&score1=350&score2=0&score3=900&id=1");
    TPlayerRecords stored;
    ASSERT_TRUE(Store.PlayerRecords(1, stored));
    EXPECT_EQ(stored.Name, "Al");
    EXPECT_EQ(stored.PlayerId, 1000);
    ASSERT_EQ(stored.Bests.size(), 2u);
    EXPECT_EQ(stored.Bests[0].Score, 350);
    EXPECT_EQ(stored.Bests[1].Score, 900);
    // The address opens the player's page.
    httplib::Client client("127.0.0.1", Port);
    auto page = client.Get(address.substr(address.find("/submit.asp")).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find(">Al</span>"), std::string::npos);
}

// The runs that follow the records: posted one at a time off the game's
// thread to the real service, which queues each with what it claims; a run
// finished before the player has a record id waits for the next one.
TEST_F(WebRecordsTest, ReplaysGoToTheSiteWithTheRecordIdAndTheirClaims) {
    EXPECT_EQ(ReplayUploadAddress("17", {12000, 350, 0}),
              RecordsServer + "replay.asp?id=17&round=12000&score=350");
    EXPECT_EQ(ReplayUploadAddress("17", {0, 900, 4100}),
              RecordsServer + "replay.asp?id=17&score=900&time=4100");
    TReplayFile replay;
    replay.LevelFile = "Zestars.map";
    replay.Events = {{1, 2}, {50, 10}, {60, 2}};
    replay.SetTag({TReplayTag::CurrentVersion, 7, 61, 9});
    const std::string path = (Dir / "run.gbv").string();
    ASSERT_TRUE(SaveFileAtomic(path, WriteReplayFile(replay)));
    std::vector<long> statuses;
    {
        TReplayUploader uploader([&](const TReplayPost& post) {
            statuses.push_back(
                HttpPost(post.Url, post.Body, MaxRecordsAnswer, "application/octet-stream").Status);
            return true;
        });
        uploader.Hold(path, {0, 900, 4100});
        uploader.Drain();
        EXPECT_TRUE(statuses.empty()) << "nothing goes before the site has answered a record id";
        std::string error;
        const auto p = PlayerWith(u"Al", 1000, {{12000, 350}});
        const std::string address = Send(*p, error);
        const std::string id = address.substr(address.rfind('=') + 1);
        uploader.Send(path, id, {12000, 350, 0});
        uploader.Send((Dir / "missing.gbv").string(), id, {12000, 350, 0}); // passed over
        uploader.RecordAnswered(id);
        uploader.Drain();
    }
    EXPECT_EQ(statuses, (std::vector<long>{202, 202}));
    TReplayState state{};
    std::string reason;
    ASSERT_TRUE(Store.ReplayStatus(1, state, reason));
    EXPECT_EQ(state, TReplayState::Waiting); // this service has no checker
    auto job = Store.ClaimReplay(1);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Upload.RoundLength, 12000);
    EXPECT_EQ(job->Upload.Score, 350);
    EXPECT_EQ(job->Upload.Bytes, WriteReplayFile(replay));
    job = Store.ClaimReplay(1);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Upload.RoundLength, 0);
    EXPECT_EQ(job->Upload.Score, 900);
    EXPECT_EQ(job->Upload.FinishTime, 4100);
}

// Runs held for a record id, and posts that reached no site, outlive the
// game: they are kept in the outbox at quit and go with the next record id
// the site answers, never before it (the player may have withdrawn consent).
TEST_F(WebRecordsTest, RunsStillWaitingAtQuitGoOnTheNextStart) {
    const std::string path = (Dir / "run.gbv").string();
    const std::string outbox = (Dir / UploadOutboxName).string();
    ASSERT_TRUE(SaveFileAtomic(path, std::string("replay bytes").data(), 12));
    int32_t tries = 0;
    {
        TReplayUploader offline(
            [&](const TReplayPost&) {
                ++tries;
                return false; // no site reached
            },
            outbox);
        offline.Hold(path, {0, 900, 4100});
        offline.Send(path, "5", {12000, 350, 0});
        offline.Drain();
    }
    EXPECT_EQ(tries, 1);
    const std::optional<std::vector<uint8_t>> kept = LoadPlainFile(outbox);
    ASSERT_TRUE(kept);
    const std::vector<TWaitingUpload> runs = ReadUploadOutbox(std::string(kept->begin(), kept->end()));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].RecordId, "");
    EXPECT_EQ(runs[1].RecordId, "5");

    std::vector<std::string> posted;
    {
        TReplayUploader online(
            [&](const TReplayPost& post) {
                EXPECT_EQ(post.Body, "replay bytes");
                posted.push_back(post.Url);
                return true;
            },
            outbox);
        online.Drain();
        EXPECT_TRUE(posted.empty()) << "nothing goes before the site answers a record id";
        online.RecordAnswered("9");
        online.Drain();
    }
    EXPECT_EQ(posted, (std::vector<std::string>{ReplayUploadAddress("5", {12000, 350, 0}),
                                                ReplayUploadAddress("9", {0, 900, 4100})}));
    EXPECT_FALSE(std::filesystem::exists(outbox)) << "nothing waits any more";

    // A damaged outbox is kept aside; its good lines still wait.
    const std::string damaged = "not a run\n" + WriteUploadOutbox({{path, "", {0, 900, 4100}}});
    ASSERT_TRUE(SaveFileAtomic(outbox, damaged.data(), damaged.size()));
    {
        TReplayUploader again([](const TReplayPost&) { return false; }, outbox);
    }
    int32_t aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(Dir))
        aside += e.path().filename().string().rfind(std::string(UploadOutboxName) + ".damaged-", 0) == 0;
    EXPECT_EQ(aside, 1);
    const std::optional<std::vector<uint8_t>> rewritten = LoadPlainFile(outbox);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(ReadUploadOutbox(std::string(rewritten->begin(), rewritten->end())).size(), 1u);
}

TEST(UploadOutbox, DamagedLinesArePassedOverAndGoodOnesReadBack) {
    const std::vector<TWaitingUpload> runs = {
        {"/home/al/Gbvs/Zestars Al round 12000.gbv", "17", {12000, 350, 0}},
        {"/tmp/a\tb.gbv", "", {0, 900, 4100}}};
    const std::string text = WriteUploadOutbox(runs);
    const char* damaged[] = {
        "17\t1\t2\n", "17\t1\tx\t3\t/p\n", "17\t1\t2\t3\t\n", "17\t99999999999\t2\t3\t/p\n",
        "\n",         "\t\t\t\t\n"};
    std::string mixed;
    for (const char* line : damaged)
        mixed += line;
    mixed += text;
    for (const std::string& input : {text, mixed}) {
        bool damaged = true;
        const std::vector<TWaitingUpload> back = ReadUploadOutbox(input, &damaged);
        EXPECT_EQ(damaged, input == mixed);
        ASSERT_EQ(back.size(), runs.size()) << input;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(back[i].Path, runs[i].Path);
            EXPECT_EQ(back[i].RecordId, runs[i].RecordId);
            EXPECT_EQ(back[i].Claim.RoundLength, runs[i].Claim.RoundLength);
            EXPECT_EQ(back[i].Claim.Score, runs[i].Claim.Score);
            EXPECT_EQ(back[i].Claim.FinishTime, runs[i].Claim.FinishTime);
        }
    }
    // A cut-off file loses the line it was cut in, never reads it shortened.
    for (size_t n = 0; n <= text.size(); ++n) {
        const std::vector<TWaitingUpload> back = ReadUploadOutbox(text.substr(0, n));
        ASSERT_LE(back.size(), runs.size());
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_EQ(back[i].Path, runs[i].Path) << n;
    }
}

TEST_F(WebRecordsTest, NamesOfEveryKindArriveUnchanged) {
    const std::u16string names[] = {
        u"a&b",       u"x=y",        u"#1",
        u"100%",      u"1+1",        u"two  blanks",
        u"Ёлка Жук",  u"Zoë",        u"'; DROP TABLE x;--",
        u"<b>hi</b>", u"\U0001F600",
    };
    int32_t id = 10;
    for (const std::u16string& name : names) {
        const auto p = PlayerWith(name, ++id, {{30000, id}});
        std::string error;
        const std::string address = Send(*p, error);
        ASSERT_FALSE(address.empty()) << error;
        const std::string recordId = address.substr(address.rfind("&id=") + 4);
        TPlayerRecords stored;
        ASSERT_TRUE(Store.PlayerRecords(std::stoll(recordId), stored));
        EXPECT_EQ(stored.Name, Utf16ToUtf8(name));
        EXPECT_EQ(stored.PlayerId, id);
        // The display address holds exactly one name, percent-encoded.
        EXPECT_NE(address.find("&name=" + PercentEncode(Utf16ToUtf8(name)) + "&score1="), std::string::npos);
    }
}

TEST_F(WebRecordsTest, APlayerWithoutAResultInTheMainLevelSendsNothing) {
    TMubPlayer p; // the tutorials only
    p.PlayerName = u"Al";
    std::string error;
    EXPECT_EQ(Send(p, error), "");
    EXPECT_EQ(error, RecordsText(WebRecordsText::NothingToSend));
    TPlayerRecords none;
    EXPECT_FALSE(Store.PlayerRecords(1, none));
}

TEST_F(WebRecordsTest, ARefusalOrNoServiceIsAnError) {
    std::string error;
    // The service refuses a round length it does not know (400).
    const auto odd = PlayerWith(u"Al", 1000, {{12345, 10}});
    EXPECT_EQ(Send(*odd, error), "");
    EXPECT_EQ(error, RecordsText(WebRecordsText::ConnectError));
    // Nothing listens any more.
    Service.reset();
    const auto p = PlayerWith(u"Al", 1000, {{12000, 350}});
    EXPECT_EQ(Send(*p, error), "");
    EXPECT_EQ(error, RecordsText(WebRecordsText::ConnectError));
}

// A site that answers what a case asks, to try the answer rule over HTTP.
// No language texts are loaded here: the error still says what happened.
TEST(WebRecordsAnswer, OnlyA2xxStatusWithAShortRecordIdIsTaken) {
    for (std::u16string& text : TextTable)
        text.clear();
    httplib::Server site;
    int status = 200;
    std::string body;
    site.Post("/submit.asp", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "text/plain");
    });
    const int port = site.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { site.listen_after_bind(); });
    while (!site.is_running())
        std::this_thread::yield();
    SetRecordsServer("http://127.0.0.1:" + std::to_string(port) + "/");
    const struct {
        int status;
        std::string body;
        bool ok;
    } cases[] = {
        {200, "123", true},
        {201, "  77\n", true},
        {200, std::string(62, ' ') + "9\n", true}, // 64 bytes
        {200, std::string(64, ' ') + "9", false},  // 65 bytes
        {200, "12a", false},
        {200, "", false},
        {500, "123", false},
        {404, "123", false},
        {302, "123", false},
    };
    const auto p = PlayerWith(u"Al", 1000, {{12000, 350}});
    for (const auto& c : cases) {
        status = c.status;
        body = c.body;
        std::string error;
        const std::string address = SubmitRecords(
            *p, Info, error, [](const std::string& u, const std::string& b) { return HttpPost(u, b); });
        EXPECT_EQ(!address.empty(), c.ok) << c.status << " \"" << c.body << '"';
        EXPECT_EQ(error, c.ok ? "" : "Error connecting to web page!");
    }
    site.stop();
    serving.join();
    SetRecordsServer("");
    ResetTexts();
}

} // namespace
