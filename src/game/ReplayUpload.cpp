#include "game/ReplayUpload.h"

#include "app/FileSave.h"
#include "app/Log.h"
#include "assets/Texts.h"
#include "game/WebRecords.h"
#include "level/Level.h"

bool UploadReplays = false;
std::unique_ptr<TReplayUploader> ReplayUploader;

std::string ReplayUploadAddress(const std::string& recordId, const TRunClaim& claim) {
    std::string url = RecordsServer + "replay.asp?id=" + PercentEncode(recordId);
    if (claim.RoundLength > 0) url += "&round=" + std::to_string(claim.RoundLength);
    url += "&score=" + std::to_string(claim.Score);
    if (claim.FinishTime > 0) url += "&time=" + std::to_string(claim.FinishTime);
    return url;
}

std::string RoundBestReplayPath(const std::string& levelFile, const std::u16string& player,
                                int32_t roundLength) {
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

TReplayUploader::TReplayUploader(TReplayPoster poster) : Poster(std::move(poster)) {
    Thread = std::thread([this] { Run(); });
}

TReplayUploader::~TReplayUploader() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
        Queue.clear();
    }
    Changed.notify_all();
    Thread.join();
}

void TReplayUploader::Send(const std::string& path, const std::string& recordId, const TRunClaim& claim) {
    const std::optional<std::vector<uint8_t>> bytes = LoadPlainFile(path);
    if (!bytes) {
        LogLine("the replay " + path + " cannot be read; it is not sent");
        return;
    }
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (Queue.size() >= MaxQueued) {
            LogLine("too many replays wait to be sent; " + path + " is not sent");
            return;
        }
        Queue.push_back({ReplayUploadAddress(recordId, claim), std::string(bytes->begin(), bytes->end())});
    }
    Changed.notify_all();
}

void TReplayUploader::Hold(const std::string& path, const TRunClaim& claim) {
    if (!RecordId.empty()) {
        Send(path, RecordId, claim);
        return;
    }
    if (Held.size() < MaxQueued) Held.emplace_back(path, claim);
}

void TReplayUploader::RecordAnswered(const std::string& recordId) {
    RecordId = recordId;
    for (const auto& [path, claim] : Held)
        Send(path, recordId, claim);
    Held.clear();
}

void TReplayUploader::Drain() {
    std::unique_lock<std::mutex> hold(Lock);
    Changed.wait(hold, [this] { return Queue.empty() && !Busy; });
}

void TReplayUploader::Run() {
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        Changed.wait(hold, [this] { return Stopping || !Queue.empty(); });
        if (Stopping) return;
        TReplayPost post = std::move(Queue.front());
        Queue.pop_front();
        Busy = true;
        hold.unlock();
        Poster(post);
        hold.lock();
        Busy = false;
        Changed.notify_all();
    }
}
