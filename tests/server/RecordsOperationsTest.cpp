// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records service in operation, on both databases: its health answer,
// its request log, the limit on requests per address, replays taken by one
// worker each however many services share the database, the ladder's mark
// of a verified round best, and a restart under load that loses no record
// it answered.
#include "RecordsPages.h"
#include "RecordsServerFixture.h"
#include "level/ReplayFile.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace records_test;

namespace {

// A replay file with a tag: enough for the queue, which never plays it.
std::vector<uint8_t> SomeReplay() {
    TReplayFile replay;
    replay.LevelFile = "Zestars.map";
    replay.Events = {{1, 2}, {50, 10}, {60, 2}};
    replay.SetTag({TReplayTag::CurrentVersion, 42, 100, 7});
    return WriteReplayFile(replay);
}

TEST_P(RecordsServerTest, HealthAnswersOkAndEveryRequestIsLoggedWithoutItsQuery) {
    std::vector<std::string> lines;
    std::mutex lock;
    StopService();
    Options.Log = [&](const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(line);
    };
    StartService();
    int status = 0;
    EXPECT_EQ(Get("/health", &status), "ok\n");
    EXPECT_EQ(status, 200);
    Submit(u"Secretname", 1000, {{12000, 350}});
    Get("/submit.asp?id=nothing", &status);
    StopService();
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(lines.size(), 3u);
    // A request is logged once its answer has gone, so the next one on the
    // connection may be logged first: each is looked for in every line.
    for (const char* wanted : {" 127.0.0.1 GET /health 200 ", " 127.0.0.1 POST /submit.asp 200 ",
                               " 127.0.0.1 GET /submit.asp 400 "}) {
        const size_t found = size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(wanted) != std::string::npos;
        }));
        EXPECT_EQ(found, 1u) << "logged once: " << wanted;
    }
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(CodesOf(u"S")), std::string::npos) << "the name's codes are not logged: " << line;
}

TEST_P(RecordsServerTest, AnAddressBeyondItsRateIsAnswered429AndHealthStillAnswers) {
    StopService();
    Options.RatePerSecond = 1;
    Options.RateBurst = 3;
    StartService();
    int ok = 0, refused = 0;
    for (int i = 0; i < 10; ++i) {
        auto res = Client->Get("/");
        ASSERT_TRUE(res);
        if (res->status == 200) ++ok;
        if (res->status == 429) {
            ++refused;
            EXPECT_EQ(res->get_header_value("Retry-After"), "1");
        }
    }
    EXPECT_GE(ok, 3);
    EXPECT_GE(refused, 1);
    EXPECT_EQ(ok + refused, 10);
    int status = 0;
    Get("/health", &status);
    EXPECT_EQ(status, 200);
    // Another address behind the local proxy has its own allowance.
    auto other = Client->Get("/", {{"X-Forwarded-For", "203.0.113.9"}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
}

TEST_P(RecordsServerTest, EveryReplayIsTakenByOneWorkerAcrossServicesSharingTheDatabase) {
    const int64_t id = std::stoll(Submit(u"Al", 1000, {{12000, 350}}));
    constexpr int replays = 40;
    TReplayUpload upload{id, "Zestars.map", 0, 5, 0, SomeReplay()};
    std::string error;
    for (int i = 0; i < replays; ++i)
        ASSERT_GT(Store->AddReplay(upload, 1000, replays, error), 0) << error;
    // The queue is bounded: one more is refused as full.
    bool full = false;
    EXPECT_EQ(Store->AddReplay(upload, 1000, replays, error, &full), -1);
    EXPECT_TRUE(full);

    // Four stores stand for four service processes, two workers each.
    std::vector<std::unique_ptr<TRecordsStore>> stores;
    for (int s = 0; s < 4; ++s) {
        stores.push_back(std::make_unique<TRecordsStore>());
        ASSERT_TRUE(stores.back()->Open(Where, error)) << error;
    }
    std::mutex lock;
    std::vector<int64_t> taken;
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            while (auto job = stores[size_t(w % 4)]->ClaimReplay(2000)) {
                EXPECT_EQ(job->Upload.Bytes, upload.Bytes);
                stores[size_t(w % 4)]->FinishReplay(*job, false, "not played", 2000);
                std::lock_guard<std::mutex> hold(lock);
                taken.push_back(job->Id);
            }
        });
    for (std::thread& t : workers)
        t.join();
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken.size(), size_t(replays));
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "a replay was taken twice";
    // A replay whose worker went silent is taken again once its claim is stale.
    const int64_t again = Store->AddReplay(upload, 3000, replays, error);
    ASSERT_TRUE(Store->ClaimReplay(3000));
    EXPECT_FALSE(Store->ClaimReplay(3000 + TRecordsStore::StaleClaimSeconds - 1));
    auto stale = Store->ClaimReplay(3000 + TRecordsStore::StaleClaimSeconds + 1);
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->Id, again);
}

