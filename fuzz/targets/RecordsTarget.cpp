// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the records service and the game take from the network: the
// submission and display queries the service parses, the answer the game
// reads back, and an uploaded replay.
#include "FuzzHarness.h"

#include "RecordsQuery.h"
#include "ReplayCheck.h"
#include "assets/Texts.h"
#include "game/WebRecords.h"
#include "level/ReplayFile.h"

#include <algorithm>
#include <string_view>

namespace {

// True when any character is an ASCII digit from '0' to '9'. The query checks below require every
// refusal reason to contain none.
bool HasDigit(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The query the game sends for a submission, from its fields.
std::string QueryOf(const TSubmission& s) {
    // The records field is RecordsLevel followed by one "Length>Score~" group per round, in order.
    // For example, one round of length 12 and score 300 gives RecordsLevel + "~12>300~". The whole
    // field is then percent-encoded once more.
    std::string records = std::string(RecordsLevel) + "~";
    for (const TRoundPair& r : s.Rounds)
        records += std::to_string(r.Length) + ">" + std::to_string(r.Score) + "~";
    // Fields are emitted in the order ver, name, playerid, records, crt, info, lang. Name and
    // Language are converted from UTF-8 to UTF-16 and passed through EncodeCodes before
    // percent-encoding, so ParseSubmission must undo both steps to reach the same strings.
    return "ver=" + PercentEncode(s.Version) + "&name=" + PercentEncode(EncodeCodes(Utf8ToUtf16(s.Name))) +
           "&playerid=" + PercentEncode(std::to_string(s.PlayerId)) + "&records=" + PercentEncode(records) +
           "&crt=" + PercentEncode(std::to_string(s.Check)) + "&info=" + PercentEncode(s.Info) +
           "&lang=" + PercentEncode(EncodeCodes(Utf8ToUtf16(s.Language)));
}

// Rounds are compared position by position, so a parse that returns the same rounds in another
// order counts as different.
bool Same(const TSubmission& a, const TSubmission& b) {
    if (a.Version != b.Version || a.Name != b.Name || a.PlayerId != b.PlayerId || a.Check != b.Check ||
        a.Info != b.Info || a.Language != b.Language || a.Rounds.size() != b.Rounds.size())
        return false;
    for (size_t i = 0; i < a.Rounds.size(); ++i)
        if (a.Rounds[i].Length != b.Rounds[i].Length || a.Rounds[i].Score != b.Rounds[i].Score) return false;
    return true;
}

// The same bytes are parsed independently as a submission, as a display query and as one
// percent-encoded value, so a single input can exercise all three parsers.
void RunQuery(const std::vector<uint8_t>& input) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    TSubmission submission;
    std::string error;
    bool wrongCheck = false;
    if (ParseSubmission(text, submission, error, &wrongCheck)) {
        Expect(submission.Rounds.size() <= MaxRoundPairs, "a submission holds too many rounds");
        Expect(submission.Version.size() <= MaxVersionLength && submission.Info.size() <= MaxInfoLength,
               "a submission's text is too long");
        // The check value is recomputed from PlayerId and Rounds. An accepted submission must
        // carry exactly that value.
        Expect(submission.Check == SubmissionCheckValue(submission.PlayerId, submission.Rounds),
               "a submission with the wrong check value was accepted");
        TSubmission again;
        // The query is rebuilt from the parsed fields and parsed again, so the two parsers'
        // encoders and decoders must agree with each other.
        Expect(ParseSubmission(QueryOf(submission), again, error),
               "the game's query of a submission is refused");
        Expect(Same(submission, again), "the game's query of a submission reads back to another");
    } else {
        Expect(!error.empty() && !HasDigit(error), "a refused submission's reason is empty or holds digits");
    }
    TDisplayQuery display;
    // ParseSubmission may have left its own reason here. Without clearing it, a display query
    // refused with no reason would still pass the non-empty check.
    error.clear();
    if (ParseDisplayQuery(text, display, error))
        Expect(display.Id >= 0, "a display query's id is negative");
    else
        Expect(!error.empty() && !HasDigit(error),
               "a refused display query's reason is empty or holds digits");
    std::string decoded;
    // Only decode(encode(decoded)) is required to equal decoded. The input itself may encode the
    // same characters differently, so re-encoding it need not give back the original bytes.
    if (PercentDecode(text, decoded)) {
        std::string back;
        Expect(PercentDecode(PercentEncode(decoded), back) && back == decoded,
               "a decoded value encoded again decodes to another");
    }
}

// The input is treated as the body of a successful 200 answer to a fixed page and display query.
void RunAnswer(const std::vector<uint8_t>& input) {
    TRecordsRequest request;
    request.Page = "http://127.0.0.1:8080/submit.asp";
    request.Display = "level=Zestars.map";
    request.Answer.Ok = true;
    request.Answer.Status = 200;
    request.Answer.Body.assign(input.begin(), input.end());
    // The extracted id must be empty or consist of at most twenty ASCII digits.
    const std::string id = RecordIdOf(request.Answer.Body);
    Expect(id.size() <= 20 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }),
           "a record id holds more than twenty digits or other characters");
    std::string error;
    const std::string address = FinishRecordsRequest(request, error);
    // An answer without an id must give no address and a non-empty reason.
    if (id.empty())
        Expect(address.empty() && !error.empty(), "an answer with no record id gives an address");
    else
        Expect(address == request.Page + "?" + request.Display + "&id=" + id,
               "the page's address holds more than the record id");
}

void RunUpload(const std::vector<uint8_t>& input) {
    TReplayFile file;
    std::string error;
    if (!TReplayChecker::ReadUpload(input, file, error)) {
        Expect(!error.empty(), "a refused upload gives no reason");
        return;
    }
    // An upload accepted by ReadUpload must carry a tag whose EndTick is above zero.
    const std::optional<TReplayTag> tag = file.Tag();
    Expect(tag.has_value() && tag->EndTick > 0, "an accepted upload has no tag or no end tick");
    TReplayFile again;
    // The written file goes through the upload checks again, not only through the plain replay
    // reader. A replay that WriteReplayFile produces from an accepted upload must therefore pass
    // them too.
    Expect(TReplayChecker::ReadUpload(WriteReplayFile(file), again, error),
           "an upload written from an accepted one is refused");
    // LevelFile, Events and the tag are compared; Reserved is not part of this comparison.
    Expect(again.LevelFile == file.LevelFile && again.Events == file.Events && again.Tag() == tag,
           "an upload written from an accepted one reads back to another");
}

} // namespace

#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_QUERY)
ROLLIX_FUZZ_TARGET(records_query, (TFuzzBudget{64, size_t(1) << 20}), RunQuery)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_ANSWER)
ROLLIX_FUZZ_TARGET(records_answer, (TFuzzBudget{16, size_t(1) << 20}), RunAnswer)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_UPLOAD)
ROLLIX_FUZZ_TARGET(records_upload, (TFuzzBudget{16, size_t(1) << 20}), RunUpload)
#endif
