// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/ByteStream.h"
#include "assets/TexLib.h"
#include "sky/Fog.h"
#include "sky/Sky.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
// A sky that differs from a new one in every field the record holds.
TMSky FullSky() {
    // Each field gets a value unlike a new sky's, so a field that Write emits but Read skips stays
    // at its default in the read copy, and the rewritten bytes then differ from these.
    TMSky s;
    s.TopColor = {10, 20, 30, 40};
    s.BottomColor = {50, 60, 70, 80};
    s.RenderClouds = true;
    s.CloudTexture = 3;
    s.CloudAngle = 0.7f;
    s.CloudSpeed = 12.5f;
    s.MorphPower = 40;
    s.MorphSpeed = 75;
    s.ScaleX = 120;
    s.ScaleY = 80;
    s.SkyParallax = 0.25f;
    s.CloudColor = {1, 2, 3, 4};
    s.CloudColor2 = {5, 6, 7, 8};
    s.Material.BlendSrc = 770;
    s.Material.BlendDst = 1;
    s.Material.TexEnv = 8448;
    s.RenderMoon = false;
    s.MoonTexture = 4;
    s.MoonPos = {-30, 250};
    s.MoonScale = 2;
    s.MoonAngle = 1.25f;
    s.MoonColor = {9, 10, 11, 12};
    s.RenderGlow = false;
    s.GlowTexture = 5;
    s.GlowScale = 3;
    s.GlowColor = {13, 14, 15, 16};
    s.GlowBehindMoon = true;
    s.RenderStars = false;
    s.StarTexture = 6;
    s.StarsPerTile = 30;
    s.StarSizeMin = 0.5f;
    s.StarSizeMax = 4;
    s.StarColor1 = {17, 18, 19, 20};
    s.StarColor2 = {21, 22, 23, 24};
    s.RenderSprites = true;
    s.SpriteSizeMin = 10;
    s.SpriteSizeMax = 20;
    s.SpriteColor1 = {25, 26, 27, 28};
    s.SpriteColor2 = {29, 30, 31, 32};
    s.SpriteCount = 7;
    return s;
}

// Fog counterpart of FullSky: every value is chosen to differ from a new TFog, and the second
// colour has its own alpha (0.05 against 0.3), so the second colour is stored rather than derived.
TFog FullFog() {
    TFog f;
    f.FogOn = true;
    f.FogLayer = -2;
    f.FogTexture = 12;
    f.FogColor = {0.2f, 0.4f, 0.6f, 0.3f};
    f.FogColor2 = {0.1f, 0.2f, 0.3f, 0.05f};
    f.FogParallax = 1.5f;
    f.FogAngle = -0.4f;
    f.FogSpeed = 3;
    f.FogMorphPower = 20;
    f.FogMorphSpeed = 50;
    f.FogScaleX = 90;
    f.FogScaleY = 110;
    f.Material.BlendSrc = 1;
    f.Material.BlendDst = 1;
    return f;
}

// Serialises any record type with a Write(TByteWriter&) member into a fresh writer and returns the
// buffer. The round-trip checks compare these buffers byte for byte.
template <typename T> std::vector<uint8_t> Bytes(const T& record) {
    TByteWriter w;
    record.Write(w);
    return w.Bytes;
}

// A sheet passes when its cells are at least 1 wide and tall and its velocity and star tile size
// are finite. std::isfinite rejects both NaN and infinity, so overflow from extreme settings is
// caught.
bool SaneSheet(const TCloudParams& p) {
    return p.CellWidth >= 1 && p.CellHeight >= 1 && std::isfinite(p.Velocity.X) &&
           std::isfinite(p.Velocity.Y) && std::isfinite(p.StarTileSize);
}
// Adds the parallax floor of 0.001 that Read clamps to. A NaN parallax fails the >= comparison, so
// it is reported too.
bool SaneSheetOf(const TMSky& s) {
    return SaneSheet(s.Clouds) && s.SkyParallax >= 0.001f;
}
// Fog version of SaneSheetOf, with the same parallax floor, so CheckRecord can be written once for
// both record types.
bool SaneSheetOf(const TFog& f) {
    return SaneSheet(f.Sheet) && f.FogParallax >= 0.001f;
}

