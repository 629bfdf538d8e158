// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sending the current player's best scores of the main level's timed rounds
// to the records site, and the address of the page that shows them.
//
// The site's page "submit.asp" takes a POST whose body (and query) is
//   ver=…&name=…&playerid=…&records=…&crt=…&info=…&lang=…
// and answers the record id as plain digits; the game then opens
//   submit.asp?level=Zestars.map&name=…&score1=…&score2=…&score3=…&id=…
// Every value is percent-encoded (RFC 3986) so that no name can break the
// query or add keys to it.
#pragma once

#include "app/LevelCatalogue.h"
#include "game/Records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The setting that names the records site. No public site exists yet, so
// none is set until the player names one (a records service of their own,
// rollix-records, answers at this address when run with its defaults).
constexpr const char* RecordsServerKey = "Records_Server";
constexpr const char* DefaultRecordsServer = "http://127.0.0.1:8080/";
// The level whose timed rounds are sent.
constexpr const char* RecordsLevelFile = SpecialLevels.MainLevel;
// The edition letter before the version number in "ver".
constexpr const char* EditionLetter = "L";

namespace WebRecordsText {
// The player has no result in the main level; the site did not answer a
// record id ("Error connecting to web page!").
constexpr int32_t NothingToSend = 952, ConnectError = 953, NoSite = 958;
} // namespace WebRecordsText
// The language's text of one of them, or the English one when the table has
// none: the player is always told why nothing opened.
std::string RecordsText(int32_t id);

// The records site named on the command line ("/" added when missing; ""
// none), which wins over the "Records_Server" setting.
extern std::string RecordsServer;
void SetRecordsServer(const std::string& address);
// The records site in use, ending in "/": the command line's, else the
// setting's; "" when neither names one. The ladder page is the site's root
// and the submissions go to its "submit.asp" ("" without a site).
std::string RecordsSite();
std::string RecordsPageAddress();

// What the request tells about the machine and the settings.
struct TRecordsInfo {
    int32_t ScreenWidth = 0, ScreenHeight = 0, ScreenBits = 0;
    int32_t TextureQuality = 0, Monitor = 0;
    std::u16string Language = u"english";
};
// What the settings and the display hold (the settings file and the window
// fill it; until then the defaults); the screen's size comes from the game.
extern TRecordsInfo RecordsSettings;
TRecordsInfo CurrentRecordsInfo();

// Every UTF-16 code unit as its decimal number followed by ",": u"Al" → "65,108,".
std::string EncodeCodes(const std::u16string& text);
// RFC 3986: every byte but A–Z a–z 0–9 - . _ ~ as %XX.
std::string PercentEncode(const std::string& value);
// The player id less every round length and best score, wrapping as 32-bit
// signed numbers do.
int32_t RecordsCheckValue(int32_t playerId, const std::vector<TRoundBest>& bests);
// The submission's query Q, and the display query R without its id.
std::string RecordsQuery(const TMubPlayer& player, const TFinishedLevel& level, const TRecordsInfo& info);
std::string DisplayQuery(const TMubPlayer& player, const TFinishedLevel& level);
// The answer with blanks trimmed when it is a record id: 1 to 20 decimal
// digits and nothing else; "" otherwise.
std::string RecordIdOf(const std::string& answer);

// One POST: the status and body, or ok false with the reason.
struct THttpAnswer {
    bool Ok = false;
    long Status = 0;
    std::string Body;
    std::string Error;
};
using THttpPost = std::function<THttpAnswer(const std::string& url, const std::string& body)>;

// One submission: where it goes, what it sends, the display query of the
// answer's page, and the site's answer once it is sent.
struct TRecordsRequest {
    std::string Page;
    std::string Query;
    std::string Display;
    THttpAnswer Answer;
};
// Gathers the player's round bests of the main level into the request;
// false, with the reason, when the player has no timed result there yet.
bool PrepareRecordsRequest(const TMubPlayer& player, const TRecordsInfo& info, TRecordsRequest& request,
                           std::string& error);
// The address of the page that shows the sent records, from the site's
// answer; "" with the reason when the answer is no record id.
std::string FinishRecordsRequest(const TRecordsRequest& request, std::string& error);

// Sends the player's round bests of the main level. The address of the page
// that shows them, or "" with the reason in error: the player has no timed
// result in the main level yet (nothing is sent), or the site could not be
// reached or did not answer a record id with a 2xx status.
std::string SubmitRecords(const TMubPlayer& player, const TRecordsInfo& info, std::string& error,
                          const THttpPost& post);
