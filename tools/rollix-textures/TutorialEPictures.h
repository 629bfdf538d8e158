// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of Tutorials 09 to 11: steel for spike beds, clay and its
// straw border, the acid coat's and the secret's orbs, blue and violet
// diamonds, the valley's crystal cluster, shore reeds and a spike warning
// sign.
#pragma once

#include "TextureGen.h"

#include <vector>

void AddTutorialEPictures(std::vector<TGeneratedPicture>& pictures);
