// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordsService.h"

#include "GuardedServer.h"
#include "RecordsPages.h"
#include "ReplayCheck.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>

namespace {
// What follows the "?" of the request target, as it came.
std::string RawQuery(const httplib::Request& req) {
    // The raw text after the first "?", not yet decoded (the query parsers decode it); empty when
    // the target has none.
    const size_t q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}
// With no "?", find gives npos and substr(0, npos) keeps the whole target.
std::string PathOf(const httplib::Request& req) {
    return req.target.substr(0, req.target.find('?'));
}

// UTC time to the second in ISO 8601 form; an empty string when gmtime_r fails.
std::string TimeStamp() {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (gmtime_r(&now, &tm)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return stamp;
}

void Refuse(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    res.set_content(reason + "\n", "text/plain; charset=utf-8");
}

// A monotonic clock, so the rate buckets neither refill nor drain when the wall clock is set.
int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The client: behind a reverse proxy on this machine, the address the proxy
// names last; otherwise the connection's own.
std::string ClientAddress(const httplib::Request& req) {
    // X-Forwarded-For is read only from a loopback peer; any other client's header is ignored.
    const bool local = req.remote_addr == "127.0.0.1" || req.remote_addr == "::1";
    const std::string forwarded = local ? req.get_header_value("X-Forwarded-For") : std::string();
    if (forwarded.empty()) return req.remote_addr;
    // The last entry is the one the local proxy appended; earlier entries came from the client.
    // "a, b" gives "b" once the leading blank is trimmed.
    const size_t comma = forwarded.find_last_of(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    while (!last.empty() && last.front() == ' ')
        last.erase(0, 1);
    // A header that ends in a comma or blanks leaves nothing, and the connection's own address is
    // used.
    return last.empty() ? req.remote_addr : last;
}

// The first value under key, or null. ParseQueryPairs refuses repeated keys, so it is the only
// one.
const std::string* Find(const TQueryPairs& pairs, const char* key) {
    for (const auto& [k, v] : pairs)
        if (k == key) return &v;
    return nullptr;
}

// The upload's query: id (the record), and what the run claims: round
// (a round length, 0 or absent for a run through a level), score and time.
bool ParseReplayQuery(const std::string& query, TReplayUpload& out, std::string& error) {
    TQueryPairs pairs;
    if (!ParseQueryPairs(query, pairs, error)) return false;
    // Any key beyond the four known ones refuses the upload.
    for (const auto& [k, v] : pairs)
        if (k != "id" && k != "round" && k != "score" && k != "time") {
            error = "the address has a key it should not have";
            return false;
        }
    // At most 18 digits keeps the value below the int64 maximum, so stoll below neither throws nor
    // overflows.
    const std::string* id = Find(pairs, "id");
    if (!id || id->empty() || id->size() > 18 ||
        !std::all_of(id->begin(), id->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        error = "the address has no record id";
        return false;
    }
    out.RecordId = std::stoll(*id);
    const std::string* score = Find(pairs, "score");
    // The score is the one required claim.
    if (!score || !ParseInt32(*score, out.Score)) {
        error = "the address has no claimed score";
        return false;
    }
    // Round and time are optional; when absent they keep the upload's default of 0.
    const std::string* round = Find(pairs, "round");
    const std::string* time = Find(pairs, "time");
    // ParseInt32 accepts a "-", so negative tick counts are refused here.
    if ((round && !ParseInt32(*round, out.RoundLength)) || (time && !ParseInt32(*time, out.FinishTime)) ||
        out.RoundLength < 0 || out.FinishTime < 0) {
        error = "the claimed round or time is not a count of ticks";
        return false;
    }
    // 0 marks a run through a level and skips this test; any other length must be one of
    // SiteRoundLengths, so 30000 passes and 20000 is refused.
    if (out.RoundLength > 0 && std::find(std::begin(SiteRoundLengths), std::end(SiteRoundLengths),
                                         out.RoundLength) == std::end(SiteRoundLengths)) {
        error = "the site keeps no round of that length";
        return false;
    }
    return true;
}
} // namespace

// Works byte by byte. Escaping the backslash itself keeps the output unambiguous: a newline
// becomes \x0a, a backslash \x5c, and the UTF-8 bytes of a non-ASCII letter become two \xNN each.
std::string LogEscaped(const std::string& text) {
    static const char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// By default, submissions are dated with wall-clock seconds. Options has been moved into the
// member, so the body reads Options and never options.
TRecordsService::TRecordsService(TRecordsStore& store, TServiceOptions options)
    : Clock([] { return int64_t(std::time(nullptr)); }), Store(store), Options(std::move(options)) {
    TGuardOptions guard;
    guard.Threads = Options.Threads;
    // The request deadline is at least one second even when RequestSeconds is 0 or negative.
    guard.RequestDeadline = std::chrono::seconds(std::max(Options.RequestSeconds, 1));
    guard.ConnectionsPerAddress = Options.ConnectionsPerAddress;
    // The guarded server's own lines get a timestamp and pass through LogLine, so they are escaped
    // like request lines.
    if (Options.Log) guard.Log = [this](const std::string& line) { LogLine(TimeStamp() + " " + line); };
    Server = std::make_unique<TGuardedServer>(std::move(guard));
    // Route configures Server, so it has to run after Server is made.
    Route();
}

// The timestamp and the fixed words are plain ASCII, so escaping the whole line changes only what
// came from clients.
void TRecordsService::LogLine(const std::string& line) const {
    if (Options.Log) Options.Log(LogEscaped(line));
}

// Stop joins every thread; a std::thread still joinable at destruction would end the program.
TRecordsService::~TRecordsService() {
    Stop();
}

// A token bucket per client address; true when the request may go on.
bool TRecordsService::Admit(const std::string& address) {
    if (Options.RatePerSecond <= 0) return true;
    // A burst of at least one means a full bucket always admits a request.
    const double burst = std::max(Options.RateBurst, 1);
    const int64_t now = SteadyMicros();
    std::lock_guard<std::mutex> hold(RateLock);
    // Addresses quiet long enough to have a full bucket again are forgotten.
    if (Buckets.size() > 10000)
        std::erase_if(Buckets, [&](const auto& b) {
            // A bucket that would be full by now is no different from a new one, so dropping it
            // loses nothing. Pruning runs only once more than 10000 addresses are held.
            return b.second.Tokens + double(now - b.second.Last) * 1e-6 * Options.RatePerSecond >= burst;
        });
    // A new address starts with a full bucket and pays for its first request below.
    auto [it, fresh] = Buckets.try_emplace(address, TBucket{burst, now});
    TBucket& b = it->second;
    if (!fresh) {
        // Refill by elapsed time, capped at the burst: at 2 per second with a burst of 5, 0.5
        // tokens plus 1.5 seconds gives 3.5.
        b.Tokens = std::min(burst, b.Tokens + double(now - b.Last) * 1e-6 * Options.RatePerSecond);
        b.Last = now;
    }
    // A refused request still moved Last forward above, so the same time is not credited twice.
    if (b.Tokens < 1) return false;
    b.Tokens -= 1;
    return true;
}

void TRecordsService::Route() {
    // The largest body any route takes, the replay's; the submission route checks its smaller
    // limit itself.
    Server->set_payload_max_length(MaxReplayBody);
    // Headers and body go out in separate writes: without this every
    // answer waits for the client's delayed acknowledgement.
    Server->set_tcp_nodelay(true);
    // Socket read and write timeouts, separate from the guarded server's per-request deadline.
    Server->set_read_timeout(10, 0);
    Server->set_write_timeout(10, 0);
    // Pages may not be sniffed as other types and may load nothing except inline styles.
    Server->set_default_headers(
        {{"X-Content-Type-Options", "nosniff"},
         {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"}});

    // Runs before any route. Health checks skip the rate limit; Unhandled lets routing continue,
    // while Handled ends the request with the 429.
    Server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (PathOf(req) == "/health" || Admit(ClientAddress(req)))
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("Retry-After", "1");
        Refuse(res, 429, "too many requests from this address; try again later");
        return httplib::Server::HandlerResponse::Handled;
    });
    if (Options.Log)
        // The path alone: the query holds the players' names.
        Server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            // Fields in order: time, client, method, path, status, request body bytes, response
            // body bytes.
            LogLine(TimeStamp() + " " + ClientAddress(req) + " " + req.method + " " + PathOf(req) + " " +
                    std::to_string(res.status) + " " + std::to_string(req.body.size()) + " " +
                    std::to_string(res.body.size()));
        });

    Server->Post("/submit.asp", [this](const httplib::Request& req, httplib::Response& res) {
        // Checked before parsing; the server-wide limit alone would let a submission body reach a
        // megabyte.
        if (req.body.size() > MaxRequestBody) {
            Refuse(res, 413, "the submission is too large");
            return;
        }
        // The game sends the query as the body and in the address; the body wins.
        const std::string query = req.body.empty() ? RawQuery(req) : req.body;
        TSubmission submission;
        std::string error;
        bool wrongCheck = false;
        // wrongCheck is set only for a well-formed query whose check value differs, and that case
        // gets 403; every other parse failure gets 400.
        if (!ParseSubmission(query, submission, error, &wrongCheck)) {
            Refuse(res, wrongCheck ? 403 : 400, error);
            return;
        }
        // The store's reason stays in error and is not sent; the client gets a fixed 503 text.
        const int64_t id = Store.Submit(submission, Clock(), error);
        if (id < 0) {
            Refuse(res, 503, "the records cannot be stored now");
            return;
        }
        // On success the body is the record id as bare digits.
        res.set_content(std::to_string(id), "text/plain; charset=utf-8");
    });

    Server->Get("/submit.asp", [this](const httplib::Request& req, httplib::Response& res) {
        TDisplayQuery query;
        std::string error;
        TPlayerRecords records;
        // The parser's reason goes into the HTML message page; the other display keys are never
        // read.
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

    Server->Post("/replay.asp", [this](const httplib::Request& req, httplib::Response& res) {
        TReplayUpload upload;
        std::string error;
        // The claims come from the address, because the body is the replay file itself.
        if (!ParseReplayQuery(RawQuery(req), upload, error)) {
            Refuse(res, 400, error);
            return;
        }
        // The bytes are copied into the upload first, so what is queued is exactly what ReadUpload
        // checks next.
        upload.Bytes.assign(req.body.begin(), req.body.end());
        TReplayFile replay;
        // An unreadable file is refused at upload; Work reads the stored bytes again before it
        // checks them.
        if (!TReplayChecker::ReadUpload(upload.Bytes, replay, error)) {
            Refuse(res, 400, error);
            return;
        }
        // Round bests are taken only for RecordsLevel; a run through a level (round 0) may be of
        // any level.
        if (upload.RoundLength > 0 && replay.LevelFile != RecordsLevel) {
            Refuse(res, 400, "the site keeps rounds of its main level alone");
            return;
        }
        // The level is taken from the replay file, not from the client.
        upload.Level = replay.LevelFile;
        bool full = false;
        const int64_t id = Store.AddReplay(upload, Clock(), Options.MaxWaitingReplays, error, &full);
        // AddReplay gives 0 for an unknown record and a negative id for a full queue or a failed
        // store.
        if (id == 0) {
            Refuse(res, 404, "no such record");
            return;
        }
        if (id < 0) {
            res.set_header("Retry-After", "60");
            Refuse(res, 503,
                   full ? "too many replays wait to be checked; send it again later"
                        : "the replay cannot be stored now");
            return;
        }
        { std::lock_guard<std::mutex> hold(WakeLock); }
        Wake.notify_one();
        // 202: the replay is queued, and its check runs later on a worker.
        res.status = 202;
        res.set_content(std::to_string(id), "text/plain; charset=utf-8");
    });

    Server->Get("/replay.asp", [this](const httplib::Request& req, httplib::Response& res) {
        TDisplayQuery query;
        std::string error, reason;
        TReplayState state{};
        if (!ParseDisplayQuery(RawQuery(req), query, error)) {
            Refuse(res, 400, error);
        } else if (!Store.ReplayStatus(query.Id, state, reason)) {
            Refuse(res, 404, "no such replay");
        } else {
            // The body is the state's name, followed by ": " and the reason when there is one.
            res.set_content(std::string(ReplayStateName(state)) + (reason.empty() ? "" : ": " + reason) +
                                "\n",
                            "text/plain; charset=utf-8");
        }
    });

    Server->Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        // UserVersion gives −1 when the database cannot answer, so a failed query also leads to
        // 503.
        if (Store.UserVersion() == TRecordsStore::SchemaVersion) {
            res.set_content("ok\n", "text/plain; charset=utf-8");
        } else {
            Refuse(res, 503, "the database does not answer");
        }
    });

    Server->Get("/", [this](const httplib::Request&, httplib::Response& res) {
        // Each length is paired below with the row list at the same index in rows.
        const std::vector<int32_t> lengths(std::begin(SiteRoundLengths), std::end(SiteRoundLengths));
        std::vector<std::vector<TStoredBest>> rows;
        std::vector<TLevelBest> levels;
        // Any read failure makes the whole page a 503 message.
        if (!Store.LadderPageRows(lengths, LadderRows, rows, levels)) {
            res.status = 503;
            res.set_content(MessagePage("Rollix records", "The records cannot be read now."),
                            "text/html; charset=utf-8");
            return;
        }
        std::vector<TLadderColumn> columns;
        for (size_t i = 0; i < lengths.size(); ++i)
            columns.push_back({lengths[i], std::move(rows[i])});
        res.set_content(LadderPage(columns, levels), "text/html; charset=utf-8");
    });
}

// Each pass checks Stopping, then claims one replay; with none it waits up to a second or until
// woken, and otherwise it reads, checks, stores the verdict, counts and logs.
void TRecordsService::Work() {
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(WakeLock);
            // Stopping is looked at only between jobs, so a check under way always runs to its
            // end.
            if (Stopping) return;
        }
        std::optional<TReplayJob> job = Store.ClaimReplay(Clock());
        if (!job) {
            // Another process may queue replays too: look again now and then.
            std::unique_lock<std::mutex> hold(WakeLock);
            Wake.wait_for(hold, std::chrono::seconds(1));
            continue;
        }
        TReplayFile replay;
        std::string error;
        TReplayVerdict verdict;
        // Stored bytes that no longer read make the read error the verdict's reason.
        if (!TReplayChecker::ReadUpload(job->Upload.Bytes, replay, error)) {
            verdict.Reason = error;
        } else {
            // The simulation is compared with the claimed round length, score and finishing tick.
            verdict = Options.Checker->Check(
                replay, {job->Upload.RoundLength, job->Upload.Score, job->Upload.FinishTime});
        }
        // A verdict that cannot be stored leaves the replay taken; it is
        // checked again once its claim is stale.
        Store.FinishReplay(*job, verdict.Verified, verdict.Reason, Clock());
        // Counted and logged whatever FinishReplay returns.
        ++ReplaysChecked;
        LogLine("replay " + std::to_string(job->Id) + " of record " + std::to_string(job->Upload.RecordId) +
                (verdict.Verified ? " verified" : " refused: " + verdict.Reason) + " (" +
                std::to_string(verdict.Ticks) + " ticks)");
    }
}

int TRecordsService::Start(const std::string& host, int port) {
    // A service already serving refuses a second Start.
    if (Thread.joinable()) return -1;
    // Port 0 asks for any free port and gets back the one chosen; otherwise success gives back the
    // port asked for.
    const int bound = port == 0 ? Server->bind_to_any_port(host.c_str())
                                : (Server->bind_to_port(host.c_str(), port) ? port : -1);
    if (bound <= 0) return -1;
    // The flag ends the wait loop below if listen_after_bind returns without ever running; the
    // shared pointer keeps it alive for the thread.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    Thread = std::thread([this, ended] {
        Server->listen_after_bind();
        *ended = true;
    });
    // Serving has begun once the accept loop runs; a Stop before that would
    // find nothing to stop.
    while (!Server->is_running() && !*ended)
        std::this_thread::yield();
    {
        std::lock_guard<std::mutex> hold(WakeLock);
        // Reset before the workers start, so a service stopped earlier can serve again and its new
        // workers do not end at once.
        Stopping = false;
    }
    // Without a checker no workers start and queued replays only wait; a Workers count of 0 or
    // less starts none either.
    if (Options.Checker)
        for (int i = 0; i < Options.Workers; ++i)
            Workers.emplace_back([this] { Work(); });
    return bound;
}

// The server stops and its thread is joined first, so no upload wakes a worker after Stopping is
// set; notify_all then frees the workers that are waiting. A second call, as the destructor makes,
// finds no threads to join.
void TRecordsService::Stop() {
    if (Server) Server->stop();
    if (Thread.joinable()) Thread.join();
    {
        std::lock_guard<std::mutex> hold(WakeLock);
        Stopping = true;
    }
    Wake.notify_all();
    for (std::thread& w : Workers)
        w.join();
    Workers.clear();
}
