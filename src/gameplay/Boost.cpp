// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameplay/Boost.h"

#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "world/SplineObj.h"

#include <algorithm>
#include <cstring>

namespace {
// The table is indexed by boost type. Entry 0 is the placeholder for a boost with no type chosen
// yet.
const char* const TypeNames[BoostTypeCount] = {
    "select type...", "Morpher",       "Magic Power", "Scaler",    "Rollix Light",    "Cat Walk",
    "Regenerator",    "Graviter",      "Diver",       "Acid Coat", "Slower/Faster",   "Magnetizer",
    "Buck",           "Light-up Star", "Diamond",     "Stopper",   "Skid & Stick",    "Rain & Wind",
    "Teleport",       "Magic Gate",    "Shard",       "Secret",    "Invisible boost", "Hiccup",
    "CheckPoint"};

// Default sounds for taking a boost, indexed like TypeNames. Entries 0, 19 and 22 are "", so those
// types have no default sound.
const char* const TakeSounds[BoostTypeCount] = {"",
                                                "Boosts\\Morpher.ogg",
                                                "Boosts\\MagicPower.ogg",
                                                "Boosts\\Scaler_up.ogg",
                                                "Boosts\\Toadstool.ogg",
                                                "Boosts\\CatWalk.ogg",
                                                "Boosts\\Regenerator.ogg",
                                                "Boosts\\Graviter.ogg",
                                                "Boosts\\CrazyMorpher.ogg",
                                                "Boosts\\Turbo.ogg",
                                                "Boosts\\SlowFast_fast.ogg",
                                                "Boosts\\Magnetizer.ogg",
                                                "Boosts\\Buck.ogg",
                                                "Boosts\\StarTake.ogg",
                                                "Boosts\\Diamant.ogg",
                                                "Boosts\\Stopper.ogg",
                                                "Boosts\\SkidNStick.ogg",
                                                "Boosts\\RainNWind.ogg",
                                                "Boosts\\Teleporter.ogg",
                                                "",
                                                "Boosts\\Shard.ogg",
                                                "Boosts\\Secret.ogg",
                                                "",
                                                "Boosts\\Hiccup.ogg",
                                                "Boosts\\CheckPoint.ogg"};

// Bit 27 of the stored boost count says whether the per-type sound list follows the boosts.
constexpr int32_t TypeSoundsFlag = 1 << 27;
// This int16 comes before the two sound slots. Any other value means the record holds no slots.
constexpr int16_t SoundSlotMarker = 999;
constexpr int32_t StopperType = 15;
// The smallest boost record: empty strings, no light, no sound slots, no
// links, a whole-block format of size 0 and no shapes.
constexpr int32_t MinBoostRecordBytes = 96;

// Walks one light record and returns its bytes; false when it is damaged.
bool CaptureLightRecord(TByteReader& in, std::vector<uint8_t>& record) {
    // The start is remembered so that the whole record, including the fields only skipped here, is
    // kept byte for byte.
    const int32_t start = in.Position;
    in.Skip(48); // radius, colour, height, position, layer range
    if (in.ReadByte() != 0) {
        in.Skip(8); // cycle minimum and random part
        int32_t n = in.ReadInt32();
        // A count larger than the remaining bytes could hold is treated as a damaged record.
        if (in.ShortRead || n < 0 || n > in.Remaining() / 4) return false;
        in.Skip(4 * n);
    }
    // Marker bytes decide whether optional fields follow: four bytes after 0xC8, and thirty-seven
    // after 0xDE.
    if (in.ReadByte() == 0xC8) in.Skip(4); // linked boost index
    in.Skip(1);                            // sequential
    if (in.ReadByte() == 0xDE) in.Skip(1 + 9 * 4);
    in.Skip(4);
    // ShortRead is checked once here for all the reads and skips above.
    if (in.ShortRead) return false;
    record = in.ToMemoryStream(start, in.Position - start);
    return true;
}
} // namespace

