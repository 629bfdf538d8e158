// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game looks for its data: the program's folder, ../share/rollix
// beside it, then rollix/ under each $XDG_DATA_DIRS entry, first one that
// holds the archive winning.
#include "app/Paths.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

TEST(Paths, TheDataFolderIsTheFirstThatHoldsTheArchive) {
    const struct {
        const char* Name;
        std::string Program, Xdg;
        std::set<std::string> WithArchive;
        std::string Found;
        std::vector<std::string> Asked; // in order, up to the one found
    } cases[] = {
        {"a build tree",
         "/src/build/",
         "",
         {"/src/build/", "/usr/share/rollix/"},
         "/src/build/",
         {"/src/build/"}},
        {"installed under a prefix",
         "/opt/rollix/bin/",
         "",
         {"/opt/rollix/share/rollix/", "/usr/share/rollix/"},
         "/opt/rollix/share/rollix/",
         {"/opt/rollix/bin/", "/opt/rollix/share/rollix/"}},
        {"the usual folders when XDG_DATA_DIRS is unset",
         "/usr/games/",
         "",
         {"/usr/local/share/rollix/"},
         "/usr/local/share/rollix/",
         {"/usr/games/", "/usr/share/rollix/", "/usr/local/share/rollix/"}},
        {"XDG_DATA_DIRS in its order, empty and relative entries skipped",
         "/home/a/bin",
         "/x/share/::relative/share:/y/share",
         {"/y/share/rollix/"},
         "/y/share/rollix/",
         {"/home/a/bin/", "/home/a/share/rollix/", "/x/share/rollix/", "/y/share/rollix/"}},
        {"nowhere: the program's folder",
         "/home/a/bin/",
         "/x",
         {},
         "/home/a/bin/",
         {"/home/a/bin/", "/home/a/share/rollix/", "/x/rollix/"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        const std::string found = FindDataDir(c.Program, c.Xdg, [&](const std::string& dir) {
            asked.push_back(dir);
            return c.WithArchive.count(dir) > 0;
        });
        EXPECT_EQ(found, c.Found) << c.Name;
        EXPECT_EQ(asked, c.Asked) << c.Name;
    }
}
