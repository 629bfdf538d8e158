// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "XvfbEnvironment.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// The function-local static is built on first use. It does not depend on the order in which
// globals are initialised.
std::string& WhyStore() {
    static std::string why;
    return why;
}
} // namespace

bool& TXvfbEnvironment::HaveDisplay() {
    static bool have = false;
    return have;
}

const std::string& TXvfbEnvironment::Why() {
    return WhyStore();
}

void TXvfbEnvironment::SetUp() {
    // Never a Wayland window in tests: the checks read back an X drawable.
    unsetenv("WAYLAND_DISPLAY");
    // An existing DISPLAY is used as it is, and no server is started.
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        HaveDisplay() = true;
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        WhyStore() = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    std::string fd = std::to_string(fds[1]);
    // With -displayfd, Xvfb writes the display number it chose, ended by a newline, to the write
    // end of the pipe.
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          Screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child closes the read end. The parent closes the write end below, so a read hits
    // end-of-file if Xvfb exits without writing.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    int rc = posix_spawnp(&Server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        Server = -1;
        WhyStore() = "Xvfb cannot be started: " + std::string(std::strerror(rc));
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Characters are read one at a time, waiting up to 15 seconds for each. Reading stops at the
    // newline, end-of-file, a read error or a timeout.
    while (poll(&p, 1, 15000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        WhyStore() = "Xvfb did not report a display";
        // The server was spawned but gave no number, so it is stopped here rather than left
        // running.
        TearDown();
        return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    HaveDisplay() = true;
}

void TXvfbEnvironment::TearDown() {
    // A server that was never started, or was already stopped, has Server at -1 and is skipped.
    if (Server > 0) {
        kill(Server, SIGTERM);
        int status = 0;
        waitpid(Server, &status, 0);
        Server = -1;
    }
}