const char* BoostTypeName(int32_t type) {
    // A type outside the table gives "" instead of indexing past its end.
    return type >= 0 && type < BoostTypeCount ? TypeNames[type] : "";
}

const char* DefaultTakeSound(int32_t type) {
    return type >= 0 && type < BoostTypeCount ? TakeSounds[type] : "";
}

bool TBoost::Switch(char which) const {
    switch (which) {
    case 'A':
        // Letters A–F are bytes 1, 2, 3, 12, 13 and 14 of the type block, and any non-zero byte
        // counts as on. Bytes 4–11 between them hold the two parameters.
        return TypeBlock[1] != 0;
    case 'B':
        return TypeBlock[2] != 0;
    case 'C':
        return TypeBlock[3] != 0;
    case 'D':
        return TypeBlock[12] != 0;
    case 'E':
        return TypeBlock[13] != 0;
    case 'F':
        return TypeBlock[14] != 0;
    default:
        return false;
    }
}

int32_t TBoost::BlockInt(int32_t offset) const {
    int32_t v = 0;
    // The offset must leave four whole bytes inside the block, otherwise the result is 0. memcpy
    // reads the value without regard to alignment.
    if (offset >= 0 && offset + 4 <= BoostTypeBlockSize) std::memcpy(&v, &TypeBlock[size_t(offset)], 4);
    return v;
}

float TBoost::BlockFloat(int32_t offset) const {
    float v = 0.0f;
    if (offset >= 0 && offset + 4 <= BoostTypeBlockSize) std::memcpy(&v, &TypeBlock[size_t(offset)], 4);
    return v;
}

void TBoost::SetBlockInt(int32_t offset, int32_t v) {
    if (offset >= 0 && offset + 4 <= BoostTypeBlockSize) std::memcpy(&TypeBlock[size_t(offset)], &v, 4);
}

// Param1 is bytes 4–7 and Param2 is bytes 8–11, the same bytes BlockInt reads at offsets 4 and 8.
void TBoost::SetParam1(float v) {
    std::memcpy(&TypeBlock[4], &v, 4);
}
void TBoost::SetParam2(float v) {
    std::memcpy(&TypeBlock[8], &v, 4);
}

