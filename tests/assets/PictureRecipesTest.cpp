// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Picture recipes: a name made twice, a bad field, an unknown primitive and a
// damaged file each stop the generator with a message that says where; a
// good recipe draws what it describes.
#include "assets/picturegen/Recipes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A scratch folder for the recipe files of one test.
class PictureRecipes : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("rollix-recipes-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Write(const std::string& file, const std::string& text) const {
        const fs::path path = Dir / file;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The error the recipes give, or "" when they draw.
    static std::string ErrorOf(const std::vector<std::string>& files,
                               const std::vector<TGeneratedPicture>& made = {}) {
        try {
            PicturesFromRecipes(files, made, "the generator");
        } catch (const TRecipeError& e) {
            return e.what();
        }
        return "";
    }

    fs::path Dir;
};

// A small gem: the cheapest picture to draw.
std::string Gem(const std::string& name) {
    return R"({"name": ")" + name +
           R"(", "draw": "gem", "size": 16, "dark": [0, 0, 0.3], "light": [0.5, 0.8, 1]})";
}

std::string Recipe(const std::string& pictures) {
    return R"({"pictures": [)" + pictures + "]}";
}

TEST_F(PictureRecipes, APictureMadeTwiceNamesItAndBothPlaces) {
    const std::string first = Write("10-first.json", Recipe(Gem(R"(Decor\\reeds.png)")));
    const std::string second =
        Write("20-second.json", Recipe(Gem(R"(Boosts\\key.png)") + "," + Gem(R"(Decor\\reeds.png)")));
    std::string error = ErrorOf({first, second});
    EXPECT_NE(error.find("\"Decor\\reeds.png\" is made twice"), std::string::npos) << error;
    EXPECT_NE(error.find(first), std::string::npos) << error;
    EXPECT_NE(error.find(second), std::string::npos) << error;

    // Twice in one file, and once in a recipe and once by the generator itself.
    const std::string both =
        Write("30-both.json", Recipe(Gem(R"(Boosts\\key.png)") + "," + Gem(R"(Boosts\\key.png)")));
    error = ErrorOf({both});
    EXPECT_NE(error.find("\"Boosts\\key.png\" is made twice: in " + both + " and in " + both),
              std::string::npos)
        << error;
    TGeneratedPicture own;
    own.Name = "Decor\\reeds.png";
    error = ErrorOf({first}, {own});
    EXPECT_NE(error.find("is made twice: in the generator and in " + first), std::string::npos) << error;

    // Different names draw, each once, in the files' order.
    const std::string third = Write("40-third.json", Recipe(Gem(R"(Decor\\reed stalks.png)")));
    const std::vector<TGeneratedPicture> pictures = PicturesFromRecipes({third, second}, {}, "the generator");
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0].Name, "Decor\\reed stalks.png");
    EXPECT_EQ(pictures[1].Name, "Boosts\\key.png");
    EXPECT_EQ(pictures[2].Name, "Decor\\reeds.png");
}

// A copy is the pixels of a picture made before it, by the generator or by an
// earlier recipe, under a name of its own (a help icon that is the level's
// own boost); a copy of a picture not made yet, or with a field a copy does not
// have, is refused with its place.
TEST_F(PictureRecipes, ACopyIsThePixelsOfAPictureMadeBeforeIt) {
    TGeneratedPicture own;
    own.Name = "Boosts\\gate.png";
    own.Width = own.Height = 2;
    own.Pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::string first = Write("10-first.json", Recipe(Gem(R"(Boosts\\jewel.png)")));
    const std::string icons =
        Write("60-icons.json", Recipe(R"({"name": "Icons\\01.png", "draw": "copy", "of": "Boosts\\jewel.png"},
        {"name": "Icons\\02.png", "draw": "copy", "of": "Boosts\\gate.png"})"));
    const std::vector<TGeneratedPicture> pictures =
        PicturesFromRecipes({first, icons}, {own}, "the generator");
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[1].Name, "Icons\\01.png");
    EXPECT_EQ(pictures[1].Width, pictures[0].Width);
    EXPECT_EQ(pictures[1].Height, pictures[0].Height);
    EXPECT_EQ(pictures[1].Pixels, pictures[0].Pixels);
    EXPECT_EQ(pictures[2].Name, "Icons\\02.png");
    EXPECT_EQ(pictures[2].Width, 2);
    EXPECT_EQ(pictures[2].Pixels, own.Pixels);

    EXPECT_EQ(ErrorOf({icons, first}, {own}), icons + ": picture \"Icons\\01.png\": field \"of\": no picture "
                                                      "\"Boosts\\jewel.png\" is made before this one");
    const std::string stray =
        Write("stray.json",
              Recipe(R"({"name": "Icons\\03.png", "draw": "copy", "of": "Boosts\\gate.png", "size": 64})"));
    EXPECT_EQ(ErrorOf({stray}, {own}),
              stray + ": picture \"Icons\\03.png\": field \"size\": not a field of this picture's primitive");
    const std::string twice = Write(
        "twice.json", Recipe(R"({"name": "Boosts\\gate.png", "draw": "copy", "of": "Boosts\\gate.png"})"));
    EXPECT_NE(ErrorOf({twice}, {own}).find("\"Boosts\\gate.png\" is made twice"), std::string::npos);
}

