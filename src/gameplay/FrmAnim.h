// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Frame animations: a run of textures shown one after another at a fixed
// rate, with an optional sound started with it. A spline object shows one on
// its body mesh; characters play their faces and voices as frame animations;
// speeches play them on objects or characters. The library's animation files
// ("Objects\Animations\*.gms") are templates: a user asks the level's manager
// for a live copy under its own key, and the level steps the live copies
// once per tick.
#pragma once

#include "physics/SoundSink.h"
#include "world/Mesh.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TByteReader;
class TByteWriter;
class TFrmAnimMan;
class TMyTexture;
class TSplineObj;

// The marker before a frame animation's sound name, and the byte markers of
// its key and text fields.
constexpr int32_t FrmAnimSoundMark = 1881;
constexpr uint8_t FrmAnimNoKeyMark = 0xE8;
constexpr uint8_t FrmAnimTextMark = 0xE9;
// Bounds a stored record is held to: a rate of at least one frame a second
// and at most one a millisecond, and no more frames than this.
constexpr int32_t MinFramesPerSecond = 1;
constexpr int32_t MaxFramesPerSecond = 1000;
constexpr int32_t MaxFrameCount = 4096;
// The key a fresh manager hands out first (speeches take keys from here;
// characters use their ids).
constexpr int32_t FirstFrmAnimKey = 10000000;

// Case-insensitive comparison of animation names, by the archive's upper-casing.
bool SameAnimName(const std::string& a, const std::string& b);

class TFrmAnim : public TMeshFrameSource {
  public:
    explicit TFrmAnim(TFrmAnimMan* manager);
    // Leaves the object that shows it.
    ~TFrmAnim() override;
    TFrmAnim(const TFrmAnim&) = delete;
    TFrmAnim& operator=(const TFrmAnim&) = delete;

    TFrmAnimMan* Manager = nullptr;
    // The frames as the library names them (below "Textures\") and as found.
    std::vector<std::string> FrameNames;
    std::vector<TMyTexture*> Frames;
    TMyTexture* CurrentTexture = nullptr;
    bool Paused = false;
    bool Playing = false;
    bool Looping = false;
    uint8_t Interruptible = 0;
    uint8_t Interrupting = 0;
    // Milliseconds since the start; the whole run in milliseconds.
    int32_t Elapsed = 0;
    int32_t Length = 0;
    int32_t FrameIndex = 0;
    int32_t FramesPerSecond = 10;
    std::string ExtraText;
    // The library path it was loaded from ("Animations\0052.gms").
    std::string Name;
    std::string GroupName;
    int32_t OwnerKey = -1;
    std::string SoundName;
    // Key of its playing sound in the sound sink; 0: none.
    int32_t SoundId = 0;
    // Where its sound is heard: at the manager's sound point (the level's
    // camera) unless the user places it at a point or on a character.
    bool SoundPlaced = false;
    TVec2 SoundAt;
    int32_t SoundFollowId = -1;
    // The pitch its sound starts with (a voice varies it a little).
    float SoundPitch = 1.0f;
    // The spline object that shows it.
    TSplineObj* Shape = nullptr;
    // Called once when the animation stops; cleared before it is called, so
    // a callback may arm it again.
    std::function<void(TFrmAnim&)> OnFinish;
    // Its position in the manager's Live list (−1: not live); the manager
    // keeps it, so stepping needs no search.
    int32_t LiveIndex = -1;

    int32_t FrameCount() const { return int32_t(Frames.size()); }
    // Sets the frames by name, each found through the texture library.
    void SetFrames(const std::vector<std::string>& names);
    // FrameCount × 1000 / FramesPerSecond, with the rate held to its bounds.
    int32_t ComputeLength() const;

    void Advance(int32_t ms);
    void Play(bool interrupting, bool interruptible);
    void Stop(bool stopSound);
    void Rewind();
    void AttachTo(TSplineObj* object);
    void Detach();
    // The animation record; false when it is cut short or its frame count
    // is negative or beyond what is left (the fields read before stay).
    bool LoadRecord(TByteReader& in);
    void WriteRecord(TByteWriter& out) const;
    void CopyFrom(const TFrmAnim& other);
    // Whether its sound still plays.
    bool SoundPlaying() const;

    // ---- What a mesh and a spline object ask of it ----
    TMyTexture* CurrentFrameTexture() override { return CurrentTexture; }
    TMyTexture* FirstFrameTexture() override { return Frames.empty() ? nullptr : Frames.front(); }
    void ShownBy(TSplineObj* object) override;
    void Forgotten(TSplineObj* object) override;

  private:
    void StopSound();
    void StartSound();
    TSoundSink* Sink() const;
};

class TFrmAnimMan {
  public:
    TFrmAnimMan();
    ~TFrmAnimMan();
    TFrmAnimMan(const TFrmAnimMan&) = delete;
    TFrmAnimMan& operator=(const TFrmAnimMan&) = delete;

    // The live animations, sorted by Name (ordinal; a new one after the equal names).
    std::vector<std::unique_ptr<TFrmAnim>> Live;
    // The library's animations; never stepped, only copied.
    std::vector<std::unique_ptr<TFrmAnim>> Templates;
    bool TemplatesLoaded = false;
    int32_t NextKey = FirstFrmAnimKey;
    // The buffer a library file is read into before it becomes a template.
    TFrmAnim LoadBuffer{this};
    // The live animation the level tools selected.
    TFrmAnim* Current = nullptr;
    int32_t CurrentIndex = -1;
    // Where animations play their sounds and the point they are heard at.
    TSoundSink* Sound = nullptr;
    TVec2 SoundPoint;
    // Reads the library's animation files: calls AddTemplate for each. The
    // level sets it; without it there are no templates.
    std::function<void(TFrmAnimMan&)> LoadTemplates;

    void StepAll(int32_t ms);
    TFrmAnim* Acquire(const std::string& name, int32_t key);
    TFrmAnim* AcquireBySound(int32_t key, const std::string& soundName);
    int32_t NewKey() { return NextKey++; }
    // Frees the live animation, closes the gap and clears the reference;
    // false when it is not live.
    bool RemoveLive(TFrmAnim*& anim);
    void ResetAll();
    void UnlinkAll();
    TFrmAnim* AddLive(const std::string& name);
    // A new template as a copy of the animation (the load buffer).
    TFrmAnim* AddTemplate(const TFrmAnim& source);
    void EnsureTemplates();
    // Position in Live, −1 when it is not live (kept by the animation itself:
    // no search).
    int32_t IndexOfLive(const TFrmAnim* anim) const;

  private:
    // The animation StepAll is advancing now; removing it only takes it out
    // of Live, and StepAll frees it when its step is over.
    TFrmAnim* Stepping = nullptr;
    std::unique_ptr<TFrmAnim> SteppingRemoved;
    TFrmAnim* InsertLive(std::unique_ptr<TFrmAnim> anim);
    void Renumber(size_t from);
    TFrmAnim* LiveCopyOf(const TFrmAnim& templ, int32_t key);
};
