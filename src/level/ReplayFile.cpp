// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/ReplayFile.h"

#include "app/StateHash.h"
#include "assets/ByteStream.h"

#include <cstring>

namespace {
// The four bytes that open a tag. Tag() compares them with the first four reserved bytes, and
// SetTag() writes them there.
constexpr char TagMagic[4] = {'R', 'X', 'R', 'T'};

// Least significant byte first: 0x0102 is stored as 02 01 followed by six zero bytes.
void Put64(uint8_t* at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

// Reads back what Put64 wrote, byte i supplying bits 8i to 8i+7.
uint64_t Get64(const uint8_t* at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(at[i]) << (8 * i);
    return v;
}

// Goes through uint32_t so a negative value keeps its bit pattern: −1 is stored as FF FF FF FF.
void Put32(uint8_t* at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// Reads back what Put32 wrote: FF FF FF FF turns into −1 again through the final int32_t cast.
int32_t Get32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(at[i]) << (8 * i);
    return int32_t(v);
}
} // namespace

// Tag layout in the reserved bytes: "RXRT", version, three zero bytes, the
// level checksum (8 bytes), the end tick (4), the end hash (8), the round
// length (4, zero for a free run); little-endian.
std::optional<TReplayTag> TReplayFile::Tag() const {
    // A zero version byte counts as no tag even after the magic. Bytes 5 to 7 are not checked.
    if (std::memcmp(Reserved.data(), TagMagic, 4) != 0 || Reserved[4] == 0) return std::nullopt;
    TReplayTag t;
    t.Version = Reserved[4];
    t.LevelChecksum = Get64(&Reserved[8]);
    t.EndTick = Get32(&Reserved[16]);
    t.EndHash = Get64(&Reserved[20]);
    t.RoundLength = Get32(&Reserved[28]);
    return t;
}

// Clearing all 32 bytes first leaves nothing from an earlier tag or file in the padding.
void TReplayFile::SetTag(const TReplayTag& tag) {
    Reserved.fill(0);
    std::memcpy(Reserved.data(), TagMagic, 4);
    Reserved[4] = tag.Version;
    Put64(&Reserved[8], tag.LevelChecksum);
    Put32(&Reserved[16], tag.EndTick);
    Put64(&Reserved[20], tag.EndHash);
    Put32(&Reserved[28], tag.RoundLength);
}

// Everything is read into a local copy and moved into file only at the end, after every check has
// passed.
bool ReadReplayFile(const std::vector<uint8_t>& bytes, TReplayFile& file, std::string& why) {
    TByteReader in(bytes);
    TReplayFile read;
    read.LevelFile = in.ReadString();
    if (in.ShortRead) {
        why = "the level name is cut short";
        return false;
    }
    // Each event takes 8 bytes, a 32-bit tick and 32-bit bits.
    const int32_t count = in.ReadCount(8);
    if (count < 0) {
        why = "the event count is negative or beyond the file";
        return false;
    }
    read.Events.resize(size_t(count));
    for (TReplayEvent& e : read.Events) {
        e.Tick = in.ReadInt32();
        e.Bits = in.ReadInt32();
    }
    // Equal ticks are allowed and only a decrease fails: ticks 5, 5, 7 pass, while 5, 3 fails at
    // event 1.
    for (size_t i = 1; i < read.Events.size(); ++i)
        if (read.Events[i].Tick < read.Events[i - 1].Tick) {
            why = "the events go back in time at event " + std::to_string(i);
            return false;
        }
    if (in.Read(read.Reserved.data(), 32) != 32) {
        why = "the file ends before its reserved bytes";
        return false;
    }
    file = std::move(read);
    return true;
}

// Writes the fields in the same order ReadReplayFile reads them.
std::vector<uint8_t> WriteReplayFile(const TReplayFile& file) {
    TByteWriter out;
    out.WriteString(file.LevelFile);
    out.WriteInt32(int32_t(file.Events.size()));
    for (const TReplayEvent& e : file.Events) {
        out.WriteInt32(e.Tick);
        out.WriteInt32(e.Bits);
    }
    out.WriteBlock(file.Reserved.data(), file.Reserved.size());
    return std::move(out.Bytes);
}

uint64_t LevelFileChecksum(const std::vector<uint8_t>& bytes) {
    TStateHash h;
    h.AddBytes(bytes.data(), bytes.size());
    return h.Value;
}

// "run" becomes "run.gbv" and "run.abc" is kept, while "a.b" (only three characters) becomes
// "a.b.gbv".
std::string ReplayFileName(const std::string& name) {
    const size_t n = name.size();
    if (n >= 4 && name[n - 4] == '.') return name;
    return name + ".gbv";
}
