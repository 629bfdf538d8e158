// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LevelCatalogue.h"

#include <algorithm>
#include <cctype>

// A linear, case-sensitive scan: the first match in table order wins.
int32_t CatalogueIndex(const std::string& file) {
    for (size_t i = 0; i < std::size(CatalogueLevels); ++i)
        if (file == CatalogueLevels[i].File) return int32_t(i);
    return -1;
}

bool IsMainLevelFile(const std::string& file) {
    const std::string_view main = SpecialLevels.MainLevel;
    // With both ranges given, std::equal also compares the lengths, so a mere prefix of the name
    // never matches.
    return std::equal(file.begin(), file.end(), main.begin(), main.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}
