// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/picturegen/Recipes.h"

#include "assets/picturegen/Orb.h"
#include "assets/picturegen/Primitives.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>

using namespace picture_kit;
using nlohmann::json;

TRecipeFields::TRecipeFields(const json& picture, std::string file, std::string name)
    : Picture(picture), File(std::move(file)), PictureName(std::move(name)) {}

// Fail always throws, so no code after a call to it runs. The message names the file, the picture
// and the field.
void TRecipeFields::Fail(const std::string& field, const std::string& what) const {
    throw TRecipeError(File + ": picture \"" + PictureName + "\": field \"" + field + "\": " + what);
}

// Has only checks whether the key exists; it does not mark the field as read.
bool TRecipeFields::Has(const std::string& key) const {
    return Picture.contains(key);
}

// Field is the one place a key is recorded as read. A missing key throws before it is recorded.
const json& TRecipeFields::Field(const std::string& key) {
    if (!Picture.contains(key)) Fail(key, "missing");
    Read.insert(key);
    return Picture.at(key);
}

float TRecipeFields::Number(const std::string& key) {
    const json& v = Field(key);
    // The check rejects non-numbers as well as infinite or NaN values, before the conversion to
    // float.
    if (!v.is_number() || !std::isfinite(v.get<double>())) Fail(key, "expected a number");
    return v.get<float>();
}

float TRecipeFields::Number(const std::string& key, float fallback) {
    // The fallback is used only when the key is absent. A present key with a bad value still
    // fails.
    return Has(key) ? Number(key) : fallback;
}

// The number must be a JSON integer within lo through hi, inclusive, so 3.0 is rejected. For
// example, an orb's size must be between 8 and 1024.
int32_t TRecipeFields::Whole(const std::string& key, int32_t lo, int32_t hi) {
    const json& v = Field(key);
    if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi)
        Fail(key, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return int32_t(v.get<int64_t>());
}

int32_t TRecipeFields::Whole(const std::string& key, int32_t lo, int32_t hi, int32_t fallback) {
    return Has(key) ? Whole(key, lo, hi) : fallback;
}

