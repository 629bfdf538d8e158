// rollix-records: the records site of the game, one SQLite file behind it.
//   rollix-records --db FILE [--port N] [--host ADDRESS]
#include "RecordsService.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
const char* Usage = "usage: rollix-records --db FILE [--port N] [--host ADDRESS]\n"
                    "  --db FILE        the SQLite file of the records (created when missing)\n"
                    "  --port N         the TCP port to serve on (default 8080; 0 picks a free one)\n"
                    "  --host ADDRESS   the address to listen on (default 127.0.0.1)\n";
}

int main(int argc, char** argv) {
    std::string db, host = "127.0.0.1";
    int port = 8080;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if ((a == "--db" || a == "--port" || a == "--host") && i + 1 < argc && argv[i + 1][0] != '\0') {
            const std::string v = argv[++i];
            if (a == "--db") {
                db = v;
            } else if (a == "--host") {
                host = v;
            } else {
                char* end = nullptr;
                const long n = std::strtol(v.c_str(), &end, 10);
                if (v.empty() || *end != '\0' || n < 0 || n > 65535 || v[0] == '-' || v[0] == '+') {
                    std::fprintf(stderr, "rollix-records: --port %s: expected a number from 0 to 65535\n",
                                 v.c_str());
                    return 2;
                }
                port = int(n);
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

    TRecordsStore store;
    std::string error;
    if (!store.Open(db, error)) {
        std::fprintf(stderr, "rollix-records: %s\n", error.c_str());
        return 1;
    }
    // The signals that end the service wait for this thread alone.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    TRecordsService service(store);
    const int bound = service.Start(host, port);
    if (bound < 0) {
        std::fprintf(stderr, "rollix-records: cannot listen on %s port %d\n", host.c_str(), port);
        return 1;
    }
    std::printf("rollix-records: serving http://%s:%d/ from %s\n", host.c_str(), bound, db.c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopping, &signal);
    service.Stop();
    std::printf("rollix-records: stopped\n");
    return 0;
}