TEST_P(RecordsServerTest, AVerifiedRoundBestIsMarkedUntilABetterScoreReplacesIt) {
    const int64_t id = std::stoll(Submit(u"Al", 1000, {{12000, 350}, {30000, 700}}));
    Submit(u"Bo", 2000, {{12000, 300}});
    std::string error;
    // Verdicts as a worker gives them: the 2-minute best verified, the
    // 5-minute one's replay refused.
    ASSERT_GT(Store->AddReplay({id, "Zestars.map", 12000, 350, 0, SomeReplay()}, 1, 10, error), 0);
    ASSERT_GT(Store->AddReplay({id, "Zestars.map", 30000, 700, 0, SomeReplay()}, 1, 10, error), 0);
    auto first = Store->ClaimReplay(2), second = Store->ClaimReplay(2);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(Store->FinishReplay(*first, true, "", 3));
    EXPECT_TRUE(Store->FinishReplay(*second, false, "the run scores 600, not the claimed 700", 3));
    const auto two = Store->Ladder(12000, 10);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(two[0].Verified);
    EXPECT_FALSE(two[1].Verified);
    EXPECT_FALSE(Store->Ladder(30000, 10)[0].Verified);
    const std::string ladder = Get("/");
    EXPECT_NE(ladder.find("<td class=\"name\">Al <span class=\"verified\""), std::string::npos) << ladder;
    EXPECT_NE(ladder.find("<td class=\"name\">Bo</td>"), std::string::npos);
    EXPECT_EQ(Get("/replay.asp?id=" + std::to_string(second->Id)),
              "refused: the run scores 600, not the claimed 700\n");
    // A better score sent later is not verified until its own replay is.
    Submit(u"Al", 1000, {{12000, 400}});
    EXPECT_FALSE(Store->Ladder(12000, 10)[0].Verified);
}

TEST_P(RecordsServerTest, ARestartUnderLoadLosesNoAnsweredRecord) {
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::mutex lock;
    std::vector<int64_t> ids;
    std::vector<std::thread> senders;
    const int port = Port;
    for (int s = 0; s < 4; ++s)
        senders.emplace_back([&, s] {
            httplib::Client client("127.0.0.1", port);
            client.set_connection_timeout(1, 0);
            for (int n = 0; !done; ++n) {
                const std::string q = SubmissionQuery(u"Load", 100 + s, {{12000, n + 1}});
                auto res = client.Post("/submit.asp", q, "application/x-www-form-urlencoded");
                if (!res || res->status != 200) {
                    std::this_thread::yield();
                    continue;
                }
                std::lock_guard<std::mutex> hold(lock);
                ids.push_back(std::stoll(res->body));
                ++answered;
            }
        });
    auto waitFor = [&](int count) {
        while (answered < count)
            std::this_thread::yield();
    };
    waitFor(50);
    // The service stops in the middle of the load and comes back on its port.
    StopService();
    const int before = answered;
    StartService(port);
    waitFor(before + 50);
    done = true;
    for (std::thread& t : senders)
        t.join();
    std::set<int64_t> stored;
    for (const auto& row : Sql("SELECT id FROM submissions"))
        stored.insert(std::stoll(row[0]));
    ASSERT_GE(ids.size(), 100u);
    for (int64_t id : ids)
        EXPECT_TRUE(stored.count(id)) << "record " << id << " was answered but is not stored";
}

} // namespace