// A field that cannot be read names the file, the picture and the field.
TEST_F(PictureRecipes, ABadFieldIsReportedWithItsFilePictureAndField) {
    struct TCase {
        const char* Picture;
        const char* Expected; // after `file: picture "A\x.png": `
    };
    const TCase cases[] = {
        {R"({"name": "A\\x.png", "draw": "gem", "size": 16, "dark": [0, 2, 0], "light": [1, 1, 1]})",
         R"(field "dark": expected a colour)"},
        {R"({"name": "A\\x.png", "draw": "gem", "size": 16, "dark": [0, 0], "light": [1, 1, 1]})",
         R"(field "dark": expected a colour)"},
        {R"({"name": "A\\x.png", "draw": "gem", "size": 16, "dark": [0, 0, 0]})",
         R"(field "light": missing)"},
        {R"({"name": "A\\x.png", "draw": "gem", "size": 5000, "dark": [0, 0, 0], "light": [1, 1, 1]})",
         R"(field "size": expected a whole number from 8 to 1024)"},
        {R"({"name": "A\\x.png", "draw": "gem", "size": "big", "dark": [0, 0, 0], "light": [1, 1, 1]})",
         R"(field "size": expected a whole number)"},
        {R"({"name": "A\\x.png", "draw": "gem", "size": 16, "dark": [0, 0, 0], "light": [1, 1, 1], "lihgt": 1})",
         R"(field "lihgt": not a field of this picture's primitive)"},
        {R"({"name": "A\\x.png", "draw": "diamond", "size": 4, "dark": [0, 0, 0], "light": [1, 1, 1]})",
         R"(field "size": expected a whole number from 16 to 1024)"},
        {R"({"name": "A\\x.png", "draw": "beetle", "frame": 7})",
         R"(field "frame": expected a whole number from 1 to 4)"},
        {R"({"name": "A\\x.png", "draw": "orb", "dark": [0, 0, 0], "light": [1, 1, 1], "sign": {"circle": [0, 0]}})",
         R"(field "sign.circle": expected 3 numbers)"},
        {R"({"name": "A\\x.png", "draw": "orb", "dark": [0, 0, 0], "light": [1, 1, 1],
             "sign": {"union": [{"circle": [0, 0, 1]}, {"star": [0, 0, 1]}]}})",
         R"(field "sign.union[1]": unknown shape "star")"},
        {R"({"name": "A\\x.png", "draw": "orb", "dark": [0, 0, 0], "light": [1, 1, 1], "glow": "bright",
             "sign": {"circle": [0, 0, 0.5]}})",
         R"(field "glow": expected "over", "under" or "none")"},
        {R"({"name": "A\\x.png", "draw": "word sign", "word": "HI", "paint": [1, 1, 1], "font": "/no/such.ttf"})",
         R"(field "font": cannot open the font /no/such.ttf)"},
        {R"({"name": "A\\x.png", "draw": "ground", "dark": [0, 0, 0], "light": [1, 1, 1], "seed": 1,
             "scatter": "leaves", "scatter cell": 30, "scatter size": 8, "scatter seed": 2})",
         R"(field "scatter cell": expected a divisor)"},
    };
    for (const TCase& c : cases) {
        const std::string file = Write("bad.json", Recipe(c.Picture));
        const std::string error = ErrorOf({file});
        EXPECT_EQ(error.rfind(file + ": picture \"A\\x.png\": " + c.Expected, 0), 0u) << c.Picture << "\n"
                                                                                      << error;
    }
}

