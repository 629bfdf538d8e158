// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OpenUrl.h"

#include "app/SiteTrace.h"

#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {
// Process ids of started xdg-open children that have not been waited for yet.
std::vector<pid_t> Openers;
}

bool IsOpenableAddress(const std::string& url) {
    RecordSite(14201);
    const bool http = url.rfind("http://", 0) == 0;
    const bool https = url.rfind("https://", 0) == 0;
    // The game's own pages: its manual, an HTML page on this machine.
    const size_t html = url.find(".html");
    const bool file = url.rfind("file:///", 0) == 0 && html != std::string::npos &&
                      (html + 5 == url.size() || url[html + 5] == '#');
    if (!http && !https && !file) return false;
    if (url.size() <= (https || file ? 8u : 7u) || url.size() > 4096) return false;
    // Space, control bytes and 127 are refused. Bytes of 128 and above pass.
    for (unsigned char c : url)
        if (c <= 32 || c == 127) return false;
    return true;
}

bool OpenWebAddress(const std::string& url) {
    RecordSite(14202);
    if (!IsOpenableAddress(url)) return false;
    // Earlier openers are collected first so the list does not grow with each call.
    ReapOpeners();
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH and runs no shell. A pid is recorded only when the spawn
    // succeeded.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    Openers.push_back(pid);
    return true;
}

void ReapOpeners() {
    // A finished or unknown child is removed by moving the last entry into its slot, so i is not
    // advanced after a removal. waitpid returns 0 for a child that is still running, and that
    // child stays.
    for (size_t i = 0; i < Openers.size();) {
        int status = 0;
        pid_t r = waitpid(Openers[i], &status, WNOHANG);
        if (r == Openers[i] || r < 0) {
            Openers[i] = Openers.back();
            Openers.pop_back();
        } else {
            ++i;
        }
    }
}
