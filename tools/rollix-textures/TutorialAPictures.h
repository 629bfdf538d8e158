// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The first two tutorials' pictures: the rainbow over the first meadow, the
// hiccup boost, the air and water morphers, the lake's reeds, and the help
// screen's icons of the hiccup and the gate.
#pragma once

#include "TextureGen.h"

#include <vector>

void AddTutorialAPictures(std::vector<TGeneratedPicture>& pictures);