// Writer → reader → writer gives the same bytes; every cut of the record
// fails cleanly, and damaged copies read without a fault.
template <typename T> void CheckRecord(const std::vector<uint8_t>& bytes) {
    // The record must read back with every byte consumed. Writing it again must give the input
    // exactly, so Read and Write agree on the order and width of every field.
    T back;
    TByteReader r(bytes);
    ASSERT_TRUE(back.Read(r));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(Bytes(back), bytes);
    // Every strict prefix, from the empty input up to one byte short, must make Read return false,
    // so that running out of data is reported as a failure.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        T part;
        TByteReader in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
        EXPECT_FALSE(part.Read(in)) << "cut at " << cut;
    }
    // A fixed seed makes the damaged copies the same on every run, so a failure can be reproduced.
    uint32_t seed = 12345;
    for (int copy = 0; copy < 2000; ++copy) {
        std::vector<uint8_t> damaged = bytes;
        for (int k = 0; k < 4; ++k) {
            // Linear congruential step; uint32_t arithmetic wraps modulo 2^32. Bits 8 and up
            // choose the position and the top byte the new value, and two of the four writes may
            // hit the same byte.
            seed = seed * 1103515245u + 12345u;
            damaged[(seed >> 8) % damaged.size()] = uint8_t(seed >> 24);
        }
        T any;
        TByteReader in(damaged);
        // The result is ignored on purpose: a damaged copy may read or fail. Either way, whatever
        // Read left in the record must still pass the sheet check.
        any.Read(in);
        EXPECT_TRUE(SaneSheetOf(any));
    }
}

} // namespace

// A new record must already hold a usable sheet, because drawing can reach a sky or fog that was
// never read.
TEST(SkyFog, NewSkyAndFogHaveAParallaxOfOneAndSaneSheets) {
    TMSky sky;
    TFog fog;
    EXPECT_EQ(sky.SkyParallax, 1.0f);
    EXPECT_EQ(fog.FogParallax, 1.0f);
    EXPECT_TRUE(SaneSheet(sky.Clouds));
    EXPECT_TRUE(SaneSheet(fog.Sheet));
    EXPECT_EQ(sky.Material.Lit, 0);
    EXPECT_EQ(fog.Material.Lit, 0);
    EXPECT_EQ(sky.MoonColor, (TRgba{200, 200, 200, 255}));
    EXPECT_EQ(sky.GlowColor, (TRgba{255, 255, 255, 155}));
    EXPECT_EQ(fog.FogTexture, 290);
}

TEST(SkyFog, RecordsRoundTripAndDamagedRecordsAreSafe) {
    // Both records go through the full CheckRecord: round trip, every truncation, and the 2000
    // damaged copies.
    CheckRecord<TMSky>(Bytes(FullSky()));
    CheckRecord<TFog>(Bytes(FullFog()));
}