TColour TRecipeFields::Colour(const std::string& key) {
    const json& v = Field(key);
    bool ok = v.is_array() && v.size() == 3;
    // ok is part of the loop condition, so checking stops at the first bad element. For anything
    // that is not a three-element array, the loop never runs.
    for (size_t i = 0; ok && i < 3; ++i)
        ok = v[i].is_number() && v[i].get<double>() >= 0 && v[i].get<double>() <= 1;
    if (!ok) Fail(key, "expected a colour [red, green, blue], each from 0 to 1");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

TColour TRecipeFields::Colour(const std::string& key, TColour fallback) {
    return Has(key) ? Colour(key) : fallback;
}

// When the key is absent, the fallback is returned and the key is not marked as read.
std::string TRecipeFields::Text(const std::string& key, const std::string& fallback) {
    if (!Has(key)) return fallback;
    const json& v = Field(key);
    if (!v.is_string()) Fail(key, "expected a text");
    return v.get<std::string>();
}

// Every key in the picture object must have been passed to Field. A misspelled or unused field
// therefore fails the picture.
void TRecipeFields::CheckAllRead() const {
    for (auto it = Picture.begin(); it != Picture.end(); ++it)
        if (!Read.count(it.key())) Fail(it.key(), "not a field of this picture's primitive");
}

namespace {

// ---- The orb's sign: shapes in the ball's units, combined ----
//
//   {"circle": [cx, cy, r]}           {"ring": [cx, cy, r, half width]}
//   {"open ring": [cx, cy, r, half width]}   (its lower-left quarter left out: a hook)
//   {"capsule": [ax, ay, bx, by, r]}  {"wavy capsule": [ax, ay, bx, by, r, amplitude, frequency]}
//   {"rect": [cx, cy, half width, half height]}
//   {"polygon": [[x, y], …]}          (convex, clockwise on screen)
//   {"ellipse": [cx, cy, rx, ry, k, r]}      hypot((u - cx) / rx, (v - cy) / ry) × k − r
//   {"scaled ellipse": [cx, cy, sx, sy, k, r]}  hypot((u - cx) × sx, (v - cy) × sy) × k − r
//   {"wedge": [a, cx, b, cy, c]}      a |u − cx| + b (v − cy) + c
//   {"slab": [cy, half height]}       |v − cy| − half height
//   {"drop": [tip, centre, r]}        round below (centre, radius r), narrowing to a point at tip above
//   {"union": [shape, …]}  {"intersect": [shape, …]}  {"subtract": [shape, shape]}

struct TSignShape {
    // Kind chooses the formula in At. N holds the numbers, Points the polygon corners and Parts
    // the shapes being combined.
    std::string Kind;
    std::vector<float> N;
    std::vector<std::array<float, 2>> Points;
    std::vector<TSignShape> Parts;

    // At returns a signed value in the ball's units, negative inside the shape.
    float At(float u, float v) const {
        if (Kind == "circle") return std::hypot(u - N[0], v - N[1]) - N[2];
        if (Kind == "ring") return std::fabs(std::hypot(u - N[0], v - N[1]) - N[2]) - N[3];
        if (Kind == "open ring") {
            const float ring = std::fabs(std::hypot(u - N[0], v - N[1]) - N[2]) - N[3];
            // In the lower-left quarter, min(cx - u, v - cy) is positive, so the max pushes the
            // ring outside there. For example, at (cx - r, cy + 0.01) the ring's value rises to at
            // least 0.01.
            return u < N[0] && v > N[1] ? std::max(ring, std::min(N[0] - u, v - N[1])) : ring;
        }
        if (Kind == "capsule") return Capsule(u, v, N[0], N[1], N[2], N[3], N[4]);
        if (Kind == "wavy capsule")
            return Capsule(u, v, N[0] + N[5] * std::sin(v * N[6]), N[1], N[2], N[3], N[4]);
        if (Kind == "rect") {
            const float dx = std::fabs(u - N[0]) - N[2], dy = std::fabs(v - N[1]) - N[3];
            // This is the usual box distance: exact outside, and the larger of the two edge
            // distances inside.
            return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
        }
        if (Kind == "polygon") return Convex(u, v, Points);
        if (Kind == "ellipse") return std::hypot((u - N[0]) / N[2], (v - N[1]) / N[3]) * N[4] - N[5];
        if (Kind == "scaled ellipse") return std::hypot((u - N[0]) * N[2], (v - N[1]) * N[3]) * N[4] - N[5];
        if (Kind == "wedge") return N[0] * std::fabs(u - N[1]) + N[2] * (v - N[3]) + N[4];
        if (Kind == "slab") return std::fabs(v - N[0]) - N[1];
        if (Kind == "drop") {
            // The drop is centred on u = 0, and its two numbers are rows. Below its centre it is a
            // circle of radius r.
            if (v >= N[1]) return std::hypot(u, v - N[1]) - N[2];
            // Above the tip, the value is the distance to the tip point.
            if (v < N[0]) return std::hypot(u, v - N[0]);
            // Between the tip and the centre, the half width is r * sqrt of the fraction of the
            // way down. Halfway down it is r * 0.707. The value is then scaled by 0.8.
            return (std::fabs(u) - N[2] * std::sqrt((v - N[0]) / (N[1] - N[0]))) * 0.8f;
        }
        // Subtract keeps the first shape where the second is not.
        if (Kind == "subtract") return std::max(Parts[0].At(u, v), -Parts[1].At(u, v));
        // A union takes the min starting from 1e9, and an intersect takes the max starting from
        // -1e9. ReadShape guarantees Parts is not empty.
        float d = Kind == "union" ? 1e9f : -1e9f;
        for (const TSignShape& p : Parts)
            d = Kind == "union" ? std::min(d, p.At(u, v)) : std::max(d, p.At(u, v));
        return d;
    }
};

// Shapes are read recursively. path grows into names like sign.union[0].circle, so each error
// points at the exact shape.
TSignShape ReadShape(const json& j, const TRecipeFields& fields, const std::string& path) {
    // This maps each shape taking a fixed list of numbers to the count it needs.
    static const std::map<std::string, size_t> numbers = {
        {"circle", 3},       {"ring", 4}, {"open ring", 4}, {"capsule", 5},
        {"wavy capsule", 7}, {"rect", 4}, {"ellipse", 6},   {"scaled ellipse", 6},
        {"wedge", 5},        {"drop", 3}, {"slab", 2}};
    if (!j.is_object() || j.size() != 1) fields.Fail(path, "expected a shape: an object with one key");
    TSignShape s;
    s.Kind = j.begin().key();
    const json& v = j.begin().value();
    const std::string here = path + "." + s.Kind;
    if (auto n = numbers.find(s.Kind); n != numbers.end()) {
        if (!v.is_array() || v.size() != n->second)
            fields.Fail(here, "expected " + std::to_string(n->second) + " numbers");
        for (const json& x : v) {
            if (!x.is_number()) fields.Fail(here, "expected " + std::to_string(n->second) + " numbers");
            s.N.push_back(x.get<float>());
        }
        // An ellipse divides by its two radii, and a drop divides by its centre minus its tip, so
        // these checks rule out a zero divisor.
        if ((s.Kind == "ellipse" && (s.N[2] == 0 || s.N[3] == 0)) || (s.Kind == "drop" && s.N[1] <= s.N[0]))
            fields.Fail(here, "a zero radius or a drop whose tip is not above its centre");
    } else if (s.Kind == "polygon") {
        if (!v.is_array() || v.size() < 3) fields.Fail(here, "expected three or more points [x, y]");
        for (const json& p : v) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                fields.Fail(here, "expected three or more points [x, y]");
            s.Points.push_back({p[0].get<float>(), p[1].get<float>()});
        }
    } else if (s.Kind == "union" || s.Kind == "intersect" || s.Kind == "subtract") {
        if (!v.is_array() || v.empty() || (s.Kind == "subtract" && v.size() != 2))
            fields.Fail(here, s.Kind == "subtract" ? "expected two shapes" : "expected a list of shapes");
        for (size_t i = 0; i < v.size(); ++i)
            s.Parts.push_back(ReadShape(v[i], fields, here + "[" + std::to_string(i) + "]"));
    } else {
        fields.Fail(path, "unknown shape \"" + s.Kind + "\"");
    }
    return s;
}

TGeneratedPicture DrawOrb(TRecipeFields& f) {
    TOrbLook look;
    // The size must be a whole number from 8 to 1024, and is 128 when absent. dark and light are
    // required.
    const int32_t size = f.Whole("size", 8, 1024, 128);
    look.Dark = f.Colour("dark");
    look.Light = f.Colour("light");
    look.Unit = f.Number("unit", look.Unit);
    const std::string glow = f.Text("glow", "over");
    if (glow == "over")
        look.Glow = TOrbGlow::Over;
    else if (glow == "under")
        look.Glow = TOrbGlow::Under;
    else if (glow == "none")
        look.Glow = TOrbGlow::None;
    else
        f.Fail("glow", "expected \"over\", \"under\" or \"none\"");
    look.RimWidth = f.Number("rim width", look.RimWidth);
    look.Rim = f.Number("rim", look.Rim);
    look.ShadowSoft = f.Number("shadow soft", look.ShadowSoft);
    look.SignTint = f.Colour("sign tint", look.SignTint);
    look.SignMix = f.Number("sign mix", look.SignMix);
    look.SignSlope = f.Number("sign slope", look.SignSlope);
    // This check comes after all the fields are read, so it tests the final values, whether
    // defaults or overrides.
    if (look.Unit <= 0 || look.RimWidth <= 0 || look.ShadowSoft <= 0)
        f.Fail("unit", "the unit, rim width and shadow soft must be above 0");
    // The shape tree is held in a shared_ptr, so every copy of the lambda shares one tree.
    const auto sign = std::make_shared<TSignShape>(ReadShape(f.Field("sign"), f, "sign"));
    return Orb(f.Name(), size, look, [sign](float u, float v) { return sign->At(u, v); });
}

using TDraw = TGeneratedPicture (*)(TRecipeFields&);

// The table is built once, on first use. The draw field is looked up by exact name.
const std::map<std::string, TDraw>& Primitives() {
    static const std::map<std::string, TDraw> primitives = {
        {"orb", DrawOrb},
        {"gem", DrawGem},
        {"diamond", DrawDiamond},
        {"ground", DrawGround},
        {"swirl fill", DrawSwirlFill},
        {"brushed fill", DrawBrushedFill},
        {"layered fill", DrawLayeredFill},
        {"puff fill", DrawPuffFill},
        {"blade band", DrawBladeBand},
        {"drip band", DrawDripBand},
        {"puff band", DrawPuffBand},
        {"rainbow", DrawRainbow},
        {"cattails", DrawCattails},
        {"reed stalks", DrawReedStalks},
        {"kelp", DrawKelp},
        {"coral", DrawCoral},
        {"beach palm", DrawBeachPalm},
        {"leaning palm", DrawLeaningPalm},
        {"toadstool", DrawToadstool},
        {"crystals", DrawCrystals},
        {"beetle", DrawBeetle},
        {"flying fish", DrawFlyingFish},
        {"wings", DrawWings},
        {"diving helmet", DrawDivingHelmet},
        {"warning sign", DrawWarningSign},
        {"quest arrow", DrawQuestArrow},
        {"star slot", DrawStarSlot},
        {"talking flower", DrawTalkingFlower},
        {"word sign", DrawWordSign},
        {"page veil", DrawPageVeil},
    };
    return primitives;
}

} // namespace

