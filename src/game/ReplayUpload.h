// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// With the player's consent (the setting "Upload_Replays", off until the
// player turns it on), the replays of the records sent to the records site
// go there too, where the site plays them again to verify them: the run of
// each round best sent, and every finished run of a level. Each is a POST
// of the ".gbv" to the site's "replay.asp" with the record id the site
// answered and what the run claims (round length, score, finishing tick).
// The posts go out one at a time on a thread of their own; the game never
// waits for them. What is still waiting when the game quits - runs held for
// a record id, posts not yet made, posts that found no site - is kept in
// "ReplayUploads.txt" in the replay folder and goes with the next record id
// the site answers after the next start.
#pragma once

#include "game/Records.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

constexpr const char* UploadReplaysKey = "Upload_Replays";
// The player's consent, from the settings.
extern bool UploadReplays;

// What a replay claims beside itself.
struct TRunClaim {
    int32_t RoundLength = 0; // 0: a run through a level
    int32_t Score = 0;
    int32_t FinishTime = 0; // the finishing tick; 0: not finished
};

// "replay.asp?id=…&round=…&score=…&time=…" under the site's address.
std::string ReplayUploadAddress(const std::string& recordId, const TRunClaim& claim);

// The file a round best's run is kept in, in the player's replay folder:
// "Zestars Anna round 12000.gbv" (replaced by each better round).
std::string RoundBestReplayPath(const std::string& levelFile, const std::u16string& player,
                                int32_t roundLength);

// One POST of a replay: the address and the file's bytes.
struct TReplayPost {
    std::string Url;
    std::string Body;
};
// True when the post is done with: the site took it, or refused it for good.
// False when no site was reached: the run goes again with the next record
// answer, or is kept in the outbox at quit.
using TReplayPoster = std::function<bool(const TReplayPost&)>;

// A run waiting to be sent: its file, the record id it goes with ("" while
// held for one) and its claim.
struct TWaitingUpload {
    std::string Path;
    std::string RecordId;
    TRunClaim Claim;
};
// The outbox file: a line a run, "id<TAB>round<TAB>score<TAB>time<TAB>path".
// A damaged line is passed over.
std::string WriteUploadOutbox(const std::vector<TWaitingUpload>& runs);
// damaged (when given) tells whether a line was passed over.
std::vector<TWaitingUpload> ReadUploadOutbox(const std::string& text, bool* damaged = nullptr);
constexpr const char* UploadOutboxName = "ReplayUploads.txt";

class TReplayUploader {
  public:
    // With an outbox path, the runs kept there are taken up again; they go
    // with the next record id the site answers (those that had one keep it).
    explicit TReplayUploader(TReplayPoster poster, std::string outboxPath = {});
    // Stops after the post under way; what still waits is kept in the
    // outbox (which is removed when nothing waits).
    ~TReplayUploader();
    TReplayUploader(const TReplayUploader&) = delete;
    TReplayUploader& operator=(const TReplayUploader&) = delete;

    // Queues a post of the file (read now; a file that cannot be read is
    // passed over). At most MaxQueued wait; more are dropped.
    void Send(const std::string& path, const std::string& recordId, const TRunClaim& claim);
    // A finished run saved before the player has a record id of the site:
    // it goes with the next record id the site answers.
    void Hold(const std::string& path, const TRunClaim& claim);
    // The site answered this record id: the held runs go with it, and the
    // runs finished later too; posts that found no site are tried again.
    void RecordAnswered(const std::string& recordId);
    const std::string& LastRecordId() const { return RecordId; }
    // Waits until nothing is queued or under way (for tests).
    void Drain();

    static constexpr size_t MaxQueued = 64;

  private:
    struct TQueued {
        TReplayPost Post;
        TWaitingUpload Run;
    };
    void Run();
    void KeepOutbox();
    TReplayPoster Poster;
    std::string OutboxPath;
    std::string RecordId;
    std::vector<TWaitingUpload> Held;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TQueued> Queue;
    std::vector<TWaitingUpload> Unsent; // posts that reached no site (under Lock)
    bool Busy = false, Stopping = false;
    std::thread Thread;
};

// The game's uploader (made by InstallGameHooks, posting through libcurl).
extern std::unique_ptr<TReplayUploader> ReplayUploader;
