// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileSave.h"

#include "app/Log.h"
#include "app/Paths.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Writes files atomically through a temporary file made by mkstemp. The file is flushed, renamed
// over the target, and then the folder itself is flushed. Every save writes through FileWriteCall,
// and WriteAll loops until all bytes are out, retrying on EINTR. RemoveStaleTemporaries finds
// temporaries by the <name>.tmp-<pid>-XXXXXX pattern that SaveFileAtomic creates and removes those
// of dead processes. LoadPlainFile reads a whole file; KeepAsideDamaged renames an unreadable one
// to a time-stamped name.
ssize_t (*FileWriteCall)(int fd, const void* data, size_t size) = ::write;

namespace {
// For example, "a.dat" gives ".", "/a.dat" gives "/", and "d/e/a.dat" gives "d/e".
std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = FileWriteCall(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}
} // namespace

bool SaveFileAtomic(const std::string& path, const void* data, size_t size) {
    std::string folder = FolderOf(path);
    if (!MakeFolders(folder)) {
        LogLine("cannot create folder " + folder);
        return false;
    }
    // For example, "save.dat.tmp-4242-XXXXXX"; mkstemp replaces the six X's.
    std::string tmpl = path + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        LogLine("cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);
    bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
    // close runs even after a failed write, and a failed close fails the save.
    ok = (::close(fd) == 0) && ok;
    // The temporary sits in the target's folder, so the rename stays on one filesystem and
    // replaces the target in one step.
    if (ok && ::rename(name.data(), path.c_str()) != 0) ok = false;
    if (!ok) {
        // On any failure the temporary is unlinked and the target keeps its old content.
        LogLine("cannot write " + path + ": " + std::strerror(errno));
        ::unlink(name.data());
        return false;
    }
    // Flushing the folder makes the rename itself durable. Failing to open the folder does not
    // fail the save, since the new file is already in place.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

int32_t RemoveStaleTemporaries(const std::string& path) {
    const std::string folder = FolderOf(path);
    const size_t slash = path.rfind('/');
    // For example, "/d/save.dat" gives the prefix "save.dat.tmp-".
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // "<pid>-" and the six characters mkstemp put there.
        const size_t dash = name.find('-', prefix.size());
        // The pid must be 1 to 9 characters, followed by a dash and exactly six more characters.
        // For example, "save.dat.tmp-4242-a1B2c3" has its dash at 17 and length 24 = 17 + 7.
        if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 9 ||
            name.size() != dash + 7)
            continue;
        const std::string digits = name.substr(prefix.size(), dash - prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t writer = pid_t(std::stol(digits));
        if (writer <= 0) continue;
        // Signal 0 only tests that the process exists; EPERM means it exists but belongs to
        // another user. This process's own temporaries count as stale.
        const bool running = writer != ::getpid() && (::kill(writer, 0) == 0 || errno == EPERM);
        if (!running) stale.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    int32_t removed = 0;
    for (const std::string& file : stale)
        if (::unlink(file.c_str()) == 0) {
            ++removed;
            LogLine("removed " + file + ", left by a save that did not finish");
        }
    return removed;
}

std::optional<std::vector<uint8_t>> LoadPlainFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried; any other error discards what was read so
        // far.
        if (r < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (r == 0) break;
        bytes.insert(bytes.end(), buf, buf + r);
    }
    ::close(fd);
    return bytes;
}

std::string KeepAsideDamaged(const std::string& path) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string target = path + ".damaged-" + stamp;
    // If a file with that stamp already exists, -1, -2 … are appended until the name is free.
    for (int n = 1; ::access(target.c_str(), F_OK) == 0; ++n)
        target = path + ".damaged-" + stamp + "-" + std::to_string(n);
    // If the rename fails, "" is returned and the file stays where it was.
    if (::rename(path.c_str(), target.c_str()) != 0) return "";
    LogLine("kept the damaged file " + path + " as " + target);
    return target;
}
