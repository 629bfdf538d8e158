// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/ReplayUpload.h"

#include "app/FileSave.h"
#include "app/Log.h"
#include "assets/Texts.h"
#include "game/WebRecords.h"
#include "level/Level.h"

#include <charconv>
#include <filesystem>
#include <string_view>

// Queues replay files for posting to the records site and keeps what is still pending in an outbox
// text file across starts. Send reads the file at once and puts a post on Queue; a worker thread
// started by the constructor takes one post at a time, calls Poster without holding Lock, and
// moves a failed post's run into Unsent. Hold keeps runs in Held until RecordAnswered supplies a
// record id, which also resends Unsent. The constructor reads the outbox back and the destructor
// writes Held, Queue and Unsent to it, through WriteUploadOutbox and ReadUploadOutbox, whose line
// format must stay in step.
bool UploadReplays = false;
std::unique_ptr<TReplayUploader> ReplayUploader;

// Only the id is percent-encoded; the numbers need none. Round and time appear only when positive:
// id "ab", score 500, round 0, time 0 gives "…replay.asp?id=ab&score=500".
std::string ReplayUploadAddress(const std::string& recordId, const TRunClaim& claim) {
    std::string url = RecordsSite() + "replay.asp?id=" + PercentEncode(recordId);
    if (claim.RoundLength > 0) url += "&round=" + std::to_string(claim.RoundLength);
    url += "&score=" + std::to_string(claim.Score);
    if (claim.FinishTime > 0) url += "&time=" + std::to_string(claim.FinishTime);
    return url;
}

std::string RoundBestReplayPath(const std::string& levelFile, const std::u16string& player,
                                int32_t roundLength) {
    // The stem and name follow the same rules as the finished runs, but " round " is followed by a
    // letter, so PruneFinishedRuns, which needs a digit after the prefix, never removes these
    // files.
    std::string stem = levelFile;
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
    std::string name = Utf16ToUtf8(player);
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 32 ||
            std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos)
            ch = '_';
    return PlayerReplayDir() + stem + " " + (name.empty() ? "guest" : name) + " round " +
           std::to_string(roundLength) + ".gbv";
}

std::string WriteUploadOutbox(const std::vector<TWaitingUpload>& runs) {
    std::string text;
    for (const TWaitingUpload& r : runs) {
        // A name that would break the line could not be read back.
        if (r.Path.find_first_of("\r\n") != std::string::npos ||
            r.RecordId.find_first_of("\t\r\n") != std::string::npos)
            continue;
        text += r.RecordId + "\t" + std::to_string(r.Claim.RoundLength) + "\t" +
                std::to_string(r.Claim.Score) + "\t" + std::to_string(r.Claim.FinishTime) + "\t" + r.Path +
                "\n";
    }
    return text;
}

namespace {
// The whole text must be a number: "12" reads, "", "12x", " 12" and values beyond int32_t do not.
bool ReadNumber(std::string_view text, int32_t& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && at == end;
}
} // namespace

