// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The characters' face animations (Objects\Animations\NNNN.gms): short runs
// of the face frames the character pictures ship, one file each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFaceAnimation {
    // The file's number: "Animations\0052.gms" is 52.
    int32_t Number = 0;
    std::string GroupName;
    // Face frame numbers, 1 … 4 ("Rollixs\MubAnims\MubBall 01.png" …); the
    // game shows each coat's own frame of that number.
    std::vector<int32_t> Frames;
    int32_t FramesPerSecond = 10;
    // A voice face: the voice line it says (and is found by), empty for a
    // silent face.
    std::string SoundName;
};

// The idle faces 52 (a blink) and 53 (a laugh), the drowning face 76 and the
// stuck face 85, and the faces of the voice lines: the hurt cries (90 … 93),
// the hiccup (94) and the giggling answers to the bean creatures (95, 96).
const std::vector<TFaceAnimation>& ShippedFaceAnimations();

// "0052.gms", the name below "Objects\Animations\".
std::string FaceAnimationFileName(int32_t number);

// The whole figure-group file holding the animation record.
std::vector<uint8_t> FaceAnimationFile(const TFaceAnimation& face);

// An animation shown on an object of a level: a blinking or talking flower.
struct TObjectAnimation {
    // The name below "Objects\Animations\" ("Flower blink.gms").
    std::string FileName;
    std::string GroupName;
    // The frames' texture names below "Textures\".
    std::vector<std::string> Frames;
    int32_t FramesPerSecond = 10;
    bool Looping = false;
    std::string SoundName;
};

// The main level's talking flower: its blinking (looping) and the lines it
// says in its quest.
const std::vector<TObjectAnimation>& ShippedObjectAnimations();

std::vector<uint8_t> ObjectAnimationFile(const TObjectAnimation& anim);
