// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The frame animations a level uses: what its loading prepares ahead of play
// (their frames resident, their sounds decoded).
#pragma once

#include <vector>

class TFrmAnim;
class TLevel;

// The library's animations the level names (ListUsedResources: by file name,
// or by the sound an animation is bound to), then the level's live ones; each
// once. The level reads the library's animations while it loads, before its
// textures and sounds are prepared.
std::vector<const TFrmAnim*> FrameAnimsInUse(const TLevel& level);
