// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/GhostTrack.h"
#include "level/GhostFile.h"

#include "assets/ByteStream.h"
#include "physics/Rollix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr char Magic[4] = {'R', 'X', 'G', 'H'};
constexpr int32_t Version = 1;
} // namespace

// Checks the magic on the raw bytes, then reads only the first GhostHeaderSize bytes; a wrong
// version and a negative stored count both come back as 0.
int32_t GhostHeaderTicks(const uint8_t* head, size_t size) {
    if (size < GhostHeaderSize || std::memcmp(head, Magic, 4) != 0) return 0;
    TByteReader in(std::vector<uint8_t>(head, head + GhostHeaderSize));
    in.Skip(4);
    if (in.ReadInt32() != Version) return 0;
    return std::max(in.ReadInt32(), 0);
}

void TGhostTrack::Clear() {
    Starts.clear();
    Points.clear();
}

void TGhostTrack::Record(int32_t tick, const TRollix& player) {
    // Keeps a tick only when it directly follows the last kept one: with 5 ticks kept, only tick 6
    // is taken. A repeated or skipped number, or any tick past MaxTicks, adds nothing.
    if (tick != Ticks() + 1 || Ticks() >= MaxTicks) return;
    // Starts holds each tick's first index into Points; that tick's nodes run up to the next
    // tick's start, or to the end of Points for the last tick.
    Starts.push_back(uint32_t(Points.size()));
    for (const TRollixVertex& v : player.Vertices)
        Points.push_back(v.Pos);
}

std::vector<TVec2> TGhostTrack::OutlineAt(int32_t tick) const {
    if (tick < 1 || tick > Ticks()) return {};
    const size_t i = size_t(tick - 1);
    // Example: with Starts {0, 16, 32} and 48 points, tick 3 gives i = 2 and end = 48, so nodes 32
    // to 47.
    const size_t end = i + 1 < Starts.size() ? Starts[i + 1] : Points.size();
    return {Points.begin() + long(Starts[i]), Points.begin() + long(end)};
}

std::vector<uint8_t> TGhostTrack::Write() const {
    TByteWriter out;
    out.WriteBlock(Magic, 4);
    out.WriteInt32(Version);
    out.WriteInt32(Ticks());
    for (int32_t t = 1; t <= Ticks(); ++t) {
        const std::vector<TVec2> nodes = OutlineAt(t);
        // The count goes out as the bits of a uint16; Read casts it back through uint16, so 0 to
        // 65535 survive.
        out.WriteInt16(int16_t(uint16_t(nodes.size())));
        for (TVec2 p : nodes) {
            out.WriteFloat32(p.X);
            out.WriteFloat32(p.Y);
        }
    }
    return std::move(out.Bytes);
}

bool TGhostTrack::Read(const std::vector<uint8_t>& bytes, std::string& why) {
    TByteReader in(bytes);
    char magic[4] = {};
    if (in.Read(magic, 4) != 4 || std::memcmp(magic, Magic, 4) != 0) {
        why = "not a ghost file";
        return false;
    }
    if (const int32_t v = in.ReadInt32(); v != Version) {
        why = "ghost file version " + std::to_string(v);
        return false;
    }
    // Each tick takes at least its two-byte node count.
    const int32_t ticks = in.ReadCount(2);
    if (ticks < 0 || ticks > MaxTicks) {
        why = "the tick count is negative or beyond the file";
        return false;
    }
    // Everything is read into a separate track and moved in only at the end, so a failure at any
    // tick leaves this track untouched.
    TGhostTrack read;
    read.Starts.reserve(size_t(ticks));
    for (int32_t t = 0; t < ticks; ++t) {
        const int32_t nodes = int32_t(uint16_t(in.ReadInt16()));
        // Each node takes 8 bytes, so a count that the remaining bytes cannot hold is refused
        // before any node is read.
        if (in.ShortRead || int64_t(nodes) * 8 > in.Remaining()) {
            why = "tick " + std::to_string(t + 1) + " is cut short";
            return false;
        }
        read.Starts.push_back(uint32_t(read.Points.size()));
        for (int32_t k = 0; k < nodes; ++k) {
            const float x = in.ReadFloat32(), y = in.ReadFloat32();
            // The drawing sorts the nodes by their angle round the centre:
            // a node that is not a finite point has none.
            if (!std::isfinite(x) || !std::isfinite(y)) {
                why = "tick " + std::to_string(t + 1) + " holds a node that is not a finite point";
                return false;
            }
            read.Points.push_back({x, y});
        }
    }
    *this = std::move(read);
    return true;
}
