#include "RecordsService.h"

#include "RecordsPages.h"

#include <httplib.h>

#include <ctime>

namespace {
// What follows the "?" of the request target, as it came.
std::string RawQuery(const httplib::Request& req) {
    const size_t q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}

void Refuse(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    res.set_content(reason + "\n", "text/plain; charset=utf-8");
}
} // namespace

TRecordsService::TRecordsService(TRecordsStore& store)
    : Clock([] { return int64_t(std::time(nullptr)); }), Store(store),
      Server(std::make_unique<httplib::Server>()) {
    Route();
}

TRecordsService::~TRecordsService() {
    Stop();
}

void TRecordsService::Route() {
    Server->set_payload_max_length(MaxRequestBody);
    // Headers and body go out in separate writes: without this every
    // answer waits for the client's delayed acknowledgement.
    Server->set_tcp_nodelay(true);
    Server->set_read_timeout(10, 0);
    Server->set_write_timeout(10, 0);
    Server->set_default_headers(
        {{"X-Content-Type-Options", "nosniff"},
         {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"}});

    Server->Post("/submit.asp", [this](const httplib::Request& req, httplib::Response& res) {
        // The game sends the query as the body and in the address; the body wins.
        const std::string query = req.body.empty() ? RawQuery(req) : req.body;
        TSubmission submission;
        std::string error;
        bool wrongCheck = false;
        if (!ParseSubmission(query, submission, error, &wrongCheck)) {
            Refuse(res, wrongCheck ? 403 : 400, error);
            return;
        }
        const int64_t id = Store.Submit(submission, Clock(), error);
        if (id < 0) {
            Refuse(res, 503, "the records cannot be stored now");
            return;
        }
        res.set_content(std::to_string(id), "text/plain; charset=utf-8");
    });

    Server->Get("/submit.asp", [this](const httplib::Request& req, httplib::Response& res) {
        TDisplayQuery query;
        std::string error;
        TPlayerRecords records;
        if (!ParseDisplayQuery(RawQuery(req), query, error)) {
            res.status = 400;
            res.set_content(
                MessagePage("Rollix records", "This address does not name a record: " + error + "."),
                "text/html; charset=utf-8");
        } else if (!Store.PlayerRecords(query.Id, records)) {
            res.status = 404;
            res.set_content(MessagePage("Rollix records", "No such record."), "text/html; charset=utf-8");
        } else {
            res.set_content(PlayerPage(records), "text/html; charset=utf-8");
        }
    });

    Server->Get("/", [this](const httplib::Request&, httplib::Response& res) {
        std::vector<TLadderColumn> columns;
        for (int32_t length : SiteRoundLengths)
            columns.push_back({length, Store.Ladder(length, LadderRows)});
        res.set_content(LadderPage(columns), "text/html; charset=utf-8");
    });
}

int TRecordsService::Start(const std::string& host, int port) {
    if (Thread.joinable()) return -1;
    const int bound = port == 0 ? Server->bind_to_any_port(host.c_str())
                                : (Server->bind_to_port(host.c_str(), port) ? port : -1);
    if (bound <= 0) return -1;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    Thread = std::thread([this, ended] {
        Server->listen_after_bind();
        *ended = true;
    });
    // Serving has begun once the accept loop runs; a Stop before that would
    // find nothing to stop.
    while (!Server->is_running() && !*ended)
        std::this_thread::yield();
    return bound;
}

void TRecordsService::Stop() {
    if (Server) Server->stop();
    if (Thread.joinable()) Thread.join();
}
