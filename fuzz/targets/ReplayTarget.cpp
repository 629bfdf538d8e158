// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The replay file (".gbv"). An accepted replay writes back to bytes that read
// again to the same replay.
#include "FuzzHarness.h"

#include "level/ReplayFile.h"

namespace {

void ExpectSameReplay(const TReplayFile& a, const TReplayFile& b) {
    Expect(a.LevelFile == b.LevelFile && a.Events == b.Events && a.Reserved == b.Reserved,
           "a replay written from an accepted file reads back to another replay");
}

void CheckEvents(const TReplayFile& file) {
    for (size_t i = 1; i < file.Events.size(); ++i)
        Expect(file.Events[i - 1].Tick <= file.Events[i].Tick, "an accepted replay's ticks go backwards");
}

void RunReplay(const std::vector<uint8_t>& input) {
    TReplayFile file;
    std::string why;
    if (!ReadReplayFile(input, file, why)) {
        Expect(!why.empty(), "a refused replay gives no reason");
        return;
    }
    CheckEvents(file);
    const std::vector<uint8_t> written = WriteReplayFile(file);
    TReplayFile again;
    Expect(ReadReplayFile(written, again, why), "a replay written from an accepted file does not read back");
    ExpectSameReplay(file, again);
    Expect(WriteReplayFile(again) == written, "a replay written twice gives other bytes");
}

} // namespace

ROLLIX_FUZZ_TARGET(replay, (TFuzzBudget{16, size_t(1) << 20}), RunReplay)
