// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures from recipe files. A recipe file is JSON:
//
//   {"pictures": [{"name": "Decor\\coral.png", "draw": "coral", …}, …]}
//
// Each picture names the primitive that draws it ("draw") and gives that
// primitive's fields (colours as [red, green, blue] in 0 … 1, sizes, seeds,
// signs as shapes). A field the primitive does not know is an error, so a
// misspelt one is not silently ignored; so is a picture name that another
// recipe (or the generator's own set) already makes. `"draw": "copy"` with
// `"of": NAME` makes the pixels of a picture made before it (by the generator
// or an earlier recipe) under a second name, e.g. a help icon that shows the
// level's own boost.
#pragma once

#include "assets/picturegen/PictureKit.h"

#include <nlohmann/json_fwd.hpp>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A recipe that cannot be drawn: the message names the file, the picture
// and the field.
class TRecipeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One picture's fields, read with checks; the primitives take what they need.
class TRecipeFields {
  public:
    TRecipeFields(const nlohmann::json& picture, std::string file, std::string name);

    float Number(const std::string& key);
    float Number(const std::string& key, float fallback);
    int32_t Whole(const std::string& key, int32_t lo, int32_t hi);
    int32_t Whole(const std::string& key, int32_t lo, int32_t hi, int32_t fallback);
    picture_kit::TColour Colour(const std::string& key);
    picture_kit::TColour Colour(const std::string& key, picture_kit::TColour fallback);
    std::string Text(const std::string& key, const std::string& fallback);
    // A field of any shape, for primitives that read their own (the orb's sign).
    const nlohmann::json& Field(const std::string& key);
    bool Has(const std::string& key) const;

    const std::string& Name() const { return PictureName; }
    [[noreturn]] void Fail(const std::string& field, const std::string& what) const;
    // Fails on the first field no primitive asked for.
    void CheckAllRead() const;

  private:
    const nlohmann::json& Picture;
    std::string File, PictureName;
    std::set<std::string> Read;
};

// The pictures of the recipe files, in the order given (each file's pictures
// in their own order). `made` holds the names already made by the generator
// itself (their origin in `madeBy`); a name made twice fails with both places.
// With `only`, just the pictures it names are drawn; every name is still
// checked for being made twice.
std::vector<TGeneratedPicture> PicturesFromRecipes(const std::vector<std::string>& files,
                                                   const std::vector<TGeneratedPicture>& made,
                                                   const std::string& madeBy,
                                                   const std::set<std::string>* only = nullptr);

// The recipe files of a folder: its "*.json" files in name order.
std::vector<std::string> RecipeFilesIn(const std::string& folder);