// The record is written by hand in the order the reader expects. Each field is chosen so that a
// clamp, a degree-to-radian conversion or an optional part shows in the result.
TEST(SkyFog, SkyRecordFieldsLimitsAndOptionalParts) {
    // A sky record without a material (marker 0) and without sprites (marker 0).
    TByteWriter w;
    w.WriteBlock("\x01\x02\x03\x04", 4); // TopColor
    w.WriteBool(true);                   // RenderClouds
    w.WriteInt32(42);                    // CloudTexture
    w.WriteFloat32(90);                  // CloudAngle, degrees
    w.WriteFloat32(50);                  // CloudSpeed
    w.WriteFloat32(100);                 // MorphPower
    w.WriteFloat32(0);                   // MorphSpeed: no easing period
    w.WriteFloat32(0.5f);                // ScaleX below 1: becomes 60
    w.WriteFloat32(100);                 // ScaleY
    w.WriteFloat32(0);                   // SkyParallax below 0.001: becomes 0.001
    w.WriteBlock("\x05\x06\x07\x08", 4); // CloudColor
    w.WriteBool(true);                   // RenderMoon
    w.WriteInt32(7);                     // MoonTexture
    w.WriteFloat32(100);                 // MoonPos
    w.WriteFloat32(200);
    w.WriteFloat32(1.5f);                // MoonScale
    w.WriteFloat32(2.5f);                // MoonAngle, kept as stored
    w.WriteBlock("\x09\x0a\x0b\x0c", 4); // MoonColor
    w.WriteBool(false);                  // RenderGlow
    w.WriteInt32(8);                     // GlowTexture
    w.WriteFloat32(0.5f);                // GlowScale
    w.WriteBlock("\x0d\x0e\x0f\x10", 4); // GlowColor
    w.WriteBool(true);                   // RenderStars
    w.WriteInt32(9);                     // StarTexture
    w.WriteInt32(-5);                    // StarsPerTile: none
    w.WriteFloat32(1);                   // StarSizeMin
    w.WriteFloat32(2);                   // StarSizeMax
    w.WriteBlock("\x11\x12\x13\x14", 4); // StarColor1
    w.WriteBlock("\x15\x16\x17\x18", 4); // StarColor2
    for (int k = 0; k < 4; ++k)
        w.WriteString("");               // no texture names: indices stay
    w.WriteBlock("\x19\x1a\x1b\x1c", 4); // BottomColor
    w.WriteBlock("\x1d\x1e\x1f\x20", 4); // CloudColor2
    w.WriteInt32(0);                     // no material
    w.WriteByte(0);                      // no sprites
    w.WriteBool(true);                   // GlowBehindMoon
    // The two trailing bytes belong to the record: AtEnd holds only if Read consumes them.
    w.Pad(2);

    TMSky sky;
    TByteReader r(w.Bytes);
    ASSERT_TRUE(sky.Read(r));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(sky.TopColor, (TRgba{1, 2, 3, 4}));
    EXPECT_EQ(sky.CloudTexture, 42);
    // The 90 stored degrees come back in radians.
    EXPECT_NEAR(sky.CloudAngle, PiF / 2, 1e-6);
    EXPECT_EQ(sky.ScaleX, 60.0f);
    EXPECT_EQ(sky.ScaleY, 100.0f);
    EXPECT_EQ(sky.SkyParallax, 0.001f);
    EXPECT_EQ(sky.MoonPos, (TVec2{100, 200}));
    EXPECT_EQ(sky.MoonAngle, 2.5f);
    // A negative star count is raised to zero.
    EXPECT_EQ(sky.StarsPerTile, 0);
    EXPECT_EQ(sky.BottomColor, (TRgba{25, 26, 27, 28}));
    EXPECT_EQ(sky.CloudColor2, (TRgba{29, 30, 31, 32}));
    EXPECT_TRUE(sky.GlowBehindMoon);
    // Unread parts keep their defaults.
    EXPECT_EQ(sky.Material.BlendSrc, -1);
    EXPECT_EQ(sky.Material.Lit, 0);
    EXPECT_FALSE(sky.RenderSprites);
    // Because the sprites marker is 0, SpriteCount and SpriteSizeMax keep TMSky's own defaults of
    // 100.
    EXPECT_EQ(sky.SpriteCount, 100);
    EXPECT_EQ(sky.SpriteSizeMax, 100.0f);
    // Derived: cw = trunc(60 · 0.006 / 0.001 · 300), ch likewise from 100.
    EXPECT_NEAR(sky.Clouds.CellWidth, 108000, 1);
    EXPECT_NEAR(sky.Clouds.CellHeight, 180000, 1);
    // With a morph power of 100, MorphX is a quarter of the cell width, here 108000 / 4 = 27000,
    // as in the ordinary case at the end of this file (108 gives 27).
    EXPECT_NEAR(sky.Clouds.MorphX, 27000, 1);
    EXPECT_EQ(sky.Clouds.MorphPeriod, 0);
    // SpeedPerMs = 50 / 0.001 · 0.0006 = 30: the clamped parallax divides the stored speed.
    EXPECT_NEAR(sky.Clouds.SpeedPerMs, 50 / 0.001 * 0.0006, 1e-2);
    // At 90 degrees the velocity has no X part. At angle 0 the ordinary case below puts the full
    // 0.0006 per ms into X.
    EXPECT_NEAR(sky.Clouds.Velocity.X, 0, 1e-3);
    EXPECT_NEAR(sky.Clouds.StarTileSize, 200000, 1);
}

