// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The typed stream every file is read through, and its packed planes. The
// input is a program of reads: each step takes one byte naming the read and
// applies it to the stream over the input. The position never leaves the
// buffer, counts fit the bytes left, finite reads are finite, and what a read
// gave writes back and reads again to the same value.
#include "FuzzHarness.h"

#include "assets/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs after every step. The position must stay between 0 and Size inclusive, whatever offsets or
// counts the input supplied.
void ExpectInside(const TByteReader& in) {
    Expect(in.Position >= 0 && in.Position <= in.Size, "the stream's position left its buffer");
}

// The program and its data share one reader: each operation byte is followed by whatever operands
// that operation reads, so changing an operation changes how all later bytes are interpreted.
void RunStream(const std::vector<uint8_t>& input) {
    TByteReader in(input);
    // Stops after 4096 steps or when the reader reaches its end, whichever comes first.
    for (int32_t step = 0; step < 4096 && !in.AtEnd(); ++step) {
        const uint8_t op = in.ReadByte();
        const int32_t before = in.Position;
        // op % 12 selects the operation. Case 1 also uses the high bits of op.
        switch (op % 12) {
        case 0: {
            const float f = in.ReadFiniteFloat32(1.0f);
            ExpectFinite(f, "finite float32");
            break;
        }
        case 1: {
            // The item size, from 1 to 16, comes from the high nibble. For example, op 0x31 is 49:
            // 49 % 12 is 1 (this case) and the item size is 1 + 3 = 4. A non-negative count times
            // the item size must not exceed the bytes left.
            const int64_t item = 1 + (op >> 4);
            const int32_t c = in.ReadCount(item);
            if (c >= 0) Expect(int64_t(c) * item <= in.Remaining(), "a count does not fit the bytes left");
            break;
        }
        case 2: {
            const std::string s = in.ReadString();
            // Each character takes at least one byte, so the string cannot be longer than the
            // bytes consumed. Writing it and reading it back must give the same string and consume
            // the whole written buffer.
            Expect(int64_t(s.size()) <= int64_t(in.Position) - before, "a string is longer than its bytes");
            TByteWriter w;
            w.WriteString(s);
            TByteReader back(w.Bytes);
            Expect(back.ReadString() == s && back.AtEnd(), "a string written back reads as another");
            break;
        }
        case 3: {
            const std::u16string s = in.ReadWideString();
            // Each UTF-16 unit takes two bytes of input.
            Expect(int64_t(s.size()) * 2 <= int64_t(in.Position) - before,
                   "a wide string is longer than its bytes");
            TByteWriter w;
            w.WriteWideString(s);
            TByteReader back(w.Bytes);
            Expect(back.ReadWideString() == s && back.AtEnd(), "a wide string written back reads as another");
            break;
        }
        case 4: {
            // Called with a null buffer it only reports the number of four-byte groups. The bound
            // of 64 groups per remaining byte follows from the comment below: 128 bytes per
            // two-byte packet is 64 per byte.
            const int32_t count = in.ReadPacked(nullptr, 0);
            // A repeat packet of two bytes stands for up to 128 bytes of a plane.
            Expect(count >= 0 && int64_t(count) <= int64_t(in.Remaining()) * 64,
                   "a packed group count does not fit the bytes left");
            std::vector<uint8_t> planes(size_t(count) * 4, 0);
            in.ReadPacked(planes.data(), count);
            // Zero groups leave nothing to write back.
            if (count == 0) break;
            TByteWriter w;
            std::vector<uint8_t> copy = planes;
            // WritePacked takes a non-const pointer, so it is given a copy; planes keeps the bytes
            // as read for the comparison below.
            w.WritePacked(copy.data(), count, false);
            TByteReader back(w.Bytes);
            const int32_t again = back.ReadPacked(nullptr, 0);
            Expect(again == count, "packed planes written back hold another count");
            std::vector<uint8_t> read(planes.size(), 0);
            back.ReadPacked(read.data(), again);
            Expect(read == planes, "packed planes written back read as other bytes");
            break;
        }
        case 5:
            // Seeks to a signed 32-bit offset taken from the input. ExpectInside afterwards checks
            // that negative or oversized offsets leave the position inside the buffer.
            in.Seek(int64_t(in.ReadInt32()), op & 1);
            break;
        case 6:
            in.Skip(in.ReadInt32());
            break;
        case 7: {
            uint8_t buffer[64];
            // n ranges from 0 to 64, matching the buffer size.
            const int32_t n = int32_t(in.ReadByte() % 65);
            const int32_t got = in.Read(buffer, n);
            Expect(got >= 0 && got <= n, "a read copied more than it was asked");
            break;
        }
        case 8: {
            const int32_t n = in.ReadInt32();
            // Takes a part starting at the current position. Whatever n is, including a negative
            // value, the part must not be larger than the bytes left.
            const std::vector<uint8_t> part = in.ToMemoryStream(in.Position, n);
            Expect(int64_t(part.size()) <= int64_t(in.Remaining()), "a part is larger than the bytes left");
            break;
        }
        case 9: {
            // At most 256 bytes of the input are unpacked, into at most 4096 bytes of output.
            const int32_t length = std::min<int32_t>(in.Remaining(), 256);
            std::vector<uint8_t> source(static_cast<size_t>(length), 0);
            in.Read(source.data(), length);
            std::vector<uint8_t> out(4096);
            const int32_t n = UnpackRuns(source.data(), length, out.data(), int32_t(out.size()));
            Expect(n >= 0 && n <= int32_t(out.size()), "unpacking produced more than it was given room for");
            out.resize(size_t(n));
            const std::vector<uint8_t> packed = PackRuns(out.data(), n);
            // Sized n + 1 so that its data pointer is usable even when n is 0. The unpacking is
            // still limited to n bytes.
            std::vector<uint8_t> again(static_cast<size_t>(n) + 1, 0);
            // Packing the unpacked bytes and unpacking them again must produce exactly n bytes,
            // equal to the first result.
            Expect(UnpackRuns(packed.data(), int32_t(packed.size()), again.data(), n) == n &&
                       std::memcmp(again.data(), out.data(), size_t(n)) == 0,
                   "packed runs written back unpack to other bytes");
            break;
        }
        case 10:
            // Plain fixed-size reads; only the position check after the switch applies to them.
            in.ReadFloat64();
            in.ReadInt16();
            break;
        default:
            in.ReadInt32();
            in.ReadBool();
            break;
        }
        ExpectInside(in);
    }
}

} // namespace

ROLLIX_FUZZ_TARGET(stream, (TFuzzBudget{1024, size_t(1) << 20}), RunStream)