bool TBoost::Read(TByteReader& in) {
    RecordSite(51001);
    // A negative type is read as 0, so TypeName and the type tables always get a valid index.
    Type = std::max(in.ReadInt32(), 0);
    TypeName = BoostTypeName(Type);
    RespawnTime = in.ReadInt32();
    Duration = in.ReadInt32();
    HiddenTicks = in.ReadInt32();
    TimeLeft = in.ReadInt32();
    PointsValue = in.ReadInt32();
    Activation = in.ReadInt32();
    VoiceName = in.ReadString();
    IsKeyItem = in.ReadByte();
    in.Read(FlashColour.data(), 4);
    LightRecord.clear();
    // A non-zero flag means a light record follows. It is kept as raw bytes and written back
    // unchanged by Write.
    if (in.ReadInt32() != 0 && !CaptureLightRecord(in, LightRecord)) return false;
    Uses = in.ReadInt32();
    TakeSound = in.ReadString();
    QuestCount = in.ReadInt32();
    // Every read starts the boost with its whole quest count still left.
    QuestLeft = QuestCount;
    StartsHidden = in.ReadByte();
    in.Read(TintColour.data(), 4);
    TintBlend = in.ReadFloat32();
    ShowSound = in.ReadString();
    RequiredKey = in.ReadInt32();
    TargetLevel = in.ReadString();
    AutoUse = in.ReadByte();
    MinPoints = in.ReadInt32();
    // Without the marker, its two bytes are still consumed and both slots become −1. Write always
    // stores the marker, so a saved record always holds the slots.
    if (in.ReadInt16() == SoundSlotMarker) {
        TakeSoundSlot = in.ReadInt32();
        ShowSoundSlot = in.ReadInt32();
    } else {
        TakeSoundSlot = ShowSoundSlot = -1;
    }
    int16_t linkCount = in.ReadInt16();
    // The count must fit in the bytes left, at four per link.
    if (in.ShortRead || linkCount < 0 || linkCount > in.Remaining() / 4) return false;
    Links.assign(size_t(linkCount), 0);
    for (int32_t& l : Links)
        l = in.ReadInt32();
    // These four bytes match the Pad(4) in Write.
    in.Skip(4);

    // Zeroing first means a short stored block leaves the rest of TypeBlock at 0.
    TypeBlock.fill(0);
    BlockFormat = in.ReadByte();
    int32_t n = in.ReadInt32();
    if (in.ShortRead) return false;
    // A non-zero format stores the block from byte 0. Format 0 stores a size (kept in BlockSize),
    // then m bytes that fill from byte 4; for example, m = 10 fills bytes 4–13. In both formats,
    // bytes beyond the block are skipped.
    if (BlockFormat != 0) {
        if (n < 0 || n > in.Remaining()) return false;
        int32_t kept = std::min(n, BoostTypeBlockSize);
        in.Read(TypeBlock.data(), kept);
        in.Skip(n - kept);
        BlockSize = BoostTypeBlockSize;
    } else {
        BlockSize = n;
        int32_t m = in.ReadInt32();
        if (in.ShortRead || m < 0 || m > in.Remaining()) return false;
        int32_t kept = std::min(m, BoostTypeBlockSize - 4);
        in.Read(TypeBlock.data() + 4, kept);
        in.Skip(m - kept);
        // Format 0 does not store byte 0, so it takes the boost's type.
        TypeBlock[0] = uint8_t(Type);
    }

    int32_t k = in.ReadInt32();
    if (in.ShortRead || k < 0 || k > in.Remaining() / 4) return false;
    ShapeIndices.assign(size_t(k), 0);
    for (int32_t& s : ShapeIndices)
        s = in.ReadInt32();
    if (in.ShortRead) return false;

    // A Stopper whose second parameter is zero gets 100.
    if (Type == StopperType && Param2Int() == 0) SetParam2(int32_t(100));
    return true;
}

void TBoost::Write(TByteWriter& out) const {
    RecordSite(51002);
    out.WriteInt32(Type);
    out.WriteInt32(RespawnTime);
    out.WriteInt32(Duration);
    out.WriteInt32(HiddenTicks);
    out.WriteInt32(TimeLeft);
    out.WriteInt32(PointsValue);
    out.WriteInt32(Activation);
    out.WriteString(VoiceName);
    out.WriteByte(IsKeyItem);
    out.WriteBlock(FlashColour.data(), 4);
    // The flag is 1 only when a light record was read, which keeps Read's layout.
    out.WriteInt32(LightRecord.empty() ? 0 : 1);
    out.WriteBlock(LightRecord.data(), LightRecord.size());
    out.WriteInt32(Uses);
    out.WriteString(TakeSound);
    out.WriteInt32(QuestCount);
    out.WriteByte(StartsHidden);
    out.WriteBlock(TintColour.data(), 4);
    out.WriteFloat32(TintBlend);
    out.WriteString(ShowSound);
    out.WriteInt32(RequiredKey);
    out.WriteString(TargetLevel);
    out.WriteByte(AutoUse);
    out.WriteInt32(MinPoints);
    out.WriteInt16(SoundSlotMarker);
    out.WriteInt32(TakeSoundSlot);
    out.WriteInt32(ShowSoundSlot);
    // The file has room for an int16 count only.
    size_t links = std::min<size_t>(Links.size(), INT16_MAX);
    out.WriteInt16(int16_t(links));
    for (size_t i = 0; i < links; ++i)
        out.WriteInt32(Links[i]);
    out.Pad(4);
    out.WriteByte(BlockFormat);
    // A non-zero format is written as a whole block. Format 0 writes the stored BlockSize and the
    // block from byte 4, which Read restores byte 0 from Type.
    if (BlockFormat != 0) {
        out.WriteInt32(BoostTypeBlockSize);
        out.WriteBlock(TypeBlock.data(), TypeBlock.size());
    } else {
        out.WriteInt32(BlockSize);
        out.WriteInt32(BoostTypeBlockSize - 4);
        out.WriteBlock(TypeBlock.data() + 4, BoostTypeBlockSize - 4);
    }
    out.WriteInt32(int32_t(ShapeIndices.size()));
    for (int32_t s : ShapeIndices)
        out.WriteInt32(s);
}

