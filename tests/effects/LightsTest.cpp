// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/Lights.h"
#include "assets/ByteStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Serialises one light with TByteWriter and returns the raw bytes, so records can be compared byte
// for byte after a round trip.
std::vector<uint8_t> Bytes(const TLight& l) {
    TByteWriter w;
    l.Write(w);
    return w.Bytes;
}

// Same for a whole lights section; the section test compares a re-written section with the
// original bytes.
std::vector<uint8_t> Bytes(const TLights& l) {
    TByteWriter w;
    l.Write(w);
    return w.Bytes;
}

// Appends the four bytes of v in host byte order through memcpy, so hand-built records hold exact
// float bits.
void PutFloat(std::vector<uint8_t>& b, float v) {
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    b.insert(b.end(), raw, raw + 4);
}

// A cycling, flashing light linked to boost 2.
TLight RichLight() {
    TLight l;
    l.Radius = 150.0f;
    l.StoredColor = {1.0f, 0.5f, 0.25f, 1.0f};
    l.Height = 64.0f;
    l.Position = {10.0f, -20.0f, 0.0f, 1.0f};
    l.LayerMin = -1;
    l.LayerMax = 2;
    l.Cycle = 1;
    l.CycleMin = 300;
    l.CycleRandom = 50;
    l.Colors = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 128.0f / 255.0f, 1.0f, 1.0f}};
    l.BoostIndex = 2;
    l.Sequential = true;
    l.Flash = true;
    l.FlashTimes = {1, 2, 3, 4, 5, 6, 7, 8};
    l.FlashStartPhase = 3;
    // UpdateZ runs after Height and Radius are final, so the stored Position[2] matches what a
    // reader derives from the same values.
    l.UpdateZ();
    return l;
}

TLights RichSection() {
    TLights s;
    // A default section already holds two base lights; pushing a third means the reader must
    // restore a count of three.
    s.StoredSwitch = true;
    s.BaseLights[0]->Radius = 300.0f;
    s.BaseLights.push_back(std::make_unique<TLight>(&s));
    // The three point lights differ in the optional parts of the record: i = 0 links boost 0 and
    // cycles, i = 1 has no boost link (−1), and i = 2 links boost 2 without cycling, so no colours
    // are written for it.
    for (int i = 0; i < 3; ++i) {
        auto l = std::make_unique<TLight>(RichLight());
        l->Position[0] = float(100 * i);
        l->BoostIndex = i == 1 ? -1 : i;
        l->Cycle = uint8_t(i != 2);
        // The box depends on Position, so it is recomputed after x is moved to 100 × i.
        l->UpdateBox();
        s.PointLights.push_back(std::move(l));
    }
    return s;
}

} // namespace

TEST(Lights, RecordBytesAndDerivedValues) {
    // The smallest record: no cycle, no boost link, no flash block.
    std::vector<uint8_t> b;
    PutFloat(b, 100.0f); // Radius
    for (float c : {0.5f, 0.25f, 1.0f, 1.0f})
        PutFloat(b, c); // StoredColor
    PutFloat(b, 0.0f);  // Height 0: in the plane
    for (float c : {40.0f, 50.0f, 777.0f, 1.0f})
        PutFloat(b, c);                          // Position; the stored z is replaced
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF}); // LayerMin −1
    b.insert(b.end(), {0x01, 0, 0, 0});          // LayerMax 1
    b.insert(b.end(), {0x00});                   // Cycle 0: no colours follow
    b.insert(b.end(), {0x07});                   // not the boost marker 0xC8
    b.insert(b.end(), {0x01});                   // Sequential
    b.insert(b.end(), {0x00});                   // not the flash marker 0xDE
    b.insert(b.end(), {0, 0, 0, 0});             // reserved
    // The fields add up to 4 + 16 + 4 + 16 + 4 + 4 + 1 + 1 + 1 + 1 + 4 = 56 bytes, which must
    // equal the smallest record size.
    ASSERT_EQ(b.size(), size_t(MinLightRecordSize));
    TLight l;
    TByteReader r(b);
    ASSERT_TRUE(l.Read(r));
    // AtEnd shows the reader took exactly the record's bytes.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(l.Radius, 100.0f);
    // Height 0 makes the derived z 0, whatever the stored 777 was.
    EXPECT_EQ(l.Position[2], 0.0f);
    EXPECT_EQ(l.LayerMin, -1);
    EXPECT_EQ(l.BoostIndex, -1);
    EXPECT_TRUE(l.Sequential);
    EXPECT_FALSE(l.Flash);
    // With no cycle, both derived colours start as the stored colour.
    EXPECT_EQ(l.CurrentColor, l.StoredColor);
    EXPECT_EQ(l.BaseColor, l.StoredColor);
    // The box is the position ± radius: (40 − 100, 50 − 100, 40 + 100, 50 + 100).
    EXPECT_EQ(l.Box, (TBox2{-60.0f, -50.0f, 140.0f, 150.0f}));

    // The full record keeps every stored value through writer → reader → writer.
    const TLight rich = RichLight();
    const std::vector<uint8_t> written = Bytes(rich);
    TLight back;
    TByteReader r2(written);
    ASSERT_TRUE(back.Read(r2));
    EXPECT_TRUE(r2.AtEnd());
    EXPECT_EQ(back.Colors, rich.Colors);
    EXPECT_EQ(back.BoostIndex, 2);
    EXPECT_EQ(back.FlashTimes, rich.FlashTimes);
    EXPECT_EQ(back.FlashStartPhase, 3);
    EXPECT_EQ(back.CycleMin, 300);
    // Re-writing the light that was read back must give the same bytes, which covers the fields
    // not checked one by one above.
    EXPECT_EQ(Bytes(back), written);
}

