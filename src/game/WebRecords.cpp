// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/WebRecords.h"

#include "app/GameState.h"
#include "app/Log.h"
#include "app/SiteTrace.h"
#include "app/Version.h"
#include "assets/Texts.h"
#include "game/Settings.h"

#include <algorithm>

std::string RecordsServer;
// The starting bits are 32 and every other number is 0. CurrentRecordsInfo replaces the width and
// height before they are sent.
TRecordsInfo RecordsSettings{0, 0, 32, 0, 0, u"english"};

namespace {
std::string WithSlash(std::string address) {
    // Blanks around a typed address are no part of it.
    const size_t from = address.find_first_not_of(" \t\r\n");
    // An all-blank address gives "". This means back() below is never called on an empty string,
    // and a lone "/" never becomes a site.
    if (from == std::string::npos) return "";
    address = address.substr(from, address.find_last_not_of(" \t\r\n") - from + 1);
    if (address.back() != '/') address += '/';
    return address;
}
} // namespace

void SetRecordsServer(const std::string& address) {
    RecordsServer = WithSlash(address);
}

std::string RecordsSite() {
    // The command line's value is normalised once, when it is set. The setting is normalised on
    // every call, so a changed setting takes effect at the next request.
    return RecordsServer.empty() ? WithSlash(Settings.RecordsServer) : RecordsServer;
}

std::string RecordsText(int32_t id) {
    const std::u16string text = Text(id);
    // The language's own text comes first. Any id other than NoSite and NothingToSend falls back
    // to the English connection error.
    if (!text.empty()) return Utf16ToUtf8(text);
    if (id == WebRecordsText::NoSite) return "No records site is set.";
    return id == WebRecordsText::NothingToSend ? "No records to send yet." : "Error connecting to web page!";
}

std::string RecordsPageAddress() {
    const std::string site = RecordsSite();
    return site.empty() ? std::string() : site + "submit.asp";
}

TRecordsInfo CurrentRecordsInfo() {
    // Everything comes from the stored settings except the screen size, which is the game's
    // current one.
    TRecordsInfo info = RecordsSettings;
    info.ScreenWidth = ScreenWidth;
    info.ScreenHeight = ScreenHeight;
    return info;
}

std::string EncodeCodes(const std::u16string& text) {
    std::string out;
    // A character outside the BMP gives two numbers, one for each surrogate unit.
    for (char16_t unit : text)
        out += std::to_string(unsigned(unit)) + ",";
    return out;
}

std::string PercentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            // High nibble first, then low nibble. A space (0x20) becomes "%20", and the UTF-8 byte
            // 0xC5 becomes "%C5".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Example: player id 1000 with bests (60, 500) and (120, 900) gives 1000 − 60 − 500 − 120 − 900 =
// −580.
int32_t RecordsCheckValue(int32_t playerId, const std::vector<TRoundBest>& bests) {
    // Unsigned arithmetic wraps as the 32-bit signed sums of the site do,
    // without the undefined overflow of signed ones.
    uint32_t check = uint32_t(playerId);
    for (const TRoundBest& b : bests) {
        check -= uint32_t(b.RoundLength);
        check -= uint32_t(b.BestScore);
    }
    return int32_t(check);
}

std::string RecordsQuery(const TMubPlayer& player, const TFinishedLevel& level, const TRecordsInfo& info) {
    // Each round adds "length>score~" after the level name and "~", for example
    // "…~60>500~120>900~". PercentEncode later keeps "~" and turns ">" into "%3E".
    std::string records = std::string(RecordsLevelFile) + "~";
    for (const TRoundBest& b : level.RoundBests)
        records += std::to_string(b.RoundLength) + ">" + std::to_string(b.BestScore) + "~";
    const std::string infoText = std::to_string(info.ScreenWidth) + "~" + std::to_string(info.ScreenHeight) +
                                 "~" + std::to_string(info.ScreenBits) + "~" +
                                 std::to_string(info.TextureQuality) + "~" + std::to_string(info.Monitor);
    // The name goes out as code numbers, so its commas are sent as "%2C". The check value is
    // worked out from the same bests that are listed in records.
    return "ver=" + PercentEncode(std::string(EditionLetter) + ProductVersion) +
           "&name=" + PercentEncode(EncodeCodes(player.PlayerName)) +
           "&playerid=" + PercentEncode(std::to_string(player.PlayerId)) +
           "&records=" + PercentEncode(records) +
           "&crt=" + PercentEncode(std::to_string(RecordsCheckValue(player.PlayerId, level.RoundBests))) +
           "&info=" + PercentEncode(infoText) + "&lang=" + PercentEncode(EncodeCodes(info.Language));
}

