// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// "MubDat.ini", the players and the record tables. Every count is checked
// against the bytes left; an accepted file writes back to bytes that read
// again and write back the same.
#include "FuzzHarness.h"

#include "game/MubDat.h"

namespace {

void Run(const std::vector<uint8_t>& input) {
    TGameRecords records;
    std::string reason;
    if (!ReadGameData(input, records, &reason)) {
        Expect(!reason.empty(), "a refused file gives no reason");
        return;
    }
    const std::vector<uint8_t> written = WriteGameData(records);
    TGameRecords again;
    Expect(ReadGameData(written, again, &reason), "a file written from an accepted one is refused");
    Expect(WriteGameData(again) == written, "a file written from an accepted one reads back to another");
}

} // namespace

ROLLIX_FUZZ_TARGET(mubdat, (TFuzzBudget{64, size_t(2) << 20}), Run)