TEST(Lights, HeightPlacesTheLightInFrontOfThePlane) {
    struct TCase {
        float Radius, Height, WantZ;
    };
    // Expected z is −4.5 × |Radius| × Height / 128: radius 200 at height 128 gives −900, radius
    // 100 at 256 gives −900, and −100 at 128 gives −450.
    const TCase cases[] = {
        {200.0f, 128.0f, -900.0f},  // the default: 4.5 radii in front
        {100.0f, 0.0f, 0.0f},       // in the plane
        {100.0f, 256.0f, -900.0f},  // −9 radii
        {-100.0f, 128.0f, -450.0f}, // the radius counts by its size
    };
    for (const TCase& c : cases) {
        TLight l;
        l.Height = c.Height;
        // Height is a plain field, so the z checked below must come from SetRadius, which reads
        // the Height already set.
        l.SetRadius(c.Radius);
        EXPECT_NEAR(l.Position[2], c.WantZ, 1e-3) << c.Radius << " " << c.Height;
    }
    // A default-constructed light already carries the default z of −900.
    EXPECT_NEAR(TLight().Position[2], -900.0f, 1e-3);
}

TEST(Lights, CreateMakesTheCharacterAndFillLights) {
    TLights s;
    // A new section starts with two base lights: a first light with w 1 and radius 300, and a
    // second with w 0 and a grey colour of 0.3.
    ASSERT_EQ(s.BaseLights.size(), 2u);
    EXPECT_EQ(s.BaseLights[0]->Radius, 300.0f);
    EXPECT_EQ(s.BaseLights[0]->Position[3], 1.0f);
    EXPECT_EQ(s.BaseLights[1]->Position[3], 0.0f);
    EXPECT_EQ(s.BaseLights[1]->CurrentColor, (TLightColor{0.3f, 0.3f, 0.3f, 1.0f}));
    EXPECT_TRUE(s.PointLights.empty());
    EXPECT_EQ(s.SlotLayer, -10000);
}

TEST(Lights, BoostLinksReachOnlyTheBoostsGiven) {
    struct TCase {
        int32_t Index, Count;
        bool Want;
    };
    // A light stored in boost record i is checked with count i + 1.
    const TCase cases[] = {{-1, 5, false}, {0, 1, true},  {0, 0, false},
                           {3, 4, true},   {4, 4, false}, {-7, 10, false}};
    // LinksBoostWithin holds only for 0 ≤ Index < Count: index 3 of 4 passes, while index 4 of 4,
    // index 0 of 0 and negative indexes fail.
    for (const TCase& c : cases) {
        TLight l;
        l.BoostIndex = c.Index;
        EXPECT_EQ(l.LinksBoostWithin(c.Count), c.Want) << c.Index << " of " << c.Count;
    }
}