std::vector<TWaitingUpload> ReadUploadOutbox(const std::string& text, bool* damaged) {
    std::vector<TWaitingUpload> runs;
    if (damaged) *damaged = false;
    size_t start = 0;
    // At most MaxQueued runs are read; lines past that are ignored without counting as damage.
    while (start < text.size() && runs.size() < TReplayUploader::MaxQueued) {
        // Every line the writer makes ends; one that does not was cut off.
        const size_t end = text.find('\n', start);
        // A last line with no '\n' is dropped and marks the outbox damaged.
        if (end == std::string::npos) {
            if (damaged) *damaged = true;
            break;
        }
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        std::string_view fields[5];
        size_t from = 0;
        bool whole = true;
        // Splits off the first four fields at tabs; fewer than four tabs makes the line damaged.
        // The rest of the line, tabs and all, is the path.
        for (int i = 0; i < 4 && whole; ++i) {
            const size_t tab = line.find('\t', from);
            whole = tab != std::string_view::npos;
            if (whole) fields[i] = line.substr(from, tab - from);
            from = tab + 1;
        }
        if (!whole) {
            if (damaged) *damaged = true;
            continue;
        }
        fields[4] = line.substr(from);
        TWaitingUpload run;
        run.RecordId = std::string(fields[0]);
        run.Path = std::string(fields[4]);
        // An empty record id is allowed, as held runs are written with one; an empty path or a bad
        // number is not.
        if (run.Path.empty() || !ReadNumber(fields[1], run.Claim.RoundLength) ||
            !ReadNumber(fields[2], run.Claim.Score) || !ReadNumber(fields[3], run.Claim.FinishTime)) {
            if (damaged) *damaged = true;
            continue;
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

TReplayUploader::TReplayUploader(TReplayPoster poster, std::string outboxPath)
    : Poster(std::move(poster)), OutboxPath(std::move(outboxPath)) {
    // The thread starts before the outbox is read, but the runs read go to Held and Unsent, never
    // to Queue, so it has nothing to post from them.
    Thread = std::thread([this] { Run(); });
    if (OutboxPath.empty()) return;
    const std::optional<std::vector<uint8_t>> bytes = LoadPlainFile(OutboxPath);
    if (!bytes) return;
    bool damaged = false;
    const std::vector<TWaitingUpload> runs =
        ReadUploadOutbox(std::string(bytes->begin(), bytes->end()), &damaged);
    // A damaged outbox is kept aside; the runs read from it are written anew at quit.
    if (damaged) KeepAsideDamaged(OutboxPath);
    // Nothing goes yet: the uploader is made before the settings are read,
    // and the player may have withdrawn consent since. The runs go with the
    // next record id the site answers, which the game asks for only with it.
    std::lock_guard<std::mutex> hold(Lock);
    // Runs with an id go to Unsent, which RecordAnswered resends with their own ids; runs without
    // go to Held and take the next id.
    for (const TWaitingUpload& run : runs)
        (run.RecordId.empty() ? Held : Unsent).push_back(run);
}

TReplayUploader::~TReplayUploader() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        // Set under Lock so Run's wait predicate sees it; the post under way finishes before join
        // returns.
        Stopping = true;
    }
    Changed.notify_all();
    Thread.join();
    // Written after the join, so Queue and Unsent are no longer touched by the thread.
    KeepOutbox();
}

void TReplayUploader::KeepOutbox() {
    if (OutboxPath.empty()) return;
    std::vector<TWaitingUpload> waiting = Held;
    for (const TQueued& q : Queue)
        waiting.push_back(q.Run);
    waiting.insert(waiting.end(), Unsent.begin(), Unsent.end());
    // Order is held, queued, then unsent, and the cut keeps the first MaxQueued: 10 held, 60
    // queued and 5 unsent keep the 10, 54 queued and none unsent.
    if (waiting.size() > MaxQueued) waiting.resize(MaxQueued);
    std::error_code ignored;
    if (waiting.empty()) {
        // With nothing waiting the file goes, so no old lines are read at the next start.
        std::filesystem::remove(OutboxPath, ignored);
        return;
    }
    const std::string text = WriteUploadOutbox(waiting);
    if (!SaveFileAtomic(OutboxPath, text.data(), text.size()))
        LogLine("the replays waiting to be sent could not be kept in " + OutboxPath);
}

void TReplayUploader::Send(const std::string& path, const std::string& recordId, const TRunClaim& claim) {
    const std::optional<std::vector<uint8_t>> bytes = LoadPlainFile(path);
    if (!bytes) {
        LogLine("the replay " + path + " cannot be read; it is not sent");
        return;
    }
    {
        std::lock_guard<std::mutex> hold(Lock);
        // The limit counts only Queue; Held and Unsent have their own caps.
        if (Queue.size() >= MaxQueued) {
            LogLine("too many replays wait to be sent; " + path + " is not sent");
            return;
        }
        // The body is the file's bytes as read now; a later change to the file is not posted.
        Queue.push_back({{ReplayUploadAddress(recordId, claim), std::string(bytes->begin(), bytes->end())},
                         {path, recordId, claim}});
    }
    Changed.notify_all();
}

void TReplayUploader::Hold(const std::string& path, const TRunClaim& claim) {
    if (!RecordId.empty()) {
        Send(path, RecordId, claim);
        return;
    }
    if (Held.size() < MaxQueued) Held.push_back({path, "", claim});
}

void TReplayUploader::RecordAnswered(const std::string& recordId) {
    RecordId = recordId;
    // The site answers again: the posts that found none go first, each with
    // its own record id.
    std::vector<TWaitingUpload> unsent;
    {
        std::lock_guard<std::mutex> hold(Lock);
        // Taken out under Lock, then sent outside it, because Send locks Lock itself and
        // std::mutex is not recursive.
        unsent.swap(Unsent);
    }
    for (const TWaitingUpload& run : unsent)
        Send(run.Path, run.RecordId, run.Claim);
    for (const TWaitingUpload& run : Held)
        Send(run.Path, recordId, run.Claim);
    Held.clear();
}

void TReplayUploader::Drain() {
    std::unique_lock<std::mutex> hold(Lock);
    // Busy covers the post already taken off Queue but not yet finished, so an empty queue alone
    // does not end the wait.
    Changed.wait(hold, [this] { return Queue.empty() && !Busy; });
}

void TReplayUploader::Run() {
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        // Stopping is checked before the queue, so posts still queued stay there for KeepOutbox.
        Changed.wait(hold, [this] { return Stopping || !Queue.empty(); });
        if (Stopping) return;
        TQueued post = std::move(Queue.front());
        Queue.pop_front();
        Busy = true;
        // Unlocked while posting, so Send, Drain and the destructor are not held up by the
        // network.
        hold.unlock();
        const bool done = Poster(post.Post);
        hold.lock();
        // A failed post is kept only while Unsent has room; beyond MaxQueued it is dropped.
        if (!done && Unsent.size() < MaxQueued) Unsent.push_back(std::move(post.Run));
        Busy = false;
        Changed.notify_all();
    }
}
