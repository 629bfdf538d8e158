// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the game's queries: the values the site takes from a submission,
// every way a query is refused, and queries cut short or damaged byte by
// byte, which must be refused or read, never crash.
#include "RecordsQuery.h"

#include "RecordsServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using records_test::SubmissionQuery;

namespace {

// True when any ASCII digit appears; refusal reasons are required to contain none, so no value
// taken from the query comes back in an error.
bool HasDigit(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name arrives as decimal code units, each followed by an escaped comma: 65 and 108 read as
// "Al", and the language units 101 and 110 read as "en".
TEST(RecordsQuery, ReadsTheValuesTheGameSends) {
    // Round bests (12000, 350) and (60000, 900) of player 1000: the check
    // value is 1000 − 12000 − 350 − 60000 − 900.
    const std::string q =
        "ver=L1.14&name=65%2C108%2C&playerid=1000&records=Zestars.map~12000%3E350~60000%3E900~"
        "&crt=-72250&info=1024~768~32~0~0&lang=101%2C110%2C";
    TSubmission s;
    std::string error;
    // ASSERT, not EXPECT: after a refused parse the fields below would hold nothing meaningful.
    ASSERT_TRUE(ParseSubmission(q, s, error)) << error;
    EXPECT_EQ(s.Version, "L1.14");
    EXPECT_EQ(s.Name, "Al");
    EXPECT_EQ(s.PlayerId, 1000);
    ASSERT_EQ(s.Rounds.size(), 2u);
    EXPECT_EQ(s.Rounds[0].Length, 12000);
    EXPECT_EQ(s.Rounds[0].Score, 350);
    EXPECT_EQ(s.Rounds[1].Length, 60000);
    EXPECT_EQ(s.Rounds[1].Score, 900);
    // 1000 − 12000 − 350 − 60000 − 900 = −72250, the crt value sent in the query.
    EXPECT_EQ(s.Check, 1000 - 12000 - 350 - 60000 - 900);
    EXPECT_EQ(s.Info, "1024~768~32~0~0");
    EXPECT_EQ(s.Language, "en");
}

TEST(RecordsQuery, TheCheckValueWrapsIn32Bits) {
    // A large id less large scores passes below INT32_MIN and wraps.
    const int32_t id = -2147483000;
    const std::vector<TRoundPair> rounds = {{60000, 2147000000}};
    // Worked through: −2147483000 − 60000 − 2147000000 = −4294543000, which is 424296 once 2³² is
    // added, so the check comes out positive.
    const int32_t want = int32_t(uint32_t(id) - 60000u - 2147000000u);
    EXPECT_EQ(SubmissionCheckValue(id, rounds), want);
    EXPECT_GT(want, 0); // it did wrap
    TSubmission s;
    std::string error;
    // The parser accepts this wrapped value, so the check it compares against must be taken in
    // 32-bit arithmetic as well.
    EXPECT_TRUE(ParseSubmission(SubmissionQuery(u"W", id, {{60000, 2147000000}}), s, error)) << error;
}

TEST(RecordsQuery, RefusesMalformedQueriesWithAReasonWithoutDigits) {
    const std::string good = SubmissionQuery(u"Al", 1000, {{12000, 350}});
    // Replaces the first match only; if the text is absent, the EXPECT fails and the unchanged
    // good query comes back, which then also fails the refusal check below.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string q = good;
        const size_t at = q.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? q : q.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string query;
        // Set only for the case where every field reads but crt does not match; every other
        // refusal must leave the flag false.
        bool wrongCheck;
    } cases[] = {
        {"empty", "", false},
        {"no equals sign", with("&lang=", "&lang"), false},
        {"empty key", good + "&=1", false},
        {"repeated key", good + "&name=66%2C", false},
        {"bad escape", with("%2C", "%2G"), false},
        {"escape cut short", good + "%2", false},
        {"missing key", with("&crt=", "&crx="), false},
        {"empty name", with("name=65%2C108%2C", "name="), false},
        {"name without final comma", with("65%2C108%2C", "65%2C108"), false},
        {"code unit above 65535", with("65%2C108%2C", "65536%2C"), false},
        {"negative code unit", with("65%2C108%2C", "-65%2C"), false},
        {"name too long",
         with("65%2C108%2C",
              [] {
                  std::string s;
                  // Runs MaxNameUnits + 1 times, one code unit past the limit.
                  for (size_t i = 0; i <= MaxNameUnits; ++i)
                      s += "65%2C";
                  return s;
              }()),
         false},
        {"player id not a number", with("playerid=1000", "playerid=1e3"), false},
        {"player id above int32", with("playerid=1000", "playerid=2147483648"), false},
        {"player id with a plus", with("playerid=1000", "playerid=+1000"), false},
        {"other level", with("Zestars.map~", "Tutorial 01.map~"), false},
        {"round without tilde", with("12000%3E350~", "12000%3E350"), false},
        {"round without score", with("12000%3E350~", "12000~"), false},
        {"unknown round length", with("12000%3E350~", "12345%3E350~"), false},
        {"round length twice", with("12000%3E350~", "12000%3E350~12000%3E350~"), false},
        {"score not a number", with("12000%3E350~", "12000%3E35x~"), false},
        {"info with letters", with("info=1024", "info=abc"), false},
        {"version with a blank", with("ver=L1.14", "ver=L%201.14"), false},
        {"language not codes", with("lang=", "lang=en"), false},
        {"too many pairs", good + "&a=1&b=1&c=1&d=1&e=1&f=1&g=1&h=1&i=1&j=1", false},
        {"too long", good + "&x=" + std::string(MaxQueryLength, 'a'), false},
        {"wrong check value", with("crt=-11350", "crt=-11351"), true},
    };
    for (const Case& c : cases) {
        TSubmission s;
        std::string error;
        bool wrongCheck = false;
        // The fourth argument lets a caller tell a check mismatch apart from every other refusal.
        EXPECT_FALSE(ParseSubmission(c.query, s, error, &wrongCheck)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(HasDigit(error)) << c.what << ": " << error;
        EXPECT_EQ(wrongCheck, c.wrongCheck) << c.what;
    }
}

TEST(RecordsQuery, SurvivesEveryCutAndEveryDamagedByte) {
    // The name holds the query's own separators and escapes plus non-Latin letters, so each one
    // must survive the trip through the code-unit encoding.
    const std::string good = SubmissionQuery(u"Ан&=#%+ ü", 77, {{12000, 350}, {30000, 1200}, {60000, 900}});
    TSubmission s;
    std::string error;
    ASSERT_TRUE(ParseSubmission(good, s, error)) << error;
    // Cut before the language: a key is missing, refused. Cut in the
    // language: refused, or read with a shorter language.
    const size_t lang = good.find("&lang=");
    // Every prefix of the good query, from the empty string up to one byte short of the whole.
    for (size_t n = 0; n < good.size(); ++n) {
        const bool read = ParseSubmission(good.substr(0, n), s, error);
        // Up to this length the prefix ends before "&lang=", so the language key is absent and the
        // query must be refused.
        if (n <= lang) {
            EXPECT_FALSE(read) << n;
        }
        if (read) {
            // The name comes before the language, so any prefix that is accepted must still carry
            // the full name.
            EXPECT_EQ(s.Name, "Ан&=#%+ ü");
        }
    }
    // A byte replaced by each of a few troublesome ones: read or refused.
    for (size_t i = 0; i < good.size(); ++i)
        for (char c : {'\0', '%', '&', '=', '~', '>', ',', '-', '9', '\xff'}) {
            std::string bad = good;
            bad[i] = c;
            if (ParseSubmission(bad, s, error)) {
                EXPECT_LE(s.Rounds.size(), MaxRoundPairs);
                // Whatever the damage, an accepted submission must hold a check value consistent
                // with the id and rounds it was read with.
                EXPECT_EQ(s.Check, SubmissionCheckValue(s.PlayerId, s.Rounds));
            } else {
                EXPECT_FALSE(HasDigit(error)) << error;
            }
            TDisplayQuery d;
            // The result is ignored; the display parser only has to get through the same damaged
            // bytes without crashing.
            ParseDisplayQuery(bad, d, error);
        }
}

TEST(RecordsQuery, DecodesCodeUnitsToUtf8) {
    struct Case {
        const char* codes;
        bool ok;
        std::string utf8;
    } cases[] = {
        {"", true, ""},
        {"65,108,", true, "Al"},
        {"1040,1085,1103,", true, "\xD0\x90\xD0\xBD\xD1\x8F"}, // Аня
        {"55357,56832,", true, "\xF0\x9F\x98\x80"},            // a surrogate pair
        {"55357,", true, "\xEF\xBF\xBD"},                      // a lone surrogate
        {"0,", true, std::string(1, '\0')},
        {"65", false, ""},
        {",", false, ""},
        {"65,,", false, ""},
        {"065,", false, ""},
        {"6 5,", false, ""},
        {"99999999999,", false, ""},
    };
    for (const Case& c : cases) {
        std::u16string units;
        EXPECT_EQ(DecodeCodes(c.codes, units, 64), c.ok) << c.codes;
        if (c.ok) {
            EXPECT_EQ(Utf16ToUtf8(units), c.utf8) << c.codes;
        }
    }
}

TEST(RecordsQuery, TheDisplayQueryNeedsItsId) {
    struct Case {
        const char* query;
        bool ok;
        int64_t id;
    } cases[] = {
        {"level=Zestars.map&name=Al&score1=350&score2=0&score3=900&id=123", true, 123},
        {"id=7", true, 7},
        {"level=Zestars.map&name=Al&score1=350", false, 0},
        {"id=", false, 0},
        {"id=12a", false, 0},
        {"id=-1", false, 0},
        {"id=1234567890123456789", false, 0},
        {"id=1&id=2", false, 0},
        {"name=%zz&id=1", false, 0},
    };
    for (const Case& c : cases) {
        TDisplayQuery d;
        std::string error;
        EXPECT_EQ(ParseDisplayQuery(c.query, d, error), c.ok) << c.query;
        if (c.ok) {
            // Read only after a successful parse; after a refusal the id is left unchecked.
            EXPECT_EQ(d.Id, c.id);
        }
    }
}

} // namespace
