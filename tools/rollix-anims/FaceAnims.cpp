#include "FaceAnims.h"

#include "assets/ByteStream.h"
#include "gameplay/FrmAnim.h"
#include "world/FigureGroup.h"

#include <cstdio>

namespace {
// The coat whose frames an animation names; every other coat's frame of the
// same number is shown in its place.
constexpr const char* FrameStem = "Rollixs\\MubAnims\\MubBall ";

// The one row of an animation file.
class TFaceRow : public TFigureGroupSource {
  public:
    explicit TFaceRow(const TFrmAnim& anim) : Anim(anim) {}
    int32_t RowCount(TGroupRow row) const override { return row == TGroupRow::FrameAnim ? 1 : 0; }
    void WriteRow(TGroupRow, int32_t, TByteWriter& out) const override { Anim.WriteRecord(out); }

  private:
    const TFrmAnim& Anim;
};
} // namespace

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
    std::snprintf(name, sizeof name, "%04d.gms", number);
    return name;
}

std::vector<uint8_t> FaceAnimationFile(const TFaceAnimation& face) {
    TFrmAnim anim(nullptr);
    std::vector<std::string> frames;
    for (int32_t f : face.Frames) {
        char number[8];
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
