// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The character's look and voice (skin, faces, voice lines, body sounds) as
// the simulation calls into it. The null hooks draw and say nothing.
#pragma once

#include <cstdint>
#include <string>

class TRollix;

class TAppearanceHooks {
  public:
    virtual ~TAppearanceHooks() = default;
    virtual void RebuildSkin(TRollix& /*c*/) {}
    virtual void VoiceTick(TRollix& /*c*/) {}
    virtual void TickSounds(TRollix& /*c*/) {}
    virtual void BeanVoices(TRollix& /*c*/) {}
    virtual void BumpVoices(TRollix& /*c*/, TRollix& /*other*/) {}
    virtual void Ouch(TRollix& /*c*/) {}
    // A voice line by its archive name below "Sounds\", or a face animation
    // by its number: true when an animation started. A delay of a tick or
    // more keeps it pending until then.
    virtual bool SayVoice(TRollix& /*c*/, const std::string& /*name*/, bool /*interrupting*/,
                          int32_t /*delay*/, bool /*interruptible*/) {
        return false;
    }
    virtual bool SayFace(TRollix& /*c*/, int32_t /*number*/, bool /*interrupting*/, int32_t /*delay*/,
                         bool /*interruptible*/) {
        return false;
    }
    virtual void StopFace(TRollix& /*c*/) {}
    // Texture of the current face, for the morph fade (−1 none).
    virtual int32_t FaceTexture(const TRollix& /*c*/) const { return -1; }

    // The everyday requests: not interrupting, at once, interruptible.
    void PlayFace(TRollix& c, int32_t number) { SayFace(c, number, false, 0, true); }
    void Voice(TRollix& c, const std::string& name) { SayVoice(c, name, false, 0, true); }
};
