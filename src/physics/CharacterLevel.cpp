// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/CharacterLevel.h"

#include "assets/TextureResolver.h"
#include "physics/Appearance.h"
#include "physics/BoostHooks.h"
#include "physics/ParticleSink.h"
#include "physics/QuestSink.h"
#include "physics/SoundSink.h"
#include "physics/WaterHooks.h"

namespace {
// One do-nothing instance of each sink and of the input, shared by every level; being file-scope
// objects, they outlive any level that points at them.
const TInputSource NullInput;
TSoundSink NullSound;
TParticleSink NullParticles;
TQuestSink NullQuests;
TBoostHooks NullBoosts;
TWaterHooks NullWaters;
TTextureResolver NullTextures;
TAppearanceHooks NullAppearance;
} // namespace

// The constructor goes through UseNullSinks, so none of the eight sink and input pointers is null
// even before the level fills them in.
TCharacterLevel::TCharacterLevel() {
    UseNullSinks();
}

// Only the input and the seven sinks are reset; Replay, Grid, Characters and every plain field
// keep their values.
void TCharacterLevel::UseNullSinks() {
    Input = &NullInput;
    Sound = &NullSound;
    Particles = &NullParticles;
    Quests = &NullQuests;
    Boosts = &NullBoosts;
    Waters = &NullWaters;
    Textures = &NullTextures;
    Appearance = &NullAppearance;
}
