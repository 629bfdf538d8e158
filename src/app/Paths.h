// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game reads its data and writes its files.
#pragma once

#include <functional>
#include <string>

// The game's data folder, with a trailing '/': where "Rollix.msf" and its
// siblings lie.
extern std::string AppDir;

// The first of these folders that holds "Rollix.msf": the program's own
// folder (a build tree, or a game unpacked anywhere), "../share/rollix/"
// beside it (an installed game), then "rollix/" under each entry of
// $XDG_DATA_DIRS (by default /usr/local/share and /usr/share). The program's
// folder when none has it, so the message about missing data names it.
// Each folder ends in '/'; hasArchive is asked about each candidate in turn.
std::string FindDataDir(const std::string& programDir, const std::string& xdgDataDirs,
                        const std::function<bool(const std::string&)>& hasArchive);

// Fixes AppDir: dataDir when one is given (the --data option), else the
// first folder FindDataDir finds from /proc/self/exe and $XDG_DATA_DIRS.
void InitAppDir(const std::string& dataDir = "");

// Settings go to the config folder, player data, replays and the error trace
// to the data folder; both end in '/'. $ROLLIX_HOME, when set, holds both.
// Otherwise $XDG_CONFIG_HOME/rollix/ and $XDG_DATA_HOME/rollix/, with the
// usual ~/.config and ~/.local/share when those are unset.
std::string UserConfigDir();
std::string UserDataDir();

// Logs the resolved folders, one line each.
void LogFolders();

// Creates a folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
// A "file://" address for an absolute path, its bytes outside A–Z a–z 0–9
// and "/-._~" percent-encoded ("/a b" → "file:///a%20b").
std::string FileAddress(const std::string& path);
