// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menu levels' pictures: the word signs over their gates
// ("MenuLevels\sign play.png" …), the veil that darkens the scene behind an open page,
// and the farewell picture of the exit screen.
#pragma once

#include "TextureGen.h"

#include <string>
#include <vector>

// The words the signs carry, each in its own picture "MenuLevels\sign " +
// the word in lower case + ".png".
struct TSignWord {
    const char* Word;
    float R, G, B; // the paint of the letters
};
extern const TSignWord MenuSignWords[6];

// The signs and the page veil, from the letters of the font file.
void AddMenuPictures(std::vector<TGeneratedPicture>& pictures, const std::string& fontPath);

// "Credits\zestars_endscreen_1024.jpg": 1024 × 768, three bytes a pixel,
// the night meadow with the game's title (taken from the pictures already
// made) and a farewell line.
TGeneratedPicture EndScreen(const std::vector<TGeneratedPicture>& pictures, const std::string& fontPath);

// The font the signs are lettered with unless another is named.
extern const char* const DefaultSignFont;
