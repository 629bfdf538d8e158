// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menu levels' picture primitives: a word sign to hang over a gate
// ("MenuLevels\sign play.png" …) and the veil that darkens the scene behind
// an open page (their recipes are in content/pictures), and the farewell
// picture of the exit screen.
#pragma once

#include "assets/picturegen/TextureGen.h"

#include <string>
#include <vector>

// A painted board with the word on it in `paint`, lettered with the font
// file; throws std::runtime_error when the font cannot be read.
TGeneratedPicture WordSign(const std::string& name, const std::string& word, float paintR, float paintG,
                           float paintB, const std::string& fontPath);

// The veil behind an open page.
TGeneratedPicture PageVeil(const std::string& name);

// "Credits\zestars_endscreen_1024.jpg": 1024 × 768, three bytes a pixel,
// the night meadow with the game's title (taken from the pictures already
// made) and a farewell line.
TGeneratedPicture EndScreen(const std::vector<TGeneratedPicture>& pictures, const std::string& fontPath);

// The font the signs are lettered with unless another is named.
extern const char* const DefaultSignFont;
