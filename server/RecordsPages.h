// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records site's pages: plain HTML with its CSS inline, readable on a
// phone, no scripts. Every stored text is HTML-escaped.
#pragma once

#include "RecordsStore.h"

#include <string>
#include <vector>

std::string HtmlEscape(const std::string& text);
// "2026-12-13" (UTC) of Unix seconds.
std::string DateOf(int64_t unixSeconds);

struct TLadderColumn {
    int32_t RoundLength = 0;
    std::vector<TStoredBest> Rows;
};
// "0:41.20" of a time in ticks (100 a second).
std::string TicksText(int32_t ticks);
// The ladder: per round length, the top scores with names and dates, each
// marked when a replay of it was verified; then the levels' best times and
// scores of verified runs.
std::string LadderPage(const std::vector<TLadderColumn>& columns, const std::vector<TLevelBest>& levels = {});
// One player's records, as the game's display address shows them.
std::string PlayerPage(const TPlayerRecords& records);
// A short page for a refused or unknown address.
std::string MessagePage(const std::string& title, const std::string& text);