TEST(SkyFog, TextureNamesChooseTheLibraryEntry) {
    // TexLib is a shared library, so it is cleared before the test and again after it; otherwise
    // entries would carry over into other tests.
    TexLib.Clear();
    TexLib.AddTexture("Sky\\clouds.png", false);
    TexLib.AddTexture("Sky\\moon.png", false);
    TMSky sky = FullSky();
    sky.MoonTextureName = "Sky\\moon.png";
    // Five sprite slots. An empty name leaves that slot's texture pointer null, and a non-empty
    // one points at the library entry found by that name.
    sky.SpriteTextureNames = {"Sky\\clouds.png", "", "Sky\\moon.png", "", ""};
    TFog fog = FullFog();
    fog.FogTextureName = "Sky\\clouds.png";
    TByteReader skyBytes(Bytes(sky)), fogBytes(Bytes(fog));
    TMSky skyBack;
    TFog fogBack;
    ASSERT_TRUE(skyBack.Read(skyBytes));
    ASSERT_TRUE(fogBack.Read(fogBytes));
    // The name wins over the stored index 4: Read replaces the index with that of the library
    // entry.
    EXPECT_EQ(skyBack.MoonTexture, TexLib.FindTexture("Sky\\moon.png")->Index);
    EXPECT_EQ(skyBack.CloudTexture, 3) << "an empty name keeps the stored index";
    EXPECT_EQ(skyBack.SpriteTextures[0], TexLib.FindTexture("Sky\\clouds.png"));
    EXPECT_EQ(skyBack.SpriteTextures[1], nullptr);
    EXPECT_EQ(skyBack.SpriteTextures[2], TexLib.FindTexture("Sky\\moon.png"));
    EXPECT_EQ(fogBack.FogTexture, TexLib.FindTexture("Sky\\clouds.png")->Index);
    // The names themselves survive the round trip, so writing the level again keeps them.
    EXPECT_EQ(skyBack.SpriteTextureNames, sky.SpriteTextureNames);
    TexLib.Clear();
}

