// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of two day levels: the cloud land with the winged gate
// ("Heaven\...") and the lagoon of the flying fish ("Lagoon\...").
#pragma once

#include "TextureGen.h"

#include <vector>

void AddHeavenLagoonPictures(std::vector<TGeneratedPicture>& pictures);
