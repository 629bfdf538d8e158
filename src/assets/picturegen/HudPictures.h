// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The status line's pictures under "Menu\" (the effect and air bars, the air
// panel, the warning's arrow, the keys of the tutorials and the main menu)
// and the boost icons "BoostIcons\BoostIcon01.png" … that no recipe draws.
#pragma once

#include "assets/picturegen/TextureGen.h"

#include <vector>

// Boost icons 1 … this many exist.
constexpr int32_t HudIconTypes = 24;

void AddHudPictures(std::vector<TGeneratedPicture>& pictures);
// An orb icon in a hue of its own with a sign for each boost icon 1 …
// HudIconTypes that no picture in `pictures` (a recipe's, made first) is yet.
void AddMissingBoostIcons(std::vector<TGeneratedPicture>& pictures);
