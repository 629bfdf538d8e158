// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "app/SiteTrace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// An empty string stays empty, so an empty runtime folder can still be detected after this.
std::string WithSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// The address is zeroed, then the path and its terminating NUL must fit in sun_path. A longer path
// gives false.
bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() + 1 > sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}
} // namespace

std::string RuntimeDir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir && *dir) return WithSlash(dir);
    // With no XDG_RUNTIME_DIR, a per-user folder is used: uid 1000 gives "/tmp/rollix-1000/".
    // mkdir's result is ignored because the folder may already exist, and lstat checks it.
    std::string fallback = "/tmp/rollix-" + std::to_string(getuid()) + "/";
    mkdir(fallback.c_str(), 0700);
    // A folder someone else made (or a link planted there) is not ours to use.
    struct stat st;
    // lstat does not follow links, so a symlink fails S_ISDIR. The folder must belong to this
    // user, with no group or other permission bits. An empty result makes Acquire fail.
    if (lstat(fallback.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return "";
    return fallback;
}

TSingleInstance::~TSingleInstance() {
    Release();
}

bool TSingleInstance::Acquire(const std::string& dir, std::string& error) {
    RecordSite(14101);
    // Release first, so a second Acquire does not leak the earlier descriptors.
    Release();
    if (dir.empty()) {
        error = "no private runtime folder";
        return false;
    }
    const std::string base = WithSlash(dir);
    const std::string lockPath = base + "rollix.lock";
    LockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (LockFd < 0) {
        error = "cannot open " + lockPath + ": " + std::strerror(errno);
        return false;
    }
    // The exclusive lock is non-blocking. When another copy holds it, errno is EWOULDBLOCK and
    // error is left as it was, so the caller can tell a running copy from a real failure.
    if (flock(LockFd, LOCK_EX | LOCK_NB) != 0) {
        close(LockFd);
        LockFd = -1;
        if (errno != EWOULDBLOCK) error = "cannot lock " + lockPath + ": " + std::strerror(errno);
        return false;
    }
    // The lock is ours, so a socket file left behind by a crashed copy is stale.
    SocketPath = base + "rollix.sock";
    sockaddr_un addr;
    if (!FillAddress(SocketPath, addr)) {
        // Too long a path for a socket: we still run as the only copy, just unwakeable.
        SocketPath.clear();
        return true;
    }
    // bind fails on an existing socket file, so the stale one is removed first.
    unlink(SocketPath.c_str());
    ListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A failed socket, bind or listen leaves ListenFd at −1. Acquire still succeeds, but PollWake
    // then always returns false.
    if (ListenFd >= 0 &&
        (bind(ListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(ListenFd, 4) != 0)) {
        close(ListenFd);
        ListenFd = -1;
    }
    return true;
}

bool TSingleInstance::SendRaw(const std::string& dir, const std::string& text) {
    RecordSite(14102);
    sockaddr_un addr;
    // The client socket is blocking. Success needs the whole text sent in one call, and
    // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE.
    if (!FillAddress(WithSlash(dir) + "rollix.sock", addr)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    close(fd);
    return ok;
}

bool TSingleInstance::WakeRunning(const std::string& dir) {
    // The message is the two wake numbers, a space between them and a newline. PollWake accepts
    // exactly this form.
    return SendRaw(dir, std::to_string(WakeParam1) + " " + std::to_string(WakeParam2) + "\n");
}

bool TSingleInstance::PollWake() {
    RecordSite(14103);
    if (ListenFd < 0) return false;
    bool woken = false;
    // At most 16 connections per call keep a flood from stalling the caller. The listening socket
    // is non-blocking, so accept4 fails at once when none is pending.
    for (int n = 0; n < 16; ++n) {
        int fd = accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) break;
        // The sender writes its short message before closing; read what is there.
        char buf[64];
        ssize_t got = 0;
        // Up to 50 tries with a 1 ms sleep between them, about 50 ms per connection. Reading stops
        // at a newline, end of stream, an error or 63 bytes, which leaves room for the NUL.
        for (int tries = 0; tries < 50 && got < ssize_t(sizeof buf - 1); ++tries) {
            ssize_t r = recv(fd, buf + got, sizeof buf - 1 - size_t(got), MSG_DONTWAIT);
            if (r > 0) {
                got += r;
                if (buf[got - 1] == '\n') break;
            } else if (r == 0) {
                break;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                usleep(1000);
            } else {
                break;
            }
        }
        close(fd);
        buf[got] = '\0';
        int a = 0, b = 0;
        char tail = 0;
        // %c must read the newline, so a missing newline or anything after the numbers fails. "12
        // 34\n" parses three fields and counts only if 12 and 34 equal the two wake numbers.
        if (std::sscanf(buf, "%d %d%c", &a, &b, &tail) == 3 && tail == '\n' && a == WakeParam1 &&
            b == WakeParam2)
            woken = true;
    }
    return woken;
}

void TSingleInstance::Release() {
    // The socket file is unlinked only when this object was listening on it. This happens while
    // the lock is still held, before the lock descriptor is closed and the flock is released.
    if (ListenFd >= 0) {
        close(ListenFd);
        ListenFd = -1;
        if (!SocketPath.empty()) unlink(SocketPath.c_str());
    }
    SocketPath.clear();
    if (LockFd >= 0) {
        close(LockFd);
        LockFd = -1;
    }
}