std::vector<TGeneratedPicture> PicturesFromRecipes(const std::vector<std::string>& files,
                                                   const std::vector<TGeneratedPicture>& made,
                                                   const std::string& madeBy,
                                                   const std::set<std::string>* only) {
    // The names of pictures already made are entered first, so a recipe picture with the same name
    // counts as made twice.
    std::map<std::string, std::string> origin; // picture name → where it is made
    for (const TGeneratedPicture& p : made)
        origin.emplace(p.Name, madeBy);
    std::vector<TGeneratedPicture> pictures;
    for (const std::string& file : files) {
        // The files are read in the order given, so a copy can use pictures from earlier files.
        std::ifstream in(file, std::ios::binary);
        if (!in) throw TRecipeError(file + ": cannot read the recipe file");
        json recipe;
        try {
            recipe = json::parse(in);
        } catch (const json::exception& e) {
            throw TRecipeError(file + ": not a JSON recipe file: " + e.what());
        }
        if (!recipe.is_object() || !recipe.contains("pictures") || !recipe["pictures"].is_array())
            throw TRecipeError(file + ": expected an object with a list \"pictures\"");
        const json& list = recipe["pictures"];
        for (size_t i = 0; i < list.size(); ++i) {
            const json& entry = list[i];
            // Picture numbers in error messages count from 1.
            const std::string where = file + ": picture " + std::to_string(i + 1);
            if (!entry.is_object()) throw TRecipeError(where + ": expected an object");
            if (!entry.contains("name") || !entry["name"].is_string() ||
                entry["name"].get<std::string>().empty())
                throw TRecipeError(where + ": field \"name\": expected the picture's name (a text)");
            const std::string name = entry["name"].get<std::string>();
            // The duplicate check runs before the only filter, so a duplicate is caught even when
            // the picture would be skipped.
            if (auto [it, fresh] = origin.emplace(name, file); !fresh)
                throw TRecipeError("the picture \"" + name + "\" is made twice: in " + it->second +
                                   " and in " + file);
            if (only && !only->count(name)) continue;
            TRecipeFields fields(entry, file, name);
            // Reading name here marks it as read, so CheckAllRead accepts it.
            fields.Field("name");
            const json& draw = fields.Field("draw");
            if (!draw.is_string()) fields.Fail("draw", "expected the name of a primitive");
            // A copy is another picture's pixels under a second name (a help
            // icon that shows the level's own boost), made before it.
            if (draw.get<std::string>() == "copy") {
                const std::string of = fields.Text("of", "");
                const TGeneratedPicture* source = nullptr;
                for (const TGeneratedPicture& p : made)
                    if (p.Name == of) source = &p;
                for (const TGeneratedPicture& p : pictures)
                    if (p.Name == of) source = &p;
                if (!source) fields.Fail("of", "no picture \"" + of + "\" is made before this one");
                // A copy may carry only name, draw and of; any other field is rejected here.
                fields.CheckAllRead();
                // The copy takes its source's pixels and everything else, then only the name is
                // replaced.
                TGeneratedPicture p = *source;
                p.Name = name;
                pictures.push_back(std::move(p));
                continue;
            }
            const auto primitive = Primitives().find(draw.get<std::string>());
            if (primitive == Primitives().end())
                fields.Fail("draw", "unknown primitive \"" + draw.get<std::string>() + "\"");
            TGeneratedPicture p = primitive->second(fields);
            // The primitive reads its own fields while drawing, so the unread-field check can only
            // run after it.
            fields.CheckAllRead();
            // The game does not upload a picture with a side over 1024.
            if (p.Width < 1 || p.Height < 1 || p.Width > 1024 || p.Height > 1024)
                fields.Fail("size", "the picture's sides must be from 1 to 1024 pixels");
            pictures.push_back(std::move(p));
        }
    }
    return pictures;
}

std::vector<std::string> RecipeFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // The error_code form of the iterator does not throw. A failure is reported once, after the
    // loop.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path().string());
    if (error) throw TRecipeError(folder + ": cannot read the recipe folder: " + error.message());
    // Sorting makes the order of the files, and so which pictures a copy can see, the same
    // regardless of the folder's listing order.
    std::sort(files.begin(), files.end());
    return files;
}
