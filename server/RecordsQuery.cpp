// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordsQuery.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {
// Returns the value of one hex digit in either case, or -1 for anything else.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns the first pair with the key, by linear search. ParseQueryPairs refuses repeated keys, so
// the first is the only one.
const std::string* Find(const TQueryPairs& pairs, const char* key) {
    for (const auto& [k, v] : pairs)
        if (k == key) return &v;
    return nullptr;
}

bool KnownLength(int32_t length) {
    return std::find(std::begin(SiteRoundLengths), std::end(SiteRoundLengths), length) !=
           std::end(SiteRoundLengths);
}
} // namespace

// Turns each %XX into its byte and copies everything else unchanged, "+" included. A "%4" at the
// end or a "%G1" fails. The result may hold any byte, NUL too.
bool PercentDecode(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // For "%41", of size 3 at i = 0, 2 < 3 passes; a "%" in either of the last two places
        // fails.
        if (i + 2 >= text.size()) return false;
        const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool ParseQueryPairs(std::string_view text, TQueryPairs& pairs, std::string& error) {
    pairs.clear();
    if (text.size() > MaxQueryLength) {
        error = "the query is too long";
        return false;
    }
    size_t from = 0;
    // Using <= makes the text after the last "&" a pair too. An empty query or a trailing "&"
    // therefore yields an empty pair, which is refused below for lacking "=".
    while (from <= text.size()) {
        size_t end = text.find('&', from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(from, end - from);
        const size_t eq = pair.find('=');
        // An empty value ("a=") is allowed; an empty key ("=1") is not.
        if (eq == std::string_view::npos || eq == 0) {
            error = "a query pair has no key or no \"=\"";
            return false;
        }
        std::string key, value;
        if (!PercentDecode(pair.substr(0, eq), key) || !PercentDecode(pair.substr(eq + 1), value)) {
            error = "a query value holds a bad percent escape";
            return false;
        }
        // Find compares against c_str(), which stops at a NUL, so a key holding one is refused to
        // keep lookups exact.
        if (Find(pairs, key.c_str()) || key.find('\0') != std::string::npos) {
            error = "a query key is repeated";
            return false;
        }
        if (pairs.size() >= MaxQueryPairs) {
            error = "the query holds too many pairs";
            return false;
        }
        pairs.emplace_back(std::move(key), std::move(value));
        from = end + 1;
    }
    return true;
}

// Accepts an optional "-" and 1 to 10 digits without leading zeros: "0" passes, and "-0" reads as
// 0, while "007" and "+5" fail. Ten digits cannot overflow the int64_t accumulator, and the range
// check then admits -2147483648 but not 2147483648.
bool ParseInt32(std::string_view text, int32_t& value) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 10) return false;
    if (text.size() > 1 && text[0] == '0') return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

// Reads a list of decimal UTF-16 code units, each ended by a comma: "72,105," gives u"Hi". Empty
// text gives an empty result and true. A negative number, one above 0xFFFF or more than maxUnits
// units fails.
bool DecodeCodes(std::string_view text, std::u16string& out, size_t maxUnits) {
    out.clear();
    size_t from = 0;
    while (from < text.size()) {
        const size_t comma = text.find(',', from);
        if (comma == std::string_view::npos) return false; // every number ends in ","
        const std::string_view number = text.substr(from, comma - from);
        int32_t unit = 0;
        if (number.empty() || number[0] == '-' || !ParseInt32(number, unit) || unit > 0xFFFF) return false;
        if (out.size() >= maxUnits) return false;
        out += char16_t(unit);
        from = comma + 1;
    }
    return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes. A surrogate without its
        // partner becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // Writes UTF-8 by the code point's size: one byte below 0x80, two below 0x800, three below
        // 0x10000 and four otherwise.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Starts from the player id and subtracts each round's length and score in unsigned arithmetic, so
// it wraps modulo 2^32 instead of overflowing. Id 100 with one round of 6000 and 42 gives 100 -
// 6000 - 42 = -5942. The order of the rounds does not change the result.
int32_t SubmissionCheckValue(int32_t playerId, const std::vector<TRoundPair>& rounds) {
    uint32_t check = uint32_t(playerId);
    for (const TRoundPair& r : rounds) {
        check -= uint32_t(r.Length);
        check -= uint32_t(r.Score);
    }
    return int32_t(check);
}

bool ParseSubmission(std::string_view query, TSubmission& out, std::string& error, bool* wrongCheck) {
    if (wrongCheck) *wrongCheck = false;
    out = TSubmission{};
    TQueryPairs pairs;
    if (!ParseQueryPairs(query, pairs, error)) return false;
    // All seven keys are checked first, so the Find results dereferenced below cannot be null.
    // Other keys are ignored.
    const char* keys[] = {"ver", "name", "playerid", "records", "crt", "info", "lang"};
    for (const char* key : keys)
        if (!Find(pairs, key)) {
            error = std::string("the query has no \"") + key + "\"";
            return false;
        }

    out.Version = *Find(pairs, "ver");
    if (out.Version.empty() || out.Version.size() > MaxVersionLength ||
        !std::all_of(out.Version.begin(), out.Version.end(), [](char c) { return c > ' ' && c < 0x7f; })) {
        error = "the version is not a short plain text";
        return false;
    }
    std::u16string units;
    if (!DecodeCodes(*Find(pairs, "name"), units, MaxNameUnits) || units.empty()) {
        error = "the name is not a list of code units";
        return false;
    }
    out.Name = Utf16ToUtf8(units);
    if (!ParseInt32(*Find(pairs, "playerid"), out.PlayerId)) {
        error = "the player id is not a number";
        return false;
    }

    // "Zestars.map~" then "length>score~" for each round.
    const std::string& records = *Find(pairs, "records");
    // The records must begin with the level name and "~"; a shorter string fails the compare too.
    const std::string head = std::string(RecordsLevel) + "~";
    if (records.compare(0, head.size(), head) != 0) {
        error = "the records are not those of the main level";
        return false;
    }
    size_t from = head.size();
    // The header alone, with no rounds, is accepted and leaves Rounds empty.
    while (from < records.size()) {
        const size_t tilde = records.find('~', from);
        if (tilde == std::string::npos) {
            error = "a round record does not end in \"~\"";
            return false;
        }
        const std::string_view pair = std::string_view(records).substr(from, tilde - from);
        const size_t gt = pair.find('>');
        TRoundPair round;
        // A pair such as "6000>42~" parses to length 6000 and score 42, and the length must then
        // be one of SiteRoundLengths. A negative score passes ParseInt32.
        if (gt == std::string_view::npos || !ParseInt32(pair.substr(0, gt), round.Length) ||
            !ParseInt32(pair.substr(gt + 1), round.Score)) {
            error = "a round record is not a length and a score";
            return false;
        }
        if (!KnownLength(round.Length)) {
            error = "a round record has an unknown round length";
            return false;
        }
        for (const TRoundPair& r : out.Rounds)
            if (r.Length == round.Length) {
                error = "a round length is sent twice";
                return false;
            }
        // The count is checked before each push, so at most MaxRoundPairs rounds are kept.
        if (out.Rounds.size() >= MaxRoundPairs) {
            error = "too many round records";
            return false;
        }
        out.Rounds.push_back(round);
        from = tilde + 1;
    }

    if (!ParseInt32(*Find(pairs, "crt"), out.Check)) {
        error = "the check value is not a number";
        return false;
    }
    out.Info = *Find(pairs, "info");
    // Info may be empty, and it is kept as sent.
    if (out.Info.size() > MaxInfoLength || !std::all_of(out.Info.begin(), out.Info.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '~' || c == '-';
        })) {
        error = "the display information is not numbers and \"~\"";
        return false;
    }
    std::u16string language;
    // Unlike the name, an empty language is allowed.
    if (!DecodeCodes(*Find(pairs, "lang"), language, MaxLanguageUnits)) {
        error = "the language is not a list of code units";
        return false;
    }
    out.Language = Utf16ToUtf8(language);

    // The check comes last, so wrongCheck is set only when everything else parsed. The caller can
    // then tell a mismatched check from a malformed query.
    if (out.Check != SubmissionCheckValue(out.PlayerId, out.Rounds)) {
        if (wrongCheck) *wrongCheck = true;
        error = "the check value does not match the records";
        return false;
    }
    return true;
}

bool ParseDisplayQuery(std::string_view query, TDisplayQuery& out, std::string& error) {
    out = TDisplayQuery{};
    TQueryPairs pairs;
    if (!ParseQueryPairs(query, pairs, error)) return false;
    const std::string* id = Find(pairs, "id");
    // At most 18 digits keep stoll within long long, so it cannot throw. Leading zeros are
    // accepted, and other pairs are ignored.
    if (!id || id->empty() || id->size() > 18 ||
        !std::all_of(id->begin(), id->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        error = "the address has no record id";
        return false;
    }
    out.Id = std::stoll(*id);
    return true;
}
