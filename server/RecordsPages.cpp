// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordsPages.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
// One stylesheet that Head inlines into every page, so a page needs no second request.
const char* Style = "body{font-family:sans-serif;margin:0;padding:1rem;background:#0a1a2a;color:#e8eef4}"
                    "h1{font-size:1.6rem;color:#50a7dc;margin:.2rem 0 1rem}"
                    "h2{font-size:1.2rem;color:#8cc882;margin:1.2rem 0 .4rem}"
                    "main{max-width:40rem;margin:0 auto}"
                    "table{width:100%;border-collapse:collapse}"
                    "th,td{padding:.35rem .5rem;text-align:left;border-bottom:1px solid #23384d}"
                    "td.score,th.score{text-align:right}td.rank{width:2rem;color:#98a8b8}"
                    "td.name{overflow-wrap:anywhere}span.verified{color:#8cc882}td.date{white-space:nowrap}p."
                    "note{color:#98a8b8}a{color:#50a7dc}";

// Opens every page up to <main>. The title is escaped here, so callers pass it raw, and Tail
// closes what this opens.
std::string Head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           HtmlEscape(title) + "</title><style>" + Style + "</style></head><body><main>\n";
}

const char* Tail = "</main></body></html>\n";

// Round lengths are in ticks, 100 a second and 6000 a minute, so 18000 gives "3 minutes round".
// The division truncates, so a length that is not whole minutes shows fewer.
std::string RoundTitle(int32_t length) {
    return std::to_string(length / 6000) + " minutes round";
}
} // namespace

// Escapes the five characters that are special in HTML text and attribute values, so stored names
// cannot add markup. Other bytes, UTF-8 included, pass through unchanged.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string DateOf(int64_t unixSeconds) {
    const std::time_t t = std::time_t(unixSeconds);
    std::tm tm{};
    // Returns an empty string when gmtime_r cannot convert the seconds.
    if (!gmtime_r(&t, &tm)) return "";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

std::string TicksText(int32_t ticks) {
    // Negative times show as 0:00.00. For 4120 ticks: 4120/6000 = 0 minutes, 4120/100 % 60 = 41
    // seconds and 4120 % 100 = 20 hundredths, giving "0:41.20".
    const int32_t t = std::max(ticks, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%02d", t / 6000, t / 100 % 60, t % 100);
    return text;
}

std::string LadderPage(const std::vector<TLadderColumn>& columns, const std::vector<TLevelBest>& levels) {
    std::string page = Head("Rollix records");
    page += "<h1>Rollix records</h1>\n<p class=\"note\">The best scores of the timed rounds of the main "
            "level.</p>\n";
    for (const TLadderColumn& column : columns) {
        page += "<section><h2>" + RoundTitle(column.RoundLength) + "</h2>\n";
        if (column.Rows.empty()) {
            page += "<p class=\"note\">No records yet.</p></section>\n";
            continue;
        }
        page += "<table><tr><th>#</th><th>Player</th><th class=\"score\">Score</th><th>Date</th></tr>\n";
        // Ranks restart at 1 for each column and follow the order of Rows as given; equal scores
        // still get separate ranks.
        int rank = 0;
        for (const TStoredBest& row : column.Rows)
            page +=
                "<tr><td class=\"rank\">" + std::to_string(++rank) + "</td><td class=\"name\">" +
                HtmlEscape(row.Name) +
                (row.Verified ? " <span class=\"verified\" title=\"verified: the service replayed the run\">"
                                "&#10003;</span>"
                              : "") +
                "</td><td class=\"score\">" + std::to_string(row.Score) + "</td><td class=\"date\">" +
                DateOf(row.Achieved) + "</td></tr>\n";
        page += "</table></section>\n";
    }
    page += "<section><h2>Levels</h2>\n<p class=\"note\">&#10003; marks a run the service replayed with the "
            "game and found as claimed. The best times and scores of such runs, level by level:</p>\n";
    // With no levels the closing tags are still written before returning.
    if (levels.empty()) {
        page += "<p class=\"note\">No verified runs yet.</p></section>\n";
        return page + Tail;
    }
    page += "<table class=\"levels\"><tr><th>Level</th><th>Best time</th><th>Player</th>"
            "<th class=\"score\">Best score</th><th>Player</th></tr>\n";
    for (const TLevelBest& level : levels)
        page += "<tr><td>" + HtmlEscape(level.Level) + "</td><td class=\"time\">" +
                (level.Time > 0 ? TicksText(level.Time) : std::string("-")) + "</td><td class=\"name\">" +
                HtmlEscape(level.TimeName) + "</td><td class=\"score\">" +
                (level.HasScore ? std::to_string(level.Score) : std::string("-")) +
                "</td><td class=\"name\">" + HtmlEscape(level.ScoreName) + "</td></tr>\n";
    page += "</table></section>\n";
    return page + Tail;
}

std::string PlayerPage(const TPlayerRecords& records) {
    // The raw name goes to Head, which escapes it.
    std::string page = Head("Rollix records of " + records.Name);
    page += "<h1>Records of <span class=\"player\">" + HtmlEscape(records.Name) + "</span></h1>\n";
    page += "<p class=\"note\">Sent on " + DateOf(records.Received) + ".</p>\n";
    page += "<table><tr><th>Round</th><th class=\"score\">Best score</th><th>Date</th></tr>\n";
    // Every known round length gets a row, with "-" when the player has no best for it. If Bests
    // holds the same length more than once, the last one is shown.
    for (int32_t length : SiteRoundLengths) {
        const TStoredBest* best = nullptr;
        for (const TStoredBest& b : records.Bests)
            if (b.RoundLength == length) best = &b;
        page += "<tr><td>" + RoundTitle(length) + "</td><td class=\"score\">" +
                (best ? std::to_string(best->Score) : std::string("-")) + "</td><td class=\"date\">" +
                (best ? DateOf(best->Achieved) : std::string()) + "</td></tr>\n";
    }
    page += "</table>\n<p><a href=\"./\">All records</a></p>\n";
    return page + Tail;
}

// Both the title and the text are escaped, so a message may quote request input.
std::string MessagePage(const std::string& title, const std::string& text) {
    return Head(title) + "<h1>" + HtmlEscape(title) + "</h1>\n<p>" + HtmlEscape(text) +
           "</p>\n<p><a href=\"./\">All records</a></p>\n" + Tail;
}
