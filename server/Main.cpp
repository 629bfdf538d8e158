// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// rollix-records: the records site of the game.
//   rollix-records [--config FILE] --db FILE|postgresql://… [--port N] [--host ADDRESS]
//                  [--archive Rollix.msf] [--workers N] [--threads N] [--rate N] [--burst N]
//                  [--connections-per-address N] [--request-seconds N] [--quiet]
#include "RecordsService.h"
#include "ReplayCheck.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {
const char* Usage =
    "usage: rollix-records [--config FILE] --db FILE|postgresql://… [--port N] [--host ADDRESS]\n"
    "                      [--archive FILE] [--workers N] [--threads N] [--rate N] [--burst N]\n"
    "                      [--connections-per-address N] [--request-seconds N] [--quiet]\n"
    "  --config FILE    read the options from FILE first, one \"name = value\" a line (the\n"
    "                   option's name without its dashes; \"quiet = yes\"; # starts a comment);\n"
    "                   the command line's options go over the file's\n"
    "  --db FILE        the SQLite file of the records (created when missing)\n"
    "  --db postgresql://USER@HOST/DB   a PostgreSQL database instead (several services may share it)\n"
    "  --port N         the TCP port to serve on (default 8080; 0 picks a free one)\n"
    "  --host ADDRESS   the address to listen on (default 127.0.0.1)\n"
    "  --archive FILE   the game's archive (Rollix.msf): its levels let the service replay the\n"
    "                   uploaded runs; without it replays wait for a service that has it\n"
    "  --workers N      the threads that check replays (default 2)\n"
    "  --threads N      the threads that serve requests (default 8)\n"
    "  --rate N         requests a second one address may make (default 20; 0: no limit)\n"
    "  --burst N        requests one address may make at once (default 40)\n"
    "  --connections-per-address N   connections one address may hold open at once (default 8;\n"
    "                   0: no bound); the local proxy (127.0.0.1, ::1) is not bounded\n"
    "  --request-seconds N   the time a request has to come whole and be answered (default 20)\n"
    "  --quiet          no request log (it goes to standard error otherwise)\n";

// Parses v as a whole base-10 number within [min, max] into out, leaving out untouched on failure.
// It rejects an empty value, trailing characters and an explicit sign, so "--port -1" and "--port
// +80" both fail while "--port 80" stores 80. The message names the option and the range.
bool ReadCount(const std::string& option, const std::string& v, long min, long max, long& out) {
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || n < min || n > max || v[0] == '-' || v[0] == '+') {
        std::fprintf(stderr, "rollix-records: %s %s: expected a number from %ld to %ld\n", option.c_str(),
                     v.c_str(), min, max);
        return false;
    }
    out = n;
    return true;
}

// Holds the defaults that a configuration file and then the command line overwrite. Db stays empty
// until given, and main refuses to start without it.
struct TSettings {
    std::string Db, Host = "127.0.0.1", Archive;
    long Port = 8080, Workers = 2, Threads = 8, Rate = 20, Burst = 40, PerAddress = 8, RequestSeconds = 20;
    bool Quiet = false;
};

// Takes one option with its value ("--quiet" with "yes" or "no"); false, with
// a message, for an unknown option or a bad value.
bool Apply(TSettings& s, const std::string& option, const std::string& v) {
    if (option == "--db") {
        s.Db = v;
    } else if (option == "--host") {
        s.Host = v;
    } else if (option == "--archive") {
        s.Archive = v;
    } else if (option == "--quiet") {
        if (v != "yes" && v != "no") {
            std::fprintf(stderr, "rollix-records: quiet %s: expected yes or no\n", v.c_str());
            return false;
        }
        s.Quiet = v == "yes";
    } else {
        // Each counted option names its bounds and the field it writes. A new numeric option needs
        // a row here, and its name in IsValued so the command line takes its value.
        const struct {
            const char* Name;
            long Min, Max;
            long* Value;
        } counts[] = {{"--port", 0, 65535, &s.Port},
                      {"--workers", 0, 64, &s.Workers},
                      {"--threads", 1, 256, &s.Threads},
                      {"--rate", 0, 1000000, &s.Rate},
                      {"--burst", 0, 1000000, &s.Burst},
                      {"--connections-per-address", 0, 10000, &s.PerAddress},
                      {"--request-seconds", 1, 3600, &s.RequestSeconds}};
        for (const auto& c : counts)
            if (option == c.Name) return ReadCount(option, v, c.Min, c.Max, *c.Value);
        std::fprintf(stderr, "rollix-records: %s: unknown option\n", option.c_str());
        return false;
    }
    return true;
}

// Lists the options that take the next argument as their value. Both passes in main use it to step
// over that value, so an option missing here would have its value read as a separate argument.
// --quiet is absent because it takes no value on the command line.
bool IsValued(const std::string& a) {
    for (const char* name : {"--config", "--db", "--port", "--host", "--archive", "--workers", "--threads",
                             "--rate", "--burst", "--connections-per-address", "--request-seconds"})
        if (a == name) return true;
    return false;
}

