// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaceAnims.h"

#include "assets/ByteStream.h"
#include "gameplay/FrmAnim.h"
#include "world/FigureGroup.h"

#include <cstdio>
#include <initializer_list>

namespace {
// The coat whose frames an animation names; every other coat's frame of the
// same number is shown in its place.
constexpr const char* FrameStem = "Rollixs\\MubAnims\\MubBall ";

// The one row of an animation file.
class TFaceRow : public TFigureGroupSource {
  public:
    // Holds only a reference, so the animation has to outlive the row; both uses below pass a
    // local animation to a single write call.
    explicit TFaceRow(const TFrmAnim& anim) : Anim(anim) {}
    // Each file has exactly one FrameAnim row and no rows of any other kind.
    int32_t RowCount(TGroupRow row) const override { return row == TGroupRow::FrameAnim ? 1 : 0; }
    // The row kind and index are ignored; each call writes the same animation record.
    void WriteRow(TGroupRow, int32_t, TByteWriter& out) const override { Anim.WriteRecord(out); }

  private:
    const TFrmAnim& Anim;
};
} // namespace

// The table is built once, on the first call, and each call returns a reference to it. Only the
// voice entries name a sound.
const std::vector<TFaceAnimation>& ShippedFaceAnimations() {
    // Frames: 1 blinks, 2 is surprised, 3 hurts, 4 laughs.
    static const std::vector<TFaceAnimation> faces = {
        {52, "Face blink", {1, 1}, 8, ""},
        {53, "Face laugh", {4, 4, 1, 4, 4}, 6, ""},
        {76, "Face drowning", {2, 3, 2, 3, 3, 2, 3, 3}, 5, ""},
        {85, "Face stuck", {2, 2, 3, 3, 2, 3}, 4, ""},
        {90, "Voice jau", {3, 3, 3, 2}, 8, "xRollix\\jau.ogg"},
        {91, "Voice au", {3, 3, 3}, 8, "xRollix\\au.ogg"},
        {92, "Voice jach", {3, 2, 3, 3}, 8, "xRollix\\jach.ogg"},
        {93, "Voice ja", {2, 3, 3}, 8, "xRollix\\ja !.ogg"},
        {94, "Voice hiccup", {2, 2}, 8, "xRollix\\hicc.ogg"},
        {95, "Voice giggle", {4, 1, 4, 4, 1, 4}, 8, "xRollix\\ihiihihi.ogg"},
        {96, "Voice chi je je", {4, 4, 1, 4}, 8, "xRollix\\chi je je.ogg"},
    };
    return faces;
}

std::string FaceAnimationFileName(int32_t number) {
    char name[16];
    // Zero-padded to four digits: 52 gives "0052.gms". Even the longest int, "-2147483648", plus
    // ".gms" is 15 characters, which fits in 16 with the terminator.
    std::snprintf(name, sizeof name, "%04d.gms", number);
    return name;
}

namespace {
// The file holds a group header with the given name, no objects, no mesh block and the single
// animation row.
std::vector<uint8_t> AnimationFile(const std::string& group, const std::vector<std::string>& frames,
                                   int32_t fps, bool looping, const std::string& sound) {
    TFrmAnim anim(nullptr);
    anim.SetFrames(frames);
    anim.FramesPerSecond = fps;
    anim.Looping = looping;
    anim.SoundName = sound;
    TFigureGroupHeader header;
    header.HasGroupHeader = true;
    header.GroupName = group;
    TByteWriter out;
    // The row is a temporary that refers to anim, which lives until the function returns.
    WriteFigureGroupFile(out, header, {}, nullptr, TFaceRow(anim));
    return out.Bytes;
}

std::vector<std::string> FlowerFrames(std::initializer_list<int32_t> numbers) {
    std::vector<std::string> out;
    for (int32_t n : numbers)
        out.push_back("Decor\\flower " + std::to_string(n) + ".png");
    return out;
}

std::vector<std::string> BugFrames(std::initializer_list<int32_t> numbers) {
    std::vector<std::string> out;
    for (int32_t n : numbers)
        out.push_back("Decor\\bug " + std::to_string(n) + ".png");
    return out;
}
} // namespace

// Only the two blink animations loop; the flower's 20 frames at 10 per second repeat every 2
// seconds, the bug's 16 every 1.6 seconds. The other animations play once with their sound.
const std::vector<TObjectAnimation>& ShippedObjectAnimations() {
    // Flower frames: 1 eyes open, 2 half shut, 3 shut, 4 talking.
    static const std::vector<TObjectAnimation> anims = {
        {"Flower blink.gms", "Flower blink",
         FlowerFrames({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 1}), 10, true, ""},
        {"Flower hello.gms", "Flower hello", FlowerFrames({4, 1, 4, 4, 1, 1}), 8, false,
         "Fazulky\\Fazulka ahoj.ogg"},
        {"Flower yeah.gms", "Flower yeah", FlowerFrames({4, 4, 1, 4, 1}), 8, false,
         "Fazulky\\Fazulka yeah.ogg"},
        {"Flower tip top.gms", "Flower tip top", FlowerFrames({4, 1, 4, 1, 1}), 8, false,
         "Fazulky\\Fazulka tip top.ogg"},
        // The jewel beetle of "Bug's jewel" (frames as the flower's): it
        // blinks, greets, begs for its jewel and thanks for it.
        {"Bug blink.gms", "Bug blink", BugFrames({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 1}), 10, true,
         ""},
        {"Bug hello.gms", "Bug hello", BugFrames({4, 1, 4, 4, 1, 1}), 8, false, "Fazulky\\Fazulka ahoj.ogg"},
        {"Bug please.gms", "Bug please", BugFrames({4, 4, 1, 4, 1, 4, 4, 1}), 8, false,
         "Fazulky\\Fazulka uiiiiiiii.ogg"},
        {"Bug thanks.gms", "Bug thanks", BugFrames({4, 1, 4, 1, 4, 4, 1, 1}), 8, false,
         "Fazulky\\Fazulka wini wini.ogg"},
    };
    return anims;
}

std::vector<uint8_t> ObjectAnimationFile(const TObjectAnimation& a) {
    return AnimationFile(a.GroupName, a.Frames, a.FramesPerSecond, a.Looping, a.SoundName);
}

// Builds the same kind of file as AnimationFile, from the face's frame numbers, and never loops.
std::vector<uint8_t> FaceAnimationFile(const TFaceAnimation& face) {
    TFrmAnim anim(nullptr);
    std::vector<std::string> frames;
    for (int32_t f : face.Frames) {
        char number[8];
        // Two digits with a leading zero, so frame 1 becomes "MubBall 01.png" under FrameStem.
        std::snprintf(number, sizeof number, "%02d", f);
        frames.push_back(FrameStem + std::string(number) + ".png");
    }
    anim.SetFrames(frames);
    anim.FramesPerSecond = face.FramesPerSecond;
    anim.Looping = false;
    anim.SoundName = face.SoundName;
    TFigureGroupHeader header;
    header.HasGroupHeader = true;
    header.GroupName = face.GroupName;
    TByteWriter out;
    WriteFigureGroupFile(out, header, {}, nullptr, TFaceRow(anim));
    return out.Bytes;
}
