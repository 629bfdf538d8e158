// rollix-records: the records site of the game.
//   rollix-records --db FILE|postgresql://… [--port N] [--host ADDRESS]
//                  [--archive Rollix.msf] [--workers N] [--rate N] [--burst N] [--quiet]
#include "RecordsService.h"
#include "ReplayCheck.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {
const char* Usage =
    "usage: rollix-records --db FILE|postgresql://… [--port N] [--host ADDRESS] [--archive FILE]\n"
    "                      [--workers N] [--rate N] [--burst N] [--quiet]\n"
    "  --db FILE        the SQLite file of the records (created when missing)\n"
    "  --db postgresql://USER@HOST/DB   a PostgreSQL database instead (several services may share it)\n"
    "  --port N         the TCP port to serve on (default 8080; 0 picks a free one)\n"
    "  --host ADDRESS   the address to listen on (default 127.0.0.1)\n"
    "  --archive FILE   the game's archive (Rollix.msf): its levels let the service replay the\n"
    "                   uploaded runs; without it replays wait for a service that has it\n"
    "  --workers N      the threads that check replays (default 2)\n"
    "  --rate N         requests a second one address may make (default 20; 0: no limit)\n"
    "  --burst N        requests one address may make at once (default 40)\n"
    "  --quiet          no request log (it goes to standard error otherwise)\n";

bool ReadCount(const std::string& option, const std::string& v, long max, long& out) {
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || n < 0 || n > max || v[0] == '-' || v[0] == '+') {
        std::fprintf(stderr, "rollix-records: %s %s: expected a number from 0 to %ld\n", option.c_str(),
                     v.c_str(), max);
        return false;
    }
    out = n;
    return true;
}
} // namespace

int main(int argc, char** argv) {
    std::string db, host = "127.0.0.1", archive;
    long port = 8080, workers = 2, rate = 20, burst = 40;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (a == "--quiet") {
            quiet = true;
            continue;
        }
        const bool valued = a == "--db" || a == "--port" || a == "--host" || a == "--archive" ||
                            a == "--workers" || a == "--rate" || a == "--burst";
        if (valued && i + 1 < argc && argv[i + 1][0] != '\0') {
            const std::string v = argv[++i];
            if (a == "--db") {
                db = v;
            } else if (a == "--host") {
                host = v;
            } else if (a == "--archive") {
                archive = v;
            } else if (!ReadCount(a, v,
                                  a == "--port"      ? 65535
                                  : a == "--workers" ? 64
                                                     : 1000000,
                                  a == "--port"      ? port
                                  : a == "--workers" ? workers
                                  : a == "--rate"    ? rate
                                                     : burst)) {
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "rollix-records: %s: unknown option or missing value\n%s", a.c_str(), Usage);
        return 2;
    }
    if (db.empty()) {
        std::fprintf(stderr, "rollix-records: --db FILE is needed\n%s", Usage);
        return 2;
    }

    static std::mutex logLock;
    auto log = [](const std::string& line) {
        std::lock_guard<std::mutex> hold(logLock);
        std::fprintf(stderr, "%s\n", line.c_str());
    };
    TRecordsStore store;
    std::string error;
    // A connection for each of the server's request threads and each worker.
    if (!store.Open(db, error, 8 + int(workers))) {
        std::fprintf(stderr, "rollix-records: %s\n", error.c_str());
        return 1;
    }
    TReplayChecker checker;
    if (!archive.empty() && !checker.Open(archive, error)) {
        std::fprintf(stderr, "rollix-records: %s\n", error.c_str());
        return 1;
    }
    // The signals that end the service wait for this thread alone.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    TServiceOptions options;
    options.RatePerSecond = int(rate);
    options.RateBurst = int(burst);
    options.Checker = archive.empty() ? nullptr : &checker;
    options.Workers = int(workers);
    if (!quiet) options.Log = log;
    TRecordsService service(store, options);
    const int bound = service.Start(host, int(port));
    if (bound < 0) {
        std::fprintf(stderr, "rollix-records: cannot listen on %s port %ld\n", host.c_str(), port);
        return 1;
    }
    std::printf("rollix-records: serving http://%s:%d/ from %s%s\n", host.c_str(), bound,
                store.IsPostgres() ? "PostgreSQL" : db.c_str(),
                archive.empty() ? ", replays left to another service" : "");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopping, &signal);
    // The requests under way are answered and the checks under way stored.
    service.Stop();
    std::printf("rollix-records: stopped\n");
    return 0;
}