TEST_F(PictureRecipes, AnUnknownPrimitiveOrAMissingNameIsReported) {
    std::string file =
        Write("unknown.json", Recipe(Gem(R"(A\\ok.png)") + R"(, {"name": "A\\x.png", "draw": "sparkle"})"));
    EXPECT_EQ(ErrorOf({file}),
              file + ": picture \"A\\x.png\": field \"draw\": unknown primitive \"sparkle\"");
    file = Write("nameless.json", Recipe(Gem(R"(A\\ok.png)") + R"(, {"draw": "gem"})"));
    EXPECT_EQ(ErrorOf({file}), file + ": picture 2: field \"name\": expected the picture's name (a text)");
}

// A damaged file ends in a clear error, never in a crash or a half-made set.
TEST_F(PictureRecipes, ADamagedRecipeFileIsAnErrorNamingTheFile) {
    const std::string whole = Recipe(Gem(R"(A\\x.png)"));
    const std::string texts[] = {
        "",
        whole.substr(0, whole.size() / 2),       // cut off in the middle
        whole.substr(0, whole.size() - 1),       // the last bracket lost
        std::string("\xff\xfe\x00\x01", 4),      // not text at all
        R"([{"name": "A\\x.png"}])",             // a list, not an object
        R"({"pictures": {"name": "A\\x.png"}})", // the pictures not a list
        R"({"pictures": [3]})",                  // a picture not an object
    };
    for (const std::string& text : texts) {
        const std::string file = Write("damaged.json", text);
        const std::string error = ErrorOf({file});
        EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << text << "\n" << error;
    }
    const std::string missing = (Dir / "missing.json").string();
    EXPECT_EQ(ErrorOf({missing}), missing + ": cannot read the recipe file");
}

// The orb draws the sign its shapes describe: light where the sign is, the
// ball's own colours elsewhere, and clear outside the ball.
TEST_F(PictureRecipes, AnOrbDrawsTheSignItsShapesDescribe) {
    const std::string file =
        Write("orb.json", Recipe(R"({"name": "A\\orb.png", "draw": "orb", "size": 64, "glow": "none",
            "dark": [0.2, 0, 0], "light": [1, 0, 0], "sign": {"subtract": [{"circle": [0, 0, 0.5]}, {"circle": [0, 0, 0.2]}]}})"));
    const std::vector<TGeneratedPicture> pictures = PicturesFromRecipes({file}, {}, "the generator");
    ASSERT_EQ(pictures.size(), 1u);
    const TGeneratedPicture& p = pictures[0];
    ASSERT_EQ(p.Width, 64);
    ASSERT_EQ(p.BytesPerPixel, 4);
    // The ball is 0.4 × 64 pixels in radius round (32, 32): u = (x + 0.5 − 32) / 25.6.
    auto at = [&](int32_t x, int32_t y) { return &p.Pixels[(size_t(y) * 64 + size_t(x)) * 4]; };
    const uint8_t* ring = at(32 + 9, 32); // u ≈ 0.37: on the sign's ring, lit cream
    const uint8_t* hole = at(32 + 2, 32); // u ≈ 0.1: in the ring's hole, the ball's red
    const uint8_t* outside = at(2, 2);    // beyond the ball
    EXPECT_GT(ring[0], 120) << "the sign is light: its blue is high";
    EXPECT_LT(hole[0], 40) << "the ball is red: its blue is low";
    EXPECT_EQ(outside[3], 0);
    EXPECT_EQ(ring[3], 255);
}

