// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the tutorials "Bug's jewel" and "Dive!": the jewel beetle's
// frames ("Decor\bug 1.png" … "Decor\bug 4.png"), its lost jewel, the giant
// toadstool it lives on, the sea's kelp, the shore's shell sand, the wood's
// leaf soil, and the help screen's icons of the diving suit (26) and the magic
// crystal (42).
#pragma once

#include "TextureGen.h"

#include <vector>

// 1 eyes open, 2 half shut, 3 shut, 4 open mouth (talking).
constexpr int32_t BugFrames = 4;

void AddTutorialDPictures(std::vector<TGeneratedPicture>& pictures);