// Strips spaces, tabs and carriage returns from both ends, so a file with CRLF line ends reads the
// same as one without. All-blank text yields an empty string.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The options of a configuration file: "name = value" lines, blank lines
// and lines starting with # skipped. False, naming the file and line, for
// anything else.
bool ReadConfig(const std::string& path, TSettings& s) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "rollix-records: cannot read the configuration %s\n", path.c_str());
        return false;
    }
    std::string line;
    // Line numbers count every line, skipped ones included, so a message points at the file's own
    // line.
    for (int number = 1; std::getline(in, line); ++number) {
        line = Trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find('=');
        // A line without "=" keeps its whole text as the name only so the check below can reject
        // it. "config" is refused as a name, so a file cannot name another file.
        const std::string name = equals == std::string::npos ? line : Trimmed(line.substr(0, equals));
        const std::string value =
            equals == std::string::npos ? std::string() : Trimmed(line.substr(equals + 1));
        // Apply prints its own message about a bad value first, then this one adds the file and
        // line.
        if (equals == std::string::npos || name.empty() || name == "config" || value.empty() ||
            !Apply(s, "--" + name, value)) {
            std::fprintf(stderr,
                         "rollix-records: %s line %d: expected \"name = value\" with an option's name\n",
                         path.c_str(), number);
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    TSettings settings;
    // The configuration first, wherever it is named, then the other options over it.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        // Each --config is read in order as it is met, so with two files the later one's settings
        // win. A --config with no value after it is left for the second pass to report.
        if (a == "--config" && i + 1 < argc && !ReadConfig(argv[i + 1], settings)) return 2;
        // Skipping the value keeps a value such as a file named "--help" from being taken as an
        // option.
        if (IsValued(a)) ++i;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // On the command line --quiet takes no value, unlike in a file, where it needs yes or no.
        if (a == "--quiet") {
            settings.Quiet = true;
            continue;
        }
        // A valued option needs a following, non-empty argument. --config's file was already read
        // in the first pass, so its value is only stepped over. Any other word falls through to
        // the error below.
        if (IsValued(a) && i + 1 < argc && argv[i + 1][0] != '\0') {
            const std::string v = argv[++i];
            if (a != "--config" && !Apply(settings, a, v)) return 2;
            continue;
        }
        std::fprintf(stderr, "rollix-records: %s: unknown option or missing value\n%s", a.c_str(), Usage);
        return 2;
    }
    const std::string& db = settings.Db;
    const std::string& host = settings.Host;
    const std::string& archive = settings.Archive;
    const long port = settings.Port, workers = settings.Workers;
    if (db.empty()) {
        std::fprintf(stderr, "rollix-records: --db FILE is needed\n%s", Usage);
        return 2;
    }

    // It is static so the lambda can reach it without a capture. The lock keeps lines written by
    // concurrent callers from interleaving.
    static std::mutex logLock;
    auto log = [](const std::string& line) {
        std::lock_guard<std::mutex> hold(logLock);
        std::fprintf(stderr, "%s\n", line.c_str());
    };
    TRecordsStore store;
    std::string error;
    // A connection for each of the server's request threads and each worker.
    if (!store.Open(db, error, int(settings.Threads + workers))) {
        std::fprintf(stderr, "rollix-records: %s\n", error.c_str());
        return 1;
    }
    TReplayChecker checker;
    // Without an archive the checker stays unopened, and options.Checker below is left null.
    if (!archive.empty() && !checker.Open(archive, error)) {
        std::fprintf(stderr, "rollix-records: %s\n", error.c_str());
        return 1;
    }
    // The signals that end the service wait for this thread alone.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    // The signals are blocked before the service starts, so threads created afterwards inherit the
    // mask. SIGINT and SIGTERM then stay pending until sigwait below takes them here, instead of
    // ending the process mid-request.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    TServiceOptions options;
    options.RatePerSecond = int(settings.Rate);
    options.RateBurst = int(settings.Burst);
    options.Threads = int(settings.Threads);
    options.ConnectionsPerAddress = int(settings.PerAddress);
    options.RequestSeconds = int(settings.RequestSeconds);
    options.Checker = archive.empty() ? nullptr : &checker;
    options.Workers = int(workers);
    if (!settings.Quiet) options.Log = log;
    TRecordsService service(store, options);
    // Start returns the port actually bound, which differs from the one asked for when --port 0
    // lets the system choose, so bound is printed rather than port. A negative result means it
    // could not listen.
    const int bound = service.Start(host, int(port));
    if (bound < 0) {
        std::fprintf(stderr, "rollix-records: cannot listen on %s port %ld\n", host.c_str(), port);
        return 1;
    }
    std::printf("rollix-records: serving http://%s:%d/ from %s%s\n", host.c_str(), bound,
                store.IsPostgres() ? "PostgreSQL" : db.c_str(),
                archive.empty() ? ", replays left to another service" : "");
    // Flushed so a process reading a pipe sees the line at once, since stdout is fully buffered
    // when it is not a terminal.
    std::fflush(stdout);
    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives; the signal's number is not used.
    sigwait(&stopping, &signal);
    // The requests under way are answered and the checks under way stored.
    service.Stop();
    std::printf("rollix-records: stopped\n");
    return 0;
}