std::string DisplayQuery(const TMubPlayer& player, const TFinishedLevel& level) {
    // A round length with no best among the level's rounds is shown as score 0.
    auto best = [&](int32_t length) {
        for (const TRoundBest& b : level.RoundBests)
            if (b.RoundLength == length) return b.BestScore;
        return 0;
    };
    // Unlike the submission, the name here is sent as UTF-8 text rather than code numbers.
    return "level=" + PercentEncode(RecordsLevelFile) +
           "&name=" + PercentEncode(Utf16ToUtf8(player.PlayerName)) +
           "&score1=" + PercentEncode(std::to_string(best(RoundLengths[0]))) +
           "&score2=" + PercentEncode(std::to_string(best(RoundLengths[1]))) +
           "&score3=" + PercentEncode(std::to_string(best(RoundLengths[2])));
}

// For example, " 42\r\n" gives "42". "42a", "" and any run of more than 20 digits give "".
std::string RecordIdOf(const std::string& answer) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    size_t from = 0, to = answer.size();
    while (from < to && blank(answer[from]))
        ++from;
    while (to > from && blank(answer[to - 1]))
        --to;
    const std::string id = answer.substr(from, to - from);
    if (id.empty() || id.size() > 20) return "";
    if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) return "";
    return id;
}

bool PrepareRecordsRequest(const TMubPlayer& player, const TRecordsInfo& info, TRecordsRequest& request,
                           std::string& error) {
    RecordSite(94301);
    error.clear();
    const TFinishedLevel* level = nullptr;
    // The loop does not stop at the first match, so if the level appears more than once, its last
    // entry is sent.
    for (const TFinishedLevel& f : player.FinishedLevels)
        if (f.LevelFile == RecordsLevelFile) level = &f;
    // The player's result is checked before the site. A player with nothing to send hears that
    // even when no site is set.
    if (!level) {
        error = RecordsText(WebRecordsText::NothingToSend);
        return false;
    }
    request.Page = RecordsPageAddress();
    if (request.Page.empty()) {
        error = RecordsText(WebRecordsText::NoSite);
        return false;
    }
    request.Query = RecordsQuery(player, *level, info);
    request.Display = DisplayQuery(player, *level);
    return true;
}

std::string FinishRecordsRequest(const TRecordsRequest& request, std::string& error) {
    error.clear();
    const THttpAnswer& answer = request.Answer;
    // A failed POST and an answer that is not an id take the same path. The log tells them apart,
    // but the player always sees the connection error.
    const std::string id = answer.Ok ? RecordIdOf(answer.Body) : "";
    if (id.empty()) {
        LogLine("records: sending to " + request.Page +
                " failed: " + (!answer.Ok ? answer.Error : "the answer is not a record id"));
        error = RecordsText(WebRecordsText::ConnectError);
        return "";
    }
    // The page's own address is reused with the display query and the id, for example
    // "…/submit.asp?level=…&score3=…&id=42".
    return request.Page + "?" + request.Display + "&id=" + id;
}

std::string SubmitRecords(const TMubPlayer& player, const TRecordsInfo& info, std::string& error,
                          const THttpPost& post) {
    TRecordsRequest request;
    if (!PrepareRecordsRequest(player, info, request, error)) return "";
    // The query is sent both in the URL and as the body. With an empty post function, Answer stays
    // at its default (not Ok), so the result is the connection error.
    if (post) request.Answer = post(request.Page + "?" + request.Query, request.Query);
    return FinishRecordsRequest(request, error);
}
