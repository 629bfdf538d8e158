// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The quests' pictures: the arrow that points the way ("Menu\SipkaQuest.png")
// and the frames of the talking flower that gives the main level's quest
// ("Decor\flower 1.png" … "Decor\flower 4.png").
#pragma once

#include "TextureGen.h"

#include <vector>

// 1 eyes open, 2 half shut, 3 shut, 4 open mouth (talking).
constexpr int32_t FlowerFrames = 4;

void AddQuestPictures(std::vector<TGeneratedPicture>& pictures);
