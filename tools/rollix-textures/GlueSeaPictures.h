// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the glue and deep-sea tutorials: honey-gold glue with its
// border of drips, the glue bag and the hiccup orbs, their help-screen icons,
// and a coral and a palm for the sea.
#pragma once

#include "TextureGen.h"

#include <vector>

// Adds the pictures; a help icon another generator already made is kept.
void AddGlueSeaPictures(std::vector<TGeneratedPicture>& pictures);
