// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Paths.h"

#include "app/Log.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

// Set by InitAppDir and always ends in '/'.
std::string AppDir;

namespace {
// An empty string becomes "/".
std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// An unset and an empty variable both give the empty string, so callers test only empty().
std::string EnvOr(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

// Without $HOME, the user folders land under /tmp.
std::string HomeDir() {
    std::string home = EnvOr("HOME");
    return home.empty() ? std::string("/tmp") : home;
}
} // namespace

std::string FindDataDir(const std::string& programDir, const std::string& xdgDataDirs,
                        const std::function<bool(const std::string&)>& hasArchive) {
    std::vector<std::string> candidates = {WithSlash(programDir)};
    // "../share/rollix" beside the program, written without the "..".
    const std::filesystem::path installed =
        (std::filesystem::path(WithSlash(programDir)) / ".." / "share" / "rollix").lexically_normal();
    candidates.push_back(WithSlash(installed.string()));
    // Unset or empty means the two usual folders; empty entries are skipped.
    const std::string dirs = xdgDataDirs.empty() ? std::string("/usr/local/share:/usr/share") : xdgDataDirs;
    size_t start = 0;
    // The `<=` lets the entry after the last colon, or a whole string with no colon, be read. For
    // example, "/x::/y" yields "/x/rollix/" and "/y/rollix/", and the empty middle entry is
    // skipped.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string entry = dirs.substr(start, end - start);
        // Relative entries are not meant to be there; they would depend on the working folder.
        if (!entry.empty() && entry[0] == '/') candidates.push_back(WithSlash(entry) + "rollix/");
        start = end + 1;
    }
    for (const std::string& c : candidates)
        if (hasArchive(c)) return c;
    // candidates[0] is the program's folder, so a missing-data message names it.
    return candidates[0];
}

void InitAppDir(const std::string& dataDir) {
    if (!dataDir.empty()) {
        std::error_code ec;
        // If making the path absolute fails, the given text is used as it stands.
        auto abs = std::filesystem::absolute(dataDir, ec);
        AppDir = WithSlash(ec ? dataDir : abs.string());
        return;
    }
    std::string programDir = "./";
    char buf[4096];
    // readlink writes no terminating zero, so only n bytes are used. On failure the program folder
    // stays "./".
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        const std::string exe(buf, size_t(n));
        const auto slash = exe.rfind('/');
        if (slash != std::string::npos) programDir = exe.substr(0, slash + 1);
    }
    AppDir = FindDataDir(programDir, EnvOr("XDG_DATA_DIRS"), [](const std::string& dir) {
        std::error_code ec;
        // The error_code form reports an unreadable folder as false instead of throwing.
        return std::filesystem::is_regular_file(dir + "Rollix.msf", ec);
    });
}

std::string UserConfigDir() {
    std::string home = EnvOr("ROLLIX_HOME");
    // $ROLLIX_HOME takes the place of both the config and the data folder.
    if (!home.empty()) return WithSlash(home);
    std::string base = EnvOr("XDG_CONFIG_HOME");
    if (base.empty()) base = HomeDir() + "/.config";
    return WithSlash(base) + "rollix/";
}

std::string UserDataDir() {
    std::string home = EnvOr("ROLLIX_HOME");
    // The same override as UserConfigDir, so both folders coincide when it is set.
    if (!home.empty()) return WithSlash(home);
    std::string base = EnvOr("XDG_DATA_HOME");
    if (base.empty()) base = HomeDir() + "/.local/share";
    return WithSlash(base) + "rollix/";
}

void LogFolders() {
    LogLine("data folder: " + AppDir);
    LogLine("settings folder: " + UserConfigDir());
    LogLine("player data folder: " + UserDataDir());
}

bool MakeFolders(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // True also when the folder already existed, since the result comes from the check after the
    // attempt.
    return std::filesystem::is_directory(path, ec);
}

std::string FileAddress(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    // Each byte is read as unsigned, so UTF-8 bytes from 0x80 up become two hex digits. A space
    // (0x20) becomes "%20".
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
