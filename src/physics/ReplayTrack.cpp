// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/ReplayTrack.h"

#include <algorithm>

void TReplayTrack::RecordControls(int32_t tick, int32_t bits) {
    // Only changes are stored, so holding the same keys adds nothing. LastControlBits starts at 0,
    // so a first call with no keys held adds no event either.
    if (bits == LastControlBits) return;
    LastControlBits = bits;
    ReplayEvents.push_back({tick, bits});
}

int32_t TReplayTrack::BitsAt(int32_t tick) const {
    // upper_bound finds the first event later than the tick, and the event before it is the one in
    // force. With events at ticks 10 and 20, tick 15 gets tick 10's bits and tick 5 gets 0. This
    // needs events in tick order.
    const auto later = std::upper_bound(ReplayEvents.begin(), ReplayEvents.end(), tick,
                                        [](int32_t t, const TReplayEvent& e) { return t < e.Tick; });
    return later == ReplayEvents.begin() ? 0 : std::prev(later)->Bits;
}

int32_t TReplayTrack::LastReplayTick() const {
    return ReplayEvents.empty() ? 0 : ReplayEvents.back().Tick;
}

void TReplayTrack::StartRecording() {
    ReplayEvents.clear();
    LastControlBits = 0;
    ReplayPlaying = false;
}

void TReplayTrack::StartPlayback() {
    ReplayPlaying = true;
    LastControlBits = 0;
}