TEST(SkyFog, FogWithoutSecondColourFadesTowardClearOrOpaque) {
    struct TCase {
        float Alpha, SecondAlpha;
    };
    // The cases show that a first alpha of 0.9 or 0.5 gives a fully clear second colour, while 0.3
    // gives an opaque one. The second colour's RGB is always copied from the first.
    for (TCase c : {TCase{0.9f, 0.0f}, TCase{0.5f, 0.0f}, TCase{0.3f, 1.0f}}) {
        TByteWriter w;
        w.WriteBool(true);     // FogOn
        w.WriteFloat32(180);   // FogAngle, degrees
        w.WriteFloat32(2);     // FogSpeed
        w.WriteFloat32(10);    // FogMorphPower
        w.WriteFloat32(100);   // FogMorphSpeed
        w.WriteFloat32(100);   // FogScaleX
        w.WriteFloat32(0.25f); // FogScaleY below 1: becomes 60
        w.WriteFloat32(-3);    // FogParallax below 0.001: becomes 0.001
        for (float v : {0.5f, 0.6f, 0.7f})
            w.WriteFloat32(v);
        w.WriteFloat32(c.Alpha); // FogColor
        w.WriteInt32(4);         // FogLayer
        w.WriteString("");       // no texture name
        TMaterial m;
        m.TexEnv = 8448;
        // The material is written through TMaterial::Write so that its layout matches the
        // reader's. TexEnv 8448 is the value checked after reading.
        m.Write(w);     // material
        w.WriteByte(0); // no second colour
        // Fifteen trailing pad bytes close the fog record; AtEnd checks that Read consumes them.
        w.Pad(15);
        TFog fog;
        TByteReader r(w.Bytes);
        ASSERT_TRUE(fog.Read(r)) << c.Alpha;
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(fog.FogColor2, (std::array<float, 4>{0.5f, 0.6f, 0.7f, c.SecondAlpha})) << c.Alpha;
        EXPECT_EQ(fog.FogLayer, 4);
        // An empty texture name leaves FogTexture at the default of 290 seen in the first test.
        EXPECT_EQ(fog.FogTexture, 290);
        EXPECT_EQ(fog.Material.TexEnv, 8448);
        EXPECT_NEAR(fog.FogAngle, PiF, 1e-6);
        EXPECT_EQ(fog.FogScaleY, 60.0f);
        EXPECT_EQ(fog.FogParallax, 0.001f);
        // A morph speed of 100 gives a morph period of 150, the same as in ComputeCloudParams'
        // ordinary case below.
        EXPECT_EQ(fog.Sheet.MorphPeriod, 150);
        // 100 · 0.006 / 0.001 · 300 = 180000 across, and the clamped ScaleY of 60 gives 108000
        // down.
        EXPECT_NEAR(fog.Sheet.CellWidth, 180000, 1);
        EXPECT_NEAR(fog.Sheet.CellHeight, 108000, 1);
    }
}

TEST(SkyFog, SheetValuesStaySafeForExtremeSettings) {
    struct TCase {
        float Speed, MorphPower, MorphSpeed, ScaleX, Parallax;
    };
    const float inf = INFINITY, nan = NAN;
    // These cases are huge values with the parallax at its floor, all NaN, infinities with a
    // negative morph speed and a huge parallax, and one ordinary row. Each must still give a sane
    // sheet.
    for (TCase c : {TCase{1e30f, 1e30f, 1e-30f, 1e30f, 0.001f}, TCase{nan, nan, nan, nan, 1},
                    TCase{inf, -inf, -50, 1, 1e30f}, TCase{1, 100, 100, 60, 1}}) {
        TCloudParams p =
            ComputeCloudParams(0.3f, c.Speed, c.MorphPower, c.MorphSpeed, c.ScaleX, 60, c.Parallax);
        EXPECT_TRUE(SaneSheet(p)) << c.Speed << " " << c.ScaleX << " " << c.Parallax;
    }
    // The ordinary case follows the formulas: cw = trunc(60 · 0.006 · 300) = 108.
    EXPECT_EQ(ComputeCloudParams(0, 1, 100, -100, 60, 60, 1).MorphPeriod, -150) << "kept negative";
    // A NaN morph speed gives a period of 0, not NaN.
    EXPECT_EQ(ComputeCloudParams(0, 1, 100, NAN, 60, 60, 1).MorphPeriod, 0);
    TCloudParams p = ComputeCloudParams(0, 1, 100, 100, 60, 60, 1);
    EXPECT_EQ(p.CellWidth, 108);
    EXPECT_EQ(p.MorphX, 27);
    EXPECT_EQ(p.MorphPeriod, 150);
    // Both scales are 60, so both cell sizes are 108, and the wrap size is six cells: 6 · 108 =
    // 648.
    EXPECT_EQ(p.WrapSize, (TVec2{648, 648}));
    EXPECT_FLOAT_EQ(p.Velocity.X, 0.0006f);
}