// The boost is matched by pointer, and −1 is returned when Items does not hold it.
int32_t TBoosts::IndexOf(const TBoost* b) const {
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].get() == b) return int32_t(i);
    return -1;
}

// Every Shape is cleared before objects are assigned. When two boosts claim the same object, the
// later boost in Items keeps it, and a boost holding several valid indices keeps the last one as
// its Shape.
void TBoosts::LinkShapes(const std::vector<TSplineObj*>& objects) {
    RecordSite(51005);
    for (auto& b : Items) {
        b->Shape = nullptr;
        for (int32_t index : b->ShapeIndices) {
            if (index < 0 || size_t(index) >= objects.size() || !objects[size_t(index)]) continue;
            TSplineObj* o = objects[size_t(index)];
            // The earlier owner loses its Shape only if that Shape was this very object.
            if (o->Boost && o->Boost != b.get() && o->Boost->Shape == o) o->Boost->Shape = nullptr;
            o->Boost = b.get();
            // A boost with Activation 0 can be passed through.
            o->BoostPassable = b->Activation == 0;
            b->Shape = o;
        }
    }
}

bool TBoosts::Read(TByteReader& in) {
    RecordSite(51003);
    Items.clear();
    Current = -1;
    // A negative stored value is rejected. Otherwise, clearing bit 27 leaves the count: 0x08000003
    // means three boosts followed by a type-sound list.
    int32_t stored = in.ReadInt32();
    if (in.ShortRead || stored < 0) return false;
    HasTypeSounds = (stored & TypeSoundsFlag) != 0;
    int32_t count = stored & ~TypeSoundsFlag;
    // Each boost record is at least 96 bytes, so a count the remaining bytes cannot hold is
    // rejected before any allocation.
    if (count > in.Remaining() / MinBoostRecordBytes) return false;
    for (int32_t i = 0; i < count; ++i) {
        auto b = std::make_unique<TBoost>();
        // On failure, Items keeps the boosts read so far and the read stops.
        if (!b->Read(in)) return false;
        Items.push_back(std::move(b));
    }
    // The list is cleared even when the file has none, so no sounds remain from an earlier read.
    for (std::string& s : TypeSounds)
        s.clear();
    if (HasTypeSounds) {
        int32_t n = in.ReadInt32();
        if (in.ShortRead || n < 0 || n > in.Remaining() / 4) return false;
        for (int32_t i = 0; i < n; ++i) {
            std::string s = in.ReadString();
            // Entries past BoostTypeCount are read to keep the position right, then dropped.
            if (i < BoostTypeCount) TypeSounds[size_t(i)] = std::move(s);
        }
        // These 32 bytes match the Pad(32) in Write.
        in.Skip(32);
    }
    return !in.ShortRead;
}

void TBoosts::Write(TByteWriter& out) const {
    RecordSite(51004);
    // Masking stops a huge count from setting the type-sound bit itself.
    int32_t count = Count() & ~TypeSoundsFlag;
    out.WriteInt32(HasTypeSounds ? (count | TypeSoundsFlag) : count);
    for (int32_t i = 0; i < count; ++i)
        Items[size_t(i)]->Write(out);
    if (HasTypeSounds) {
        // BoostTypeCount entries are always written, including empty ones, so Read fills every
        // slot again.
        out.WriteInt32(BoostTypeCount);
        for (const std::string& s : TypeSounds)
            out.WriteString(s);
        out.Pad(32);
    }
}
