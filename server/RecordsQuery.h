// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading what the game sends to "submit.asp": the submission's query
// (ver, name, playerid, records, crt, info, lang) and the display query
// (level, name, score1 … score3, id). Every reader takes untrusted bytes from
// the network: lengths, counts and numbers are checked, and a malformed
// query is refused with a reason that holds no digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Limits of what a submission may hold.
constexpr size_t MaxQueryLength = 4096;
constexpr size_t MaxQueryPairs = 16;
constexpr size_t MaxNameUnits = 64;
constexpr size_t MaxLanguageUnits = 32;
constexpr size_t MaxVersionLength = 16;
constexpr size_t MaxInfoLength = 80;
constexpr size_t MaxRoundPairs = 8;
// The one level the site keeps, and its round lengths in ticks.
constexpr const char* RecordsLevel = "Zestars.map";
constexpr int32_t SiteRoundLengths[3] = {12000, 30000, 60000};

using TQueryPairs = std::vector<std::pair<std::string, std::string>>;

// "%41" → "A"; false on a "%" not followed by two hex digits. A "+" stays
// "+" (the game encodes a blank as "%20").
bool PercentDecode(std::string_view text, std::string& out);
// "a=1&b=2" → pairs, decoded; false on a pair without "=", a bad escape,
// an empty key, a repeated key or more than MaxQueryPairs pairs.
bool ParseQueryPairs(std::string_view text, TQueryPairs& pairs, std::string& error);
// A decimal int32 with an optional "-": no blanks, no "+", no leading zeros
// beyond a lone "0", within range.
bool ParseInt32(std::string_view text, int32_t& value);
// "65,108," → u"Al": numbers 0 … 65535 each followed by ",".
bool DecodeCodes(std::string_view text, std::u16string& out, size_t maxUnits);
// UTF-16 → UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

struct TRoundPair {
    int32_t Length = 0;
    int32_t Score = 0;
};

struct TSubmission {
    std::string Version;
    std::string Name; // UTF-8, decoded from the code units
    int32_t PlayerId = 0;
    std::vector<TRoundPair> Rounds;
    int32_t Check = 0;
    std::string Info;
    std::string Language; // UTF-8
};

// The player id less every round length and score, wrapping in 32 bits.
int32_t SubmissionCheckValue(int32_t playerId, const std::vector<TRoundPair>& rounds);
// Reads and checks a submission: every key once, the records of the main
// level with known round lengths, each once, and a matching check value.
// wrongCheck is set when all was well formed but the check value differs.
bool ParseSubmission(std::string_view query, TSubmission& out, std::string& error,
                     bool* wrongCheck = nullptr);

struct TDisplayQuery {
    int64_t Id = 0;
};
// The display query needs its id (1 … 18 digits); the other keys are what
// the game shows in its address and are not trusted: the page shows what
// the site stored under the id.
bool ParseDisplayQuery(std::string_view query, TDisplayQuery& out, std::string& error);
