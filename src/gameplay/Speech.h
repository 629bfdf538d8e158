// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Speeches: the spoken lines of a quest. A line is a frame animation with its
// sound, shown on a spline object or said by a character as a voice; it plays
// when its quest starts or is completed, or right after the line before it,
// and when it ends it may start another quest. The object speaker is linked
// once the level has its objects; the character is found by its stored index
// when the line is said.
#pragma once

#include "vecmath/VecMath.h"

#include <cstdint>
#include <string>
#include <vector>

class TByteReader;
class TByteWriter;
class TFrmAnim;
class TFrmAnimMan;
class TRollix;
class TSplineObj;

// What a speech needs of the level and its quests.
class TSpeechHooks {
  public:
    virtual ~TSpeechHooks() = default;
    virtual TFrmAnimMan* FrameAnims() { return nullptr; }
    // The character says the line (interrupting, not interruptible); the
    // animation it started, or none.
    virtual TFrmAnim* SayAnimation(TRollix& /*c*/, const std::string& /*name*/) { return nullptr; }
    virtual TRollix* CharacterAt(int32_t /*index*/) { return nullptr; }
    virtual TVec2 BodyCentre(const TSplineObj& /*object*/) { return {}; }
    virtual void StartQuestByName(const std::string& /*name*/) {}
};

class TSpeech {
  public:
    // The frame animation to play ("Animations\0052.gms").
    std::string Name;
    // Stored speaker indices; −1 when the record names none.
    int32_t SpeakerObjectIndex = -1;
    int32_t SpeakerCharacterIndex = -1;
    std::string NextQuest;
    uint8_t PlayOnStart = 0;
    uint8_t PlayOnCompletion = 0;
    uint8_t Reserved = 0;
    uint8_t AfterPrevious = 0;

    // ---- At play; not stored ----
    // The object the line is shown on (linked by the level), and the
    // speech's own live animation, made on first use.
    TSplineObj* SpeakerObject = nullptr;
    TFrmAnim* Anim = nullptr;

    bool Read(TByteReader& in);
    void Write(TByteWriter& out) const;
    // Applies the rule for one speaker: an index within the list makes that
    // speaker, and a character named beside an object wins. Out-of-range
    // indices become −1.
    void ResolveSpeakers(int32_t objectCount, int32_t characterCount);
};

class TSpeechMan {
  public:
    TSpeechMan() = default;
    // The speeches' animations leave the level's live animations.
    ~TSpeechMan();
    TSpeechMan(const TSpeechMan&) = delete;
    TSpeechMan& operator=(const TSpeechMan&) = delete;

    std::vector<TSpeech> Items;
    int32_t CurrentIndex = -1;
    TSpeechHooks* Hooks = nullptr;

    int32_t Count() const { return int32_t(Items.size()); }
    // Links the object speakers: the stored indices are resolved against the
    // objects and the character count first.
    void LinkSpeakers(const std::vector<TSplineObj*>& objects, int32_t characterCount);
    void SayOnStart();
    void SayOnCompletion();
    void Say(int32_t index);
    // The finish of a speech's animation: the lines after it that wait for
    // it are said, then its next quest starts.
    void SpeechEnded(int32_t index);
    void ForgetObject(const TSplineObj* object);
    // Every speech loses its speakers and its animation (the level is going;
    // the animations go with the level's manager).
    void ForgetSpeakers();
    // Removes every speech and its animation.
    void Clear();
    // The speech list record; replaces the list. On a damaged record the
    // speeches before it are kept and false is returned.
    bool Read(TByteReader& in);
    void Write(TByteWriter& out) const;
};