TEST(Lights, SectionRoundTripsAndDamagedCopiesFailCleanly) {
    const TLights s = RichSection();
    const std::vector<uint8_t> written = Bytes(s);
    TLights back;
    TByteReader r(written);
    ASSERT_TRUE(back.Read(r));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(back.StoredSwitch);
    // Three base lights: the two defaults and the one pushed in RichSection.
    ASSERT_EQ(back.BaseLights.size(), 3u);
    ASSERT_EQ(back.PointLights.size(), 3u);
    EXPECT_EQ(back.PointLights[1]->BoostIndex, -1);
    EXPECT_EQ(back.PointLights[2]->Cycle, 0);
    EXPECT_EQ(back.PointLights[2]->Position[0], 200.0f);
    for (const auto& l : back.PointLights)
        EXPECT_EQ(l->Owner, &back);
    EXPECT_EQ(Bytes(back), written);

    // Every cut fails; the point lights read before the cut stay.
    for (size_t cut = 0; cut < written.size(); ++cut) {
        TLights part;
        TByteReader in(std::vector<uint8_t>(written.begin(), written.begin() + cut));
        EXPECT_FALSE(part.Read(in)) << cut;
        EXPECT_GE(part.BaseLights.size(), 2u);
        EXPECT_LE(part.PointLights.size(), 3u);
    }
    // Flipped bytes anywhere: no crash, no sanitizer report, lists stay bounded.
    for (size_t i = 0; i < written.size(); ++i) {
        for (uint8_t v : {uint8_t(0x80), uint8_t(0xFF), uint8_t(0x7F)}) {
            std::vector<uint8_t> bad = written;
            bad[i] = v;
            TLights copy;
            TByteReader in(bad);
            copy.Read(in);
            // Each point record takes at least MinLightRecordSize bytes, so a damaged count can't
            // yield more lights than the bytes could hold.
            EXPECT_LE(copy.PointLights.size(), written.size() / MinLightRecordSize);
        }
    }
}

TEST(Lights, StoredCountsAreCheckedBeforeUse) {
    struct TCase {
        const char* What;
        int32_t Points, Bases;
        bool Want;
        size_t WantBases;
    };
    const TCase cases[] = {
        {"no lights at all", 0, 0, true, 2},
        {"negative point count", -1, 0, false, 2},
        {"point count beyond the bytes", 1000000, 0, false, 2},
        {"base count beyond the bytes", 0, 1 << 30, false, 2},
        {"negative base count reads none", 0, -4, true, 2},
        {"one base light keeps the fill light", 0, 1, true, 2},
    };
    for (const TCase& c : cases) {
        // The section is built by hand: the switch flag, the point count, 20 padding bytes, the
        // base count, at most one real base record, then 28 + 32 trailing bytes.
        TByteWriter w;
        w.WriteBool(false);
        w.WriteInt32(c.Points);
        w.Pad(20);
        w.WriteInt32(c.Bases);
        // min(Bases, 1) writes no record for a zero or negative count and one otherwise, so a huge
        // count has too few bytes behind it.
        for (int32_t i = 0; i < std::min(c.Bases, 1); ++i)
            TLight().Write(w);
        w.Pad(28 + 32);
        TLights s;
        TByteReader r(w.Bytes);
        EXPECT_EQ(s.Read(r), c.Want) << c.What;
        // The base list stays at two in every case. A failed read or a negative count leaves the
        // defaults, and one stored base light still keeps the fill light.
        EXPECT_EQ(s.BaseLights.size(), c.WantBases) << c.What;
        EXPECT_TRUE(s.PointLights.empty()) << c.What;
    }
    // A cycle colour count beyond the bytes left fails the record.
    TLight l = RichLight();
    std::vector<uint8_t> b = Bytes(l);
    // Offset of the colour count: radius, stored colour, height, position, the two layer bounds,
    // the cycle byte and the eight bytes after it.
    const size_t countAt = 4 + 16 + 4 + 16 + 8 + 1 + 8;
    // The layer bytes above show the ints are little-endian, so byte 3 is the top byte. Setting it
    // to 0x7F asks for far more colours than remain, so Read must fail with Colors still empty.
    b[countAt + 3] = 0x7F;
    TLight damaged;
    TByteReader r(b);
    EXPECT_FALSE(damaged.Read(r));
    EXPECT_TRUE(damaged.Colors.empty());
}