// A diamond is 128 pixels square unless its recipe gives a size (a landmark
// seen large); the cut is the same at any size: clear corners, an opaque
// crown and pavilion, and the light facets on the upper left.
TEST_F(PictureRecipes, ADiamondIsDrawnAtTheSizeItIsGiven) {
    const std::string file = Write("diamonds.json", R"({"pictures": [
        {"name": "A\\small.png", "draw": "diamond", "dark": [0.3, 0.0, 0.4], "light": [1.0, 0.8, 1.0]},
        {"name": "A\\large.png", "draw": "diamond", "size": 512, "dark": [0.3, 0.0, 0.4], "light": [1.0, 0.8, 1.0]}]})");
    const std::vector<TGeneratedPicture> pictures = PicturesFromRecipes({file}, {}, "the generator");
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].Width, 128);
    EXPECT_EQ(pictures[0].Height, 128);
    EXPECT_EQ(pictures[1].Width, 512);
    EXPECT_EQ(pictures[1].Height, 512);
    for (const TGeneratedPicture& p : pictures) {
        SCOPED_TRACE(p.Name);
        ASSERT_EQ(p.BytesPerPixel, 4);
        // Pixels are blue, green, red, alpha, at (u, v) in the picture's units.
        auto at = [&](float u, float v) {
            const size_t x = size_t(u * float(p.Width)), y = size_t(v * float(p.Height));
            return &p.Pixels[(y * size_t(p.Width) + x) * 4];
        };
        EXPECT_EQ(at(0.01f, 0.01f)[3], 0) << "the corner is clear";
        EXPECT_EQ(at(0.5f, 0.4f)[3], 255) << "the crown is opaque";
        EXPECT_EQ(at(0.5f, 0.7f)[3], 255) << "the pavilion is opaque";
        EXPECT_GT(at(0.32f, 0.38f)[2], at(0.68f, 0.38f)[2]) << "the crown is lit from the left";
    }
}

// A toadstool keeps its red cap and white spots unless its recipe gives the
// cap's colours; the stem is the same either way.
TEST_F(PictureRecipes, AToadstoolTakesTheCapColoursItIsGiven) {
    const std::string file = Write("toadstools.json", R"({"pictures": [
        {"name": "A\\red.png", "draw": "toadstool"},
        {"name": "A\\violet.png", "draw": "toadstool", "shade": [0.2, 0.05, 0.35], "lit": [0.7, 0.4, 1.0],
         "spot": [0.5, 1.0, 0.9], "spot shade": [0.2, 0.6, 0.55]}]})");
    const std::vector<TGeneratedPicture> pictures = PicturesFromRecipes({file}, {}, "the generator");
    ASSERT_EQ(pictures.size(), 2u);
    for (const TGeneratedPicture& p : pictures) {
        ASSERT_EQ(p.Width, 256);
        ASSERT_EQ(p.BytesPerPixel, 4);
    }
    // Pixels are blue, green, red, alpha.
    auto at = [](const TGeneratedPicture& p, int32_t x, int32_t y) {
        return &p.Pixels[(size_t(y) * 256 + size_t(x)) * 4];
    };
    const TGeneratedPicture &red = pictures[0], &violet = pictures[1];
    const uint8_t* redCap = at(red, 100, 70); // on the cap between the spots
    const uint8_t* violetCap = at(violet, 100, 70);
    const uint8_t* redSpot = at(red, 128, 48); // the middle of the top spot
    const uint8_t* violetSpot = at(violet, 128, 48);
    EXPECT_GT(redCap[2], redCap[0] + 80) << "the default cap is red";
    EXPECT_GT(violetCap[0], violetCap[1] + 60) << "the given cap is violet: more blue than green";
    EXPECT_GT(violetCap[2], violetCap[1]) << "the given cap is violet: more red than green";
    EXPECT_GT(redSpot[0], 180);
    EXPECT_GT(redSpot[1], 180);
    EXPECT_GT(redSpot[2], 180) << "the default spots are white";
    EXPECT_GT(violetSpot[1], violetSpot[2] + 60) << "the given spots are teal: more green than red";
    for (int32_t y : {160, 200, 240})
        EXPECT_EQ(0, std::memcmp(at(red, 128, y), at(violet, 128, y), 4)) << "the stem at y " << y;
}

} // namespace
