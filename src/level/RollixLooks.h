// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How the level's characters look: each character's skin mesh stretched over
// its nodes, the texture it wears (its body, or the acid coat or diving suit
// of the player) and drawing the bodies in the playing layer. The skins are
// rebuilt at the end of every character tick, so what tests against a body's
// skin sees the same shape headless and drawn; drawing only reads them.
#pragma once

#include "assets/TextureResolver.h"
#include "physics/Appearance.h"
#include "vecmath/VecMath.h"
#include "world/Mesh.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TFrmAnim;
class TFrmAnimMan;
class TMaterialMan;
class TRollix;
class TRollixsMan;

// The coat name of a figure number ("MubBall" …), empty when it has none.
std::string CoatName(int32_t figureNumber);

// Whether the body texture (a library index) is one of the bean creatures'
// ("Skritek_Fazole1.png" … "3").
bool IsBeanTexture(int32_t texture);

// The characters' and figures' texture look-ups in the texture library.
class TLibraryTextures : public TTextureResolver {
  public:
    int32_t FindOrLoad(const std::string& name) override;
    int32_t Resolve(int32_t index) override;
};

class TRollixLooks : public TAppearanceHooks {
  public:
    explicit TRollixLooks(TMaterialMan* materials) : Materials(materials) {}

    // The texture the body wears now, as a texture library index (−1 none).
    int32_t FaceTexture(const TRollix& c) const override;
    // One coordinate per node and one for the centre, for the worn texture.
    std::vector<TVec2> SkinTexCoords(const TRollix& c, int32_t texture) const;
    void RebuildSkin(TRollix& c) override;
    // The character's skin, or none before its first rebuild with a texture.
    const TMultiMesh* Skin(const TRollix& c) const;
    TVec2 MouthPoint(const TRollix& c) const;

    // Every character of the list in its order; the triangles drawn.
    int32_t DrawAll(const TRollixsMan& characters);
    // The body textured in the figure's material and lit; triangles drawn.
    int32_t DrawCharacter(const TRollix& c);
    // Spin ghosts of the player: the skin again, turned back step by step
    // and fainter; triangles drawn.
    int32_t DrawGhosts(const TRollix& c, TMesh& mesh, int32_t texture, float opacity);
    // The glue's strands from each glued node to where it sticks; triangles drawn.
    int32_t DrawGlue(const TRollix& c);
    // The figures' second pictures that belong to this layer, each a disc
    // about its body's centre; whether any was drawn.
    bool DrawOverlays(const TRollixsMan& characters, int32_t layer);
    void DrawOverlay(const TRollix& c);
    // Puts the playing layer's view in place before the first overlay.
    std::function<void()> ApplyPlayingView;
    // Picks the point lights of each triangle group of a skin before it is
    // drawn (the skins are rebuilt every tick, so their groups are new).
    std::function<void(TMesh&)> AssignLights;
    // Forgets every skin (a new character list).
    void Clear() { Skins.clear(); }

    // ---- Voice ----
    // Faces and voices are the live animations of this manager, kept under
    // each character's id; without it a voice line is only its sound.
    TFrmAnimMan* Anims = nullptr;
    // The level's switch that silences every face and voice.
    const bool* NoFaceAnimations = nullptr;
    // The sample of the placed level sound with that id, empty when none.
    std::function<std::string(int32_t)> PlacedSample;

    bool SayVoice(TRollix& c, const std::string& name, bool interrupting, int32_t delay,
                  bool interruptible) override;
    bool SayFace(TRollix& c, int32_t number, bool interrupting, int32_t delay, bool interruptible) override;
    // A speech's animation by its library name; none when it may not speak.
    TFrmAnim* SayAnimation(TRollix& c, const std::string& name, bool interrupting, bool interruptible);
    // A creature other than the player that spoke keeps silent a while; the
    // first question after that arms the silence again.
    bool VoiceBusy(TRollix& c) const;
    void StopFace(TRollix& c) override;
    void VoiceTick(TRollix& c) override;
    void Ouch(TRollix& c) override;
    void BeanVoices(TRollix& c) override;
    void BumpVoices(TRollix& c, TRollix& other) override;
    // The acid water's hum, the glue's tearing and the rolling sound.
    void TickSounds(TRollix& c) override;

  private:
    TMaterialMan* Materials = nullptr;
    bool Silenced() const { return NoFaceAnimations && *NoFaceAnimations; }
    // Whether a new face may replace the current one; stops a replaced one.
    bool MayReplaceFace(TRollix& c, bool interrupting);
    // Plays the found animation as the character's face with its sound at the body.
    void StartFace(TRollix& c, TFrmAnim* anim, bool interrupting, bool interruptible);
    std::unordered_map<const TRollix*, std::unique_ptr<TMultiMesh>> Skins;
    int32_t DrawSkin(TMesh& mesh, int32_t texture, TRgba colour);
};
